// A thumbnail header that promises a huge picture must not make the reader
// allocate for it: every allocation made while reading is watched.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/thumbnail/ModelBytes.h"
#include "thumbnail/CExtractImageApp.h"

namespace {
std::atomic<bool> g_watch{false};
std::atomic<size_t> g_largest{0};
}  // namespace

// The replacements pair malloc with free; the compiler cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  if (g_watch && size > g_largest) g_largest = size;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

size_t LargestAllocationReading(const Bytes& file) {
  BytesSource source(file);
  SThumbnailPicture picture;
  g_largest = 0;
  g_watch = true;
  const bool read = CExtractImageApp::ReadThumbnail(source, picture);
  g_watch = false;
  EXPECT_FALSE(read);
  return g_largest;
}

TEST(ThumbnailAllocationTest, LyingSizesAllocateNothingLarge) {
  struct Case {
    uint16_t w, h;
    size_t chunkPixels;  // pixels actually stored
  } cases[] = {{65535, 65535, 4}, {65535, 1, 100}, {4096, 4096, 1}, {97, 96, 96 * 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const Bytes file = Model({Chunk(kThumbId, 1, ThumbBody(c.w, c.h, Bytes(c.chunkPixels * 4, 0x80)))});
    EXPECT_LT(LargestAllocationReading(file), 4096u);
  }
}

}  // namespace
