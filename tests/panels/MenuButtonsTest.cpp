/*
 * Tests the buttons that open a list or grid and pick an entry on release. The drags press on the
 * button's face and let go at a point worked out from the popup's origin and cell size. The
 * outcome is read from the picks a test button keeps or from the lines on the bus log. A test that
 * needs the effect of a line sets the state or calls the receiver itself.
 */
#include "panels/MenuButtons.h"

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "tools/CImagePaintBox.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "panels/CommandHandlers.h"
#include "panels/PanelNeighbours.h"
#include "render/CEditor.h"
#include "tools/CImagePaintBox.h"

namespace {

using paneltest::LeftDrag;

// Three columns, two rows and five items, so the last cell of the second row stays empty. Picks go
// into a vector, so they can be checked without the bus.
class GridButton : public CSMultiButtonControl {
 public:
  GridButton() : CSMultiButtonControl(3, 2, 5) {}
  void SelectItem(int i) override { picks.push_back(i); }
  std::vector<int> picks;
};

TEST(MultiButton, ItemsLieRowByRowAndEdgesBelongToNoItem) {
  GridButton b;
  b.rect = {100, 100, 132, 132};
  // Origin (108, 108), cells of 32.
  EXPECT_EQ(b.ItemAt({108, 120}), -1);
  EXPECT_EQ(b.ItemAt({120, 108}), -1);
  EXPECT_EQ(b.ItemAt({109, 109}), 0);
  // Items count row by row: x offset 65 is column 2 of row 0, item 2; y offset 33 starts row 1, so
  // the next check gives 1 * 3 + 0 = 3.
  EXPECT_EQ(b.ItemAt({108 + 64 + 1, 109}), 2);
  EXPECT_EQ(b.ItemAt({109, 108 + 33}), 3);
  EXPECT_EQ(b.ItemAt({108 + 64 + 1, 108 + 33}), -1);  // the sixth cell holds no item
  EXPECT_EQ(b.ItemAt({108 + 97, 109}), -1);           // beyond the columns
}

class MenuFixture : public paneltest::BusFixture {
 protected:
};

TEST_F(MenuFixture, ReleaseOverAnItemPicksItAndOverTheFacePicksTheFirst) {
  GridButton b;
  b.rect = {100, 100, 132, 132};
  // Offsets 42 and 37 from (108, 108) lie in column 1 and row 1, so the release picks 1 * 3 + 1 =
  // 4.
  LeftDrag(b, {{110, 110}, {150, 145}, {150, 145}});
  EXPECT_EQ(b.picks, (std::vector<int>{4}));
  EXPECT_FALSE(b.isOpen);
  b.picks.clear();
  // (105, 105) is on the button but before the grid's origin.
  LeftDrag(b, {{105, 105}, {105, 105}});
  EXPECT_EQ(b.picks, (std::vector<int>{0}));
  b.picks.clear();
  LeftDrag(b, {{105, 105}, {400, 400}});
  EXPECT_TRUE(b.picks.empty());
}

TEST_F(MenuFixture, ChoiceListShowsAndSetsTheChoice) {
  const char* const texts[] = {"Selected", "First", "Origin"};
  CEditor editor;
  PrefChoiceCtrl centre(2, texts, 3);
  ChoiceControl choice;
  choice.SetControl(&centre);
  choice.rect = {0, 0, 32, 16};
  EXPECT_EQ(choice.GetFaceText(), "Selected");
  EXPECT_EQ(choice.GetItemCount(), 3);
  // The list opens under the button: origin (10, 16 + 8), entries 18 high.
  LeftDrag(choice, {{5, 5}, {50, 24 + 18 + 5}, {50, 24 + 18 + 5}});
  // The pick goes over the bus, where a recorded session keeps it; the
  // editor takes it from there.
  ASSERT_FALSE(log.empty());
  // The release at y = 47 is 23 below the list's top, and 23 / 18 gives entry 1, the value after
  // the comma.
  EXPECT_EQ(log.back(), "Editor:SetTransformValue:8,1");
  editor.OnMessage("SetTransformValue", "8,1");
  EXPECT_EQ(editor.rotationCentre, 1);
  EXPECT_EQ(choice.GetFaceText(), "First");
}

// A control without choices gives index 0, an empty text and no items, and a drag over it sends
// nothing.
TEST_F(MenuFixture, ChoiceKindOnAPlainControlIsAnEmptyList) {
  AppControl plain;
  ChoiceControl choice;
  choice.SetControl(&plain);
  choice.rect = {0, 0, 32, 16};
  EXPECT_EQ(choice.GetCurrentIndex(), 0);
  EXPECT_EQ(choice.GetFaceText(), "");
  EXPECT_EQ(choice.GetItemCount(), 0);
  LeftDrag(choice, {{5, 5}, {50, 30}, {50, 30}});
  EXPECT_TRUE(log.empty());
}

TEST_F(MenuFixture, ColourTypeListPicksThroughThePaintBox) {
  CImagePaintBox box;
  box.colourType = 2;
  CSMultiColourTypeButton types;
  types.rect = {0, 0, 32, 16};
  EXPECT_EQ(types.GetFaceText(), "Specular");
  LeftDrag(types, {{5, 5}, {50, 24 + 4 * 18 + 5}, {50, 24 + 4 * 18 + 5}});
  EXPECT_EQ(log, (std::vector<std::string>{"PaintBox:SetActiveColourType:4"}));
}

TEST_F(MenuFixture, DisabledEntriesCannotBePicked) {
  CEditor editor;
  editor.visibleLayers = ~2u;  // layer 1 hidden
  CSMultiHideLayerButton hide;
  hide.rect = {0, 0, 32, 16};
  // Entries of 24 x 16 in 8 columns from (10, 24).
  LeftDrag(hide, {{5, 5}, {10 + 24 + 5, 30}, {10 + 24 + 5, 30}});
  // The first drag, at x offset 29, hits cell 1, the hidden layer, and sends no line; this one, at
  // 53, hits cell 2.
  LeftDrag(hide, {{5, 5}, {10 + 48 + 5, 30}, {10 + 48 + 5, 30}});
  EXPECT_EQ(log, (std::vector<std::string>{"Editor:HideLayer:2"}));
}

TEST_F(MenuFixture, TextListKeepsOnScreen) {
  CSTextMenuControl list(7, "List");
  list.rect = {0, 0, 32, 16};
  EXPECT_EQ(list.GetPopupOrigin().x, 10);
  EXPECT_EQ(list.GetPopupOrigin().y, 24);
}

TEST_F(MenuFixture, ViewLayoutPickerTogglesTheSingleView) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CViewLayout* layout = GetViewLayout();
  ASSERT_NE(layout, nullptr);
  // Asking for 0 while layout 0 stands sends the remembered layout instead. That is 3 here, so the
  // second call sends 3; once layout 4 has been in use, the last call sends 4.
  RememberedMultiViewLayout() = 3;
  layout->SetLayout(3);
  SetViewLayoutCommand(0, 6);
  layout->SetLayout(0);
  SetViewLayoutCommand(0, 6);
  layout->SetLayout(3);
  SetViewLayoutCommand(4, 6);
  layout->SetLayout(4);
  SetViewLayoutCommand(0, 6);
  layout->SetLayout(0);
  SetViewLayoutCommand(0, 6);
  EXPECT_EQ(log, (std::vector<std::string>{"GUIManager:SetViewLayout:0,6", "GUIManager:SetViewLayout:3,6",
                                           "GUIManager:SetViewLayout:4,6", "GUIManager:SetViewLayout:0,6",
                                           "GUIManager:SetViewLayout:4,6"}));
}

TEST(TexturePicker, GridGrowsWithTheLibrary) {
  CSMultiImageMapButton picker(3);
  // An empty library still gives room for eight: 3 x 3.
  EXPECT_EQ(picker.GetGridShape().w, 3);
  EXPECT_EQ(picker.GetGridShape().h, 3);
}

}  // namespace
