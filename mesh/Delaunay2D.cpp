/*
 * Builds a planar Delaunay triangulation point by point: triangles whose circumcircle holds the
 * new point are removed, and the outline of that cavity is fanned to the point. InsertPoint first
 * tries a walk over neighbour links, which visits only nearby triangles, and otherwise scans every
 * triangle. Both ways share the arrays, the outline list and the exact sign tests, and the walk
 * reproduces the scan's order of removal. Starting triangles must come from AddPoint and
 * AddTriangle, since a point inside no circle is dropped.
 */
#include "mesh/Delaunay2D.h"
#include <algorithm>
#include <cmath>

// Points on the plane satisfy normal · P = offset. Corners (0,0), (1,0), (0,1) lift to heights 0,
// 1, 1 and give the cross product (1, 1, -1), so a counterclockwise triangle gets a normal
// pointing down. Zero length skips the division and leaves a zero normal.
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

namespace {
// Floating-point expansions: sums of doubles that do not overlap, smallest
// first. Only near-degenerate cases get here, so plain vectors serve.
using Expansion = std::vector<double>;

// Splits a + b into the rounded sum x and its rounding error y, so that nothing is lost short of
// overflow. Either argument may be the larger, but the lines must not be algebraically simplified,
// as fast-math modes do.
inline void TwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}

inline void TwoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    y = std::fma(a, b, -x);
}

// Adds one double: q carries the running sum up through the components while the rounding errors
// drop out below it, smallest first. Zeros are left out, yet the result is never empty, because
// Scale reads e[0] unchecked.
Expansion Grow(const Expansion& e, double b)
{
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (double c : e) {
        double x, y;
        TwoSum(q, c, x, y);
        if (y != 0)
            h.push_back(y);
        q = x;
    }
    if (q != 0 || h.empty())
        h.push_back(q);
    return h;
}

Expansion Add(Expansion e, const Expansion& f)
{
    for (double b : f)
        e = Grow(e, b);
    return e;
}

Expansion Scale(const Expansion& e, double b)
{
    Expansion h;
    double q, low;
    TwoProduct(e[0], b, q, low);
    if (low != 0)
        h.push_back(low);
    for (size_t i = 1; i < e.size(); ++i) {
        double big, small, sum, err;
        TwoProduct(e[i], b, big, small);
        TwoSum(q, small, sum, err);
        if (err != 0)
            h.push_back(err);
        TwoSum(big, sum, q, err);
        if (err != 0)
            h.push_back(err);
    }
    if (q != 0 || h.empty())
        h.push_back(q);
    return h;
}

Expansion Multiply(const Expansion& e, const Expansion& f)
{
    Expansion sum{0.0};
    for (double b : f)
        sum = Add(sum, Scale(e, b));
    return sum;
}

// The difference of two floats can need more bits than a double has: 1 - 2^-60 comes out as
// {-2^-60, 1}.
Expansion Difference(double a, double b)
{
    double x, y;
    TwoSum(a, -b, x, y);
    return y != 0 ? Expansion{y, x} : Expansion{x};
}

Expansion Negated(Expansion e)
{
    for (double& v : e)
        v = -v;
    return e;
}

// The parts do not overlap, so the largest nonzero one outweighs all below it and settles the sign
// alone.
int Sign(const Expansion& e)
{
    for (size_t i = e.size(); i-- > 0;)
        if (e[i] != 0)
            return e[i] > 0 ? 1 : -1;
    return 0;
}

constexpr double kEpsilon = 1.1102230246251565e-16; // half an ulp of 1
// Relative error limits of the plain double evaluation, scaled below by the sum of the absolute
// products. Smaller values would let rounding noise decide a sign.
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
} // namespace

// Positive when a, b, c turn left, negative when they turn right, zero only when exactly
// collinear: (0,0), (1,0), (0,1) gives 1 - 0 = 1. The double result counts only if it clears the
// error bound; otherwise expansions evaluate the same determinant exactly.
int OrientSign(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c)
{
    const double left = (double(b.x) - a.x) * (double(c.y) - a.y);
    const double right = (double(b.y) - a.y) * (double(c.x) - a.x);
    const double det = left - right;
    const double bound = kOrientBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return Sign(Add(Multiply(Difference(b.x, a.x), Difference(c.y, a.y)),
                    Negated(Multiply(Difference(b.y, a.y), Difference(c.x, a.x)))));
}

// Positive when d lies inside the circle through counterclockwise a, b, c, and zero on it;
// clockwise corners flip the sign. For (0,0), (1,0), (0,1) and d = (0.5, 0.5) the determinant is 0
// + 0.25 + 0.25 = 0.5.
int InCircleSign(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c, const DelaunayPoint& d)
{
    const double ax = double(a.x) - d.x, ay = double(a.y) - d.y;
    const double bx = double(b.x) - d.x, by = double(b.y) - d.y;
    const double cx = double(c.x) - d.x, cy = double(c.y) - d.y;
    const double bxcy = bx * cy, cxby = cx * by, cxay = cx * ay, axcy = ax * cy, axby = ax * by, bxay = bx * ay;
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by, lc = cx * cx + cy * cy;
    const double det = la * (bxcy - cxby) + lb * (cxay - axcy) + lc * (axby - bxay);
    const double permanent = (std::fabs(bxcy) + std::fabs(cxby)) * la + (std::fabs(cxay) + std::fabs(axcy)) * lb +
                             (std::fabs(axby) + std::fabs(bxay)) * lc;
    const double bound = kInCircleBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    const Expansion ex = Difference(a.x, d.x), ey = Difference(a.y, d.y);
    const Expansion fx = Difference(b.x, d.x), fy = Difference(b.y, d.y);
    const Expansion gx = Difference(c.x, d.x), gy = Difference(c.y, d.y);
    auto lift = [](const Expansion& x, const Expansion& y) { return Add(Multiply(x, x), Multiply(y, y)); };
    auto cross = [](const Expansion& x1, const Expansion& y1, const Expansion& x2, const Expansion& y2) {
        return Add(Multiply(x1, y2), Negated(Multiply(x2, y1)));
    };
    const Expansion sum = Add(Add(Multiply(lift(ex, ey), cross(fx, fy, gx, gy)), Multiply(lift(fx, fy), cross(gx, gy, ex, ey))),
                              Multiply(lift(gx, gy), cross(ex, ey, fx, fy)));
    return Sign(sum);
}

Delaunay2D::Delaunay2D() { Allocate(32, 32); }

Delaunay2D::~Delaunay2D() { Free(); }

void Delaunay2D::Allocate(int32_t pointCapacity, int32_t triangleCapacity)
{
    Free();
    pointCapacity = std::max(pointCapacity, 0);
    triangleCapacity = std::max(triangleCapacity, 0);
    // Even capacity 0 gets one record, while the stored capacity stays 0 so that the next add
    // grows the array.
    m_Points = new DelaunayPoint[size_t(pointCapacity ? pointCapacity : 1)];
    m_Triangles = new DelaunayTriangle[size_t(triangleCapacity ? triangleCapacity : 1)];
    m_PointCapacity = pointCapacity;
    m_TriangleCapacity = triangleCapacity;
}

void Delaunay2D::Clear()
{
    m_PointCount = m_TriangleCount = 0;
    m_BoxEmpty = true;
    m_HintsBuiltAt = m_HintSide = 0;
    Relink();
}

void Delaunay2D::Free()
{
    delete[] m_Points;
    delete[] m_Triangles;
    m_Points = nullptr;
    m_Triangles = nullptr;
    m_PointCapacity = m_TriangleCapacity = 0;
    // Nothing is left to count.
    m_PointCount = m_TriangleCount = 0;
    m_BoxEmpty = true;
    m_HintsBuiltAt = m_HintSide = 0;
    Relink();
}

// The old array is freed, so no reference into it may be held across a call. The same goes for
// GrowTriangles.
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
    Relink();
    StoreTriangle(a, b, c);
}

// The index limit is the capacity, not the count, because InsertByScan fans to the new point
// before counting it. The record goes into the first free slot and joins the list only when the
// count rises, so a flat one is simply overwritten later.
bool Delaunay2D::StoreTriangle(int32_t a, int32_t b, int32_t c)
{
    for (int32_t v : {a, b, c})
        if (v < 0 || v >= m_PointCapacity)
            return false;
    if (m_TriangleCount >= m_TriangleCapacity)
        GrowTriangles();
    DelaunayTriangle& t = m_Triangles[m_TriangleCount];
    t.a = a, t.b = b, t.c = c;
    // A triangle flat in the plane still lifts to a tall sliver whose plane
    // stands upright and would test a half-plane instead of a circle. Only
    // the exact orientation tells flat from merely small: a small triangle
    // left out would leave a hole.
    const DelaunayPoint &pa = m_Points[a], &pb = m_Points[b], &pc = m_Points[c];
    t.SetPlane(pa, pb, pc);
    if (OrientSign(pa, pb, pc) != 0) {
        ++m_TriangleCount;
        return true;
    }
    return false;
}

namespace {
// Whether p lies strictly inside the circumcircle of t, decided exactly:
// rounding would let neighbouring triangles contradict each other near the
// circle and tear the cavity.
bool InCircumcircle(const DelaunayTriangle& t, const DelaunayPoint* pts, const DelaunayPoint& p)
{
    const DelaunayPoint &a = pts[t.a], &b = pts[t.b], &c = pts[t.c];
    // A clockwise triangle flips the sign of the circle test, so the winding is read first. A flat
    // one has no circle and uses its stored plane.
    const int orient = OrientSign(a, b, c);
    if (orient == 0)
        return t.Contains(p);
    const int inside = InCircleSign(a, b, c, p);
    return orient > 0 ? inside > 0 : inside < 0;
}

// The key is directed: 1 to 2 and 2 to 1 differ, which lets ToggleEdge look for an edge walked
// from its other side.
uint64_t EdgeKey(int32_t s, int32_t e) { return (uint64_t(uint32_t(s)) << 32) | uint32_t(e); }
} // namespace

// Neighbours of equal winding run their shared edge in opposite directions, so an edge cancels
// against its listed reverse and only the outline remains. Triangle (0,1,2) lists 0-1, 1-2, 2-0;
// then (2,1,3) removes 1-2, moves 2-0 into its place and appends 1-3 and 3-2.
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
            // Re-index the moved edge only if its entry names the last place: an edge listed twice
            // keeps the index of its first place.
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

// Growth comes first because both ways write the new point at index m_PointCount unchecked. A walk
// that returns false has left points and triangles as they were, so the scan can start afresh;
// true means done, even when a repeated corner added nothing.
void Delaunay2D::InsertPoint(float x, float y)
{
    if (m_PointCount >= m_PointCapacity)
        GrowPoints();
    // A point that is no number lies in no circle.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const DelaunayPoint p = {x, y, x * x + y * y};
    if (m_Walk && InsertByWalk(p)) {
        ++m_Walked;
        return;
    }
    InsertByScan(p);
}

void Delaunay2D::InsertByScan(const DelaunayPoint& p)
{
    ClearBoundary();
    m_Removed.clear();
    bool repeatsCorner = false;
    // The index stays put after a removal, because the last triangle has moved into this slot and
    // must be tested too.
    for (int32_t i = 0; i < m_TriangleCount;) {
        const DelaunayTriangle& t = m_Triangles[i];
        if (!InCircumcircle(t, m_Points, p)) {
            ++i;
            continue;
        }
        for (int32_t v : {t.a, t.b, t.c})
            if (m_Points[v].x == p.x && m_Points[v].y == p.y)
                repeatsCorner = true;
        ToggleEdge(t.a, t.b);
        ToggleEdge(t.b, t.c);
        ToggleEdge(t.c, t.a);
        // t refers to the slot overwritten next, so its edges and its copy must be taken before
        // that.
        m_Removed.push_back(t);
        m_Triangles[i] = m_Triangles[--m_TriangleCount];
    }
    if (m_Removed.empty())
        return;
    // The triangles changed without their links: link them again before the
    // next walk, unless they were found unfit for it already.
    Unlink();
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
    // A point on an outer edge makes a flat triangle with that edge, which StoreTriangle drops;
    // the outer edge is then split at the point.
    const int32_t n = m_PointCount;
    m_Points[n] = p;
    for (const auto& [s, e] : m_Boundary)
        StoreTriangle(s, e, n);
    ++m_PointCount;
}

// Edges a-b, b-c and c-a are k = 0, 1, 2, and the neighbour across edge k of triangle t is
// m_Adjacent[3 * t + k]: b-c of triangle 4 uses entry 13. Direction matters, since the neighbour
// holds the edge reversed.
int32_t Delaunay2D::NeighbourSlot(int32_t t, int32_t s, int32_t e) const
{
    const DelaunayTriangle& r = m_Triangles[t];
    if (r.a == s && r.b == e)
        return 0;
    if (r.b == s && r.c == e)
        return 1;
    if (r.c == s && r.a == e)
        return 2;
    return -1;
}

// Builds the neighbour links and checks what the walk relies on: counterclockwise triangles, no
// directed edge used twice, no far corner inside a circle across an inner edge, and a single
// convex outline. A failed check returns with both flags false and the links possibly half filled,
// and InsertByWalk then leaves the point to the scan.
void Delaunay2D::Link()
{
    m_Adjacent.assign(size_t(3) * size_t(std::max(m_TriangleCapacity, 1)), -1);
    m_Linked = m_Walkable = false;
    const int32_t count = m_TriangleCount;
    m_PointTriangle.assign(size_t(std::max(m_PointCapacity, 1)), -1);
    for (int32_t t = 0; t < count; ++t)
        for (int32_t v : {m_Triangles[t].a, m_Triangles[t].b, m_Triangles[t].c})
            m_PointTriangle[size_t(v)] = t;
    if (count == 0)
        return;
    std::unordered_map<uint64_t, int32_t> edges;
    edges.reserve(size_t(3) * size_t(count));
    for (int32_t t = 0; t < count; ++t) {
        const DelaunayTriangle& r = m_Triangles[t];
        if (OrientSign(m_Points[r.a], m_Points[r.b], m_Points[r.c]) <= 0)
            return;
        const int32_t v[3] = {r.a, r.b, r.c};
        for (int k = 0; k < 3; ++k)
            if (!edges.try_emplace(EdgeKey(v[k], v[(k + 1) % 3]), t).second)
                return;
    }
    std::unordered_map<int32_t, int32_t> outline; // start -> end of each outline edge
    for (int32_t t = 0; t < count; ++t) {
        const DelaunayTriangle& r = m_Triangles[t];
        const int32_t v[3] = {r.a, r.b, r.c};
        for (int k = 0; k < 3; ++k) {
            const int32_t s = v[k], e = v[(k + 1) % 3];
            auto found = edges.find(EdgeKey(e, s));
            if (found == edges.end()) {
                // A corner that starts two outline edges is a place where the outline touches
                // itself.
                if (!outline.try_emplace(s, e).second)
                    return;
                continue;
            }
            const int32_t nb = found->second;
            m_Adjacent[size_t(3 * t + k)] = nb;
            if (nb < t)
                continue;
            // Each inner edge once: the far corner must lie outside the circle.
            const DelaunayTriangle& o = m_Triangles[nb];
            const int32_t far = o.a != s && o.a != e ? o.a : (o.b != s && o.b != e ? o.b : o.c);
            if (InCircleSign(m_Points[r.a], m_Points[r.b], m_Points[r.c], m_Points[far]) > 0)
                return;
        }
    }
    // One outline, turning left or running straight at every corner.
    if (outline.empty())
        return;
    const int32_t first = outline.begin()->first;
    int32_t s = first;
    size_t walked = 0;
    do {
        const int32_t e = outline[s];
        auto next = outline.find(e);
        if (next == outline.end() || OrientSign(m_Points[s], m_Points[e], m_Points[next->second]) < 0)
            return;
        s = e;
        ++walked;
    } while (s != first && walked <= outline.size());
    // Closing before every edge was walked means a second outline, such as the rim of a hole.
    if (s != first || walked != outline.size())
        return;
    m_Linked = m_Walkable = true;
}

// Lays square cells over the box and keeps the latest point of each as a starting place for
// Locate. The count is noted even when no grid results, so Locate waits until the points have more
// than doubled before trying again. At 200 points the side is √100 = 10, giving 100 cells.
void Delaunay2D::BuildHints()
{
    const int32_t count = m_PointCount;
    m_HintsBuiltAt = count;
    m_HintSide = 0;
    m_Hints.clear();
    if (m_BoxEmpty || count < 64)
        return;
    const float w = std::max(m_Box[2] - m_Box[0], m_Box[3] - m_Box[1]);
    if (!(w > 0) || !std::isfinite(w))
        return;
    // About two points a cell.
    m_HintSide = std::clamp(int32_t(std::sqrt(double(count) / 2)), 1, 2048);
    m_HintX = m_Box[0], m_HintY = m_Box[1];
    m_HintScale = float(m_HintSide) / w;
    m_Hints.assign(size_t(m_HintSide) * size_t(m_HintSide), -1);
    for (int32_t i = 0; i < count; ++i)
        m_Hints[size_t(HintCell(m_Points[i]))] = i;
}

// Clamping before the conversion puts points outside the box into border cells and keeps the float
// within int range. With side 10, scale 1 and origin 0, (3.5, 2.2) falls in cell 23 and (-4, 50)
// in cell 90.
int32_t Delaunay2D::HintCell(const DelaunayPoint& p) const
{
    const float fx = (p.x - m_HintX) * m_HintScale, fy = (p.y - m_HintY) * m_HintScale;
    const int32_t i = fx > 0 ? int32_t(std::min(fx, float(m_HintSide - 1))) : 0;
    const int32_t j = fy > 0 ? int32_t(std::min(fy, float(m_HintSide - 1))) : 0;
    return j * m_HintSide + i;
}

// Crosses the first edge that has p strictly on its right, until there is none; a point on an edge
// counts as inside. -1 means the walk left the outline or hit the cap. The point then goes to the
// scan, which still finds circles bulging over the outline.
int32_t Delaunay2D::Locate(const DelaunayPoint& p)
{
    const int32_t count = m_TriangleCount;
    if (m_PointCount > 2 * m_HintsBuiltAt + 64)
        BuildHints();
    int32_t t = m_Last >= 0 && m_Last < count ? m_Last : 0;
    if (m_HintSide > 0) {
        const int32_t near = m_Hints[size_t(HintCell(p))];
        const int32_t h = near >= 0 ? m_PointTriangle[size_t(near)] : -1;
        if (h >= 0 && h < count) {
            const DelaunayTriangle& r = m_Triangles[h];
            // A hint may be out of date, so its triangle serves only if it still has that point as
            // a corner.
            if (r.a == near || r.b == near || r.c == near)
                t = h;
        }
    }
    // A walk over a Delaunay triangulation never comes back to a triangle;
    // the cap only guards against a broken one.
    for (int32_t steps = 0; steps <= count; ++steps) {
        const DelaunayTriangle& r = m_Triangles[t];
        const int32_t v[3] = {r.a, r.b, r.c};
        int k = 0;
        while (k < 3 && OrientSign(m_Points[v[k]], m_Points[v[(k + 1) % 3]], p) >= 0)
            ++k;
        if (k == 3)
            return t;
        t = m_Adjacent[size_t(3 * t + k)];
        if (t < 0)
            return -1;
    }
    return -1;
}

// Does the work of InsertByScan, but finds the cavity through the links and repairs only the links
// around it. No triangle changes before the last false return. The scratch arrays must be at rest
// on entry and are put back at the end: marks 0, m_SlotOrigin[i] = i, the others -1.
bool Delaunay2D::InsertByWalk(const DelaunayPoint& p)
{
    if (!m_Linked) {
        if (m_Checked)
            return false;
        Link();
        if (!m_Walkable) {
            m_Checked = true;
            return false;
        }
    }
    if (!m_Walkable || m_TriangleCount == 0)
        return false;
    const int32_t t0 = Locate(p);
    if (t0 < 0)
        return false;
    const int32_t count = m_TriangleCount;
    if (m_Mark.size() < size_t(count))
        m_Mark.resize(size_t(count), 0), m_NewSlot.resize(size_t(count), -1), m_Local.resize(size_t(count), -1);
    if (m_SlotOrigin.size() < size_t(count)) {
        size_t from = m_SlotOrigin.size();
        m_SlotOrigin.resize(size_t(count));
        for (size_t i = from; i < m_SlotOrigin.size(); ++i)
            m_SlotOrigin[i] = int32_t(i);
    }
    auto inside = [&](int32_t t) {
        const DelaunayTriangle& r = m_Triangles[t];
        return InCircleSign(m_Points[r.a], m_Points[r.b], m_Points[r.c], p) > 0;
    };
    // The point repeats a corner: no circle holds it.
    if (!inside(t0))
        return true;
    // The cavity: every triangle whose circle holds the point, connected
    // across edges in a Delaunay triangulation.
    m_Cavity.clear();
    m_Touched.clear();
    // Mark 1 means in the cavity, 2 tested and outside, 3 entered in m_Order. Mark 2 spares a
    // second circle test from another side.
    m_Mark[size_t(t0)] = 1;
    m_Touched.push_back(t0);
    m_Cavity.push_back(t0);
    bool repeatsCorner = false;
    for (size_t q = 0; q < m_Cavity.size(); ++q) {
        const int32_t t = m_Cavity[q];
        const DelaunayTriangle& r = m_Triangles[t];
        for (int32_t v : {r.a, r.b, r.c})
            if (m_Points[v].x == p.x && m_Points[v].y == p.y)
                repeatsCorner = true;
        for (int k = 0; k < 3; ++k) {
            const int32_t nb = m_Adjacent[size_t(3 * t + k)];
            if (nb < 0 || m_Mark[size_t(nb)])
                continue;
            m_Touched.push_back(nb);
            if (inside(nb)) {
                m_Mark[size_t(nb)] = 1;
                m_Cavity.push_back(nb);
            } else
                m_Mark[size_t(nb)] = 2;
        }
    }
    auto clearMarks = [&] {
        for (int32_t t : m_Touched)
            m_Mark[size_t(t)] = 0;
    };
    if (repeatsCorner) {
        clearMarks();
        return false;
    }
    // The order a scan over the slots removes them in, each removal filling
    // its slot from the end of the list.
    std::sort(m_Cavity.begin(), m_Cavity.end());
    m_Order.clear();
    m_Moved.clear();
    int32_t left = count;
    // With 5 triangles and cavity {1, 4}, slot 1 loses triangle 1 and receives 4, which goes too,
    // and then receives 3. m_Order becomes 1, 4 and three triangles are left, with triangle 3 due
    // to move to slot 1.
    for (int32_t i : m_Cavity) {
        while (i < left && m_Mark[size_t(m_SlotOrigin[size_t(i)])] == 1) {
            const int32_t origin = m_SlotOrigin[size_t(i)];
            m_Mark[size_t(origin)] = 3;
            m_Local[size_t(origin)] = int32_t(m_Order.size());
            m_Order.push_back(origin);
            --left;
            m_SlotOrigin[size_t(i)] = m_SlotOrigin[size_t(left)];
            m_Moved.push_back(i);
            m_Moved.push_back(left);
        }
    }
    // The cavity's outline, toggled edge by edge in that order: an inner
    // edge cancels against its twin, found through the neighbour links.
    if (m_BoundaryIndex.empty())
        m_Boundary.clear();
    else
        ClearBoundary();
    m_Owner.clear();
    m_Outer.clear();
    // m_EdgeAt leads from a cavity edge, 3 * its triangle's place in m_Order + k, to its position
    // in the outline, and m_Owner leads back. Owner -1 marks a rim edge, which never cancels.
    // m_Outer holds the neighbour across each listed edge.
    m_EdgeAt.assign(size_t(3) * m_Order.size(), -1);
    for (int32_t origin : m_Order) {
        const DelaunayTriangle& r = m_Triangles[origin];
        const int32_t v[3] = {r.a, r.b, r.c};
        const int32_t local = m_Local[size_t(origin)];
        for (int k = 0; k < 3; ++k) {
            const int32_t s = v[k], e = v[(k + 1) % 3];
            const int32_t nb = m_Adjacent[size_t(3 * origin + k)];
            if (nb >= 0 && m_Mark[size_t(nb)] == 3) {
                const int32_t twin = 3 * m_Local[size_t(nb)] + NeighbourSlot(nb, e, s);
                const int32_t at = m_EdgeAt[size_t(twin)];
                if (at >= 0) {
                    // The same swap with the last edge as in ToggleEdge keeps the outline, and so
                    // the new triangles, in the scan's order. All three lists must move together.
                    const size_t last = m_Boundary.size() - 1;
                    if (size_t(at) != last) {
                        m_Boundary[size_t(at)] = m_Boundary[last];
                        m_Owner[size_t(at)] = m_Owner[last];
                        m_Outer[size_t(at)] = m_Outer[last];
                        if (m_Owner[size_t(at)] >= 0)
                            m_EdgeAt[size_t(m_Owner[size_t(at)])] = at;
                    }
                    m_Boundary.pop_back(), m_Owner.pop_back(), m_Outer.pop_back();
                    m_EdgeAt[size_t(twin)] = -1;
                    continue;
                }
                m_EdgeAt[size_t(3 * local + k)] = int32_t(m_Boundary.size());
                m_Owner.push_back(3 * local + k);
            } else
                m_Owner.push_back(-1);
            m_Boundary.emplace_back(s, e);
            m_Outer.push_back(nb);
        }
    }
    // Move the triangles that fill the freed slots, with their links.
    for (int32_t slot : m_Moved) {
        const int32_t from = m_SlotOrigin[size_t(slot)];
        // A slot can be listed twice, so a triangle already moved is skipped. Sources lie at or
        // past the new end and targets before it, so no copy destroys a triangle still to be
        // moved.
        if (slot >= left || from == slot || m_NewSlot[size_t(from)] >= 0)
            continue;
        m_NewSlot[size_t(from)] = slot;
        m_Triangles[slot] = m_Triangles[from];
        for (int32_t v : {m_Triangles[slot].a, m_Triangles[slot].b, m_Triangles[slot].c})
            m_PointTriangle[size_t(v)] = slot;
        for (int k = 0; k < 3; ++k)
            m_Adjacent[size_t(3 * slot + k)] = m_Adjacent[size_t(3 * from + k)];
    }
    auto remap = [&](int32_t t) { return t >= 0 && m_NewSlot[size_t(t)] >= 0 ? m_NewSlot[size_t(t)] : t; };
    // This needs its own pass, because links can be renumbered only once all moves are known.
    // Links into the cavity are skipped, as the fan replaces them below.
    for (int32_t slot : m_Moved) {
        const int32_t from = m_SlotOrigin[size_t(slot)];
        if (slot >= left || from == slot || m_NewSlot[size_t(from)] != slot)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t nb = m_Adjacent[size_t(3 * slot + k)];
            if (nb < 0 || m_Mark[size_t(nb)] == 3)
                continue;
            m_Adjacent[size_t(3 * slot + k)] = remap(nb);
            if (m_NewSlot[size_t(nb)] >= 0)
                continue; // moved too: its own links are remapped in turn
            for (int j = 0; j < 3; ++j)
                if (m_Adjacent[size_t(3 * nb + j)] == from)
                    m_Adjacent[size_t(3 * nb + j)] = slot;
        }
    }
    for (int32_t& o : m_Outer)
        o = remap(o);
    m_TriangleCount = left;
    // Fan the outline to the new point.
    const int32_t n = m_PointCount;
    m_Points[n] = p;
    ++m_PointCount;
    if (m_FanFrom.size() < size_t(m_PointCapacity))
        m_FanFrom.resize(size_t(m_PointCapacity), -1);
    if (m_PointTriangle.size() < size_t(m_PointCapacity))
        m_PointTriangle.resize(size_t(m_PointCapacity), -1);
    if (m_Adjacent.size() < size_t(3) * size_t(m_TriangleCount + int32_t(m_Boundary.size())))
        m_Adjacent.resize(size_t(3) * size_t(m_TriangleCapacity + int32_t(m_Boundary.size())), -1);
    const int32_t firstNew = m_TriangleCount;
    bool linked = true;
    for (size_t i = 0; i < m_Boundary.size(); ++i) {
        const auto [s, e] = m_Boundary[i];
        const int32_t id = m_TriangleCount;
        // A point on this edge gives a flat triangle, which is left out; the links then no longer
        // close up around the point.
        if (!StoreTriangle(s, e, n)) {
            linked = false;
            continue;
        }
        if (m_Adjacent.size() < size_t(3) * size_t(m_TriangleCapacity))
            m_Adjacent.resize(size_t(3) * size_t(m_TriangleCapacity), -1);
        if (OrientSign(m_Points[s], m_Points[e], p) <= 0)
            linked = false;
        const int32_t o = m_Outer[i];
        // Edge 0 is the outline edge with its old neighbour; edges 1 and 2 meet the new point and
        // are joined in the next loop.
        m_Adjacent[size_t(3 * id)] = o;
        m_Adjacent[size_t(3 * id + 1)] = m_Adjacent[size_t(3 * id + 2)] = -1;
        if (o >= 0) {
            const int k = NeighbourSlot(o, e, s);
            if (k < 0)
                linked = false;
            else
                m_Adjacent[size_t(3 * o + k)] = id;
        }
        // Two fan triangles starting at one corner would leave m_FanFrom without a single
        // successor to name.
        if (m_FanFrom[size_t(s)] >= 0)
            linked = false;
        m_FanFrom[size_t(s)] = id;
        m_PointTriangle[size_t(s)] = m_PointTriangle[size_t(n)] = id;
    }
    // Edge 1 of a fan triangle is edge 2 of the one starting at its b: (0,1,n) and (1,2,n) share
    // 1-n.
    for (int32_t id = firstNew; id < m_TriangleCount; ++id) {
        const int32_t after = m_FanFrom[size_t(m_Triangles[id].b)];
        if (after < 0) {
            linked = false;
            continue;
        }
        m_Adjacent[size_t(3 * id + 1)] = after;
        m_Adjacent[size_t(3 * after + 2)] = id;
    }
    for (const auto& [s, e] : m_Boundary)
        m_FanFrom[size_t(s)] = -1;
    // Scratch back to rest.
    clearMarks();
    for (int32_t origin : m_Order)
        m_Local[size_t(origin)] = -1;
    // This reads m_SlotOrigin to find the entries to reset, so it must run before the next loop
    // restores that array.
    for (int32_t slot : m_Moved) {
        const int32_t from = m_SlotOrigin[size_t(slot)];
        if (from >= 0 && size_t(from) < m_NewSlot.size())
            m_NewSlot[size_t(from)] = -1;
    }
    for (int32_t slot : m_Moved)
        m_SlotOrigin[size_t(slot)] = slot;
    m_Last = firstNew < m_TriangleCount ? firstNew : 0;
    // The newest point takes over its cell, which keeps the grid useful between rebuilds.
    if (m_HintSide > 0)
        m_Hints[size_t(HintCell(p))] = n;
    if (m_BoxEmpty) {
        m_Box[0] = m_Box[2] = p.x, m_Box[1] = m_Box[3] = p.y;
        m_BoxEmpty = false;
    }
    // AddPoint and InsertByScan do not widen the box, so their points may lie outside it and fall
    // into border cells.
    m_Box[0] = std::min(m_Box[0], p.x), m_Box[1] = std::min(m_Box[1], p.y);
    m_Box[2] = std::max(m_Box[2], p.x), m_Box[3] = std::max(m_Box[3], p.y);
    // A dropped or turned fan triangle leaves a triangulation to check again.
    if (!linked)
        Relink();
    return true;
}
