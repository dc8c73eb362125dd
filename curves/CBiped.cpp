/*
 * Poses a two-legged figure for one frame of a repeating walk. The skeleton owns the joints in a
 * list, and the limbs and the cycle work on them through plain pointers. A pose places the feet
 * first, then the torso and hips, then solves the legs towards the feet, swings the arms, and at
 * last derives each joint's angle relative to its parent. Refit measures the limbs anew from the
 * joints' end points and changes the cycle's parameters.
 */
#include "curves/CBiped.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTiny = 1e-9f;

// Rises from 0 to 1 with zero slope at both ends, so movements that meet there join without a
// jolt.
float Ease(double x) { return static_cast<float>(0.5 - 0.5 * std::cos(kPi * x)); }

float WrapFrame(float a, float n) {
  if (!(n > 0) || !std::isfinite(a)) return 0;
  float r = std::fmod(a, n);
  if (r < 0) r += n;
  // A tiny negative remainder plus n can round to n itself, which has to count as frame 0. An
  // input of -3 with n = 24 gives 21.
  return r >= n ? 0 : r;
}

}  // namespace

// Each out[i] is the angle opposite side i. The longest side goes through the law of cosines,
// because asin cannot return an obtuse angle; the other two angles are acute. Sides 3, 4, 5 give
// about 0.644, 0.927 and 1.571.
void BipedTriangleAngles(float a, float b, float c, float out[3]) {
  const double side[3] = {a, b, c};
  int longest = 0;
  for (int i = 1; i < 3; ++i)
    if (side[i] > side[longest]) longest = i;
  const int next = (longest + 1) % 3, last = (longest + 2) % 3;
  // The next side in length takes the law of sines.
  const int second = side[next] >= side[last] ? next : last;
  const int third = 3 - longest - second;
  double angle[3] = {0, 0, 0};
  if (side[next] <= kTiny || side[last] <= kTiny || side[longest] <= kTiny) {
    // A degenerate triangle lies flat.
    angle[longest] = kPi;
  } else {
    const double cosine =
        (side[next] * side[next] + side[last] * side[last] - side[longest] * side[longest]) / (2 * side[next] * side[last]);
    angle[longest] = std::acos(std::clamp(cosine, -1.0, 1.0));
    angle[second] = std::asin(std::clamp(side[second] * std::sin(angle[longest]) / side[longest], -1.0, 1.0));
    angle[third] = kPi - angle[longest] - angle[second];
  }
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(angle[i]);
}

// ---- joints and limbs ----

CBipedJoint::CBipedJoint(const std::string& jointName, float height) : name(jointName) {
  rest[1] = -height;
  v = -height;
}

D3DXMATRIX CBipedJoint::PoseRotation() const {
  D3DXMATRIX x, y;
  D3DXMatrixRotationX(&x, relativeAngle);
  D3DXMatrixRotationY(&y, yaw);
  // D3DX multiplies row vectors, so the turn about X is applied first and the yaw after it.
  return x * y;
}

CBipedLimb::CBipedLimb(const std::string& limbName, CBipedJoint* upperJoint, CBipedJoint* lowerJoint)
    : CBipedJoint(limbName, 0), upper(upperJoint), lower(lowerJoint) {}

void CBipedLimb::SetRestShape(float a, float b, float c, float d) {
  length1 = static_cast<float>(std::hypot(static_cast<double>(a), static_cast<double>(b)));
  length2 = static_cast<float>(std::hypot(static_cast<double>(c - a), static_cast<double>(d - b)));
  totalLength = length1 + length2;
}

void CBipedLimb::Measure(const CBipedJoint& end) {
  const CVec3 d1 = lower->headPoint - upper->headPoint;
  const CVec3 d2 = end.headPoint - lower->headPoint;
  // Measured in the y-z plane, with x ignored; a bone pointing straight along -y has angle 0.
  upperRestAngle = static_cast<float>(std::atan2(-static_cast<double>(d1.z), -static_cast<double>(d1.y)));
  lowerRestAngle = static_cast<float>(std::atan2(-static_cast<double>(d2.z), -static_cast<double>(d2.y)));
  length1 = static_cast<float>(std::hypot(static_cast<double>(d1.y), static_cast<double>(d1.z)));
  length2 = static_cast<float>(std::hypot(static_cast<double>(d2.y), static_cast<double>(d2.z)));
  totalLength = length1 + length2;
}

void CBipedLimb::SolveTwoBone(float hu, float hv, const CBipedJoint& end) {
  upper->u = hu;
  upper->v = hv;
  const float du = hu - end.u, dv = hv - end.v;
  float d = static_cast<float>(std::hypot(static_cast<double>(du), static_cast<double>(dv)));
  const float shortest = std::fabs(length2 - length1);
  // Outside the range set by these two tests the bones and the distance form no triangle: the end
  // is too close to fold to, or too far to reach.
  if (d < shortest) d = shortest + kTiny;
  if (d > length1 + length2) d = length1 + length2 - kTiny;
  const float r = static_cast<float>(std::atan2(static_cast<double>(du), static_cast<double>(dv)));
  float angles[3];
  // With the sides in this order, angles[0] lies at the upper joint and angles[2] at the end
  // joint.
  BipedTriangleAngles(length2, d, length1, angles);
  const float alpha = angles[0], gamma = angles[2];
  upper->angle = r - alpha - upperRestAngle;
  lower->u = upper->u + length1 * static_cast<float>(std::sin(static_cast<double>(upper->angle)));
  lower->v = upper->v + length1 * static_cast<float>(std::cos(static_cast<double>(upper->angle)));
  lower->angle = r + gamma - lowerRestAngle;
}

// ---- the cycle ----

void CBipedCycle::StepFoot(CBipedJoint& foot, CBipedJoint& toe, float phase) {
  // x is the part of the cycle done, from 0 to 1. The foot swings between p1 and p5; the rest is
  // stance, which runs on over the end of the cycle.
  const double x = phase / N;
  const double s = StanceSpan();
  double g = 0, a = 0;
  if (p1 < x && x < p5) {
    // b falls from 1 to 0 over the swing, so g starts at (p1 + 1 - p5) / s, where stance left it,
    // and returns to 0. The offset a is zero at both ends and L / 4 halfway.
    const double b = 1 - (x - p1) / (p5 - p1);
    g = ((p1 + 1 - p5) / s) * (Ease(b) + b * b * b) / 2;
    a = L * b * (1 - b);
  } else {
    // Up to p1 the stance began in the previous cycle, so a whole cycle is added to keep g growing
    // evenly.
    g = ((x <= p1 ? x + 1 : x) - p5) / s;
  }
  const double l = (0.65 - g) * S + c0;
  double fu = 0, fv = 0, tu = 0, tv = 0, r = 0;
  if (x < p1) {
    tu = l + F;
    tv = a;
    // The foot turns about the toe from 0 to -60 degrees. At p1, fu is l + F / 2, the value with
    // which the next branch starts.
    r = -(kPi / 3) * std::pow(x / p1, 3);
    fu = l + F - F * std::cos(r);
    fv = F * std::sin(r) + tv;
  } else if (x < p5) {
    const double e = Ease((x - p1) / (p5 - p1)), t = 1 - e;
    // Goes from -60 degrees at p1 to 15 at p5, where the last branch takes over and brings it to 0
    // at p6.
    r = e * kPi / 12 - t * kPi / 3;
    fu = 0.5 * F * t + l;
    fv = F * std::sin(-kPi / 3) * t + a;
    tu = fu + F * std::cos(r);
    tv = fv - F * std::sin(r);
  } else {
    fu = l;
    fv = a;
    if (x < p6) {
      r = (kPi / 12) * std::pow((p6 - x) / (p6 - p5), 3);
      tu = l + F * std::cos(r);
      tv = fv - F * std::sin(r);
    } else {
      tu = l + F;
      tv = a;
      r = 0;
    }
  }
  double toeAngle = 0;
  if (x < p1) {
    toeAngle = 0;
  } else if (x < p2) {
    toeAngle = (x - p1) / (p2 - p1) * r;
  } else if (x < p5) {
    const double q = (x - p2) / (p5 - p2);
    // Reaches pi / 12 + r at p5, the value from which the next branch falls to 0 at p7.
    toeAngle = (kPi / 12) * std::pow(q, 4) + r;
  } else if (x < p7) {
    const double q = (p7 - x) / (p7 - p5);
    toeAngle = (kPi / 12) * std::pow(q, 4) + r * q;
  }
  foot.u = static_cast<float>(-fu);
  foot.v = foot.headPoint.y - static_cast<float>(fv);
  foot.angle = static_cast<float>(r);
  toe.u = static_cast<float>(tu);
  toe.angle = static_cast<float>(toeAngle);
  toe.v = foot.tailPoint.y + static_cast<float>(tv);
}

void CBipedCycle::SwingArm(CBipedLimb& arm, CBipedJoint& hand, float phase, float su, float sv, float k) {
  double c = phase / N - p5;
  if (c < 0) c += 1;
  // The rise takes 0.6 of the cycle and the fall 0.4; both pieces give 1 at c = 0.6, so the arm
  // does not jump.
  const double d = c < 0.6 ? Ease(c / 0.6) : Ease((1 - c) / 0.4);
  CBipedJoint& up = *arm.upper;
  CBipedJoint& low = *arm.lower;
  up.u = su;
  up.v = sv;
  up.angle = static_cast<float>((d * kPi / 6 - (1 - d) * kPi / 6) * k);
  low.angle = static_cast<float>((d * kPi / 3 - (1 - d) * kPi / 8) * k);
  hand.angle = static_cast<float>((kPi / 3 * std::sin(2 * kPi * (c - 0.5)) + low.angle) * k / 2);
  // The quarter turn makes angle 0 point along +v: cos(-pi / 2) is 0 and -sin(-pi / 2) is 1.
  low.u = up.u + arm.length1 * static_cast<float>(std::cos(up.angle - kPi / 2));
  low.v = up.v - arm.length1 * static_cast<float>(std::sin(up.angle - kPi / 2));
  hand.u = low.u + arm.length2 * static_cast<float>(std::cos(low.angle - kPi / 2));
  hand.v = low.v - arm.length2 * static_cast<float>(std::sin(low.angle - kPi / 2));
}

void CBipedCycle::PoseAtFrame(float frame) {
  CBipedSkeleton& sk = *skeleton;
  // The cycle repeats: frame N poses as frame 0.
  const float fr = WrapFrame(std::trunc(std::isfinite(frame) ? frame : 0.0f), N);
  // The left side runs half a cycle apart from the right: with N = 24, frame 3 poses the left foot
  // as frame 15.
  const float fl = WrapFrame(fr - 0.5f * N, N);
  StepFoot(*sk.footR, *sk.toeR, fr);
  StepFoot(*sk.footL, *sk.toeL, fl);

  // The factor 4 pi gives two bobs a cycle, one for each step.
  const double s4 = 4 * kPi * (fr / N - pb);
  const float bob = static_cast<float>(B * std::cos(s4));
  sk.torso->v = sk.torso->rest[1] - bob;
  sk.headJoint->v = sk.headJoint->rest[1] - bob;
  sk.torso->u = sk.headJoint->u = sk.torso->rest[0] + static_cast<float>(B * std::sin(s4));

  sk.hips->yaw = static_cast<float>(Y * std::cos(2 * kPi * fr / N));
  sk.shoulders->yaw = -0.6f * sk.hips->yaw;
  sk.headJoint->yaw = 0.5f * sk.hips->yaw;
  sk.headJoint->angle = 0.25f * sk.hips->yaw;

  const float h = -static_cast<float>(std::sin(static_cast<double>(sk.hips->yaw))) * H;
  // Reads the foot positions set by StepFoot and the torso and hip values set above, so it cannot
  // come earlier.
  sk.legR->SolveTwoBone(sk.torso->u + h, sk.torso->v, *sk.footR);
  sk.legL->SolveTwoBone(sk.torso->u - h, sk.torso->v, *sk.footL);

  sk.shoulders->u = -h;
  const float e = sk.torso->v - sk.torso->rest[1];
  SwingArm(*sk.armL, *sk.handL, fl, 20 - sk.shoulders->u, sk.shoulders->v + e, 1.0f);
  SwingArm(*sk.armR, *sk.handR, fr, sk.shoulders->u - 20, sk.shoulders->v + e, 0.5f);
  // Comes last, because it subtracts angles that the steps above have just set.
  sk.UpdateRelativeAngles();
}

void CBipedCycle::Advance(float seconds) {
  // Keeps the fraction that PoseAtFrame cuts off: at 60 calls a second each adds 0.4 of a frame,
  // which would otherwise never add up to a whole one.
  frameAccumulator = WrapFrame(frameAccumulator + 24 * seconds, N);
  PoseAtFrame(frameAccumulator);
}

float CBipedCycle::WalkingSpeed() const { return S / (StanceSpan() * N / 24); }

void CBipedCycle::SetRefitParameters() {
  S = 1.2f;
  F = 0.5f;
  B = 0.01f;
  c0 = -0.55f;
  H = 0.16f;
  L = -0.2f;
  spare[3] = 0.16f;
}

// ---- the skeleton ----

CBipedSkeleton::CBipedSkeleton() {
  handL = nullptr;
  // These plain pointers stay valid while the list grows, because each joint has its own
  // allocation.
  CBipedJoint* armLT = Register("ArmLT", 0, nullptr);
  CBipedJoint* armLB = Register("ArmLB", 0, armLT);
  handL = Register("HandL", 0, armLB);
  CBipedJoint* legLT = Register("LegLT", 0, nullptr);
  CBipedJoint* legLB = Register("LegLB", 0, legLT);
  footL = Register("FootL", 0, legLB);
  toeL = Register("ToeL", 0, footL);
  hips = Register("Hips", 100, nullptr);
  shoulders = Register("Shoulders", 165, nullptr);
  torso = Register("Torso", 100, nullptr);
  headJoint = Register("Head", 200, torso);
  CBipedJoint* legRT = Register("LegRT", 0, nullptr);
  CBipedJoint* legRB = Register("LegRB", 0, legRT);
  footR = Register("FootR", 0, legRB);
  toeR = Register("ToeR", 0, footR);
  CBipedJoint* armRT = Register("ArmRT", 0, nullptr);
  CBipedJoint* armRB = Register("ArmRB", 0, armRT);
  handR = Register("HandR", 0, armRB);
  // Parents registered after their children.
  armLT->parent = armRT->parent = shoulders;
  legLT->parent = legRT->parent = hips;
  hips->parent = shoulders->parent = torso;

  legL = std::make_unique<CBipedLimb>("LegL", legLT, legLB);
  legR = std::make_unique<CBipedLimb>("LegR", legRT, legRB);
  armL = std::make_unique<CBipedLimb>("ArmL", armLT, armLB);
  armR = std::make_unique<CBipedLimb>("ArmR", armRT, armRB);
  legL->SetRestShape(5, 55, 0, 100);
  legR->SetRestShape(5, 55, 0, 100);
  armL->SetRestShape(-12, 38, -23, 65);
  armR->SetRestShape(-12, 38, -23, 65);
  cycle = std::make_unique<CBipedCycle>(this);
}

CBipedSkeleton::~CBipedSkeleton() {
  // The joint list owns the limbs' joints: it goes first.
  joints.clear();
  legL.reset();
  legR.reset();
  armL.reset();
  armR.reset();
  cycle.reset();
}

CBipedJoint* CBipedSkeleton::Register(const std::string& jointName, float height, const CBipedJoint* parentJoint) {
  joints.push_back(std::make_unique<CBipedJoint>(jointName, height));
  joints.back()->parent = parentJoint;
  return joints.back().get();
}

// Limbs are not in the list, so a limb name such as LegL gives null.
CBipedJoint* CBipedSkeleton::FindJoint(const std::string& jointName) {
  for (auto& joint : joints)
    if (joint->name == jointName) return joint.get();
  return nullptr;
}

void CBipedSkeleton::UpdateRelativeAngles() {
  for (auto& joint : joints) joint->relativeAngle = joint->parent ? joint->angle - joint->parent->angle : joint->angle;
}

void CBipedSkeleton::Refit(const std::function<bool(const std::string&, CVec3&, CVec3&)>& endPoints) {
  if (endPoints)
    for (auto& joint : joints) {
      // The callback gets copies, so a joint it declines keeps its points even if the copies were
      // written to.
      CVec3 head = joint->headPoint, tail = joint->tailPoint;
      if (endPoints(joint->name, head, tail)) {
        joint->headPoint = head;
        joint->tailPoint = tail;
      }
    }
  // Has to follow the loop, since bone lengths and rest angles come from the head points.
  legR->Measure(*footR);
  legL->Measure(*footL);
  armR->Measure(*handR);
  armL->Measure(*handL);
  for (CBipedJoint* joint : {hips, torso}) {
    joint->rest[0] = joint->headPoint.x;
    joint->rest[1] = joint->headPoint.y;
    joint->rest[2] = joint->headPoint.z;
  }
  cycle->SetRefitParameters();
}

// Built on the first call and shared by its callers, so a pose set through one reference shows in
// the others.
CBipedSkeleton& GetBiped() {
  static CBipedSkeleton biped;
  return biped;
}
