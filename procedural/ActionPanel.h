// The floating action panel: while an action item is selected it shows the
// chooser of its action, one control per parameter and the bake button. It
// follows the selection frame by frame.
#pragma once
#include <string>

class Action;
class AppMenu;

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
