/*
 * Checks the ray tracing types against answers found separately: a plain loop over the triangles,
 * or numbers read off small scenes. Triangles go into a Mesh, or meshes into an Octree, Build
 * normally follows, and rays then ask for the nearest hit or, with a null hit pointer, just
 * whether one exists. Ray ids carry state between calls, since a mesh skips triangles already
 * tested under the same id, so repeated queries need fresh ids. The node tests fill octree nodes
 * by hand to see how items are shared out and in which order leaves are visited.
 */
#include "mesh/TraceObjects.h"
#include "mesh/TraceOctreeNode.h"
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {
// Owns the vertices that a trace mesh's triangles point to.
struct Soup
{
    std::vector<TraceVertex> vertices;
    Mesh mesh;

    // The triangles keep pointers into the vector, so the full capacity is reserved first. Adding
    // more than maxVertices would reallocate it and leave the earlier triangles pointing at freed
    // memory.
    explicit Soup(size_t maxVertices) { vertices.reserve(maxVertices); }
    int32_t Add(const CVec3& a, const CVec3& b, const CVec3& c, bool twoSided = true)
    {
        // The normal is +z whatever the triangle's real orientation, and the texture coordinate is
        // simply the position's x and y.
        for (const CVec3& p : {a, b, c})
            vertices.push_back({p, CVec3(0, 0, 1), p.x, p.y});
        size_t n = vertices.size();
        TraceTriangle t;
        t.Set(&vertices[n - 3], &vertices[n - 2], &vertices[n - 1], twoSided);
        return mesh.AddTriangle(t);
    }
};

void FillRandom(Soup& s, int n, uint32_t seed, float size)
{
    // A fixed seed repeats the scene within one build. Argument evaluation order and the
    // distribution's algorithm are left to the implementation, so another compiler may produce
    // different triangles; callers must compare with a reference, not with stored numbers.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-10, 10), off(-size, size);
    for (int i = 0; i < n; ++i) {
        CVec3 c(pos(rng), pos(rng), pos(rng));
        auto corner = [&] { return c + CVec3(off(rng), off(rng), off(rng)); };
        CVec3 a = corner(), b = corner(), d = corner();
        // Every third triangle, starting with the first, is single-sided, so the comparison also
        // covers hits rejected for showing their back.
        s.Add(a, b, d, i % 3 != 0);
    }
}

// Nearest hit over every triangle in order, as the reference.
bool BruteNearest(const Mesh& m, const TraceRay& ray, float* bestT, int* bestIndex)
{
    *bestT = FLT_MAX;
    *bestIndex = -1;
    // Distances at or below zero do not count, and the strict comparison with bestT keeps the
    // lowest index when two triangles are equally near.
    for (size_t i = 0; i < m.m_Triangles.size(); ++i) {
        float u, v, t;
        bool back;
        if (IntersectRayTriangleCounted(ray, m.m_Triangles[i], &u, &v, &t, &back) && t > 0 && t < *bestT) {
            *bestT = t;
            *bestIndex = int(i);
        }
    }
    return *bestIndex >= 0;
}

TraceRay RandomRay(std::mt19937& rng, int id)
{
    // Origins reach 4 units past the range of the triangle centres, so rays start both inside and
    // outside the cloud. Directions are not normalised; t counts direction lengths, not units of
    // distance.
    std::uniform_real_distribution<float> pos(-14, 14), dir(-1, 1);
    TraceRay r;
    r.origin = CVec3(pos(rng), pos(rng), pos(rng));
    r.direction = CVec3(dir(rng), dir(rng), dir(rng));
    // Every fourth ray runs parallel to one or two axes.
    if (id % 4 == 1)
        r.direction.x = 0;
    // Ids 3, 11, 19 and so on keep only the x component, which exercises traversal with two zero
    // direction components at once.
    if (id % 8 == 3)
        r.direction.y = r.direction.z = 0;
    r.mask = 1;
    r.id = id;
    return r;
}

TraceRay Ray(const CVec3& o, const CVec3& d, int id, int mask = 1) { return TraceRay{o, d, mask, id}; }
} // namespace

TEST(TraceMesh, TreeAnswersAsTheBruteForceLoop)
{
    Soup s(3 * 3000);
    FillRandom(s, 3000, 7, 1.5f);
    s.mesh.Build();
    ASSERT_NE(s.mesh.m_Root, nullptr);
    std::mt19937 rng(11);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        TraceRay ray = RandomRay(rng, i);
        float want;
        int index;
        bool expected = BruteNearest(s.mesh, ray, &want, &index);
        TraceHit hit{};
        ASSERT_EQ(s.mesh.Intersect(ray, &hit), expected) << "ray " << i;
        // The first query used up this id for the triangles it tested. The offset lies far above
        // the loop's ids 0 to 2999, so the yes-or-no query starts fresh and collides with no later
        // ray.
        ray.id += 100000;
        ASSERT_EQ(s.mesh.Intersect(ray, nullptr), expected) << "ray " << i;
        if (expected) {
            ++hits;
            // Exact equality is intended: the tree may change which triangles are tested, but not
            // the distance computed for the winner.
            EXPECT_EQ(hit.t, want) << "ray " << i;
            EXPECT_EQ(hit.object, &s.mesh);
        }
    }
    // The comparison means something only when many rays hit.
    EXPECT_GT(hits, 300);
}

TEST(TraceMesh, SevenTrianglesTestEachAndEightBuildATree)
{
    // Seven and eight lie on either side of the threshold for building a tree; the same queries
    // must give the same answers both ways.
    for (int n : {7, 8}) {
        Soup s(3 * n);
        for (int i = 0; i < n; ++i)
            s.Add(CVec3(-1, -1, float(i)), CVec3(1, -1, float(i)), CVec3(0, 1, float(i)));
        s.mesh.Build();
        EXPECT_EQ(s.mesh.m_Root != nullptr, n >= 8);
        TraceHit hit{};
        ASSERT_TRUE(s.mesh.Intersect(Ray(CVec3(0, 0, -5), CVec3(0, 0, 1), 1), &hit));
        EXPECT_FLOAT_EQ(hit.t, 5.0f);
        ASSERT_TRUE(s.mesh.Intersect(Ray(CVec3(0, 0, 20), CVec3(0, 0, -2), 2), &hit));
        // The ray meets the top triangle at z = n - 1 first, and t is measured in direction
        // lengths of 2: for n = 8 that is (20 - 7) / 2 = 6.5.
        EXPECT_FLOAT_EQ(hit.t, (20.0f - float(n - 1)) / 2);
        EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(5, 5, -5), CVec3(0, 0, 1), 3), &hit));
        float box[6];
        s.mesh.GetBounds(box);
        // Bounds are stored as the three minima followed by the three maxima, each widened by
        // 0.001, so even a flat set of triangles has a box with some depth.
        EXPECT_FLOAT_EQ(box[0], -1.001f);
        EXPECT_FLOAT_EQ(box[5], float(n - 1) + 0.001f);
    }
}

TEST(TraceMesh, MaskSidesAndBehindTheOrigin)
{
    Soup s(6);
    s.Add(CVec3(-1, -1, 0), CVec3(1, -1, 0), CVec3(0, 1, 0), false); // front faces +z
    s.Add(CVec3(-1, -1, 2), CVec3(1, -1, 2), CVec3(0, 1, 2), true);
    s.mesh.Build();
    TraceHit hit{};
    // A ray mask of 0 matches nothing, for the nearest-hit query as well as for the yes-or-no
    // query.
    EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(0, 0, 5), CVec3(0, 0, -1), 1, 0), &hit));
    EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(0, 0, 5), CVec3(0, 0, -1), 2, 0), nullptr));
    // From below, the single-sided triangle shows its back and is ignored;
    // the two-sided one answers with both normals negated.
    ASSERT_TRUE(s.mesh.Intersect(Ray(CVec3(0, 0, -3), CVec3(0, 0, 1), 3), &hit));
    // The distance shows which triangle answered: from z = -3 the ignored one at z = 0 would give
    // 3, the two-sided one at z = 2 gives 5.
    EXPECT_FLOAT_EQ(hit.t, 5.0f);
    EXPECT_EQ(hit.faceNormal, CVec3(0, 0, -1));
    EXPECT_EQ(hit.shadingNormal, CVec3(0, 0, -1));
    // From above both face the ray; the nearer wins.
    ASSERT_TRUE(s.mesh.Intersect(Ray(CVec3(0, 0, 5), CVec3(0, 0, -1), 4), &hit));
    EXPECT_FLOAT_EQ(hit.t, 3.0f);
    EXPECT_EQ(hit.faceNormal, CVec3(0, 0, 1));
    // A hit behind the origin or at it is not a hit.
    EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(0, 0, 0), CVec3(0, 0, -1), 5), &hit));
    // The origin lies on the upper triangle, giving t = 0, and the lower one is behind at t = -2;
    // neither is above zero.
    EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(0, 0, 2), CVec3(0, 0, 1), 6), nullptr));
}

TEST(TraceMesh, TextureCoordinatesWrapIntoTheUnitRange)
{
    // All corners share one coordinate, so interpolation cannot change it wherever the ray lands.
    // Wrapping then takes 1.25 to 0.25 and -0.25 to 0.75, not to 0.25.
    std::vector<TraceVertex> v = {{CVec3(0, 0, 0), CVec3(0, 0, 1), 1.25f, -0.25f},
                                  {CVec3(1, 0, 0), CVec3(0, 0, 1), 1.25f, -0.25f},
                                  {CVec3(0, 1, 0), CVec3(0, 0, 1), 1.25f, -0.25f}};
    Mesh m;
    TraceTriangle t;
    t.Set(&v[0], &v[1], &v[2], false);
    m.AddTriangle(t);
    m.Build();
    TraceHit hit{};
    ASSERT_TRUE(m.Intersect(Ray(CVec3(0.25f, 0.25f, 1), CVec3(0, 0, -1), 1), &hit));
    EXPECT_FLOAT_EQ(hit.u, 0.25f);
    EXPECT_FLOAT_EQ(hit.v, 0.75f);
}

TEST(TraceMesh, ReusedRayIdSkipsTestedTriangles)
{
    Soup s(3 * 40);
    for (int i = 0; i < 40; ++i)
        s.Add(CVec3(-1, -1, float(i)), CVec3(1, -1, float(i)), CVec3(0, 1, float(i)));
    s.mesh.Build();
    ASSERT_NE(s.mesh.m_Root, nullptr);
    TraceHit hit{};
    ASSERT_TRUE(s.mesh.Intersect(Ray(CVec3(0, 0, -5), CVec3(0, 0, 1), 9), &hit));
    EXPECT_FLOAT_EQ(hit.t, 5.0f);
    // The nearest triangle was tested under id 9 and is skipped now.
    hit.t = 0;
    // A second hit is optional, because it depends on how many triangles the first query tested
    // before it stopped. If one is reported, it must lie beyond the nearest triangle at t = 5.
    if (s.mesh.Intersect(Ray(CVec3(0, 0, -5), CVec3(0, 0, 1), 9), &hit)) {
        EXPECT_GT(hit.t, 5.0f);
    }
    // A new id makes the skipped triangles available again without rebuilding the mesh.
    ASSERT_TRUE(s.mesh.Intersect(Ray(CVec3(0, 0, -5), CVec3(0, 0, 1), 10), &hit));
    EXPECT_FLOAT_EQ(hit.t, 5.0f);
}

TEST(TraceMesh, DegenerateAndNaNTrianglesNeverHit)
{
    Soup s(3 * 20);
    const float nan = std::nanf("");
    for (int i = 0; i < 10; ++i) {
        s.Add(CVec3(0, 0, float(i)), CVec3(1, 0, float(i)), CVec3(2, 0, float(i))); // a line
        s.Add(CVec3(nan, 0, 0), CVec3(1, nan, 0), CVec3(0, 1, nan));
    }
    // The first round queries the mesh before Build and the second after it. Ids 1, 3, 5 and then
    // 2, 4, 6 never repeat, so no miss can come from an id already used.
    for (int build = 0; build < 2; ++build) {
        TraceHit hit{};
        EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(1, 0, -5), CVec3(0, 0, 1), 1 + build), &hit));
        EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(0.5f, 0.2f, -5), CVec3(0, 0, 1), 3 + build), nullptr));
        EXPECT_FALSE(s.mesh.Intersect(Ray(CVec3(nan, 0, 0), CVec3(0, 0, 1), 5 + build), &hit));
        s.mesh.Build();
    }
}

TEST(TraceTriangleTests, EdgeHitsDependOnTheBounds)
{
    TraceVertex v[3] = {{CVec3(0, 0, 0), CVec3(0, 0, 1), 0, 0},
                        {CVec3(1, 0, 0), CVec3(0, 0, 1), 0, 0},
                        {CVec3(0, 1, 0), CVec3(0, 0, 1), 0, 0}};
    TraceTriangle tri;
    tri.Set(&v[0], &v[1], &v[2], true);
    // On the edge v = 0, on u = 0, and on u + v = 1.
    for (CVec3 o : {CVec3(0.5f, 0, 1), CVec3(0, 0.5f, 1), CVec3(0.5f, 0.5f, 1)}) {
        TraceRay ray = Ray(o, CVec3(0, 0, -1), 1);
        float u, w, t;
        bool back;
        // The counted test leaves out the border of the triangle, while the other two include it.
        // Swapping one for another would therefore change the result for rays that run exactly
        // through an edge.
        EXPECT_FALSE(IntersectRayTriangleCounted(ray, tri, &u, &w, &t, &back));
        EXPECT_TRUE(IntersectRayTriangleEps(ray, v[0].position, v[1].position, v[2].position, &t, &u, &w));
        EXPECT_FLOAT_EQ(t, 1.0f);
        EXPECT_TRUE(IntersectRayTriangleExact(ray, v[0].position, v[1].position, v[2].position, &t, &u, &w));
        EXPECT_FLOAT_EQ(t, 1.0f);
    }
    // Inside, from either side, with the barycentric weights of B and C.
    for (float dz : {-1.0f, 1.0f}) {
        // The origin is placed two units before the plane on the side the ray comes from: z = 2
        // for dz = -1, z = -2 for dz = 1. Since A is the origin and the edges are unit axes, the
        // hit's x and y are the weights of B and C.
        TraceRay ray = Ray(CVec3(0.2f, 0.3f, -dz * 2), CVec3(0, 0, dz), 1);
        float u, w, t;
        ASSERT_TRUE(IntersectRayTriangleEps(ray, v[0].position, v[1].position, v[2].position, &t, &u, &w));
        EXPECT_FLOAT_EQ(u, 0.2f);
        EXPECT_FLOAT_EQ(w, 0.3f);
        EXPECT_FLOAT_EQ(t, 2.0f);
    }
    CVec3 out;
    // The raw cross product is (0, 0, 6); the normalised vector is both returned and written to
    // the output.
    EXPECT_EQ(CrossNormalized(&out, CVec3(2, 0, 0), CVec3(0, 3, 0)), CVec3(0, 0, 1));
    EXPECT_EQ(out, CVec3(0, 0, 1));
}

TEST(TraceOctreeNodeTests, SplitsOnlyAboveMaxItems)
{
    // One triangle across the upper half in z, one small one in child 7.
    std::vector<TraceVertex> v = {{CVec3(-0.5f, -0.5f, 0.5f), {}, 0, 0},
                                  {CVec3(0.5f, -0.5f, 0.5f), {}, 0, 0},
                                  {CVec3(0, 0.5f, 0.5f), {}, 0, 0},
                                  {CVec3(0.2f, 0.2f, 0.2f), {}, 0, 0},
                                  {CVec3(0.3f, 0.2f, 0.2f), {}, 0, 0},
                                  {CVec3(0.2f, 0.3f, 0.2f), {}, 0, 0}};
    TraceTriangle across, corner;
    across.Set(&v[0], &v[1], &v[2], true);
    corner.Set(&v[3], &v[4], &v[5], true);
    TraceOctreeNode node;
    node.minimum = CVec3(-1, -1, -1);
    node.maximum = CVec3(1, 1, 1);
    node.centre = CVec3(0, 0, 0);
    node.items = {&across, &corner};
    // Two items do not exceed the limit of two, so the node stays a leaf although three levels of
    // depth are allowed.
    node.Subdivide(2, 3);
    EXPECT_EQ(node.leaf, 1);
    // Listing the small triangle a second time makes three items, one over the limit, and
    // duplicates are not merged: child 7 receives it twice plus the large one.
    node.items.push_back(&corner);
    node.Subdivide(2, 1);
    ASSERT_EQ(node.leaf, 0);
    EXPECT_TRUE(node.items.empty());
    // Child 7 (upper in every axis) holds three items and stays a leaf:
    // depth 1 splits once.
    EXPECT_EQ(node.children[7]->items.size(), 3u);
    EXPECT_EQ(node.children[7]->leaf, 1);
    EXPECT_EQ(node.children[7]->minimum, CVec3(0, 0, 0));
    EXPECT_EQ(node.children[7]->centre, CVec3(0.5f, 0.5f, 0.5f));
    // Odd children cover the upper half in z. The large triangle at z = 0.5 reaches all four of
    // them, so it is listed in each, and the even children stay empty.
    for (int k : {1, 3, 5})
        EXPECT_EQ(node.children[k]->items.size(), 1u) << k;
    for (int k : {0, 2, 4, 6})
        EXPECT_TRUE(node.children[k]->items.empty()) << k;
    // Clearing removes the children and returns the node to the leaf state.
    node.Clear();
    EXPECT_EQ(node.leaf, 1);
    EXPECT_EQ(node.children[0], nullptr);
}

namespace {
// A bounded object that is only a box.
struct BoxObject : IBoundedObject
{
    float box[6];
    // The list must hold exactly six values, minima first: std::copy takes as many as it is given,
    // so a longer list would write past the array and a shorter one would leave bounds unset.
    explicit BoxObject(std::initializer_list<float> b) { std::copy(b.begin(), b.end(), box); }
    // No hit is ever needed, since the tests using this type look only at how boxes are
    // distributed and leaves visited.
    bool Intersect(const TraceRay&, TraceHit*) override { return false; }
    void GetBounds(float* out) override { std::copy(box, box + 6, out); }
    float GetScalar() override { return 0; }
    void Notify3(int32_t, int32_t, int32_t) override {}
};
} // namespace

TEST(TraceOctreeNodeTests, ObjectsThatOnlyTouchAChildStayOut)
{
    BoxObject touching({-1, -1, -1, 0, 0, 0});
    BoxObject across({-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f});
    BoxObject a({0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f});
    TraceOctreeNode node;
    node.minimum = CVec3(-1, -1, -1);
    node.maximum = CVec3(1, 1, 1);
    node.centre = CVec3(0, 0, 0);
    node.items = {&touching, &across, &a};
    node.SubdivideObjects(1, 1);
    ASSERT_EQ(node.leaf, 0);
    // The first box shares just a face, edge or corner with children 1 to 7, so it goes to child 0
    // alone. The middle box enters all eight and the small one only child 7, which gives 2, 2 and
    // 1 elsewhere.
    EXPECT_EQ(node.children[0]->items.size(), 2u);
    EXPECT_EQ(node.children[7]->items.size(), 2u);
    for (int k = 1; k < 7; ++k)
        EXPECT_EQ(node.children[k]->items.size(), 1u) << k;
}

TEST(TraceOctreeNodeTests, NextOctantPrefersTheLaterAxisOnTies)
{
    // The first three arguments are the exit distances for x, y and z, and the result is the code
    // paired with the smallest. On a tie y beats x and z beats both, so (1, 1, 2) gives 2 and (1,
    // 1, 1) gives 1.
    EXPECT_EQ(NextOctant(1, 2, 3, 4, 2, 1), 4);
    EXPECT_EQ(NextOctant(2, 1, 3, 4, 2, 1), 2);
    EXPECT_EQ(NextOctant(3, 2, 1, 4, 2, 1), 1);
    EXPECT_EQ(NextOctant(1, 1, 2, 4, 2, 1), 2);
    EXPECT_EQ(NextOctant(1, 2, 1, 4, 2, 1), 1);
    EXPECT_EQ(NextOctant(1, 1, 1, 4, 2, 1), 1);
}

TEST(TraceOctreeNodeTests, LeavesComeFrontToBack)
{
    TraceOctreeNode root;
    root.minimum = CVec3(0, 0, 0);
    root.maximum = CVec3(8, 8, 8);
    root.centre = CVec3(4, 4, 4);
    BoxObject whole({0, 0, 0, 8, 8, 8});
    // The same box twice puts two items in every node, above the limit of one, so both levels
    // split completely into 64 leaves with edges of length 2.
    root.items = {&whole, &whole};
    root.SubdivideObjects(1, 2);
    ASSERT_EQ(root.leaf, 0);
    ASSERT_EQ(root.children[0]->leaf, 0);
    const CVec3 dirs[] = {CVec3(1, 0.7f, 0.3f), CVec3(-1, -0.6f, 0.2f), CVec3(0, 0, -1), CVec3(0.3f, -1, 0),
                          CVec3(0, 1, 0)};
    for (const CVec3& d : dirs) {
        // Starting 20 direction lengths back puts each origin outside the tree, and all rays pass
        // through one point near the middle, slightly off the splitting planes at 4. The rays
        // parallel to an axis then cross 8 / 2 = 4 leaves.
        CVec3 o = CVec3(4.3f, 3.9f, 4.1f) - d * 20;
        std::vector<std::pair<float, float>> spans;
        auto visit = [&](const TraceOctreeNode*, float enter, float exit) {
            spans.push_back({enter, exit});
            // Returning false lets the walk continue, so the spans cover the whole path through
            // the tree.
            return false;
        };
        TraceThroughOctree(&root, o, d, visit);
        // The ray runs through the middle: at least the leaves it enters
        // on either side, in order, each starting where the last ended.
        ASSERT_GE(spans.size(), 4u);
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_LE(spans[i].first, spans[i].second);
            if (i > 0) {
                // Touching spans prove that no leaf was left out or visited out of order; the
                // tolerance absorbs rounding in the separately computed distances.
                EXPECT_NEAR(spans[i - 1].second, spans[i].first, 1e-3f);
            }
        }
    }
    // A ray beyond the tree, pointing away, visits nothing.
    int visits = 0;
    // The comma expression counts the visit and still returns false.
    auto count = [&](const TraceOctreeNode*, float, float) { return ++visits, false; };
    TraceThroughOctree(&root, CVec3(20, 4, 4), CVec3(1, 0, 0), count);
    EXPECT_EQ(visits, 0);
}

TEST(TraceOctree, ContainerAnswersAsItsMeshes)
{
    // Ten meshes of random triangles: with 8 or more objects the container
    // builds its own tree.
    std::vector<std::unique_ptr<Soup>> soups;
    // The soups are declared before the tree and so are destroyed after it, which keeps the
    // vertices alive for as long as the tree's meshes point to them.
    Octree tree(2, 3, 255);
    for (int i = 0; i < 10; ++i) {
        auto s = std::make_unique<Soup>(3 * 300);
        FillRandom(*s, 300, 100 + i, 1.0f);
        soups.push_back(std::move(s));
    }
    // The container owns what it holds: hand it meshes it may delete.
    std::vector<Mesh*> meshes;
    for (auto& s : soups) {
        Mesh* m = new Mesh;
        // Copied triangles still point to the vertices owned by the soup; only the mesh around
        // them is new.
        for (const TraceTriangle& t : s->mesh.m_Triangles)
            m->AddTriangle(t);
        meshes.push_back(m);
        tree.Add(m);
    }
    tree.Build();
    EXPECT_EQ(tree.PrimitiveCount(), 10);
    ASSERT_NE(tree.m_Root, nullptr);
    std::mt19937 rng(5);
    int hits = 0;
    for (int i = 0; i < 500; ++i) {
        // Ids start at 1000 and move up by 100000 for the second query, so no two queries on the
        // tree share one.
        TraceRay ray = RandomRay(rng, 1000 + i);
        float want = FLT_MAX;
        Mesh* wantMesh = nullptr;
        for (Mesh* m : meshes) {
            float t;
            int index;
            if (BruteNearest(*m, ray, &t, &index) && t < want)
                want = t, wantMesh = m;
        }
        TraceHit hit{};
        ASSERT_EQ(tree.Intersect(ray, &hit), wantMesh != nullptr) << i;
        ray.id += 100000;
        ASSERT_EQ(tree.Intersect(ray, nullptr), wantMesh != nullptr) << i;
        if (wantMesh) {
            ++hits;
            EXPECT_EQ(hit.t, want);
            EXPECT_EQ(hit.object, wantMesh);
        }
    }
    EXPECT_GT(hits, 50);
}

TEST(TraceOctree, FewMeshesKeepTheFirstOfEquallyNearHits)
{
    Octree tree(8, 4, 255);
    std::vector<TraceVertex> v = {{CVec3(-1, -1, 0), CVec3(0, 0, 1), 0, 0},
                                  {CVec3(1, -1, 0), CVec3(0, 0, 1), 0, 0},
                                  {CVec3(0, 1, 0), CVec3(0, 0, 1), 0, 0}};
    Mesh* first = new Mesh;
    Mesh* second = new Mesh;
    TraceTriangle t;
    t.Set(&v[0], &v[1], &v[2], true);
    first->AddTriangle(t);
    second->AddTriangle(t);
    tree.Add(first);
    tree.Add(second);
    tree.Build();
    // Two objects are too few for a tree, so the container has to compare its meshes one after
    // another.
    EXPECT_EQ(tree.m_Root, nullptr);
    TraceHit hit{};
    ASSERT_TRUE(tree.Intersect(Ray(CVec3(0, 0, 3), CVec3(0, 0, -1), 1), &hit));
    // Both meshes hold the same triangle and answer t = 3, so the order of the Add calls decides
    // which object is reported.
    EXPECT_EQ(hit.object, first);
    EXPECT_FALSE(tree.Intersect(Ray(CVec3(0, 0, 3), CVec3(0, 0, -1), 2, 0), &hit));
}
