// The mask as the running program shows it: an adaptive mesh painted with
// the Mask brush through the 3D view, read back from the frame. The surface
// stays lit and opaque, the masked part shows warm and the rest cool, and
// the "Invert" command swaps the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "gui/CViewLayout.h"
#include "meshitems/CEditPure.h"
#include "mesh/PureMesh.h"
#include "panels/AppCommands.h"
#include "tests/app/WorkspaceFixture.h"
#include "tools/CSView.h"
#include "tools/ToolViewAccess.h"

namespace {

int Red(DWORD c) { return (c >> 16) & 0xFF; }
int Green(DWORD c) { return (c >> 8) & 0xFF; }
int Blue(DWORD c) { return c & 0xFF; }
int Difference(DWORD a, DWORD b) {
  return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
}

class MaskDisplay : public WorkspaceFixture {
 protected:
  struct Shot {
    UINT width = 0, height = 0;
    std::vector<DWORD> px;
    DWORD At(POINT p) const { return px[p.y * width + p.x]; }
  };
  Shot Take() {
    FullFrame();
    Shot s;
    s.px = ReadBackBuffer(s.width, s.height);
    return s;
  }
  // The pixels of the view that the item covers: they differ from the
  // empty view's.
  std::vector<POINT> Covered(const Shot& empty, const Shot& item) const {
    std::vector<POINT> out;
    for (LONG y = view.top + 2; y < view.bottom - 2; ++y)
      for (LONG x = view.left + 2; x < view.right - 2; ++x)
        if (Difference(empty.At({x, y}), item.At({x, y})) > 40) out.push_back({x, y});
    return out;
  }
  // The share of the pixels that have the one most common colour: a lit
  // surface shades smoothly, a flat fill repeats one colour.
  static double FlatShare(const Shot& s, const std::vector<POINT>& pixels) {
    std::map<DWORD, int> counts;
    int most = 0;
    for (POINT p : pixels) most = std::max(most, ++counts[s.At(p) & 0xFFFFFF]);
    return pixels.empty() ? 1.0 : static_cast<double>(most) / pixels.size();
  }
  // Mean warmth (red minus blue) of the covered pixels within the radius of q.
  static double Warmth(const Shot& s, const std::vector<POINT>& pixels, POINT q, int radius) {
    double sum = 0;
    int n = 0;
    for (POINT p : pixels)
      if ((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) <= radius * radius) {
        sum += Red(s.At(p)) - Blue(s.At(p));
        ++n;
      }
    EXPECT_GT(n, 0) << "no covered pixel near (" << q.x << "," << q.y << ")";
    return n ? sum / n : 0;
  }
  // An egg turned from a profile of many points, as a hand draws it.
  void MakeEgg() {
    Send("!?ScratchCurve:Drawing:Prepare");
    Send("!?ScratchCurve:SetFreeDir:0,0,1");
    for (int i = 0; i <= 16; ++i) {
      const double a = 3.14159265 * i / 16;
      const double x = 1.1 * std::sin(a) * (1 - 0.15 * std::cos(a)), y = -1.3 * std::cos(a);
      Send("!?ScratchCurve:AddPoint:" + std::to_string(x) + "," + std::to_string(y) + ",0");
    }
    Send("!?ScratchCurve:Drawing:CleanUp");
    Send("!Misc:Create:Lathe");
  }
  // An egg made an adaptive mesh in the active view: the view's picture
  // before it, and the pixels it covers.
  std::vector<POINT> ConvertedEggCovers(Shot* before = nullptr) {
    CS3DView* v = As3DView(GetViewLayout()->GetActiveView(0));
    if (!v) return {};
    view = v->GetRect();
    const Shot empty = Take();
    MakeEgg();
    Send("!Misc:Dyna:Convert");
    if (before) *before = empty;
    return Covered(empty, Take());
  }
  void Run(const char* id) {
    AppControl* control = GetAppCommands()->Find(id);
    ASSERT_NE(control, nullptr) << id;
    control->RunPreExecute();
    control->Execute();
  }
  RECT view{};
};

TEST_F(MaskDisplay, AMaskStrokeLeavesTheSurfaceLitAndOpaqueAndInvertSwapsTheColours) {
  Shot empty;
  const std::vector<POINT> covered = ConvertedEggCovers(&empty);
  ASSERT_GT(covered.size(), 2000u) << "the item fills a good part of the view";
  // The item's middle on screen, and a point of it well away from there.
  LONG top = view.bottom, bottom = view.top, sumX = 0;
  for (POINT p : covered) top = std::min(top, p.y), bottom = std::max(bottom, p.y), sumX += p.x;
  const POINT middle{sumX / static_cast<LONG>(covered.size()), (top + bottom) / 2};
  const POINT away{middle.x, top + (bottom - top) / 10};

  Send("!ToolManager:SetTool:MASK");
  Drag({middle.x - 30, middle.y}, {middle.x + 30, middle.y});
  CEditItem* item = GetScene()->GetSelectedItem();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(CEditPure::GetMesh(item), nullptr) << "the egg is a mesh";
  ASSERT_TRUE(CEditPure::GetMesh(item)->m_MaskActive) << "the stroke masked the surface";
  const Shot masked = Take();
  int stillCovered = 0;
  for (POINT p : covered) stillCovered += Difference(empty.At(p), masked.At(p)) > 40;
  EXPECT_GT(stillCovered, static_cast<int>(covered.size() * 0.97)) << "the surface is opaque: nothing shows through";
  EXPECT_LT(FlatShare(masked, covered), 0.15) << "the masked surface is still shaded by the light";
  EXPECT_GT(Warmth(masked, covered, middle, 6), 40) << "the stroke shows warm";
  EXPECT_LT(Warmth(masked, covered, away, 6), -40) << "the rest shows cool";

  Run("INVERT");
  const Shot inverted = Take();
  EXPECT_LT(Warmth(inverted, covered, middle, 6), -40) << "the stroke is freed";
  EXPECT_GT(Warmth(inverted, covered, away, 6), 40) << "the rest is masked";
  EXPECT_LT(FlatShare(inverted, covered), 0.15);
}

}  // namespace

namespace {

// A mask over the whole surface, at full weight and at none, still shows the
// shape: the colour follows the light instead of filling the item with one
// colour at full strength.
TEST_F(MaskDisplay, AWholeMaskKeepsTheSurfaceShaded) {
  const std::vector<POINT> covered = ConvertedEggCovers();
  ASSERT_GT(covered.size(), 2000u);
  // The share of the covered pixels whose strongest channel is at full
  // strength: a surface drawn flat in a pure colour is clipped all over.
  auto clipped = [&](const Shot& s) {
    int n = 0;
    for (POINT p : covered) n += std::max({Red(s.At(p)), Green(s.At(p)), Blue(s.At(p))}) >= 254;
    return static_cast<double>(n) / covered.size();
  };
  Run("INVERT");  // no mask yet: everything masked
  CEditItem* item = GetScene()->GetSelectedItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(CEditPure::GetMesh(item)->m_MaskActive);
  ASSERT_EQ(CEditPure::GetMesh(item)->Vertex(0)->mask, 1.0f);
  const Shot whole = Take();
  EXPECT_LT(clipped(whole), 0.1) << "the whole mask is shaded by the light";
  EXPECT_LT(FlatShare(whole, covered), 0.15);
  EXPECT_GT(Warmth(whole, covered, Centre(view), 6), 40) << "and shows warm";
  Run("INVERT");  // nothing masked
  ASSERT_EQ(CEditPure::GetMesh(GetScene()->GetSelectedItem())->Vertex(0)->mask, 0.0f);
  const Shot none = Take();
  EXPECT_LT(clipped(none), 0.1) << "the empty mask is shaded by the light";
  EXPECT_LT(FlatShare(none, covered), 0.15);
  EXPECT_LT(Warmth(none, covered, Centre(view), 6), -40) << "and shows cool";
}

}  // namespace

namespace {

// The mask hidden with Shift+M while strokes are taken back with Ctrl+Z, and
// shown again: the picture is the mask the brush reads, the same as a
// freshly filled item draws, warm where the stroke masked and cool elsewhere.
TEST_F(MaskDisplay, ShowingTheMaskAgainAfterAnUndoDrawsTheMaskThatActs) {
  const std::vector<POINT> covered = ConvertedEggCovers();
  ASSERT_GT(covered.size(), 2000u);
  LONG top = view.bottom, bottom = view.top, sumX = 0;
  for (POINT p : covered) top = std::min(top, p.y), bottom = std::max(bottom, p.y), sumX += p.x;
  const POINT middle{sumX / static_cast<LONG>(covered.size()), (top + bottom) / 2};
  const POINT away{middle.x, top + (bottom - top) / 10};
  auto showMask = [&] { PressChord({SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_M); };
  auto undo = [&] { PressChord({SDL_SCANCODE_LCTRL}, SDL_SCANCODE_Z); };
  // The picture now, and the one the item draws once its buffers are made
  // afresh from its mesh.
  auto drawnAndFresh = [&](Shot& drawn, Shot& fresh) {
    drawn = Take();
    auto* item = dynamic_cast<CEditPure*>(GetScene()->GetSelectedItem());
    ASSERT_NE(item, nullptr);
    item->ReleaseRenderBuffers();
    fresh = Take();
  };

  Send("!ToolManager:SetTool:MASK");
  Drag({middle.x - 30, middle.y}, {middle.x + 30, middle.y});
  Send("!ToolManager:SetTool:ADD");
  Drag({middle.x - 40, middle.y + 8}, {middle.x + 40, middle.y - 8});
  Drag({middle.x - 40, away.y + 10}, {middle.x + 40, away.y + 10});
  ASSERT_TRUE(CMisc::Option(OPT_SHOW_MASK));
  showMask();
  ASSERT_FALSE(CMisc::Option(OPT_SHOW_MASK)) << "Shift+M hides the mask";
  Take();
  undo();
  Take();
  showMask();
  ASSERT_TRUE(CMisc::Option(OPT_SHOW_MASK)) << "Shift+M shows it again";
  CEditItem* item = GetScene()->GetSelectedItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(CEditPure::GetMesh(item)->m_MaskActive);
  Shot drawn, fresh;
  drawnAndFresh(drawn, fresh);
  int differ = 0;
  for (POINT p : covered) differ += Difference(drawn.At(p), fresh.At(p)) > 8;
  EXPECT_EQ(differ, 0) << "the mask shown is the one the item holds";
  EXPECT_GT(Warmth(drawn, covered, middle, 6), 40) << "the stroke shows warm";
  EXPECT_LT(Warmth(drawn, covered, away, 6), -40) << "the rest shows cool";
}

}  // namespace

