/*
 * Reads developer pictures into arrays of packed colours, where 0 stands for near black, and
 * writes the results back as BMP files. CMisc::ImageTest picks the experiment by name. The region
 * searches rest on GrowColourRegion, which zeroes each pixel it collects: the caller scans a
 * scratch copy for the next non-zero pixel and grows a region from it, so no pixel is taken twice.
 * The real colours stay in a separate array.
 */
#include "exchange/DevImageTests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>

#include "exchange/CMisc.h"
#include "render/CRecentPaths.h"
#include "foundation/CImageRGB.h"
#include "platform/win32/CRand.h"
#include "platform/win32/MessageBox.h"
#include "procedural/InflationThinning.h"

void ColourRegion::Add(int x, int y) {
  // Right and bottom end up one past the last pixel, so right - left is the width: a lone pixel at
  // x 5 gives 5 and 6.
  left = std::min(left, x), top = std::min(top, y);
  right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
}

uint32_t ColourKey(BYTE b0, BYTE b1, BYTE b2) {
  if (b0 > 24 || b1 > 24 || b2 > 24) return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16;
  return 0;
}

KeyImage MakeKeyImage(const CImageRGB& image) {
  KeyImage k;
  k.width = image.width, k.height = image.height;
  k.keys.resize(size_t(k.width) * size_t(k.height));
  for (int y = 0; y < k.height; ++y)
    for (int x = 0; x < k.width; ++x) {
      const BYTE* p = image.PixelAt(x, y);
      k.keys[size_t(y) * size_t(k.width) + size_t(x)] = ColourKey(p[0], p[1], p[2]);
    }
  return k;
}

void GrowColourRegion(ColourRegion& region, KeyImage& keys, int sx, int sy) {
  const int w = keys.width, h = keys.height;
  if (sx < 0 || sy < 0 || sx >= w || sy >= h) return;
  std::deque<int32_t> queue{sy * w + sx};
  auto key = [&](int x, int y) -> uint32_t& { return keys.keys[size_t(y) * size_t(w) + size_t(x)]; };
  while (!queue.empty()) {
    const int32_t index = queue.front();
    queue.pop_front();
    const int x0 = index % w, y = index / w;
    // A run queues every set pixel above and below it, so many entries belong to a run that an
    // earlier entry has already cleared.
    if (!key(x0, y)) continue;
    int left = x0, right = x0;
    while (left > 0 && key(left - 1, y)) --left;
    while (right + 1 < w && key(right + 1, y)) ++right;
    for (int x = left; x <= right; ++x) {
      region.pixels.insert(y * w + x);
      region.Add(x, y);
      key(x, y) = 0;
      // Only straight neighbours are queued, so areas that touch just at a corner stay apart.
      if (y > 0 && key(x, y - 1)) queue.push_back((y - 1) * w + x);
      if (y + 1 < h && key(x, y + 1)) queue.push_back((y + 1) * w + x);
    }
  }
}

void FindColourRegions(std::vector<ColourRegion>& regions, const KeyImage& keys, uint32_t excluded) {
  // The copy keeps the caller's keys intact. With every key but the excluded one set to 1,
  // touching areas of different colours join into one region, near black included.
  KeyImage marks = keys;
  for (uint32_t& k : marks.keys) k = k == excluded ? 0 : 1;
  for (int y = 0; y < marks.height; ++y)
    for (int x = 0; x < marks.width; ++x) {
      if (!marks.keys[size_t(y) * size_t(marks.width) + size_t(x)]) continue;
      ColourRegion region;
      GrowColourRegion(region, marks, x, y);
      if (region.pixels.size() >= 100) regions.push_back(std::move(region));
    }
}

// All three results use a scale of 240. Pure red gives hue 0, lightness 120 and saturation 240;
// hues are measured from 80 when green is largest and from 160 when blue is.
void RgbToHls240(BYTE r, BYTE g, BYTE b, int& hue, int& lightness, int& saturation) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int s = mx + mn;
  lightness = int(double(s) * 240 / 510 + 0.5);
  if (mx == mn) {
    saturation = 0;
    hue = 160;
    return;
  }
  const double range = mx - mn;
  saturation = int(range / (s <= 255 ? s : 510 - s) * 240 + 0.5);
  double h;
  if (mx == r)
    h = (g - b) / range * 40;
  else if (mx == g)
    h = ((b - r) / range + 2) * 40;
  else
    h = ((r - g) / range + 4) * 40;
  if (h > 240) h -= 240;
  if (h < 0) h += 240;
  // Rounding can still give 240: (255, 0, 1) comes to about 239.8.
  hue = int(std::lround(h));
}

bool WriteIntImage(const KeyImage& keys, const std::string& path) {
  CImageRGB image;
  image.Resize(keys.width, keys.height);
  for (int y = 0; y < keys.height; ++y)
    for (int x = 0; x < keys.width; ++x) {
      const uint32_t v = keys.keys[size_t(y) * size_t(keys.width) + size_t(x)];
      BYTE* p = image.PixelAt(x, y);
      p[0] = BYTE(v), p[1] = BYTE(v >> 8), p[2] = BYTE(v >> 16);
    }
  return image.SaveBmp(path.c_str());
}

void RunPopulateTest(const std::string& folder) {
  CImageRGB image;
  image.LoadFile((folder + "F.BMP").c_str());
  KeyImage keys = MakeKeyImage(image);
  std::vector<ColourRegion> regions;
  FindColourRegions(regions, keys, ColourKey(255, 0, 255));
  // Narrow regions go.
  regions.erase(std::remove_if(regions.begin(), regions.end(),
                               [](const ColourRegion& r) { return r.right - r.left < 80 || r.bottom - r.top < 370; }),
                regions.end());
  // The regions hold their own pixel indexes, so the key array can be cleared and reused as the
  // black output picture.
  std::fill(keys.keys.begin(), keys.keys.end(), 0u);
  for (const ColourRegion& r : regions) {
    for (int32_t index : r.pixels) {
      const int x = index % keys.width, y = index / keys.width;
      // The low byte rises from left to right, the next from top to bottom. With left 10 and right
      // 110, x 60 gives 127 and the last column, 109, gives 252.
      const int g0 = std::clamp(int(float(x - r.left) / float(r.right - r.left) * 255), 0, 255);
      const int g1 = std::clamp(int(float(y - r.top) / float(r.bottom - r.top) * 255), 0, 255);
      keys.keys[size_t(index)] = uint32_t(g0) | uint32_t(g1) << 8;
    }
  }
  WriteIntImage(keys, folder + "Shade.BMP");
}

namespace {

struct ColourRecord {
  uint32_t colour = 0;
  uint32_t newColour = 0;
  int32_t count = 0;
};

int ByteDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) d += std::abs(int((a >> s) & 255) - int((b >> s) & 255));
  return d;
}

int ByteSum(uint32_t a) { return int(a & 255) + int((a >> 8) & 255) + int((a >> 16) & 255); }

}  // namespace

void RunColsTest(const std::string& folder) {
  CImageRGB image;
  image.LoadFile((folder + "C.BMP").c_str());
  const KeyImage keys = MakeKeyImage(image);
  // One record per distinct key; the map sends a key to its record.
  std::vector<ColourRecord> pool;
  std::map<uint32_t, size_t> map;
  for (uint32_t k : keys.keys) {
    auto [it, added] = map.emplace(k, pool.size());
    if (added) pool.push_back(ColourRecord{k, 0, 0});
    ++pool[it->second].count;
  }
  // Sorting indexes instead of the records keeps the indexes stored in the map valid.
  std::vector<size_t> order(pool.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pool[a].count < pool[b].count; });
  // Rarest first, each colour looks for its nearest among those after it. The last has none to
  // join, so one colour is left over. The order is not renewed as counts grow.
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    ColourRecord& r = pool[order[i]];
    int best = 10000;
    size_t found = order[i + 1];
    for (size_t j = i + 1; j < order.size(); ++j) {
      const int d = ByteDistance(r.colour, pool[order[j]].colour);
      if (d < best) best = d, found = order[j];
    }
    // A colour of 500 pixels is merged however far its nearest is, one of 5000 only when the
    // summed byte difference is below 12. Pixels absorbed earlier count too.
    if (r.count < 2000 || best < 12) {
      map[r.colour] = found;
      pool[found].count += r.count;
      // A negative count marks the record as merged away; the strip below takes only positive
      // ones.
      r.count = -r.count;
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return ByteSum(pool[a].colour) < ByteSum(pool[b].colour); });
  // The strip of surviving colours.
  std::vector<uint32_t> survivors;
  for (size_t i : order)
    if (pool[i].count > 0) survivors.push_back(pool[i].colour);
  if (survivors.size() < 256) {
    KeyImage strip;
    strip.width = strip.height = 16;
    strip.keys.assign(256, 0u);
    std::copy(survivors.begin(), survivors.end(), strip.keys.begin());
    WriteIntImage(strip, folder + "D.BMP");
  }
  for (size_t i : order) {
    ColourRecord& r = pool[i];
    if (r.colour == 0) {
      r.newColour = 0;
    } else if (r.colour == 11126237u) {
      r.newColour = 255u | 255u << 8;
    } else {
      // The draws follow the order sorted by byte sum, so another sort would hand the colours
      // different random values. The factors cap the bytes at 127, 102 and 76.
      const double r1 = WinRand() / 32767.0, r2 = WinRand() / 32767.0, r3 = WinRand() / 32767.0;
      r.newColour = uint32_t(int(0.5 * r1 * 255)) | uint32_t(int(0.4 * r2 * 255)) << 8 |
                    uint32_t(int(0.3 * r3 * 255)) << 16;
    }
  }
  KeyImage out = keys;
  for (uint32_t& k : out.keys) k = pool[map[k]].newColour;
  WriteIntImage(out, folder + "E.BMP");
}

void ExtractPalette(const std::string& folder, const std::string& name) {
  CImageRGB image;
  image.LoadFile((folder + name).c_str());
  const KeyImage keys = MakeKeyImage(image);
  KeyImage mask = keys;
  // The fill uses up the mask while the keys keep the colours to pick from.
  for (uint32_t& k : mask.keys) k = k ? 0xffffu : 0u;
  std::vector<uint32_t> colours;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      if (!mask.keys[size_t(y) * size_t(mask.width) + size_t(x)]) continue;
      ColourRegion region;
      GrowColourRegion(region, mask, x, y);
      // A preview colour, never saved, still takes its three draws.
      WinRand(), WinRand(), WinRand();
      uint32_t colour = 0;
      int brightest = -1;
      for (int32_t index : region.pixels) {
        const uint32_t k = keys.keys[size_t(index)];
        if (ByteSum(k) > brightest) brightest = ByteSum(k), colour = k;
      }
      colours.push_back(colour);
    }
  auto hls = [](uint32_t c, int which) {
    int h, l, s;
    RgbToHls240(BYTE(c), BYTE(c >> 8), BYTE(c >> 16), h, l, s);
    // Dull colours, with saturation below 64, move ahead of all others but keep their hue order:
    // hue 30 becomes -970.
    return which == 0 ? (s < 64 ? h - 1000 : h) : l;
  };
  std::stable_sort(colours.begin(), colours.end(), [&](uint32_t a, uint32_t b) { return hls(a, 0) < hls(b, 0); });
  // Each run of 16, one row of the picture, is then ordered dark to light on its own, so the hue
  // order remains between rows.
  for (size_t start = 0; start < colours.size(); start += 16)
    std::stable_sort(colours.begin() + long(start), colours.begin() + long(std::min(colours.size(), start + 16)),
                     [&](uint32_t a, uint32_t b) { return hls(a, 1) < hls(b, 1); });
  KeyImage out;
  out.width = 16;
  // The 8 extra rows also take a part-filled last row: 40 colours give 2 + 8 = 10 rows, the third
  // half full.
  out.height = int(colours.size() / 16) + 8;
  out.keys.assign(size_t(out.width) * size_t(out.height), 0u);
  std::copy(colours.begin(), colours.end(), out.keys.begin());
  WriteIntImage(out, folder + "Palette" + name);
}

void CMisc::ImageTest(const std::string& which) {
  const std::string folder = DeveloperFolder();
  if (which == "Populate") {
    RunPopulateTest(folder);
  } else if (which == "Cols") {
    RunColsTest(folder);
  } else if (which == "Palette") {
    const std::string palettes = folder + "palette/";
    ExtractPalette(palettes, "Clothes.BMP");
    ExtractPalette(palettes, "Skin.BMP");
  } else if (which == "Thin") {
    RunThinTest(folder);
  }
}

