#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "curves/STurnProfile.h"

namespace {

STurnProfile Profile(std::vector<CVec3> turns) {
  STurnProfile p;
  p.start = CVec3(0, 0, 0);
  p.firstStep = CVec3(1, 0, 0);
  p.turns = std::move(turns);
  return p;
}

TEST(TurnProfile, APolylineIsRebuiltStepByStep) {
  // A quarter turn about z at point 1, then straight on; the last turn is unused.
  const CPolyLine line(Profile({{0, 0, 5}, {0, 0, 1.5707964f}, {0, 0, 0}, {0, 0, 5}}));
  ASSERT_EQ(line.GetCount(), 4);
  EXPECT_VEC3_NEAR(line[1], CVec3(1, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(line[2], CVec3(1, 1, 0), 1e-6f);
  EXPECT_VEC3_NEAR(line[3], CVec3(1, 2, 0), 1e-6f);
  EXPECT_EQ(CPolyLine(Profile({{0, 0, 1}})).GetCount(), 0);
}

TEST(TurnProfile, MeasuresAndEdits) {
  STurnProfile p = Profile({{0, 0, 7}, {0, 0, 3}, {0, 0, 4}, {0, 0, 0}});
  EXPECT_FLOAT_EQ(p.RootMeanSquareTurn(), 2.5f);  // sqrt((9 + 16 + 0) / 4), entry 0 left out

  STurnProfile e = Profile({{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}});
  e.Exaggerate();
  EXPECT_FLOAT_EQ(e.turns[1].z, 1.25f);
  EXPECT_FLOAT_EQ(e.turns[2].z, -0.25f);

  STurnProfile s = Profile({{0, 0, 0}, {0, 0, 4}, {0, 0, 0}});
  s.SmoothTurns();
  EXPECT_FLOAT_EQ(s.turns[1].z, 2.0f);
  EXPECT_FLOAT_EQ(s.turns[0].z, 0.0f);

  STurnProfile m = Profile({{0, 0, 0}, {0, 0, 0.5f}, {0, 0, 0.2f}});
  m.MatchTo(Profile({{0, 0, 0}, {0, 0, 0.5f}, {0, 0, 0.9f}}));
  EXPECT_FLOAT_EQ(m.turns[1].z, 0.0f);  // an equal turn at the same place
}

}  // namespace
