// How a 3D view sets up its camera and clip planes, draws its content, its
// background image and the orientation grid, and the measuring and picking
// services it gives the editor and the tools.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppServices.h"
#include "app/CTextureLibrary.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "gui/CSWindowsGUI.h"
#include "gui/GuiSkin.h"
#include "render/CBackdrop.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CameraVectors.h"
#include "render/LocateTargets.h"
#include "tools/CSView.h"
#include "tools/Cursor3D.h"
#include "tools/Manipulator.h"
#include "tools/ToolAccess.h"

namespace {

constexpr float kTinyEpsilon = 1e-6f;

struct ColourVertex {
  float x, y, z;
  DWORD colour;
};
struct TexturedVertex {
  float x, y, z;
  DWORD colour;
  float u, v;
};

void SetState(D3DRENDERSTATETYPE state, DWORD value) {
  if (g_pDevice) g_pDevice->SetRenderState(state, value);
}

// Halves the alpha by integer division and leaves red, green and blue as they are: 0x88999999
// becomes 0x44999999.
DWORD WithHalfAlpha(DWORD c) { return (((c >> 24) / 2) << 24) | (c & 0xFFFFFF); }

}  // namespace

// Maps each channel from 0..1 to 0..255 and truncates, so 0.5 gives 127. Values outside the range
// are clamped, which lets callers pass negative alphas such as (z - 0.25f) * k.
DWORD PackColourARGB(float r, float g, float b, float a) {
  auto byte = [](float v) -> DWORD {
    const float s = v * 255.0f;
    // Written as a negated test so that NaN also ends up as 0 instead of reaching the integer
    // cast.
    if (!(s > 0.0f)) return 0;
    return s >= 255.0f ? 255u : static_cast<DWORD>(s);
  };
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// One axis for the whole program, overwritten by each UpdateNearestAxisView call, whichever view
// makes it. It is +Z until the first call.
CVec3& SharedNearestAxis() {
  static CVec3 axis(0, 0, 1);
  return axis;
}

// Scores each axis by the size of the direction's component, with y weighted by 0.75, so a
// vertical view wins only when |y| exceeds 4/3 of the larger other component. The other planes get
// alpha (score - 0.25) * k, while the winner gets a fixed colour whatever k is. For (0, 0.75,
// 0.66) the scores are y 0.5625 and z 0.66, so the name is Front.
SNearestAxis UpdateNearestAxisView(const CVec3& v, float k) {
  const float z = std::fabs(v.z), x = std::fabs(v.x), y = 0.75f * std::fabs(v.y);
  SNearestAxis out;
  out.planeColours[0] = PackColourARGB(0.5f, 0.5f, 0.5f, (z - 0.25f) * k);
  out.planeColours[1] = PackColourARGB(0.5f, 0.5f, 0.5f, (x - 0.25f) * k);
  out.planeColours[2] = PackColourARGB(0.5f, 0.5f, 0.5f, (y - 0.25f) * k);
  // Ties go to z first, then x. A zero direction therefore lands here and is named Back. The axis
  // returned is the positive one in either case; only the name carries the sign.
  if (z >= x && y <= z) {
    out.planeColours[0] = 0x88999999u;
    out.axis = CVec3(0, 0, 1);
    out.name = v.z > 0 ? "Front" : "Back";
  } else if (y <= x && z <= x) {
    out.planeColours[1] = 0x88999999u;
    out.axis = CVec3(1, 0, 0);
    out.name = v.x > 0 ? "Right" : "Left";
  } else {
    out.planeColours[2] = 0x88999999u;
    out.axis = CVec3(0, 1, 0);
    out.name = v.y > 0 ? "Bottom" : "Top";
  }
  SharedNearestAxis() = out.axis;
  return out;
}

CVec3 CS3DView::NearestAxisDirection() { return UpdateNearestAxisView(GetViewDirection(), 1.0f).axis; }

// Unit vector from eye to target, or zero when the two coincide, so callers must cope with a zero
// length.
CVec3 CS3DView::GetViewDirection() {
  CVec3 d = camera.lookAt - camera.eye;
  if (d.Length() > 0) d.Normalise();
  return d;
}

// World length that covers 84 pixels around the view centre. It unprojects the centre and a point
// a quarter of the view away on both axes, then scales by the pixel distance. In an 800 by 600
// view that distance is 250 pixels, so a world distance of 5 gives 5 * 84 / 250 = 1.68. Returns
// 0.2 if unprojecting fails or the view has no area.
float CS3DView::GetOutlineScale() {
  float vx0, vx1, vy0, vy1;
  camera.SetViewportFractions(x0, x1, y0, y1);
  camera.GetViewportRect(vx0, vx1, vy0, vy1);
  const float w = vx1 - vx0, h = vy1 - vy0;
  const POINT c{static_cast<LONG>((vx0 + vx1) / 2), static_cast<LONG>((vy0 + vy1) / 2)};
  const POINT q{static_cast<LONG>(c.x + w / 4), static_cast<LONG>(c.y + h / 4)};
  CVec3 a, b;
  const float pixels = std::sqrt((w / 4) * (w / 4) + (h / 4) * (h / 4));
  if (!camera.ScreenToWorld(a, c, true, nullptr) || !camera.ScreenToWorld(b, q, true, nullptr) ||
      !(pixels > kTinyEpsilon))
    return 0.2f;
  return (b - a).Length() * 84.0f / pixels;
}

// Both probes are w / 4 pixels from the centre, the vertical one too, so the two world lengths
// compare equal pixel distances and the shorter wins. Returns 1 if a point can't be unprojected.
float CS3DView::GetQuarterViewSize() {
  float vx0, vx1, vy0, vy1;
  camera.SetViewportFractions(x0, x1, y0, y1);
  camera.GetViewportRect(vx0, vx1, vy0, vy1);
  const float w = vx1 - vx0;
  const POINT c{static_cast<LONG>((vx0 + vx1) / 2), static_cast<LONG>((vy0 + vy1) / 2)};
  CVec3 p, px, py;
  if (!camera.ScreenToWorld(p, c, true, nullptr) ||
      !camera.ScreenToWorld(px, POINT{static_cast<LONG>(c.x + w / 4), c.y}, true, nullptr) ||
      !camera.ScreenToWorld(py, POINT{c.x, static_cast<LONG>(c.y + w / 4)}, true, nullptr))
    return 1.0f;
  return std::min((px - p).Length(), (py - p).Length());
}

bool CS3DView::GetToolTip(POINT point, std::string& text) {
  if (CSView::GetToolTip(point, text)) return true;
  if (ToolAccess::CurrentTool() != kToolLocate) return false;
  CSMessageGenerator* receiver = nullptr;
  // Another GUI element may lie over this view at the point; only the view that would itself
  // receive the mouse goes on to pick.
  if (!FindGuiMouseTarget(point, receiver) || receiver != static_cast<CSMessageGenerator*>(this)) return false;
  CVec3 world;
  SRay ray;
  int picked = -1;
  if (WorldPoint(point, world) && RayThrough(world, ray)) picked = PickTarget3D(ray.origin, ray.dir);
  // Stored before the miss test so that a failed pick also clears the previous hover. The early
  // returns above leave it unchanged.
  HoveredTarget3D() = picked;
  if (picked < 0) return false;
  static const char* const kGroups[] = {"Free", "Centre", "Left", "Right"};
  // The tens digit selects the group and the units digit the target within it: 23 reads "Target
  // Left 3".
  const int group = picked / 10;
  text = std::string("Target ") + (group >= 0 && group < 4 ? kGroups[group] : "") + " " + std::to_string(picked % 10);
  return true;
}

void CS3DView::ClearViewDepth(float depth, bool colourToo) {
  if (!g_pDevice) return;
  const RECT r = GetRect();
  // An empty rectangle has nothing to clear, so it never reaches the device.
  if (r.right <= r.left || r.bottom <= r.top) return;
  const D3DRECT d{r.left, r.top, r.right, r.bottom};
  g_pDevice->Clear(1, &d, D3DCLEAR_ZBUFFER | (colourToo ? D3DCLEAR_TARGET : 0), GetSkinColour(1), depth, 0);
}

// Publishing comes last because DrawBackground reads the shared camera vectors, not this camera;
// they must describe this view before it draws.
void CS3DView::UpdateCamera() {
  camera.SetViewportFractions(x0, x1, y0, y1);
  camera.Update();
  PublishCameraVectors(camera);
}

// Builds four side planes, each through the eye and two neighbouring corners of the view rectangle
// inset by 8 pixels. If a corner can't be unprojected, the device keeps its earlier planes and
// enable mask.
void CS3DView::UpdateFrustum() {
  if (!g_pDevice) return;
  RECT r = GetRect();
  r.left += 8, r.top += 8, r.right -= 8, r.bottom -= 8;
  const POINT corners[4] = {{r.left - 1, r.top - 1}, {r.right, r.top - 1}, {r.right, r.bottom}, {r.left - 1, r.bottom}};
  CVec3 world[4];
  for (int i = 0; i < 4; ++i)
    if (!camera.ScreenToWorld(world[i], corners[i], true, nullptr)) return;
  // Inside is where the target lies.
  for (int i = 0; i < 4; ++i) {
    D3DXPLANE plane;
    D3DXPlaneFromPoints(&plane, &camera.eye, &world[i], &world[(i + 1) % 4]);
    // Direct3D keeps points whose plane distance is not negative. Testing the target's side and
    // flipping when needed makes the result independent of the corners' winding.
    if (plane.a * camera.lookAt.x + plane.b * camera.lookAt.y + plane.c * camera.lookAt.z + plane.d < 0)
      plane = D3DXPLANE(-plane.a, -plane.b, -plane.c, -plane.d);
    g_pDevice->SetClipPlane(i, &plane.a);
  }
  // Bits 0 to 3 switch on the four planes set above.
  SetState(D3DRS_CLIPPLANEENABLE, 15);
}

// Pass 0 puts the image behind the scene; pass 1 lays it over, blended at 0x81 (129 of 255, about
// half) unless the opaque backdrop option is on. The quad is centred on the world origin and
// spanned by the published side and up vectors, so it faces the camera. Its half height is 2 and
// its half width 2 * a: a 1024 by 512 image reaches 4 units sideways.
void CS3DView::DrawBackground(int pass) {
  if (backgroundTexture < 0 || !g_pDevice) return;
  CTextureLibrary& library = GetTextureLibrary();
  IDirect3DTexture9* texture = library.GetTexture(backgroundTexture);
  if (!texture) return;
  const D3DXIMAGE_INFO& info = library.imageInfos[backgroundTexture];
  const float a = info.Height ? static_cast<float>(info.Width) / static_cast<float>(info.Height) : 1.0f;
  const SCameraVectors& v = GetCameraVectors();
  CEditor* editor = GetEditor();
  const bool onlyBackdrop = editor && editor->IsOpaqueBackdropOn();
  const bool blended = pass == 1 && !onlyBackdrop;
  const DWORD colour = blended ? 0x81FFFFFFu : 0xFFFFFFFFu;
  auto corner = [&](float sr, float su, float tu, float tv) {
    const CVec3 p = v.side * (2 * a * sr) + v.up * (2 * su);
    return TexturedVertex{p.x, p.y, p.z, colour, tu, tv};
  };
  const TexturedVertex quad[4] = {corner(-1, -1, 1, 1), corner(-1, 1, 1, 0), corner(1, -1, 0, 1), corner(1, 1, 0, 0)};
  SetState(D3DRS_ALPHABLENDENABLE, blended);
  if (blended) {
    SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  SetState(D3DRS_ALPHATESTENABLE, FALSE);
  // With depth testing and writing off, draw order alone decides what covers what, so pass 0 can't
  // hide scene items drawn later.
  SetState(D3DRS_ZENABLE, FALSE);
  SetState(D3DRS_ZWRITEENABLE, FALSE);
  SetState(D3DRS_CULLMODE, D3DCULL_NONE);
  g_pDevice->SetTexture(0, texture);
  // Colour comes from the texture alone; the vertex colour matters only for its alpha.
  g_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  g_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  g_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  g_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  float bias = -1.0f;
  DWORD biasBits;
  // SetSamplerState takes a DWORD, so the float's bits are copied, not its value converted.
  std::memcpy(&biasBits, &bias, 4);
  g_pDevice->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, biasBits);
  g_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  g_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));
  SetState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetState(D3DRS_ZWRITEENABLE, TRUE);
  SetState(D3DRS_ZENABLE, TRUE);
  // Stage 0 ends disabled and without a texture, so later drawing must set up its own stages.
  g_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  g_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  g_pDevice->SetTexture(0, nullptr);
}

// Needs UpdateCamera to have run for this view. The order is the layering: background, scene
// items, the optional second background pass, then overlays, brush cursors and the manipulator.
void CS3DView::Draw() {
  CEditor* editor = GetEditor();
  SetViewEffectConstants(camera);
  DrawBackground(0);
  DrawBackdrops(false, LooksThroughBackdrop());
  // Scene items are drawn without the view's clip planes; the mask is restored after them for the
  // later layers.
  SetState(D3DRS_CLIPPLANEENABLE, 0);
  SetState(D3DRS_CULLMODE, D3DCULL_CCW);
  SetState(D3DRS_ZENABLE, TRUE);
  SetState(D3DRS_ZWRITEENABLE, TRUE);
  if (editor) editor->DrawSceneItems(*this);
  SetState(D3DRS_CLIPPLANEENABLE, 15);
  if (editor && (editor->IsOverlayBackdropOn() || editor->IsOpaqueBackdropOn())) {
    DrawBackground(1);
    DrawBackdrops(true, LooksThroughBackdrop());
  }
  if (editor) editor->FlushOverlays();
  DrawBrushCursors(this);
  if (CMisc::Option(OPT_MANIPULATOR))
    if (Manipulator* manipulator = GetManipulator()) manipulator->Draw(this);
}

// Fades the grid by how the view turns between calls. While it turns, the planes facing away from
// the view appear and the axis lines gain colour; once it rests, only the nearest plane remains,
// in grey.
void CS3DView::DrawGrid() {
  const CVec3 dir = GetViewDirection();
  // Distance between two unit vectors, so 0.9 is a turn of about 53 degrees. A larger jump, like
  // no movement, resets the fade; smaller turns add 0.2 a call, reaching 1 after five.
  const float m = (dir - gridLastDir).Length();
  if (m > 0.9f) gridFade = 0;
  else if (m > kTinyEpsilon) gridFade += 0.2f;
  else gridFade = 0;
  gridFade = std::clamp(gridFade, 0.0f, 1.0f);
  gridLastDir = dir;
  // The plane alphas reach full strength at a fade of 0.1, so the first turning step already shows
  // them, while the tint below needs 0.5.
  const SNearestAxis nearest = UpdateNearestAxisView(dir, std::min(10.0f * gridFade, 1.0f));
  const DWORD zColour = WithHalfAlpha(nearest.planeColours[0]);
  const DWORD xColour = WithHalfAlpha(nearest.planeColours[1]);
  const DWORD yColour = WithHalfAlpha(nearest.planeColours[2]);
  const float t = std::min(2.0f * gridFade, 1.0f);
  // An axis line keeps its own channel and fades the other two.
  auto tint = [t](DWORD c, int keep) {
    DWORD out = c & 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
      const int shift = 16 - 8 * ch;
      DWORD value = (c >> shift) & 0xFF;
      // At a fade of 0.2, t is 0.4 and a grey of 153 drops to 91 in the two faded channels.
      if (ch != keep) value = static_cast<DWORD>(static_cast<float>(value) * (1 - t));
      out |= value << shift;
    }
    return out;
  };
  std::vector<ColourVertex> lines;
  // 17 steps of 6 lines with 2 vertices each.
  lines.reserve(204);
  auto line = [&](CVec3 a, CVec3 b, DWORD c) {
    lines.push_back({a.x, a.y, a.z, c});
    lines.push_back({b.x, b.y, b.z, c});
  };
  for (int i = 0; i <= 16; ++i) {
    const float s = -2.0f + 0.25f * static_cast<float>(i);
    // Step 8 is s = 0, where the line lies on a world axis. X keeps red, Y green and Z blue, and
    // each axis is drawn once in both planes that contain it.
    const bool axis = i == 8;
    line(CVec3(-2, 0, s), CVec3(2, 0, s), axis ? tint(yColour, 0) : yColour);
    line(CVec3(s, 0, -2), CVec3(s, 0, 2), axis ? tint(yColour, 2) : yColour);
    line(CVec3(0, -2, s), CVec3(0, 2, s), axis ? tint(xColour, 1) : xColour);
    line(CVec3(0, s, -2), CVec3(0, s, 2), axis ? tint(xColour, 2) : xColour);
    line(CVec3(-2, s, 0), CVec3(2, s, 0), axis ? tint(zColour, 0) : zColour);
    line(CVec3(s, -2, 0), CVec3(s, 2, 0), axis ? tint(zColour, 1) : zColour);
  }
  // Tested only here, so the fade state and the shared nearest axis advance even without a device.
  if (!g_pDevice) return;
  SetState(D3DRS_ALPHATESTENABLE, FALSE);
  SetState(D3DRS_ALPHABLENDENABLE, TRUE);
  SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetState(D3DRS_LIGHTING, FALSE);
  // The grid is still depth tested, so nearer items hide it, but it leaves no depth that would
  // block later drawing.
  SetState(D3DRS_ZWRITEENABLE, FALSE);
  SetState(D3DRS_ZENABLE, TRUE);
  g_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  g_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(lines.size() / 2), lines.data(), sizeof(ColourVertex));
  SetState(D3DRS_LIGHTING, TRUE);
  SetState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetState(D3DRS_ZWRITEENABLE, TRUE);
}
