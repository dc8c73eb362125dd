#include "meshitems/CEditPure.h"

#include <algorithm>

#include "app/AppServices.h"
#include "mesh/PureMesh.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"

namespace {
IDirect3DDevice9* Device() { return g_pDevice; }
}  // namespace

CEditPure::CEditPure() = default;
CEditPure::~CEditPure() = default;

void CEditPure::RecalcBounds() {
  PureMesh* mesh = GetMesh();
  if (!mesh || mesh->VertexCount() == 0) {
    SetEmptyBounds();
    return;
  }
  float box[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
  mesh->GetBounds(box);
  SetBounds(CVec3(box[0], box[1], box[2]), CVec3(box[3], box[4], box[5]));
}

void CEditPure::Rebuild(CEditItem* requester, bool full) {
  PureMesh* mesh = GetMesh();
  if (mesh && full) mesh->ComputeNormals(requester ? requester : this, true);
  if (mesh) mesh->UpdateTriangleCount();
  RecalcBounds();
  FillRenderBuffers(this);
  m_BuffersStale = false;
  needsRebuild = 0;
}

void CEditPure::EnsureRenderBuffers() {
  if (!m_BuffersStale) return;
  m_BuffersStale = false;
  FillRenderBuffers(this);
}

void CEditPure::DrawOverlay(CEditItem* onBehalf) {
  if (!needsRebuild && !m_BuffersStale) return;
  FillRenderBuffers(onBehalf ? onBehalf : this);
  m_BuffersStale = false;
  needsRebuild = 0;
}

void CEditPure::RenderMesh(CEditItem* onBehalf) { EnsureRenderBuffers(); }

void CEditPure::RenderEdges() {
  IDirect3DDevice9* device = Device();
  if (!device || m_RenderIndices.empty() || m_RenderVertices.empty()) return;
  device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  // The render vertex carries colour and mask after the UVs; the drawn
  // stream is its leading position, normal and UV.
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_RenderVertices.size()),
                                 static_cast<UINT>(m_RenderIndices.size() / 3), m_RenderIndices.data(), D3DFMT_INDEX32,
                                 m_RenderVertices.data(), sizeof(MeshRenderVertex));
}

void CEditPure::FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                               int reserved, DWORD argb) {
  EnsureRenderBuffers();
  for (size_t k = 0; k < m_RenderIndices.size(); ++k) indices[k] = m_RenderIndices[k] + static_cast<uint32_t>(baseIndex);
  for (size_t k = 0; k < m_RenderVertices.size(); ++k) {
    vertices[k] = m_RenderVertices[k];
    vertices[k].colour = argb;
  }
}
