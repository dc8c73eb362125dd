// The application's dockable panels: each builds its rows from command ids
// (the widget factory makes the widgets) and from a few widgets made
// directly; none keeps state of its own.
#pragma once
#include <functional>
#include <string>
#include <string>

#include "gui/CSMouseMessageGenerator.h"
#include "panels/CSDockablePanel.h"
#include "render/BackdropListDisplay.h"

class CSContainer;

// Looks dimmed while nothing is selected, and stays usable.
class CSObjPanel : public UI::TabPanel {
 public:
  void Paint() override;
};

class CSObjectPropertiesPanel : public CSObjPanel {
 public:
  CSObjectPropertiesPanel();
};

class CSMaterialPanel : public CSObjPanel {
 public:
  CSMaterialPanel();
};

class CSLightingPanel : public UI::TabPanel {
 public:
  CSLightingPanel();
};

class CSCameraPanel : public UI::TabPanel {
 public:
  CSCameraPanel();
};

class CSTexturePlacementPanel : public UI::TabPanel {
 public:
  CSTexturePlacementPanel();
};

class CSColourPanel : public UI::TabPanel {
 public:
  explicit CSColourPanel(bool extended);
};

class CSBrushPanel : public UI::TabPanel {
 public:
  CSBrushPanel();
};

class CSLayersPanel : public UI::TabPanel {
 public:
  CSLayersPanel();
};

class CSGroupsPanel : public UI::TabPanel {
 public:
  CSGroupsPanel();
};

// The backdrop list as a widget.
class CSBackdropDisplay : public CSPanel, public CSMouseMessageGenerator {
 public:
  CSSize GetSizeRequest() override { return {-1, 8}; }
  void Paint() override;
  bool GetToolTip(POINT point, std::string& text) override;
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;
  void Wheel(float notches, POINT point) override;
  CBackdropListDisplay list;
};

class CSBackdropPanel : public UI::TabPanel {
 public:
  CSBackdropPanel();
};

class CSAnimPanel : public UI::TabPanel {
 public:
  CSAnimPanel();
  int GetAcceptedLocations() override { return 12; }
  // A strip: the frames side by side over the whole width, two rows tall.
  void Layout(CSSize available) override;
};

class CSToolboxPanel : public UI::TabPanel {
 public:
  explicit CSToolboxPanel(bool grid);
};

class CSDebugPanel : public UI::TabPanel {
 public:
  CSDebugPanel();
};

class CSToolbarPanel : public CSDockablePanel {
 public:
  CSToolbarPanel();
  int GetAcceptedLocations() override { return 12; }
  void EnsureMinimumSize() override;
  void Layout(CSSize size) override;
  CSContainer* row = nullptr;
};

class CSStatusPanel : public CSDockablePanel {
 public:
  CSStatusPanel();
  int GetAcceptedLocations() override { return 12; }
  // Its height: a row, and room for a line of text with its descenders.
  int GetMinExtent(int axis) override;
  void EnsureMinimumSize() override;
  void DrawBackground() override;
};

// What the status strip draws between left and right: the mouse-button
// hints right-aligned, the tool's hint before them, cut with "..." where it
// would run under them; hints wider than the whole strip are cut at its end.
struct SStatusTexts {
  std::string left, right;
  int rightX = 0;
};
SStatusTexts LayoutStatusTexts(int left, int right, const std::string& leftText, const std::string& rightText,
                               const std::function<int(const std::string&)>& measure);
// The longest start of `text` that, with "..." after it, is at most `width`
// wide; the text itself when it fits.
std::string EllipsizeToWidth(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

// The default panel of a panel-table name (argument: the extended colour
// panel, the grid toolbox, the main menu strip); null for unknown names.
// The panel comes bound to its command and filled.
CSPanel* CreateDefaultPanel(const std::string& name, int argument);
