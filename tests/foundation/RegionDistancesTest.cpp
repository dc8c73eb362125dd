/*
 * Exercises the steps that turn a label image into distances, run lengths and surface directions,
 * using small images with hand-computed results. Marked edges grow into distances; run lengths in
 * eight directions become relative positions and arc heights; positions become unit vectors, whose
 * slopes are interpolated between known pixels. Run lengths come in opposite pairs, such as
 * channels 0 and 1 for right and left, and the four-channel images hold one value per pair.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/CFilterBuffer.h"
#include "foundation/CImageFN.h"
#include "foundation/RegionDistances.h"

namespace {

// The size check has to come before the copy, since memcpy could otherwise run past the image or
// the vector. A failed ASSERT returns only from this helper, so the calling test carries on.
template <int N>
void FillValues(CImageFN<N>& img, int w, int h, const std::vector<float>& values) {
  img.Resize(w, h);
  ASSERT_EQ((size_t)img.ValueCount(), values.size());
  memcpy(img.Data(), values.data(), values.size() * sizeof(float));
}

// Two regions split between columns 4 and 5.
void TwoHalves(CImageFN<1>& labels, int w, int h) {
  labels.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) labels.At(x, y)[0] = x <= 4 ? 1.0f : 2.0f;
}

// Diagonal neighbours count: pixel (1, 0) has label 1 to its right and below, but label 2 at (2,
// 1), so it is marked. Pixel (3, 2) sees only label 2 and stays 0.
TEST(RegionEdges, MarkValueEdgesMarksBothSidesOfEveryBoundary) {
  CImageFN<1> labels, edges;
  FillValues(labels, 4, 3, {1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2});
  edges.Resize(4, 3);
  for (int i = 0; i < 12; ++i) edges.Data()[i] = 5;  // cleared first
  MarkValueEdges(edges, labels);
  const std::vector<float> expected = {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0};
  EXPECT_EQ(std::vector<float>(edges.Data(), edges.Data() + 12), expected);
}

TEST(RegionEdges, DistanceOfOneLabelStaysZero) {
  CImageFN<1> labels, d;
  labels.Resize(9, 7);
  for (int i = 0; i < labels.pixelCount; ++i) labels.Data()[i] = 3;
  DistanceFromValueEdges(d, labels);
  for (int i = 0; i < d.pixelCount; ++i) ASSERT_EQ(d.Data()[i], 0.0f);
}

TEST(RegionEdges, DistanceGrowsOneStepPerPassFromTheBoundary) {
  CImageFN<1> labels, d;
  TwoHalves(labels, 12, 7);
  DistanceFromValueEdges(d, labels);
  // Columns 4 and 5 both touch the boundary and hold 0.5; each further column adds 1, up to 5.5 at
  // column 10. Entries 0, 1 and 11 are never compared, because x runs from 2 to 10.
  const float expected[12] = {0, 0, 2.5f, 1.5f, 0.5f, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 0};
  for (int y = 1; y < 6; ++y)
    for (int x = 2; x < 11; ++x) EXPECT_EQ(d.At(x, y)[0], expected[x]) << x << "," << y;
  // Nothing is expanded from the border ring, and values stay finite.
  for (int i = 0; i < d.pixelCount; ++i) ASSERT_TRUE(std::isfinite(d.Data()[i]));
}

TEST(RegionEdges, DistanceOfADiscRisesTowardsTheCentre) {
  CImageFN<1> labels, d;
  const int n = 41;
  labels.Resize(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) labels.At(x, y)[0] = (x - 20) * (x - 20) + (y - 20) * (y - 20) <= 15 * 15 ? 1.0f : 0.0f;
  DistanceFromValueEdges(d, labels);
  // The alternation of four- and eight-neighbour steps keeps the front
  // close to round: the distance is near the Euclidean one in every direction.
  EXPECT_NEAR(d.At(20, 20)[0], 15.5f, 2.0f);
  // The disc's radius is 15, so a pixel r away from the centre should read about 15.5 - r: 8.5 for
  // 7 steps sideways, and about 8.43 for (5, 5), where r is 7.07.
  EXPECT_NEAR(d.At(20 + 7, 20)[0], 8.5f, 1.5f);
  EXPECT_NEAR(d.At(20 + 5, 20 + 5)[0], 15.5f - 5 * std::sqrt(2.0f), 1.5f);
  EXPECT_LT(d.At(20 + 7, 20)[0], d.At(20 + 3, 20)[0]);
}

TEST(RegionRuns, RunLengthsCountToTheNextChangeOfLabel) {
  CImageFN<1> labels;
  FillValues(labels, 4, 1, {7, 7, 7, 9});
  CImageFN<8> runs;
  DirectionalRunLengths(runs, labels);
  // A run counts 1 per step inside the label and ends with 0.1 at a change or 16 at the border.
  // Pixel 0 has two more 7s to its right, giving 2.1; leftwards pixel 2 gives 16 + 2 = 18.
  const float right[4] = {2.1f, 1.1f, 0.1f, 16};
  const float left[4] = {16, 17, 18, 0.1f};  // leftwards the run reaches the border
  for (int x = 0; x < 4; ++x) {
    EXPECT_NEAR(runs.At(x, 0)[0], right[x], 1e-5) << x;
    EXPECT_NEAR(runs.At(x, 0)[1], left[x], 1e-5) << x;
  }
}

TEST(RegionRuns, DiagonalRunsStepBySquareRootOfTwo) {
  CImageFN<1> labels;
  labels.Resize(5, 5);
  for (int i = 0; i < 25; ++i) labels.Data()[i] = 1;
  labels.At(4, 4)[0] = 2;
  CImageFN<8> runs;
  DirectionalRunLengths(runs, labels);
  const float r2 = std::sqrt(2.0f);
  // Direction 4 is (1, 1): from (1, 1) three steps reach (4, 4).
  EXPECT_NEAR(runs.At(3, 3)[4], 0.1f, 1e-5);
  // Two steps stay on label 1 and add the root of two each; the third reaches the other label and
  // leaves only the 0.1.
  EXPECT_NEAR(runs.At(1, 1)[4], 0.1f + 2 * r2, 1e-5);
  // Direction 2 is (0, 1): the last row is the border.
  EXPECT_NEAR(runs.At(2, 4)[2], 16, 1e-5);
  EXPECT_NEAR(runs.At(2, 1)[2], 16 + 3, 1e-5);
  // Direction 5 is (-1, -1): the first row and column are the border.
  EXPECT_NEAR(runs.At(2, 2)[5], 16 * r2 + 2 * r2, 1e-4);
}

TEST(RegionRuns, FilterBufferRunsCoverEveryPixelOnce) {
  CFilterBuffer buffer;
  buffer.SetSize(5, 3);
  for (int dir = 0; dir < 4; ++dir) {
    buffer.SetDirection(dir);
    // The runs of one direction must split the 15 pixels without gap or overlap, or a pass over
    // the runs would skip a pixel or handle it twice.
    std::vector<int> hits(15, 0);
    for (int r = 0; r < buffer.runCount; ++r) {
      const CFilterBuffer::Run run = buffer.runs[r];
      int x0 = run.first % 5, y0 = run.first / 5;
      for (int j = 0; j < run.count; ++j) {
        const int idx = run.first + j * buffer.step;
        ASSERT_GE(idx, 0);
        ASSERT_LT(idx, 15);
        // Each step moves by the direction, never across a row end.
        const int dx[4] = {1, 0, 1, -1}, dy[4] = {0, 1, 1, 1};
        EXPECT_EQ(idx % 5, x0 + j * dx[dir]);
        EXPECT_EQ(idx / 5, y0 + j * dy[dir]);
        ++hits[idx];
      }
    }
    for (int i = 0; i < 15; ++i) EXPECT_EQ(hits[i], 1) << "direction " << dir << " pixel " << i;
  }
  buffer.SetDirection(0);
  EXPECT_EQ(buffer.runs[0].first, 10);  // rows from the last one up
}

TEST(RegionProfiles, ScalarFunctions) {
  EXPECT_FLOAT_EQ(RelativePosition(3, 1), 0.5f);
  EXPECT_FLOAT_EQ(RelativePosition(2, 2), 0.0f);
  struct Arc {
    float a, b, cap, expected;
  };
  // Where the cap does not bite, the value is the root of a * b: 6 and 2 give sqrt(12) = 3.4641.
  // With cap 1, the pair 4 and 4 acts like 1 and 7 over the same span of 8, giving sqrt(7) =
  // 2.6458.
  for (const Arc& c : {Arc{4, 4, 10, 4}, Arc{8, 0, 10, 0}, Arc{4, 4, 1, 2.6457513f}, Arc{6, 2, 10, 3.4641016f}})
    EXPECT_NEAR(ArcProfile(c.a, c.b, c.cap), c.expected, 1e-5) << c.a << " " << c.b << " " << c.cap;
  struct Unit {
    float a, b, x, y, z;
  };
  // The input 2 is clamped to 1. The second sine is scaled by what the first leaves: for 0.6 and
  // 0.6, y is 0.6 * 0.8 = 0.48 and z is 0.8 * 0.8 = 0.64.
  for (const Unit& c : {Unit{0, 0, 0, 0, 1}, Unit{2, 0, 1, 0, 0}, Unit{0.6f, 0, 0.6f, 0, 0.8f},
                        Unit{0, -0.6f, 0, -0.6f, 0.8f}, Unit{0.6f, 0.6f, 0.6f, 0.48f, 0.64f}}) {
    float v[3];
    UnitFromSines(c.a, c.b, v);
    EXPECT_NEAR(v[0], c.x, 1e-6);
    EXPECT_NEAR(v[1], c.y, 1e-6);
    EXPECT_NEAR(v[2], c.z, 1e-6);
  }
}

TEST(RegionProfiles, RunSlopeTurnsIntoEachLineDirection) {
  const float up[3] = {0, 0, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(RunSlope(up, k), 0.0f);
  const float tilted[3] = {0.6f, 0, 0.8f};
  EXPECT_NEAR(RunSlope(tilted, 0), 0.6f, 1e-6);
  EXPECT_NEAR(RunSlope(tilted, 1), 0.0f, 1e-6);
  // The diagonal sees 0.6 * 0.7071 = 0.4243 of the tilt. The part across the line, squared to
  // 0.18, is taken out of the unit length, so the slope is 0.4243 / 0.9055 = 0.4685.
  EXPECT_NEAR(RunSlope(tilted, 2), 0.6f * 0.70710677f / std::sqrt(1 - 0.18f), 1e-5);
  const float sideways[3] = {0, 1, 0};
  EXPECT_EQ(RunSlope(sideways, 0), 0.0f);  // the root vanishes
  const float zero[3] = {0, 0, 0};
  EXPECT_EQ(RunSlope(zero, 0), 0.0f);
}

TEST(RegionProfiles, DirectionFromCentredPositionsPointsUp) {
  float v[3];
  DirectionFromPositions(0, 0, 0, 0, v);
  EXPECT_NEAR(v[2], 1.0f, 1e-6);
  struct Case {
    float px, py, pd, pa, x, y, z;
  };
  for (const Case& c : {Case{0.5f, 0, 0.5f, -0.5f, 0.50552388f, 0.00967589f, 0.86275836f},
                        Case{0.4f, -0.2f, 0.1f, 0.3f, 0.11051191f, 0.03540550f, 0.99324396f}}) {
    DirectionFromPositions(c.px, c.py, c.pd, c.pa, v);
    EXPECT_NEAR(v[0], c.x, 1e-5);
    EXPECT_NEAR(v[1], c.y, 1e-5);
    EXPECT_NEAR(v[2], c.z, 1e-5);
    // Mirrored positions mirror the direction in the image plane.
    float m[3];
    DirectionFromPositions(-c.px, -c.py, -c.pd, -c.pa, m);
    EXPECT_NEAR(m[0], -v[0], 1e-6);
    EXPECT_NEAR(m[1], -v[1], 1e-6);
    EXPECT_NEAR(m[2], v[2], 1e-6);
  }
}

TEST(RegionProfiles, PositionsProfileAndDirectionImages) {
  CImageFN<8> runs;
  runs.Resize(2, 1);
  const float p0[8] = {3, 1, 2, 2, 4, 4, 1, 1};
  const float p1[8] = {8, 0, 1, 1, 1, 1, 1, 1};
  memcpy(runs.At(0, 0), p0, sizeof(p0));
  memcpy(runs.At(1, 0), p1, sizeof(p1));
  CImageFN<4> pos;
  RelativeBorderPositions(pos, runs);
  EXPECT_EQ(std::vector<float>(pos.Data(), pos.Data() + 4), (std::vector<float>{0.5f, 0, 0, 0}));
  CImageFN<1> mask, cap, profile;
  FillValues(mask, 2, 1, {1, 0});
  FillValues(cap, 2, 1, {10, 10});
  MinAxisProfile(profile, mask, cap, runs);
  EXPECT_NEAR(profile.Data()[0], 1.0f, 1e-6);  // the shortest axis (the anti-diagonal) decides
  EXPECT_EQ(profile.Data()[1], 0.0f);
  CImageFN<3> dirs;
  DirectionImageFromPairs(dirs, pos);
  float expected[3];
  DirectionFromPositions(0.5f, 0, 0, 0, expected);
  EXPECT_NEAR(dirs.At(0, 0)[0], expected[0], 1e-6);
  DirectionFromPositions(1, 0, 0, 0, expected);
  EXPECT_NEAR(dirs.At(1, 0)[2], expected[2], 1e-6);
}

TEST(RegionProfiles, InterpolateAlongRunsRampsBetweenKnownSlopes) {
  // One row of six; the known pixels are 1 and 4 with slopes 0.6 and -0.6.
  const int w = 6;
  CImageFN<4> q, d;
  q.Resize(w, 1);
  const float qs[w] = {0.9f, 1.0f, 0.5f, -0.5f, -1.0f, -0.9f};
  for (int x = 0; x < w; ++x)
    for (int k = 0; k < 4; ++k) q.At(x, 0)[k] = qs[x];
  CImageFN<3> n;
  n.Resize(w, 1);
  for (int x = 0; x < w; ++x) n.At(x, 0)[2] = 1;
  const float a[3] = {0.6f, 0, 0.8f}, b[3] = {-0.6f, 0, 0.8f};
  memcpy(n.At(1, 0), a, sizeof(a));
  memcpy(n.At(4, 0), b, sizeof(b));
  CImageFN<1> known;
  FillValues(known, w, 1, {0, 1, 0, 0, 1, 0});
  InterpolateAlongRuns(d, q, n, known);
  // Direction 0: pixel 0 closes the stretch from the run's start; 1 to 3
  // run from 0.6 to -0.6 with the inner pixel placed by its position; 4 and
  // 5 run from -0.6 to the run's end.
  const float expected[w] = {0, 0.6f, (0.5f + 1) * 0.5f * 1.2f - 0.6f, -0.6f, -0.6f, 0};
  // Pixel 2 lies (0.5 + 1) / 2 = 0.75 of the way up from -0.6 across a span of 1.2, which gives
  // 0.3.
  for (int x = 0; x < w; ++x) EXPECT_NEAR(d.At(x, 0)[0], expected[x], 1e-5) << x;
}

// Both calls are refused before the destination is allocated, so its pixel pointer stays null:
// first for a destination with four channels instead of eight, then for a 1x1 mask beside 2x2
// images.
TEST(RegionProfiles, MismatchedInputsLeaveTheDestination) {
  CImageFN<1> labels;
  FillValues(labels, 2, 2, {1, 1, 1, 2});
  CImageFN<4> wrong;
  DirectionalRunLengths(wrong, labels);
  EXPECT_EQ(wrong.pixels, nullptr);
  CImageFN<8> runs;
  DirectionalRunLengths(runs, labels);
  CImageFN<1> mask, cap, out;
  FillValues(mask, 1, 1, {1});
  FillValues(cap, 2, 2, {1, 1, 1, 1});
  MinAxisProfile(out, mask, cap, runs);
  EXPECT_EQ(out.pixels, nullptr);
}

}  // namespace
