// What the panels ask of the paint box, the custom brush
// and the procedural actions. Those owners fill these in when they start;
// an operation nobody filled answers nothing, none or the default given.
#pragma once
#include <functional>
#include <string>

class CSPanel;

struct SPanelNeighbours {
  // Paint box.
  std::function<std::string(int)> textureLayerName;    // CImagePaintBox::GetTextureLayerName
  std::function<int()> activeTextureLayer;             // the paint box's active texture layer
  std::function<std::string()> activeTextureFileName;  // CImagePaintBox::GetActiveTextureFileName
  // Custom brush.
  std::function<int()> brushTextureIndex;              // the custom brush's texture index
  std::function<void(int, int)> rebuildBrushMaps;      // CustomBrush::RebuildMaps (image id, texture)
  // Procedural actions: the selected action item's action (an opaque key, null
  // without one), whether it is a proxy action, and its panel rows.
  std::function<const void*()> selectedAction;
  std::function<bool()> selectedActionIsProxy;
  std::function<void(CSPanel*)> buildActionPanelRows;  // BuildActionPanelRows
};

SPanelNeighbours& GetPanelNeighbours();
