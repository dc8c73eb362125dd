/*
 * Keeps a curve as a chain of segments and edits, picks, draws, stores and flattens it. A node
 * between two segments is stored twice, as the end of one and the start of the next, so an edit of
 * a node has to write both copies. Picking and splitting compare distances from a ray, and a pick
 * can be handed to the move, which also accepts the two virtual handles beyond the ends. A handle
 * rule belongs to a segment's start node, so the path's last node has none.
 */
#include "curves/CBezierPath.h"

#include <algorithm>

#include "curves/BezierMath.h"
#include "curves/CPolyLine.h"
#include "curves/ChunkBody.h"
#include "curves/CurveServices.h"
#include "foundation/ArchiveVec.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"
#include "platform/mfc/CArchive.h"
#include "render/COverlayBatch.h"

namespace {

constexpr float kFar = 1e14f;
constexpr DWORD kSegmentRecordBytes = 52;  // stored beside the count; readers skip it
constexpr DWORD kNodeGrey = 0xFF888888;
constexpr DWORD kNodeRed = 0xFFFF0000;
constexpr DWORD kHandleGrey = 0xFFDDDDDD;

// Points j < this and j = 3 can be picked, by segment kind.
int PickableBelow(BYTE kind) {
  static const int table[4] = {1, 2, 3, 3};
  return kind < 4 ? table[kind] : 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Segments

CVec3 BezierSegment::Evaluate(float t) const {
  switch (segmentKind) {
    case kSegQuadratic: return QuadraticBezierPoint(t, p[0], p[1], p[3]);
    case kSegCubic: return CubicBezierPoint(t, p[0], p[1], p[2], p[3]);
    case kSegLine:
    case kSegGuardedLine: return p[0] * (1.0f - t) + p[3] * t;
    default: return CVec3(0, 0, 0);
  }
}

void BezierSegment::AppendToPolyLine(CPolyLine& line) const {
  // Only the first segment adds its start, so joined segments do not double the shared node.
  if (line.GetCount() == 0) line.AddPoint(p[0]);
  switch (segmentKind) {
    case kSegLine: line.AddPoint(p[3]); break;
    case kSegGuardedLine:
      // Extra points at 5% and 95% of the way: a line from 0 to 10 adds 0.5, 9.5 and 10.
      line.AddPoint(p[0] * 0.95f + p[3] * 0.05f);
      line.AddPoint(p[0] * 0.05f + p[3] * 0.95f);
      line.AddPoint(p[3]);
      break;
    case kSegQuadratic:
    case kSegCubic:
      for (int i = 1; i <= 32; ++i) line.AddPoint(Evaluate(static_cast<float>(i) * 0.03125f));
      break;
    default: break;
  }
}

void BezierSegment::NearestParameter(const SRay& ray, int samples, float& distance, float& t) const {
  // Only cubics are sampled; the other kinds are judged by the midpoint of their chord, whatever
  // the sample count.
  if (segmentKind != kSegCubic) {
    distance = DistancePointToLine(ray, (p[0] + p[3]) / 2.0f);
    t = 0.5f;
    return;
  }
  distance = kFar;
  t = 0.0f;
  bool found = false;
  for (int i = 0; i < samples; ++i) {
    const float ti = static_cast<float>(i) / static_cast<float>(samples);
    const float d = DistancePointToLine(ray, Evaluate(ti));
    if (!found || d < distance) {
      found = true;
      distance = d;
      t = ti;
    }
  }
}

// ---------------------------------------------------------------------------
// Persistence

void CBezierPath::Save(CFile* file) {
  CArchive ar(file, CArchive::store, 4096);
  ar << static_cast<DWORD>(segments.size()) << kSegmentRecordBytes;
  for (const BezierSegment& s : segments) {
    ar << s.nodeKind << s.segmentKind;
    for (const CVec3& q : s.p) ArchiveWriteVec3(ar, q);
  }
  ar.Close();
}

void CBezierPath::Load(CFile* file) {
  // Asked before the archive reads, because its buffer reads ahead and moves the file position.
  const ULONGLONG body = ChunkBodyBytesAvailable(file);
  CArchive ar(file, CArchive::load, 4096);
  DWORD m = 0, skipped = 0;
  ar >> m >> skipped;
  // The header takes 8 bytes and a segment 2 + 4 * 12 = 50, so a count of 2 needs 108. The product
  // is taken in 64 bits, so a huge count cannot wrap, pass the test and reach the allocation
  // below.
  if (8 + 50 * static_cast<ULONGLONG>(m) > body) AfxThrowArchiveException(CArchiveException::endOfFile);
  std::vector<BezierSegment> read(m);
  for (BezierSegment& s : read) {
    ar >> s.nodeKind >> s.segmentKind;
    for (CVec3& q : s.p) ArchiveReadVec3(ar, q);
  }
  ar.Close();
  // Swapped in only after the whole read, so an exception leaves the path as it was.
  segments.swap(read);
}

void CBezierPath::ToPolyLine(CPolyLine& line) const {
  line.Clear();
  for (const BezierSegment& s : segments) s.AppendToPolyLine(line);
}

// ---------------------------------------------------------------------------
// Picking and editing

SBezierPick CBezierPath::PickControlPoint(const SRay& ray) const {
  SBezierPick best;
  float bestDistance = kFar;
  for (int c = 0; c < GetCount(); ++c) {
    const BezierSegment& s = segments[c];
    for (int j = 0; j < 4; ++j) {
      if (!(j < PickableBelow(s.segmentKind) || j == 3)) continue;
      const float d = DistancePointToLine(ray, s.p[j]);
      // The strict test keeps the first of equal distances, so a shared node comes back as point 3
      // of the earlier segment. With nothing nearer than kFar the pick stays (-1, -1).
      if (d < bestDistance) {
        bestDistance = d;
        best = {c, j};
      }
    }
  }
  return best;
}

void CBezierPath::NearestSegment(const SRay& ray, int& segment, float& t) const {
  segment = -1;
  t = 0.0f;
  float best = kFar;
  for (int c = 0; c < GetCount(); ++c) {
    float d = 0.0f, tc = 0.0f;
    // A coarse pass of 32 samples chooses the segment; the second pass, with 256, only refines t.
    segments[c].NearestParameter(ray, 32, d, tc);
    if (d < best) {
      best = d;
      segment = c;
    }
  }
  if (segment >= 0) {
    float d = 0.0f;
    segments[segment].NearestParameter(ray, 256, d, t);
  }
}

// Grows the path by a cubic at the end nearer to the ray, or at the tail on a tie. On a path that
// has segments it returns the virtual handle beyond the new end, which MoveControlPoint can then
// drag.
SBezierPick CBezierPath::AddSegmentAtNearestEnd(const SRay& ray) {
  // A copy, because ProjectPointOnRay normalises the direction in place.
  SRay r = ray;
  BezierSegment s;
  s.nodeKind = kNodeSymmetric;
  s.segmentKind = kSegCubic;
  if (segments.empty()) {
    const CVec3 x = ProjectPointOnRay(r, CVec3(0, 0, 0));
    s.p[0] = s.p[1] = s.p[2] = s.p[3] = x;
    segments.push_back(s);
    return {0, 3};
  }
  const CVec3 f = segments.front().p[0];
  const CVec3 e = segments.back().p[3];
  if (DistancePointToLine(ray, e) > DistancePointToLine(ray, f)) {
    const CVec3 x = ProjectPointOnRay(r, f);
    s.p[0] = x;
    s.p[1] = x;
    // Mirroring the neighbour's handle keeps the join smooth: with f at 10 and that handle at 12,
    // the new one is at 8.
    s.p[2] = f * 2.0f - segments.front().p[1];
    s.p[3] = f;
    segments.insert(segments.begin(), s);
    return {-1, 2};
  }
  const CVec3 x = ProjectPointOnRay(r, e);
  s.p[0] = e;
  s.p[1] = e * 2.0f - segments.back().p[2];
  s.p[2] = x;
  s.p[3] = x;
  segments.push_back(s);
  return {GetCount(), 1};
}

// Cuts a cubic by repeated interpolation at t (de Casteljau), so the two halves trace the same
// curve. Controls 0, 0, 8, 8 at t = 0.5 give 0, 0, 2, 4 and 4, 6, 8, 8. The returned pick is the
// new node.
SBezierPick CBezierPath::SplitNearestSegment(const SRay& ray) {
  int a = -1;
  float t = 0.0f;
  NearestSegment(ray, a, t);
  if (a < 0) return {};
  const BezierSegment old = segments[a];
  const float u = 1.0f - t;
  const CVec3 p01 = old.p[0] * u + old.p[1] * t;
  const CVec3 p12 = old.p[1] * u + old.p[2] * t;
  const CVec3 p23 = old.p[2] * u + old.p[3] * t;
  const CVec3 p012 = p01 * u + p12 * t;
  const CVec3 p123 = p12 * u + p23 * t;
  const CVec3 p0123 = p012 * u + p123 * t;
  BezierSegment first, second;
  first.nodeKind = second.nodeKind = kNodeSmooth;
  first.segmentKind = second.segmentKind = kSegCubic;
  first.p[0] = old.p[0];
  first.p[1] = p01;
  first.p[2] = p012;
  first.p[3] = p0123;
  second.p[0] = p0123;
  second.p[1] = p123;
  second.p[2] = p23;
  second.p[3] = old.p[3];
  segments[a] = second;
  segments.insert(segments.begin() + a, first);
  return {a + 1, 0};
}

void CBezierPath::DeleteNearestNode(const SRay& ray) {
  int c = -1, j = 0;
  float best = kFar;
  for (int i = 0; i < GetCount(); ++i) {
    for (int k : {0, 3}) {
      const float d = DistancePointToLine(ray, segments[i].p[k]);
      if (d < best) {
        best = d;
        c = i;
        j = k;
      }
    }
  }
  if (c < 0) return;
  const int node = j == 3 ? c + 1 : c;
  if (node < GetCount()) {
    // The segment before takes over the end node and end handle of the one removed, which closes
    // the gap. Node 0 has no segment before it, so the path just starts one segment later.
    if (node != 0) {
      segments[node - 1].p[2] = segments[node].p[2];
      segments[node - 1].p[3] = segments[node].p[3];
    }
    segments.erase(segments.begin() + node);
  } else {
    segments.pop_back();
  }
}

void CBezierPath::SetNodeKind(int a, BYTE kind) {
  if (a < 0 || a >= GetCount()) return;
  segments[a].nodeKind = kind;
  if (a == 0) return;
  BezierSegment& prev = segments[a - 1];
  BezierSegment& cur = segments[a];
  if (kind != kNodeAutoSmooth) {
    ConstrainHandle(kind, prev.p[2], cur.p[0], cur.p[1]);
    return;
  }
  const CVec3 n = cur.p[0];
  const CVec3 before = prev.p[0];
  const CVec3 after = cur.p[3];
  // A third of the mean distance to the two neighbouring nodes: distances 3 and 9 give 12 / 6 = 2.
  const float s = ((before - n).Length() + (after - n).Length()) / 6.0f;
  CVec3 d = after - before;
  d.Normalise();
  prev.p[2] = n - d * s;
  cur.p[1] = n + d * s;
}

void CBezierPath::MoveControlPoint(const SBezierPick& pick, const D3DXMATRIX& m) {
  const int count = GetCount();
  if (count == 0) return;
  const int c = pick.segment, j = pick.point;
  // The virtual handle is the image of p[1] mirrored through the first node. The image is moved
  // and mirrored back: with the node at 0 and p[1] at 2, shifting the image from -2 to -3 puts
  // p[1] at 3.
  if (c == -1 && j == 2) {
    BezierSegment& s = segments.front();
    const CVec3 mirrored = Vec3Transform(s.p[0] * 2.0f - s.p[1], m);
    s.p[1] = s.p[0] * 2.0f - mirrored;
    return;
  }
  if (c == count && j == 1) {
    BezierSegment& s = segments.back();
    const CVec3 mirrored = Vec3Transform(s.p[3] * 2.0f - s.p[2], m);
    s.p[2] = s.p[3] * 2.0f - mirrored;
    return;
  }
  // Picks come from the viewports; anything outside the path is ignored.
  if (c < 0 || c >= count || j < 0 || j > 3) return;
  BezierSegment& s = segments[c];
  s.p[j] = Vec3Transform(s.p[j], m);
  if (j == 0) {
    s.p[1] = Vec3Transform(s.p[1], m);
    if (c > 0) {
      // The neighbour's copy of the node is taken from this one, and the handle beside it moves
      // along.
      segments[c - 1].p[3] = s.p[0];
      segments[c - 1].p[2] = Vec3Transform(segments[c - 1].p[2], m);
    }
  } else if (j == 3) {
    s.p[2] = Vec3Transform(s.p[2], m);
    if (c < count - 1) {
      segments[c + 1].p[0] = s.p[3];
      segments[c + 1].p[1] = Vec3Transform(segments[c + 1].p[1], m);
    }
  } else {
    // A handle dragged by hand ends the automatic handles of its node.
    if (j == 1 && s.nodeKind == kNodeAutoSmooth) s.nodeKind = kNodeSymmetric;
    // p[2] belongs to the node at the segment's end, whose rule is stored in the next segment.
    if (j == 2 && c < count - 1 && segments[c + 1].nodeKind == kNodeAutoSmooth)
      segments[c + 1].nodeKind = kNodeSymmetric;
    // Has to follow the change to symmetric, because ConstrainHandle does nothing for an automatic
    // node.
    if (j == 1 && c >= 1) ConstrainHandle(s.nodeKind, s.p[1], s.p[0], segments[c - 1].p[2]);
    if (j == 2 && c < count - 1) ConstrainHandle(segments[c + 1].nodeKind, s.p[2], s.p[3], segments[c + 1].p[1]);
    return;
  }
  // Automatic handles near a moved node follow it.
  const int first = j == 0 ? c - 1 : c;
  // The moved node is c for point 0 and c + 1 for point 3. The loop covers it and one node on each
  // side, because automatic handles are computed from the neighbouring nodes.
  for (int i = first; i <= first + 2; ++i) {
    if (i >= 0 && i < count && segments[i].nodeKind == kNodeAutoSmooth) SetNodeKind(i, kNodeAutoSmooth);
  }
}

void CBezierPath::Transform(const D3DXMATRIX& m) {
  for (BezierSegment& s : segments)
    for (CVec3& q : s.p) q = Vec3Transform(q, m);
}

void CBezierPath::DrawHandles(int highlightedNode) const {
  if (segments.empty()) return;
  for (int i = 0; i < GetCount(); ++i) {
    const BezierSegment& s = segments[i];
    const DWORD node = i == highlightedNode ? kNodeRed : kNodeGrey;
    switch (s.segmentKind) {
      case kSegQuadratic:
        COverlayBatch::AddLine(s.p[0], s.p[1], kHandleGrey);
        COverlayBatch::AddLine(s.p[3], s.p[1], kHandleGrey);
        COverlayBatch::AddPoint(s.p[0], node);
        COverlayBatch::AddPoint(s.p[1], kHandleGrey);
        break;
      case kSegCubic:
        COverlayBatch::AddLine(s.p[0], s.p[1], kHandleGrey);
        COverlayBatch::AddLine(s.p[3], s.p[2], kHandleGrey);
        COverlayBatch::AddPoint(s.p[0], node);
        COverlayBatch::AddPoint(s.p[1], kHandleGrey);
        COverlayBatch::AddPoint(s.p[2], kHandleGrey);
        break;
      default: COverlayBatch::AddPoint(s.p[0], node); break;
    }
  }
  // The loop draws start nodes only, so the path's end, node m, is drawn here.
  COverlayBatch::AddPoint(segments.back().p[3], highlightedNode == GetCount() ? kNodeRed : kNodeGrey);
}

// ---------------------------------------------------------------------------

void ConstrainHandle(int nodeKind, const CVec3& moved, const CVec3& node, CVec3& opposite) {
  // With the node at 0 and the moved handle at -2, an opposite handle of length 5 goes to 5 when
  // smooth and to 2 when symmetric. Corner and automatic nodes leave it alone.
  if (nodeKind == kNodeSmooth) {
    const float length = (opposite - node).Length();
    CVec3 d = node - moved;
    d.Normalise();
    opposite = node + d * length;
  } else if (nodeKind == kNodeSymmetric) {
    opposite = node * 2.0f - moved;
  }
}

CVec3 ProjectPointOnRay(SRay& ray, const CVec3& p) {
  // Unit length makes the dot product a distance along the ray. It may be negative, so the result
  // can lie behind the origin.
  ray.dir.Normalise();
  return ray.origin + ray.dir * Dot(p - ray.origin, ray.dir);
}
