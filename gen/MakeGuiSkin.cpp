// Makes the GUI skin "GUI.BMP" and its alpha "GUI_Alpha.BMP" from the theme
// table in GuiSkinTheme.h: the palette in the top row and the cells drawn as
// anti-aliased shapes, the alternate (highlighted) cells in the right half.
//
// Usage: make_gui_skin <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GuiArtBmp.h"
#include "GuiSkinTheme.h"

namespace {

using namespace guitheme;

struct Canvas {
  std::vector<float> r, g, b, a;  // straight colour, coverage
  Canvas() : r(kSkinWidth * kSkinHeight), g(r.size()), b(r.size()), a(r.size()) {}
  // Paints colour over the pixel with coverage c (source-over).
  void Over(int x, int y, uint32_t rgb, float c) {
    if (c <= 0) return;
    const size_t i = static_cast<size_t>(y) * kSkinWidth + x;
    const float sr = ((rgb >> 16) & 0xFF) / 255.0f, sg = ((rgb >> 8) & 0xFF) / 255.0f, sb = (rgb & 0xFF) / 255.0f;
    const float outA = c + a[i] * (1 - c);
    if (outA <= 0) return;
    r[i] = (sr * c + r[i] * a[i] * (1 - c)) / outA;
    g[i] = (sg * c + g[i] * a[i] * (1 - c)) / outA;
    b[i] = (sb * c + b[i] * a[i] * (1 - c)) / outA;
    a[i] = outA;
  }
};

// Signed distance to a rounded box centred at (cx, cy), half size (hx, hy),
// corner radius rad; negative inside.
float RoundBox(float px, float py, float cx, float cy, float hx, float hy, float rad) {
  const float qx = std::fabs(px - cx) - (hx - rad), qy = std::fabs(py - cy) - (hy - rad);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - rad;
}

// Coverage of a pixel by "distance < 0", 4 x 4 samples.
template <class F>
float Coverage(int x, int y, F dist) {
  int in = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (dist(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4) < 0) ++in;
  return in / 16.0f;
}

void DrawCell(Canvas& c, const Cell& cell, int x0, uint32_t colour) {
  x0 += cell.cx * cell.w;
  const int y0 = cell.cy * cell.h;
  const float w = static_cast<float>(cell.w), h = static_cast<float>(cell.h);
  const float mx = x0 + w / 2, my = y0 + h / 2;
  for (int y = y0; y < y0 + cell.h; ++y)
    for (int x = x0; x < x0 + cell.w; ++x) {
      switch (cell.kind) {
        case kBevel:
          c.Over(x, y, colour, 1.0f);
          c.Over(x, y, 0x000000, Coverage(x, y, [&](float px, float py) {
                   return -RoundBox(px, py, mx, my, w / 2 - 1, h / 2 - 1, 3);
                 }) * 0.8f);
          break;
        case kFrame: {
          // A two-texel ring a texel inside the cell edge; the middle stays clear.
          auto ring = [&](float px, float py) {
            const float d = RoundBox(px, py, mx, my, w / 2 - 1, h / 2 - 1, 4);
            return std::fabs(d + 1.0f) - 1.0f;
          };
          c.Over(x, y, 0x15181C, Coverage(x, y, [&](float px, float py) {
                   return std::fabs(RoundBox(px, py, mx, my, w / 2 - 0.5f, h / 2 - 0.5f, 4.5f) + 0.5f) - 0.5f;
                 }) * 0.9f);
          c.Over(x, y, colour, Coverage(x, y, ring));
          break;
        }
        case kThumb:
          c.Over(x, y, colour, Coverage(x, y, [&](float px, float py) {
                   return RoundBox(px, py, mx, my, w / 2 - 1, h / 2 - 1, w / 2 - 1);
                 }));
          break;
        case kKnob:
          c.Over(x, y, 0x0E1014, Coverage(x, y, [&](float px, float py) {
                   return std::hypot(px - mx, py - my) - (w / 2);
                 }) * 0.8f);
          c.Over(x, y, colour, Coverage(x, y, [&](float px, float py) {
                   return std::hypot(px - mx, py - my) - (w / 2 - 1);
                 }));
          break;
        case kKnobSquare:
          c.Over(x, y, 0x0E1014, 0.8f);
          c.Over(x, y, colour, Coverage(x, y, [&](float px, float py) {
                   return RoundBox(px, py, mx, my, w / 2 - 1, h / 2 - 1, 1);
                 }));
          break;
        case kSlotMarker:
          // A filled corner triangle at the top left, outlined dark.
          c.Over(x, y, 0x0E1014, Coverage(x, y, [&](float px, float py) {
                   return (px - x0) + (py - y0) - (w * 0.55f + 1.5f);
                 }));
          c.Over(x, y, colour, Coverage(x, y, [&](float px, float py) {
                   return std::max((px - x0) + (py - y0) - w * 0.55f, std::max(x0 + 1 - px, y0 + 1 - py));
                 }));
          break;
        case kTab:
          // A small downward triangle in the lower right.
          c.Over(x, y, colour, Coverage(x, y, [&](float px, float py) {
                   const float u = (px - x0) / w, v = (py - y0) / h;
                   return std::max({0.5f - v, v - 0.5f - (0.5f - std::fabs(u - 0.5f)) * 0.9f - 0.0f, std::fabs(u - 0.5f) - 0.4f});
                 }));
          break;
        case kRadio:
        case kRadioOn:
          // A ring on a dark disc; the chosen one has a dot in the middle.
          c.Over(x, y, 0x15181C, Coverage(x, y, [&](float px, float py) {
                   return std::hypot(px - mx, py - my) - (w / 2 - 1);
                 }) * 0.9f);
          c.Over(x, y, colour, Coverage(x, y, [&](float px, float py) {
                   return std::fabs(std::hypot(px - mx, py - my) - (w / 2 - 2.5f)) - 1.0f;
                 }));
          if (cell.kind == kRadioOn)
            c.Over(x, y, colour, Coverage(x, y, [&](float px, float py) {
                     return std::hypot(px - mx, py - my) - (w / 2 - 5);
                   }));
          break;
      }
    }
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  Canvas c;
  for (const Cell& cell : kCells) {
    DrawCell(c, cell, 0, cell.colour);
    DrawCell(c, cell, kAlternateOffset, cell.altColour);
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(kSkinWidth) * kSkinHeight * 3), alpha(rgb.size());
  for (size_t i = 0; i < c.a.size(); ++i) {
    rgb[3 * i + 0] = Byte(c.r[i]);
    rgb[3 * i + 1] = Byte(c.g[i]);
    rgb[3 * i + 2] = Byte(c.b[i]);
    alpha[3 * i + 0] = alpha[3 * i + 1] = alpha[3 * i + 2] = Byte(c.a[i]);
  }
  // The palette: row 0, columns 0 to 32, opaque.
  for (int i = 0; i < 33; ++i) {
    rgb[3 * i + 0] = (kPalette[i] >> 16) & 0xFF;
    rgb[3 * i + 1] = (kPalette[i] >> 8) & 0xFF;
    rgb[3 * i + 2] = kPalette[i] & 0xFF;
    alpha[3 * i + 0] = alpha[3 * i + 1] = alpha[3 * i + 2] = 255;
  }
  const std::string folder = argv[1];
  if (!guiart::WriteBmp24((folder + "/GUI.BMP").c_str(), rgb, kSkinWidth, kSkinHeight) ||
      !guiart::WriteBmp24((folder + "/GUI_Alpha.BMP").c_str(), alpha, kSkinWidth, kSkinHeight)) {
    std::fprintf(stderr, "%s: cannot write the skin into %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
