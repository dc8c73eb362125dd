// The running program's frame drawn with the GUI's draws joined into
// batches gives the very pixels of the same frame drawn call by call, while
// the device draws far fewer times.
#include <gtest/gtest.h>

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
    size_t differing = 0, first = reference.size();
    for (size_t i = 0; i < reference.size(); ++i)
      if (reference[i] != batched[i]) {
        if (!differing) first = i;
        ++differing;
      }
    EXPECT_EQ(differing, 0u) << "first at (" << (width ? first % width : 0) << ", " << (width ? first / width : 0)
                             << "): " << std::hex << reference[first] << " drawn as " << batched[first];
  }
}

}  // namespace
