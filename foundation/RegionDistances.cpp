/*
 * Measures label images and turns the measurements into heights and directions. Run lengths in
 * eight directions, opposites side by side in channels 2k and 2k + 1, feed RelativeBorderPositions
 * and MinAxisProfile. The four positions then feed DirectionImageFromPairs, or
 * InterpolateAlongRuns, which bends them to meet known normals. MarkValueEdges and
 * DistanceFromValueEdges work straight from the labels. The caller sets the destination's channel
 * count beforehand, since a wrong one makes an image operation return with the destination
 * untouched.
 */
#include "foundation/RegionDistances.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/CFilterBuffer.h"

namespace {

const float kRootHalf = 0.70710677f;

bool IsLabelImage(const CImageF& image) { return image.pixels && image.channels == 1; }

// Sizes a one-channel destination to the label image and zeroes it.
bool StartFromLabels(CImageF& destination, const CImageF& labels) {
  if (!IsLabelImage(labels) || destination.channels != 1) return false;
  destination.Resize(labels.width, labels.height);
  std::fill(destination.Data(), destination.Data() + destination.pixelCount, 0.0f);
  return true;
}

// A zero vector has no direction and is left as it is.
void Normalise(double& x, double& y, double& z) {
  double len = sqrt(x * x + y * y + z * z);
  if (len > 0) {
    x /= len;
    y /= len;
    z /= len;
  }
}

}  // namespace

// The destination must be a separate image, because it is zeroed before the labels are compared.
void MarkValueEdges(CImageF& destination, const CImageF& labels) {
  if (!StartFromLabels(destination, labels)) return;
  const int W = labels.width, H = labels.height;
  const float* s = labels.Data();
  float* d = destination.Data();
  for (int y = 1; y < H; ++y) {
    for (int x = 1; x < W; ++x) {
      int p = y * W + x, l = p - 1, u = p - W, ul = u - 1;
      if (s[l] != s[p]) d[l] = d[p] = 1;
      if (s[u] != s[p]) d[u] = d[p] = 1;
      if (s[ul] != s[p]) d[ul] = d[p] = 1;
      // The other diagonal of the 2 x 2 square, which the three comparisons with p do not cover.
      if (s[u] != s[l]) d[u] = d[l] = 1;
    }
  }
}

// Grows a front outward from the region boundaries, one level a pass: seeds hold 0.5, pixels
// reached in the first pass 1.5, in the next 2.5. A pixel keeps the level at which it was first
// reached. An image of one label has no seeds and stays zero.
void DistanceFromValueEdges(CImageF& destination, const CImageF& labels) {
  if (!StartFromLabels(destination, labels)) return;
  const int W = labels.width, H = labels.height;
  const float* s = labels.Data();
  float* d = destination.Data();
  // 0 unreached, 1 on the front, 2 finished.
  std::vector<unsigned char> state((size_t)destination.pixelCount, 0);
  auto seed = [&](int i) {
    state[i] = 1;
    d[i] = 0.5f;
  };
  for (int y = 1; y < H; ++y) {
    for (int x = 1; x < W; ++x) {
      int p = y * W + x, l = p - 1, u = p - W, ul = u - 1;
      bool differs = false;
      if (s[p] != s[l]) seed(l), differs = true;
      if (s[p] != s[u]) seed(u), differs = true;
      if (s[p] != s[ul]) seed(ul), differs = true;
      if (s[u] != s[l]) seed(u), seed(l);
      if (differs) seed(p);
    }
  }
  // The four direct neighbours first, then the diagonals.
  const int offsets[8] = {-1, 1, -W, W, -W - 1, -W + 1, W - 1, W + 1};
  float level = 0.5f;
  // The pass limit bounds the distances at 400.5; pixels farther away stay 0.
  for (int pass = 0; pass < 400; ++pass) {
    level += 1.0f;
    // Growing by direct neighbours makes diamonds and by all eight makes squares; mixing the
    // passes keeps the front rounder. Passes 0 and 1 use four neighbours, pass 2 eight, pass 3
    // four again.
    const int reach = (pass % 2 == 1 || pass % 12 == 0) ? 4 : 8;
    // True in passes 5, 10, 15 and so on, but not in 0, 45 or 90.
    const bool skipRule = pass % 5 == 0 && pass % 45 != 0;
    bool active = false;
    // The outermost pixels can be reached but do not spread, which keeps all eight neighbour
    // offsets inside the image.
    for (int y = 1; y < H - 1; ++y) {
      for (int x = 1; x < W - 1; ++x) {
        int p = y * W + x;
        // Pixels reached in this very pass hold d equal to level and wait for the next one;
        // otherwise the front would race ahead in scan direction.
        if (state[p] != 1 || !(d[p] < level)) continue;
        int zero = 0, below = 0;
        for (int o : offsets) {
          float v = d[p + o];
          if (v == 0)
            ++zero;
          else if (v < level)
            ++below;
        }
        // With no unreached neighbour left the pixel has nothing to spread to and leaves the
        // front.
        if (zero == 0) {
          state[p] = 2;
          continue;
        }
        // Set before the skip below, so that a front which merely holds back for one pass does not
        // end the loop.
        active = true;
        if (skipRule && below == 4) continue;
        for (int k = 0; k < reach; ++k) {
          int q = p + offsets[k];
          if (state[q] == 0) {
            state[q] = 1;
            d[q] = level;
          }
        }
      }
    }
    if (!active) break;
  }
}

// Each pixel takes its value from the neighbour ahead: one step more when the labels match, else
// 0.1. For direction (1,0), a row labelled 5 5 7 7 gives 1.1, 0.1, 17, 16, filled from the right.
void DirectionalRunLengths(CImageF& destination, const CImageF& labels) {
  if (!IsLabelImage(labels) || destination.channels != 8) return;
  destination.Resize(labels.width, labels.height);
  const int W = labels.width, H = labels.height;
  const float root2 = (float)sqrt(2.0);
  struct Dir {
    int dx, dy;
    float s;
  };
  const Dir dirs[8] = {{1, 0, 1},     {-1, 0, 1},     {0, 1, 1},      {0, -1, 1},
                       {1, 1, root2}, {-1, -1, root2}, {-1, 1, root2}, {1, -1, root2}};
  const float* s = labels.Data();
  float* r = destination.Data();
  for (int k = 0; k < 8; ++k) {
    const Dir dir = dirs[k];
    // A run that meets the image border counts as going on for 16 more steps, so the border does
    // not look like a change of label.
    const float border = 16 * dir.s;
    // Rows from the side the direction points to, then each row from the
    // side its step points to: the neighbour ahead is always done first.
    const int y0 = dir.dy > 0 ? H - 1 : 0, yStep = dir.dy > 0 ? -1 : 1;
    const int x0 = dir.dx > 0 ? W - 1 : 0, xStep = dir.dx > 0 ? -1 : 1;
    for (int n = 0; n < H; ++n) {
      const int y = y0 + n * yStep;
      // The first row of a sloping or vertical direction has no row ahead of it to read from.
      if (n == 0 && dir.dy != 0) {
        for (int x = 0; x < W; ++x) r[((size_t)y * W + x) * 8 + k] = border;
        continue;
      }
      r[((size_t)y * W + x0) * 8 + k] = border;
      for (int m = 1; m < W; ++m) {
        const int x = x0 + m * xStep;
        const size_t p = (size_t)y * W + x, q = (size_t)(y + dir.dy) * W + (x + dir.dx);
        r[p * 8 + k] = s[q] == s[p] ? r[q * 8 + k] + dir.s : 0.1f;
      }
    }
  }
}

// Runs from -1 to 1 for positive lengths and is 0 midway. Run lengths are at least 0.1, which
// keeps the divisor above zero.
float RelativePosition(float a, float b) { return (a - b) / (a + b); }

void RelativeBorderPositions(CImageF& destination, const CImageF& runLengths) {
  if (!runLengths.pixels || runLengths.channels != 8 || destination.channels != 4) return;
  destination.Resize(runLengths.width, runLengths.height);
  const float* s = runLengths.Data();
  float* d = destination.Data();
  for (int i = 0; i < destination.pixelCount; ++i, s += 8, d += 4)
    for (int k = 0; k < 4; ++k) d[k] = RelativePosition(s[2 * k], s[2 * k + 1]);
}

// Height of a half circle standing on the run a + b, at the point that divides it. For a = 2, b =
// 8 the radius m is 5 and the offset t is 0.6, giving height 4. The cap limits how far in from the
// edge the arc may rise: with cap 1, d becomes 0.8 and the height stays at 3.
float ArcProfile(float a, float b, float cap) {
  double m = (a + b) / 2.0;
  double t = fabs(a / m - 1.0);
  // The upper limit of 1 keeps the square root below real, even for a negative cap.
  double d = std::min(1.0, std::max(t, 1.0 - cap / m));
  return (float)(sqrt(1.0 - d * d) * m);
}

// The lowest of the four axis arcs wins, so the narrowest crossing of a region shapes its height;
// pixels with mask 0 get 0.
void MinAxisProfile(CImageF& destination, const CImageF& mask, const CImageF& cap, const CImageF& runLengths) {
  if (!runLengths.pixels || runLengths.channels != 8 || destination.channels != 1 || !mask.pixels ||
      mask.channels != 1 || !mask.SameSize(runLengths) || !cap.pixels || cap.channels != 1 ||
      !cap.SameSize(runLengths))
    return;
  destination.Resize(runLengths.width, runLengths.height);
  const float *m = mask.Data(), *c = cap.Data(), *s = runLengths.Data();
  float* d = destination.Data();
  for (int i = 0; i < destination.pixelCount; ++i, s += 8) {
    if (m[i] == 0) {
      d[i] = 0;
      continue;
    }
    float best = ArcProfile(s[0], s[1], c[i]);
    for (int k = 1; k < 4; ++k) best = std::min(best, ArcProfile(s[2 * k], s[2 * k + 1], c[i]));
    d[i] = best;
  }
}

// Builds a unit vector with z never negative: a is the sine along x, and b the sine of the tilt in
// what remains. For a = 0.6, b = 0 it gives (0.6, 0, 0.8). The clamp keeps both roots real.
void UnitFromSines(float a, float b, float* out) {
  double sa = std::clamp((double)a, -1.0, 1.0), sb = std::clamp((double)b, -1.0, 1.0);
  double ca = sqrt(1.0 - sa * sa), cb = sqrt(1.0 - sb * sb);
  out[0] = (float)sa;
  out[1] = (float)(sb * ca);
  out[2] = (float)(cb * ca);
}

// Averages two estimates, each weighting its own pair of axes double, so that neither the straight
// nor the diagonal axes dominate. Four zero positions, the middle of a region, give (0, 0, 1).
void DirectionFromPositions(float px, float py, float pd, float pa, float* out) {
  float p1[3], p2[3];
  UnitFromSines((2 * px + pd - pa) / 4, (2 * py + pd + pa) / 4, p1);
  // The same estimate in axes turned by 45 degrees.
  UnitFromSines((2 * pd + px + py) / 4, (2 * pa - px + py) / 4, p2);
  // The second estimate is turned back by 45 degrees before the two are added.
  double x = p1[0] + (p2[0] - p2[1]) * kRootHalf;
  double y = p1[1] + (p2[0] + p2[1]) * kRootHalf;
  double z = p1[2] + p2[2];
  Normalise(x, y, z);
  out[0] = (float)x;
  out[1] = (float)y;
  out[2] = (float)z;
}

void DirectionImageFromPairs(CImageF& destination, const CImageF& positions) {
  if (!positions.pixels || positions.channels != 4 || destination.channels != 3) return;
  destination.Resize(positions.width, positions.height);
  const float* s = positions.Data();
  float* d = destination.Data();
  for (int i = 0; i < destination.pixelCount; ++i, s += 4, d += 3) DirectionFromPositions(s[0], s[1], s[2], s[3], d);
}

// Sine of the slope along one axis, with the tilt across it removed. a is the part of v along the
// axis and b the part across: (0.48, 0.6, 0.64) in direction 0 gives 0.48 / 0.8 = 0.6. v need not
// be unit length.
float RunSlope(const float* v, int direction) {
  double x = v[0], y = v[1], z = v[2], a, b;
  switch (direction) {
    case 1: a = y, b = -x; break;
    case 2: a = (x + y) * kRootHalf, b = (y - x) * kRootHalf; break;
    case 3: a = (y - x) * kRootHalf, b = (-x - y) * kRootHalf; break;
    default: a = x, b = y; break;
  }
  double len = sqrt(a * a + b * b + z * z);
  if (!(len > 0)) return 0;
  a /= len;
  b /= len;
  double root = sqrt(std::max(0.0, 1.0 - b * b));
  // A vector lying wholly across the axis has no slope along it.
  return root < 1e-9 ? 0.0f : (float)(a / root);
}

// Cuts each run into stretches at the pixels where known is above 0, and rescales the positions of
// a stretch to span the slopes at its two ends. Run ends without a known normal count as facing
// straight up, slope 0.
void InterpolateAlongRuns(CImageF& destination, const CImageF& positions, const CImageF& normals,
                          const CImageF& known) {
  if (!positions.pixels || positions.channels != 4 || destination.channels != 4 || !normals.pixels ||
      normals.channels != 3 || !normals.SameSize(positions) || !known.pixels || known.channels != 1 ||
      !known.SameSize(positions))
    return;
  destination.Resize(positions.width, positions.height);
  const float *q = positions.Data(), *n = normals.Data(), *m = known.Data();
  float* d = destination.Data();
  const float up[3] = {0, 0, 1};
  CFilterBuffer buffer;
  buffer.SetSize(positions.width, positions.height);
  for (int k = 0; k < 4; ++k) {
    buffer.SetDirection(k);
    for (int r = 0; r < buffer.runCount; ++r) {
      const CFilterBuffer::Run run = buffer.runs[r];
      const float* prev = up;
      int segStart = 0;
      for (int j = 0; j < run.count; ++j) {
        const int idx = run.first + j * buffer.step;
        const bool last = j == run.count - 1;
        if (!(m[idx] > 0) && !last) continue;
        const float* cur = m[idx] > 0 ? n + (size_t)idx * 3 : up;
        // A normal pointing almost straight down gives no usable slope, so the steepest value
        // stands in for it: 1 at the start of a stretch, -1 at its end.
        const bool prevFlipped = prev[2] < -0.9f, curFlipped = cur[2] < -0.9f;
        const float s0 = prevFlipped ? 1.0f : RunSlope(prev, k);
        const float s1 = curFlipped ? -1.0f : RunSlope(cur, k);
        // A known pixel opens the next stretch, so it is left out of this one unless the run ends
        // here. A known first pixel of a longer run therefore makes an empty stretch.
        const int segEnd = last ? j + 1 : j;
        for (int i = segStart; i < segEnd; ++i) {
          const size_t p = (size_t)(run.first + i * buffer.step);
          float v;
          if (i == segStart)
            v = prevFlipped ? q[p * 4 + k] : s0;
          else if (i == segEnd - 1)
            v = curFlipped ? q[p * 4 + k] : s1;
          else
            v = (q[p * 4 + k] + 1) * 0.5f * (s0 - s1) + s1;
          d[p * 4 + k] = v;
        }
        prev = cur;
        segStart = j;
      }
    }
  }
}
