// The built-in biped: its template, the two-bone solve, the measuring of the
// user's bones, and the walk cycle's periodicity and phase.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/CBiped.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct JointState {
  float u, v, angle, yaw, relative;
};

std::vector<JointState> Snapshot(CBipedSkeleton& s) {
  std::vector<JointState> out;
  for (auto& j : s.joints) out.push_back({j->u, j->v, j->angle, j->yaw, j->relativeAngle});
  return out;
}

void ExpectSame(const std::vector<JointState>& a, const std::vector<JointState>& b, float tol) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].u, b[i].u, tol) << i;
    EXPECT_NEAR(a[i].v, b[i].v, tol) << i;
    EXPECT_NEAR(a[i].angle, b[i].angle, tol) << i;
    EXPECT_NEAR(a[i].yaw, b[i].yaw, tol) << i;
    EXPECT_NEAR(a[i].relative, b[i].relative, tol) << i;
  }
}

TEST(BipedTest, TemplateJointsLengthsAndHeights) {
  CBipedSkeleton s;
  const char* names[] = {"ArmLT", "ArmLB", "HandL", "LegLT", "LegLB", "FootL", "ToeL",  "Hips",  "Shoulders",
                         "Torso", "Head",  "LegRT", "LegRB", "FootR", "ToeR",  "ArmRT", "ArmRB", "HandR"};
  ASSERT_EQ(s.joints.size(), 18u);
  for (size_t i = 0; i < 18; ++i) EXPECT_EQ(s.joints[i]->name, names[i]);
  EXPECT_NEAR(s.legL->length1, 55.2268f, 1e-3f);
  EXPECT_NEAR(s.legR->length2, 45.2769f, 1e-3f);
  EXPECT_NEAR(s.armL->length1, 39.8497f, 1e-3f);
  EXPECT_NEAR(s.armR->length2, 29.1548f, 1e-3f);
  EXPECT_FLOAT_EQ(s.hips->rest[1], -100);
  EXPECT_FLOAT_EQ(s.shoulders->v, -165);
  EXPECT_FLOAT_EQ(s.headJoint->rest[1], -200);
  EXPECT_EQ(s.legL->upper, s.FindJoint("LegLT"));
  EXPECT_EQ(s.torso->parent, nullptr);
  EXPECT_EQ(s.FindJoint("HandL")->parent, s.FindJoint("ArmLB"));
  EXPECT_EQ(s.FindJoint("Tail"), nullptr);
  EXPECT_FLOAT_EQ(s.cycle->StanceSpan(), 0.53125f);
}

// Limb 3 and 4 long from the hip at (0, 0) to an end at (0, 5): a right
// triangle; the angle opposite the lower bone is asin(4/5), the one opposite
// the upper bone asin(3/5).
TEST(BipedTest, TwoBoneSolveOfARightTriangle) {
  CBipedJoint upper("U", 0), lower("L", 0), end("E", 0);
  CBipedLimb limb("Limb", &upper, &lower);
  limb.SetRestShape(0, 3, 0, 7);
  EXPECT_FLOAT_EQ(limb.length1, 3);
  EXPECT_FLOAT_EQ(limb.length2, 4);
  end.u = 0;
  end.v = 5;
  limb.SolveTwoBone(0, 0, end);
  const double r = std::atan2(0.0, -5.0);
  EXPECT_NEAR(upper.angle, r - std::asin(0.8), 1e-5);
  EXPECT_NEAR(lower.angle, r + std::asin(0.6), 1e-5);
  EXPECT_NEAR(lower.u, 3 * std::sin(r - std::asin(0.8)), 1e-5);
  EXPECT_NEAR(lower.v, 3 * std::cos(r - std::asin(0.8)), 1e-5);
  EXPECT_FLOAT_EQ(upper.u, 0);
  EXPECT_FLOAT_EQ(upper.v, 0);
}

TEST(BipedTest, TargetsOutOfReachStraightenOrFoldTheLimb) {
  CBipedJoint upper("U", 0), lower("L", 0), end("E", 0);
  CBipedLimb limb("Limb", &upper, &lower);
  limb.SetRestShape(0, 3, 0, 7);
  struct Case {
    float endV;
    double bend;  // lower angle minus upper angle, up to sign
  };
  for (const Case& c : {Case{100, 0}, Case{0.5f, kPi}, Case{0, kPi}}) {
    end.u = 0;
    end.v = c.endV;
    limb.SolveTwoBone(0, 0, end);
    EXPECT_NEAR(std::fabs(lower.angle - upper.angle), c.bend, 1e-3) << c.endV;
    EXPECT_TRUE(std::isfinite(lower.u) && std::isfinite(lower.v));
  }
}

TEST(BipedTest, MeasuringTakesLengthsAndRestAnglesFromHeadPoints) {
  CBipedJoint upper("U", 0), lower("L", 0), end("E", 0);
  CBipedLimb limb("Limb", &upper, &lower);
  upper.headPoint = CVec3(9, 10, 0);
  lower.headPoint = CVec3(-4, 5, 0);  // x is not read
  end.headPoint = CVec3(0, 0, 3);
  limb.Measure(end);
  EXPECT_FLOAT_EQ(limb.length1, 5);
  EXPECT_NEAR(limb.length2, std::sqrt(34.0), 1e-5);
  EXPECT_NEAR(limb.upperRestAngle, 0, 1e-7);
  EXPECT_NEAR(limb.lowerRestAngle, std::atan2(-3.0, 5.0), 1e-6);
  EXPECT_NEAR(limb.totalLength, 5 + std::sqrt(34.0), 1e-5);
}

TEST(BipedTest, FrameZeroAndFrameNPoseAlikeAndFractionsAreTruncated) {
  CBipedSkeleton s;
  s.cycle->PoseAtFrame(0);
  const auto zero = Snapshot(s);
  s.cycle->PoseAtFrame(32);
  ExpectSame(zero, Snapshot(s), 1e-4f);
  s.cycle->PoseAtFrame(5);
  const auto five = Snapshot(s);
  s.cycle->PoseAtFrame(5.9f);
  ExpectSame(five, Snapshot(s), 0);
  // The same frame twice gives the same pose.
  s.cycle->PoseAtFrame(13);
  const auto first = Snapshot(s);
  s.cycle->PoseAtFrame(5);
  s.cycle->PoseAtFrame(13);
  ExpectSame(first, Snapshot(s), 0);
}

TEST(BipedTest, LeftFootIsHalfACycleBehindTheRightFoot) {
  CBipedSkeleton s;
  for (int f = 0; f < 32; f += 3) {
    s.cycle->PoseAtFrame(static_cast<float>(f));
    const float u = s.footR->u, v = s.footR->v, a = s.footR->angle, toe = s.toeR->angle;
    s.cycle->PoseAtFrame(static_cast<float>(f + 16));
    EXPECT_NEAR(s.footL->u, u, 1e-4f) << f;
    EXPECT_NEAR(s.footL->v, v, 1e-4f) << f;
    EXPECT_NEAR(s.footL->angle, a, 1e-6f) << f;
    EXPECT_NEAR(s.toeL->angle, toe, 1e-6f) << f;
  }
}

// Hand-computed values of frame 0 of the template: the foot at the start of
// the heel lift, the bob and the hip yaw at their phases.
TEST(BipedTest, FrameZeroOfTheTemplate) {
  CBipedSkeleton s;
  s.cycle->PoseAtFrame(0);
  // x = 0: stance, g = (1 - p5) / s = 1, ground point l = (0.65 - 1) 160 - 5.
  const double l = (0.65 - 1) * 160 - 5;
  EXPECT_NEAR(s.footR->u, -l, 1e-4);
  EXPECT_NEAR(s.footR->v, 0, 1e-5);
  EXPECT_NEAR(s.footR->angle, 0, 1e-7);
  EXPECT_NEAR(s.toeR->u, l + 22, 1e-4);
  const double s4 = 4 * kPi * (0 - 0.375);
  EXPECT_NEAR(s.torso->v, -100 - std::cos(s4), 1e-4);
  EXPECT_NEAR(s.torso->u, std::sin(s4), 1e-5);
  EXPECT_NEAR(s.hips->yaw, 0.1309, 1e-6);
  EXPECT_NEAR(s.shoulders->yaw, -0.6 * 0.1309, 1e-6);
  EXPECT_NEAR(s.headJoint->angle, 0.25 * 0.1309, 1e-6);
  // Relative angles follow the template's parents.
  EXPECT_FLOAT_EQ(s.FindJoint("LegRB")->relativeAngle, s.FindJoint("LegRB")->angle - s.FindJoint("LegRT")->angle);
  EXPECT_FLOAT_EQ(s.torso->relativeAngle, s.torso->angle);
  // The right arm swings with half the amplitude of the left.
  const double c = 1 - 0.46875;
  const double d = 0.5 - 0.5 * std::cos(kPi * (c / 0.6));
  EXPECT_NEAR(s.FindJoint("ArmRT")->angle, (d * kPi / 6 - (1 - d) * kPi / 6) * 0.5, 1e-5);
}

// Bones all at one point: the measured limbs have no length, yet every pose
// is finite.
TEST(BipedTest, ZeroLengthBonesGiveAFinitePose) {
  CBipedSkeleton s;
  s.Refit([](const std::string&, CVec3& head, CVec3& tail) {
    head = tail = CVec3(1, 1, 1);
    return true;
  });
  EXPECT_FLOAT_EQ(s.legL->totalLength, 0);
  EXPECT_FLOAT_EQ(s.cycle->S, 1.2f);
  EXPECT_FLOAT_EQ(s.torso->rest[1], 1);
  for (float f : {0.0f, 7.0f, 20.0f, -3.0f, 1e9f, NAN}) {
    s.cycle->PoseAtFrame(f);
    for (auto& j : s.joints) {
      EXPECT_TRUE(std::isfinite(j->u) && std::isfinite(j->v) && std::isfinite(j->angle)) << j->name << " " << f;
      EXPECT_TRUE(std::isfinite(j->relativeAngle)) << j->name;
    }
  }
}

TEST(BipedTest, AdvancingWrapsIntoTheCycle) {
  CBipedSkeleton s;
  s.cycle->Advance(1.5f);  // 36 frames: frame 4
  EXPECT_NEAR(s.cycle->frameAccumulator, 4, 1e-4);
  const auto advanced = Snapshot(s);
  s.cycle->PoseAtFrame(4);
  ExpectSame(advanced, Snapshot(s), 0);
  EXPECT_NEAR(s.cycle->WalkingSpeed(), 160 / (0.53125 * 32 / 24), 1e-3);
}

// There is one template for the process: what is done to it through one
// call is there at the next, and it starts as the full template.
TEST(BipedTest, TheProcessWideTemplateIsOneAndKeepsWhatIsDoneToIt) {
  {
    CBipedSkeleton& biped = GetBiped();
    ASSERT_EQ(biped.joints.size(), 18u);
    EXPECT_NEAR(biped.legL->length1, 55.2268f, 1e-3f);
    biped.Refit([](const std::string& name, CVec3& head, CVec3& tail) {
      if (name != "Hips") return false;
      head = CVec3(0, 42, 0);
      tail = CVec3(0, 50, 0);
      return true;
    });
    biped.cycle->PoseAtFrame(9);
  }
  CBipedSkeleton& again = GetBiped();
  EXPECT_FLOAT_EQ(again.hips->rest[1], 42) << "the refit was lost";
  EXPECT_FLOAT_EQ(again.cycle->S, 1.2f);
  const auto posed = Snapshot(again);
  CBipedSkeleton fresh;
  fresh.cycle->PoseAtFrame(9);
  EXPECT_NE(fresh.hips->rest[1], again.hips->rest[1]);
  again.cycle->PoseAtFrame(9);
  ExpectSame(posed, Snapshot(again), 0);
}

}  // namespace
