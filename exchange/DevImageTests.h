// Developer picture experiments of the "Misc" listener: colour regions,
// colour merging, palette extraction and region gradients over pictures of
// the developer folder. They change nothing in the scene.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

class CImageRGB;

// A 32-bit value per pixel, row after row.
struct KeyImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> keys;
};

struct ColourRegion {
  std::set<int32_t> pixels;
  int left = 100000, top = 100000, right = 0, bottom = 0;
  void Add(int x, int y);
};

// b0 | b1 << 8 | b2 << 16 when any byte is above 24, else 0.
uint32_t ColourKey(BYTE b0, BYTE b1, BYTE b2);
KeyImage MakeKeyImage(const CImageRGB& image);
// Scanline fill from the seed: every pixel reached joins the region and
// becomes 0 in the key image.
void GrowColourRegion(ColourRegion& region, KeyImage& keys, int x, int y);
// Regions of at least 100 pixels of everything but the excluded key.
void FindColourRegions(std::vector<ColourRegion>& regions, const KeyImage& keys, uint32_t excluded);
void RgbToHls240(BYTE r, BYTE g, BYTE b, int& hue, int& lightness, int& saturation);
// The low three bytes of every value as a 24-bit BMP.
bool WriteIntImage(const KeyImage& keys, const std::string& path);

// Sets the low byte of every key inside the rectangle (right and bottom
// excluded), clipped to the image, to 255.
void MarkRectangle(KeyImage& keys, int left, int top, int right, int bottom);

// Each reads and writes fixed files of a folder.
void RunPopulateTest(const std::string& folder);
// "F.BMP" with the box of every region of 100 pixels or more marked, as
// "Regions.BMP": what the populate test finds before it sorts out.
void RunRegionsTest(const std::string& folder);
void RunColsTest(const std::string& folder);
void ExtractPalette(const std::string& folder, const std::string& name);
