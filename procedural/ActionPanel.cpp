/*
 * Lists the panel rows for the selected action item in parameter order; HideLastChild must
 * directly follow the separator it hides, since it acts on the last child.
 */
#include "procedural/ActionPanel.h"

#include "panels/AppCommands.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"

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
