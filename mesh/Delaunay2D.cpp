#include "mesh/Delaunay2D.h"
#include <algorithm>
#include <cmath>

float DelaunayTriangle::SetPlane(const DelaunayPoint& pa, const DelaunayPoint& pb, const DelaunayPoint& pc)
{
    // (Pc - Pa) × (Pb - Pa) of the lifted points.
    float ux = pc.x - pa.x, uy = pc.y - pa.y, uz = pc.z - pa.z;
    float vx = pb.x - pa.x, vy = pb.y - pa.y, vz = pb.z - pa.z;
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) {
        nx /= len, ny /= len, nz /= len;
    }
    normal[0] = nx, normal[1] = ny, normal[2] = nz;
    offset = nx * pa.x + ny * pa.y + nz * pa.z;
    return len;
}

Delaunay2D::Delaunay2D() { Allocate(32, 32); }

Delaunay2D::~Delaunay2D() { Free(); }

void Delaunay2D::Allocate(int32_t pointCapacity, int32_t triangleCapacity)
{
    Free();
    pointCapacity = std::max(pointCapacity, 0);
    triangleCapacity = std::max(triangleCapacity, 0);
    m_Points = new DelaunayPoint[size_t(pointCapacity ? pointCapacity : 1)];
    m_Triangles = new DelaunayTriangle[size_t(triangleCapacity ? triangleCapacity : 1)];
    m_PointCapacity = pointCapacity;
    m_TriangleCapacity = triangleCapacity;
}

void Delaunay2D::Clear() { m_PointCount = m_TriangleCount = 0; }

void Delaunay2D::Free()
{
    delete[] m_Points;
    delete[] m_Triangles;
    m_Points = nullptr;
    m_Triangles = nullptr;
    m_PointCapacity = m_TriangleCapacity = 0;
    // Nothing is left to count.
    m_PointCount = m_TriangleCount = 0;
}

void Delaunay2D::GrowPoints()
{
    int32_t cap = m_PointCapacity + 32;
    DelaunayPoint* p = new DelaunayPoint[size_t(cap)];
    std::copy(m_Points, m_Points + m_PointCount, p);
    delete[] m_Points;
    m_Points = p;
    m_PointCapacity = cap;
}

void Delaunay2D::GrowTriangles()
{
    int32_t cap = m_TriangleCapacity + 32;
    DelaunayTriangle* t = new DelaunayTriangle[size_t(cap)];
    std::copy(m_Triangles, m_Triangles + m_TriangleCount, t);
    delete[] m_Triangles;
    m_Triangles = t;
    m_TriangleCapacity = cap;
}

int32_t Delaunay2D::AddPoint(float x, float y)
{
    if (m_PointCount >= m_PointCapacity)
        GrowPoints();
    m_Points[m_PointCount] = {x, y, x * x + y * y};
    return m_PointCount++;
}

void Delaunay2D::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    for (int32_t v : {a, b, c})
        if (v < 0 || v >= m_PointCapacity)
            return;
    if (m_TriangleCount >= m_TriangleCapacity)
        GrowTriangles();
    DelaunayTriangle& t = m_Triangles[m_TriangleCount];
    t.a = a, t.b = b, t.c = c;
    // A triangle flat in the plane still lifts to a tall sliver whose plane
    // stands upright and would test a half-plane instead of a circle.
    const DelaunayPoint &pa = m_Points[a], &pb = m_Points[b], &pc = m_Points[c];
    bool flat = (pc.x - pa.x) * (pb.y - pa.y) - (pc.y - pa.y) * (pb.x - pa.x) == 0;
    if (t.SetPlane(pa, pb, pc) > 1e-9f && !flat)
        ++m_TriangleCount;
}

namespace {
// Whether p lies strictly inside the circumcircle of t, by the in-circle
// determinant in double precision. The triangle's lifted plane in single
// precision answers the same in principle, but its rounding lets
// neighbouring triangles contradict each other near the circle, which tears
// the cavity and corrupts the triangulation after some ten thousand points.
bool InCircumcircle(const DelaunayTriangle& t, const DelaunayPoint* pts, const DelaunayPoint& p)
{
    const DelaunayPoint &a = pts[t.a], &b = pts[t.b], &c = pts[t.c];
    double orient = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    if (orient == 0)
        return t.Contains(p);
    double ax = double(a.x) - p.x, ay = double(a.y) - p.y;
    double bx = double(b.x) - p.x, by = double(b.y) - p.y;
    double cx = double(c.x) - p.x, cy = double(c.y) - p.y;
    double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                 (cx * cx + cy * cy) * (ax * by - bx * ay);
    return orient > 0 ? det > 0 : det < 0;
}

uint64_t EdgeKey(int32_t s, int32_t e) { return (uint64_t(uint32_t(s)) << 32) | uint32_t(e); }
} // namespace

void Delaunay2D::ToggleEdge(int32_t s, int32_t e)
{
    // The list is indexed by edge so that large cavities toggle in constant
    // time; the list order is what a plain search would give.
    auto found = m_BoundaryIndex.find(EdgeKey(e, s));
    if (found != m_BoundaryIndex.end()) {
        size_t i = found->second;
        m_BoundaryIndex.erase(found);
        if (i + 1 != m_Boundary.size()) {
            m_Boundary[i] = m_Boundary.back();
            auto moved = m_BoundaryIndex.find(EdgeKey(m_Boundary[i].first, m_Boundary[i].second));
            if (moved != m_BoundaryIndex.end() && moved->second == m_Boundary.size() - 1)
                moved->second = i;
        }
        m_Boundary.pop_back();
        return;
    }
    m_BoundaryIndex.try_emplace(EdgeKey(s, e), m_Boundary.size());
    m_Boundary.emplace_back(s, e);
}

void Delaunay2D::ClearBoundary()
{
    for (const auto& [s, e] : m_Boundary)
        m_BoundaryIndex.erase(EdgeKey(s, e));
    // Emptied key by key above: a full clear costs the whole bucket array.
    if (!m_BoundaryIndex.empty())
        m_BoundaryIndex.clear();
    m_Boundary.clear();
}

void Delaunay2D::InsertPoint(float x, float y)
{
    if (m_PointCount >= m_PointCapacity)
        GrowPoints();
    const DelaunayPoint p = {x, y, x * x + y * y};
    ClearBoundary();
    m_Removed.clear();
    bool repeatsCorner = false;
    for (int32_t i = 0; i < m_TriangleCount;) {
        const DelaunayTriangle& t = m_Triangles[i];
        if (!InCircumcircle(t, m_Points, p)) {
            ++i;
            continue;
        }
        for (int32_t v : {t.a, t.b, t.c})
            if (m_Points[v].x == x && m_Points[v].y == y)
                repeatsCorner = true;
        ToggleEdge(t.a, t.b);
        ToggleEdge(t.b, t.c);
        ToggleEdge(t.c, t.a);
        m_Removed.push_back(t);
        m_Triangles[i] = m_Triangles[--m_TriangleCount];
    }
    if (m_Removed.empty())
        return;
    if (repeatsCorner) {
        // Fanning to a point that is already a corner would leave a hole of
        // dropped flat triangles: put the cavity back and keep the old point.
        for (const DelaunayTriangle& t : m_Removed) {
            if (m_TriangleCount >= m_TriangleCapacity)
                GrowTriangles();
            m_Triangles[m_TriangleCount++] = t;
        }
        return;
    }
    const int32_t n = m_PointCount;
    m_Points[n] = p;
    for (const auto& [s, e] : m_Boundary)
        AddTriangle(s, e, n);
    ++m_PointCount;
}
