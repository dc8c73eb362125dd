#include "meshitems/CEditQuad.h"

#include "app/AppServices.h"

namespace {
// "Misc" option numbers read by the technique choice.
constexpr int kOptShowCurvature = 21;
constexpr int kOptShowMask = 24;
}  // namespace

CEditQuad::CEditQuad() { properties.SetUniqueName("Mesh"); }

CEditQuad::~CEditQuad() = default;

CEditItem* CEditQuad::Clone() {
  auto* copy = new CEditQuad();
  copy->CopyFrom(*this);
  return copy;
}

void CEditQuad::CopyFrom(const CEditQuad& other) {
  if (&other != this) m_Mesh = other.m_Mesh;
  CEditItem::CopyFrom(other);
  MarkBuffersStale();
  needsRebuild = 1;
}

std::string CEditQuad::GetTypeName() { return m_Mesh.m_MaskActive ? "Masked Mesh" : "Mesh"; }

const char* CEditQuad::GetTechniqueName() {
  if (AppService::MiscOption(kOptShowMask) && m_Mesh.m_MaskActive) return "DynaMesh";
  if (AppService::MiscOption(kOptShowCurvature)) return "ReveVodi";
  return nullptr;
}

void CEditQuad::FlipFaces() {
  m_Mesh.FlipFaces();
  MarkBuffersStale();
  needsRebuild = 1;
}

bool CEditQuad::FillRenderBuffers(CEditItem* drawingItem) {
  CEditItem* look = drawingItem ? drawingItem : this;
  const int32_t nuv = m_Mesh.m_UVPoints.count;
  m_RenderVertices.assign(static_cast<size_t>(nuv), MeshRenderVertex{});
  if (nuv > 0) m_Mesh.FillVertices(look, m_RenderVertices.data(), look->GetColourArgb());
  m_RenderIndices.clear();
  m_RenderIndices.reserve(static_cast<size_t>(m_Mesh.m_Faces.GetSize()) * 6);
  for (int32_t f = 0; f < m_Mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = m_Mesh.m_Faces[f];
    // Faces naming UV points the store does not hold are not drawn.
    bool ok = true;
    for (int k = 0; k < 4; ++k) ok = ok && q.uv[k] >= 0 && q.uv[k] < nuv;
    if (!ok) continue;
    m_RenderIndices.push_back(static_cast<uint32_t>(q.uv[0]));
    m_RenderIndices.push_back(static_cast<uint32_t>(q.uv[1]));
    m_RenderIndices.push_back(static_cast<uint32_t>(q.uv[2]));
    if (!q.IsTriangle()) {
      m_RenderIndices.push_back(static_cast<uint32_t>(q.uv[0]));
      m_RenderIndices.push_back(static_cast<uint32_t>(q.uv[2]));
      m_RenderIndices.push_back(static_cast<uint32_t>(q.uv[3]));
    }
  }
  return true;
}
