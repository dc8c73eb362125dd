/*
 * Keeps a quad surface in step with the curves that define it and answers drawing, picking and
 * mesh queries from that surface. Rebuild runs the subclass's BuildSurface, refreshes what is
 * derived from the grid and takes over its bounds. A subclass may have no surface at the moment,
 * so each forwarding method checks for null and then does nothing or returns zero, false or null.
 * Exporters sample the surface by calling BeginGridWalk once and NextGridPoint until it returns
 * false.
 */
#include "curves/CEditMultiLine.h"

#include <algorithm>

#include "app/AppServices.h"
#include "curves/CVorlaPrimBase.h"
#include "mesh/QuadMesh.h"
#include "render/CViewRedrawMask.h"

namespace {

constexpr int kOptionShowEditCurves = 4;
constexpr int kOptionShowCentreLines = 5;
constexpr DWORD kSpineColour = 0xFF4444A0;

// The grid walk of the exporters.
struct GridWalk {
  int w = 0, h = 0;
  float invW = 0, invH = 0;
  int i = 0, j = 0;
} g_walk;

}  // namespace

CEditMultiLine::~CEditMultiLine() = default;

void CEditMultiLine::Rebuild(CEditItem*, bool) {
  // This box spans the curves alone and stays only when there is no surface; otherwise the
  // surface's box replaces it at the end.
  RecalcBounds();
  BuildSurface();
  CVorlaPrimBase* surface = GetSurface();
  if (!surface) return;
  QuadMesh* mesh = surface->GetQuadMesh();
  // The counts, displaced and skinned vertices and tangents come from the new grid, so these calls
  // must follow BuildSurface.
  mesh->UpdateTriangleCount();
  surface->needsRebuild = 1;
  mesh->UpdateDisplacedVertices(this);
  mesh->UpdateSkinnedVertices(this);
  mesh->UpdateTangents(this);
  // The spatial index is built again on the next query.
  mesh->DeleteSpatialIndex();
  // Bounds and render buffers of the new grid.
  surface->Rebuild(surface, true);
  std::copy(surface->GetBounds(), surface->GetBounds() + 6, bounds);
  GetViewRedrawMask().MarkAllViews();
  AppService::RequestRedraw(2);
}

void CEditMultiLine::CopyFrom(const CEditItem& other) {
  CEditMultiLineBase::CopyFrom(other);
  // The surface is not copied here, so it has to be built again from the cloned curves.
  needsRebuild = 1;
}

void CEditMultiLine::DrawOverlay(CEditItem* onBehalf) {
  DrawCurveOverlays();
  // A locked item still shows its curve overlays but nothing of its surface. Hiding drops the
  // surface overlay only: the spine still appears when the item is selected and both options are
  // on.
  if (TestFlag(kItemLocked)) return;
  CVorlaPrimBase* surface = GetSurface();
  if (!surface) return;
  if (!TestFlag(kItemHidden)) surface->DrawOverlay(onBehalf);
  if (IsSelected() && AppService::MiscOption(kOptionShowCentreLines) && AppService::MiscOption(kOptionShowEditCurves))
    surface->GetSpine().DrawOverlay(kSpineColour);
}

void CEditMultiLine::RenderMesh(CEditItem* onBehalf) {
  if (CVorlaPrimBase* surface = GetSurface()) surface->RenderMesh(onBehalf);
}

void CEditMultiLine::RenderEdges() {
  if (CVorlaPrimBase* surface = GetSurface()) surface->RenderEdges();
}

void CEditMultiLine::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) {
  if (CVorlaPrimBase* surface = GetSurface()) {
    // Surface, spine and curves all take the same matrix, so they stay aligned without a rebuild.
    surface->TransformGeometry(m, second);
    surface->GetSpine().Transform(m);
  }
  CEditMultiLineBase::TransformGeometry(m, second);
  // The box is the surface's, as after a rebuild; the curves alone span less
  // (a lathe's profile is one side of it), and a group's box is made of them.
  CVorlaPrimBase* surface = GetSurface();
  // The base call has just reset the box to the curves, so this copy must come after it. If the
  // surface's x minimum exceeds its maximum, its box is empty and the curve box stays.
  if (surface && surface->GetBounds()[0] <= surface->GetBounds()[3])
    std::copy(surface->GetBounds(), surface->GetBounds() + 6, bounds);
}

CEditItem* CEditMultiLine::GetMeshItem() { return GetSurface(); }

CEditItem* CEditMultiLine::GetQuadItem() { return GetSurface(); }

void CEditMultiLine::EvaluateSurface(float u, float v, CVec3& point, CVec3& normal) {
  if (CVorlaPrimBase* surface = GetSurface()) surface->EvaluateSurface(u, v, point, normal);
}

bool CEditMultiLine::RayHit(const SRay& ray, float& t, CVec3& point) {
  CVorlaPrimBase* surface = GetSurface();
  return surface && surface->RayHit(ray, t, point);
}

int CEditMultiLine::GetPrimitiveCount() {
  CVorlaPrimBase* surface = GetSurface();
  return surface ? surface->GetPrimitiveCount() : 0;
}

void CEditMultiLine::FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                                    int reserved, DWORD argb) {
  if (CVorlaPrimBase* surface = GetSurface()) surface->FillRenderMesh(item, indices, vertices, baseIndex, reserved, argb);
}

int CEditMultiLine::GetTriangleCount() {
  CVorlaPrimBase* surface = GetSurface();
  return surface ? surface->GetTriangleCount() : 0;
}

int CEditMultiLine::GetVertexCount() {
  CVorlaPrimBase* surface = GetSurface();
  return surface ? surface->GetVertexCount() : 0;
}

void CEditMultiLine::BeginGridWalk(int columns, int rows) {
  g_walk = GridWalk();
  g_walk.w = columns;
  g_walk.h = rows;
  g_walk.invW = columns != 0 ? 1.0f / static_cast<float>(columns) : 0.0f;
  g_walk.invH = rows != 0 ? 1.0f / static_cast<float>(rows) : 0.0f;
}

bool CEditMultiLine::NextGridPoint(CVec3& point, CVec3& normal, CVec2& uv) {
  // With 4 columns and 2 rows, u takes 0, 0.25, 0.5 and 0.75 for v = 0 and then for v = 0.5: eight
  // points, and neither reaches 1. Zero columns or rows end the walk at once.
  if (g_walk.i >= g_walk.w || g_walk.j >= g_walk.h) return false;
  uv = CVec2(static_cast<float>(g_walk.i) * g_walk.invW, static_cast<float>(g_walk.j) * g_walk.invH);
  EvaluateSurface(uv.x, uv.y, point, normal);
  if (++g_walk.i >= g_walk.w) {
    g_walk.i = 0;
    ++g_walk.j;
  }
  return true;
}

const CPolyLine* CEditMultiLine::GetStrokeSpine() {
  CVorlaPrimBase* surface = GetSurface();
  // The pointer leads into the surface, so use it before the next rebuild, as AddDrawnCurve does.
  return surface && !surface->TakesCurvesAsDrawn() ? &surface->GetSpine() : nullptr;
}
