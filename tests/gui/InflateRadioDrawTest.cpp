// The inflate panel's mode buttons on the device: the current mode shows the
// checked radio cell of the skin, the other the empty one, drawn 3 pixels
// above the button's rectangle; a hidden button draws nothing.
#include <functional>

#include "GuiTestUtil.h"
#include "gui/GuiDraw.h"
#include "procedural/CSInflateRadioControl.h"
#include "procedural/InflateSettings.h"

namespace {

class InflateRadioDraw : public guitest::GuiDrawTest {
 protected:
  void TearDown() override {
    GetInflateSettings() = InflateSettings();
    guitest::GuiDrawTest::TearDown();
  }
  guitest::Pixels Draw(const std::function<void()>& draw) {
    Clear();
    BeginDraw();
    draw();
    EndDraw();
    return Read();
  }
  // The 16 x 16 block at (x, y).
  static std::vector<DWORD> Block(const guitest::Pixels& p, int x, int y) {
    std::vector<DWORD> out;
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i) out.push_back(p.At(x + i, y + j));
    return out;
  }
};

TEST_F(InflateRadioDraw, TheCurrentModeShowsTheCheckedCell) {
  if (!dev) GTEST_SKIP();
  CSInflateRadioControl relief(0);
  relief.rect = {40, 40, 56, 56};
  const auto checked = Draw([] { GuiDraw::SkinCell(40, 37, 16, 16, 2, 13, false); });
  const auto empty = Draw([] { GuiDraw::SkinCell(40, 37, 16, 16, 1, 13, false); });
  ASSERT_NE(Block(checked, 40, 37), Block(empty, 40, 37));  // the two cells differ
  int lit = 0;
  for (DWORD px : Block(checked, 40, 37)) lit += (px & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 40);  // the skin has a radio cell there

  GetInflateSettings().inflationMode = 0;
  EXPECT_EQ(Block(Draw([&] { relief.Paint(); }), 40, 37), Block(checked, 40, 37));
  GetInflateSettings().inflationMode = 1;
  EXPECT_EQ(Block(Draw([&] { relief.Paint(); }), 40, 37), Block(empty, 40, 37));

  relief.SetHidden(true);
  const auto hidden = Draw([&] { relief.Paint(); });
  for (DWORD px : Block(hidden, 40, 37)) EXPECT_EQ(px & 0xFFFFFF, 0u);
}

}  // namespace
