// Delaunay triangulation of points in the plane by incremental insertion.
// Each point is lifted to (x, y, x² + y²); a point lies inside a triangle's
// circumcircle exactly when its lifted point lies below the plane through
// the triangle's lifted corners.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

struct DelaunayPoint
{
    float x, y, z; // z = x² + y²
};

struct DelaunayTriangle
{
    int32_t a, b, c; // counter-clockwise in the plane
    float normal[3]; // unit, pointing down for a counter-clockwise triangle
    float offset;

    // Answers the length of the unnormalised normal.
    float SetPlane(const DelaunayPoint& pa, const DelaunayPoint& pb, const DelaunayPoint& pc);
    // Strictly inside the circumcircle.
    bool Contains(const DelaunayPoint& p) const
    {
        return normal[0] * p.x + normal[1] * p.y + normal[2] * p.z > offset;
    }
};

// Exact signs, by floating-point expansions behind a fast filter: positive
// when a, b, c turn counter-clockwise, and when d lies strictly inside the
// circle through the counter-clockwise a, b, c; zero on the line or circle.
int OrientSign(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c);
int InCircleSign(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c, const DelaunayPoint& d);

class Delaunay2D
{
public:
    Delaunay2D();
    ~Delaunay2D();
    Delaunay2D(const Delaunay2D&) = delete;
    Delaunay2D& operator=(const Delaunay2D&) = delete;

    // New storage of these capacities; the counts stay (call on an empty
    // triangulation or after Clear).
    void Allocate(int32_t pointCapacity, int32_t triangleCapacity);
    void Clear();
    void Free();
    // Appends the lifted point, growing the store when full; answers its index.
    int32_t AddPoint(float x, float y);
    // Stores the triangle unless it is degenerate.
    void AddTriangle(int32_t a, int32_t b, int32_t c);
    // Inserts a point into the triangulation; a point outside every
    // circumcircle, or one that repeats a corner of its cavity, is not added.
    void InsertPoint(float x, float y);
    // Off, every insertion scans all triangles for its cavity; on (the
    // default), it walks to the point and grows the cavity over neighbours
    // when the triangulation allows it. Both give the same triangles in the
    // same order.
    void EnableWalk(bool on) { m_Walk = on; }
    // Insertions the walk answered, out of all tried.
    int64_t Walked() const { return m_Walked; }

    DelaunayPoint* m_Points = nullptr;
    DelaunayTriangle* m_Triangles = nullptr;
    int32_t m_PointCount = 0;
    int32_t m_TriangleCount = 0;
    int32_t m_PointCapacity = 0;
    int32_t m_TriangleCapacity = 0;

private:
    void GrowPoints();
    void GrowTriangles();
    void ToggleEdge(int32_t s, int32_t e);
    void ClearBoundary();
    // Stores the triangle unless it is degenerate; true when stored.
    bool StoreTriangle(int32_t a, int32_t b, int32_t c);
    void InsertByScan(const DelaunayPoint& p);
    // The insertion over neighbour links; false when it cannot answer for
    // this point and the scan must.
    bool InsertByWalk(const DelaunayPoint& p);
    // Links every triangle to its neighbours and checks that the
    // triangulation is one the walk may use: counter-clockwise, locally
    // Delaunay, and with one convex outline.
    void Link();
    int32_t Locate(const DelaunayPoint& p);
    int32_t NeighbourSlot(int32_t t, int32_t s, int32_t e) const;
    void Unlink() { m_Linked = false, m_Walkable = false; }
    void Relink() { Unlink(), m_Checked = false; }

    bool m_Walk = true;
    int64_t m_Walked = 0;
    bool m_Linked = false;   // m_Adjacent matches the triangles
    bool m_Walkable = false; // and the triangulation suits the walk
    bool m_Checked = false;  // Link found it unsuitable: do not look again
    int32_t m_Last = 0;      // where the next walk starts without a better hint
    // Hints for the walk: per cell of a grid over the inserted points, the
    // last point that fell in it, and per point a triangle it is a corner of.
    void BuildHints();
    int32_t HintCell(const DelaunayPoint& p) const;
    std::vector<int32_t> m_Hints;
    std::vector<int32_t> m_PointTriangle;
    int32_t m_HintSide = 0;
    int32_t m_HintsBuiltAt = 0;
    float m_HintX = 0, m_HintY = 0, m_HintScale = 0;
    float m_Box[4] = {0, 0, 0, 0}; // of the points inserted: x, y low, x, y high
    bool m_BoxEmpty = true;
    // Per triangle, the triangle across edges ab, bc and ca; -1 on the outline.
    std::vector<int32_t> m_Adjacent;
    // Scratch of one insertion: per triangle slot 1 in the cavity, 2 tested
    // outside it; the slots touched; which original triangle each slot holds.
    std::vector<char> m_Mark;
    std::vector<int32_t> m_Touched;
    std::vector<int32_t> m_Cavity;
    std::vector<int32_t> m_SlotOrigin;
    std::vector<int32_t> m_Order;
    std::vector<int32_t> m_Moved;
    std::vector<int32_t> m_NewSlot;
    std::vector<int32_t> m_Local;
    std::vector<int32_t> m_EdgeAt;
    std::vector<int32_t> m_Owner;    // per boundary edge, its cavity edge while it may still cancel
    std::vector<int32_t> m_Outer;    // per boundary edge, the triangle beyond it
    std::vector<int32_t> m_FanFrom;  // per point, the new triangle starting there

    // Directed edges of the boundary of the current insertion's cavity.
    std::vector<std::pair<int32_t, int32_t>> m_Boundary;
    std::unordered_map<uint64_t, size_t> m_BoundaryIndex;
    std::vector<DelaunayTriangle> m_Removed;
};
