/*
 * Supplies what mesh-backed items share: filling, drawing, picking, masking, saving and exporting
 * the mesh that GetPureMesh returns. An edit ends in Rebuild, which refreshes bounds and derived
 * vertex data and sets needsRebuild; DrawOverlay later fills the GPU buffers and clears that flag
 * only on success. To draw, RenderMesh binds the buffers first and RenderEdges then issues the
 * draw call, and both must agree on whether the line indices are in use. Render vertices
 * correspond to UV points rather than mesh vertices, so the export counts and indices are in UV
 * points too.
 */
#include "meshitems/CEditPure.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "mesh/DynaMesh.h"
#include "mesh/PureMesh.h"
#include "mesh/QuadMesh.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/DataStoreChunker.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "render/CViewRedrawMask.h"

namespace {

// The shared readers of the two per-vertex chunks, bound to the loading
// item's stores when handed out.
DataStoreChunker<DWORD>& ColourReader() {
  static DataStoreChunker<DWORD> reader(nullptr, kVertexColourChunkId);
  return reader;
}
DataStoreChunker<QUVPoint>& UVPointReader() {
  static DataStoreChunker<QUVPoint> reader(nullptr, kUVPointChunkId);
  return reader;
}

void SetState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state, DWORD value) {
  if (device) device->SetRenderState(state, value);
}

}  // namespace

// ---- render vertex contents ----

DWORD MaskFalseColour(float m) {
  auto channel = [](float x) {
    const float scaled = x * 255.0f;
    // The negated test sends NaN to 0 along with negatives, and the upper test caps at 255,
    // because casting a float outside the DWORD range is undefined.
    if (!(scaled > 0.0f)) return 0u;
    if (scaled >= 255.0f) return 255u;
    return static_cast<DWORD>(scaled);
  };
  // Red is full from m = 0.5 on, green rises late with the cube, and blue fades. Mask 0 gives
  // FF0000FF, 0.5 gives FFFF1F7F and 1 gives FFFFFF00.
  return 0xFF000000u | (channel(2.0f * m) << 16) | (channel(m * m * m) << 8) | channel(1.0f - m);
}

void MeshFillContext::Write(MeshDrawVertex& out, const QPoint& vtx, int32_t w, const QUVPoint& p) const {
  // Index w is the mesh vertex, not the UV point. A vertex beyond the derived store is drawn at
  // its base position.
  if (derived && derivedStore && w < derivedStore->count) {
    out.pos = (*derivedStore)[w].pos;
    out.normal = (*derivedStore)[w].normal;
  } else {
    out.pos = vtx.pos;
    out.normal = vtx.normal;
  }
  // With shaders the raw mask travels in u and the colour stays white, so the texture mapping
  // below is skipped.
  if (maskDisplay && shaders) {
    out.u = vtx.mask;
    out.v = 0;
    out.colour = 0xFFFFFFFFu;
    return;
  }
  map(p.u, p.v, out.u, out.v);
  // Without shaders the mask becomes a vertex colour. Otherwise the stored colour is used, or
  // white for a vertex the colour store doesn't reach.
  if (maskDisplay)
    out.colour = MaskFalseColour(vtx.mask);
  else
    out.colour = colours && colours->count > 0 && w >= 0 && w < colours->count ? (*colours)[w] : 0xFFFFFFFFu;
}

// Gathers the options that change what a vertex contains. DrawOverlay compares the result with
// that of the last fill to notice a toggled option.
MeshFillLook CEditPure::CurrentFillLook() {
  PureMesh* mesh = GetPureMesh();
  const bool adaptive = mesh->AsDynaMesh() != nullptr;
  MeshFillLook look;
  look.shaders = AppService::MiscOption(OPT_USE_SHADERS);
  look.maskDisplay = (mesh->m_MaskActive && AppService::MiscOption(OPT_SHOW_MASK)) ||
                     (adaptive && AppService::MiscOption(OPT_SHOW_CURVATURE));
  return look;
}

MeshFillContext CEditPure::MakeFillContext(CEditItem* drawingItem) {
  // The drawing item decides the texture mapping and whether derived vertices and tangents are
  // needed, while the data comes from this item's mesh. The context holds plain pointers into that
  // mesh and must not outlive it.
  CEditItem* d = drawingItem ? drawingItem : this;
  PureMesh* mesh = GetPureMesh();
  MeshFillContext c;
  c.derived = mesh->NeedsDerivedVertices(d);
  const MeshFillLook look = CurrentFillLook();
  c.shaders = look.shaders;
  c.maskDisplay = look.maskDisplay;
  c.tangents = mesh->NeedsTangents(d);
  c.map = d->MakeTextureMapping();
  c.colours = &mesh->m_Colours;
  c.derivedStore = &mesh->m_Derived;
  c.tangentStore = &mesh->m_Tangents;
  return c;
}

// ---- construction ----

CEditPure::CEditPure() = default;

CEditPure::~CEditPure() = default;

// Answers null for an item that is neither a quad nor an adaptive mesh, so callers such as GetMesh
// have to handle null.
CEditPure* CEditPure::MeshItem(CEditItem* item) {
  if (!item) return nullptr;
  if (CEditQuad* quad = item->AsQuad()) return quad;
  // The adaptive item is a mesh item itself.
  if (item->AsDyna()) return dynamic_cast<CEditPure*>(item->GetMeshItem());
  return nullptr;
}

PureMesh* CEditPure::GetMesh(CEditItem* item) {
  CEditPure* pure = MeshItem(item);
  return pure ? pure->GetPureMesh() : nullptr;
}

bool CEditPure::PickRay(const CVec3& origin, const CVec3& direction, CVec3* hit, float* uv, float* texelStretch) {
  float distance = 0;
  return GetPureMesh()->IntersectRay2D(origin, direction, hit, &distance, uv, texelStretch);
}

// ---- chunks ----

void CEditPure::SaveChildren(CFile* file) {
  CEditItem::SaveChildren(file);
  PureMesh* mesh = GetPureMesh();
  // The chunkers borrow the mesh's own stores and last only for the write. CreateChild must
  // recognise the same two ids for the data to come back.
  DataStoreChunker<DWORD> colours(&mesh->m_Colours, kVertexColourChunkId);
  colours.WriteChunk(file);
  DataStoreChunker<QUVPoint> uvs(&mesh->m_UVPoints, kUVPointChunkId);
  uvs.WriteChunk(file);
}

CChunker* CEditPure::CreateChild(DWORD id, DWORD version) {
  // The base class is asked first, and an id that neither level knows yields null.
  if (CChunker* child = CEditItem::CreateChild(id, version)) return child;
  if (id == kVertexColourChunkId) {
    // The reader is a shared static, so it has to be bound again on every request or it would fill
    // the stores of the item loaded before.
    ColourReader().Bind(&GetPureMesh()->m_Colours);
    return &ColourReader();
  }
  if (id == kUVPointChunkId) {
    UVPointReader().Bind(&GetPureMesh()->m_UVPoints);
    return &UVPointReader();
  }
  return nullptr;
}

// ---- sub-selection ----

void CEditPure::SelectSubElements(const std::function<bool(const CVec3&)>& contains, int mode) {
  PureMesh* mesh = GetPureMesh();
  mesh->EnableMask();
  bool any = false;
  for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
    QPoint* v = mesh->Vertex(i);
    if (contains && contains(v->pos)) {
      // Mode 3 takes contained vertices out of the mask, and other modes add them. Mode 1 also
      // clears the vertices outside, so it replaces the selection.
      v->mask = mode == 3 ? 0.0f : 1.0f;
      any = true;
    } else if (mode == 1) {
      v->mask = 0.0f;
    }
  }
  if (!any) mesh->m_MaskActive = 0;
  Rebuild(this, true);
}

bool CEditPure::DeleteSubSelection() {
  PureMesh* mesh = GetPureMesh();
  // False tells the caller that there was no sub-selection and nothing was deleted.
  if (!mesh->m_MaskActive) return false;
  mesh->DeleteMasked();
  Rebuild(this, true);
  mesh->m_MaskActive = 0;
  return true;
}

bool CEditPure::HasSubSelection() { return GetPureMesh()->m_MaskActive != 0; }

void CEditPure::SettleMesh() { GetPureMesh()->UpdateSpatialIndex(); }

bool CEditPure::CommitEdits() {
  PureMesh* mesh = GetPureMesh();
  // An active mask is dropped first and answered with false; a second call finds no mask and
  // answers true.
  bool answer = true;
  if (mesh->m_MaskActive) {
    mesh->m_MaskActive = 0;
    Rebuild(this, true);
    answer = false;
  }
  GetViewRedrawMask().MarkAllViews();
  return answer;
}

// ---- rebuild and drawing ----

void CEditPure::RecalcBounds() {
  PureMesh* mesh = GetPureMesh();
  if (!mesh || mesh->VertexCount() == 0) {
    SetEmptyBounds();
    return;
  }
  // The box starts inside out, so the first point measured replaces both its low and high corners.
  float box[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
  if (DynaMesh* dyna = mesh->AsDynaMesh())
    dyna->TrackedBounds(box);
  else
    mesh->GetBounds(box);
  SetBounds(CVec3(box[0], box[1], box[2]), CVec3(box[3], box[4], box[5]));
}

void CEditPure::Rebuild(CEditItem* requester, bool full) {
  m_RefillListed = false;
  CEditItem* source = requester ? requester : this;
  PureMesh* mesh = GetPureMesh();
  RecalcBounds();
  // Counts the triangles of a quad mesh on the way.
  mesh->ComputeNormals(source, full);
  // Runs after the normals are computed, since displacement moves vertices along them; the
  // tangents come last.
  mesh->UpdateDisplacedVertices(source);
  mesh->UpdateSkinnedVertices(source);
  mesh->UpdateTangents(source);
  mesh->m_Curvature = 0;
  // Buffers aren't written here. The flag leaves that to the next DrawOverlay, so several rebuilds
  // between two frames cost one fill.
  needsRebuild = 1;
  GetViewRedrawMask().MarkAllViews();
  AppService::RequestRedraw(2);
}

void CEditPure::DrawOverlay(CEditItem* onBehalf) {
  m_DabCount = 0;
  const MeshFillLook look = CurrentFillLook();
  // A changed display option alters the vertex contents without any edit having called Rebuild, so
  // the buffers are marked stale here.
  if (!(look == m_FilledLook)) {
    m_RefillListed = false;
    needsRebuild = 1;
  }
  if (!needsRebuild) return;
  // Cleared only once the buffers hold the mesh: a fill that found no
  // device or no memory is tried again on the next frame.
  if (FillRenderBuffers(onBehalf ? onBehalf : this)) {
    needsRebuild = 0;
    m_FilledLook = look;
  }
}

// Builds a line list of face outlines, so a wireframe shows quads without their diagonals. It
// answers true when the list is ready; a nonzero edgeCount means an earlier list is still in use.
bool CEditPure::EnsureEdgeIndices() {
  CMeshChunk& b = m_Buffers;
  if (b.edgeCount != 0) return true;
  PureMesh* mesh = GetPureMesh();
  // When there are as many faces as drawn triangles, no face is a quad, and the triangle wireframe
  // already shows the right edges. Any older line buffer is released.
  if (mesh->FaceCount() == b.drawTriangleCount || mesh->AsDynaMesh()) {
    if (b.edgeIndexBuffer) b.edgeIndexBuffer->Release();
    b.edgeIndexBuffer = nullptr;
    b.edgeIndexCapacity = 0;
    b.edgeCount = 0;
    return false;
  }
  int32_t edges = 0;
  for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
    int32_t a, c1, c2, d;
    // FaceUVPoints returns the number of triangles in the face, so 2 means a quad. Edges shared by
    // two faces are counted twice: a quad and a triangle give 7 lines and 14 indices.
    edges += mesh->FaceUVPoints(f, a, c1, c2, d) == 2 ? 4 : 3;
  }
  b.PrepareEdgeIndices(2 * edges);
  void* data = nullptr;
  if (!b.edgeIndexBuffer || FAILED(b.edgeIndexBuffer->Lock(0, 0, &data, 0)) || !data) return false;
  const bool flat = (properties.flags & OPF_FLAT_SHADED) != 0;
  int32_t n = 0;
  auto line = [&](uint32_t p, uint32_t q) { b.WriteLine(data, n++, p, q); };
  uint32_t s = 0;
  for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
    int32_t c[4];
    const bool quad = mesh->FaceUVPoints(f, c[0], c[1], c[2], c[3]) == 2;
    if (flat) {
      if (quad) {
        // Flat shading gives each triangle its own corners, so a quad takes six vertices, a b c
        // and a c d. The lines join a-b, b-c, d-a and c-d; the diagonal between c and a is left
        // out.
        line(s, s + 1), line(s + 1, s + 2), line(s + 5, s), line(s + 4, s + 5);
        s += 6;
      } else {
        line(s, s + 1), line(s + 1, s + 2), line(s + 2, s);
        s += 3;
      }
    } else {
      const int k = quad ? 4 : 3;
      // Smooth corners are shared, so the UV point indices serve directly, and the modulo closes
      // the outline from the last corner to the first.
      for (int j = 0; j < k; ++j) line(static_cast<uint32_t>(c[j]), static_cast<uint32_t>(c[(j + 1) % k]));
    }
  }
  b.edgeIndexBuffer->Unlock();
  // Set only after the buffer is filled; a failed lock leaves the count at 0, and the next call
  // tries again.
  b.edgeCount = edges;
  return true;
}

void CEditPure::RenderMesh(CEditItem* onBehalf) {
  IDirect3DDevice9* device = g_pDevice;
  if (!device) return;
  device->SetFVF(m_Buffers.GetFVF());
  device->SetStreamSource(0, m_Buffers.vertexBuffer, 0, m_Buffers.GetVertexStride());
  // A wire pass takes the line indices only if they could be built. RenderEdges repeats the buffer
  // and count test to pick the matching primitive type, so the two conditions must change
  // together.
  if (IsWirePass() && EnsureEdgeIndices() && m_Buffers.edgeIndexBuffer && m_Buffers.edgeCount > 0)
    device->SetIndices(m_Buffers.edgeIndexBuffer);
  else
    device->SetIndices(m_Buffers.indexBuffer);
}

void CEditPure::RenderEdges() {
  IDirect3DDevice9* device = g_pDevice;
  const CMeshChunk& b = m_Buffers;
  if (!device || !b.valid || b.indexCapacity < 3) return;
  // A mesh that lost its triangles keeps the counts of its last fill.
  if (GetPureMesh()->FaceCount() == 0) return;
  if (IsWirePass()) {
    if (b.edgeIndexBuffer && b.edgeCount > 0) {
      device->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 0, static_cast<UINT>(b.drawVertexCount), 0,
                                   static_cast<UINT>(b.edgeCount));
      return;
    }
    // Without line indices the triangle list is drawn in wireframe fill mode, which is set back to
    // solid for whatever is drawn next.
    SetState(device, D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(b.drawVertexCount), 0,
                                 static_cast<UINT>(b.drawTriangleCount));
    SetState(device, D3DRS_FILLMODE, D3DFILL_SOLID);
    return;
  }
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(b.drawVertexCount), 0,
                               static_cast<UINT>(b.drawTriangleCount));
}

void CEditPure::BuildTriMesh2D() {
  if (!AppService::MiscOption(OPT_USE_SHADERS) || !AppService::MiscOption(OPT_SHOW_UVS_IN_2D_VIEW)) return;
  IDirect3DDevice9* device = g_pDevice;
  ID3DXEffect* effect = GetEffect();
  if (!device || !effect) return;
  effect->SetTechnique("TriMesh2D");
  // The buffers are bound once before the passes, and each pass then only issues the draw.
  RenderMesh(this);
  const bool wire = AppService::MiscOption(OPT_WIREFRAME);
  if (wire) SetState(device, D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  SetState(device, D3DRS_ALPHABLENDENABLE, TRUE);
  SetState(device, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetState(device, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetState(device, D3DRS_ALPHATESTENABLE, FALSE);
  UINT passes = 0;
  if (SUCCEEDED(effect->Begin(&passes, 0))) {
    for (UINT p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      RenderEdges();
      effect->EndPass();
    }
    effect->End();
  }
  if (wire) SetState(device, D3DRS_FILLMODE, D3DFILL_SOLID);
}

bool CEditPure::RayHit(const SRay& ray, float& t, CVec3& point) {
  return GetPureMesh()->IntersectRay(ray.origin, ray.dir, &point, &t);
}

void CEditPure::PickMeshDistance(const SRay& ray, float& marker, float& t) {
  // 1e14 stands for no hit and is what the caller gets from every early return below.
  marker = t = 1e14f;
  PureMesh* mesh = GetPureMesh();
  const float length = ray.dir.Length();
  // The negated test rejects a NaN length as well as zero, which protects the division at the end.
  if (!mesh || mesh->FaceCount() == 0 || !(length > 0.0f)) return;
  CVec3 hit;
  float distance = 0;
  if (!mesh->IntersectRay(ray.origin, ray.dir, &hit, &distance)) return;
  marker = 0.05f;
  // The mesh measures along the unit direction; the scene hands each item the
  // same ray in its own space, where the direction keeps the item's scale.
  t = distance / length;
}

void CEditPure::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* normals) {
  PureMesh* mesh = GetPureMesh();
  if (!mesh) return;
  // Normals are transformed with their own matrix rather than recomputed, and a null matrix is
  // passed on as null. Only the bounds are refreshed here, without the full Rebuild.
  mesh->TransformMasked(&m._11, normals ? &normals->_11 : nullptr);
  RecalcBounds();
  needsRebuild = 1;
}

// ---- export mesh ----

int CEditPure::GetTriangleCount() {
  PureMesh* mesh = GetPureMesh();
  int count = 0;
  for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
    int32_t a, b, c, d;
    // Adds 1 for a triangle and 2 for a quad, so one of each makes 3.
    count += mesh->FaceUVPoints(f, a, b, c, d);
  }
  return count;
}

// Counts UV points because the exported indices refer to them; a mesh vertex on a UV seam appears
// once for each of its UV points.
int CEditPure::GetVertexCount() { return GetPureMesh()->m_UVPoints.count; }

void CEditPure::FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                               int reserved, DWORD argb) {
  PureMesh* mesh = GetPureMesh();
  // The caller sizes its index buffer from this count, so it also caps the writes, even between
  // the two halves of a quad.
  const int wanted = GetTriangleCount();
  int written = 0;
  for (int32_t f = 0; f < mesh->FaceCount() && written < wanted; ++f) {
    int32_t a, b, c, d;
    const int kind = mesh->FaceUVPoints(f, a, b, c, d);
    const uint32_t base = static_cast<uint32_t>(baseIndex);
    uint32_t* out = indices + 3 * written;
    // baseIndex lets several items share one vertex buffer. A quad 0 1 2 3 with base 10 writes 10
    // 11 12 and then 10 12 13.
    out[0] = a + base, out[1] = b + base, out[2] = c + base;
    ++written;
    if (kind == 2 && written < wanted) {
      out[3] = a + base, out[4] = c + base, out[5] = d + base;
      ++written;
    }
  }
  if (mesh->m_UVPoints.count > 0) mesh->FillVertices(item ? item : this, vertices, argb);
}

std::vector<MeshRenderVertex> CEditPure::RenderVertices() {
  std::vector<MeshRenderVertex> v(static_cast<size_t>(GetVertexCount()), MeshRenderVertex{});
  // FillRenderMesh always writes indices as well, so it needs a full-sized buffer even though
  // these are thrown away.
  std::vector<uint32_t> i(static_cast<size_t>(GetTriangleCount()) * 3);
  FillRenderMesh(this, i.data(), v.data(), 0, 0, GetColourArgb());
  return v;
}

std::vector<uint32_t> CEditPure::RenderIndices() {
  std::vector<uint32_t> i(static_cast<size_t>(GetTriangleCount()) * 3);
  PureMesh* mesh = GetPureMesh();
  size_t n = 0;
  for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
    int32_t a, b, c, d;
    const int kind = mesh->FaceUVPoints(f, a, b, c, d);
    // Quads are split along a-c in the same face order as in FillRenderMesh with base 0, so these
    // indices fit the vertices from RenderVertices. There is no cap on the writes: the size relies
    // on GetTriangleCount matching the faces walked here.
    i[n++] = a, i[n++] = b, i[n++] = c;
    if (kind == 2) i[n++] = a, i[n++] = c, i[n++] = d;
  }
  return i;
}
