/*
 * Shows and picks the handles with which the user moves, rotates and scales the selected item or
 * backdrop. Picking stores the handle nearest to the mouse ray in activeHandle, and the
 * constraint, rotation and scale methods then interpret the drag by that index. Drawing and
 * picking both refresh the tool, centre and size first and share one visibility test, so a handle
 * that is not drawn for a view cannot be picked there. The index ranges of the handle table tie
 * all of this together: 0 to 2 arrows, 3 to 5 squares, 6 to 8 arcs, 9 to 12 boxes.
 */
#include "tools/Manipulator.h"

#include <cmath>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "gui/CSWindowsGUI.h"
#include "platform/win32/Keys.h"
#include "render/CBackdrop.h"
#include "render/CD3DApplication.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/ToolViewAccess.h"

namespace {
Manipulator* g_manipulator = nullptr;
constexpr int kOptionManipulator = 36;

// Must stay above the handle table, which is built from these: objects in one source file are
// initialised in the order of their definitions.
const CVec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Masks each colour channel and keeps alpha, to shade faces without lighting: 0xFF becomes 0x88
// here and 0xAA in Mid.
DWORD Dark(DWORD c) { return c & 0xFF888888u; }
DWORD Mid(DWORD c) { return c & 0xFFAAAAAAu; }

bool MouseButtonDown() {
  CSWindowsGUI* router = GetWindowsGUI();
  return router && (router->IsKeyDown(VK_LBUTTON) || router->IsKeyDown(VK_MBUTTON) || router->IsKeyDown(VK_RBUTTON));
}

int ToolOfKind(int kind) { return kind == 0 ? TOOL_MOVE : kind == 1 ? TOOL_ROTATE : TOOL_SCALE; }

}  // namespace

// Each row holds the position, the local axes u, v and w, the colour and the kind (0 move, 1
// rotate, 2 scale). Positions are in units of size from the centre, and the z handles sit on the
// negative side. Reordering rows breaks the switches and range tests on the index.
const Manipulator::Handle Manipulator::kHandles[kHandleCount] = {
    {CVec3(1.1f, 0, 0), X, -Z, -Y, 0xFFFF0000u, 0},   {CVec3(0, 1.1f, 0), Y, X, Z, 0xFF00FF00u, 0},
    {CVec3(0, 0, -1.1f), -Z, X, Y, 0xFF0000FFu, 0},   {CVec3(0.75f, 0, 0), -Z, X, -Y, 0xFFFF0000u, 0},
    {CVec3(0, 0, -0.75f), Y, X, Z, 0xFF0000FFu, 0},   {CVec3(0, 0.75f, 0), X, Y, Z, 0xFF00FF00u, 0},
    {CVec3(0, 0, -1.1f), X, Y, Z, 0xFF0000FFu, 1},    {CVec3(1.1f, 0, 0), Y, -Z, -X, 0xFFFF0000u, 1},
    {CVec3(0, 1.1f, 0), -Z, X, -Y, 0xFF00FF00u, 1},   {CVec3(1, 0, 0), X, Y, Z, 0xFFFF0000u, 2},
    {CVec3(0, 1, 0), Y, -Z, -X, 0xFF00FF00u, 2},      {CVec3(0, 0, -1), -Z, X, -Y, 0xFF0000FFu, 2},
    {CVec3(0, 0, 0), X, Y, Z, 0xFFFF8800u, 2},
};

Manipulator::Manipulator() {
  // The first instance becomes the shared one; later ones leave it alone, and the destructor
  // clears the pointer only for its owner.
  if (!g_manipulator) g_manipulator = this;
}

Manipulator::~Manipulator() {
  if (g_manipulator == this) g_manipulator = nullptr;
}

Manipulator* GetManipulator() { return g_manipulator; }

bool& ManipulatorChanged() {
  static bool changed = false;
  return changed;
}

int GetManipulatorHandle() { return g_manipulator ? g_manipulator->activeHandle : -1; }

// Besides answering, it moves the centre and size to the selected backdrop. It reads tool, so
// callers set that first. Without a backdrop it still returns true and leaves both values as they
// were.
bool Manipulator::IsLocateTarget() {
  if (tool != TOOL_LOCATE) return false;
  CMisc* misc = GetMisc();
  if (CBackdrop* backdrop = misc ? misc->GetSelectedBackdrop() : nullptr) {
    centre = backdrop->centre;
    size = backdrop->scale * 0.5f;
  }
  return true;
}

// Expects a unit view direction. With a backdrop being located, the move, rotate and centre
// handles show together and only the single-axis scale boxes are hidden; otherwise the kind must
// match the tool.
bool Manipulator::HandleVisible(int h, const CVec3& d) const {
  if (h < 0 || h >= kHandleCount) return false;
  CMisc* misc = GetMisc();
  const bool backdrop = misc && misc->GetSelectedBackdrop() && tool == TOOL_LOCATE;
  if (backdrop) {
    if (h >= 9 && h <= 11) return false;
  } else if (ToolOfKind(kHandles[h].kind) != tool) {
    return false;
  }
  CVec3 u = kHandles[h].position;
  if (u.Length() > 1e-9f) {
    u.Normalise();
    // Hides a handle whose direction from the centre lies within about 5.7 degrees of the view
    // line (cosine 0.995). The centre box has no direction and skips this test.
    if (std::fabs(Dot(u, d)) >= 0.995f) return false;
  }
  return true;
}

int Manipulator::PickHandleOnRay(const SRay& rayIn, const CVec3& viewDirection) {
  SRay ray = rayIn;
  ray.dir.Normalise();
  int best = -1;
  // A handle counts only within 0.2 * size of the ray, compared as squares to save the root: for
  // size 2 that is 0.4, or 0.16 squared. The strict comparison below gives a tie to the lower
  // index.
  float bestValue = (0.2f * size) * (0.2f * size);
  for (int h = 0; h < kHandleCount; ++h) {
    if (!HandleVisible(h, viewDirection)) continue;
    const CVec3 p = centre + kHandles[h].position * size - ray.origin;
    // Removing the part of p along the ray leaves its distance from the ray, which is right only
    // because the direction was normalised above.
    const CVec3 perpendicular = p - ray.dir * Dot(p, ray.dir);
    const float value = Dot(perpendicular, perpendicular);
    if (value < bestValue) {
      bestValue = value;
      best = h;
    }
  }
  return best;
}

void Manipulator::PickHandle(CS3DView* view) {
  // Comes before IsLocateTarget, which may replace this size with that of the backdrop.
  size = ViewOutlineScale(view);
  tool = GetCurrentToolId();
  if (!AppService::MiscOption(kOptionManipulator)) {
    activeHandle = -1;
    ManipulatorChanged() = true;
    return;
  }
  if (!IsLocateTarget()) {
    CScene* scene = GetScene();
    CEditItem* item = scene ? scene->GetSelectedItem() : nullptr;
    if (!item) {
      activeHandle = -1;
      ManipulatorChanged() = true;
      return;
    }
    centre = item->GetPivot();
  }
  SRay ray;
  if (!ViewScreenToRay(view, ViewMousePoint(view), ray)) {
    activeHandle = -1;
    return;
  }
  activeHandle = PickHandleOnRay(ray, ViewDirection(view));
}

// Arrows and axis boxes give the point on their axis closest to the ray; squares give the point
// where the ray meets their plane through the centre. Arcs, the centre box and no handle return
// false.
bool Manipulator::ConstrainRay(CVec3& out, const SRay& rayIn, const CVec3& viewDirection) const {
  SRay ray = rayIn;
  ray.dir.Normalise();
  CVec3 axis;
  switch (activeHandle) {
    case 0: case 9: axis = X; break;
    case 1: case 10: axis = Y; break;
    case 2: case 11: axis = Z; break;
    case 3: return IntersectRayPlane(ray, centre, Z, &out);
    case 4: return IntersectRayPlane(ray, centre, Y, &out);
    case 5: return IntersectRayPlane(ray, centre, X, &out);
    default: return false;
  }
  if (std::fabs(Dot(axis, viewDirection)) > 0.98f) {
    // An axis pointing at the viewer gives no movement along it.
    out = CVec3(0, 0, 0);
    return true;
  }
  CVec3 onAxis, onRay;
  ClosestPointsOfLines(SRay(centre, axis), ray, &onAxis, &onRay);
  out = onAxis;
  return true;
}

bool Manipulator::ConstrainMouse(CVec3& out, POINT mouse, CS3DView* view) {
  SRay ray;
  if (!ViewScreenToRay(view, mouse, ray)) return false;
  return ConstrainRay(out, ray, ViewDirection(view));
}

// Without axisOut, success means only that some handle is active. With it, only the arcs succeed,
// but the centre has been written even when the answer is false.
bool Manipulator::GetRotationFrame(CVec3& centreOut, CVec3* axisOut) const {
  if (activeHandle < 0) return false;
  centreOut = centre;
  if (!axisOut) return true;
  switch (activeHandle) {
    case 6: *axisOut = X; return true;
    case 7: *axisOut = CVec3(0, -1, 0); return true;
    case 8: *axisOut = CVec3(0, 0, -1); return true;
    default: return false;
  }
}

// The factor is relative to the previous step, not to the start of the drag: distances along the
// axis of 1, then 1.5, then 3 give 1.5 and then 2. Crossing the centre gives a negative factor.
// The centre box returns false.
bool Manipulator::GetScaleFactor(CS3DView* view, float& factor) {
  if (activeHandle < 9 || activeHandle > 11) return false;
  const CVec3 a = activeHandle == 9 ? X : activeHandle == 10 ? Y : Z;
  const CVec3 old = LastWorldPoint();
  BeginWorldDrag(view);
  const float m = Dot(LastWorldPoint() - centre, a);
  const float e = Dot(old - centre, a);
  if (std::fabs(m) >= 1e-5f && std::fabs(e) >= 1e-9f) {
    factor = m / e;
  } else {
    // Too close to the centre the ratio would blow up or collapse to 0. Putting the old point back
    // lets the next step measure from the last usable one.
    LastWorldPoint() = old;
    factor = 1;
  }
  return true;
}

// Resets the two axes that the box does not scale to 1; for other handles the scale passes
// unchanged.
void Manipulator::ConstrainScale(CVec3& s) const {
  switch (activeHandle) {
    case 9: s.y = s.z = 1; break;
    case 10: s.x = s.z = 1; break;
    case 11: s.x = s.y = 1; break;
    default: break;
  }
}

// ---- drawing ----

CVec3 Manipulator::At(const Handle& h, float a, float b, float c) const {
  return centre + (h.position + h.u * a + h.v * b + h.w * c) * size;
}

void Manipulator::AddTriangle(const CVec3& a, const CVec3& b, const CVec3& c, DWORD colour) {
  m_triangles.push_back({a.x, a.y, a.z, colour});
  m_triangles.push_back({b.x, b.y, b.z, colour});
  m_triangles.push_back({c.x, c.y, c.z, colour});
}

// The corners must go round the outline in order, as the quad is split along a-c. Their winding
// decides which side is seen, since Draw culls counter-clockwise faces.
void Manipulator::AddQuad(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& d, DWORD colour) {
  AddTriangle(a, b, c, colour);
  AddTriangle(a, c, d, colour);
}

void Manipulator::AddArrow(const Handle& h, DWORD c) {
  const CVec3 apex = At(h, 0.15f, 0, 0);
  const CVec3 k[4] = {At(h, 0, 0.05f, 0.05f), At(h, 0, -0.05f, 0.05f), At(h, 0, -0.05f, -0.05f),
                      At(h, 0, 0.05f, -0.05f)};
  const DWORD shades[4] = {c, Dark(c), c, Mid(c)};
  for (int i = 0; i < 4; ++i) AddTriangle(k[i], k[(i + 1) % 4], apex, shades[i]);
  AddQuad(k[3], k[2], k[1], k[0], Dark(c));
}

void Manipulator::AddSquare(const Handle& h, DWORD c) {
  const CVec3 a = At(h, 0, -0.1f, -0.1f), b = At(h, 0, 0.1f, -0.1f), d = At(h, 0, 0.1f, 0.1f),
              e = At(h, 0, -0.1f, 0.1f);
  AddQuad(a, b, d, e, c);
  // The same square with the opposite winding, so that culling leaves it visible from both sides.
  AddQuad(e, d, b, a, c);
}

// A bent bar of six 6-degree segments from -18 to 18 degrees. Its circle is centred 0.6 from the
// handle along w, towards the manipulator's centre; the o points lie at radius 0.48 and the i
// points at 0.54, with a half thickness of 0.06 along u.
void Manipulator::AddArc(const Handle& h, DWORD c) {
  const float kPi = 3.14159265f;
  auto edge = [&](float k, float t, float r) {
    return At(h, 0.6f * 0.1f * k, 0.6f * (-r * std::sin(t)), 0.6f * (1 - r * std::cos(t)));
  };
  for (int s = 0; s < 6; ++s) {
    const float t0 = (-18.0f + 6.0f * s) * kPi / 180.0f, t1 = t0 + 6.0f * kPi / 180.0f;
    const CVec3 o0p = edge(1, t0, 0.8f), o1p = edge(1, t1, 0.8f), o0m = edge(-1, t0, 0.8f), o1m = edge(-1, t1, 0.8f);
    const CVec3 i0p = edge(1, t0, 0.9f), i1p = edge(1, t1, 0.9f), i0m = edge(-1, t0, 0.9f), i1m = edge(-1, t1, 0.9f);
    AddQuad(o0p, o1p, o1m, o0m, c);
    AddQuad(i0m, i1m, i1p, i0p, Dark(c));
    AddQuad(o0p, i0p, i1p, o1p, Mid(c));
    AddQuad(o1m, i1m, i0m, o0m, Mid(c));
    // Only the two outer ends need a cap; the joints between segments are never exposed.
    if (s == 0) AddQuad(o0m, i0m, i0p, o0p, Dark(c));
    if (s == 5) AddQuad(o1p, i1p, i1m, o1m, Dark(c));
  }
}

void Manipulator::AddBox(const Handle& h, DWORD c) {
  // Half the edge length, so the box is 0.1 * size wide. Opposite faces share a shade.
  const float e = 0.05f;
  auto p = [&](float a, float b, float d) { return At(h, a * e, b * e, d * e); };
  AddQuad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), Dark(c));
  AddQuad(p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1), Dark(c));
  AddQuad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), c);
  AddQuad(p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), p(-1, -1, -1), c);
  AddQuad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), Mid(c));
  AddQuad(p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), p(-1, -1, -1), Mid(c));
}

void Manipulator::BuildShapes(const CVec3& viewDirection) {
  m_triangles.clear();
  // While a mouse button is held the list stays empty, and Draw then leaves out the axis lines as
  // well.
  if (MouseButtonDown()) {
    ManipulatorChanged() = true;
    return;
  }
  for (int h = 0; h < kHandleCount; ++h) {
    if (!HandleVisible(h, viewDirection)) continue;
    const Handle& handle = kHandles[h];
    // The active handle is lightened by raising each channel to at least 0x8F: red 0xFFFF0000
    // becomes 0xFFFF8F8F.
    const DWORD c = h == activeHandle ? (handle.colour | 0xFF8F8F8Fu) : handle.colour;
    if (h <= 2) AddArrow(handle, c);
    else if (h <= 5) AddSquare(handle, c);
    else if (h <= 8) AddArc(handle, c);
    else AddBox(handle, c);
  }
}

void Manipulator::Draw(CS3DView* view) {
  tool = GetCurrentToolId();
  if (!IsLocateTarget()) {
    CScene* scene = GetScene();
    // With nothing selected the centre keeps its last value.
    if (CEditItem* item = scene ? scene->GetSelectedItem() : nullptr) centre = item->GetPivot();
    size = ViewOutlineScale(view);
  }
  BuildShapes(ViewDirection(view));
  IDirect3DDevice9* device = g_pDevice;
  if (m_triangles.size() < 3 || !device) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Passing the depth test always keeps the handles in front of the scene. Among themselves, draw
  // order and culling decide what shows.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  const float s = size;
  // Each line fades from alpha 0x24 at the centre to opaque at its tip; the third runs along -z to
  // match the z handles.
  const Vertex lines[6] = {{centre.x, centre.y, centre.z, 0x24880000u},
                           {centre.x + s, centre.y, centre.z, 0xFF880000u},
                           {centre.x, centre.y, centre.z, 0x24008800u},
                           {centre.x, centre.y + s, centre.z, 0xFF008800u},
                           {centre.x, centre.y, centre.z, 0x24000088u},
                           {centre.x, centre.y, centre.z - s, 0xFF000088u}};
  device->DrawPrimitiveUP(D3DPT_LINELIST, 3, lines, sizeof(Vertex));
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(m_triangles.size() / 3), m_triangles.data(),
                          sizeof(Vertex));
  // Puts back blending, depth test, lighting and culling to fixed values rather than the caller's,
  // so a caller that needs others must set them again.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}
