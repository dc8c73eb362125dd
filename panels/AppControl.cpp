/*
 * Builds a command's tooltip text and brackets its run: RunPreExecute takes the undo record, and
 * the scope it returns settles that record on destruction.
 */
#include "panels/AppControl.h"

#include "panels/AppCommands.h"

AppControl::AppControl() : preExecute(SaveSelectionUndo) {}

std::string AppControl::GetTooltipText() const {
  std::string text = !tip.empty() ? tip : !name.empty() ? name : id;
  if (!shortcutText.empty()) text += "   [ " + shortcutText + " ]";
  return text;
}

AppControl::PreExecuteScope AppControl::RunPreExecute() {
  HoldUndoBeforeCommand(preExecute, name);
  return {};
}

AppControl::PreExecuteScope::~PreExecuteScope() { SettleHeldUndo(); }
