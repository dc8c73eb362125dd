#include "procedural/ActionPanel.h"

#include "panels/AppCommands.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"

SActionPanelHost& GetActionPanelHost() {
  static SActionPanelHost host;
  return host;
}

Action*& RememberedPanelAction() {
  static Action* remembered = nullptr;
  return remembered;
}

void BuildActionPanelRows(ActionPanelRows& panel) {
  CEditAction* item = GetSelectedActionItem();
  if (!item) return;
  Action* action = item->GetAction();
  panel.AddControl("-");
  panel.HideLastChild();
  for (const ParamDef& def : action->params) panel.AddControl("PARAM_" + def.name);
  panel.AddControl("-");
  panel.HideLastChild();
  panel.AddControl("BAKE_ACTION");
}

void OpenDialogPanel(const std::string& commandId) {
  AppCommands* commands = GetAppCommands();
  AppControl* control = commands ? commands->Find(commandId) : nullptr;
  AppMenu* menu = control ? control->AsMenu() : nullptr;
  SActionPanelHost& host = GetActionPanelHost();
  if (menu && host.showMenuPanel) host.showMenuPanel(menu, "dialog");
}

void ShowActionPanel() {
  SActionPanelHost& host = GetActionPanelHost();
  std::string open;
  const bool isOpen = host.findMenuPanel && host.findMenuPanel("dialog", open);
  Action*& remembered = RememberedPanelAction();
  if (CEditAction* item = GetSelectedActionItem()) {
    Action* action = item->GetAction();
    if (!isOpen || action != remembered) OpenDialogPanel("ACTION_PANEL");
    remembered = action;
    return;
  }
  remembered = nullptr;
  // The screenshot popup shares the slot and stays.
  if (isOpen && open == "SCREENSHOT_POPUP") return;
  if (isOpen && host.closeMenuPanel) host.closeMenuPanel("dialog");
}
