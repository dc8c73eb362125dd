/*
 * Checks the fitting of planes, spheres and quadrics to mesh points, the models built from a few
 * sample points, and the projection onto a quadric. The fits draw random samples, so the fixture
 * installs a seeded source before each test to make results repeatable. A fit moves points towards
 * the fitted surface; with the mask active, the weight decides which points take part and how far
 * they move.
 */
#include "MeshTestUtil.h"
#include "mesh/QuadricSurface.h"
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {
// A seeded sample source in the C runtime's range.
FitRandomSource Seeded(uint32_t seed)
{
    // The generator sits behind a shared pointer, so copies of the returned function continue one
    // sequence instead of each replaying it.
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng]() { return int((*rng)() & 0x7FFF); };
}

// Adds n points and no faces, spread along a spiral. The half step keeps y strictly between -1 and
// 1 (for n = 40 from 0.975 to -0.975), so the square root stays real and no point falls on a pole.
void FibonacciSphere(QuadMesh& m, int n, const CVec3& centre, float radius)
{
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        float y = 1 - 2 * (i + 0.5f) / n, r = std::sqrt(1 - y * y), a = golden * i;
        m.AddPoint(centre + CVec3(std::cos(a) * r, y, std::sin(a) * r) * radius);
    }
}

class Fit : public ::testing::Test
{
protected:
    void SetUp() override { mesh.SetFitRandom(Seeded(12345)); }
    QuadMesh mesh;
};
} // namespace

TEST_F(Fit, PlaneLeavesAPlanarSetAndPullsAMaskedOutlier)
{
    MakeGrid(mesh, 4, 4);
    mesh.FitPlane();
    for (int i = 0; i < mesh.VertexCount(); ++i)
        ASSERT_NEAR(mesh.m_Points[i].pos.z, 0.0f, 1e-6f);
    mesh.m_MaskActive = 1;
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].mask = 1;
    // Point 12 is the centre of the 5 x 5 points. At weight 0.5 it goes halfway from z = 1 to the
    // plane, to 0.5; this also shows that the outlier did not tilt or lift the plane.
    mesh.m_Points[12].pos.z = 1;
    mesh.m_Points[12].mask = 0.5f;
    mesh.FitPlane();
    EXPECT_NEAR(mesh.m_Points[12].pos.z, 0.5f, 1e-5f);
    EXPECT_NEAR(mesh.m_Points[0].pos.z, 0.0f, 1e-5f);
}

TEST_F(Fit, FewerThanNineCandidatesDoNothing)
{
    MakeGrid(mesh, 4, 4);
    // Uneven heights, so that any fit that did run would visibly move points.
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].pos.z = float(i % 3);
    mesh.m_MaskActive = 1;
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].mask = i < 8 ? 1.0f : 0.1f; // 0.1 is not above 0.1
    QuadMesh before = mesh;
    mesh.FitPlane();
    mesh.FitSphere();
    mesh.FitQuadric();
    for (int i = 0; i < mesh.VertexCount(); ++i)
        ASSERT_EQ(mesh.m_Points[i].pos, before.m_Points[i].pos);
    // With too few candidates the vector falls back to the y axis.
    EXPECT_EQ(mesh.FitVector(), CVec3(0, 1, 0));
}

TEST_F(Fit, PlaneThroughTheOriginIsFoundWhateverTheNormalsSign)
{
    // Planes through the origin come with either sign of normal; their
    // average must not become a zero plane that fits everything.
    MakeGrid(mesh, 4, 4);
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].pos.x -= 2;
    mesh.m_Points[3].pos.z = 2;
    mesh.m_Points[21].pos.z = -1;
    // The mask is off, so both outliers land on the plane instead of part of the way.
    mesh.FitPlane();
    EXPECT_NEAR(mesh.m_Points[3].pos.z, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.m_Points[21].pos.z, 0.0f, 1e-5f);
}

TEST_F(Fit, VectorIsThePlaneNormal)
{
    MakeGrid(mesh, 3, 3);
    CVec3 n = mesh.FitVector();
    // The normal may come out with either sign, so only its size along z is compared.
    EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-6f);
    EXPECT_NEAR(n.x, 0.0f, 1e-6f);
}

TEST_F(Fit, PlaneOrthoPicksTheFlattestAxisAndTheWeightedMean)
{
    MakeGrid(mesh, 3, 3);
    // The heights spread over 0.2 while x and y spread over 3, so z is the flattest axis and the
    // only coordinate that changes.
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].pos.z = (i % 2) ? 0.1f : -0.1f;
    mesh.m_MaskActive = 1;
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].mask = 1;
    mesh.m_Points[0].mask = 0; // weight 0: left where it is
    mesh.FitPlaneOrtho();
    // 15 weighted points: 8 at +0.1 (odd indices), 7 at -0.1.
    float mean = (8 * 0.1f - 7 * 0.1f) / 15;
    EXPECT_NEAR(mesh.m_Points[5].pos.z, mean, 1e-6f);
    EXPECT_NEAR(mesh.m_Points[6].pos.z, mean, 1e-6f);
    EXPECT_EQ(mesh.m_Points[0].pos.z, -0.1f);
    EXPECT_EQ(mesh.m_Points[5].pos.x, 1.0f);
}

TEST_F(Fit, PlaneOrthoNeedsATotalWeightOfOne)
{
    MakeGrid(mesh, 2, 2);
    mesh.m_Points[4].pos.z = 1;
    mesh.m_MaskActive = 1;
    // Nine points at 0.1 stay just below the required total of 1, so the raised centre point must
    // keep its height.
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].mask = 0.1f; // total 0.9
    mesh.FitPlaneOrtho();
    EXPECT_EQ(mesh.m_Points[4].pos.z, 1.0f);
}

TEST_F(Fit, SpherePullsAnOutlierOntoTheSphere)
{
    const CVec3 centre(1, 2, 3);
    FibonacciSphere(mesh, 40, centre, 2.0f);
    // Push one point from distance 2 to 2.2. Its weight is 1, so the fit should bring it all the
    // way back.
    mesh.m_Points[7].pos = centre + (mesh.m_Points[7].pos - centre) * 1.1f;
    mesh.m_MaskActive = 1;
    for (int i = 0; i < mesh.VertexCount(); ++i)
        mesh.m_Points[i].mask = 1;
    mesh.FitSphere();
    CVec3 d = mesh.m_Points[7].pos - centre;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 2.0f, 2e-3f);
}

TEST_F(Fit, SphereModelRejectsCoplanarPoints)
{
    // Four points in one plane do not determine a sphere. The second set lies on the unit sphere
    // around the origin.
    const CVec3 flat[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    float out[4];
    EXPECT_FALSE(SphereModelFromPoints(out, flat, 4));
    const CVec3 round[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ASSERT_TRUE(SphereModelFromPoints(out, round, 4));
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[3], 1.0f, 1e-6f);
}

TEST_F(Fit, PlaneModelOffsetIsNeverNegativeAndCollinearFails)
{
    const CVec3 p[3] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}; // z = 2, normal (0, 0, 1)
    float out[4];
    ASSERT_TRUE(PlaneModelFromPoints(out, p, 3));
    // The model satisfies normal · p + offset = 0. The normal (0, 0, 1) would need an offset of -2
    // here, so the whole model is negated to (0, 0, -1) with offset 2.
    EXPECT_FLOAT_EQ(out[2], -1.0f);
    EXPECT_FLOAT_EQ(out[3], 2.0f);
    const CVec3 line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    EXPECT_FALSE(PlaneModelFromPoints(out, line, 3));
}

TEST_F(Fit, QuadricPullsAnOutlierAndSurvivesMoreSamplesThanCandidates)
{
    FibonacciSphere(mesh, 40, CVec3(0, 0, 0), 1.0f);
    mesh.m_Points[3].pos = mesh.m_Points[3].pos * 1.05f;
    mesh.FitQuadric();
    CVec3 p = mesh.m_Points[3].pos;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-2f);

    // 300 vertices ask for 64 samples while only 20 are masked.
    QuadMesh big;
    big.SetFitRandom(Seeded(3));
    FibonacciSphere(big, 300, CVec3(0, 0, 0), 1.0f);
    big.m_MaskActive = 1;
    for (int i = 0; i < 300; ++i)
        big.m_Points[i].mask = i < 20 ? 1.0f : 0.0f;
    big.FitQuadric();
    // The case checks only that the fit ends with finite positions, not how close they are to the
    // sphere.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(std::isfinite(big.m_Points[i].pos.x));
}

TEST_F(Fit, TheSameSeedGivesTheSameFit)
{
    FibonacciSphere(mesh, 30, CVec3(0, 0, 0), 1.0f);
    for (int i = 0; i < 30; i += 4)
        mesh.m_Points[i].pos = mesh.m_Points[i].pos * 1.2f;
    QuadMesh other = mesh;
    // The second mesh needs its own generator at the same starting state; sharing one would let
    // the first fit use up numbers and the exact comparison below would fail.
    other.SetFitRandom(Seeded(12345));
    mesh.FitSphere();
    other.FitSphere();
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(mesh.m_Points[i].pos, other.m_Points[i].pos);
}

// Far points on spheres of several radii land on the near side of the
// sphere, on the ray from the centre through the point.
TEST(QuadricProject, FarPointsReachTheSphereAlongTheirOwnDirection)
{
    // All four have length 1, so d * radius is the exact point expected on the sphere.
    const CVec3 directions[] = {CVec3(1, 0, 0), CVec3(0, -1, 0), CVec3(0.6f, 0, 0.8f), CVec3(-0.48f, 0.6f, -0.64f)};
    for (float radius : {0.5f, 1.0f, 3.0f, 40.0f}) {
        QuadricSurface sphere;
        // No fit has run, so the surface is marked valid and its coefficients are set by hand: x,
        // y and z squared, each over the radius squared, sum to 1 on the sphere.
        sphere.valid = 1;
        sphere.c[0] = sphere.c[1] = sphere.c[2] = 1.0 / (double(radius) * radius);
        for (const CVec3& d : directions) {
            // Distances are multiples of the radius: the farthest start is 4000 from the centre,
            // for radius 40. The tolerance scales with the radius too.
            for (float distance : {1.5f, 10.0f, 100.0f}) {
                const CVec3 far = d * (radius * distance);
                const CVec3 p = sphere.Project(far);
                SCOPED_TRACE(testing::Message() << "radius " << radius << " distance " << distance);
                EXPECT_NEAR(p.x, d.x * radius, 1e-4f * radius);
                EXPECT_NEAR(p.y, d.y * radius, 1e-4f * radius);
                EXPECT_NEAR(p.z, d.z * radius, 1e-4f * radius);
            }
        }
    }
}
