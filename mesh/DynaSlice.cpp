// Slicing the adaptive mesh along the zero set of a scalar field.
#include "mesh/DynaMesh.h"
#include "foundation/VecMath.h"
#include <cmath>
#include <vector>

float SliceLineSearch(const CVec3& A, const CVec3& B, const DynaField& f)
{
    float lo = 0, hi = 1, fLo = f(A), fHi = f(B);
    float step = Distance(A, B);
    CVec3 d = B - A;
    // The step shrinks below 0.001 within 400 rounds from any finite length;
    // the bound stops an infinite one.
    for (int round = 0; round < 400 && step > 0.001f; ++round) {
        float t1 = 0.75f * lo + 0.25f * hi, t2 = 0.25f * lo + 0.75f * hi;
        float f1 = f(A + d * t1), f2 = f(A + d * t2);
        if (std::fabs(f2 + fLo) < std::fabs(f1 + fHi))
            hi = t2, fHi = f2;
        else
            lo = t1, fLo = f1;
        step *= 0.75f;
    }
    return (lo + hi) * 0.5f;
}

void ProjectToZeroSet(CVec3& out, const CVec3& p, const DynaField& f)
{
    const float step = 1e-4f;
    float v = f(p);
    CVec3 g((f(p + CVec3(step, 0, 0)) - v) / step, (f(p + CVec3(0, step, 0)) - v) / step, (f(p + CVec3(0, 0, step)) - v) / step);
    float len = g.Length();
    out = len > 1e-9f ? p - g * (v / len) : p;
}

int32_t DynaMesh::Slice(DynaSliceField field)
{
    m_ListsExact = false;
    DynaField f;
    f.ctx = reinterpret_cast<void*>(field);
    f.fn = [](void* ctx, const CVec3& p) { return reinterpret_cast<DynaSliceField>(ctx)(p); };
    return Slice(f);
}

int32_t DynaMesh::Slice(const DynaField& f)
{
    m_ListsExact = false;
    int32_t vc = m_VertCount, hc = m_HECount, uvStart = m_UVPoints.count, splits = 0;
    const int32_t n = m_HECount;
    // The field at each vertex there was before the pass, taken once: those
    // do not move while it runs. New midpoints are asked afresh.
    const int32_t before = m_VertCount;
    const bool cache = IncrementalPaths();
    std::vector<float> value(cache ? size_t(before) : 0);
    std::vector<uint8_t> known(cache ? size_t(before) : 0, 0);
    auto fieldAt = [&](int32_t v, const CVec3& p) {
        if (!cache || v >= before)
            return f(p);
        if (!known[size_t(v)]) {
            value[size_t(v)] = f(p);
            known[size_t(v)] = 1;
        }
        return value[size_t(v)];
    };
    for (int32_t i = 0; i < n; ++i) {
        int32_t tw = m_HE[i].twin;
        if (tw < 0 || m_HE[i].split >= 0)
            continue;
        int32_t a = m_HE[i].origin, b = m_HE[tw].origin;
        if (a < b)
            continue;
        const CVec3 pa = m_Verts[a].pos, pb = m_Verts[b].pos;
        float fa = fieldAt(a, pa), fb = fieldAt(b, pb);
        bool negA = fa < 0, negB = fb < 0;
        bool onA = std::fabs(fa) < 1e-5f, onB = std::fabs(fb) < 1e-5f;
        float len = Distance(pa, pb);
        bool split;
        if (onA && onB)
            split = len > 0.05f;
        else if (!onA && !onB)
            split = len > 0.001f && negA != negB;
        else
            split = false;
        if (negA || onA)
            m_Verts[a].mask = 1.0f;
        if (negB || onB)
            m_Verts[b].mask = 1.0f;
        if (!split)
            continue;
        // The index is dropped once the mesh actually changes.
        DeleteSpatialIndex();
        int32_t nv = vc;
        SplitEdge(i, a, b, splits, vc, hc);
        if (!(onA && onB)) {
            const CVec3& L = fa <= fb ? pa : pb;
            const CVec3& H = fa <= fb ? pb : pa;
            float t = SliceLineSearch(L, H, f);
            m_Verts[nv].pos = L * (1.0f - t) + H * t;
            m_Verts[nv].mask = 1.0f;
        }
    }
    FinishSplits(vc, hc, uvStart, nullptr);
    // Even a field that misses the mesh leaves the mask on: the slice commands
    // show what they cut off as the mask.
    m_MaskActive = 1;
    return splits;
}
