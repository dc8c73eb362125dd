// Backdrop planes, 3D locate targets and the fitting of a backdrop to the
// camera that took its picture. The pictures here are made by a known
// camera: its 2D targets are where rays from its eye through the 3D targets
// meet its plane, so a fit that works finds that camera again.
#include <cmath>

#include "MiscTestSupport.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"
#include "render/CBackdrop.h"
#include "render/LocateTargets.h"

namespace {

float Dist(const CVec3& a, const CVec3& b) { return (a - b).Length(); }

class BackdropFitTest : public MiscFixture {
 protected:
  BackdropFitTest() { ResetTargets3D(); }
  ~BackdropFitTest() override {
    misc.DeleteBackdrops();
    ResetTargets3D();
  }

  // A camera at `eye` with the given angles; its plane from UpdatePlane.
  static CBackdrop Camera(const CVec3& eye, const CVec3& angles, float scale = 1.5f) {
    CBackdrop b;
    b.eye = eye;
    b.angles = angles;
    b.scale = scale;
    b.UpdatePlane();
    return b;
  }

  // Eight 3D targets, not on one plane, around a point `depth` behind the
  // world origin, and the 2D targets the known camera sees them at. Targets
  // far behind the picture plane make a pan only half undo a move of the
  // eye, so a search that carries one trial's pan into the next goes astray.
  static void PlaceTargets(CBackdrop& truth, float depth = 0, float size = 1) {
    const CVec3 points[8] = {{-1, -1, -1}, {1, -1, 0.5f}, {-1, 1, 0.3f}, {1, 1, -0.7f},
                             {0, 0, 1},    {0.5f, -0.2f, -1}, {-0.6f, 0.4f, 0}, {0.2f, 0.8f, 0.9f}};
    for (int i = 0; i < 8; ++i) {
      const CVec3 p = points[i] * size + CVec3(0, 0, depth);
      LocateTargets3D()[i] = p;
      truth.SetTarget(truth.eye, p, i);
    }
    truth.PrepareTargets();
  }
  static CBackdrop FarTruth() {
    CBackdrop truth = Camera({1, 0.5f, -6}, {0.1f, -0.15f, 0});
    PlaceTargets(truth, 6, 1.5f);
    return truth;
  }
};

TEST_F(BackdropFitTest, UpdatePlaneFromEyeAndAngles) {
  struct Case {
    CVec3 eye;
    CVec3 angles;
    CVec3 eyeAfter;
    CVec3 normal;
    CVec3 centre;
  };
  const float tiltY = std::atan2(0.6f, 0.8f);
  const Case cases[] = {
      {{0, 0, -20}, {0, 0, 0}, {0, 0, -20}, {0, 0, 1}, {0, 0, 0}},
      // The eye is clamped to 20 per axis, the distance to 30.
      {{0, 0, -50}, {0, 0, 0}, {0, 0, -20}, {0, 0, 1}, {0, 0, 0}},
      {{0, 0, -20}, {0, tiltY, 0}, {0, 0, -20}, {0.6f, 0, 0.8f}, {9.6f, 0, -7.2f}},
      // The centre is clamped too.
      {{20, 20, -20}, {0, 0, 0}, {20, 20, -20}, {0, 0, 1}, {20, 20, 0}},
  };
  for (const Case& c : cases) {
    CBackdrop b = Camera(c.eye, c.angles);
    EXPECT_LT(Dist(b.eye, c.eyeAfter), 1e-5f);
    EXPECT_LT(Dist(b.normal, c.normal), 1e-5f);
    EXPECT_LT(Dist(b.centre, c.centre), 1e-4f);
    EXPECT_LT(std::fabs(Dot(b.up, b.normal)), 1e-6f);
    EXPECT_LT(std::fabs(Dot(b.right, b.normal)), 1e-6f);
  }
  CBackdrop plain = Camera({0, 0, -20}, {0, 0, 0});
  EXPECT_LT(Dist(plain.up, CVec3(0, 1, 0)), 1e-6f);
  EXPECT_LT(Dist(plain.right, CVec3(-1, 0, 0)), 1e-6f);
}

TEST_F(BackdropFitTest, AnglesFromNormalGiveTheNormalBack) {
  const CVec3 normals[] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0.3f, -0.5f, 0.81240385f}, {0, 1, 0}, {-0.7f, 0.1f, -0.7f}};
  for (CVec3 n : normals) {
    n.Normalise();
    float a[3];
    AnglesFromNormal(a, CVec3(0, 1, 0), CVec3(-1, 0, 0), n);
    EXPECT_EQ(a[2], 0);
    CBackdrop b = Camera({0, 0, 0}, {a[0], a[1], a[2]});
    EXPECT_LT(Dist(b.normal, n), 1e-5f) << n.x << "," << n.y << "," << n.z;
  }
}

TEST_F(BackdropFitTest, PlaneCoordinatesInvertPlanePoints) {
  CBackdrop b = Camera({1, 2, -10}, {0.2f, -0.4f, 0.1f}, 2.5f);
  b.offset = CVec2(0.3f, -0.7f);
  const CVec2 uv(0.4f, -0.9f);
  const CVec2 back = b.PlaneCoordinates(b.PlanePoint(uv));
  EXPECT_NEAR(back.x, uv.x, 1e-5f);
  EXPECT_NEAR(back.y, uv.y, 1e-5f);
  // A 2D target set by a ray lands on the ray's hit.
  const CVec3 p = b.PlanePoint(uv);
  b.SetTarget(CVec3(0, 0, -30), p + (p - CVec3(0, 0, -30)) * 0.5f, 6);
  EXPECT_LT(Dist(b.TargetPoint(6), p), 1e-4f);
}

TEST_F(BackdropFitTest, ScaleMessageKeepsTargetValues) {
  CBackdrop b = Camera({0, 0, -20}, {0, 0, 0}, 1);
  b.targets[2] = CVec2(0.5f, 0.5f);
  const CVec3 before = b.TargetPoint(2);
  b.OnMessage("Scale", "2");
  EXPECT_EQ(b.scale, 2);
  EXPECT_EQ(b.targets[2], CVec2(0.5f, 0.5f));
  EXPECT_LT(Dist(b.TargetPoint(2), CVec3(before.x * 2, before.y * 2, before.z)), 1e-5f);
  for (const char* bad : {"0", "-1", "x", ""}) {
    b.OnMessage("Scale", bad);
    EXPECT_EQ(b.scale, 2) << bad;
  }
  b.OnMessage("Move", "1,2,3");
  EXPECT_EQ(b.eye, CVec3(1, 2, -17));
  EXPECT_EQ(b.centre, CVec3(1, 2, 3));
}

TEST_F(BackdropFitTest, SetTarget3DPlacesRefinesAndMirrors) {
  // First ray sets the point; a second ray moves it to the point of that ray
  // nearest to it.
  SetTarget3D(CVec3(0, 0, -10), CVec3(1, 0, 0), 4);
  EXPECT_EQ(LocateTargets3D()[4], CVec3(1, 0, 0));
  SetTarget3D(CVec3(10, 0, 0), CVec3(0, 0.5f, 0), 4);
  const CVec3 t = LocateTargets3D()[4];
  const SRay second(CVec3(10, 0, 0), CVec3(-10, 0.5f, 0));
  EXPECT_LT(DistancePointToLine(second, t), 1e-4f);
  EXPECT_LT(Dot(t - CVec3(1, 0, 0), second.dir), 1e-4f);

  struct Case {
    int index;
    int partner;
    CVec3 stored;
    CVec3 partnerValue;
  };
  const Case cases[] = {
      {13, -1, {0, 2, 3}, {}},
      {23, 33, {1, 2, 3}, {-1, 2, 3}},
      {35, 25, {1, 2, 3}, {-1, 2, 3}},
  };
  for (const Case& c : cases) {
    SetTarget3D(CVec3(0, 0, -10), CVec3(1, 2, 3), c.index);
    EXPECT_EQ(LocateTargets3D()[c.index], c.stored) << c.index;
    if (c.partner >= 0) {
      EXPECT_EQ(LocateTargets3D()[c.partner], c.partnerValue) << c.index;
    }
  }
  // Indices outside the table change nothing.
  ResetTargets3D();
  for (int bad : {-1, 40, 1000}) SetTarget3D(CVec3(0, 0, -10), CVec3(1, 2, 3), bad);
  for (int i = 0; i < kLocateTargetCount; ++i) EXPECT_FALSE(IsTarget3DSet(i));
}

TEST_F(BackdropFitTest, PickTarget3DFindsTheNearestWithinReach) {
  EXPECT_EQ(PickTarget3D(CVec3(0, 0, -10), CVec3(0, 0, 1)), -1);  // nothing set
  LocateTargets3D()[5] = CVec3(0.05f, 0, 0);
  LocateTargets3D()[9] = CVec3(0, 0.05f, 3);
  LocateTargets3D()[2] = CVec3(0.02f, 0, 1);
  EXPECT_EQ(PickTarget3D(CVec3(0, 0, -10), CVec3(0, 0, 2)), 2);
  LocateTargets3D()[2] = CVec3(0.5f, 0, 1);
  // 5 and 9 are equally near: the lower index wins.
  EXPECT_EQ(PickTarget3D(CVec3(0, 0, -10), CVec3(0, 0, 1)), 5);
  EXPECT_EQ(PickTarget3D(CVec3(0.2f, 0, -10), CVec3(0, 0, 1)), -1);
}

TEST_F(BackdropFitTest, RefineTarget3DTriangulatesFromTwoBackdrops) {
  const CVec3 p(0.4f, -0.3f, 0.5f);
  CBackdrop* a = new CBackdrop(Camera({0, 0, -12}, {0, 0, 0}));
  CBackdrop* b = new CBackdrop(Camera({6, 1, -10}, {0.05f, -0.5f, 0}));
  misc.GetBackdrops() = {a, b};
  a->SetTarget(a->eye, p, 3);
  b->SetTarget(b->eye, p, 3);
  RefineTarget3D(3);
  EXPECT_LT(Dist(LocateTargets3D()[3], p), 1e-3f);

  // Mirror pairs: the partner becomes the mean of its old place and the
  // mirror image of the refined target.
  a->SetTarget(a->eye, p, 21);
  b->SetTarget(b->eye, p, 21);
  LocateTargets3D()[31] = CVec3(-0.2f, -0.3f, 0.7f);
  RefineTarget3D(21);
  EXPECT_LT(Dist(LocateTargets3D()[21], p), 1e-3f);
  EXPECT_LT(Dist(LocateTargets3D()[31], CVec3(-0.3f, -0.3f, 0.6f)), 1e-3f);

  // An unset partner takes the mirror image alone, not a mean with the
  // unset value.
  a->SetTarget(a->eye, p, 35);
  b->SetTarget(b->eye, p, 35);
  RefineTarget3D(35);
  EXPECT_LT(Dist(LocateTargets3D()[25], CVec3(-p.x, p.y, p.z)), 1e-3f);

  // Without a second backdrop that saw it, nothing changes.
  LocateTargets3D()[6] = CVec3(9, 9, 9);
  a->SetTarget(a->eye, p, 6);
  RefineTarget3D(6);
  EXPECT_EQ(LocateTargets3D()[6], CVec3(9, 9, 9));
}

TEST_F(BackdropFitTest, FitErrorAndPanWithoutPairs) {
  CBackdrop b = Camera({0, 0, -20}, {0, 0, 0});
  EXPECT_EQ(b.FitError(), 0);
  const CBackdrop before = b;
  b.LocateParameter("Pan");
  EXPECT_EQ(b.eye, before.eye);
  EXPECT_EQ(b.centre, before.centre);
}

TEST_F(BackdropFitTest, PanWithOnePairMovesByTheHitDifference) {
  CBackdrop b = Camera({0, 0, -20}, {0, 0, 0});
  b.targets[0] = CVec2(0.5f, 0.25f);
  LocateTargets3D()[0] = CVec3(1, -1, 5);
  b.PrepareTargets();
  CVec3 hit;
  ASSERT_TRUE(IntersectRayPlane(SRay(b.eye, LocateTargets3D()[0] - b.eye), b.centre, b.normal, &hit));
  const CVec3 d = hit - b.TargetPoint(0);
  const CBackdrop before = b;
  b.FitPan();
  EXPECT_LT(Dist(b.eye, before.eye + d), 1e-5f);
  EXPECT_LT(Dist(b.centre, before.centre + d), 1e-5f);
}

TEST_F(BackdropFitTest, LowerCaseParameterWordFitsNothing) {
  CBackdrop truth = Camera({2, 1, -12}, {0.1f, -0.15f, 0});
  PlaceTargets(truth);
  CBackdrop b = truth;
  b.angles = CVec3(0.3f, 0.2f, 0);
  b.eye = CVec3(2, 1, -12);
  CBackdrop expected = b;
  expected.UpdatePlane();
  b.LocateParameter("rot");
  EXPECT_EQ(b.angles, expected.angles);
  EXPECT_EQ(b.eye, expected.eye);
  EXPECT_EQ(b.normal, expected.normal);
}

// A picture's offset off by a value the search can reach exactly: the
// search finds it, and the eye stays where the known camera was (every
// candidate starts from the backdrop as it was).
TEST_F(BackdropFitTest, OffsetSearchFindsTheKnownCamera) {
  const CBackdrop truth = FarTruth();
  ASSERT_LT(truth.FitError(), 1e-5f);
  CBackdrop b = truth;
  b.offset.x += 0.125f;  // (-0.5)^3 away
  b.offset.y -= 0.001f;  // (0.1)^3 away
  ASSERT_GT(b.FitError(), 0.05f);
  b.LocateParameter("Ofs");
  EXPECT_LT(b.FitError(), 1e-5f);
  EXPECT_NEAR(b.offset.x, truth.offset.x, 1e-5f);
  EXPECT_NEAR(b.offset.y, truth.offset.y, 1e-5f);
  EXPECT_LT(Dist(b.eye, truth.eye), 1e-4f);
}

// The scale search pans its trials, not the backdrop: from the known camera
// with a wrong scale the eye stays put and the scale comes back close (the
// last step blends 85 % of the way).
TEST_F(BackdropFitTest, ScaleSearchKeepsTheEyeAndFindsTheScale) {
  const CBackdrop truth = FarTruth();
  CBackdrop b = truth;
  b.scale *= 1.4f;
  const float start = b.FitError();
  b.LocateParameter("Scale");
  EXPECT_LT(std::fabs(b.scale - truth.scale), 0.2f * 0.4f * truth.scale);
  EXPECT_LT(b.FitError(), 0.2f * start);
  EXPECT_LT(Dist(b.eye, truth.eye), 1e-3f);
}

// The distance search from eyes too near or too far (and off to the side):
// two runs bring the eye close to the known one.
TEST_F(BackdropFitTest, DistanceSearchApproachesTheKnownEye) {
  const CBackdrop truth = FarTruth();
  for (float k : {-2.0f, 2.0f, 4.0f}) {
    CBackdrop b = truth;
    b.eye = truth.eye - truth.normal * k + truth.right * 0.5f;
    b.UpdatePlane();
    const float start = b.FitError();
    b.LocateParameter("Dist");
    b.LocateParameter("Dist");
    EXPECT_LT(b.FitError(), 0.45f * start) << k;
    EXPECT_LT(Dist(b.eye, truth.eye), 0.5f) << k;
  }
}

TEST_F(BackdropFitTest, LocateAllFromAFreshPlaneFindsTheKnownCamera) {
  CBackdrop truth = Camera({3, 2, -11}, {0.15f, -0.25f, 0});
  PlaceTargets(truth);
  // The user's starting point: the default plane, the picture's targets.
  CBackdrop b = Camera({0, 0, -10}, {0, 0, 0}, truth.scale);
  for (int i = 0; i < 8; ++i) b.targets[i] = truth.targets[i];
  const float start = b.FitError();
  ASSERT_GT(start, 0.1f);
  b.LocateAll();
  EXPECT_LT(b.FitError(), 0.1f * start);
  EXPECT_LT(Dist(b.normal, truth.normal), 0.1f);
}

}  // namespace
