// The deformers, rail fitting and the angle snapping the rotation tools share.
#include <algorithm>
#include <cmath>

#include "foundation/Quaternion.h"
#include "foundation/VecMath.h"
#include "mesh/PureFilter.h"
#include "mesh/PureMesh.h"
#include "mesh/RailFilter.h"
#include "meshitems/CEditPure.h"
#include "procedural/ActionFamilies.h"
#include "procedural/CEditAction.h"
#include "render/COverlayBatch.h"

namespace {

// Lower limit for lengths and turns, which keeps the divisions below away from zero, and for mask
// weights worth applying.
constexpr float kTiny = 1e-9f;
constexpr float kTwoPi = 6.2831853071795864769f;
constexpr DWORD kCageColour = 0xFF448800u;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Eases in and out with zero slope at both ends: 0.25 gives 0.15625 and 0.5 stays 0.5. It is meant
// for 0..1 only, so callers clamp first.
float Smooth(float u) { return 3.0f * u * u - 2.0f * u * u * u; }

}  // namespace

ActionDeform::ActionDeform(std::string typeName) : Action(std::move(typeName)) {
  params.emplace_back("Location", "MatrixOrig");
}

// Carries a point into the deformer's own frame, deforms it there and carries it back. The
// function and both matrices are captured by value, so the result may outlive the arguments.
PointFunction ActionDeform::MakeLocatedDeformer(PointFunction f, const D3DXMATRIX& location) {
  D3DXMATRIX inverse;
  // A matrix that cannot be inverted gives null; the identity then keeps `inverse` from staying
  // unset.
  if (!D3DXMatrixInverse(&inverse, nullptr, &location)) D3DXMatrixIdentity(&inverse);
  return [f = std::move(f), inverse, location](const CVec3& p) {
    return Vec3Transform(f(Vec3Transform(p, inverse)), location);
  };
}

void ActionDeform::Apply(CEditAction* item) {
  CEditItem* working = item->MakeWorkingMesh(false);
  if (!working) return;
  // Built once before the loop, so the parameters are read once and not for every vertex.
  const PointFunction g = MakeLocatedDeformer(DeformPoint(item), item->GetMatrixParam("Location"));
  if (PureMesh* mesh = CEditPure::GetMesh(working)) {
    const bool masked = mesh->m_MaskActive != 0;
    for (int32_t i = 0, n = mesh->VertexCount(); i < n; ++i) {
      QPoint* v = mesh->Vertex(i);
      // The mask blends between old and new position: with a mask of 0.25, an x of 2 that deforms
      // to 6 ends at 3. Without an active mask the deformation applies in full.
      const float w = masked ? v->mask : 1.0f;
      if (w < kTiny) continue;
      const CVec3 p = v->pos;
      const CVec3 q = g(p);
      v->pos = CVec3((1 - w) * p.x + w * q.x, (1 - w) * p.y + w * q.y, (1 - w) * p.z + w * q.z);
    }
  }
  working->Rebuild(working, true);
}

void ActionDeform::DrawCage(CEditAction* item) {
  // The unlocated function is used here because the cage corners are already in the deformer's
  // frame; only the way out through "Location" remains.
  const PointFunction f = DeformPoint(item);
  const D3DXMATRIX m = item->GetMatrixParam("Location");
  CVec3 corner[8];
  // The bits of the index choose x, y and z in that order, on a unit box standing on y = 0: corner
  // 6 is (0.5, 1, -0.5). The edges below join corners that differ in one bit.
  for (int i = 0; i < 8; ++i) corner[i] = CVec3(float(i >> 2 & 1) - 0.5f, float(i >> 1 & 1), float(i & 1) - 0.5f);
  static const int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                    {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  // Each edge is cut into short pieces and both ends of a piece are deformed, since a single line
  // would hide the curve of a bend or twist.
  constexpr int kSegments = 32;
  for (const auto& e : kEdges) {
    const CVec3 a = corner[e[0]], b = corner[e[1]];
    for (int s = 0; s < kSegments; ++s) {
      const float t0 = float(s) / kSegments, t1 = float(s + 1) / kSegments;
      const CVec3 p0(a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0, a.z + (b.z - a.z) * t0);
      const CVec3 p1(a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1, a.z + (b.z - a.z) * t1);
      COverlayBatch::AddLine(Vec3Transform(f(p0), m), Vec3Transform(f(p1), m), kCageColour);
    }
  }
}

ActionTransform::ActionTransform() : ActionDeform("Transform") {
  params.emplace_back("Transform To", "Matrix");
  params.emplace_back("SnapPosition", "Bool");
  params.emplace_back("SnapDist", "Length");
  params.emplace_back("SnapRotation", "Bool");
  params.emplace_back("SnapAng", "Angle");
}

PointFunction ActionTransform::DeformPoint(CEditAction* item) {
  D3DXMATRIX t = item->GetMatrixParam("Transform To");
  if (item->GetBoolParam("SnapRotation")) t = SnapMatrixRotation(t, 15);
  return [t](const CVec3& p) { return Vec3Transform(p, t); };
}

ActionTwist::ActionTwist() : ActionDeform("Twist") {
  params.emplace_back("Clamp", "Bool");
  params.emplace_back("Soft", "Bool");
  params.emplace_back("Length", "Length");
  params.emplace_back("Twist", "Angle");
}

// "Twist" counts full turns over "Length" along y. With a twist of 0.25 and a length of 2, a point
// at y = 1 has u = 0.5 and turns by 45 degrees. Without "Clamp" or "Soft" the twist goes on past
// both ends.
PointFunction ActionTwist::DeformPoint(CEditAction* item) {
  const bool clamp = item->GetBoolParam("Clamp"), soft = item->GetBoolParam("Soft");
  const float length = std::max(item->GetFloatParam("Length"), kTiny);
  const float twist = item->GetFloatParam("Twist");
  return [=](const CVec3& p) {
    float u = p.y / length;
    if (clamp) u = Clamp01(u);
    if (soft) u = Smooth(Clamp01(u));
    const float a = twist * kTwoPi * u;
    const float c = static_cast<float>(std::cos(double(a))), s = static_cast<float>(std::sin(double(a)));
    return CVec3(p.x * c - p.z * s, p.y, p.z * c + p.x * s);
  };
}

ActionTaper::ActionTaper() : ActionDeform("Taper") {
  params.emplace_back("Soft", "Bool");
  params.emplace_back("Length", "Length");
  params.emplace_back("Taper", "Proportion");
}

PointFunction ActionTaper::DeformPoint(CEditAction* item) {
  const bool soft = item->GetBoolParam("Soft");
  const float length = std::max(item->GetFloatParam("Length"), kTiny);
  const float taper = item->GetFloatParam("Taper");
  return [=](const CVec3& p) {
    // Always clamped, so the part above "Length" keeps the width reached there. A taper of 0.5
    // halves x and z at that height, and 1 draws them onto the axis.
    float u = Clamp01(p.y / length);
    if (soft) u = Smooth(u);
    const float s = taper * u;
    return CVec3(p.x * (1 - s), p.y, p.z * (1 - s));
  };
}

ActionBend::ActionBend() : ActionDeform("Bend") {
  params.emplace_back("Clamp", "Bool");
  params.emplace_back("Soft", "Bool");
  params.emplace_back("Length", "Length");
  params.emplace_back("Angle", "Angle");
}

// Lays the y axis along an arc as long as "Length", bending toward +x. "Angle" counts full turns,
// so length 2 and angle 0.25 give a radius of about 1.27 and carry (0, 2, 0) to about (1.27, 1.27,
// 0).
PointFunction ActionBend::DeformPoint(CEditAction* item) {
  const bool clamp = item->GetBoolParam("Clamp");
  const float length = std::max(item->GetFloatParam("Length"), kTiny);
  // An angle of zero becomes a minute turn, which keeps the radius finite and leaves points
  // practically in place.
  const float turn = std::max(item->GetFloatParam("Angle") * kTwoPi, kTiny);
  const float radius = length / turn;
  return [=](const CVec3& p) {
    float u = p.y / length;
    if (clamp) u = Clamp01(u);
    const float a = turn * u;
    // What a clamped u leaves over runs straight on along the tangent at the end of the arc. In
    // the example above, y = 3 leaves h = 1 and lands at about (2.27, 1.27, 0).
    const float h = p.y - length * u;
    const float c = static_cast<float>(std::cos(double(a))), s = static_cast<float>(std::sin(double(a)));
    return CVec3(radius * (1 - c) + p.x * c + h * s, radius * s - p.x * s + h * c, p.z);
  };
}

ActionFitToRails::ActionFitToRails() : Action("Fit to Rails") { params.emplace_back("Clamp", "Bool"); }

void ActionFitToRails::Apply(CEditAction* item) {
  CEditItem* working = item->MakeWorkingMesh(false);
  if (!working) return;
  // The filter belongs to this method and is deleted after use, even when the working item has no
  // mesh. Without a filter the working mesh is rebuilt unchanged.
  if (PureFilter* filter = MakeRailFilter(item)) {
    if (PureMesh* mesh = CEditPure::GetMesh(working)) PureFilter::Apply(filter, mesh);
    delete filter;
  }
  working->Rebuild(working, true);
}

// Works in whole degrees, the fraction cut off first. With a step of 15, 50.4 degrees gives 50,
// then 57 after adding half a step, and so 45; 53.5 gives 53, then 60. A step of zero or less
// returns the angle as it is, which also avoids a remainder by zero.
float SnapAngleToStep(int step, float angle) {
  if (step <= 0) return angle;
  const int d = static_cast<int>(angle * 57.2957795f);
  const int b = step / 2 + d;
  return static_cast<float>(b - b % step) * 3.14159265f / 180.0f;
}

void QuaternionToEuler(const D3DXQUATERNION& q, float& roll, float& pitch, float& yaw) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  roll = static_cast<float>(std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)));
  const double s = 2 * (w * y - z * x);
  // Rounding can push s just past 1, where asin gives NaN; pitch is then set to a quarter turn
  // with the sign of s.
  pitch = static_cast<float>(std::fabs(s) >= 1 ? std::copysign(1.57079632679489662, s) : std::asin(s));
  yaw = static_cast<float>(std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)));
}

D3DXMATRIX SnapMatrixRotation(const D3DXMATRIX& m, int step) {
  D3DXQUATERNION q;
  MatrixToQuaternion(m, &q);
  float roll = 0, pitch = 0, yaw = 0;
  QuaternionToEuler(q, roll, pitch, yaw);
  EulerToQuaternion(SnapAngleToStep(step, roll), SnapAngleToStep(step, pitch), SnapAngleToStep(step, yaw), &q);
  D3DXMATRIX out;
  QuaternionToMatrix(q, &out);
  // The matrix is built anew from the quaternion, which carries no translation, so the position is
  // copied from m.
  out._41 = m._41;
  out._42 = m._42;
  out._43 = m._43;
  return out;
}
