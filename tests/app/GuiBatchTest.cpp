// The running program's frame drawn with the GUI's draws joined into
// batches gives the very pixels of the same frame drawn call by call, while
// the device draws far fewer times; and leaving out what later opaque draws
// cover gives the very pixels of the frame drawn whole, while far fewer
// pixels are drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/GuiBatch.h"
#include "gui/GuiDraw.h"
#include "tests/app/WorkspaceFixture.h"

namespace {

class GuiBatchFrame : public WorkspaceFixture {
 protected:
  void TearDown() override {
    GuiBatching() = true;
    GuiLeavingOutHidden() = true;
    GuiDraw::FontSize() = 14.0f;
    WorkspaceFixture::TearDown();
  }
  // One full frame of the running program, drawn with batching on or off.
  std::vector<DWORD> FrameWith(bool batching, GuiBatchCounts* counts) {
    GuiBatching() = batching;
    GetGuiBatchCounts() = GuiBatchCounts();
    FullFrame();
    *counts = GetGuiBatchCounts();
    UINT w = 0, h = 0;
    std::vector<DWORD> px = ReadBackBuffer(w, h);
    width = static_cast<int>(w);
    return px;
  }
  int width = 0;
};

// Where two frames differ, or an empty text.
std::string Difference(const std::vector<DWORD>& reference, const std::vector<DWORD>& drawn, int width) {
  if (reference.size() != drawn.size()) return "sizes differ";
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < reference.size(); ++i)
    if (reference[i] != drawn[i] && !differing++) first = i;
  if (!differing) return "";
  char text[160];
  std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%d, %d): %08x drawn as %08x", differing,
                width ? (int)(first % width) : 0, width ? (int)(first / width) : 0, (unsigned)reference[first],
                (unsigned)drawn[first]);
  return text;
}

struct Case {
  const char* name;
  float fontSize;  // from 16 pixels the GUI's text is drawn by the effect, between the held draws
  int fewer;       // the device draws more than this many times fewer than the calls
};

TEST_F(GuiBatchFrame, JoinedDrawsGiveTheSamePixelsAsDrawsOneByOne) {
  const Case cases[] = {{"bitmap text", 14.0f, 4}, {"distance text", 18.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuiDraw::FontSize() = c.fontSize;
    GuiBatchCounts one{}, joined{};
    const std::vector<DWORD> reference = FrameWith(false, &one);
    const std::vector<DWORD> batched = FrameWith(true, &joined);
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(reference.size(), batched.size());
    // Every call went to the device on its own without batching.
    EXPECT_GT(one.calls, 100);
    EXPECT_EQ(one.draws, one.calls);
    EXPECT_EQ(joined.calls, one.calls);
    EXPECT_LT(joined.draws * c.fewer, joined.calls) << joined.draws << " draws";
    EXPECT_EQ(Difference(reference, batched, width), "");
  }
}

CSPanel* FindBound(CSPanel* root, const std::string& id) {
  if (!root) return nullptr;
  if (root->GetControl() && root->GetControl()->id == id && !root->IsHidden()) return root;
  for (CSPanel* child : root->children)
    if (CSPanel* found = FindBound(child, id)) return found;
  return nullptr;
}

TEST_F(GuiBatchFrame, LeavingOutCoveredPixelsKeepsEveryPixel) {
  const struct {
    const char* name;
    float fontSize;
    const char* menu;  // a main menu opened over the panels, or none
  } cases[] = {{"bitmap text", 14.0f, nullptr}, {"distance text", 18.0f, nullptr}, {"an open menu", 14.0f, "WINDOW_MENU"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuiDraw::FontSize() = c.fontSize;
    if (c.menu) {
      CSPanel* title = FindBound(manager->topMenuPanel, c.menu);
      ASSERT_NE(title, nullptr);
      Click(Centre(title->GetScreenRect()));
      FullFrame();
      bool open = false;
      for (CSPanel* child : title->children) open |= !child->IsHidden() && child->IsOpenPopup();
      ASSERT_TRUE(open);
    }
    GuiBatchCounts whole{}, cut{};
    GuiLeavingOutHidden() = false;
    const std::vector<DWORD> reference = FrameWith(true, &whole);
    GuiLeavingOutHidden() = true;
    const std::vector<DWORD> drawn = FrameWith(true, &cut);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(whole.hiddenPixels, 0);
    // The panels' nested backgrounds: much of the screen lies under more
    // than one of them.
    EXPECT_GT(cut.hiddenPixels, (long long)reference.size() / 20);
    EXPECT_EQ(Difference(reference, drawn, width), "");
  }
}

}  // namespace
