/*
 * Collects coloured lines, points and circles in fixed lists and draws the lines and points with a
 * depth test that passes everywhere. The add calls move each position by CurrentOverlayMatrix on
 * the way in, so a stored entry needs no further placing. Draw only reads the lists, so the same
 * content can go into several views until Clear resets the counts.
 */
#include "render/COverlayBatch.h"

#include "app/AppServices.h"
#include "foundation/VecMath.h"
#include "platform/d3d9/d3d9.h"
#include "render/RenderDevice.h"

// Held as a plain pointer, so the matrix must stay alive while it is set. Changing it affects
// later additions and leaves stored entries alone.
const D3DXMATRIX* CurrentOverlayMatrix = nullptr;

namespace {

constexpr int kOptWireframe = 19;
constexpr int kOptAutoPolish = 26;

struct SOverlayLists {
  OverlayVertex lines[COverlayBatch::kMaxVertices];
  int lineCount = 0;
  OverlayVertex points[COverlayBatch::kMaxVertices];
  int pointCount = 0;
  OverlayCircle circles[COverlayBatch::kMaxCircles];
  int circleCount = 0;
};

// Static storage, built at the first call: the arrays take 2,128,000 bytes, too much for a typical
// stack.
SOverlayLists& Lists() {
  static SOverlayLists lists;
  return lists;
}

OverlayVertex Vertex(const CVec3& p, DWORD colour) { return OverlayVertex{p.x, p.y, p.z, colour}; }

}  // namespace

CVec3 OverlayPosition(const CVec3& p) { return CurrentOverlayMatrix ? Vec3Transform(p, *CurrentOverlayMatrix) : p; }

int COverlayBatch::AddLine(const CVec3& from, const CVec3& to, DWORD colour) {
  return AddLineColours(from, to, colour, colour);
}

int COverlayBatch::AddLineColours(const CVec3& from, const CVec3& to, DWORD colourFrom, DWORD colourTo) {
  SOverlayLists& l = Lists();
  // Both ends go in or neither, so the count stays even and the pairs never shift. At 63998 the
  // line still fits; at 64000 it is dropped and the unchanged count comes back.
  if (l.lineCount + 2 > kMaxVertices) return l.lineCount;
  l.lines[l.lineCount++] = Vertex(OverlayPosition(from), colourFrom);
  l.lines[l.lineCount++] = Vertex(OverlayPosition(to), colourTo);
  return l.lineCount;
}

void COverlayBatch::AddAxisLines(const CVec3& p, const CVec3& q, DWORD colour) {
  // The lines are built in the caller's space; AddLine moves them as a whole.
  AddLine(p, CVec3(q.x, p.y, p.z), colour);
  // With p (0,0,0) and q (4,5,6) the three ends are (4,0,0), (0,5,0) and (0,0,6).
  AddLine(p, CVec3(p.x, q.y, p.z), colour);
  AddLine(p, CVec3(p.x, p.y, q.z), colour);
}

void COverlayBatch::AddPoint(const CVec3& position, DWORD colour) {
  SOverlayLists& l = Lists();
  if (l.pointCount + 1 > kMaxVertices) return;
  l.points[l.pointCount++] = Vertex(OverlayPosition(position), colour);
}

void COverlayBatch::AddCircle(const CVec3& centre, const float* radius, DWORD colour) {
  SOverlayLists& l = Lists();
  // The radius is read during the call, so its pointer need not stay valid afterwards.
  if (l.circleCount >= kMaxCircles || !radius) return;
  const CVec3 c = OverlayPosition(centre);
  l.circles[l.circleCount++] = OverlayCircle{c.x, c.y, c.z, *radius, colour};
}

void COverlayBatch::Draw() {
  SOverlayLists& l = Lists();
  IDirect3DDevice9* device = RenderDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The vertices carry no normals, so their own colours show only with lighting off.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // Direct3D writes depth only while ZENABLE is on, so the test stays enabled and is made to pass
  // always.
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  // Guides are never hidden by geometry.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  if (l.lineCount > 0) {
    if (AppService::MiscOption(kOptWireframe) && AppService::MiscOption(kOptAutoPolish))
      device->DrawPrimitiveUP(D3DPT_POINTLIST, l.lineCount, l.lines, sizeof(OverlayVertex));
    if (l.lineCount >= 2) device->DrawPrimitiveUP(D3DPT_LINELIST, l.lineCount / 2, l.lines, sizeof(OverlayVertex));
  }
  if (l.pointCount > 0) device->DrawPrimitiveUP(D3DPT_POINTLIST, l.pointCount, l.points, sizeof(OverlayVertex));
  // Fixed values, not the ones found on entry: a caller that had others must set them again.
  device->SetRenderState(D3DRS_DEPTHBIAS, 0);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void COverlayBatch::Clear() {
  SOverlayLists& l = Lists();
  l.lineCount = l.pointCount = l.circleCount = 0;
}

int COverlayBatch::LineVertexCount() { return Lists().lineCount; }
const OverlayVertex* COverlayBatch::LineVertices() { return Lists().lines; }
int COverlayBatch::PointCount() { return Lists().pointCount; }
const OverlayVertex* COverlayBatch::Points() { return Lists().points; }
int COverlayBatch::CircleCount() { return Lists().circleCount; }
const OverlayCircle* COverlayBatch::Circles() { return Lists().circles; }
