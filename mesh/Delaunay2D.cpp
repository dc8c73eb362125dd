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
    if (t.SetPlane(m_Points[a], m_Points[b], m_Points[c]) > 1e-9f)
        ++m_TriangleCount;
}

void Delaunay2D::ToggleEdge(int32_t s, int32_t e)
{
    for (size_t i = 0; i < m_Boundary.size(); ++i)
        if (m_Boundary[i].first == e && m_Boundary[i].second == s) {
            m_Boundary[i] = m_Boundary.back();
            m_Boundary.pop_back();
            return;
        }
    m_Boundary.emplace_back(s, e);
}

void Delaunay2D::InsertPoint(float x, float y)
{
    if (m_PointCount >= m_PointCapacity)
        GrowPoints();
    const DelaunayPoint p = {x, y, x * x + y * y};
    m_Boundary.clear();
    m_Removed.clear();
    bool repeatsCorner = false;
    for (int32_t i = 0; i < m_TriangleCount;) {
        const DelaunayTriangle& t = m_Triangles[i];
        if (!t.Contains(p)) {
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
