#include "curves/CEditBlob.h"

#include "curves/CurveServices.h"
#include "meshitems/CEditQuad.h"

CEditBlob::CEditBlob() {
  properties.SetUniqueName("Blob");
  properties.SetParam(15, 0.01f);
  properties.SetParam(16, 0.0f);
}

CEditBlob::~CEditBlob() = default;

CEditItem* CEditBlob::Clone() {
  auto* copy = new CEditBlob();
  copy->CopyFrom(*this);
  return copy;
}

const char* CEditBlob::GetShapeParamName(int index) {
  switch (index) {
    case 15: return "Depth";
    case 16: return "Bevel";
    default: return nullptr;
  }
}

void CEditBlob::Rebuild(CEditItem* requester, bool) {
  BuildBlob();
  if (!inner) return;
  inner->Rebuild(requester, true);
  std::copy(inner->GetBounds(), inner->GetBounds() + 6, bounds);
}

void CEditBlob::BuildBlob() {
  CVec3 normal, axis1, axis2;
  if (!BuildOutlineMesh(normal, axis1, axis2)) return;
  const float depth = properties.GetParam(15);
  float bevel = properties.GetParam(16);
  if (bevel == 0) bevel = 1e14f;  // no limit
  // The inflation runs on the adaptive mesh, which replaces the flat one.
  if (auto& inflate = GetCurveServices().inflateBlob) {
    CEditQuad* flat = inner->AsQuad();
    flat->GetQuadMesh()->UpdateTriangleCount();
    if (CEditItem* inflated = inflate(this, flat, normal, axis1, axis2, depth, bevel)) {
      DeleteInner();
      inner = inflated;
    }
  }
}
