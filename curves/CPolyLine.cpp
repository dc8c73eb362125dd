/*
 * Measures, reshapes, picks and draws a chain of points. Lookups by distance walk the segments
 * from the first point and add up lengths until the wanted one is reached, so their cost grows
 * with the point count. Resampling, densifying and loading fill a second vector and swap it in,
 * which keeps the old points readable until the new ones are complete. The picking loops keep the
 * nearest segment met so far. Drawing sends segments to the overlay batches, except for the screen
 * strip, which goes straight to the device.
 */
#include "curves/CPolyLine.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "curves/BezierMath.h"
#include "curves/ChunkBody.h"
#include "curves/CurveServices.h"
#include "curves/NodeFalloff.h"
#include "curves/STurnProfile.h"
#include "foundation/ArchiveVec.h"
#include "foundation/Colour.h"
#include "foundation/Geometry.h"
#include "foundation/MatrixUtil.h"
#include "foundation/VecMath.h"
#include "platform/d3d9/d3d9.h"
#include "platform/mfc/CArchive.h"
#include "render/CD3DApplication.h"
#include "render/COverlayBatch.h"
#include "render/CViewRedrawMask.h"

namespace {

// Shared threshold: a total length below it counts as none, and a move, turn or scale change up to
// it asks for no redraw.
constexpr float kZeroLength = 1e-9f;
constexpr float kFar = 1e14f;

float SquaredLength(const CVec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float LengthOf(const CVec3& v) { return static_cast<float>(std::sqrt(static_cast<double>(SquaredLength(v)))); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and persistence

CPolyLine::CPolyLine(const STurnProfile& profile) {
  // One point per turn entry. The first two points come from start and firstStep, and turns[k - 1]
  // bends the path at point k - 1, so four entries use turns[1] and turns[2]. Fewer than two
  // entries leave the line empty.
  const size_t n = profile.turns.size();
  if (n < 2) return;
  m_points.resize(n);
  m_points[0] = profile.start;
  m_points[1] = profile.start + profile.firstStep;
  for (size_t k = 2; k < n; ++k) m_points[k] = NextPointTurned(m_points[k - 2], m_points[k - 1], profile.turns[k - 1]);
}

CPolyLine::~CPolyLine() = default;

void SmoothInterior(std::vector<CVec3>& p, int passes, std::vector<CVec3>* displacement) {
  const size_t n = p.size();
  if (n < 3) return;
  for (int pass = 0; pass < passes; ++pass) {
    // Keeps the left neighbour's value from before the pass, as p[j - 1] may already be
    // overwritten. With x values 0, 4, 0, 0 point 1 becomes 2 and point 2 becomes 4 / 4 = 1;
    // reading the new 2 would give 0.5.
    CVec3 prevOld = p[0];
    for (size_t j = 1; j + 1 < n; ++j) {
      const CVec3 old = p[j];
      p[j] = old * 0.5f + prevOld * 0.25f + p[j + 1] * 0.25f;
      // The caller sizes displacement to match the points; the entries of the two ends are not
      // written.
      if (displacement) (*displacement)[j] = p[j] - old;
      prevOld = old;
    }
  }
}

void CPolyLine::Save(CFile* file) {
  CArchive ar(file, CArchive::store, 4096);
  ArchiveWritePolyLine(ar, *this);
  ar.Close();
}

void CPolyLine::Load(CFile* file) {
  // Taken before the archive reads, because CArchive fills its buffer ahead and moves the file
  // position. Ten points need 4 + 120 = 124 bytes.
  const ULONGLONG body = ChunkBodyBytesAvailable(file);
  CArchive ar(file, CArchive::load, 4096);
  DWORD n = 0;
  ar >> n;
  // The count is outside input: it must fit the body before anything is
  // allocated or read.
  if (4 + 12 * static_cast<ULONGLONG>(n) > body) AfxThrowArchiveException(CArchiveException::endOfFile);
  // A local vector receives the points, so a read that throws leaves m_points as it was.
  std::vector<CVec3> points(n);
  for (auto& p : points) ArchiveReadVec3(ar, p);
  ar.Close();
  m_points.swap(points);
}

void ArchiveWritePolyLine(CArchive& ar, const CPolyLine& line) {
  ar << static_cast<DWORD>(line.GetCount());
  for (const CVec3& p : line.GetPoints()) ArchiveWriteVec3(ar, p);
}

void ArchiveReadPolyLine(CArchive& ar, CPolyLine& line) {
  DWORD n = 0;
  ar >> n;
  // Grown point by point: a damaged count ends at the archive's end of file,
  // never in one huge allocation.
  std::vector<CVec3> points;
  points.reserve(std::min<DWORD>(n, 4096));
  for (DWORD i = 0; i < n; ++i) {
    CVec3 p;
    ArchiveReadVec3(ar, p);
    points.push_back(p);
  }
  // Reached only when every point has been read; an exception before this keeps the line's former
  // points.
  line.GetPoints().swap(points);
}

// ---------------------------------------------------------------------------
// Points and measures

void CPolyLine::SetCount(int n) { m_points.resize(static_cast<size_t>(std::max(n, 0)), CVec3(0, 0, 0)); }

void CPolyLine::AddPoint(const CVec3& p) {
  // ExtractRange relies on this: a cut that falls right on a vertex is stored once.
  if (!m_points.empty() && m_points.back() == p) return;
  m_points.push_back(p);
}

void CPolyLine::CopyReversed(const CPolyLine& other) {
  // vector::assign must not be given iterators into the same vector, so a line reversed onto
  // itself is turned in place.
  if (&other == this) {
    std::reverse(m_points.begin(), m_points.end());
    return;
  }
  m_points.assign(other.m_points.rbegin(), other.m_points.rend());
}

float CPolyLine::SegmentLength(int k) const {
  return LengthOf(m_points[static_cast<size_t>(k) + 1] - m_points[static_cast<size_t>(k)]);
}

float CPolyLine::GetLength() const { return GetLengthUpTo(GetCount()); }

float CPolyLine::GetLengthUpTo(int n) const {
  const int count = GetCount();
  if (count < 2) return 0.0f;
  // n counts segments: 3 gives the distance from point 0 to point 3. Capping it lets GetLength
  // pass the point count, and zero or a negative n sums nothing.
  const int segments = std::min(n, count - 1);
  float sum = 0.0f;
  for (int k = 0; k < segments; ++k) sum += SegmentLength(k);
  return sum;
}

float CPolyLine::AxialLength(const CVec3& axis) const {
  float sum = 0.0f;
  // Absolute values are summed per segment, so with a unit axis 3 up and 2 down give 5, not 1.
  for (int k = 0; k + 1 < GetCount(); ++k) sum += AbsDot(m_points[k + 1] - m_points[k], axis);
  return sum;
}

float CPolyLine::RadialLength(const CVec3& axis) const {
  float sum = 0.0f;
  for (int k = 0; k + 1 < GetCount(); ++k) sum += PerpendicularLength(m_points[k + 1] - m_points[k], axis);
  return sum;
}

// Common walk of the three lookups, where measure(k) is the size of segment k. The first segment
// whose end reaches s is split, and f is the share still ahead, hence the weight of its start.
// Sizes 2 and 4 with s = 3 give sum = 6 and f = 3 / 4: three quarters of point 1 and one quarter
// of point 2.
template <class Measure>
CVec3 CPolyLine::PointAtMeasure(float s, Measure measure) const {
  const int count = GetCount();
  // A single point is not returned either; it gives the zero vector, as an empty line does.
  if (count < 2) return CVec3(0, 0, 0);
  float sum = 0.0f;
  for (int k = 0; k + 1 < count; ++k) {
    const float a = measure(k);
    sum += a;
    // A negative s makes f exceed 1 and extends the first segment backwards, while an s past the
    // total ends at the last point.
    if (s <= sum) {
      // Only the first segment can get here, with s at or below 0: a later segment of size 0 adds
      // nothing to a sum that already fell short of s.
      if (a == 0.0f) return m_points[k];
      const float f = (sum - s) / a;
      return m_points[k] * f + m_points[k + 1] * (1.0f - f);
    }
  }
  return m_points.back();
}

CVec3 CPolyLine::PointAtLength(float s) const {
  return PointAtMeasure(s, [this](int k) { return SegmentLength(k); });
}

CVec3 CPolyLine::PointAtAxialLength(float s, const CVec3& axis) const {
  return PointAtMeasure(s, [this, &axis](int k) { return AbsDot(m_points[k + 1] - m_points[k], axis); });
}

CVec3 CPolyLine::PointAtRadialLength(float s, const CVec3& axis) const {
  return PointAtMeasure(s, [this, &axis](int k) { return PerpendicularLength(m_points[k + 1] - m_points[k], axis); });
}

CVec3 CPolyLine::GetMidPoint() const {
  const int count = GetCount();
  if (count == 0) return CVec3(0, 0, 0);
  // The middle by index, not by length; four points give point 2, the later of the two middle
  // ones.
  return m_points[std::min(count - 1, count / 2)];
}

CVec3 CPolyLine::InteriorCentroid() const {
  const int count = GetCount();
  if (count < 3) return CVec3(0, 0, 0);
  CVec3 sum(0, 0, 0);
  for (int i = 1; i <= count - 2; ++i) sum += m_points[i];
  return sum / static_cast<float>(count - 2);
}

float CPolyLine::RootMeanSquareDistance(const CPolyLine& other) const {
  const int count = GetCount();
  // Points are paired by index. With unequal counts a copy of the other line is spread evenly over
  // this count; with equal counts it is used as it stands, so different spacing along the same
  // path also counts as distance.
  const CPolyLine* cmp = &other;
  CPolyLine resampled;
  if (other.GetCount() != count) {
    resampled = other;
    resampled.Resample(count);
    cmp = &resampled;
  }
  // Below two points the other cannot be resampled; compare what both have.
  const int n = std::min(count, cmp->GetCount());
  if (n == 0) return 0.0f;
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) sum += SquaredLength(m_points[k] - (*cmp)[k]);
  return static_cast<float>(std::sqrt(static_cast<double>(sum / static_cast<float>(n))));
}

float CPolyLine::RelativeError(const CPolyLine& other) const {
  // Relative to the other line's length, which must not be zero; swapping the two lines can change
  // the result.
  return RootMeanSquareDistance(other) / other.GetLength();
}

float CPolyLine::MaxPointDistance(const CPolyLine& other) const {
  // No resampling here: points beyond the shorter line's count are ignored.
  const int n = std::min(GetCount(), other.GetCount());
  float best = 0.0f;
  for (int k = 0; k < n; ++k) best = std::max(best, LengthOf(m_points[k] - other[k]));
  return best;
}

CVec3 CPolyLine::EvaluateBezier(float t) const {
  const int n = GetCount();
  CVec3 sum(0, 0, 0);
  for (int j = 0; j < n; ++j) sum += m_points[j] * Bernstein(n - 1, j, t);
  return sum;
}

// ---------------------------------------------------------------------------
// Resampling and smoothing

void CPolyLine::Resample(int n) {
  const int count = GetCount();
  // Too few points, or too small a request, leaves the line unchanged. Tidy on three points asks
  // for 3 / 2 = 1 and so skips its first step.
  if (count < 2 || n < 2) return;
  const float total = GetLength();
  std::vector<CVec3> out(static_cast<size_t>(n), CVec3(0, 0, 0));
  // Without length the step h would be 0, so all n points take the first position.
  if (total < kZeroLength) {
    std::fill(out.begin(), out.end(), m_points[0]);
  } else {
    out[0] = m_points[0];
    // Lengths 4 and 6 with n = 5 give h = 2.5. The first segment places a point at 2.5 and leaves
    // walked = 1.5; the second raises it to 7.5 and places points at 5 and 7.5, and the end is
    // added last.
    const float h = total / static_cast<float>(n - 1);
    float walked = 0.0f;
    int placed = 1;
    for (int k = 0; k + 1 < count && placed < n - 1; ++k) {
      const float a = SegmentLength(k);
      walked += a;
      const CVec3 seg = m_points[k + 1] - m_points[k];
      // The division by a is defined: a segment of length 0 leaves walked below h, so this loop is
      // not entered for it.
      while (h <= walked && placed < n - 1) {
        walked -= h;
        out[placed++] = m_points[k + 1] - seg * (walked / a);
      }
    }
    // Float drift can stop the walk a point or more short of n - 1.
    for (; placed < n - 1; ++placed) out[placed] = m_points.back();
    out[n - 1] = m_points.back();
  }
  m_points.swap(out);
}

void CPolyLine::Smooth() {
  // The kernel reaches one point further per pass, so its effect depends on spacing. A line of 20
  // points comes back with 128; longer ones keep their count.
  if (GetCount() < 128) Resample(128);
  SmoothInterior(m_points, 5);
}

void CPolyLine::Tidy() {
  const int c = GetCount();
  // Halving the count drops fine detail before the smoothing. As Smooth raises short lines to 128,
  // the count survives only from 128 up: 300 goes to 150, then back to 300, but 40 goes to 20,
  // 128, 40 and ends at 128.
  Resample(c / 2);
  Smooth();
  Resample(c);
  Smooth();
}

void CPolyLine::SmoothLocal(int start, int span) {
  const int count = GetCount();
  if (count < 2) return;
  // The end is exclusive and both line ends stay fixed: start 0 and span 10 on six points change
  // points 1 to 4. The pass works in place, so each point sees its left neighbour already
  // smoothed, unlike in SmoothInterior.
  const int end = std::min(start + span, count - 1);
  for (int j = std::max(start, 1); j < end; ++j)
    m_points[j] = m_points[j] * 0.5f + m_points[j - 1] * 0.25f + m_points[j + 1] * 0.25f;
}

void CPolyLine::Blend(const CPolyLine& other, float t) {
  // Points beyond the shorter count keep their place; t = 0 changes nothing and t = 1 copies the
  // other line's points.
  const int n = std::min(GetCount(), other.GetCount());
  for (int i = 0; i < n; ++i) m_points[i] = m_points[i] * (1.0f - t) + other[i] * t;
}

void CPolyLine::ExtractRange(float s0, float s1, CPolyLine& out) const {
  // out must be another line than this one, since it is emptied before any point is read.
  out.Clear();
  // The walk needs ascending bounds, so a descending range is cut forwards and turned round at the
  // end.
  const bool reversed = s0 > s1;
  if (reversed) std::swap(s0, s1);
  const int count = GetCount();
  if (count < 2) return;
  auto at = [this](int k, float sum, float a, float s) {
    if (a == 0.0f) return m_points[k];
    const float f = (sum - s) / a;
    return m_points[k] * f + m_points[k + 1] * (1.0f - f);
  };
  float sum = 0.0f;
  bool started = false;
  bool finished = false;
  for (int k = 0; k + 1 < count && !finished; ++k) {
    const float a = SegmentLength(k);
    sum += a;
    if (!started) {
      // An s0 beyond the total length never starts the piece, and out stays empty. Lengths 2, 4
      // and 4 with the range 1 to 7 give four points: the cut at 1, points 1 and 2, and the cut at
      // 7.
      if (s0 > sum) continue;
      out.AddPoint(at(k, sum, a, s0));
      started = true;
    } else {
      out.AddPoint(m_points[k]);
    }
    // Tested in the starting segment too, as both cuts may lie in one segment.
    if (s1 <= sum) {
      out.AddPoint(at(k, sum, a, s1));
      finished = true;
    }
  }
  // A piece that runs past the end stops at the last point.
  if (started && !finished) out.AddPoint(m_points.back());
  if (reversed) std::reverse(out.m_points.begin(), out.m_points.end());
}

void CPolyLine::DensifyByTurning(float tolerance) {
  const int count = GetCount();
  if (count < 2) return;
  std::vector<CVec3> out{m_points[0], m_points[1]};
  for (int k = 1; k + 1 < count; ++k) {
    const CVec3 seg = m_points[k + 1] - m_points[k];
    for (float h = 0.0f; h <= 1.0f; h += 0.1f) {
      const CVec3 sample = m_points[k] + seg * h;
      // Each sample is judged against the last two points kept, not its neighbours in the source,
      // so a slow bend can add up until it reaches the tolerance. Original vertices, tested at h =
      // 0, are dropped too if they turn too little.
      const CVec3 turn = UnitCornerNormal(out[out.size() - 2], out.back(), sample);
      if (LengthOf(turn) >= tolerance) out.push_back(sample);
    }
  }
  out.push_back(m_points.back());
  m_points.swap(out);
}

void CPolyLine::CubicFromFourSamples() {
  // The control points must come from the original line, before it is resampled. The inner two
  // only pull the curve, which need not pass through them. Dividing by 31 takes t from 0 to 1 over
  // the 32 points.
  CPolyLine control(*this);
  control.Resample(4);
  Resample(32);
  for (int i = 0; i < GetCount(); ++i) m_points[i] = control.EvaluateBezier(static_cast<float>(i) / 31.0f);
}

void CPolyLine::NormaliseToUnitBox() {
  if (m_points.empty()) return;
  CVec3 lo = m_points[0], hi = m_points[0], mean(0, 0, 0);
  for (const CVec3& p : m_points) {
    lo.x = std::min(lo.x, p.x);
    lo.y = std::min(lo.y, p.y);
    hi.x = std::max(hi.x, p.x);
    hi.y = std::max(hi.y, p.y);
    mean += p;
  }
  // The mean of the points, not the middle of the box, becomes the origin, so dense parts pull it
  // toward them.
  mean /= static_cast<float>(GetCount());
  float X = hi.x - lo.x, Y = hi.y - lo.y;
  // A thin box is widened toward square so that a straight stroke does not
  // blow up across its width.
  auto widen = [](float& small, float big) {
    if (small < 0.001f * big) {
      small = big;
    } else if (small <= 0.26f * big) {
      // h rises from 0 at a ratio of 0.001 to 1 at 0.26, so the divisor passes smoothly from big
      // to the true width. A width of 0.13 against 1 gives h of about 0.498 and a divisor of about
      // 0.567.
      const float h = (small / big - 0.001f) * 3.8610039f;
      small = (1.0f - h) * big + h * small;
    }
  };
  if (Y > X) widen(X, Y);
  else widen(Y, X);
  for (CVec3& p : m_points) {
    // z is centred along with x and y but is not scaled.
    p -= mean;
    // A box without extent (every point equal) is only centred.
    if (X > 0.0f) p.x /= X;
    if (Y > 0.0f) p.y /= Y;
  }
}

// ---------------------------------------------------------------------------
// Transforms

void CPolyLine::Transform(const D3DXMATRIX& m) {
  for (CVec3& p : m_points) p = Vec3Transform(p, m);
}

void CPolyLine::Translate(const CVec3& offset) {
  for (CVec3& p : m_points) p += offset;
  // Only the three edits with this check ask for a redraw themselves; Transform, MirrorAcrossPlane
  // and NegateX leave it to the caller.
  if (LengthOf(offset) > kZeroLength) MarkCurveRedraw();
}

void CPolyLine::RotateAbout(const CVec3& pivot, const CVec3& axis, float angle) {
  D3DXMATRIX m;
  MatrixRotateAboutPivot(&m, pivot, axis, angle);
  Transform(m);
  if (std::fabs(angle) > kZeroLength) MarkCurveRedraw();
}

void CPolyLine::ScaleAbout(const CVec3& pivot, float factor) {
  D3DXMATRIX m;
  MatrixUniformScaleAboutPivot(&m, pivot, factor);
  Transform(m);
  if (std::fabs(factor - 1.0f) > kZeroLength) MarkCurveRedraw();
}

void CPolyLine::MirrorAcrossPlane(const CVec3& normal, const CVec3& point) {
  for (CVec3& p : m_points) {
    const CVec3 d = p - point;
    // Needs a unit normal: a point 3 in front of the plane moves back by 6 and lands 3 behind it.
    p = p - normal * (2.0f * Dot(d, normal));
  }
}

void CPolyLine::NegateX() {
  for (CVec3& p : m_points) p.x = -p.x;
}

// ---------------------------------------------------------------------------
// Picking

int CPolyLine::PickPoint(const SRay& ray) const {
  const int count = GetCount();
  // The answer 0 is also a valid index, so a caller that must tell the cases apart checks the
  // count.
  if (count < 2) return 0;
  float best = kFar;
  int result = 0;
  bool found = false;
  for (int k = 0; k + 1 < count; ++k) {
    float d = kFar;
    const bool firstHalf = NearestSegmentHalf(ray, m_points[k], m_points[k + 1], &d, nullptr);
    // The first segment is accepted at whatever distance, so a line with segments gives an answer
    // even when all lie beyond kFar.
    if (!found || d < best) {
      found = true;
      best = d;
      result = firstHalf ? k : k + 1;
    }
  }
  return result;
}

int CPolyLine::PickSegment(const SRay& ray, int* heldIndex) {
  const int count = GetCount();
  if (count < 2) return 0;
  float best = kFar, bestS = 0.0f;
  int g = -1, nearEnd = 0;
  for (int k = 0; k + 1 < count; ++k) {
    float d = kFar, s = 0.0f;
    const bool firstHalf = NearestSegmentHalf(ray, m_points[k], m_points[k + 1], &d, &s);
    if (d < best) {
      best = d;
      bestS = s;
      g = k;
      nearEnd = firstHalf ? k : k + 1;
    }
  }
  const float total = GetLength();
  // The negated test also stops a NaN length, which would compare false either way.
  if (g < 0 || !(total > kZeroLength)) return nearEnd;
  const float a = SegmentLength(g);
  const float margin = total / 100.0f;
  // A vertex is inserted only where the hit is more than a hundredth of the total length from both
  // segment ends. With a total of 200 the margin is 2: on a segment of 50, a hit at 20 splits it,
  // while one at 1.5 returns the start point.
  if (bestS > margin && margin < a - bestS) {
    const CVec3 p = m_points[g] + (m_points[g + 1] - m_points[g]) * (bestS / a);
    m_points.insert(m_points.begin() + g + 1, p);
    // An index past the insertion moves up with its point: inserting at 3 turns a held 5 into 6.
    if (heldIndex && g + 1 < *heldIndex) ++*heldIndex;
    return g + 1;
  }
  return nearEnd;
}

void CPolyLine::NearestPointToRay(const SRay& ray, CVec3& out) const {
  const int count = GetCount();
  // out is left untouched here, so the caller must give it a value beforehand.
  if (count < 2) return;
  float best = kFar;
  bool found = false;
  for (int k = 0; k + 1 < count; ++k) {
    CVec3 p;
    const float d = ClosestSegmentPointToLine(ray, m_points[k], m_points[k + 1], &p);
    if (!found || d < best) {
      found = true;
      best = d;
      out = p;
    }
  }
}

void CPolyLine::NearestDistanceToRay(const SRay& ray, float& distance, float& lineParam) const {
  // Both results stay at kFar if there is no segment or none is nearer than that.
  distance = kFar;
  lineParam = kFar;
  for (int k = 0; k + 1 < GetCount(); ++k) {
    float t = 0.0f;
    const float d = DistanceLineToSegment(ray, m_points[k], m_points[k + 1], &t);
    if (d < distance) {
      distance = d;
      lineParam = t;
    }
  }
}

int CPolyLine::NearestSegmentToPoint(const CVec3& p, float& s) const {
  // Without a segment the answer is 0 and s is not written.
  int result = 0;
  float best = kFar;
  bool found = false;
  for (int k = 0; k + 1 < GetCount(); ++k) {
    float along = 0.0f;
    const float d = ClosestPointOnSegment(m_points[k], m_points[k + 1], p, &along, nullptr);
    if (!found || d < best) {
      found = true;
      best = d;
      result = k;
      s = along;
    }
  }
  return result;
}

int CPolyLine::FindCrossings(const CPolyLine& other, float tolerance, int maxCount, std::vector<CVec3>& out,
                             const CVec3* viewDir) const {
  int found = 0;
  // Duplicates are sought only among the crossings of this call, so one vector can collect the
  // results of several calls.
  const size_t first = out.size();
  for (int i = 0; i + 1 < GetCount() && found < maxCount; ++i) {
    for (int j = 0; j + 1 < other.GetCount() && found < maxCount; ++j) {
      CVec3 here, there;
      if (viewDir) {
        ClosestPointsOfSegmentsInView(m_points[i], m_points[i + 1], other[j], other[j + 1], *viewDir, &here, &there);
      } else {
        ClosestPointsOfSegments(m_points[i], m_points[i + 1], other[j], other[j + 1], &here, &there);
      }
      CVec3 gap = there - here;
      // Depth along the view is taken out, so strokes that cross as seen match even when one
      // passes behind the other.
      if (viewDir) RemoveComponent(gap, *viewDir);
      if (!(gap.Length() < tolerance)) continue;
      // Segments that meet near a crossing each report it; with a tolerance of 0.1, points closer
      // than 0.21 merge into the first.
      const bool known = std::any_of(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                     [&](const CVec3& c) { return (c - here).Length() < 2.1f * tolerance; });
      if (known) continue;
      out.push_back(here);
      ++found;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Frames

namespace {

// Twist 0 gives the side vector and a quarter turn gives the axis. As the two are perpendicular
// unit vectors, the mix has length 1 at any twist; direction must not be parallel to axis.
CVec3 TwistedNormal(const CVec3& direction, const CVec3& axis, float twist) {
  CVec3 side = Cross(direction, axis);
  side.Normalise();
  CVec3 up = axis;
  up.Normalise();
  return side * static_cast<float>(std::cos(static_cast<double>(twist))) +
         up * static_cast<float>(std::sin(static_cast<double>(twist)));
}

}  // namespace

int CPolyLine::BuildFrames(std::vector<SCurveFrame>& out, const CVec3& sweepAxis, float twist, bool startNewPiece,
                           bool endPiece) const {
  const int count = GetCount();
  if (count < 2) return 0;
  const size_t before = out.size();
  auto merge = [](SCurveFrame& f, const CVec3& n) {
    f.normal += n;
    f.normal.Normalise();
  };
  CVec3 lastNormal(0, 0, 0);
  for (int i = 0; i < count; ++i) {
    CVec3 d;
    if (i == 0) d = m_points[1] - m_points[0];
    else if (i == count - 1) d = m_points[i] - m_points[i - 1];
    else d = m_points[i + 1] - m_points[i - 1];
    const CVec3 n = TwistedNormal(d, sweepAxis, twist);
    // A continued piece shares its first point with the last frame already in out, so only the
    // normals are averaged and no second frame is added.
    if (i == 0 && !startNewPiece) {
      if (!out.empty()) merge(out.back(), n);
      lastNormal = n;
      continue;
    }
    if (i == count - 1) {
      // An open end gets its own frame with the normal of the point before. Otherwise the piece
      // closes onto the first frame in out, which takes in this normal so that the seam matches.
      if (endPiece) {
        out.push_back({m_points[i], lastNormal});
      } else if (!out.empty()) {
        merge(out.front(), n);
      }
      continue;
    }
    // Points nearly on top of the last frame only bend its normal, which avoids a sliver between
    // two frames.
    if (!out.empty() && LengthOf(out.back().position - m_points[i]) < 0.005f) {
      merge(out.back(), n);
    } else {
      out.push_back({m_points[i], n});
    }
    lastNormal = n;
  }
  // Counts the frames added; merges into existing ones do not show.
  return static_cast<int>(out.size() - before);
}

CVec3 CPolyLine::PointAndFrameAtLength(float s, const CVec3& sweepAxis, float twist, CVec3& normal) const {
  const int count = GetCount();
  normal = CVec3(0, 0, 0);
  if (count < 2) return CVec3(0, 0, 0);
  float sum = 0.0f;
  // Stays on the last segment when s lies past the end, matching PointAtLength, which then returns
  // the last point. Both walks add the same lengths in the same order, so point and normal belong
  // together.
  int seg = count - 2;
  for (int k = 0; k + 1 < count; ++k) {
    sum += SegmentLength(k);
    if (s <= sum) {
      seg = k;
      break;
    }
  }
  normal = TwistedNormal(m_points[seg + 1] - m_points[seg], sweepAxis, twist);
  return PointAtLength(s);
}

// ---------------------------------------------------------------------------
// Drawing

int CPolyLine::DrawOverlay(DWORD colour) const { return DrawOverlayScaled(CVec3(0, 0, 0), 1.0f, colour); }

int CPolyLine::DrawOverlayScaled(const CVec3& offset, float scale, DWORD colour) const {
  const int count = GetCount();
  // Too short a line draws nothing and returns its point count; otherwise the result is that of
  // the last AddLine.
  if (count < 2) return count;
  int answer = 0;
  for (int k = 0; k + 1 < count; ++k)
    answer = COverlayBatch::AddLine(m_points[k] * scale + offset, m_points[k + 1] * scale + offset, colour);
  return answer;
}

namespace {

DWORD BlendArgb(DWORD a, float weightOfA, DWORD b, float weightOfB) {
  return ColourToArgb(AddColour(ScaleColour(ColourFromArgb(a), weightOfA), ScaleColour(ColourFromArgb(b), weightOfB)));
}

DWORD BlendArgb(DWORD a, DWORD b, float weightOfB) { return BlendArgb(a, 1.0f - weightOfB, b, weightOfB); }

}  // namespace

void CPolyLine::DrawTwoColour(const CVec3& offset, float scale, DWORD colourA, DWORD colourB) const {
  const int count = GetCount();
  if (count < 2) return;
  // Colours run by index, not by length: with five points, point 1 has a quarter of colourB.
  const float last = static_cast<float>(count - 1);
  for (int k = 0; k + 1 < count; ++k) {
    COverlayBatch::AddLineColours(m_points[k] * scale + offset, m_points[k + 1] * scale + offset,
                                        BlendArgb(colourA, colourB, static_cast<float>(k) / last),
                                        BlendArgb(colourA, colourB, static_cast<float>(k + 1) / last));
  }
}

void CPolyLine::DrawGradient(DWORD colourA, DWORD colourB, const int* centre, const CVec3& settings) const {
  const int count = GetCount();
  if (count < 2 || !centre) return;
  // Must come before colourOf is called, since Weight receives only an index and depends on what
  // was set here.
  NodeFalloff::Set(count, *centre, settings);
  auto colourOf = [&](int i) {
    const float w = NodeFalloff::Weight(i);
    return BlendArgb(colourA, w, colourB, 1.0f - w);
  };
  for (int k = 0; k + 1 < count; ++k)
    COverlayBatch::AddLineColours(m_points[k], m_points[k + 1], colourOf(k), colourOf(k + 1));
}

void CPolyLine::DrawFrames(const CVec3& offset, float scale, DWORD colour, const CVec3& sweepAxis, float twist) const {
  std::vector<SCurveFrame> frames;
  BuildFrames(frames, sweepAxis, twist, true, true);
  for (const SCurveFrame& f : frames) {
    const CVec3 a = f.position * scale + offset;
    COverlayBatch::AddLine(a, a + f.normal * (0.1f * scale), colour);
  }
}

void CPolyLine::DrawRibbon(const CVec3& offset, float scale, DWORD colourA, DWORD colourB, const CVec3& sweepAxis,
                           float twist) const {
  std::vector<SCurveFrame> frames;
  BuildFrames(frames, sweepAxis, twist, true, true);
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    const CVec3 a = frames[i].position * scale + offset;
    const CVec3 b = frames[i + 1].position * scale + offset;
    // Scaled with the curve, so the ribbon keeps its proportions at every zoom.
    const CVec3 an = a + frames[i].normal * (0.1f * scale);
    const CVec3 bn = b + frames[i + 1].normal * (0.1f * scale);
    COverlayBatch::AddLineColours(a, b, colourA, colourA);
    COverlayBatch::AddLineColours(an, bn, colourB, colourB);
  }
}

namespace {

// A pre-transformed vertex with a colour (D3DFVF_XYZRHW | D3DFVF_DIFFUSE).
struct SScreenVertex {
  float x, y, z, rhw;
  DWORD colour;
};
// Layout and size must agree with the format given to SetFVF and the stride given to
// DrawPrimitiveUP.
static_assert(sizeof(SScreenVertex) == 20, "20-byte screen vertex");

constexpr int kScreenStripCapacity = 3000;

}  // namespace

void CPolyLine::DrawScreenStrip(const CVec2& offset, float scale, DWORD colour) const {
  IDirect3DDevice9* device = g_pDevice;
  const int n = std::min(GetCount(), kScreenStripCapacity);
  if (!device || n < 2) return;
  // One array for the process, as big as the longest strip drawn.
  static std::vector<SScreenVertex> strip(kScreenStripCapacity);
  for (int i = 0; i < n; ++i)
    strip[static_cast<size_t>(i)] = {m_points[i].x * scale + offset.x, m_points[i].y * scale + offset.y, 0.5f, 0.5f,
                                     colour};
  // Only the blend factors are chosen here; whether blending is on follows the device's current
  // state. These settings are not put back afterwards.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // A strip of n points has n - 1 lines. The device is done with the array when the call returns,
  // so the next strip may overwrite it.
  device->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(n - 1), strip.data(), sizeof(SScreenVertex));
}
