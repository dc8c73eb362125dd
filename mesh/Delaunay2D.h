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

    // Directed edges of the boundary of the current insertion's cavity.
    std::vector<std::pair<int32_t, int32_t>> m_Boundary;
    std::unordered_map<uint64_t, size_t> m_BoundaryIndex;
    std::vector<DelaunayTriangle> m_Removed;
};
