// Locating a backdrop: the search of its camera (pan, rotation, eye
// distance, picture scale and offset) that makes rays from its eye through
// the 3D targets meet the plane where its 2D targets lie.
#include <cmath>

#include "foundation/Geometry.h"
#include "foundation/VecMath.h"
#include "render/CBackdrop.h"
#include "render/LocateTargets.h"

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kWorstError = 1e14f;

float Cube(float x) { return x * x * x; }

// Eye distance factor of the distance and scale searches: 0.25 to 4.
float SearchFactor(float f) {
  // Cubing packs the samples around factor 1, where small changes matter. f = -1, 0 and 1 give
  // 0.25, 1 and 4, while f = 0.5 gives just 1.375.
  const float g = Cube(f);
  return g < 0 ? 1 + 0.75f * g : 1 + 3 * g;
}

// Keeps the candidate with the strictly smallest error.
struct SBestFit {
  // The start is the fallback but is not scored, so the first candidate with an error below
  // kWorstError replaces it. A NaN error fails the comparison and cannot win.
  explicit SBestFit(const CBackdrop& start) : best(start) {}
  void Offer(const CBackdrop& candidate) {
    const float e = candidate.FitError();
    if (e < error) {
      error = e;
      best = candidate;
    }
  }
  CBackdrop best;
  float error = kWorstError;
};

}  // namespace

bool CBackdrop::IsTargetPaired(int n) const { return IsTargetSet(n) && IsTarget3DSet(n); }

bool CBackdrop::HasPairedTargets() const {
  for (int n = 0; n < kTargets; ++n)
    if (IsTargetPaired(n)) return true;
  return false;
}

void CBackdrop::SetTarget(const CVec3& origin, const CVec3& point, int n) {
  // PlaneCoordinates divides by scale. A ray that misses the plane leaves the target as it was.
  if (n < 0 || n >= kTargets || scale == 0) return;
  CVec3 hit;
  if (!IntersectRayPlane(SRay(origin, point - origin), centre, normal, &hit)) return;
  targets[n] = PlaneCoordinates(hit);
}

// FitPan and FitDistance read these centroids, so this must run after targets change and before
// they do. Without a pair both centroids are zero.
void CBackdrop::PrepareTargets() {
  targetCentroid2D = CVec2(0, 0);
  targetCentroid3D = CVec3(0, 0, 0);
  const CVec3* t3 = LocateTargets3D();
  int count = 0;
  for (int n = 0; n < kTargets; ++n) {
    if (!IsTargetPaired(n)) continue;
    targetCentroid2D += targets[n];
    targetCentroid3D += t3[n];
    ++count;
  }
  if (count > 0) {
    targetCentroid2D /= static_cast<float>(count);
    targetCentroid3D /= static_cast<float>(count);
  }
}

// Root mean square of the in-plane gaps between ray hits and picture targets; gaps of 3 and 4 give
// sqrt(25 / 2), about 3.54. Pairs whose ray misses are not counted, so 0 means either a perfect
// fit or nothing measured.
float CBackdrop::FitError() const {
  const CVec3* t3 = LocateTargets3D();
  float sum = 0;
  int count = 0;
  for (int n = 0; n < kTargets; ++n) {
    if (!IsTargetPaired(n)) continue;
    CVec3 hit;
    if (!IntersectRayPlane(SRay(eye, t3[n] - eye), centre, normal, &hit)) continue;
    CVec3 d = hit - TargetPoint(n);
    d -= normal * Dot(normal, d);
    sum += Dot(d, d);
    ++count;
  }
  return count ? std::sqrt(sum / static_cast<float>(count)) : 0.0f;
}

void CBackdrop::FitPan() {
  const CVec3* t3 = LocateTargets3D();
  float su = 0, sv = 0;
  int count = 0;
  for (int n = 0; n < kTargets; ++n) {
    if (!IsTargetPaired(n)) continue;
    CVec3 hit;
    if (!IntersectRayPlane(SRay(eye, t3[n] - eye), centre, normal, &hit)) continue;
    su += Dot(right, hit - centre);
    sv += Dot(up, hit - centre);
    ++count;
  }
  if (!count) return;
  su /= static_cast<float>(count);
  sv /= static_cast<float>(count);
  // Carries the picture's target centroid to the mean hit. The rays' origin moves as well, so one
  // pass closes the gap fully just for targets at the plane's depth; at twice that depth half of
  // it remains.
  const CVec3 d = centre + right * su + up * sv - PlanePoint(targetCentroid2D);
  eye += d;
  centre += d;
}

// Every candidate starts from the backdrop as the search began, so the pan
// of one candidate does not carry into the next.
void CBackdrop::FitOffset() {
  const CBackdrop start(*this);
  SBestFit fit(start);
  // About 80 by 80 trials. The cubes reach roughly 8 units either way, yet the first step from
  // zero is 0.000125.
  for (float y = -2; y < 2; y += 0.05f) {
    for (float x = -2; x < 2; x += 0.05f) {
      CBackdrop trial(start);
      trial.offset = CVec2(start.offset.x + Cube(x), start.offset.y + Cube(y));
      trial.FitPan();
      fit.Offer(trial);
    }
  }
  *this = fit.best;
}

// Coarse-to-fine search at a fixed eye distance. Round one covers all headings from zero, not from
// the present angles; later rounds centre on the best so far with the step cut to 1/6 and 1/36, so
// the y range shrinks from 180 to 30 to 5 degrees either way.
void CBackdrop::FitRotation() {
  const CBackdrop start(*this);
  const float dist = (start.centre - start.eye).Length();
  SBestFit fit(start);
  CBackdrop trial(start);
  CVec3 base(0, 0, 0);
  float step = 1;
  for (int round = 0; round < 3; ++round) {
    if (round > 0) {
      step /= 6;
      base = fit.best.angles;
    }
    for (float gx = -1; gx <= 1; gx += 0.1f) {
      for (float gy = -1; gy < 1; gy += 0.1f) {
        for (float gz = -1; gz < 1; gz += 0.1f) {
          const CVec3 o = round == 0 ? CVec3(gx, gy, gz) : CVec3(Cube(gx), Cube(gy), Cube(gz));
          trial.angles = CVec3(base.x + o.x * step * kPiF / 2, base.y + o.y * step * kPiF, base.z + o.z * step * kPiF);
          // The eye steps back from the centre along the previous
          // candidate's normal; the plane is then rebuilt from the angles.
          trial.eye = start.centre - trial.normal * dist;
          trial.centre = start.centre;
          trial.UpdatePlane();
          fit.Offer(trial);
        }
      }
    }
  }
  *this = fit.best;
}

void CBackdrop::FitDistance() {
  const CBackdrop start(*this);
  // The distance to the 3D centroid is the unit of the search: 10 tries eye distances from 2.5 to
  // 40, before UpdatePlane clamps the eye.
  const float dist = (start.targetCentroid3D - start.eye).Length();
  SBestFit fit(start);
  for (float f = -1; f < 1; f += 0.005f) {
    CBackdrop trial(start);
    trial.eye = start.centre - start.normal * (dist * SearchFactor(f));
    trial.UpdatePlane();
    trial.FitPan();
    fit.Offer(trial);
  }
  // Goes 85 per cent of the way to the best candidate: from 10 towards 20 gives 18.5.
  BlendTowards(fit.best, 0.85f);
}

void CBackdrop::FitScale() {
  const CBackdrop start(*this);
  SBestFit fit(start);
  for (float f = -1; f < 1; f += 0.005f) {
    CBackdrop trial(start);
    trial.scale = start.scale * SearchFactor(f);
    trial.FitPan();
    fit.Offer(trial);
  }
  BlendTowards(fit.best, 0.85f);
}

void CBackdrop::BlendTowards(const CBackdrop& other, float w) {
  eye = other.eye * w + eye * (1 - w);
  // Angles are taken over whole. The centre is not blended but rebuilt from the blended eye.
  angles = other.angles;
  offset = other.offset * w + offset * (1 - w);
  scale = other.scale * w + scale * (1 - w);
  UpdatePlane();
}

// The centroids must be current before a fit runs. An unknown word fits nothing.
void CBackdrop::LocateParameter(const std::string& word) {
  PrepareTargets();
  if (word == "Ofs") FitOffset();
  else if (word == "Pan") FitPan();
  else if (word == "Rot") FitRotation();
  else if (word == "Dist") FitDistance();
  else if (word == "Scale") FitScale();
  UpdatePlane();
}

void CBackdrop::LocateAll() {
  // FitOffset searches around the present offset, so it has to start from zero here. Rotation is
  // fitted again after scale and distance because both change which angles match best.
  offset = CVec2(0, 0);
  PrepareTargets();
  FitPan();
  PrepareTargets();
  FitRotation();
  PrepareTargets();
  FitScale();
  PrepareTargets();
  FitDistance();
  PrepareTargets();
  FitRotation();
  PrepareTargets();
  FitPan();
  FitOffset();
  FitPan();
}
