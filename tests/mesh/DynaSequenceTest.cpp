// Random sequences of topology edits, with every invariant checked after each.
#include "DynaTestUtil.h"
#include "foundation/VecMath.h"
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {
// The key is minus one minus the squared length, so a longer edge gets a smaller key: length 1
// gives -2 and length 2 gives -5. EdgeHeap keeps smaller keys nearer its root, as CheckDyna
// verifies, which puts the longest edge first. The end of the edge is read as the origin of the
// twin, so h must be a live half-edge.
float LongestFirst(DynaMesh* m, int32_t h)
{
    return -1.0f - DistanceSquared(m->V(m->H(h).origin).pos, m->V(m->H(m->H(h).twin).origin).pos);
}
// The choice goes by half-edge index, not by edge: half-edge 3 answers 1 while a twin numbered 4
// answers 0.
float EveryThirdEdge(DynaMesh*, int32_t h) { return h % 3 == 0 ? 1.0f : 0.0f; }

// Holds the points p with Dot(p, n) = d. With n of unit length, PlaneField is the signed distance,
// negative on the side n points away from.
struct Plane
{
    CVec3 n;
    float d;
};
// PlaneField takes only a point, so the plane reaches it through this variable, which has to be
// set before each Slice(PlaneField).
Plane s_Plane;
float PlaneField(const CVec3& p) { return Dot(p, s_Plane.n) - s_Plane.d; }

// Applies one random edit per step and checks the mesh after each. The ASSERT returns from this
// function alone, so the caller still goes on to its next case.
void RunSequence(DynaMesh& m, uint32_t seed, int steps)
{
    std::mt19937 rng(seed);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int step = 0; step < steps; ++step) {
        int op = int(rng() % 10);
        std::string what;
        // The random number for op is already drawn here, so the override replaces the edit
        // without shifting the draw that chose it.
        if (m.FaceCount() < 8)
            op = 0; // too small to cut further: grow it
        switch (op) {
        case 0:
            what = "refine";
            m.RefineEdges(LongestFirst, uni(5, 60), nullptr);
            break;
        case 1:
            what = "split";
            m.SplitEdges(EveryThirdEdge);
            break;
        case 2:
            what = "flip";
            m.ComputeNormals(nullptr, true);
            m.MarkAllDirty();
            m.DelaunayFlip();
            break;
        case 3:
            what = "reduce";
            m.Reduce(int(uni(30, 95)));
            break;
        case 4: {
            what = "slice";
            CVec3 n(uni(-1, 1), uni(-1, 1), uni(-1, 1));
            // A very short vector gives a poor direction once divided by its length: (0.05, 0.02,
            // 0.01) has length 0.055, so the y axis is used instead.
            if (n.Length() < 0.1f)
                n = CVec3(0, 1, 0);
            s_Plane = Plane{n / n.Length(), uni(-0.5f, 0.5f)};
            m.Slice(PlaneField);
            break;
        }
        case 5:
            what = "cap";
            // Slice leaves the mask switched on, so it is switched off here to keep weights from
            // an earlier step out of the capping.
            m.m_MaskActive = 0;
            m.CapHoles();
            break;
        case 6:
            what = "join";
            m.m_MaskActive = 0;
            m.JoinHoles();
            break;
        case 7: {
            what = "delete";
            m.m_MaskActive = 0;
            m.EnableMask();
            CVec3 c(uni(-1, 1), uni(-1, 1), uni(-1, 1));
            float r = uni(0.1f, 0.6f);
            // Overwrites the weight of every vertex, so nothing left from an earlier slice decides
            // what is deleted. The ball may miss the mesh and mask nothing.
            for (int32_t i = 0; i < m.VertexCount(); ++i)
                m.V(i).mask = Distance(m.V(i).pos, c) < r ? 1.0f : 0.0f;
            m.DeleteMasked();
            break;
        }
        case 8: {
            what = "divide";
            // An existing index is reused instead of rebuilt, so the query also depends on earlier
            // edits having kept it up to date.
            if (!m.SpatialIndex())
                m.RebuildSpatialIndex();
            CVec3 c(uni(-1, 1), uni(-1, 1), uni(-1, 1));
            m.MarkFacesByVisitor(m.SphereQuery(c, 0.5f));
            m.DivideSphere(c, 0.5f, 0.1f);
            break;
        }
        default:
            what = "relax and fair";
            m.ComputeNormals(nullptr, true);
            // Relax moves only flagged vertices, so without this the step could leave the mesh as
            // it was.
            m.MarkAllDirty();
            m.Relax(0.5f);
            m.Fair();
            break;
        }
        std::string err = CheckDyna(m, {true, false});
        ASSERT_EQ(err, "") << "seed " << seed << " step " << step << " (" << what << ")";
    }
}
} // namespace

TEST(DynaSequence, RandomEditsKeepTheMeshWellFormed)
{
    struct Case
    {
        const char* mesh;
        uint32_t seed;
        int steps;
    } cases[] = {{"grid", 1, 60}, {"grid", 2, 60}, {"sphere", 3, 60}, {"sphere", 4, 60}, {"icosphere", 5, 40},
                 {"icosphere", 6, 40}, {"tube", 7, 60}, {"tube", 8, 60}};
    for (const Case& c : cases) {
        DynaMesh m;
        std::string name = c.mesh;
        if (name == "grid") {
            // The grid spans 0 to 2 in x and y. Shifting it by (1, 1) centres it on the origin,
            // where the random planes and balls of RunSequence fall.
            MakeDynaGrid(m, 8, 8, 0.25f);
            for (int32_t i = 0; i < m.VertexCount(); ++i)
                m.V(i).pos -= CVec3(1, 1, 0);
        } else if (name == "sphere")
            MakeDynaSphere(m, 8, 12);
        else if (name == "icosphere")
            MakeDynaIcosphere(m, 3);
        else {
            MakeDynaSphere(m, 10, 10);
            m.EnableMask();
            // Masks both polar caps, so that the deletion leaves a tube with two border loops for
            // capping and joining to work on.
            for (int32_t i = 0; i < m.VertexCount(); ++i)
                m.V(i).mask = std::fabs(m.V(i).pos.y) > 0.8f ? 1.0f : 0.0f;
            m.DeleteMasked(); // two holes
        }
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << name;
        RunSequence(m, c.seed, c.steps);
    }
}

// Every comparison with NaN is false, so a loop or ordering that relies on distances can misbehave
// on such input. The edits run one after another on the same damaged mesh, with the structure
// checked between them.
TEST(DynaSequence, NotANumberAndDegenerateInputNeitherCrashesNorHangs)
{
    struct Damage
    {
        const char* what;
        void (*apply)(DynaMesh&);
    } cases[] = {
        {"a NaN vertex", [](DynaMesh& m) { m.V(40).pos.x = std::nanf(""); }},
        {"an infinite vertex", [](DynaMesh& m) { m.V(40).pos.y = INFINITY; }},
        {"collapsed triangles", [](DynaMesh& m) {
             // Vertices 30 to 49 run from row 3, column 3 to row 5, column 4. Triangles wholly
             // among them shrink to a point, and those partly among them are stretched.
             for (int32_t i = 30; i < 50; ++i)
                 m.V(i).pos = CVec3(0.5f, 0.5f, 0);
         }},
    };
    for (const Damage& d : cases) {
        DynaMesh m;
        MakeDynaGrid(m, 8, 8, 0.25f);
        d.apply(m);
        m.ComputeNormals(nullptr, true);
        m.Reduce(50);
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << d.what;
        m.RefineEdges(LongestFirst, 50, nullptr);
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << d.what;
        // The plane x = 1 and the sphere used further down both pass through or surround the
        // grid's middle, where the damage was done.
        s_Plane = Plane{CVec3(1, 0, 0), 1.0f};
        m.Slice(PlaneField);
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << d.what;
        m.MarkAllDirty();
        m.DelaunayFlip();
        m.Relax(0.5f);
        m.Fair();
        m.RebuildSpatialIndex();
        m.MarkFacesByVisitor(m.SphereQuery(CVec3(1, 1, 0), 0.5f));
        m.DivideSphere(CVec3(1, 1, 0), 0.5f, 0.05f);
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << d.what;
        m.MaskGeodesic(0, true);
        m.CapHoles();
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << d.what;
        m.DeleteMasked();
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << d.what;
    }
}
