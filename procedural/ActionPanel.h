// The floating action panel: while an action item is selected it shows the
// chooser of its action, one control per parameter and the bake button. It
// follows the selection frame by frame.
#pragma once
#include <functional>
#include <string>

class Action;
class AppMenu;

// What the panel needs of the menu panels (the GUI manager's "dialog" slot).
struct SActionPanelHost {
  // FindMenuPanel (parent): the menu name of the open panel under that name;
  // false when none is open.
  std::function<bool(const std::string& parent, std::string& menuName)> findMenuPanel;
  // ShowMenuPanel (menu, parent).
  std::function<void(AppMenu* menu, const std::string& parent)> showMenuPanel;
  // CGuiManager::CloseMenuPanel (parent).
  std::function<void(const std::string& parent)> closeMenuPanel;
};
SActionPanelHost& GetActionPanelHost();

// The container the rows go into (the "ACTION_CONTROL" widget).
class ActionPanelRows {
 public:
  virtual ~ActionPanelRows() = default;
  // CSPanel::AddControl: the widget of the command appended ("-": a separator).
  virtual void AddControl(const std::string& commandId) = 0;
  // Style flag 0x10 on the last child.
  virtual void HideLastChild() = 0;
};

// Rows after the chooser: hidden separator, one "PARAM_" row per parameter,
// hidden separator, "BAKE_ACTION". Nothing without a selected action item.
void BuildActionPanelRows(ActionPanelRows& panel);
// The menu of the command opened as the "dialog" panel; skipped when the
// command is no menu.
void OpenDialogPanel(const std::string& commandId);
// Once per frame, at the start of the GUI layout.
void ShowActionPanel();
// The action whose panel was opened last (none at start and once closed).
Action*& RememberedPanelAction();
