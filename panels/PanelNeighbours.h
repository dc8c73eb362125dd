// What the panels read of the paint box, the custom brush and the selected
// action item: plain calls of those owners, answering none, 0 or empty while
// an owner is not there.
#pragma once
#include <string>

#include "platform/win32/win32.h"

class CSPanel;

namespace PanelNeighbours {
// Paint box.
int ActiveColourType();
DWORD ColourOfType(int type);  // ARGB
std::string TextureLayerName(int layer);
int ActiveTextureLayer();
std::string ActiveTextureFileName();
// The current brush kind's name, its values and their upper limits.
struct SBrush {
  std::string kindName;
  float intensity = 0, size = 0, shape = 0, pinch = 0;
  float limitIntensity = 1, limitSize = 1, limitPinch = 1;
};
bool CurrentBrush(SBrush& brush);  // false without a paint box
// Custom brush.
int BrushTextureIndex();
void RebuildBrushMaps(int imageId, int slot);
// Procedural actions: the selected action item's action (an opaque key, null
// without one), whether it is a proxy action, and its panel rows.
const void* SelectedAction();
bool SelectedActionIsProxy();
void BuildActionPanelRows(CSPanel* panel);
}  // namespace PanelNeighbours
