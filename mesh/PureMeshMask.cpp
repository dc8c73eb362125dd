// Mask reshaping of PureMesh.
#include "mesh/PureMesh.h"
#include <vector>

void PureMesh::EnableMask()
{
    if (m_MaskActive)
        return;
    FlagsChangedEverywhere();
    m_MaskActive = 1;
    for (int32_t i = 0, n = VertexCount(); i < n; ++i)
        Vertex(i)->mask = 0;
}

void PureMesh::ReshapeMask(float (*f)(float), bool clamp)
{
    FlagsChangedEverywhere();
    EnableMask();
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        float w = f(Vertex(i)->mask);
        if (clamp) {
            if (w < 0)
                w = 0;
            if (w > 1)
                w = 1;
        }
        Vertex(i)->mask = w;
    }
}

void PureMesh::MaskBell()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return 3 * w * w - 2 * w * w * w; }, true);
}

void PureMesh::MaskDome()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return 1 - (1 - w) * (1 - w); }, true);
}

void PureMesh::MaskInvert()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return 1 - w; }, true);
}

void PureMesh::MaskSolarise()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return w < 0.5f ? 2 * w : 2 * (1 - w); }, true);
}

void PureMesh::MaskSpike()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return w * w; }, true);
}

void PureMesh::MaskSaturate()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return w <= 0 ? 0.0f : 1.0f; }, false);
}

void PureMesh::MaskThreshold(float t)
{
    FlagsChangedEverywhere();
    EnableMask();
    if (1 - t <= 1e-9f)
        return;
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        float& w = Vertex(i)->mask;
        w = w <= t ? 0.0f : (w - t) / (1 - t);
    }
}

void PureMesh::MaskExpand()
{
    FlagsChangedEverywhere();
    EnableMask();
    int32_t nv = VertexCount();
    std::vector<unsigned char> mark(static_cast<size_t>(nv > 0 ? nv : 0), 0);
    for (int32_t f = 0, nf = FaceCount(); f < nf; ++f) {
        int32_t idx[4];
        int n = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
        bool any = false;
        for (int k = 0; k < n; ++k)
            if (Vertex(idx[k])->mask > 0.5f)
                any = true;
        if (any)
            for (int k = 0; k < n; ++k)
                mark[idx[k]] = 1;
    }
    for (int32_t i = 0; i < nv; ++i)
        if (mark[i])
            Vertex(i)->mask = 1;
}
