/*
 * Turns the rows of points a factory delivers into a quad mesh with UVs, spine, poles and normals,
 * and samples that mesh afterwards. BuildGrid drives the work: it fixes the size, walks the
 * factory row by row, then runs FlipU, BuildFaces, DetectPoles and ComputeNormals in that order,
 * since the later steps read the points, cols, rows and pole tolerance set before them. If the
 * factory gives no usable grid, the surface is left empty and the row count is 0. Callers clear
 * the surface before building, because spine points are appended.
 */
#include "curves/CVorlaPrimBase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "curves/CGridPointFactory.h"
#include "curves/GridNormals.h"
#include "foundation/VecMath.h"

namespace {
// What Normalise gives, inline: a rebuild takes nine of these a grid point.
inline CVec3 Unit(const CVec3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector stays zero instead of becoming a division by zero.
  if (len == 0.0f) return CVec3(0, 0, 0);
  return CVec3(v.x / len, v.y / len, v.z / len);
}

// The grid's normals four columns at a time where the machine allows.
#if defined(__SSE2__)
struct Lanes {
  __m128 v;
};
inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Lanes operator/(Lanes a, Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
// Flips the sign bit of each lane, so a zero changes sign too.
inline Lanes operator-(Lanes a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
// The unnamed argument only selects the overload by its type; its value is not read.
inline Lanes Load(const float* p, Lanes) { return {_mm_loadu_ps(p)}; }
inline Lanes Sqrt(Lanes a) { return {_mm_sqrt_ps(a.v)}; }
// Where len is 0 the comparison mask clears the lane, so the quotient of a division by zero
// becomes 0, as in Unit.
inline Lanes ZeroWhere(Lanes len, Lanes q) { return {_mm_andnot_ps(_mm_cmpeq_ps(len.v, _mm_setzero_ps()), q.v)}; }
#endif

// Distance as Distance gives it, inline for the per-point sum.
inline float DistanceOf(const CVec3& a, const CVec3& b) {
  const CVec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The box holds the minimum x, y, z and then the maximum. Callers start it inside out, at 1e14 and
// -1e14, so that the first point sets both ends.
void GrowBox(float* box, const CVec3& p) {
  box[0] = std::min(box[0], p.x);
  box[1] = std::min(box[1], p.y);
  box[2] = std::min(box[2], p.z);
  box[3] = std::max(box[3], p.x);
  box[4] = std::max(box[4], p.y);
  box[5] = std::max(box[5], p.z);
}

// trunc(x) + add, clamped to lo ... hi (lo for a value that is no number).
int TruncClamp(float x, int lo, int hi, int add = 0) {
  const double t = std::trunc(static_cast<double>(x)) + add;
  // Written as a negated test so that a NaN, which fails the comparison, returns lo and never
  // reaches the cast to int.
  if (!(t > lo)) return lo;
  if (t >= hi) return hi;
  return static_cast<int>(t);
}
}  // namespace

bool HasEightWideLanes() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

CVorlaPrimBase::CVorlaPrimBase() = default;
CVorlaPrimBase::~CVorlaPrimBase() = default;

CEditItem* CVorlaPrimBase::Clone() {
  auto* copy = new CVorlaPrimBase();
  copy->CopyFrom(*this);
  return copy;
}

void CVorlaPrimBase::Rebuild(CEditItem* requester, bool full) { CEditPure::Rebuild(requester, false); }

int CVorlaPrimBase::VertexCount(int c, int r) { return (c + 1) * (r + 1); }
int CVorlaPrimBase::TriangleCount(int c, int r) { return 2 * c * r; }

void CVorlaPrimBase::BuildFaces(int c, int r) {
  MeshArray<QFace>& faces = m_Mesh.m_Faces;
  // Written in place, in one pass over the memory.
  faces.RemoveAll();
  faces.Reserve(c * r);
  faces.SetSize(c * r);
  QFace* f = faces.GetData();
  const int stride = c + 1;
  for (int row = 0; row < r; ++row) {
    for (int col = 0; col < c; ++col, ++f) {
      // The corners run down one row, across one column and back up. With 4 columns the stride is
      // 5, so the cell at row 1, column 1 gets points 6, 11, 12 and 7.
      f->v[0] = f->uv[0] = row * stride + col;
      f->v[1] = f->uv[1] = (row + 1) * stride + col;
      f->v[2] = f->uv[2] = (row + 1) * stride + col + 1;
      f->v[3] = f->uv[3] = row * stride + col + 1;
    }
  }
}

void CVorlaPrimBase::ClearSurface() {
  spine.Clear();
  cols = rows = 0;
  m_Mesh.Clear();
  MarkBuffersStale();
}

void CVorlaPrimBase::CopyFrom(const CEditItem& other) {
  CEditQuad::CopyFrom(other);
  // Another kind of item has no grid to give, so only the base copy applies to it.
  if (auto* surface = dynamic_cast<const CVorlaPrimBase*>(&other); surface && surface != this) {
    spine = surface->spine;
    cols = surface->cols;
    rows = surface->rows;
  }
}

int CVorlaPrimBase::BuildGrid(CGridPointFactory& factory) {
  // Curves the factory cannot use, or an unusable resolution, leave the
  // surface empty instead of ending the rebuild.
  try {
    int c = 0, r = 0;
    if (!factory.ChooseGridSize(resolution, &c, &r)) {
      ClearSurface();
      return 0;
    }
    factory.GetLength();
    factory.SetGridSize(c, r);
    // The factory may settle on another size than the one asked for, so the arrays are sized from
    // what it reports.
    c = factory.GetCols();
    r = factory.GetRows();
    if (c < 1 || r < 1) {
      ClearSurface();
      return 0;
    }
    const int n = VertexCount(c, r);
    m_Mesh.m_Points.SetSize(n);
    m_Mesh.m_UVPoints.SetSize(n);

    int i = 0;
    int walked = 0;
    float sum = 0.0f;
    const bool ring = IsRingClosed();
    CVec3 rowCentre;
    QPoint* points = m_Mesh.m_Points.GetData();
    QUVPoint* uvs = m_Mesh.m_UVPoints.data;
    while (factory.NextRow(&rowCentre)) {
      // Consecutive rows with the same centre add one spine point, so the spine can hold fewer
      // points than the grid has rows.
      if (spine.GetCount() == 0 || spine[spine.GetCount() - 1] != rowCentre) spine.GetPoints().push_back(rowCentre);
      ++walked;
      const int rowStart = i;
      CVec3 p;
      CVec2 uv;
      // Testing i first keeps a factory that offers too many points from writing past the arrays.
      while (i < n && factory.NextPoint(&p, &uv)) {
        points[i].pos = p;
        uvs[i].u = uv.x;
        uvs[i].v = uv.y;
        uvs[i].vertex = i;
        ++i;
      }
      // The row's length once it stands, so that the square roots do not
      // wait on the walk.
      for (int k = rowStart + 1; k < i; ++k) sum += DistanceOf(points[k - 1].pos, points[k].pos);
      // Copies the first point exactly, so that rounding leaves no gap where the ring closes. A
      // short row is left alone.
      if (ring && i - rowStart == c + 1) points[i - 1].pos = points[rowStart].pos;
    }
    // A factory that ran out early would leave unset points in the grid, so the whole surface is
    // dropped.
    if (i != n) {
      ClearSurface();
      return 0;
    }
    FlipU();
    BuildFaces(c, r);
    cols = c;
    rows = r;
    // The tolerance is 2 % of the mean row length: 5 rows with a total length of 50 give 0.02 * 50
    // / 5 = 0.2.
    poleTolerance = 0.02f * sum / static_cast<float>(std::max(walked, 1));
    DetectPoles();
    ComputeNormals();
    // Every cell is a whole quad.
    m_Mesh.m_TriangleCount = TriangleCount(c, r);
    return rows;
  } catch (const std::exception&) {
    ClearSurface();
    return 0;
  }
}

// Changes U in place, so it must run once per fill. With mirrored halves, U rises to 1 at the
// middle and falls back: 0.25 and 0.75 both become 0.5, so the two halves share the same part of
// the texture.
void CVorlaPrimBase::FlipU() {
  UVPointStore& uvs = m_Mesh.m_UVPoints;
  for (int32_t k = 0; k < uvs.count; ++k) {
    float u = uvs[k].u;
    if (reverse) u = 1.0f - u;
    if (mirroredHalves) {
      u = 2.0f * u;
      if (u > 1.0f) u = 2.0f - u;
    }
    uvs[k].u = u;
  }
}

void CVorlaPrimBase::DetectPoles() {
  if (LatheCapEndsFlag()) {
    poleAtStart = poleAtEnd = 1;
    return;
  }
  poleAtStart = poleAtEnd = 0;
  if (m_Mesh.m_Points.GetSize() == 0 || cols < 1) return;
  // A row is a pole when its extent is below the tolerance on all three axes. The repeated last
  // column is left out.
  auto isPole = [this](int row) {
    float box[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
    for (int c = 0; c < cols; ++c) GrowBox(box, m_Mesh.m_Points[row * (cols + 1) + c].pos);
    return box[3] - box[0] < poleTolerance && box[4] - box[1] < poleTolerance && box[5] - box[2] < poleTolerance;
  };
  poleAtStart = isPole(0) ? 1 : 0;
  poleAtEnd = isPole(rows) ? 1 : 0;
}

void CVorlaPrimBase::ComputeNormals() {
  needsRebuild = 1;
  MarkBuffersStale();
  MeshArray<QPoint>& pts = m_Mesh.m_Points;
  if (pts.GetSize() == 0) return;
  const int stride = cols + 1;
  const int count = pts.GetSize();
  const size_t n = static_cast<size_t>(count);
  std::vector<float> px(n), py(n), pz(n);
  QPoint* data = pts.GetData();
  // The normals are computed from this copy of the positions, so points moved further down cannot
  // affect them.
  for (int i = 0; i < count; ++i) px[size_t(i)] = data[i].pos.x, py[size_t(i)] = data[i].pos.y, pz[size_t(i)] = data[i].pos.z;
  const GridPlanes g{px.data(), py.data(), pz.data()};
  auto put = [&](int i, const V3<float>& n) { data[i].normal = CVec3(n.x, n.y, n.z); };
  static const bool eightWide = HasEightWideLanes();
  static_assert(offsetof(QPoint, normal) % sizeof(float) == 0 && sizeof(QPoint) % sizeof(float) == 0);
  float* normals = &data[0].normal.x;
  // Normals sit inside the point records, so the wide routine needs the step from one to the next
  // in floats; the assertion above ensures that it is a whole number.
  constexpr int kRecordFloats = sizeof(QPoint) / sizeof(float);
  for (int r = 1; r < rows; ++r) {
    int c = 1;
    if (eightWide) c = GridNormalsEightWide(g.x, g.y, g.z, stride, r, c, cols, normals, kRecordFloats);
#if defined(__SSE2__)
    // Each narrower loop goes on at the column where the wider one stopped. With 10 columns and no
    // eight-wide pass, this takes columns 1 to 4 and 5 to 8, and the scalar loop takes 9.
    for (; c + 3 < cols; c += 4) {
      const V3<Lanes> n = EightNormal<Lanes>(g, stride, r, c, c - 1);
      alignas(16) float x[4], y[4], z[4];
      _mm_store_ps(x, n.x.v), _mm_store_ps(y, n.y.v), _mm_store_ps(z, n.z.v);
      for (int k = 0; k < 4; ++k) put(r * stride + c + k, V3<float>{x[k], y[k], z[k]});
    }
#endif
    for (; c < cols; ++c) put(r * stride + c, EightNormal<float>(g, stride, r, c, c - 1));
  }
  // Seam: column 0 sees column cols - 1 to its west; column cols repeats it.
  if (cols >= 2) {
    for (int r = 1; r < rows; ++r) {
      const V3<float> n = EightNormal<float>(g, stride, r, 0, cols - 1);
      put(r * stride, n);
      put(r * stride + cols, n);
    }
  }
  float first[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
  float last[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
  for (int c = 0; c <= cols; ++c) {
    if (rows >= 1) {
      // The end rows have no neighbour row beyond them, so they borrow the normals of the row next
      // to them.
      pts[c].normal = pts[stride + c].normal;
      pts[rows * stride + c].normal = pts[(rows - 1) * stride + c].normal;
    }
    GrowBox(first, pts[c].pos);
    GrowBox(last, pts[rows * stride + c].pos);
  }
  // A closed loop makes its first and last rows meet at their mean position with a shared normal.
  // The pole flags are cleared first, so that neither row is collapsed below.
  if (closedLoop) {
    poleAtStart = poleAtEnd = 0;
    for (int c = 0; c <= cols; ++c) {
      QPoint& a = pts[c];
      QPoint& b = pts[rows * stride + c];
      const CVec3 mean = (a.pos + b.pos) * 0.5f;
      const CVec3 normal = Unit(a.normal + b.normal);
      a.pos = b.pos = mean;
      a.normal = b.normal = normal;
    }
  }
  // Draws a pole row together into the centre of its bounding box, with one normal averaged over
  // the row, so that the tip shades evenly.
  auto collapse = [&](int row, const float* box) {
    const CVec3 mid((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2);
    CVec3 sum(0, 0, 0);
    for (int c = 0; c <= cols; ++c) sum += pts[row * stride + c].normal;
    sum = Unit(sum);
    for (int c = 0; c <= cols; ++c) {
      pts[row * stride + c].pos = mid;
      pts[row * stride + c].normal = sum;
    }
  };
  if (poleAtStart) collapse(0, first);
  if (poleAtEnd) collapse(rows, last);
}

// Moves both seam columns to their midpoint, for use after points have been moved separately.
// Normals, faces and buffers are not touched.
void CVorlaPrimBase::WeldSeam() {
  if (!IsRingClosed() || cols < 1) return;
  const int stride = cols + 1;
  for (int r = 0; r <= rows; ++r) {
    QPoint& a = m_Mesh.m_Points[r * stride];
    QPoint& b = m_Mesh.m_Points[r * stride + cols];
    const CVec3 mid = (a.pos + b.pos) * 0.5f;
    a.pos = b.pos = mid;
  }
}

// fu runs across columns and fv across rows: fu = 0.25 and fv = 0.5 weigh a, b, c and d by 0.375,
// 0.125, 0.375 and 0.125. The normal is not made unit length again, so it can come out shorter
// than 1.
void CVorlaPrimBase::BlendCell(int r0, int r1, int c0, int c1, float fu, float fv, CVec3& point, CVec3& normal) {
  const int stride = cols + 1;
  const QPoint& a = m_Mesh.m_Points[r0 * stride + c0];
  const QPoint& b = m_Mesh.m_Points[r0 * stride + c1];
  const QPoint& c = m_Mesh.m_Points[r1 * stride + c0];
  const QPoint& d = m_Mesh.m_Points[r1 * stride + c1];
  point = (a.pos * (1 - fu) + b.pos * fu) * (1 - fv) + (c.pos * (1 - fu) + d.pos * fu) * fv;
  normal = (a.normal * (1 - fu) + b.normal * fu) * (1 - fv) + (c.normal * (1 - fu) + d.normal * fu) * fv;
}

void CVorlaPrimBase::EvaluateSurface(float u, float v, CVec3& point, CVec3& normal) {
  if (m_Mesh.m_Points.GetSize() == 0) return;
  float s = u;
  if (mirroredHalves) s /= 2.0f;
  const float x = static_cast<float>(cols + 1) * (reverse ? 1.0f - s : s);
  const float y = static_cast<float>(rows) * v;
  int c0 = TruncClamp(x, 0, cols + 1);
  if (c0 == cols + 1) c0 = 0;
  const int c1 = (c0 + 1) % (cols + 1);
  const float fu = x - std::trunc(x);
  const int r0 = TruncClamp(y, 0, rows);
  // The next row, held at the last one: with 10 rows, v = 0.25 gives rows 2 and 3 with fv = 0.5,
  // while v = 1 gives row 10 twice.
  const int r1 = TruncClamp(y, 0, rows, 1);
  const float fv = y - std::trunc(y);
  BlendCell(r0, r1, c0, c1, fu, fv, point, normal);
}

// With mirrored halves, u covers half the ring: on 8 columns, u = 0.5 lands on column 2, or on
// column 6 for the other half. An empty grid leaves point and normal as they were.
void CVorlaPrimBase::GridPointAt(float u, float v, CVec3& point, CVec3& normal, bool otherHalf) {
  if (m_Mesh.m_Points.GetSize() == 0 || cols < 1) return;
  float s = u;
  if (mirroredHalves) {
    s = u / 2.0f;
    if (otherHalf) s = 1.0f - s;
  }
  const float x = static_cast<float>(cols) * (reverse ? 1.0f - s : s);
  int c0 = TruncClamp(x, 0, cols);
  if (c0 == cols) c0 = 0;
  // Wraps by cols, not cols + 1, because on a closed ring the last column repeats column 0; after
  // column 7 of 8 comes column 0.
  const int c1 = (c0 + 1) % cols;
  const float fu = x - std::trunc(x);
  const float y = static_cast<float>(rows) * v;
  const int r0 = TruncClamp(y, 0, rows);
  const int r1 = TruncClamp(y, 0, rows, 1);
  const float fv = y - std::trunc(y);
  BlendCell(r0, r1, c0, c1, fu, fv, point, normal);
}
