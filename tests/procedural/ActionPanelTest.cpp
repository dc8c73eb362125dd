// The action panel following the selection, its rows, the choosers and the
// parameter controls bound to the selected action item.
#include "ActionTestUtil.h"
#include "procedural/ActionControls.h"
#include "procedural/ActionPanel.h"

namespace {

// Writes down the calls of the row builder as text, so that a whole panel can be compared at once.
// HideLastChild marks the row added last and so needs an AddControl before it.
struct RowLog : ActionPanelRows {
  void AddControl(const std::string& id) override { rows.push_back(id); }
  void HideLastChild() override { rows.back() += " (hidden)"; }
  std::vector<std::string> rows;
};

}  // namespace

class ActionPanel : public ActionSceneFixture {
 protected:
  void SetUp() override {
    // The base class has to run first, because commands is used right below.
    ActionSceneFixture::SetUp();
    auto* menu = new AppMenu;
    menu->id = "ACTION_PANEL";
    commands->Register("ACTION_PANEL", menu, nullptr);
  }
  CEditAction* NewAction(const char* type) {
    // The item has no inputs and is not selected. Each test selects it itself, since the panel and
    // its controls go by the selection.
    auto* item = Add(new CEditAction());
    item->SetAction(CActionRegistry::Instance().FindByName(type));
    return item;
  }
};

TEST_F(ActionPanel, RowsListTheParametersBetweenHiddenSeparators) {
  RowLog none;
  BuildActionPanelRows(none);
  EXPECT_TRUE(none.rows.empty());
  Select({NewAction("Null")});
  RowLog null;
  BuildActionPanelRows(null);
  EXPECT_EQ(null.rows, (std::vector<std::string>{"- (hidden)", "- (hidden)", "BAKE_ACTION"}));
  Select({NewAction("Array")});
  RowLog array;
  BuildActionPanelRows(array);
  EXPECT_EQ(array.rows, (std::vector<std::string>{"- (hidden)", "PARAM_Start", "PARAM_Offset A", "PARAM_Count A",
                                                  "PARAM_Offset B", "PARAM_Count B", "- (hidden)", "BAKE_ACTION"}));
  // A row is only an id. Each parameter row must also have a registered control behind it, or the
  // panel would show nothing for it.
  for (const std::string& id : array.rows)
    if (id.rfind("PARAM_", 0) == 0) EXPECT_NE(commands->Find(id), nullptr) << id;
}

TEST_F(ActionPanel, ChoosersListTheirActionsAndShowTheSelectedOne) {
  ChoiceCtrl* plain = commands->Find("ACTION_CHOICE")->AsChoice();
  ChoiceCtrl* proxy = commands->Find("ACTION_PROXY_CHOICE")->AsChoice();
  ASSERT_TRUE(plain && proxy);
  EXPECT_EQ(plain->GetChoiceCount(), 12);
  EXPECT_EQ(proxy->GetChoiceCount(), 3);
  EXPECT_EQ(plain->GetChoiceText(11), "Extrude");
  EXPECT_EQ(proxy->GetChoiceText(1), "Array");
  int32_t value = -1;
  plain->IntValue(value, true);
  EXPECT_EQ(value, 0);  // nothing selected
  value = 4;
  plain->IntValue(value, false);  // ignored without an item
  Select({NewAction("Array Rails")});
  proxy->IntValue(value, true);
  EXPECT_EQ(value, 2);
  // An action missing from the list reads as 0, which is also the position of the first entry. The
  // value alone does not tell the two cases apart.
  plain->IntValue(value, true);
  EXPECT_EQ(value, 0);  // not in the plain list
}

TEST_F(ActionPanel, ParameterControlsReadAndWriteTheSelectedItem) {
  // The controls are looked up once and used for several items in turn. They are bound to the name
  // of a parameter and find the selected item at each call.
  AppControl* distance = commands->Find("PARAM_Extrude Distance");
  AppControl* length = commands->Find("PARAM_Length");
  AppControl* count = commands->Find("PARAM_Count A");
  AppControl* clamp = commands->Find("PARAM_Clamp");
  float f = 0;
  int32_t n = 0;
  bool b = false;
  // Nothing selected: 1.0, 1 and on, and sets change nothing.
  distance->FloatValue(f, true);
  count->IntValue(n, true);
  clamp->BoolValue(b, true);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(b);
  f = 7;
  distance->FloatValue(f, false);

  CEditAction* extrude = NewAction("Extrude");
  Select({extrude});
  distance->FloatValue(f, true);
  EXPECT_FLOAT_EQ(f, 0.1f);  // the explicit default, nothing stored
  // Reading a default must not store it, or the item would carry a value that nobody set.
  EXPECT_EQ(extrude->params.Count(), 0u);

  CEditAction* bend = NewAction("Bend");
  Select({bend});
  f = 2.5f;
  length->FloatValue(f, false);
  EXPECT_EQ(bend->params.Find("Length")->kind, kParamFloat);
  int32_t twist = 2;
  commands->Find("ACTION_CHOICE")->IntValue(twist, false);
  // The value is passed by reference. The assignment resets f first, so an old 2.5 cannot pass for
  // the one read back.
  length->FloatValue(f = 0, true);
  EXPECT_FLOAT_EQ(f, 2.5f);  // kept across the change of action
  EXPECT_TRUE(clamp->IsChecked());
  clamp->Execute();
  EXPECT_FALSE(clamp->IsChecked());
  EXPECT_FALSE(bend->GetBoolParam("Clamp"));

  // A matrix row selects its gizmo.
  Select({NewAction("Array")});
  commands->Find("PARAM_Offset B")->Execute();
  // The position counts matrix parameters alone: Start is 0, Offset A is 1 and Offset B is 2.
  // Count A lies between them in the panel but has no gizmo.
  EXPECT_EQ(GetSelectedActionItem()->gizmos.selected, 2);
}
