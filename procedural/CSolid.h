// Voxel solid: a regular grid of one-bit cells with an exact surface point,
// normal and colour for every surface cell, the primitives that are combined
// into it, the passes over a whole grid and the run-length solid file.
// Coordinates are in cell units: cell (x, y, z) spans the unit cube whose
// minimum corner is the lattice point (x, y, z).
#pragma once
#include <cstdint>
#include <array>
#include <functional>
#include <map>
#include <vector>
#include <string>

#include "foundation/Vec.h"

struct SolidEntry {
  CVec3 point;
  CVec3 normal;
  CVec3 colour;
};
static_assert(sizeof(SolidEntry) == 36);

// What a pass does with the cells inside a primitive.
enum SolidOp : int { kSolidUnion = 0, kSolidSubtract = 1, kSolidIntersect = 2 };

// The colour StoreEntry gives new entries; only the bar's surface query changes it.
CVec3& CurrentSurfaceColour();
// On by default: corner vertices sit at the mean of the surface points around
// them and rasterised entries lie on the triangles. Off: lattice corners and
// cell centres (the blocky "quick" merge).
bool CornerAveraging();
void SetCornerAveraging(bool on);

// Largest grid the program builds or reads.
constexpr int64_t kMaxSolidCells = 40000000;

class CPrim;
class CImageF;
class CImageRGB;
struct D3DXMATRIX;

// Cell offsets around a cell: room for (2r + 1)^3 of them, the count they
// are divided by (their number) and the shape's mode (1: sphere and
// octahedral shells, 2: cube shell and circle).
struct NeighbourOffsetList {
  void Init(int r);
  void Add(int dx, int dy, int dz);
  int radius = 0;
  std::vector<std::array<int32_t, 3>> offsets;
  float divisor = 1;
  int mode = 0;
};
// |dx| + |dy| + |dz| = r.
void OctahedralShellOffsets(NeighbourOffsetList& list, int r);
// 3 (r - 1)^2 <= d^2 <= 3 r^2.
void SphereShellOffsets(NeighbourOffsetList& list, int r);
// The faces of the cube of half size r, every 8th cell.
void CubeShellOffsets(NeighbourOffsetList& list, int r);
// r x r + 1 points of a circle of radius 12 in the y-z plane, truncated.
void CircleOffsets(NeighbourOffsetList& list, int r);

class CSolid {
 public:
  using EntryMap = std::map<int32_t, SolidEntry>;

  CSolid() = default;
  virtual ~CSolid();
  CSolid(const CSolid&) = delete;
  CSolid& operator=(const CSolid&) = delete;

  // Every cell clear, no entries; x is rounded up to a multiple of 8. When
  // the bits cannot be allocated the grid stays without them (HasBits false).
  void Resize(int x, int y, int z);
  void FreeData();
  bool HasBits() const { return bits != nullptr; }

  bool IsSet(int x, int y, int z) const {
    if (x < 0 || y < 0 || z < 0 || x >= X || y >= Y || z >= Z) return false;
    return (bits[(size_t)z * sliceStride + (size_t)y * rowStride + (x >> 3)] >> (x & 7)) & 1;
  }
  bool IsSetAt(const CVec3& p) const { return IsSet((int)p.x, (int)p.y, (int)p.z); }
  void Set(int x, int y, int z);
  void Clear(int x, int y, int z);
  bool Inside(int x, int y, int z) const { return x >= 0 && y >= 0 && z >= 0 && x < X && y < Y && z < Z; }
  int NeighbourCode(int x, int y, int z) const;
  static bool IsSurfaceCode(int code) { return (code & 1) && code != 127; }

  int32_t Key(int x, int y, int z) const { return x + (y + z * Y) * X; }
  void DecodeKey(int32_t key, int& x, int& y, int& z) const;

  SolidEntry* FindEntry(int x, int y, int z);
  bool HasEntry(int x, int y, int z) const { return Inside(x, y, z) && entries.count(Key(x, y, z)) != 0; }
  void StoreEntry(int x, int y, int z, const CVec3& point, const CVec3& normal);
  void RemoveEntry(int x, int y, int z);
  SolidEntry GetEntryOrDefault(int x, int y, int z) const;

  // --- passes ---
  void ApplyPrimitive(CPrim& primitive, SolidOp op);
  void RasteriseTriangle(const CVec3& a, const CVec3& b, const CVec3& c);
  // Asked now and then while a triangle is rasterised; true stops the
  // rasterising (SubdivisionAborted then answers true).
  void SetAbortCheck(std::function<bool()> check) {
    m_abortCheck = std::move(check);
    m_subdivisionAborted = false;
  }
  bool SubdivisionAborted() const { return m_subdivisionAborted; }
  // Empties everything the six-connected outside reaches; the surface cells
  // are walls. Needs two empty layers around every surface.
  void FillInterior();
  void RebuildEntries();
  void EstimateNormals();
  // Which cells the erosion examines: 0 grows (empty cells with enough set
  // neighbours are set), 1 erodes (set cells with too few are cleared), 2
  // rebuilds the solid from every cell with enough set neighbours.
  enum ErosionMode { kErosionGrow = 0, kErosionErode = 1, kErosionRebuild = 2 };
  void ErodeWithNoise(ErosionMode mode = kErosionErode);
  // Entry colours: the share of free cells within distance 2 (weighted by
  // nearness), the mean over neighbouring entries, or a function of the cell.
  void ShadeOcclusion();
  // flags 1: mean colour, 2: mean normal, over the entries of the 26 neighbours.
  void SmoothEntries(int flags);
  using ColourFunction = CVec3 (*)(int x, int y, int z);
  void SetColours(ColourFunction function);
  void MultiplyColours(ColourFunction function);
  // Entry colours darkened by how closed the space is in front of each
  // surface (rays over the 26 directions, skylight weighted upwards).
  void ShadeDirectional();
  // In every z slice whose middle row has a set cell: the entries along the
  // outline walked from that row's first set cell run from red to green.
  void ColourContours();
  // Step k (from 0) at which start + k x step first meets a set cell, or -1.
  int MarchUntilSet(const CVec3& start, const CVec3& step, int steps) const;
  // Set cells among the offsets around (x, y, z) over the list's divisor.
  float NeighbourFraction(int x, int y, int z, const NeighbourOffsetList& list) const;
  // Cells up to the next set cell in +z within 63, or -1.
  int DistanceAbove(int x, int y, int z) const;
  // Copies bits and entries of another solid of the same size.
  void CopyFrom(const CSolid& other);

  // --- solid file ---
  // False for a missing, damaged or oversized file; the solid is then unchanged.
  bool ReadFile(const std::string& path);
  bool ReadBytes(const uint8_t* data, size_t size);
  bool WriteFile(const std::string& path) const;

  int X = 0, Y = 0, Z = 0;
  int rowStride = 0, sliceStride = 0, byteCount = 0;
  uint8_t* bits = nullptr;
  EntryMap entries;

 private:
  void SubdivideTriangle(const CVec3& a, const CVec3& b, const CVec3& c);
  void MarkTriangleCell(int x, int y, int z, const CVec3& centroid);
  bool AllSetIn(int x0, int y0, int z0, int x1, int y1, int z1) const;
  CVec3 m_planeNormal, m_planePoint;
  std::function<bool()> m_abortCheck;
  bool m_subdivisionAborted = false;
  uint32_t m_subdivisionSteps = 0;
};

// --- primitives ---

class CPrim {
 public:
  virtual ~CPrim() = default;
  virtual bool Inside(const CVec3& p) = 0;
  virtual void SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) = 0;
  bool hasBounds = false;
  CVec3 boundsMin, boundsMax;
};

class CPrimBar : public CPrim {
 public:
  CPrimBar(const CVec3& a, const CVec3& b, float radius, bool roundCaps);
  bool Inside(const CVec3& p) override;
  void SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) override;
  CVec3 A, B, direction;
  float length, radius;
  int32_t roundCaps;
  float halfLength, ratio;
};

// The centre and half size are the current box parameters.
class CPrimBox : public CPrim {
 public:
  bool Inside(const CVec3& p) override;
  void SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) override;
};

// Implicit primitive: Value is negative or zero inside.
class CPrimV : public CPrim {
 public:
  bool Inside(const CVec3& p) override { return Value(p) <= 0; }
  void SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) override;
  virtual float Value(const CVec3& p) = 0;
};

class CPrimFn : public CPrimV {
 public:
  using Function = float (*)(const CVec3&);
  explicit CPrimFn(Function f) : function(f) {}
  float Value(const CVec3& p) override { return function(p); }
  Function function;
};

// Another solid placed at offset (in this grid's cells); scale takes this
// grid's cells to the other's.
class CPrimSolid : public CPrim {
 public:
  CPrimSolid(CSolid* other, const CVec3& offset, float scale) : other(other), offset(offset), scale(scale) {}
  bool Inside(const CVec3& p) override;
  void SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) override;
  CSolid* other;
  CVec3 offset;
  float scale;
};

// The current box parameters read by CPrimBox and SphereDistance.
void SetCurrentBox(const CVec3& centre, float size);
float SphereDistance(const CVec3& p);
float BoxDistance(const CVec3& p);
bool ApplySphere(CSolid& solid, const CVec3& centre, float radius, SolidOp op);
bool ApplyBox(CSolid& solid, const CVec3& centre, float halfSize, SolidOp op);

// The cell position x 1/128 as a colour.
CVec3 DefaultColourFunction(int x, int y, int z);
// (x, y, z) to (-y, -z, -x).
CVec3 SwapNegateAxes(const CVec3& p);

// Value functions over float images set beforehand: a height field
// (0.5 minus the height at (x, y)) and a silhouette carved from three
// views (2.1 minus the samples at (x, z), (y, z) and (x, y)).
class CImageF;
void SetValueFunctionImages(const CImageF* first, const CImageF* second, const CImageF* third);
float ImageHeightFunction(const CVec3& p);
float SilhouetteFunction(const CVec3& p);

// Index of the first set bit (bit 0 the least significant of byte 0), or -1.
int FirstSetBit(const uint8_t* run, int bitCount);
// One run of runBytes x 8 bits per pixel, row after row: the first set bit
// as a grey (index x 256 / run length; a run without one is white), or as
// the length of the run from it to the end (0 without one).
void RunDepthImage(const uint8_t* runs, int runBytes, int width, int height, CImageRGB& out);
void RunGapImage(const uint8_t* runs, int runBytes, int width, int height, CImageF& out);
// The entries as splats into 256 x 256 images through a 4 x 4 transform
// (row vectors, then the divide by w): the nearest depth, its normal and
// colour. Entries facing away (transformed normal z < -0.25) are left out.
void RenderEntrySplats(const CSolid& solid, const D3DXMATRIX& transform, CImageF& depth, CImageF& normals,
                       CImageRGB& colours);

// The smallest solid the program starts from.
void InitDefaultSolidGrid(CSolid& solid);
