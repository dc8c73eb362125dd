// Menus of the definition files shown as dockable menu panels: the main
// strip, the panels of the kinds "top", "activity", "action" and "dialog",
// and popups under the buttons that open them; and the menu buttons.
#pragma once
#include <string>

#include "panels/CSBaseButtonControl.h"
#include "panels/CSDockablePanel.h"

class AppMenu;
class CSContainer;

// Breaks a container's entries, which follow each other along `along` (0 left
// to right, 1 top to bottom), into lines `lineExtent` apart so that no line
// is longer than `limit`; a container that fits is left as it is.
void WrapIntoLines(CSPanel* container, int along, int lineExtent, int limit);
// Moves a panel by the least that brings its screen rectangle inside the
// window, or inside the view whose header holds it.
void KeepInsideWindow(CSPanel* panel);

class CSMenuPanel : public UI::TabPanel {
 public:
  explicit CSMenuPanel(bool main);
  void Layout(CSSize size) override;
  bool IsPopup() override { return true; }
  bool HasDragHandle() override { return true; }
  void EnsureMinimumSize() override;
  int GetAcceptedLocations() override { return isFree ? 3 : 12; }
  CSMenuPanel* AsMenuPanel() override { return this; }
  // The content again from the bound menu.
  void Rebuild();
  // The kind the panel was placed for, else the panel kind of the bound
  // menu; empty without either.
  std::string GetPanelKind();

  CSContainer* contentContainer = nullptr;
  std::string unusedText;
  int32_t isFree;
  // A menu shown as an activity need not say so itself: the panel keeps the
  // kind it was made for, so the next menu of that kind reuses it.
  std::string placedKind;
};

class CSMenuButtonControl : public CSGUIButtonControl {
 public:
  int GetIconIndex() override;
  int GetMinExtent(int axis) override;
  int GetNaturalExtent(int axis) override;
  void Layout(CSSize available) override;
  void OnLeftDragStart() override;
  void OnClick() override;
  // 1 in a vertical list, 0 in a horizontal strip.
  int Orientation();
};

class CSViewPicker : public CSMenuButtonControl {
 public:
  void OnClick() override;
};

// The menu button of a view's header, named after the view that holds it
// ("Front", "Map Diffuse"), so each view says what it shows.
class CSViewMenuButton : public CSMenuButtonControl {
 public:
  std::string GetCaption() override;
};

// A detached settings button over the object command: the "SETTINGS" icon,
// and a click runs the command.
class CSPanelSettingsControl : public CSMenuButtonControl {
 public:
  static constexpr int kSettingsIcon = 10;
  CSPanelSettingsControl();
  bool IsDetached() override { return true; }
  void Paint() override;
};

// A toolbox button for a group of tools: it shows and runs the first.
class MultiTool : public CSMenuButtonControl {
 public:
  int GetIconIndex() override;
  void DrawBackground() override;
  void OnClick() override;
};

// Lays a menu's entries out into a panel: rows, "grid" blocks, "_" ends a
// block, "-" entries take no room.
void LayoutMenuRows(AppMenu* menu, CSPanel* panel);
CSMenuPanel* FindOrCreateMenuPanel(const std::string& kind);
CSMenuPanel* FindMenuPanel(const std::string& kind);
void ShowMenuPanel(AppMenu* menu, const std::string& kind);
// Shows the menu in the panel of that kind without choosing a tool; a panel
// that already shows it (other than a dialog) is left as it is.
void ShowMenuInPanel(AppMenu* menu, const std::string& kind);
void OpenSubmenu(CSPanel* button, AppMenu* menu);
void OpenPopupMenu(CSPanel* button, AppMenu* menu);
bool IsInOpenPopup(CSPanel* panel);
// Deletes the children of the panel's content and lays its menu out again.
void RebuildPanelFromSource(CSPanel* panel);

// "PANEL_TOP" as the "top" menu panel, at start.
void ShowTopMenuPanel();
// Every layout: the "dialog" panel follows the selected action item.
void ShowActionPanel();
