/*
 * Spaces points along a curve by accumulated change of direction instead of by length. The source
 * is first resampled to four times its point count, the turning at each step is summed, and a
 * point is emitted each time the sum reaches another equal share. The UV scaling at the end is
 * independent of this.
 */
#include "mesh/ResampleByTurning.h"
#include "curves/CPolyLine.h"
#include "mesh/PureMesh.h"
#include <cmath>
#include <vector>

namespace {
float PreciseLength(const CVec3& v) { return float(std::sqrt(double(v.x * v.x + v.y * v.y + v.z * v.z))); }

CVec3 UnitOrZero(const CVec3& v)
{
    float len = PreciseLength(v);
    return len != 0 ? v / len : v;
}
} // namespace

void ResampleByTurning(const CPolyLine& source, CPolyLine& target)
{
    // The target's count must be read before it is cleared, and the working copy is taken before
    // that as well, so source and target may be the same object.
    const int wanted = target.GetCount();
    CPolyLine s = source;
    s.Resample(4 * source.GetCount());
    const int m = s.GetCount();
    std::vector<CVec3>& out = target.GetPoints();
    out.clear();
    if (m == 0)
        return;

    // turning[j]: how far the direction turns from segment j - 1 to j.
    std::vector<float> turning(size_t(m > 1 ? m : 1), 0.0f);
    float total = 0;
    CVec3 prev(0, 0, 0);
    for (int j = 1; j < m; ++j) {
        CVec3 u = UnitOrZero(s[j] - s[j - 1]);
        if (j > 1) {
            // The distance between unit directions is 0 on a straight run, about 1.41 at a right
            // angle and 2 at a full reversal.
            turning[j] = PreciseLength(u - prev);
            total += turning[j];
        }
        prev = u;
    }

    // The samples lie between the two ends, which are always kept: a curve
    // that never turns keeps at least its start and end.
    out.push_back(s[0]);
    if (wanted > 2 && m > 1) {
        // With total = 3 and wanted = 4 the step is 1, and the two inner points are taken where
        // the sum reaches 1 and 2. One sharp turn can pass several thresholds at once; the
        // repeated sample is then dropped, so the result may hold fewer points than wanted.
        const float step = total / float(wanted - 1);
        float threshold = step, sum = 0;
        int j = 1;
        for (int k = 0; k < wanted - 2; ++k) {
            while (threshold > sum && j < m) {
                sum += turning[j];
                ++j;
            }
            const CVec3& sample = s[j - 1];
            if (sample != out.back())
                out.push_back(sample);
            threshold += step;
        }
    }
    // The size test lets a closed curve, whose last point equals its first, still end with two
    // points.
    if (m > 1 && (out.size() < 2 || out.back() != s[m - 1]))
        out.push_back(s[m - 1]);
}

void ScaleMeshUV(PureMesh& mesh, float factor)
{
    for (int32_t i = 0; i < mesh.m_UVPoints.count; ++i) {
        mesh.m_UVPoints[i].u *= factor;
        mesh.m_UVPoints[i].v *= factor;
    }
}
