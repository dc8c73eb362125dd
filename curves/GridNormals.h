// A surface grid's point normals: the unit sum of the normals of the eight
// triangles spanned by a point's neighbours, written once over a lane type
// (one float, or four or eight columns side by side). Every lane performs the
// same operations in the same order as a single point, so it rounds the same.
// The lane types and their Load, Sqrt and ZeroWhere live in the file that
// instantiates this for its instruction set; hence the unnamed namespace.
#pragma once
#include <cmath>

namespace {

// Positions in three planes, so that neighbouring columns lie side by side.
struct GridPlanes {
  const float *x, *y, *z;
};

inline float Load(const float* p, float) { return *p; }
inline float Sqrt(float a) { return std::sqrt(a); }
inline float ZeroWhere(float len, float q) { return len == 0.0f ? 0.0f : q; }

template <class F>
struct V3 {
  F x, y, z;
};

template <class F>
[[gnu::always_inline]] inline V3<F> LoadPoint(const GridPlanes& g, int i) {
  return {Load(g.x + i, F{}), Load(g.y + i, F{}), Load(g.z + i, F{})};
}

template <class F>
[[gnu::always_inline]] inline V3<F> Plus(const V3<F>& a, const V3<F>& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// What Normalise does, lane by lane.
template <class F>
[[gnu::always_inline]] inline V3<F> UnitOf(const V3<F>& v) {
  const F len = Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {ZeroWhere(len, v.x / len), ZeroWhere(len, v.y / len), ZeroWhere(len, v.z / len)};
}

// The negated unit normal of the triangle (a - o) x (b - o).
template <class F>
[[gnu::always_inline]] inline V3<F> NegatedNormal(const V3<F>& a, const V3<F>& b, const V3<F>& o) {
  const V3<F> u{a.x - o.x, a.y - o.y, a.z - o.z}, w{b.x - o.x, b.y - o.y, b.z - o.z};
  const V3<F> n = UnitOf(V3<F>{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x});
  return {-n.x, -n.y, -n.z};
}

// The normal of row r at column c, its west neighbour at column `west` (a
// lane's west is its own column less one).
template <class F>
[[gnu::always_inline]] inline V3<F> EightNormal(const GridPlanes& g, int stride, int r, int c, int west) {
  const int up = (r - 1) * stride, mid = r * stride, down = (r + 1) * stride;
  const V3<F> n = LoadPoint<F>(g, up + c), s = LoadPoint<F>(g, down + c);
  const V3<F> w = LoadPoint<F>(g, mid + west), e = LoadPoint<F>(g, mid + c + 1);
  const V3<F> nw = LoadPoint<F>(g, up + west), ne = LoadPoint<F>(g, up + c + 1);
  const V3<F> sw = LoadPoint<F>(g, down + west), se = LoadPoint<F>(g, down + c + 1);
  V3<F> sum = Plus(NegatedNormal(e, w, n), NegatedNormal(w, e, s));
  sum = Plus(sum, NegatedNormal(s, n, e));
  sum = Plus(sum, NegatedNormal(n, s, w));
  sum = Plus(sum, NegatedNormal(ne, sw, nw));
  sum = Plus(sum, NegatedNormal(se, sw, ne));
  sum = Plus(sum, NegatedNormal(sw, nw, se));
  sum = Plus(sum, NegatedNormal(se, nw, ne));
  return UnitOf(sum);
}

}  // namespace

// True when the processor has eight-float lanes (AVX).
bool HasEightWideLanes();
// The normals of row r (0 < r < rows) for columns c, c + 8, ... while eight
// columns remain before `end`, written to out[i * outStride .. + 2] for point
// i. Answers the first column not done. Only where HasEightWideLanes().
int GridNormalsEightWide(const float* x, const float* y, const float* z, int stride, int r, int c, int end,
                         float* out, int outStride);
