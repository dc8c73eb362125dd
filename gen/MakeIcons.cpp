// Makes the icon atlas "GUI/Icons.PNG": every named cell of the atlas is drawn
// from <svg folder>/<name>.svg at 128 x 128 pixels with librsvg, given a thin
// dark rim so that it reads on light and dark panels alike, and packed into
// the 4096 x 4096 RGBA image. An icon whose root element says
// data-rim="none" (a highlight drawn behind other icons) gets no rim. An icon that is missing or fails to draw stops
// the build: the atlas never ships with a blank named cell.
//
//   make_icons <svg folder> <atlas.png> [<contact sheet.png>]
//
// Beside the atlas goes its half-size copy "<atlas>_Half.PNG", halved as the
// program halves it, which the program reads instead of halving at start.
// The contact sheet shows every named icon at 16, 32 and 64 pixels on a dark
// and a light ground, for looking the set over.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/HalvePixels.h"
#include "foundation/PngFileReader.h"
#include "gui/IconNames.h"

namespace {

constexpr int kCell = kIconCellPixels;
constexpr int kAtlas = kIconAtlasPixels;
// The rim: its colour and opacity, and how far (in cell pixels) it reaches
// beyond the drawing.
constexpr uint8_t kRim[3] = {0x12, 0x14, 0x18};
constexpr float kRimOpacity = 0.8f;
constexpr float kRimRadius = 4.0f;

struct Rgba {
  std::vector<uint8_t> px;  // straight (not premultiplied) RGBA, top row first
  int w = 0, h = 0;
};

bool DrawSvg(const std::string& path, Rgba& out) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), error ? error->message : "cannot read");
    if (error) g_error_free(error);
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell, kCell);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, double(kCell), double(kCell)};
  bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  if (!ok) {
    std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), error ? error->message : "cannot draw");
    if (error) g_error_free(error);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  out.w = out.h = kCell;
  out.px.assign(size_t(kCell) * kCell * 4, 0);
  const uint8_t* src = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kCell; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(src + size_t(y) * stride);
    for (int x = 0; x < kCell; ++x) {
      uint32_t p = row[x];  // premultiplied, native-endian ARGB
      int a = p >> 24;
      uint8_t* d = &out.px[(size_t(y) * kCell + x) * 4];
      if (a == 0) continue;
      d[0] = uint8_t(std::min(255, (int(p >> 16 & 255) * 255 + a / 2) / a));
      d[1] = uint8_t(std::min(255, (int(p >> 8 & 255) * 255 + a / 2) / a));
      d[2] = uint8_t(std::min(255, (int(p & 255) * 255 + a / 2) / a));
      d[3] = uint8_t(a);
    }
  }
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return ok;
}

// The drawing over a dark rim: the rim's coverage at a pixel is the largest
// alpha within kRimRadius, faded over the last pixel of the radius.
void AddRim(Rgba& icon) {
  const int n = icon.w;
  const int r = int(std::ceil(kRimRadius));
  std::vector<float> rim(size_t(n) * n, 0.f);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float best = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= n || sy >= n) continue;
          float a = icon.px[(size_t(sy) * n + sx) * 4 + 3] / 255.f;
          if (a <= best) continue;
          float fade = std::clamp(kRimRadius + 0.5f - std::sqrt(float(dx * dx + dy * dy)), 0.f, 1.f);
          best = std::max(best, a * fade);
        }
      rim[size_t(y) * n + x] = best * kRimOpacity;
    }
  for (size_t i = 0; i < rim.size(); ++i) {
    uint8_t* p = &icon.px[i * 4];
    float a = p[3] / 255.f, b = rim[i];
    float outA = a + b * (1 - a);
    if (outA <= 0) continue;
    for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround((p[c] * a + kRim[c] * b * (1 - a)) / outA));
    p[3] = uint8_t(std::lround(outA * 255));
  }
}

// A box-filtered reduction of a cell to size x size, composited over a ground.
void Blit(std::vector<uint8_t>& sheet, int sheetW, int x0, int y0, const Rgba& icon, int size) {
  const int f = icon.w / size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < f; ++sy)
        for (int sx = 0; sx < f; ++sx) {
          const uint8_t* p = &icon.px[(size_t(y * f + sy) * icon.w + x * f + sx) * 4];
          float a = p[3] / 255.f;
          for (int c = 0; c < 3; ++c) acc[c] += p[c] * a;
          acc[3] += a;
        }
      float a = acc[3] / float(f * f);
      uint8_t* d = &sheet[(size_t(y0 + y) * sheetW + x0 + x) * 4];
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::lround(acc[c] / float(f * f) + d[c] * (1 - a)));
    }
}

bool WantsRim(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find("data-rim=\"none\"") == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons <svg folder> <atlas.png> [<contact sheet.png>]\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<uint8_t> atlas(size_t(kAtlas) * kAtlas * 4, 0);
  std::vector<Rgba> icons(kIconCellCount);
  bool ok = true;
  for (int i = 0; i < kIconCellCount; ++i) {
    const char* name = IconNameTable[i];
    if (!*name) continue;
    Rgba& icon = icons[i];
    const std::string path = folder + "/" + name + ".svg";
    if (!DrawSvg(path, icon)) {
      ok = false;
      continue;
    }
    if (WantsRim(path)) AddRim(icon);
    const int cx = (i % kIconCellsPerRow) * kCell, cy = (i / kIconCellsPerRow) * kCell;
    for (int y = 0; y < kCell; ++y)
      std::copy_n(&icon.px[size_t(y) * kCell * 4], kCell * 4, &atlas[(size_t(cy + y) * kAtlas + cx) * 4]);
  }
  if (!ok) return 1;
  if (!WritePngRgba(argv[2], atlas.data(), kAtlas, kAtlas)) {
    std::fprintf(stderr, "make_icons: cannot write %s\n", argv[2]);
    return 1;
  }
  const std::string atlasName = argv[2];
  const size_t dot = atlasName.rfind('.');
  const std::string halfName = atlasName.substr(0, dot) + "_Half" + (dot == std::string::npos ? "" : atlasName.substr(dot));
  std::vector<uint8_t> half(atlas.size() / 4);
  HalvePixels4(atlas.data(), kAtlas, kAtlas, half.data());
  if (!WritePngRgba(halfName.c_str(), half.data(), kAtlas / 2, kAtlas / 2)) {
    std::fprintf(stderr, "make_icons: cannot write %s\n", halfName.c_str());
    return 1;
  }
  if (argc > 3) {
    // Six named icons per row; each entry: 16, 32 and 64 px on dark, then on light.
    const int sizes[3] = {16, 32, 64}, entryW = 2 * (16 + 32 + 64 + 16) + 8, entryH = 72;
    int count = 0;
    for (int i = 0; i < kIconCellCount; ++i) count += *IconNameTable[i] != 0;
    const int perRow = 6, w = perRow * entryW, h = (count + perRow - 1) / perRow * entryH;
    std::vector<uint8_t> sheet(size_t(w) * h * 4, 255);
    int k = 0;
    for (int i = 0; i < kIconCellCount; ++i) {
      if (!*IconNameTable[i]) continue;
      int ex = (k % perRow) * entryW, ey = (k / perRow) * entryH;
      for (int ground = 0; ground < 2; ++ground) {
        const uint8_t g = ground ? 0xD8 : 0x3A;
        int gx = ex + ground * (entryW - 8) / 2;
        for (int y = ey; y < ey + entryH - 2; ++y)
          for (int x = gx; x < gx + (entryW - 8) / 2; ++x) {
            uint8_t* d = &sheet[(size_t(y) * w + x) * 4];
            d[0] = d[1] = d[2] = g;
          }
        int x = gx + 3;
        for (int s : sizes) {
          Blit(sheet, w, x, ey + 3, icons[i], s);
          x += s + 4;
        }
      }
      ++k;
    }
    if (!WritePngRgba(argv[3], sheet.data(), w, h)) return 1;
  }
  return 0;
}
