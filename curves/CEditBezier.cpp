/*
 * Edits a chain of Bezier segments and keeps a sampled polyline of it for the code that only needs
 * points. Commands arrive as text in OnMessage: the ray commands parse a pick ray and act on what
 * lies nearest to it, while "EditBezier" moves the control point picked earlier. An editing
 * command changes the path first, then resamples the points, marks the item dirty and requests a
 * rebuild. The pair selSegment and selPoint carries the selection from one command to the next and
 * into the overlay.
 */
#include "curves/CEditBezier.h"

#include <cmath>

#include "curves/CurveServices.h"
#include "foundation/Geometry.h"
#include "foundation/MatrixUtil.h"
#include "render/CEditor.h"

CEditBezier::~CEditBezier() = default;

void CEditBezier::SaveChildren(CFile* file) {
  points.WriteChunk(file);
  path.WriteChunk(file);
}

// Reading goes straight into this item's own members, so nothing is allocated; an id other than
// these two yields null.
CChunker* CEditBezier::CreateChild(DWORD id, DWORD) {
  if (id == CPolyLine::kChunkId) return &points;
  if (id == CBezierPath::kChunkId) return &path;
  return nullptr;
}

CEditPath* CEditBezier::Clone() const {
  auto* copy = new CEditBezier();
  copy->flags = flags;
  copy->points = points;
  copy->path.segments = path.segments;
  copy->selSegment = selSegment;
  copy->selPoint = selPoint;
  return copy;
}

void CEditBezier::CopyTo(CEditPath* other) const {
  if (other) other->points = points;
}

void CEditBezier::Transform(const D3DXMATRIX& m, const D3DXMATRIX*) {
  // Both shapes take the same matrix, which keeps the polyline on the path without sampling it
  // again.
  points.Transform(m);
  path.Transform(m);
  CurveService::MarkCurrentItemDirty();
}

void CEditBezier::DrawOverlay(DWORD colour) {
  points.DrawOverlay(colour);
  path.DrawHandles(SelectedNode());
}

namespace {
// "ox,oy,oz,dx,dy,dz": the pick ray a view sends with a Bezier edit.
bool ParseRay(const std::string& text, SRay& ray) {
  float v[6] = {0, 0, 0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 6; ++i) {
    const size_t comma = text.find(',', start);
    // The first five numbers must each end in a comma; the sixth runs to the next comma or the end
    // of the text. "1,2,3,0,0" fails at i = 4.
    if (comma == std::string::npos && i < 5) return false;
    v[i] = ParseFloat(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    start = comma + 1;
  }
  // Infinite or NaN parts are refused before the ray is written, so a failed parse leaves the
  // caller's ray as it was.
  for (float f : v)
    if (!std::isfinite(f)) return false;
  ray = SRay(CVec3(v[0], v[1], v[2]), CVec3(v[3], v[4], v[5]));
  return true;
}
}  // namespace

int CEditBezier::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "BezierPick" || command == "BezierAdd" || command == "BezierDelete" || command == "BezierSplit" ||
      command == "BezierNodeType") {
    SRay ray;
    if (!ParseRay(argument, ray)) {
      // A pick without a usable ray clears the selection; the other commands keep it. Either way
      // the message counts as handled.
      if (command == "BezierPick") selSegment = selPoint = -1;
      return 1;
    }
    if (command == "BezierPick") PickControlPoint(ray);
    else if (command == "BezierAdd") AddSegment(ray);
    else if (command == "BezierDelete") DeleteNode(ray);
    else if (command == "BezierSplit") SplitSegment(ray);
    else StepNodeKind(ray);
    return 1;
  }
  if (command != "EditBezier") return CEditPath::OnMessage(command, argument);
  D3DXMATRIX m;
  MatrixTranslation(&m, CurveService::ReadMaskedVector3(argument));
  if (selSegment >= 0) path.MoveControlPoint({selSegment, selPoint}, m);
  RebuildPolyLine();
  CurveService::MarkCurrentItemDirty();
  RequestSelectedItemRebuild();
  return 1;
}

// With segment 2 selected, point 1 gives node 2 and point 3 gives node 3. A path of n segments has
// nodes 0 to n, hence the inclusive upper bound.
int CEditBezier::SelectedNode() const {
  // Points 0 and 1 belong to the segment's start node, 2 and 3 to its end.
  const int node = selPoint > 1 ? selSegment + 1 : selSegment;
  return node >= 0 && node <= path.GetCount() ? node : -1;
}

void CEditBezier::SetNodeKind(BYTE kind) {
  const int node = SelectedNode();
  if (node < 0) return;
  path.SetNodeKind(node, kind);
  RebuildPolyLine();
}

void CEditBezier::StepNodeKind(const SRay& ray) {
  // The pick replaces the selection even when the step then ends without a change.
  PickControlPoint(ray);
  // The path's last node ends the last segment and has no kind of its own.
  const int node = SelectedNode();
  if (node < 0 || node >= path.GetCount()) return;
  // The remainder wraps kind 3 back to 0.
  SetNodeKind(static_cast<BYTE>((path.segments[static_cast<size_t>(node)].nodeKind + 1) % 4));
  CurveService::MarkCurrentItemDirty();
  RequestSelectedItemRebuild();
}

void CEditBezier::PickControlPoint(const SRay& ray) {
  const SBezierPick pick = path.PickControlPoint(ray);
  selSegment = pick.segment;
  selPoint = pick.point;
}

void CEditBezier::AddSegment(const SRay& ray) {
  const SBezierPick pick = path.AddSegmentAtNearestEnd(ray);
  RebuildPolyLine();
  selSegment = pick.segment;
  selPoint = pick.point;
  // The surface follows the longer path.
  CurveService::MarkCurrentItemDirty();
  RequestSelectedItemRebuild();
}

void CEditBezier::DeleteNode(const SRay& ray) {
  path.DeleteNearestNode(ray);
  RebuildPolyLine();
  CurveService::MarkCurrentItemDirty();
  RequestSelectedItemRebuild();
}

void CEditBezier::SplitSegment(const SRay& ray) {
  const SBezierPick pick = path.SplitNearestSegment(ray);
  selSegment = pick.segment;
  selPoint = pick.point;
  RebuildPolyLine();
  CurveService::MarkCurrentItemDirty();
  RequestSelectedItemRebuild();
}

CEditBezier* CEditBezier::CreateTestCurve() {
  auto* curve = new CEditBezier();
  // The segments meet at (1, 0, 0), and the handles beside it, (1, 0.5, 0) and (1, -0.5, 0), lie
  // on one line through it, which makes the joint smooth.
  BezierSegment a, b;
  a.nodeKind = b.nodeKind = kNodeSmooth;
  a.segmentKind = b.segmentKind = kSegCubic;
  a.p[0] = CVec3(0, 1, 0);
  a.p[1] = CVec3(0.5f, 1, 0);
  a.p[2] = CVec3(1, 0.5f, 0);
  a.p[3] = CVec3(1, 0, 0);
  b.p[0] = CVec3(1, 0, 0);
  b.p[1] = CVec3(1, -0.5f, 0);
  b.p[2] = CVec3(0.5f, -1, 0);
  b.p[3] = CVec3(0, -1, 0);
  curve->path.segments = {a, b};
  curve->RebuildPolyLine();
  return curve;
}
