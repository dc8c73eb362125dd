// The editable form of a Bezier curve item: a chain of segments whose end
// nodes are shared (segment i's P3 is segment i+1's P0). Node k of a path of
// m segments is the start of segment k, and node m the end of the last one.
#pragma once
#include <vector>

#include "foundation/CChunker.h"
#include "foundation/Vec.h"
#include "platform/win32/win32.h"

class CPolyLine;
struct SRay;
struct D3DXMATRIX;

// How the handles at a node follow each other.
enum EBezierNodeKind : BYTE { kNodeCorner = 0, kNodeSmooth = 1, kNodeSymmetric = 2, kNodeAutoSmooth = 3 };
// What a segment is.
enum EBezierSegmentKind : BYTE { kSegLine = 0, kSegGuardedLine = 1, kSegQuadratic = 2, kSegCubic = 3 };

struct BezierSegment {
  BYTE nodeKind = kNodeCorner;    // rule of the handles at the start node
  BYTE segmentKind = kSegLine;
  CVec3 p[4];                     // start node, its handle, the end node's handle, end node

  CVec3 Evaluate(float t) const;
  // The samples of the segment (the start point first when the line is empty).
  void AppendToPolyLine(CPolyLine& line) const;
  // Distance from the ray and parameter of the segment's sample nearest to it.
  void NearestParameter(const SRay& ray, int samples, float& distance, float& t) const;
};

// A control point: segment index and point index 0 to 3. (-1, 2) and
// (m, 1) are the virtual handles beyond the path's two ends.
struct SBezierPick {
  int segment = -1;
  int point = -1;
  bool operator==(const SBezierPick& o) const { return segment == o.segment && point == o.point; }
};

class CBezierPath : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x23010002;

  // Chunk 0x23010002: u32 m, u32 52, then per segment the node kind byte, the
  // segment kind byte and the four points.
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  // Any version reads with the one layout; a count that the body cannot hold
  // throws CArchiveException endOfFile before anything is changed.
  void Load(CFile* file) override;

  int GetCount() const { return static_cast<int>(segments.size()); }
  void ToPolyLine(CPolyLine& line) const;

  SBezierPick PickControlPoint(const SRay& ray) const;
  void NearestSegment(const SRay& ray, int& segment, float& t) const;
  SBezierPick AddSegmentAtNearestEnd(const SRay& ray);
  SBezierPick SplitNearestSegment(const SRay& ray);
  void DeleteNearestNode(const SRay& ray);
  void SetNodeKind(int node, BYTE kind);
  void MoveControlPoint(const SBezierPick& pick, const D3DXMATRIX& m);
  void Transform(const D3DXMATRIX& m);
  void DrawHandles(int highlightedNode) const;

  std::vector<BezierSegment> segments;
};

// Moves the handle opposite H through node N as the node kind asks.
void ConstrainHandle(int nodeKind, const CVec3& moved, const CVec3& node, CVec3& opposite);
// The point of the ray's line nearest to P; normalises the ray's direction.
CVec3 ProjectPointOnRay(SRay& ray, const CVec3& p);
