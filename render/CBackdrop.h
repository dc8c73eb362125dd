// A backdrop: a reference picture on a plane in the scene, with the camera
// (eye, field of view) it belongs to and its 2D locate targets. The fitting
// moves that camera until rays from the eye through the 3D targets meet the
// plane where the picture's targets lie. The list of backdrops and the
// selected one belong to the "Misc" listener.
#pragma once
#include <cstdint>
#include <string>

#include "app/CSMessageListener.h"
#include "foundation/Vec.h"

class CArchive;
struct SCamera;

// The value that marks a locate target as unset.
constexpr float kUnsetTarget = 1e14f;

class CBackdrop : public CSMessageListener {
 public:
  static constexpr int kTargets = 40;
  // Bytes of a stored record after its name.
  static constexpr int kRecordBytes = 408;

  CBackdrop();
  CBackdrop(const CBackdrop& other);
  CBackdrop& operator=(const CBackdrop& other);
  ~CBackdrop() override;

  int OnMessage(const std::string& command, const std::string& argument) override;

  int32_t GetId() const { return m_id; }
  const std::string& GetDisplayName();
  // Picture width over height from the texture library's stored size; 1
  // without a texture.
  float GetAspect() const;

  // Plane geometry.
  void UpdatePlane();
  CVec3 PlanePoint(float u, float v) const;
  CVec3 PlanePoint(const CVec2& uv) const { return PlanePoint(uv.x, uv.y); }
  CVec3 TargetPoint(int n) const { return PlanePoint(targets[n]); }
  CVec2 PlaneCoordinates(const CVec3& p) const;
  // The four picture corners: (-a,-1), (-a,+1), (+a,-1), (+a,+1).
  void GetCorners(CVec3 corners[4]) const;

  // Locate targets and fitting.
  bool IsTargetSet(int n) const { return n >= 0 && n < kTargets && targets[n].x < kUnsetTarget; }
  bool IsTargetPaired(int n) const;
  bool HasPairedTargets() const;
  void SetTarget(const CVec3& origin, const CVec3& point, int n);
  void PrepareTargets();
  float FitError() const;
  void FitPan();
  void FitOffset();
  void FitRotation();
  void FitDistance();
  void FitScale();
  void BlendTowards(const CBackdrop& other, float w);
  void LocateParameter(const std::string& word);
  void LocateAll();

  // The record stored in the backdrop chunk. LoadRecord throws the archive's
  // exceptions and changes nothing but this backdrop.
  void SaveRecord(CArchive& ar) const;
  void LoadRecord(CArchive& ar, std::string& name);

  CVec2 targets[kTargets];
  CVec2 targetCentroid2D{0, 0};
  CVec3 targetCentroid3D{0, 0, 0};
  int32_t textureSlot = -1;
  CVec3 up{0, 1, 0};
  CVec3 right{-1, 0, 0};
  CVec3 normal{0, 0, 1};
  CVec3 centre{0, 0, 0};
  float fieldOfView = 0.785398f;
  CVec3 eye{0, 0, -20};
  CVec3 angles{0, 0, 0};
  CVec2 offset{0, 0};
  float scale = 1;

 private:
  void CopyFields(const CBackdrop& other);
  void RepairRecord();

  int32_t m_id = 0;
  std::string m_displayName;
};

// Angles (about x, y, z) that turn (0, 0, 1) into the normal; up and right
// are not used.
void AnglesFromNormal(float angles[3], const CVec3& up, const CVec3& right, const CVec3& normal);

// A new backdrop from a picture the user chooses, placed on the plane the
// camera looks at; none when the dialog is cancelled, or when the picture
// cannot be used: then the user is told why and `refused` is set. The
// caller owns it.
CBackdrop* LoadBackdropFromDialog(const SCamera& camera, bool* refused = nullptr);
// The camera of the first perspective view of the layout, or the default
// perspective camera.
const SCamera* MainViewCamera();

// Draws the selected backdrop of the "Misc" list.
void DrawBackdrops(bool frontPass, bool backdropView);

// The backdrop view looks from the selected backdrop's eye at its target
// centroid; without a selected backdrop it is left to the perspective view's
// own update (false).
bool UpdateBackdropViewCamera(SCamera& camera);
