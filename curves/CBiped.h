// The built-in biped: a template skeleton of named joints with two-bone arms
// and legs, and a procedural walk cycle that poses it at any frame. The walk
// is computed in a side plane (u along the walk, v vertical, heights stored
// negated); a segment of length L leaving a joint at angle a ends at
// (u + L sin a, v + L cos a). The animation commands copy the joints' angles
// onto the user's bones of the same names.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"

class CBipedJoint {
 public:
  CBipedJoint(const std::string& jointName, float height);
  virtual ~CBipedJoint() = default;

  // The bone rotation of the joint: about X by the relative angle, then
  // about Y by the yaw.
  D3DXMATRIX PoseRotation() const;

  float relativeAngle = 0;  // angle minus the parent joint's angle
  float angle = 0;
  float yaw = 0;
  float rest[3] = {0, 0, 0};  // rest u, rest v (minus the height), rest w
  float u = 0, v = 0;         // current position
  CVec3 headPoint = CVec3(0, 0, 0);
  CVec3 tailPoint = CVec3(0, 0, 0);
  std::string name;
  const CBipedJoint* parent = nullptr;  // for the relative angle; none for the root
};

// A two-bone limb: the upper and lower joints are registered with (and owned
// by) the skeleton's joint list.
class CBipedLimb : public CBipedJoint {
 public:
  CBipedLimb(const std::string& limbName, CBipedJoint* upperJoint, CBipedJoint* lowerJoint);

  // Lengths from a rest shape: the middle joint at (a, b) and the end at
  // (c, d), both relative to the limb's root.
  void SetRestShape(float a, float b, float c, float d);
  // Lengths and rest angles from the measured head points (y and z).
  void Measure(const CBipedJoint& end);
  // Places the limb from the root at (hu, hv) towards the end joint.
  void SolveTwoBone(float hu, float hv, const CBipedJoint& end);

  CBipedJoint* upper;
  CBipedJoint* lower;
  float length1 = 0, length2 = 0, totalLength = 0;
  float upperRestAngle = 0, lowerRestAngle = 0;
};

class CBipedSkeleton;

class CBipedCycle {
 public:
  explicit CBipedCycle(CBipedSkeleton* owner) : skeleton(owner) {}

  void PoseAtFrame(float frame);
  // Moves the cycle on by a time in seconds at 24 frames a second and poses.
  void Advance(float seconds);
  // Walking speed in units per second.
  float WalkingSpeed() const;
  // The parameters of a skeleton measured in the user's units.
  void SetRefitParameters();
  float StanceSpan() const { return o0 + 1 - p5; }

  float frameAccumulator = 0;
  CBipedSkeleton* skeleton;
  float N = 32, S = 160, o0 = 0, p1 = 0.1875f, p2 = 0.25f, pb = 0.375f, p5 = 0.46875f, p6 = 0.65625f,
        p7 = 0.6875f, F = 22, B = 1, c0 = -5, H = 16, Y = 0.1309f, L = -20;
  // Stored with the template; no step of the cycle reads them.
  float spare[4] = {0.46875f, 0.25f, 0.4375f, 8};

 private:
  void StepFoot(CBipedJoint& foot, CBipedJoint& toe, float phase);
  void SwingArm(CBipedLimb& arm, CBipedJoint& hand, float phase, float su, float sv, float amplitude);
};

class CBipedSkeleton {
 public:
  CBipedSkeleton();
  ~CBipedSkeleton();
  CBipedSkeleton(const CBipedSkeleton&) = delete;
  CBipedSkeleton& operator=(const CBipedSkeleton&) = delete;

  // The joint of that name, or none.
  CBipedJoint* FindJoint(const std::string& jointName);
  // Measures the template from the user's bones: `endPoints` gives the head
  // and tail of the bone of a joint's name (false when there is none).
  void Refit(const std::function<bool(const std::string&, CVec3&, CVec3&)>& endPoints);
  void UpdateRelativeAngles();

  std::unique_ptr<CBipedCycle> cycle;
  CBipedJoint *hips, *shoulders, *torso, *headJoint;
  CBipedJoint *footR, *footL, *toeR, *toeL, *handR, *handL;
  std::unique_ptr<CBipedLimb> armR, armL, legR, legL;
  // Every named joint in registration order; owns them.
  std::vector<std::unique_ptr<CBipedJoint>> joints;

 private:
  CBipedJoint* Register(const std::string& jointName, float height, const CBipedJoint* parentJoint);
};

// The process-wide template.
CBipedSkeleton& GetBiped();

// Angles of the triangle with sides (a, b, c), each opposite its side, in the
// order of the sides given.
void BipedTriangleAngles(float a, float b, float c, float out[3]);
