/*
 * Checks which texels the rasterizer visits and what position and normal it hands over for them. A
 * Recorder goes in as the callback and stores the visits in order; Counts then turns them into
 * visits per texel, so a test can tell missed, repeated and stray texels apart. Corner builds
 * vertices whose position equals their grid coordinates, which lets a test read the expected
 * position straight from a texel's x and y.
 */
#include "foundation/TexelRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Hit {
  int x, y;
  CVec3 position, normal;
};

// Records every visit.
struct Recorder : STexelCallback {
  std::vector<Hit> hits;
  Recorder() {
    // The function gets back just the base pointer. The downcast holds because this constructor
    // installs it on a Recorder and nothing else.
    Visit = [](STexelCallback* self, const int xy[2], const CVec3& p, const CVec3& n) {
      static_cast<Recorder*>(self)->hits.push_back({xy[0], xy[1], p, n});
    };
  }
  std::map<std::pair<int, int>, int> Counts() const {
    std::map<std::pair<int, int>, int> counts;
    for (const Hit& h : hits) ++counts[{h.x, h.y}];
    return counts;
  }
};

// Corner with position (u w, v h, 0) and normal (0, 0, 1) on a w x h grid.
RasterVertex Corner(float u, float v, int w, int h) {
  // nx is not assigned here, yet InterpolatesAttributes relies on it being zero in its corners a
  // and c.
  RasterVertex r;
  r.u = u;
  r.v = v;
  r.x = u * w;
  r.y = v * h;
  r.nz = 1;
  return r;
}

TEST(TexelRaster, FullQuadCoversEachTexelOnce) {
  const int n = 4;
  const RasterVertex quad[4] = {Corner(0, 0, n, n), Corner(1, 0, n, n), Corner(1, 1, n, n), Corner(0, 1, n, n)};
  Recorder rec;
  RasterizeTexelFace(quad, false, n, n, &rec);
  const auto counts = rec.Counts();
  // Sixteen distinct keys, together with all sixteen grid texels found below, leave no room for a
  // visit outside the grid.
  EXPECT_EQ(counts.size(), 16u);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      auto it = counts.find({x, y});
      ASSERT_NE(it, counts.end()) << x << "," << y << " not visited";
      EXPECT_EQ(it->second, 1) << x << "," << y;
    }
  for (const Hit& h : rec.hits) {
    // Positions follow the texture coordinates exactly here.
    EXPECT_NEAR(h.position.x, h.x, 1e-5f);
    EXPECT_NEAR(h.position.y, h.y, 1e-5f);
    EXPECT_NEAR(h.normal.z, 1.0f, 1e-6f);
  }
}

TEST(TexelRaster, TrianglesAreHalfOpen) {
  // Lower-left triangle of the unit square on a 4 x 4 grid: the texels with
  // x + y <= 3, the hypotenuse's far side and row/column 4 left out.
  const int n = 4;
  Recorder rec;
  RasterizeTexelTriangle(Corner(0, 0, n, n), Corner(1, 0, n, n), Corner(0, 1, n, n), n, n, &rec);
  const auto counts = rec.Counts();
  std::map<std::pair<int, int>, int> want;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x + y <= 3; ++x) want[{x, y}] = 1;
  EXPECT_EQ(counts, want);

  // The diagonal split of a quad: corners (1, 2, 0) cover x >= y.
  const RasterVertex quad[4] = {Corner(0, 0, n, n), Corner(1, 0, n, n), Corner(1, 1, n, n), Corner(0, 1, n, n)};
  Recorder tri;
  RasterizeTexelFace(quad, true, n, n, &tri);
  want.clear();
  // The diagonal x = y belongs to this triangle, so the rows hold 4, 3, 2 and 1 texels.
  for (int y = 0; y < n; ++y)
    for (int x = y; x < n; ++x) want[{x, y}] = 1;
  EXPECT_EQ(tri.Counts(), want);
}

TEST(TexelRaster, InterpolatesAttributes) {
  // One triangle on an 8 x 8 grid whose normal varies with u.
  const int n = 8;
  RasterVertex a = Corner(0, 0, n, n), b = Corner(1, 0, n, n), c = Corner(0, 1, n, n);
  b.nx = 1;
  b.nz = 0;
  Recorder rec;
  RasterizeTexelTriangle(a, b, c, n, n, &rec);
  ASSERT_FALSE(rec.hits.empty());
  for (const Hit& h : rec.hits) {
    EXPECT_NEAR(h.position.x, h.x, 1e-4f);
    EXPECT_NEAR(h.position.y, h.y, 1e-4f);
    // The normal is blended linearly and not rescaled: at x = 4 it is (0.5, 0, 0.5), whose parts
    // sum to 1 although its length is about 0.71.
    EXPECT_NEAR(h.normal.x, h.x / 8.0f, 1e-4f);
    EXPECT_NEAR(h.normal.x + h.normal.z, 1.0f, 1e-4f);
  }
}

TEST(TexelRaster, DegenerateAndOutOfRangeCorners) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const int n = 16;
  // Corner scales by 16. The oversized triangle therefore runs from -8 to 40, and its slanted edge
  // x + y = 32 lies beyond the last texel (15, 15). The huge one reaches 1.6e31, finite as a float
  // but far outside the range of int.
  struct Case {
    const char* name;
    RasterVertex a, b, c;
    bool any;
  } cases[] = {
      {"zero area", Corner(0, 0, n, n), Corner(0.5f, 0.5f, n, n), Corner(1, 1, n, n), false},
      {"one row high", Corner(0, 0.5f, n, n), Corner(1, 0.5f, n, n), Corner(0.5f, 0.5f, n, n), false},
      {"NaN corner", Corner(nan, 0, n, n), Corner(1, 0, n, n), Corner(0, 1, n, n), false},
      {"infinite corner", Corner(0, 0, n, n), Corner(inf, 0, n, n), Corner(0, 1, n, n), false},
      {"larger than the grid", Corner(-0.5f, -0.5f, n, n), Corner(2.5f, -0.5f, n, n), Corner(-0.5f, 2.5f, n, n), true},
      {"huge", Corner(-1e30f, -1e30f, n, n), Corner(1e30f, -1e30f, n, n), Corner(0, 1e30f, n, n), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    RasterizeTexelTriangle(c.a, c.b, c.c, n, n, &rec);
    // The flag says whether anything is hit at all; the exact coverage of these triangles is not
    // compared.
    EXPECT_EQ(!rec.hits.empty(), c.any);
    for (const auto& [xy, count] : rec.Counts()) {
      EXPECT_TRUE(xy.first >= 0 && xy.first < n && xy.second >= 0 && xy.second < n) << xy.first << "," << xy.second;
      EXPECT_EQ(count, 1);
    }
  }
}

}  // namespace
