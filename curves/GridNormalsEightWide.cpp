// The eight-column lanes of the grid normals. This file alone is compiled for
// AVX, so its code runs only after HasEightWideLanes (built without AVX) said yes.
#include "curves/GridNormals.h"

#if defined(__AVX__)
#include <immintrin.h>

namespace {

struct Lanes8 {
  __m256 v;
};
inline Lanes8 operator+(Lanes8 a, Lanes8 b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Lanes8 operator-(Lanes8 a, Lanes8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Lanes8 operator*(Lanes8 a, Lanes8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline Lanes8 operator/(Lanes8 a, Lanes8 b) { return {_mm256_div_ps(a.v, b.v)}; }
// Flips the sign bit instead of subtracting from zero, so 0 becomes -0 just as the scalar minus
// makes it.
inline Lanes8 operator-(Lanes8 a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }
inline Lanes8 Load(const float* p, Lanes8) { return {_mm256_loadu_ps(p)}; }
inline Lanes8 Sqrt(Lanes8 a) { return {_mm256_sqrt_ps(a.v)}; }
// The compare yields a full mask where len is 0, and andnot clears q there, turning the NaN of 0/0
// into 0.
inline Lanes8 ZeroWhere(Lanes8 len, Lanes8 q) {
  return {_mm256_andnot_ps(_mm256_cmp_ps(len.v, _mm256_setzero_ps(), _CMP_EQ_OQ), q.v)};
}

}  // namespace

int GridNormalsEightWide(const float* x, const float* y, const float* z, int stride, int r, int c, int end,
                         float* out, int outStride) {
  const GridPlanes g{x, y, z};
  // Runs only while eight whole columns fit. With c = 1 and end = 16 it does columns 1 to 8 and
  // returns 9, leaving 9 to 15 to the caller. Neighbours are read too, so columns c - 1 and `end`
  // must exist.
  for (; c + 7 < end; c += 8) {
    const V3<Lanes8> n = EightNormal<Lanes8>(g, stride, r, c, c - 1);
    alignas(32) float nx[8], ny[8], nz[8];
    _mm256_store_ps(nx, n.x.v), _mm256_store_ps(ny, n.y.v), _mm256_store_ps(nz, n.z.v);
    float* o = out + (size_t)(r * stride + c) * outStride;
    for (int k = 0; k < 8; ++k, o += outStride) o[0] = nx[k], o[1] = ny[k], o[2] = nz[k];
  }
  return c;
}

#else

int GridNormalsEightWide(const float*, const float*, const float*, int, int, int c, int, float*, int) { return c; }

#endif
