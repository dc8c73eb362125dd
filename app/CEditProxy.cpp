/*
 * Shows one scene item in a second place by looking the target up by id on each use and forwarding
 * to it. The instance matrix is applied inverted to rays going in, and directly to the vertices
 * and export meshes coming out. GetTarget never returns null, so the other methods chain on its
 * result without a test. The chunk code at the end stores the id, the reserved word and the
 * matrix.
 */
#include "app/CEditProxy.h"

#include <memory>
#include <utility>

#include "app/CScene.h"
#include "app/CEditStub.h"
#include "app/SceneServices.h"
#include "app/AppServices.h"
#include "platform/mfc/CArchive.h"
#include "render/COverlayBatch.h"
#include "tools/CToolSelect.h"

namespace {

CVec3 TransformPoint(const CVec3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return CVec3(out.x, out.y, out.z);
}

// A matrix that mirrors turns every face inside out.
bool Mirrors(const D3DXMATRIX& m) { return D3DXMatrixDeterminant(&m) < 0; }

// Normals turn with the inverse transpose, so a scaled proxy keeps them at
// right angles to its surface.
D3DXMATRIX NormalMatrix(const D3DXMATRIX& m) {
  D3DXMATRIX inverse, normals;
  // A matrix without an inverse, such as one with a zero scale, is used as it stands.
  if (!D3DXMatrixInverse(&inverse, nullptr, &m)) return m;
  D3DXMatrixTranspose(&normals, &inverse);
  return normals;
}

}  // namespace

CEditProxy::CEditProxy() {
  D3DXMatrixIdentity(&instanceMatrix);
  properties.SetUniqueName("Proxy");
}

CEditItem* CEditProxy::GetTarget() {
  CScene* scene = GetScene();
  CEditItem* target = scene ? scene->FindItemById(targetId) : nullptr;
  // A proxy that names itself, or a ring of proxies naming each other (a
  // damaged file), would recurse forever.
  if (!target || target == this) return CEditStub::Get();
  CEditItem* next = target;
  // The walk only proves that the chain ends; the direct target is what gets returned, even when
  // it is a proxy too. A ring that leaves this proxy out, such as A to B to C to B, never meets
  // the first test and is caught by the step count.
  for (size_t steps = 0; CEditProxy* link = next->AsProxy(); ++steps) {
    if (link == this || steps > scene->items.size()) return CEditStub::Get();
    next = scene->FindItemById(link->targetId);
    if (!next) break;
  }
  return target;
}

CEditProxy* CEditProxy::Assign(const CEditProxy& other) {
  CEditItem::Assign(other);
  targetId = other.targetId;
  instanceMatrix = other.instanceMatrix;
  reserved = other.reserved;
  return this;
}

CEditItem* CEditProxy::Clone() {
  auto* copy = new CEditProxy();
  copy->Assign(*this);
  return copy;
}

SRay CEditProxy::RayToTargetSpace(const SRay& ray) const {
  D3DXMATRIX inverse;
  if (!D3DXMatrixInverse(&inverse, nullptr, &instanceMatrix)) return ray;
  const CVec3 o = TransformPoint(ray.origin, inverse);
  // The direction is the difference of two transformed points, so the translation cancels out.
  // Under a scale of 2, a ray from (4,0,0) along x starts at (2,0,0) with its tip at (2.5,0,0);
  // the length of 0.5 is then brought back to 1.
  const CVec3 tip(ray.origin.x + ray.dir.x, ray.origin.y + ray.dir.y, ray.origin.z + ray.dir.z);
  const CVec3 e = TransformPoint(tip, inverse);
  CVec3 dir(e.x - o.x, e.y - o.y, e.z - o.z);
  if (dir.Length() != 0) dir.Normalise();
  return SRay(o, dir);
}

CEditItem* CEditProxy::CreateExportMesh() {
  CEditItem* mesh = GetTarget()->ConvertToQuadMesh();
  // The stub, a group and another proxy all convert to nothing, so a proxy of one of these exports
  // no mesh.
  if (!mesh) return nullptr;
  const D3DXMATRIX normals = NormalMatrix(instanceMatrix);
  mesh->TransformGeometry(instanceMatrix, &normals);
  if (Mirrors(instanceMatrix)) mesh->FlipFaces();
  mesh->Rebuild(mesh, true);
  return mesh;
}

void CEditProxy::DrawOverlay(CEditItem* onBehalf) {
  CEditItem* x = onBehalf ? onBehalf : this;
  CurrentOverlayMatrix = &instanceMatrix;
  CEditItem* target = GetTarget();
  target->DrawOverlay(x);
  if (AppService::MiscOption(kOptShowCrossOnSelected) && x->IsSelected()) {
    const CVec3 c = x->GetCentre();
    const float* b = target->GetBounds();
    const CVec3 size(b[3] - b[0], b[4] - b[1], b[5] - b[2]);
    // A target box of 3 by 4 by 12 has a diagonal of 13, which gives h of about 0.21. The four
    // points are joined in a ring, so the mark is a diamond around the centre.
    const float h = size.Length() * 0.66f * 0.025f;
    const DWORD colour = IsLassoDragging() ? 0xFF00FF00u : 0xFF008800u;
    const CVec3 pts[4] = {{c.x - h, c.y, c.z}, {c.x, c.y + h, c.z}, {c.x + h, c.y, c.z}, {c.x, c.y - h, c.z}};
    for (int i = 0; i < 4; ++i) COverlayBatch::AddLine(pts[i], pts[(i + 1) % 4], colour);
  }
  CurrentOverlayMatrix = nullptr;
}

void CEditProxy::RenderMesh(CEditItem* onBehalf) {
  SetPendingInstanceMatrix(&instanceMatrix);
  GetTarget()->RenderMesh(onBehalf);
}

void CEditProxy::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX*) {
  CEditItem* target = GetTarget();
  // A selected target takes the same move itself and the proxy follows it; adding m here as well
  // would move the proxy twice.
  if (target != CEditStub::Get() && (target->IsSelected() || target->IsInSelectedGroup())) return;
  // D3DX multiplies row vectors, so the old placement acts first and m after it.
  instanceMatrix = instanceMatrix * m;
}

CVec3 CEditProxy::GetPivot() { return TransformPoint(GetCentre(), instanceMatrix); }

void CEditProxy::FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                                int reserved, DWORD argb) {
  CEditItem* target = GetTarget();
  target->FillRenderMesh(item, indices, vertices, baseIndex, reserved, argb);
  const D3DXMATRIX normals = NormalMatrix(instanceMatrix);
  const int count = target->GetVertexCount();
  for (int i = 0; i < count; ++i) {
    vertices[i].pos = TransformPoint(vertices[i].pos, instanceMatrix);
    D3DXVECTOR3 n;
    D3DXVec3TransformNormal(&n, &vertices[i].normal, &normals);
    CVec3 turned(n.x, n.y, n.z);
    if (turned.Length() > 0) turned.Normalise();
    vertices[i].normal = turned;
  }
  // Mirroring reverses the winding; exchanging two corners, (0,1,2) to (0,2,1), restores it.
  if (!Mirrors(instanceMatrix)) return;
  const int triangles = target->GetTriangleCount();
  for (int t = 0; t < triangles; ++t) std::swap(indices[3 * t + 1], indices[3 * t + 2]);
}

void CEditProxy::SaveChildren(CFile* file) {
  CEditItem::SaveChildren(file);
  CProxyChunker chunker(this);
  chunker.WriteChunk(file);
}

CChunker* CEditProxy::CreateChild(DWORD id, DWORD version) {
  if (CChunker* child = CEditItem::CreateChild(id, version)) return child;
  if (id != kChunkId) return nullptr;
  // Static because the caller gets its address; each call binds it anew, so it serves one proxy at
  // a time.
  static CProxyChunker reader;
  reader.Bind(this);
  return &reader;
}

void CProxyChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  // The order here is the file format, and Load has to read it back in the same order.
  ar << static_cast<unsigned>(1) << static_cast<int>(m_proxy->targetId) << static_cast<unsigned>(m_proxy->reserved);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ar << m_proxy->instanceMatrix.m[r][c];
  ar.Close();
}

void CProxyChunker::Load(CFile* file) {
  CArchive ar(file, CArchive::load);
  unsigned first = 0, reservedWord = 0;
  int target = -1;
  D3DXMATRIX m;
  ar >> first >> target >> reservedWord;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ar >> m.m[r][c];
  ar.Close();
  // An unbound reader still consumes its data, and a proxy changes only after the whole read.
  if (!m_proxy) return;
  m_proxy->targetId = target;
  m_proxy->reserved = reservedWord;
  m_proxy->instanceMatrix = m;
}
