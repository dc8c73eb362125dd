// An ordered list of 3D points joined by straight segments: the stroke of
// every curve item and the profile or rail of every curve-built surface.
// Lengths and arc-length lookups are computed from the points on each call;
// nothing else is stored.
#pragma once
#include <vector>

#include "foundation/CChunker.h"
#include "foundation/Vec.h"
#include "platform/win32/win32.h"

class CArchive;
struct SRay;
struct STurnProfile;
struct D3DXMATRIX;

// Where the curve lies in its drawn frame: a position and a unit normal.
struct SCurveFrame {
  CVec3 position;
  CVec3 normal;
};

class CPolyLine : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x23010001;

  CPolyLine() = default;
  CPolyLine(const CPolyLine& other) = default;
  explicit CPolyLine(const STurnProfile& profile);
  CPolyLine& operator=(const CPolyLine& other) = default;
  ~CPolyLine() override;

  // Chunk 0x23010001: u32 count, then x, y, z of every point.
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  // Any version reads with the one layout. A count that the body cannot hold
  // throws CArchiveException endOfFile before anything is read or changed.
  void Load(CFile* file) override;

  // Points.
  int GetCount() const { return static_cast<int>(m_points.size()); }
  const CVec3& operator[](int i) const { return m_points[static_cast<size_t>(i)]; }
  CVec3& operator[](int i) { return m_points[static_cast<size_t>(i)]; }
  const std::vector<CVec3>& GetPoints() const { return m_points; }
  std::vector<CVec3>& GetPoints() { return m_points; }
  // Grows with zero points or cuts the end off.
  void SetCount(int n);
  // Appends p unless it equals the last point exactly.
  void AddPoint(const CVec3& p);
  void Clear() { m_points.clear(); }
  void CopyReversed(const CPolyLine& other);

  // Measures; all 0 below two points.
  float GetLength() const;
  float GetLengthUpTo(int n) const;
  float AxialLength(const CVec3& axis) const;
  float RadialLength(const CVec3& axis) const;
  CVec3 PointAtLength(float s) const;
  CVec3 PointAtAxialLength(float s, const CVec3& axis) const;
  CVec3 PointAtRadialLength(float s, const CVec3& axis) const;
  CVec3 GetMidPoint() const;
  CVec3 InteriorCentroid() const;
  float RootMeanSquareDistance(const CPolyLine& other) const;
  float RelativeError(const CPolyLine& other) const;
  float MaxPointDistance(const CPolyLine& other) const;
  // The Bernstein sum of the points taken as a control polygon.
  CVec3 EvaluateBezier(float t) const;

  // Resampling and smoothing.
  void Resample(int n);
  void Smooth();
  void Tidy();
  void SmoothLocal(int start, int span);
  // Stroke reshaping modes 0 to 11; other values change nothing.
  void Reshape(int mode);
  void Blend(const CPolyLine& other, float t);
  void ExtractRange(float s0, float s1, CPolyLine& out) const;
  void DensifyByTurning(float tolerance);
  void CubicFromFourSamples();
  void NormaliseToUnitBox();

  // Stroke editing.
  void ReshapeRange(int a, int b);
  void Trim(int node);
  void Oversketch(const CPolyLine& old, const CPolyLine& stroke, CVec3 viewDir, bool smoothJoins,
                  bool alreadyReversed);
  void SoftTransform(const D3DXMATRIX& m, const int* centre, const CVec3& settings);

  // Transforms.
  void Transform(const D3DXMATRIX& m);
  void Translate(const CVec3& offset);
  void RotateAbout(const CVec3& pivot, const CVec3& axis, float angle);
  void ScaleAbout(const CVec3& pivot, float factor);
  void MirrorAcrossPlane(const CVec3& normal, const CVec3& point);
  void NegateX();

  // Picking.
  int PickPoint(const SRay& ray) const;
  int PickSegment(const SRay& ray, int* heldIndex = nullptr);
  void NearestPointToRay(const SRay& ray, CVec3& out) const;
  void NearestDistanceToRay(const SRay& ray, float& distance, float& lineParam) const;
  int NearestSegmentToPoint(const CVec3& p, float& s) const;
  // Points of this polyline where it passes within the tolerance of the
  // other, measured in space or, given a unit view direction, across it. A
  // crossing within 2.1 tolerances of one already found counts once; at most
  // maxCount are appended. Returns the number appended.
  int FindCrossings(const CPolyLine& other, float tolerance, int maxCount, std::vector<CVec3>& out,
                    const CVec3* viewDir = nullptr) const;

  // Frames along the curve.
  int BuildFrames(std::vector<SCurveFrame>& out, const CVec3& sweepAxis, float twist, bool startNewPiece,
                  bool endPiece) const;
  CVec3 PointAndFrameAtLength(float s, const CVec3& sweepAxis, float twist, CVec3& normal) const;

  // Drawing into the overlay batches and the device.
  int DrawOverlay(DWORD colour) const;
  int DrawOverlayScaled(const CVec3& offset, float scale, DWORD colour) const;
  void DrawTwoColour(const CVec3& offset, float scale, DWORD colourA, DWORD colourB) const;
  void DrawGradient(DWORD colourA, DWORD colourB, const int* centre, const CVec3& settings) const;
  void DrawScreenStrip(const CVec2& offset, float scale, DWORD colour) const;
  void DrawFrames(const CVec3& offset, float scale, DWORD colour, const CVec3& sweepAxis, float twist) const;
  void DrawRibbon(const CVec3& offset, float scale, DWORD colourA, DWORD colourB, const CVec3& sweepAxis,
                  float twist) const;

  // Length of segment k (k < count - 1), as every measure sums it.
  float SegmentLength(int k) const;

 private:
  template <class Measure>
  CVec3 PointAtMeasure(float s, Measure measure) const;

  std::vector<CVec3> m_points;
};

// Passes of the 1/4, 1/2, 1/4 kernel over the interior points, each point
// seeing its neighbours' values from before the pass; the ends stay. The
// optional displacement receives new minus old of the last pass.
void SmoothInterior(std::vector<CVec3>& points, int passes, std::vector<CVec3>* displacement = nullptr);

// The chunk body without its header: u32 count, then the points.
void ArchiveWritePolyLine(CArchive& ar, const CPolyLine& line);
void ArchiveReadPolyLine(CArchive& ar, CPolyLine& line);
