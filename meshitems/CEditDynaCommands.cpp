// Bus commands of the adaptive mesh item and the slice fields they cut along.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "curves/CEditPath.h"
#include "curves/CPolyLine.h"
#include "exchange/CMisc.h"
#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"
#include "foundation/VecMath.h"
#include "mesh/MeshSliceDistance.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/DynaSliceFields.h"
#include "meshitems/SculptBrushes.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"

using namespace Sculpt;

namespace {

// Counts from a script: a refinement asks for at most three times the edges
// of the mesh, and a few hundred Delaunay passes settle any mesh.
constexpr uint32_t kMaxRefineAmount = 900;
constexpr uint32_t kMaxDelaunayPasses = 256;

// The remembered path of the 2D sketch image, the picture a texture slice cuts by.
constexpr int kSliceImagePathSlot = 8;

bool Finite(const CVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Scores 1 when both half-edges of the edge carry a triangle and 0 on an open border, where one
// side has a negative tri.
float InteriorEdge(DynaMesh* m, int32_t h) { return m->H(h).tri >= 0 && m->H(m->H(h).twin).tri >= 0 ? 1.0f : 0.0f; }

// The static initialiser runs on the first call only, so calling this before every command marks
// the two criteria once.
bool Registered() {
  static const bool once = [] {
    DynaMarkDerivedCriterion(EdgeNormalAgreementDisplaced);
    DynaMarkDerivedCriterion(NegEdgeLengthDisplaced);
    return true;
  }();
  return once;
}

}  // namespace

// Refine scores of the adaptive mesh, per half-edge.
float EdgeNormalAgreement(DynaMesh* m, int32_t h) {
  const CVec3& a = m->V(m->H(h).origin).normal;
  const CVec3& b = m->V(m->H(m->H(h).twin).origin).normal;
  // For unit normals the score is 0 when they agree, -1 at a right angle and -2 when they are
  // opposed.
  return Dot(a, b) - 1.0f;
}

float EdgeNormalAgreementDisplaced(DynaMesh* m, int32_t h) {
  const int32_t a = m->H(h).origin, b = m->H(m->H(h).twin).origin;
  // The derived store can be shorter than the vertex list; an end beyond it makes the edge fall
  // back to the plain normals instead of reading past the store.
  if (a >= m->m_Derived.count || b >= m->m_Derived.count) return EdgeNormalAgreement(m, h);
  return Dot(m->m_Derived[a].normal, m->m_Derived[b].normal) - 1.0f;
}

float NegEdgeLength(DynaMesh* m, int32_t h) {
  const CVec3 d = m->V(m->H(h).origin).pos - m->V(m->H(m->H(h).twin).origin).pos;
  // Never positive: ends that differ by (3, 4, 0) score -5.
  return -std::sqrt(Dot(d, d));
}

float NegEdgeLengthDisplaced(DynaMesh* m, int32_t h) {
  const int32_t a = m->H(h).origin, b = m->H(m->H(h).twin).origin;
  if (a >= m->m_Derived.count || b >= m->m_Derived.count) return NegEdgeLength(m, h);
  const CVec3 d = m->m_Derived[a].pos - m->m_Derived[b].pos;
  return -std::sqrt(Dot(d, d));
}

float NegMaskDifference(DynaMesh* m, int32_t h) {
  // Masks of 0.2 and 0.9 score -0.7, and equal masks score 0.
  return -std::fabs(m->V(m->H(h).origin).mask - m->V(m->H(m->H(h).twin).origin).mask);
}

void RegisterDisplacedRefineScores() { Registered(); }

// ---- the handler ----

void CEditDyna::TextureSlice() {
  SetSliceView();
  const std::string path = CRecentPaths::GetPath(kSliceImagePathSlot);
  CImageRGB rgb;
  // The checks run from left to right, so an empty path is never loaded. A failure returns before
  // the slice and leaves the mesh as it was.
  if (path.empty() || !rgb.LoadFile(path.c_str()) || rgb.width <= 0 || rgb.height <= 0) {
    AfxMessageBox(("Could not read the slice image \"" + path + "\".").c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  auto image = std::make_unique<CImageF>(1);
  image->FromByteChannel(rgb);
  // The shared slice state only borrows the image. It is set for the duration of the slice and
  // cleared before the unique_ptr frees the image, so no dangling pointer stays behind.
  GetSliceCurveState().image = image.get();
  m_Mesh.Slice(TextureSliceField);
  GetSliceCurveState().image = nullptr;
  Rebuild(this, true);
}

void CEditDyna::CurveSliceCommand() {
  CScene* scene = GetScene();
  CEditItem* parent = scene && group.parentId >= 0 ? scene->FindItemById(group.parentId) : nullptr;
  // The curve comes from the parent item, so an item without a parent, or whose parent has no
  // curve, is left unchanged.
  if (!parent || parent == this || parent->GetCurveCount() < 1) return;
  auto* path = dynamic_cast<CEditPath*>(parent->GetCurve(0));
  CPolyLine* line = path ? path->GetPolyLine() : nullptr;
  // A single point gives no segment to cut along.
  if (!line || line->GetCount() < 2) return;
  SetSliceCurve(line->GetPoints(), false);
  m_Mesh.Slice(CurveSliceField);
  Rebuild(this, true);
}

void CEditDyna::TubeDrag(const std::string& argument) {
  CVec3 x;
  ParseVector3(argument, x.x, x.y, x.z);
  const float R = WarpCursorSize();
  // A point that is not finite would spread into vertex positions, and R is a divisor in the step
  // count below.
  if (!Finite(x) || R <= 0 || m_Mesh.VertexCount() == 0) return;
  if (!m_Mesh.SpatialIndex()) m_Mesh.RebuildSpatialIndex();
  if (m_NewStroke) {
    GetDivideSettings().falloff = DivideFalloffFlat;
    const CVec3 p = ProjectStrokePoint(this, x);
    m_StrokePosition = m_TubeAnchor = p;
    m_NewStroke = 0;
    m_Mesh.DivideRelaxAt(p);
    float best = 1e14f;
    int32_t nearest = -1;
    // Searched after the division, so vertices it created are candidates too. Slots without flag
    // bit 1 are skipped.
    for (int32_t i = 0; i < m_Mesh.VertexCount(); ++i) {
      if (!(m_Mesh.V(i).flags & 1)) continue;
      const CVec3 d = m_Mesh.V(i).pos - p;
      if (Dot(d, d) < best) {
        best = Dot(d, d);
        nearest = i;
      }
    }
    if (nearest < 0) return;
    const CVec3 n = m_Mesh.V(nearest).normal;
    // The first target lies half a radius behind the surface point, against the normal, and the
    // second is the point itself. With R = 2 the surface is first sent one unit back. The division
    // between the two moves works on the displaced shape.
    m_Mesh.MoveFlaggedVertices(p - n * (R / 2));
    m_Mesh.DivideRelaxAt(p);
    m_Mesh.MoveFlaggedVertices(p);
  } else {
    const CVec3 ray = x - m_RayOrigin;
    const float lr = std::sqrt(Dot(ray, ray));
    const CVec3 anchor = m_TubeAnchor - m_RayOrigin;
    // Puts the cursor at the anchor's distance from the ray origin, so the tube keeps the depth at
    // which the drag began. With the anchor 10 units away and a ray of length 4, the ray is scaled
    // by 2.5. A ray of zero length keeps the last position.
    const CVec3 s = lr > 0 ? m_RayOrigin + ray * (std::sqrt(Dot(anchor, anchor)) / lr) : m_StrokePosition;
    const CVec3 delta = s - m_StrokePosition;
    const float ld = std::sqrt(Dot(delta, delta));
    // Moves of up to 5% of the radius are not applied, but the stroke position stays put as well,
    // so small moves add up until they pass the threshold.
    if (ld > 0.05f * R) {
      // Steps are about a quarter radius long, so the mesh is refined along the way: with R = 2
      // and ld = 3 there are 6 steps of 0.5. Beyond 32 steps the count is capped and the steps
      // grow longer.
      const int k = std::clamp(int(ld / (0.25f * R)), 1, 32);
      for (int i = 1; i <= k; ++i) {
        const CVec3 at = m_StrokePosition + delta * (float(i) / float(k));
        m_Mesh.DivideRelaxAt(at);
        m_Mesh.MoveFlaggedVertices(at);
      }
      m_StrokePosition = s;
    }
  }
  m_Mesh.UpdateSpatialIndex();
  Rebuild(this, false);
}

int CEditDyna::OnMessage(const std::string& command, const std::string& argument) {
  // Must come before the refine commands below, which may pass the displaced criteria to the mesh.
  RegisterDisplacedRefineScores();
  AppService::RequestRedraw(2);
  const int tool = FindToolByID(command.c_str());
  // The tube is the one command that returns here; the others go on to the base handler at the
  // end, even when a branch above has acted on them.
  if (tool == kTube) {
    TubeDrag(argument);
    return 1;
  } else if (command == "Relax") {
    m_Mesh.Relax(1.0f);
    m_Mesh.RebuildSpatialIndex();
    Rebuild(this, true);
    AppService::DrawFrame();
  } else if (command == "Divide") {
    // An empty mesh has no vertex to divide around.
    const float R = WarpCursorSize();
    if (m_Mesh.VertexCount() > 0 && R > 0) {
      m_Mesh.DivideSphere(m_Mesh.V(0).pos, 1.1f * R, 0.2f * R);
      Rebuild(this, true);
      AppService::DrawFrame();
    }
  } else if (command == "START") {
    // Runs before a transform starts: the split pass is repeated until it returns 1 or less, and
    // the loop body is empty because the call does the work.
    if ((argument == "Move" || argument == "Rotate" || argument == "Scale") && m_Mesh.m_MaskActive)
      while (m_Mesh.SplitMaskEdges() > 1) {
      }
  } else if (command == "DynaRefineAngle" || command == "DynaRefineLength" || command == "DynaRefineMask") {
    const float amount = float(std::min(ParseUnsigned(argument), kMaxRefineAmount));
    const bool displaced = m_Mesh.HasDisplacementMap(this);
    // This default serves DynaRefineMask; the two lines below replace it for angle and length.
    // With a displacement map those scores are measured on the displaced vertices instead of the
    // base ones.
    DynaEdgeCriterion criterion = NegMaskDifference;
    if (command == "DynaRefineAngle") criterion = displaced ? EdgeNormalAgreementDisplaced : EdgeNormalAgreement;
    if (command == "DynaRefineLength") criterion = displaced ? NegEdgeLengthDisplaced : NegEdgeLength;
    m_Mesh.RefineEdges(criterion, amount, this);
    Rebuild(this, true);
  } else if (command == "DynaRefineInterior") {
    m_Mesh.SplitEdges(InteriorEdge);
    Rebuild(this, true);
  } else if (command == "Delaunay") {
    const uint32_t passes = std::min(ParseUnsigned(argument), kMaxDelaunayPasses);
    for (uint32_t i = 0; i < passes; ++i) m_Mesh.DelaunayFlip();
    Rebuild(this, true);
  } else if (command == "SolidSlice") {
    m_Mesh.Slice(SphereSliceField);
    Rebuild(this, true);
  } else if (command == "Slice") {
    if (argument == "Texture") TextureSlice();
  } else if (command == "CurveSlice") {
    CurveSliceCommand();
  } else if (command == "MeshSlice") {
    m_Mesh.Slice(MeshSliceDistance);
    Rebuild(this, true);
  } else if (command == "Dyna") {
    if (argument == "DeleteMasked") {
      m_Mesh.DeleteMasked();
    } else if (argument == "DeleteInnerSelection") {
      // Growing the inverted mask and inverting back shrinks the selection, so its outer rim
      // survives the deletion.
      m_Mesh.MaskInvert();
      m_Mesh.MaskExpand();
      m_Mesh.MaskInvert();
      m_Mesh.DeleteMasked();
    } else if (argument == "JoinHoles") {
      m_Mesh.JoinHoles();
    } else if (argument == "CapHoles") {
      m_Mesh.CapHoles();
    } else if (argument == "CutToSurface") {
      // The part inside the other selected meshes lands on their surface,
      // dropped across the plane that fits the mesh.
      m_Mesh.MarkAllDirty();
      m_Mesh.MaskFromChildren();
      DropVerticesAlong(m_Mesh.FitVector());
      // The vertices have just moved, so an existing index must follow them; where there is none,
      // nothing is built.
      if (m_Mesh.SpatialIndex()) m_Mesh.UpdateSpatialIndex();
    }
    Rebuild(this, true);
  }
  return CEditPure::OnMessage(command, argument);
}
