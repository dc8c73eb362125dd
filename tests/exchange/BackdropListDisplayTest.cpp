// The backdrop list panel's rows, clicks and scrolling.
#include "MiscTestSupport.h"
#include "render/BackdropListDisplay.h"
#include "render/CBackdrop.h"

namespace {

class BackdropListDisplayTest : public MiscFixture {
 protected:
  BackdropListDisplayTest() {
    for (int i = 0; i < 4; ++i) misc.GetBackdrops().push_back(new CBackdrop());
  }
  ~BackdropListDisplayTest() override { misc.DeleteBackdrops(); }
  CBackdrop* At(int i) { return misc.GetBackdrops()[static_cast<size_t>(i)]; }
  CBackdropListDisplay list;
};

TEST_F(BackdropListDisplayTest, ClickSelectsTheRowUnderTheMouse) {
  struct Case {
    float scroll;
    float y;
    int row;
  };
  const Case cases[] = {{0, 0, 0}, {0, 13.9f, 0}, {0, 14, 1}, {0, 55, 3}, {0, 56, -1}, {14, 1, 1}, {0, -1, -1}};
  for (const Case& c : cases) {
    list.scrollOffset = c.scroll;
    list.ButtonDown(c.y, false);
    list.ButtonUp();
    EXPECT_EQ(misc.GetSelectedBackdrop(), c.row < 0 ? nullptr : At(c.row)) << c.scroll << " " << c.y;
  }
  EXPECT_EQ(probe.Redraw(), 7u);
  EXPECT_EQ(probe.Frames(), 7);
}

TEST_F(BackdropListDisplayTest, RowsFadeAtTheEdgesAndShowTheSelection) {
  misc.SelectBackdrop(static_cast<uint32_t>(At(1)->GetId()));
  // A panel of 54 pixels: the list ends at 42, so the fourth row (top 42)
  // is already fading and a fifth would be gone.
  std::vector<CBackdropListDisplay::SRow> rows = list.Rows(54);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].colour, 0xFF6090A0u);
  EXPECT_EQ(rows[1].colour, 0xFFC08000u);
  EXPECT_EQ(rows[2].y, 28);
  EXPECT_LT(rows[3].colour >> 24, 0xFFu);
  EXPECT_GT(rows[3].colour >> 24, 0u);
  // Scrolled by half a row the first row fades at the top.
  list.scrollOffset = 7;
  rows = list.Rows(200);
  EXPECT_EQ(rows[0].y, -7);
  EXPECT_LT(rows[0].colour >> 24, 0xFFu);
  // While a row is dragged the selected one is not in the list.
  list.ButtonDown(20, false);
  rows = list.Rows(200);
  for (const auto& r : rows) EXPECT_NE(r.index, 1);
  list.ButtonUp();
}

TEST_F(BackdropListDisplayTest, WheelAndShiftDragScrollInWholeRows) {
  list.Wheel(-1);
  EXPECT_EQ(list.scrollOffset, 14);
  list.Wheel(2);
  EXPECT_EQ(list.scrollOffset, -14);
  EXPECT_EQ(probe.Redraw(), 4u);
  list.scrollOffset = 0;
  list.ButtonDown(10, true);  // no selection change with Shift
  EXPECT_EQ(misc.GetSelectedBackdrop(), nullptr);
  list.DragBy(-20);
  EXPECT_EQ(list.scrollOffset, 20);
  list.DragBy(30);
  EXPECT_EQ(list.scrollOffset, -2);  // not above the first row
  list.DragBy(-10);
  list.ButtonUp();
  EXPECT_EQ(list.scrollOffset, 14);  // 8 snaps to one row
}

}  // namespace
