// libFuzzer target: the thumbnail reader and the scaler over arbitrary
// bytes. Every input gives a picture (the stored one or the default one)
// without crashing, hanging or allocating what the data cannot hold.
#include <cstddef>
#include <cstdint>

#include "thumbnail/CExtractImageApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SThumbnailPicture fallback = CExtractImageApp::DefaultPicture();
  const SThumbnailPicture picture = CExtractImageApp::CreateThumbnail(data, size);
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != size_t(picture.width) * size_t(picture.height) * 4)
    __builtin_trap();
  // A stored picture can only be as large as the bytes that hold it.
  if (picture.pixels.size() > size && picture.pixels != fallback.pixels) __builtin_trap();
  // Scaling the default picture teaches nothing new; stored pictures are
  // scaled to a size from the first byte.
  if (picture.pixels == fallback.pixels) return 0;
  const int asked = 1 + data[0] % 160;
  const SRgbPicture scaled = ScaleThumbnail(picture, asked);
  if (scaled.width != asked && scaled.height != asked) __builtin_trap();
  if (scaled.rgb.size() != size_t(scaled.width) * size_t(scaled.height) * 3) __builtin_trap();
  return 0;
}
