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
