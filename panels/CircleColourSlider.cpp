#include "panels/CircleColourSlider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "gui/HslColour.h"
#include "panels/AppCommands.h"
#include "panels/ButtonWidgets.h"
#include "panels/MenuButtons.h"
#include "panels/PanelNeighbours.h"

namespace {
constexpr float kTwoPi = 6.28318530718f;

DWORD CurrentColour() {
  return PanelNeighbours::ColourOfType(PanelNeighbours::ActiveColourType());
}

SHsl HslOf(DWORD argb) {
  return ColourToHsl(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f);
}

DWORD Opaque(const SRgbFraction& c) {
  auto byte = [](float v) { return static_cast<DWORD>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); };
  return 0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// Alpha, then blue, green, red: the order the paint box reads.
uint32_t PackForPaintBox(const SRgbFraction& c) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
  return 0xFF000000u | (byte(c.b) << 16) | (byte(c.g) << 8) | byte(c.r);
}

float Cross(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}
}  // namespace

SHsl ColourToHsl(float r, float g, float b) {
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
  SHsl out;
  out.l = (hi + lo) / 2;
  const float d = hi - lo;
  if (d <= 0) return out;
  out.s = d / (1 - std::fabs(2 * out.l - 1));
  float h;
  if (hi == r) h = std::fmod((g - b) / d, 6.0f);
  else if (hi == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h /= 6;
  if (h < 0) h += 1;
  out.h = h;
  out.s = std::clamp(out.s, 0.0f, 1.0f);
  return out;
}

SHsl& RememberedHueSaturation() {
  static SHsl remembered;
  return remembered;
}

CircleColourSlider::CircleColourSlider() {
  AddChild(new CSMultiColourTypeButton);
  AddChild(new CSActiveColourButton);
}

void CircleColourSlider::Layout(CSSize available) {
  CSPanel::Layout(available);
  const int h = rect.bottom - rect.top;
  CSPanel* chooser = children[0];
  CSPanel* active = children[1];
  const CSSize a = RectSize(chooser->rect), b = RectSize(active->rect);
  chooser->rect = {0, 0, a.w, a.h};
  chooser->OnRectChanged();
  active->rect = {0, h - b.h, b.w, h};
  active->OnRectChanged();
}

CircleColourSlider::Geometry CircleColourSlider::GetGeometry() {
  const RECT rc = GetScreenRect();
  Geometry g;
  g.r = static_cast<float>(std::min(rc.right - rc.left, rc.bottom - rc.top));
  g.cx = (rc.left + rc.right) / 2.0f;
  g.cy = (rc.top + rc.bottom) / 2.0f;
  const float d = 0.4f * g.r;
  auto at = [&](float angle, float& x, float& y) {
    x = g.cx + d * std::sin(angle);
    y = g.cy + d * std::cos(angle);
  };
  at(kTriangleStart, g.ax, g.ay);
  at(kTriangleStart + kTwoPi / 3, g.bx, g.by);
  at(kTriangleStart + 2 * kTwoPi / 3, g.qx, g.qy);
  return g;
}

CircleColourSlider::Part CircleColourSlider::PartAt(POINT p) {
  const Geometry g = GetGeometry();
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  const float d = std::hypot(x - g.cx, y - g.cy), outer = 0.5f * g.r;
  if (d >= 0.8f * outer && d <= outer) return kRing;
  const float c1 = Cross(g.ax, g.ay, g.bx, g.by, x, y), c2 = Cross(g.bx, g.by, g.qx, g.qy, x, y),
              c3 = Cross(g.qx, g.qy, g.ax, g.ay, x, y);
  const bool inside = (c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0);
  return inside ? kTriangle : kNone;
}

void CircleColourSlider::DrawBackground() {
  const Geometry g = GetGeometry();
  SHsl current = HslOf(CurrentColour());
  if (current.s < 0.01f) current.h = RememberedHueSaturation().h;
  // The hue ring.
  std::vector<float> xy;
  std::vector<DWORD> colours;
  for (int k = 0; k <= 64; ++k) {
    const float a = kRingStart + k * kTwoPi / 64;
    const DWORD c = Opaque(HslToColour(k / 64.0f, 1.0f, 0.5f));
    for (float d : {0.5f * g.r, 0.4f * g.r}) {
      xy.push_back(g.cx + d * std::sin(a));
      xy.push_back(g.cy + d * std::cos(a));
      colours.push_back(c);
    }
  }
  DrawColouredStrip(xy.data(), colours.data(), static_cast<int>(colours.size()));
  // The triangle: black, the pure hue, white.
  const float tri[6] = {g.ax, g.ay, g.bx, g.by, g.qx, g.qy};
  const DWORD triColours[3] = {0xFF000000u, Opaque(HslToColour(current.h, 1.0f, 0.5f)), 0xFFFFFFFFu};
  DrawColouredStrip(tri, triColours, 3);
  // Markers on the ring and in the triangle.
  const float m = 0.15f * g.r;
  const float ha = kRingStart + current.h * kTwoPi;
  GuiDraw::SetSkinColour(25);
  GuiDraw::Icon(9, g.cx + 0.45f * g.r * std::sin(ha) - m / 2, g.cy + 0.45f * g.r * std::cos(ha) - m / 2, m, m);
  const float spread = current.s * (1 - std::fabs(2 * current.l - 1));
  const float px = (1 - current.l) * g.ax + current.l * g.qx + spread * (g.bx - (g.ax + g.qx) / 2);
  const float py = (1 - current.l) * g.ay + current.l * g.qy + spread * (g.by - (g.ay + g.qy) / 2);
  GuiDraw::Icon(9, px - m / 2, py - m / 2, m, m);
}

void CircleColourSlider::OnLeftDragStart() {
  const DWORD colour = CurrentColour();
  RunBusLine("!PaintBox:SetScratchColour:" + std::to_string(static_cast<uint32_t>(colour)));
  scratch = HslOf(colour);
  if (scratch.s < 0.01f) scratch.h = RememberedHueSaturation().h;
  dragPart = PartAt(dragCurrent);
  OnLeftDrag();
}

void CircleColourSlider::OnLeftDrag() {
  if (dragPart == kNone) return;
  const Geometry g = GetGeometry();
  float x = static_cast<float>(dragCurrent.x), y = static_cast<float>(dragCurrent.y);
  SHsl& remembered = RememberedHueSaturation();
  if (dragPart == kRing) {
    float hue = (std::atan2(x - g.cx, y - g.cy) - kRingStart) / kTwoPi;
    for (int i = 0; i < 2 && hue < 0; ++i) hue += 1;
    for (int i = 0; i < 2 && hue > 1; ++i) hue -= 1;
    scratch.h = remembered.h = hue;
  } else {
    // Lightness along the edge from black to white; saturation towards the hue.
    const float ex = g.qx - g.ax, ey = g.qy - g.ay;
    const float e = std::clamp(((x - g.ax) * ex + (y - g.ay) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    const float mx = (g.ax + g.qx) / 2, my = (g.ay + g.qy) / 2;
    const float fx = g.bx - mx, fy = g.by - my;
    const float c = std::clamp(((x - mx) * fx + (y - my) * fy) / (fx * fx + fy * fy), 0.0f, 1.0f);
    const float divisor = 1 - std::fabs(2 * e - 1);
    float s = 0;
    if (c >= 0.005f) s = divisor <= 0.005f ? 1.0f : std::min(1.0f, c / divisor);
    scratch.l = e;
    scratch.s = remembered.s = s;
  }
  RunBusLine("!PaintBox:SetActiveColour:" +
             std::to_string(PackForPaintBox(HslToColour(scratch.h, scratch.s, scratch.l))));
}

void CircleColourSlider::OnLeftDragEnd() {
  OnLeftDrag();
  dragPart = kNone;
}

// ---- channel sliders ----

namespace {
const char* const kChannelControls[] = {"SLIDER_R", "SLIDER_G", "SLIDER_B", "SLIDER_A",
                                        "SLIDER_H", "SLIDER_S", "SLIDER_L"};
float Channel(DWORD argb, int shift) { return ((argb >> shift) & 255) / 255.0f; }
}  // namespace

CSColourSlider::CSColourSlider(int channel) : index(channel) {
  if (AppCommands* commands = GetAppCommands())
    if (channel >= 0 && channel < 7) SetControl(commands->Find(kChannelControls[channel]));
}

float CSColourSlider::GetValue() {
  const DWORD c = CurrentColour();
  switch (index) {
    case 0: return Channel(c, 16);
    case 1: return Channel(c, 8);
    case 2: return Channel(c, 0);
    case 3: return Channel(c, 24);
    default: break;
  }
  const SHsl hsl = HslOf(c);
  SHsl& remembered = RememberedHueSaturation();
  remembered.h = hsl.h;
  remembered.s = hsl.s;
  return index == 4 ? hsl.h : index == 5 ? hsl.s : hsl.l;
}

void CSColourSlider::OnLeftDragStart() {
  scratch = CurrentColour();
  RunBusLine("!PaintBox:SetScratchColour:" + std::to_string(static_cast<uint32_t>(scratch)));
  OnLeftDrag();
}

void CSColourSlider::SetValue(float v) {
  SRgbFraction rgb{Channel(scratch, 16), Channel(scratch, 8), Channel(scratch, 0)};
  float alpha = Channel(scratch, 24);
  if (index >= 0 && index <= 2) {
    (index == 0 ? rgb.r : index == 1 ? rgb.g : rgb.b) = v;
  } else if (index == 3) {
    alpha = v;
  } else {
    SHsl hsl = HslOf(scratch);
    (index == 4 ? hsl.h : index == 5 ? hsl.s : hsl.l) = v;
    rgb = HslToColour(hsl.h, hsl.s, hsl.l);
    alpha = 1.0f;
  }
  auto byte = [](float f) { return static_cast<uint32_t>(std::clamp(f * 255.0f, 0.0f, 255.0f)); };
  const uint32_t packed = (byte(alpha) << 24) | (byte(rgb.b) << 16) | (byte(rgb.g) << 8) | byte(rgb.r);
  RunBusLine("!PaintBox:SetActiveColour:" + std::to_string(packed));
}

void CSColourSlider::DrawTrack() {
  const RECT r = GetScreenRect();
  const float x = static_cast<float>(r.left), y = r.top + 4.0f;
  const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top) - 8.0f;
  GuiDraw::SkinFrame(x, y, w, h, 1, 2, 16, 16, 4);
  static const DWORD kEnds[4][2] = {{0xFF440000, 0xFFFF0000}, {0xFF004400, 0xFF00FF00},
                                    {0xFF000044, 0xFF0000FF}, {0xFF444444, 0xFFFFFFFF}};
  if (index >= 0 && index <= 3) {
    DrawHorizontalGradientRect(x, y, w, h, kEnds[index][0], kEnds[index][1]);
    return;
  }
  const SHsl base = HslOf(CurrentColour());
  std::vector<float> xy;
  std::vector<DWORD> colours;
  for (int i = 0; i <= 16; ++i) {
    SHsl hsl = base;
    (index == 4 ? hsl.h : index == 5 ? hsl.s : hsl.l) = i / 16.0f;
    const DWORD c = Opaque(HslToColour(hsl.h, hsl.s, hsl.l));
    for (float yy : {y, y + h}) {
      xy.push_back(x + i / 16.0f * w);
      xy.push_back(yy);
      colours.push_back(c);
    }
  }
  DrawColouredStrip(xy.data(), colours.data(), static_cast<int>(colours.size()));
}
