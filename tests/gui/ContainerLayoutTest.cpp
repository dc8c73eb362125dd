/*
 * Lays out small panel trees with CSContainer, CSGreedyContainer and CSGridContainer and compares
 * the resulting pixel rectangles. Each test adds its children first, calls Layout with the offered
 * width and height, then reads the rects that Layout wrote back. Child rects are relative to their
 * container, so they start near 0,0 wherever the container itself sits. The grid cases run from a
 * table, the others are written out one by one.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/CSGreedyContainer.h"
#include "gui/CSGridContainer.h"

namespace {

// Differs from FixedPanel only in its answer to IsDetached, so a different layout result comes
// from that answer alone.
class Detached : public FixedPanel {
 public:
  using FixedPanel::FixedPanel;
  bool IsDetached() override { return true; }
};

struct ContainerLayout : ::testing::Test {
  GuiSizes sizes;
};

// Joins left, top, right and bottom in that order, so one comparison covers the whole rectangle
// and a failure prints all four edges.
std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The offered width of 100 loses to the second panel's minimum of 120, and both children get 120.
// The height is 20 + 30 = 50, not the offered 500.
TEST_F(ContainerLayout, ColumnIsAsWideAsTheWidestMinimumAndStacksInOrder) {
  CSContainer column;
  column.rect = R(7, 9, 20, 20);
  auto* a = new FixedPanel(20, 8);
  auto* b = new FixedPanel(30, 120);
  column.AddChild(a);
  column.AddChild(b);
  column.Layout({100, 500});
  EXPECT_EQ(Str(a->rect), "0,0,120,20");
  EXPECT_EQ(Str(b->rect), "0,20,120,50");
  // The container keeps its position and takes the summed size.
  EXPECT_EQ(Str(column.rect), "7,9,127,59");
}

// Along the row the size is the sum, 32 + 32 = 64. Across it the row takes the offered 40 while
// its children stay 32 high.
TEST_F(ContainerLayout, RowStacksLeftToRightAtTheCrossExtent) {
  CSContainer row;
  row.orientation = 0;
  auto* a = new CSPanel;  // size request (2, 2): 32 x 32
  auto* b = new CSPanel;
  row.AddChild(a);
  row.AddChild(b);
  row.Layout({300, 40});
  EXPECT_EQ(Str(a->rect), "0,0,32,32");
  EXPECT_EQ(Str(b->rect), "32,0,64,32");
  EXPECT_EQ(Str(row.rect), "0,0,64,40");
}

// The greedy child gets a fixed 128 here, not the rest of the 500: 20 + 128 + 30 = 178. Layout
// also clears its hidden flag.
TEST_F(ContainerLayout, GreedyChildTakes128InListOrderAndShows) {
  CSContainer column;
  auto* top = new FixedPanel(20);
  auto* greedy = new CSGreedyContainer;
  auto* bottom = new FixedPanel(30);
  greedy->SetHidden(true);
  column.AddChild(top);
  column.AddChild(greedy);
  column.AddChild(bottom);
  column.Layout({100, 500});
  EXPECT_EQ(Str(top->rect), "0,0,100,20");
  EXPECT_EQ(Str(greedy->rect), "0,20,100,148");
  EXPECT_EQ(Str(bottom->rect), "0,148,100,178");
  EXPECT_EQ(column.rect.bottom - column.rect.top, 178);
  EXPECT_FALSE(greedy->IsHidden());
}

// Counting the handle's 10 would move the panel down and make the column 35 high instead of 25.
TEST_F(ContainerLayout, DetachedChildrenKeepTheirPlaceAndTakeNoRoom) {
  CSContainer column;
  auto* handle = new Detached(10);
  handle->rect = R(50, 60, 58, 70);
  auto* a = new FixedPanel(25);
  column.AddChild(handle);
  column.AddChild(a);
  column.Layout({80, 500});
  EXPECT_EQ(handle->rect.left, 50);
  EXPECT_EQ(handle->rect.top, 60);
  EXPECT_EQ(Str(a->rect), "0,0,80,25");
  EXPECT_EQ(column.rect.bottom, 25);
}

TEST_F(ContainerLayout, EmptyContainer) {
  CSContainer column;
  EXPECT_EQ(column.GetMinExtent(0), 4);
  EXPECT_EQ(column.GetNaturalExtent(1), GetRowHeight());
  column.Layout({90, 300});
  EXPECT_EQ(Str(column.rect), "0,0,90,0");
  column.Layout({2, 300});
  EXPECT_EQ(column.rect.right, 4);  // never narrower than its minimum
}

// The offset of 2 counts towards the panel's own height: 2 + 10 = 12.
TEST_F(ContainerLayout, StackingWithAStartOffset) {
  CSPanel panel;
  auto* a = new FixedPanel(10);
  panel.AddChild(a);
  StackChildrenAlongAxis(&panel, 0, 50, 2);
  EXPECT_EQ(Str(a->rect), "0,2,50,12");
  EXPECT_EQ(Str(panel.rect), "0,0,50,12");
}

// The rects may list fewer entries than there are children; only the listed ones are checked, from
// the first on.
struct GridCase {
  bool centred;
  int width, children;
  std::vector<std::string> rects;  // of the children, in order
  std::string grid;
};

// GoogleTest finds this by its name and parameter types and uses it to describe a failing case in
// words.
void PrintTo(const GridCase& c, std::ostream* os) {
  *os << (c.centred ? "centred " : "") << c.width << " wide, " << c.children << " children";
}

class GridLayout : public ::testing::TestWithParam<GridCase> {
  GuiSizes sizes;
};

TEST_P(GridLayout, CellsAndSize) {
  const GridCase& c = GetParam();
  CSGridContainer grid;
  grid.centred = c.centred;
  for (int i = 0; i < c.children; ++i) grid.AddChild(new CSPanel);
  grid.Layout({c.width, 1000});
  for (size_t i = 0; i < c.rects.size(); ++i) EXPECT_EQ(Str(grid.GetChild(static_cast<int>(i))->rect), c.rects[i]) << i;
  EXPECT_EQ(Str(grid.rect), c.grid);
}

// Uncentred grids shrink to whole columns, 100 to 96, even without children; centred ones keep the
// full 320. The two spread children leave 72 at either end and 112 between them.
INSTANTIATE_TEST_SUITE_P(
    Table, GridLayout,
    ::testing::Values(
        // Cell 32, width 100: three columns, rows of 3, 3 and 1.
        GridCase{false, 100, 7,
                 {"0,0,32,32", "32,0,64,32", "64,0,96,32", "0,32,32,64", "32,32,64,64", "64,32,96,64", "0,64,32,96"},
                 "0,0,96,96"},
        // Ten columns and two children spread evenly.
        GridCase{true, 320, 2, {"72,0,104,32", "216,0,248,32"}, "0,0,320,32"},
        // One child, or a full row, is placed cell by cell.
        GridCase{true, 320, 1, {"0,0,32,32"}, "0,0,320,32"},
        GridCase{true, 320, 10, {"0,0,32,32", "32,0,64,32"}, "0,0,320,32"},
        // Narrower than a cell: still one column; no children: no height.
        GridCase{false, 10, 2, {"0,0,32,32", "0,32,32,64"}, "0,0,32,64"},
        GridCase{false, 100, 0, {}, "0,0,96,0"}));

// Children are not stacked here: both get the same inner rectangle, and the first one's height of
// 7 is ignored. The inset is 3 at the left and top but 4 at the right and bottom.
TEST_F(ContainerLayout, GreedyContainerFillsItsInnerRectangle) {
  CSGreedyContainer greedy;
  greedy.marginLeft = greedy.marginTop = greedy.marginRight = greedy.marginBottom = 0.2f;
  auto* a = new FixedPanel(7);
  auto* b = new CSPanel;
  greedy.AddChild(a);
  greedy.AddChild(b);
  greedy.Layout({100, 100});
  EXPECT_EQ(Str(greedy.rect), "0,0,100,100");
  EXPECT_EQ(Str(a->rect), "3,3,96,96");
  EXPECT_EQ(Str(b->rect), "3,3,96,96");
  EXPECT_TRUE(greedy.IsGreedy());
}

}  // namespace
