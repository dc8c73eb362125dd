/*
 * Edits, compares and draws a curve held as turning vectors. The editing methods rewrite entries
 * of turns in place and leave the start point and first step alone, so a curve rebuilt afterwards
 * still begins the same way. The drawing methods are const and hand coloured segments to
 * COverlayBatch, either along a given polyline or as a graph of each turn's z.
 */
#include "curves/STurnProfile.h"

#include <algorithm>
#include <cmath>

#include "curves/CPolyLine.h"
#include "curves/CurveServices.h"
#include "foundation/Colour.h"
#include "foundation/VecMath.h"
#include "render/COverlayBatch.h"

namespace {

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

DWORD PackRgb(float red, float green, float blue) {
  return ColourToArgb(CColour(1.0f, Clamp01(blue), Clamp01(green), Clamp01(red)));
}

// Signed logarithmic scale. Subtracting log(e - 1) makes z = 0 land on height 0; z = 1 gives about
// 0.38 and z = -1 the same below.
float GraphHeight(float z) {
  const double e = std::exp(1.0);
  const double sign = z > 0.0f ? 1.0 : -1.0;
  return static_cast<float>(0.2 * sign * (std::log(std::fabs(10.0 * z) + e - 1.0) - std::log(e - 1.0)));
}

}  // namespace

void STurnProfile::SmoothTurns() { SmoothInterior(turns, 1); }

// Reads z from turns and writes to a copy, so the result does not depend on the loop order. What a
// turn gains its neighbours lose, which keeps the sum of z. For z = 2 the target 3 is cut to 2.83,
// and the two neighbours lose about 0.41 each.
void STurnProfile::Exaggerate() {
  const int n = static_cast<int>(turns.size());
  if (n < 3) return;
  std::vector<CVec3> out = turns;
  const float limit = 2.8274333f;
  for (int i = 1; i <= n - 2; ++i) {
    const float z = turns[i].z;
    const float c = std::min(limit, std::max(-limit, z * (1.0f + std::fabs(z) / 4.0f)));
    const float delta = c - z;
    if (i == 1) {
      out[1].z += delta;
      out[2].z -= delta;
    } else if (i == n - 2) {
      out[i - 1].z -= delta;
      out[i].z += delta;
    } else {
      out[i].z += delta;
      out[i - 1].z -= delta / 2.0f;
      out[i + 1].z -= delta / 2.0f;
    }
  }
  turns.swap(out);
}

float STurnProfile::RootMeanSquareTurn() const {
  if (turns.empty()) return 0.0f;
  float sum = 0.0f;
  for (size_t i = 1; i < turns.size(); ++i) sum += turns[i].z * turns[i].z;
  return static_cast<float>(std::sqrt(static_cast<double>(sum / static_cast<float>(turns.size()))));
}

void STurnProfile::MatchTo(const STurnProfile& other) {
  const int count = static_cast<int>(turns.size());
  const int otherCount = static_cast<int>(other.turns.size());
  if (otherCount == 0) return;
  // Looks up to three entries to either side and weighs the z difference against the index offset.
  // With 10 turns an offset of 2 costs 0.2, so a difference of 0.15 at the same index beats an
  // exact match two away.
  for (int j = 1; j < count; ++j) {
    int bestK = -1;
    float best = 0.0f;
    for (int k = std::max(0, j - 3); k <= std::min(otherCount - 1, j + 3); ++k) {
      const float g = std::min(1.0f, AbsDifferenceOfAbs(turns[j].z, other.turns[k].z));
      const float spread = static_cast<float>(k - j) / static_cast<float>(count);
      const float score = static_cast<float>(std::sqrt(static_cast<double>(g * g + spread * spread)));
      if (bestK < 0 || score < best) {
        best = score;
        bestK = k;
      }
    }
    // No candidate exists once j - 3 passes the end of the other profile; z then stays as it was.
    if (bestK >= 0) turns[j].z = std::min(1.0f, AbsDifferenceOfAbs(turns[j].z, other.turns[bestK].z));
  }
}

void STurnProfile::DrawOnPolyLine(const CPolyLine& line, const CVec3& origin, float scale) const {
  const int n = std::min(line.GetCount(), static_cast<int>(turns.size()));
  auto colourOf = [this](int i) {
    // Red is full from a turn of 0.1 radians, green from 0.3 and blue from 0.75.
    const float r = turns[i].Length() * 10.0f;
    return PackRgb(r, r / 3.0f, std::fabs(r) / 10.0f + 0.25f);
  };
  for (int i = 0; i + 1 < n; ++i)
    COverlayBatch::AddLineColours(line[i] * scale + origin, line[i + 1] * scale + origin, colourOf(i),
                                        colourOf(i + 1));
}

void STurnProfile::DrawGraph(const CVec3& origin, float width, DWORD colour) const {
  const int n = static_cast<int>(turns.size());
  // Also keeps the division by n - 1 from being by zero.
  if (n < 2) return;
  auto at = [&](int i) {
    return CVec3(origin.x + static_cast<float>(i) * width / static_cast<float>(n - 1),
                 origin.y - 1.0f + GraphHeight(turns[i].z), origin.z);
  };
  for (int i = 0; i + 1 < n; ++i) COverlayBatch::AddLine(at(i), at(i + 1), colour);
}

void STurnProfile::DrawGraphColoured(const CVec3& origin, float width) const {
  const int n = static_cast<int>(turns.size());
  if (n < 2) return;
  auto at = [&](int i) {
    return CVec3(origin.x + static_cast<float>(i) * width / static_cast<float>(n - 1),
                 origin.y - 1.0f + GraphHeight(turns[i].z), origin.z);
  };
  auto colourOf = [this](int i) {
    const float z = turns[i].z;
    // Positive z shows as red and negative as green, because PackRgb clamps the other channel to
    // 0.
    return PackRgb(z, -z, std::fabs(z) / 10.0f + 0.75f);
  };
  for (int i = 0; i + 1 < n; ++i) COverlayBatch::AddLineColours(at(i), at(i + 1), colourOf(i), colourOf(i + 1));
}
