// The image file readers: the first input byte picks the reader, the rest is
// the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/Bmp24Image.h"
#include "foundation/CImage.h"
#include "foundation/CImageRGB.h"
#include "foundation/PngFileReader.h"
#include "foundation/RadianceHdr.h"
#include "fuzz/FuzzInput.h"

namespace {

// Touches every pixel byte so that a buffer shorter than its stated size
// shows up under the address checker.
unsigned Sum(const BYTE* p, size_t n) {
  // Unsigned arithmetic wraps round on large images without harm, since the total itself is not
  // checked.
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return s;
}

// Being volatile, it makes each stored sum count as used, so the pixel reads cannot be optimised
// away.
volatile unsigned g_sink;

void ReadBmp(const std::string& path) {
  Bmp24Image bmp;
  // The cast comes before the multiplication, so the byte count is worked out in size_t and not in
  // a narrower type.
  if (bmp.Read(path.c_str())) g_sink = Sum(bmp.pixels, (size_t)bmp.stride * bmp.height);
  Bmp24Image swapped;
  if (swapped.FromFile(path.c_str())) g_sink = Sum(swapped.pixels, (size_t)swapped.stride * swapped.height);
  CImageRGB rgb;
  if (rgb.LoadFile(path.c_str())) g_sink = Sum(rgb.pixels, (size_t)rgb.stride * rgb.height);
}

void ReadPng(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) abort();
  DWORD width = 0, height = 0;
  if (PngFileReader::Init(f, &width, &height) == 0) {
    BYTE r, g, b;
    // The background colour is not used afterwards; the call is there to run that code on the
    // input too.
    PngFileReader::GetBackground(&r, &g, &b);
    int channels = 0;
    DWORD rowBytes = 0;
    if (BYTE* image = PngFileReader::ReadImage(2.2, &channels, &rowBytes))
      g_sink = Sum(image, (size_t)rowBytes * height);
    // Runs after every successful Init, even when ReadImage returned null, and after the sum has
    // read the image.
    PngFileReader::Cleanup(true);
  }
  fclose(f);
}

void ReadHdr(const std::string& path) {
  RadianceImage image;
  // An accepted image must hold three values per pixel: 4 by 2 pixels need exactly 24. A refused
  // file passes without a check.
  if (ReadRadianceHdr(path.c_str(), image) &&
      image.pixels.size() != (size_t)image.width * image.height * 3)
    abort();
}

void ReadImg(const std::string& path, int bytesPerPixel) {
  CImage image(bytesPerPixel);
  if (image.ReadImgFile(path.c_str())) g_sink = Sum(image.pixels, (size_t)image.stride * image.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The remainder maps every byte value to a reader: 8 gives 3, the image reader with 3 bytes per
  // pixel.
  const uint8_t kind = data[0] % 5;
  // Indexed by `kind`, so the order must match the switch below. The last two share a name because
  // they differ only in the pixel size passed to ReadImg.
  static const char* const kNames[] = {"pic.bmp", "pic.png", "pic.hdr", "pic.img", "pic.img"};
  const std::string path = fuzz::WriteInput(kNames[kind], data + 1, size - 1);
  switch (kind) {
    case 0: ReadBmp(path); break;
    case 1: ReadPng(path); break;
    case 2: ReadHdr(path); break;
    case 3: ReadImg(path, 3); break;
    default: ReadImg(path, 12); break;
  }
  return 0;
}
