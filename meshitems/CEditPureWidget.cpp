// The widget that moves or rotates the vertices of a mesh item with a
// distance falloff around its centre.
#include <algorithm>
#include <cmath>

#include "curves/CurveServices.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "mesh/DynaMesh.h"
#include "mesh/PureMesh.h"
#include "mesh/SpatialVisitor.h"
#include "meshitems/CEditPure.h"
#include "meshitems/SculptDab.h"
#include "tools/Cursor3D.h"

// One store for the whole program. RestoreWidgetPositions and ApplyWidgetMatrix read it, so
// PrepareWidget must have filled this same vector first.
std::vector<CWidgitVert>& WidgitVerts() {
  static std::vector<CWidgitVert> verts;
  return verts;
}

namespace {

// Mixes byte by byte and cuts off fractions. With t = x = 0.5, 0xFF80FFFF and 0x000000FF give
// 0x7F407FFF.
DWORD MixColour(float t, DWORD a, float x, DWORD b) {
  DWORD out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float c = t * static_cast<float>((a >> shift) & 0xFF) + x * static_cast<float>((b >> shift) & 0xFF);
    out |= static_cast<DWORD>(std::clamp(c, 0.0f, 255.0f)) << shift;
  }
  return out;
}

}  // namespace

// Records start positions and weights. Without a centre every weight is 1 and the whole mesh moves
// rigidly.
void CEditPure::PrepareWidget(const CVec3* centre, std::vector<CWidgitVert>& widget) {
  PureMesh* mesh = GetPureMesh();
  float size = 0, param = 0;
  if (centre) {
    size = GetWarpCursorSize();
    param = CurveService::BrushFalloffSettings(CurveService::BrushKind()).z;
    SpatialVisitorBase* query = mesh->SphereQuery(*centre, 1.4f * size);
    mesh->MarkFacesByVisitor(query);
    DynaMesh* dyna = mesh->AsDynaMesh();
    if (dyna && CMisc::Option(OPT_AUTO_DIVIDE) && size > 0) {
      GetDivideSettings().falloff = DivideFalloffLinear;
      // Repeats until a round divides next to nothing.
      while (dyna->DivideSphere(*centre, 1.2f * size, 0.1f * size) > 1) {
      }
      dyna->Relax(0.1f);
      dyna->DelaunayFlip();
      dyna->DelaunayFlip();
    }
  }
  // Read after the dividing, which may have added vertices.
  const int32_t n = mesh->VertexCount();
  if (static_cast<int32_t>(widget.size()) < n) widget.resize(static_cast<size_t>(n), CWidgitVert{});
  for (int32_t i = 0; i < n; ++i) {
    widget[i].start = mesh->Vertex(i)->pos;
    // Holds the plain distance for now; the last loop turns it into the falloff weight.
    widget[i].weight = centre ? (mesh->Vertex(i)->pos - *centre).Length() : 1.0f;
  }
  SetBrushFalloff(1.0f, param);
  if (!centre) return;
  for (int32_t i = 0; i < n; ++i) {
    // t runs from 1 at the centre to 0 at the cursor's radius and beyond.
    const float t = size > 0 ? std::clamp(1.0f - widget[i].weight / size, 0.0f, 1.0f) : 0.0f;
    const float x = 1.0f - t;
    widget[i].weight = Falloff(x);
    widget[i].colour = MixColour(t, 0xFF80FFFFu, x, 0x000000FFu);
  }
}

void CEditPure::RestoreWidgetPositions() {
  PureMesh* mesh = GetPureMesh();
  const std::vector<CWidgitVert>& widget = WidgitVerts();
  for (int32_t i = 0; i < mesh->VertexCount() && i < static_cast<int32_t>(widget.size()); ++i)
    mesh->Vertex(i)->pos = widget[i].start;
}

// Works on the current positions, so repeated calls add up unless RestoreWidgetPositions runs in
// between. The blend is a straight line: a half turn at weight 0.5 puts a vertex on the axis.
void CEditPure::ApplyWidgetMatrix(const D3DXMATRIX& m) {
  PureMesh* mesh = GetPureMesh();
  const std::vector<CWidgitVert>& widget = WidgitVerts();
  for (int32_t i = 0; i < mesh->VertexCount() && i < static_cast<int32_t>(widget.size()); ++i) {
    QPoint* v = mesh->Vertex(i);
    float w = widget[i].weight;
    if (mesh->m_MaskActive) w *= v->mask;
    v->pos = Vec3Transform(v->pos, m) * w + v->pos * (1.0f - w);
  }
}
