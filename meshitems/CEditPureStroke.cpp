// Sculpt strokes on mesh items: dab spacing, refinement around the stroke and
// the dispatch of each dab to the tool's brush operation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "mesh/DynaMesh.h"
#include "render/CEditor.h"
#include "meshitems/CEditPure.h"
#include "meshitems/SculptBrushes.h"
#include "render/CViewRedrawMask.h"
#include "tools/ToolTable.h"

using namespace Sculpt;

namespace {

// Without a tool table no command word names a sculpt tool, and a script's
// strokes would vanish without a word.
void ReportStrokeWithoutTools(const std::string& command, const std::string& argument, bool strokeStarted) {
  static bool told = false;
  if (told || !GetToolTable()[TOOL_SELECT].ToolID.empty()) return;
  const bool strokeEnd = command == "END" && !argument.empty();
  const bool strokePoint = strokeStarted && std::count(argument.begin(), argument.end(), ',') == 2;
  if (!strokeEnd && !strokePoint) return;
  told = true;
  std::fprintf(stderr, "Sculpt stroke lines are ignored: no tool table is loaded (\"%s\").\n", command.c_str());
  std::fflush(stderr);
}

bool Finite(const CVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Runs the tool's operation for one dab; answers whether the pinch may follow.
bool ApplyDab(CEditPure* item, PureMesh* mesh, int tool, const CVec3& q, const CVec3& v, bool first, bool final,
              float colourStrength) {
  switch (tool) {
    case kBrush4:
      if (final) StampBrushImage(mesh, q, &v);
      return true;
    case kAdd: DisplaceAlongNormal(mesh, q, &v, 1.0f); return true;
    case kSub: DisplaceAlongNormal(mesh, q, &v, -1.0f); return true;
    case kClay: ClayDab(mesh, q, v); return true;
    case kGroove: GrooveDab(mesh, q, v, first); return true;
    case kStep: StepDab(mesh, q, v, first); return true;
    case kMask: PaintMask(mesh, q, v, 1.0f, colourStrength); return false;
    case kUnmask: PaintMask(mesh, q, v, -1.0f, colourStrength); return false;
    case kSurfPaint: PaintVertexColour(item, q, v, colourStrength); return false;
    case kSurfSmooth: SmudgeVertexColour(item, q, v, colourStrength); return false;
    case kSmooth: SmoothDab(mesh, q, v); return false;
    case kPolish: item->PolishBrush(q, v); return false;
    case kPinch: PinchDab(mesh, q, v); return false;
    case kInflate: DisplaceAlongNormal(mesh, q, nullptr, 1.0f, &item->m_StrokeNormals); return true;
    case kDeflate: DisplaceAlongNormal(mesh, q, nullptr, -1.0f, &item->m_StrokeNormals); return true;
    case kFlattenLocal: FlattenDab(mesh, q, v, first, LocalDabPlane); return true;
    case kFlatten: FlattenDab(mesh, q, v, first, DabPlane); return true;
    case kNoise: NoiseDab(mesh, q, v); return true;
    default: return true;
  }
}

bool PaintsWithoutMoving(int tool) {
  return tool == kMask || tool == kUnmask || tool == kSurfPaint || tool == kSurfSmooth;
}

// The stroke point the last dab step was given (one stroke at a time).
CVec3& LastStrokeInput() {
  static CVec3 point(0, 0, 0);
  return point;
}

CVec3 Unit(const CVec3& v) {
  const float l = v.Length();
  return l > 1e-12f ? v / l : CVec3(0, 0, 0);
}

// The frame of a dab at q: the surface normal there (the view's way back
// where no vertex is near) and the stroke's way along the surface, kept
// from the last frame when the stroke has not moved.
void KeepHitFrame(PureMesh* mesh, const CVec3& q, const CVec3& stroke, const CVec3& towardsEye, float radius) {
  SculptHitFrame& hit = GetSculptHitFrame();
  CVec3 normal = NearestNormal(q, mesh, radius * radius);
  if (normal.Length() < 0.5f) normal = towardsEye;
  CVec3 along = Unit(stroke - normal * Dot(stroke, normal));
  if (along.Length() < 0.5f && hit.valid) along = Unit(hit.along - normal * Dot(hit.along, normal));
  if (along.Length() < 0.5f) {
    along = Unit(Cross(normal, CVec3(0, 1, 0)));
    if (along.Length() < 0.5f) along = Unit(Cross(normal, CVec3(1, 0, 0)));
  }
  hit.valid = true;
  hit.point = q;
  hit.normal = normal;
  hit.along = along;
}

// The normals a stroke pushes along: every vertex's as the stroke found it.
// A vertex the stroke's refinement made takes the mean of those of its
// neighbours: the normals it would get now come from the dented surface.
void KeepStrokeNormals(PureMesh* mesh, std::vector<CVec3>& normals) {
  const int32_t known = int32_t(normals.size()), n = mesh->VertexCount();
  if (known == 0) {
    normals.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) normals.push_back(mesh->Vertex(i)->normal);
    return;
  }
  if (known >= n) return;
  normals.resize(size_t(n), CVec3(0, 0, 0));
  std::vector<char> set(size_t(n - known), 0);
  // New vertices next to new vertices wait for them: a few rounds reach all.
  for (int round = 0; round < 8; ++round) {
    std::vector<CVec3> sum(size_t(n - known), CVec3(0, 0, 0));
    bool missing = false;
    mesh->ForFlaggedFaces([&](int32_t f) {
      int32_t c[4];
      const int k = mesh->FaceVertices(f, c[0], c[1], c[2], c[3]) == 2 ? 4 : 3;
      for (int j = 0; j < k; ++j) {
        if (c[j] < known || c[j] >= n || set[size_t(c[j] - known)]) continue;
        for (int o = 0; o < k; ++o)
          if (c[o] >= 0 && c[o] < n && (c[o] < known || set[size_t(c[o] - known)]))
            sum[size_t(c[j] - known)] += normals[size_t(c[o])];
      }
    });
    for (int32_t i = known; i < n; ++i) {
      if (set[size_t(i - known)]) continue;
      const CVec3 u = Unit(sum[size_t(i - known)]);
      if (u.Length() < 0.5f) {
        missing = true;
        continue;
      }
      normals[size_t(i)] = u;
      set[size_t(i - known)] = 1;
    }
    if (!missing) return;
  }
  for (int32_t i = known; i < n; ++i)
    if (!set[size_t(i - known)]) normals[size_t(i)] = mesh->Vertex(i)->normal;
}

}  // namespace

SculptHitFrame& GetSculptHitFrame() {
  static SculptHitFrame frame;
  return frame;
}

int32_t& CEditPure::ForcedFrameThreshold() {
  static int32_t threshold = 12;
  return threshold;
}

void CEditPure::BrushStroke(int tool, const CVec3& X, bool final) {
  // The buffers hold the mesh but for what earlier dabs listed.
  const bool buffersCurrent = !needsRebuild || m_RefillListed;
  PureMesh* mesh = GetPureMesh();
  if (!mesh || !Finite(X)) return;
  // The way the mouse went: the projected points also move as the dabs
  // raise the surface under them.
  const CVec3 moved = m_NewStroke ? CVec3(0, 0, 0) : X - LastStrokeInput();
  LastStrokeInput() = X;
  m_LastStrokePoint = X;
  DynaMesh* dyna = mesh->AsDynaMesh();
  const float R = WarpCursorSize();
  if (R <= 0 || mesh->VertexCount() == 0) return;

  const CVec3 P = ProjectStrokePoint(this, X);
  if (!Finite(P)) return;
  const float s = 0.2f * R;
  const CVec3 v = Dot(m_RayOrigin - P, m_RayOrigin - P) > 0 ? (m_RayOrigin - P) / std::sqrt(Dot(m_RayOrigin - P, m_RayOrigin - P)) : CVec3(0, 0, 1);

  bool first = false;
  CVec3 d(0, 0, 0);
  float L = 0;
  const bool alongOwnNormals = tool == kInflate || tool == kDeflate;
  if (m_NewStroke) {
    m_StrokeNormals.clear();
    m_StrokePosition = P;
    m_StrokeDistance = s;
    m_NewStroke = 0;
    m_DabCount = 0;
    first = true;
  } else {
    d = P - m_StrokePosition;
    L = std::sqrt(Dot(d, d));
    m_StrokeDistance += std::sqrt(std::max(0.0f, Dot(d, d) - Dot(d, v) * Dot(d, v)));
  }
  if (m_StrokeDistance > 32 * s) {
    m_StrokeDistance = 32 * s;
    L = 32 * s;
  }

  // Refinement settings.
  float k = 1.2f, e = 0.2f * R;
  DivideSettings& divide = GetDivideSettings();
  divide.falloff = DivideFalloffLinear;
  divide.edgeLength = nullptr;
  if (tool == kMask || tool == kUnmask || tool == kSurfPaint) e = 0.3f * R;
  if (tool == kMask || tool == kPolish || tool == kSurfSmooth) {
    divide.falloff = DivideFalloffFlat;
    e = 1.5f * R;
  }
  bool refine = dyna && CMisc::Option(OPT_AUTO_DIVIDE);
  if (tool == kClay || tool == kGroove) {
    divide.falloff = DivideFalloffBand;
    k = 1.8f;
    if (tool == kClay) e = 0.4f * R;
  }
  if (tool == kBrush4) {
    divide.edgeLength = DivideLengthFromBrushImage;
    if (!final) return;
    if (dyna) {
      if (!mesh->m_MaskActive) {
        mesh->FlagsChangedEverywhere();
        for (int32_t i = 0; i < mesh->VertexCount(); ++i) mesh->Vertex(i)->mask = 0;
      }
      mesh->m_MaskActive = 0;
    }
  }

  bool refined = false;
  if (final || m_StrokeDistance >= s) {
    if (!mesh->SpatialIndex()) mesh->RebuildSpatialIndex();
    mesh->MarkFacesByVisitor(mesh->PillQuery(m_StrokePosition, P, k * R));
    if (refine) {
      int32_t n = dyna->DividePill(m_StrokePosition, P, k * R, e);
      if (n < 1) {
        refine = false;
      } else {
        refined = true;
        for (int extra = 0; extra < 7; ++extra) {
          if (tool == kBrush4) {
            dyna->Relax(0.1f);
            dyna->DelaunayFlip();
          }
          const int32_t more = dyna->DividePill(m_StrokePosition, P, k * R, e);
          if (more < 1) break;
          n += more;
        }
        dyna->Relax(0.1f);
        dyna->DelaunayFlip();
      }
    }
  }

  if (tool == kBrush4 && dyna && CMisc::Option(OPT_BRUSH_SLICE)) {
    SliceLevel() = 0.5f;
    dyna->Slice(BrushImageSliceField);
    mesh->m_MaskActive = 1;
    Rebuild(this, true);
    mesh->RebuildSpatialIndex();
  }

  // The dabs push along the normals the surface had when the stroke began.
  // Normals taken afresh from a surface the stroke has already dented face
  // back into the dent on its walls: pushed along them, the wall ahead of the
  // brush would be shoved on with every dab, pile up where the stroke ends
  // and fold over, and the folded part would then be pushed outward.
  if (alongOwnNormals) KeepStrokeNormals(mesh, m_StrokeNormals);
  m_StrokePosition = P;
  bool update = true;
  float w = 0.25f;
  if (final) {
    m_StrokeDistance = s;
    w = 1.0f;
  }
  if (m_StrokeDistance < s) return;

  float record[4];
  BrushRecord(record);
  const bool pinch = record[3] > 0.05f;
  int dabs = 0;
  CVec3 lastDab = P;
  while (m_StrokeDistance >= s && dabs < 34) {
    m_StrokeDistance -= s;
    const CVec3 q = (first || final || L <= 0) ? P : P - d * (m_StrokeDistance / L);
    const bool pinchable = ApplyDab(this, mesh, tool, q, v, first && dabs == 0, final, w);
    if (pinch && pinchable && tool != kPinch) PinchDab(mesh, q, v);
    if (PaintsWithoutMoving(tool)) update = refined;
    if (update) mesh->UpdateSpatialIndex();
    lastDab = q;
    ++dabs;
  }
  if (dabs > 0) KeepHitFrame(mesh, lastDab, moved, v, R);
  if (update) {
    Rebuild(this, false);
    m_RefillListed = buffersCurrent;
  } else {
    needsRebuild = 1;
    MarkBuffersStale();
    m_RefillListed = buffersCurrent;
    GetViewRedrawMask().MarkAllViews();
    AppService::RequestRedraw(2);
  }
  // The stroke is over: its normals are not needed again.
  if (final) std::vector<CVec3>().swap(m_StrokeNormals);
  m_DabCount += dabs;
  if (m_DabCount > ForcedFrameThreshold()) {
    m_DabCount = 0;
    AppService::DrawFrame();
  }
}

void CEditPure::StrokeAlongCurve(const std::vector<CVec3>& points) {
  float eye[3] = {0, 0, 0}, look[3], up[3];
  if (GetMainCamera(eye, look, up)) m_RayOrigin = CVec3(eye[0], eye[1], eye[2]);
  m_NewStroke = 1;
  AppService::RequestRedraw(2);
  const int tool = CurrentTool();
  if (!(ToolFlags(tool) & (kFlag3DWarp | kFlag3DWarpAtVert))) return;
  ForcedFrameThreshold() = 64;
  for (size_t i = 0; i < points.size(); ++i) BrushStroke(tool, points[i], i + 1 == points.size());
  ForcedFrameThreshold() = 12;
}

bool CEditPure::StrokeMessage(const std::string& command, const std::string& argument) {
  if (command == "SetRayOrigin") {
    CVec3 p;
    ParseVector3(argument, p.x, p.y, p.z);
    if (!Finite(p)) return true;
    m_RayOrigin = p;
    m_NewStroke = 1;
    return true;
  }
  if (command == "END") {
    ReportStrokeWithoutTools(command, argument, m_NewStroke != 0);
    const int tool = FindToolByID(argument.c_str());
    if (tool < 0 || !(ToolFlags(tool) & kFlag3DWarp)) return false;
    if (tool != kTube && tool != kClay) BrushStroke(tool, m_LastStrokePoint, true);
    return true;
  }
  if (command == "START") return false;
  ReportStrokeWithoutTools(command, argument, m_NewStroke != 0);
  const int tool = FindToolByID(command.c_str());
  if (tool >= 0 && (ToolFlags(tool) & kFlag3DWarpAtVert)) {
    if (m_NewStroke) MaskPick(tool, argument);
    return true;
  }
  if (tool < 0 || !(ToolFlags(tool) & kFlag3DWarp)) return false;
  CVec3 p;
  ParseVector3(argument, p.x, p.y, p.z);
  // A point a script gives as "nan" or "inf" is no point of the stroke.
  if (!Finite(p)) return true;
  m_LastStrokePoint = p;
  BrushStroke(tool, p, false);
  return true;
}

void CEditPure::MaskPick(int tool, const std::string& argument) {
  CVec3 x;
  ParseVector3(argument, x.x, x.y, x.z);
  if (!Finite(x)) return;
  PureMesh* mesh = GetPureMesh();
  const CVec3 p = ProjectStrokePoint(this, x);
  m_NewStroke = 0;
  const int32_t v = mesh->NearestVertex(p);
  if (v < 0) return;
  const CVec3 n = mesh->Vertex(v)->normal;
  switch (tool) {
    case kMaskDist: mesh->MaskGeodesic(v, false); break;
    case kMaskAngleDist:
      mesh->MaskFacing(&n.x);
      mesh->MaskThreshold(0.5f);
      mesh->MaskGeodesic(v, true);
      break;
    case kMaskAngle: mesh->MaskFacing(&n.x); break;
    case kMaskLimit: mesh->MaskThreshold(mesh->Vertex(v)->mask); break;
    default: return;
  }
  Rebuild(nullptr, true);
}
