// The lathe's grid, uv points and normals, hashed field by field, against the
// values the rebuild gave before its trigonometry was kept per column and its
// normals were computed inline: a faster rebuild must make the same surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "curves/CVorlaLathe.h"
#include "mesh/QuadMesh.h"
#include "tests/mesh/QuadMeshHash.h"

namespace {

// A wavy profile of n points rising along y at radius about r, placed at angle a.
CPolyLine Profile(double a, float r, int n, float wave) {
  CPolyLine line;
  for (int i = 0; i < n; ++i) {
    const float y = 4.0f * i / (n - 1);
    const float rr = r * (1.0f + 0.2f * std::sin(wave * y));
    line.AddPoint(CVec3(rr * float(std::cos(a)), y, rr * float(std::sin(a))));
  }
  return line;
}

uint64_t HashSurface(const QuadMesh& m) { return HashQuadMesh(m, false); }

struct Case {
  const char* name;
  int profiles;  // 1: one-line lathe, 2: blended profiles, 4: quarter ellipses
  int resolution;
  bool closed, mirrored, reverse;
  uint64_t hash;
};

class LatheSameness : public ::testing::TestWithParam<Case> {};

TEST_P(LatheSameness, GridUVsAndNormalsAreTheSameAsBefore) {
  const Case& c = GetParam();
  std::vector<CPolyLine> profiles;
  for (int k = 0; k < c.profiles; ++k)
    profiles.push_back(Profile(2 * 3.14159265358979 * k / c.profiles + 0.3 * k * k, 1.0f + 0.1f * k, 150, 3.0f + k));
  CVorlaLathe lathe;
  ASSERT_GT(lathe.BuildFromProfiles(profiles, 0, c.closed, c.resolution, c.mirrored, c.reverse, CVec3(0, 1, 0),
                                    CVec3(0, 2, 0)),
            0);
  const QuadMesh& m = *lathe.GetQuadMesh();
  EXPECT_GT(m.m_Points.GetSize(), 100);
  EXPECT_EQ(HashSurface(m), c.hash) << HashSurface(m);

  // The item's rebuild after it keeps the surface, counts every cell as two
  // triangles and bounds the item by its points.
  lathe.Rebuild(&lathe, false);
  EXPECT_EQ(HashSurface(m), c.hash);
  EXPECT_EQ(lathe.GetTriangleCount(), 2 * lathe.GetCols() * lathe.GetRows());
  float box[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) {
    const CVec3& p = m.m_Points[i].pos;
    const float v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) box[k] = std::min(box[k], v[k]), box[k + 3] = std::max(box[k + 3], v[k]);
  }
  for (int k = 0; k < 6; ++k) EXPECT_EQ(lathe.GetBounds()[k], box[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Lathes, LatheSameness,
    ::testing::Values(Case{"OneProfile", 1, 64, false, false, false, 5307939669330325376ull},
                      Case{"OneProfileClosedReversed", 1, 200, true, false, true, 4557915372134986988ull},
                      Case{"TwoProfiles", 2, 256, false, false, false, 17075992299769763992ull},
                      Case{"ThreeProfilesMirrored", 3, 100, false, true, false, 2564314906421369421ull},
                      Case{"FourProfiles", 4, 256, false, false, false, 18417652384112375496ull},
                      Case{"FourProfilesClosed", 4, 90, true, false, true, 9234047263508636495ull}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
