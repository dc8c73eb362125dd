/*
 * Lets the user pick the paint box's active colour on a hue ring with a lightness and saturation
 * triangle, or with one slider per channel. A press copies the current colour into the paint box's
 * scratch colour through a bus line; the drag steps then read the scratch, replace the component
 * under the mouse and send the whole colour back, so the scratch line must go out before the first
 * step. Wheel and sliders both write a shared hue and saturation, and the wheel falls back on that
 * hue for greys. If the colour belongs to selected items, their undo state is saved before the
 * change is sent.
 */
#include "panels/CircleColourSlider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/CScene.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "gui/HslColour.h"
#include "panels/AppCommands.h"
#include "panels/ButtonWidgets.h"
#include "panels/MenuButtons.h"
#include "tools/CImagePaintBox.h"

namespace {
constexpr float kTwoPi = 6.28318530718f;

// The colour of the paint box's current colour type (0xAARRGGBB).
DWORD CurrentColour() {
  CImagePaintBox* box = GetPaintBox();
  // Without a paint box the widgets show opaque black.
  return box ? box->GetColourOfType(box->colourType) : 0xFF000000u;
}

DWORD Opaque(const SRgbFraction& c) {
  // Adding 0.5 rounds to the nearest byte: 0.5 gives 128, while 1.0 gives 255.5, which the clamp
  // brings back to 255.
  auto byte = [](float v) { return static_cast<DWORD>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); };
  return 0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// Alpha, then blue, green, red: the order in which the paint box reads an
// active colour.
uint32_t PackForPaintBox(const SRgbFraction& c, float alpha) {
  const float bgra[4] = {c.b, c.g, c.r, alpha};
  return RgbaToArgb(bgra);
}

void SendActiveColour(const SRgbFraction& c, float alpha) {
  RunBusLine("!PaintBox:SetActiveColour:" + std::to_string(PackForPaintBox(c, alpha)));
}

void SendScratchColour(DWORD argb) {
  // The colour travels as unsigned decimal text: 0xFF000000 goes out as 4278190080.
  RunBusLine("!PaintBox:SetScratchColour:" + std::to_string(static_cast<uint32_t>(argb)));
}

// The object colours (diffuse, specular, ambient) belong to the selected
// items' materials: a change of them is an undo step.
bool ColourEditsItems() {
  CImagePaintBox* box = GetPaintBox();
  CScene* scene = GetScene();
  return box && box->colourType >= 0 && box->colourType <= 2 && scene && scene->GetSelectedItem();
}

// Twice the signed area of the triangle a, b, p. The sign tells on which side of the line from a
// to b the point lies; zero means on the line.
float Cross(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}
}  // namespace

SHsl HslOfColour(DWORD argb) {
  // Blue, green, red, alpha: the packed word's bytes from the lowest.
  const float bgra[4] = {(argb & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, ((argb >> 16) & 255) / 255.0f,
                         (argb >> 24) / 255.0f};
  float hsl[3];
  // The conversion gets its channels blue first, as the paint box stores them; the alpha has no
  // part in the result.
  ColourToHsl(bgra, hsl);
  return {hsl[0], hsl[1], hsl[2]};
}

CircleColourSlider::CircleColourSlider() {
  // Layout finds these two by index, so the chooser must stay the first child and the active
  // colour the second.
  AddChild(new CSMultiColourTypeButton);
  AddChild(new CSActiveColourButton);
}

void CircleColourSlider::Layout(CSSize available) {
  // The base layout runs first; the children's resulting sizes are kept and just their positions
  // are replaced, chooser at the top left and active colour at the bottom left.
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
  // Despite its letter, r is the wheel's full diameter, the shorter side of the rectangle. With
  // 200 pixels the ring runs from 80 to 100 pixels off the centre, and the triangle's corners lie
  // on its inner edge at 80.
  g.r = static_cast<float>(std::min(rc.right - rc.left, rc.bottom - rc.top));
  g.cx = (rc.left + rc.right) / 2.0f;
  g.cy = (rc.top + rc.bottom) / 2.0f;
  const float d = 0.4f * g.r;
  // Angle 0 points straight down and grows towards the right, because the sine goes to x and the
  // cosine to y. The atan2(x, y) in OnLeftDrag is the inverse and must keep that argument order.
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
  // The ring is tested first, so a triangle corner that touches its inner edge counts as ring.
  if (d >= 0.8f * outer && d <= outer) return kRing;
  const float c1 = Cross(g.ax, g.ay, g.bx, g.by, x, y), c2 = Cross(g.bx, g.by, g.qx, g.qy, x, y),
              c3 = Cross(g.qx, g.qy, g.ax, g.ay, x, y);
  // Equal signs on all three edges mean inside. Accepting both signs makes the test independent of
  // the corners' winding, and the zeros include the edges.
  const bool inside = (c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0);
  return inside ? kTriangle : kNone;
}

void CircleColourSlider::DrawBackground() {
  const Geometry g = GetGeometry();
  SHsl current = HslOfColour(CurrentColour());
  // A near-grey colour has no meaningful hue, so the remembered one keeps the marker and the
  // triangle's coloured corner in place.
  if (current.s < 0.01f) current.h = ColourSliderHue();
  // The hue ring.
  std::vector<float> xy;
  std::vector<DWORD> colours;
  // 65 steps, not 64: the last repeats the first angle with hue 1 and closes the ring. Each step
  // adds an outer and an inner vertex, the alternation a strip needs.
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
  // Distance from the black-white edge towards the hue corner, the inverse of the drag's
  // arithmetic. Saturation 0.5 at lightness 0.25 gives 0.5 * 0.5 = 0.25; full saturation at
  // lightness 0.5 gives 1, the hue corner itself.
  const float spread = current.s * (1 - std::fabs(2 * current.l - 1));
  const float px = (1 - current.l) * g.ax + current.l * g.qx + spread * (g.bx - (g.ax + g.qx) / 2);
  const float py = (1 - current.l) * g.ay + current.l * g.qy + spread * (g.by - (g.ay + g.qy) / 2);
  GuiDraw::Icon(9, px - m / 2, py - m / 2, m, m);
}

void CircleColourSlider::OnLeftDragStart() {
  itemsSaved = false;
  SendScratchColour(CurrentColour());
  // The part is chosen once at the press, so a drag begun on the ring goes on changing the hue
  // after the pointer leaves it.
  dragPart = PartAt(dragCurrent);
  OnLeftDrag();
}

void CircleColourSlider::OnLeftDrag() {
  CImagePaintBox* box = GetPaintBox();
  if (dragPart == kNone || !box) return;
  const Geometry g = GetGeometry();
  float x = static_cast<float>(dragCurrent.x), y = static_cast<float>(dragCurrent.y);
  // The scratch colour's HSL with the component under the mouse changed.
  SHsl hsl{box->scratchHsl[0], box->scratchHsl[1], box->scratchHsl[2]};
  if (dragPart == kRing) {
    // The raw value lies between about -0.83 and 0.18, and the loops bring it into 0 to 1.
    // Straight right of the centre: (1.571 - 2.042) / 6.283 = -0.075, which becomes hue 0.925.
    float hue = (std::atan2(x - g.cx, y - g.cy) - kRingStart) / kTwoPi;
    for (int i = 0; i < 2 && hue < 0; ++i) hue += 1;
    for (int i = 0; i < 2 && hue > 1; ++i) hue -= 1;
    hsl.h = ColourSliderHue() = hue;
  } else {
    // Lightness along the edge from black to white; saturation towards the hue.
    const float ex = g.qx - g.ax, ey = g.qy - g.ay;
    // Projection onto the black-white edge, clamped so that a pointer outside the triangle still
    // gives a valid lightness.
    const float e = std::clamp(((x - g.ax) * ex + (y - g.ay) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    const float mx = (g.ax + g.qx) / 2, my = (g.ay + g.qy) / 2;
    const float fx = g.bx - mx, fy = g.by - my;
    const float c = std::clamp(((x - mx) * fx + (y - my) * fy) / (fx * fx + fy * fy), 0.0f, 1.0f);
    const float divisor = 1 - std::fabs(2 * e - 1);
    float s = 0;
    // The triangle narrows towards black and white, so the distance is divided by the width
    // available at this lightness: c = 0.25 at e = 0.25 gives 0.25 / 0.5 = 0.5. At the tips, where
    // the divisor nears zero, the saturation is set to 1 instead of dividing.
    if (c >= 0.005f) s = divisor <= 0.005f ? 1.0f : std::min(1.0f, c / divisor);
    hsl.l = e;
    hsl.s = ColourSliderSaturation() = s;
  }
  const SRgbFraction colour = HslToColour(hsl.h, hsl.s, hsl.l);
  // One undo step for the whole drag, taken before the first change.
  if (!itemsSaved && Opaque(colour) != CurrentColour() && ColourEditsItems()) {
    itemsSaved = true;
    SaveSelectionUndo("Colour");
  }
  SendActiveColour(colour, 1.0f);
}

void CircleColourSlider::OnLeftDragEnd() {
  // The release position is applied while dragPart still names the part; clearing it first would
  // make this call do nothing.
  OnLeftDrag();
  dragPart = kNone;
}

// ---- channel sliders ----

namespace {
// Indexed by the slider's channel number, so the order must match the cases in GetValue and
// SetValue.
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
  const SHsl hsl = HslOfColour(c);
  // Reading an H, S or L slider also updates the shared hue and saturation; the R, G, B and A
  // sliders have returned before this.
  ColourSliderHue() = hsl.h;
  ColourSliderSaturation() = hsl.s;
  return index == 4 ? hsl.h : index == 5 ? hsl.s : hsl.l;
}

void CSColourSlider::OnLeftDragStart() {
  itemsSaved = false;
  SendScratchColour(CurrentColour());
  OnLeftDrag();
}

void CSColourSlider::SetValue(float v) {
  CImagePaintBox* box = GetPaintBox();
  if (!box) return;
  // The scratch colour is blue, green, red, alpha.
  const float* scratch = box->scratchColour;
  SRgbFraction rgb{scratch[2], scratch[1], scratch[0]};
  float alpha = scratch[3];
  if (index >= 0 && index <= 2) {
    (index == 0 ? rgb.r : index == 1 ? rgb.g : rgb.b) = v;
  } else if (index == 3) {
    alpha = v;
  } else {
    float hsl[3] = {box->scratchHsl[0], box->scratchHsl[1], box->scratchHsl[2]};
    // Index must be 4 to 6 here, for hue, saturation and lightness. This path also makes the
    // colour opaque, whereas R, G and B keep the scratch alpha.
    hsl[index - 4] = v;
    rgb = HslToColour(hsl[0], hsl[1], hsl[2]);
    alpha = 1.0f;
  }
  // Must come before the send, or the undo state would already hold the new colour.
  if (ColourEditsItems()) SaveItemsBeforeChange(v);
  SendActiveColour(rgb, alpha);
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
  const SHsl base = HslOfColour(CurrentColour());
  std::vector<float> xy;
  std::vector<DWORD> colours;
  // Seventeen columns sweep this slider's component from 0 to 1 while the other two stay at the
  // current colour's values, so the track shows what each position would give.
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
