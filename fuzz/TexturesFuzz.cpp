// The texture file decoders (BMP, TGA, DDS, PNG, JPEG), called on the bytes
// directly; no device is needed for decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/d3dx9/D3DXImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  D3DXIMAGE_INFO info{};
  const bool known = CD3DXImageFile::Info(data, size, &info);
  D3DXImage image;
  std::string error;
  if (!CD3DXImageFile::Decode(data, size, &image, &error)) return 0;
  // What was decoded must match the size it reports.
  const size_t texels = static_cast<size_t>(image.width) * image.height;
  if (!known || image.width == 0 || image.height == 0 || image.width > CD3DXImageFile::kMaxSide ||
      image.height > CD3DXImageFile::kMaxSide)
    abort();
  if (image.isFloat ? image.rgba.size() != texels * 4 : image.bgra.size() != texels * 4) abort();
  return 0;
}
