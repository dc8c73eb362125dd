/*
 * Keeps a picture plane's geometry, its copying, its reaction to transform messages and its
 * archive record. Eye and angles drive the plane: UpdatePlane rebuilds the three axes from the
 * angles and then places the centre along the normal from the eye, overwriting what stood there.
 * PlanePoint and PlaneCoordinates convert between picture and world coordinates through scale and
 * offset. OnMessage commits the held undo step just before it changes a field. SaveRecord and
 * LoadRecord must keep the same field order, and a load ends with a repair of unusable values.
 */
#include "render/CBackdrop.h"

#include <cmath>

#include "app/AppServices.h"
#include "app/CObjProperties.h"
#include "app/CTextureLibrary.h"
#include "exchange/CMisc.h"
#include "foundation/ArchiveVec.h"
#include "foundation/Geometry.h"
#include "foundation/MatrixUtil.h"
#include "foundation/VecMath.h"
#include "platform/mfc/CArchive.h"
#include "render/CViewRedrawMask.h"
#include "render/LocateTargets.h"

namespace {

// Ids restart at 1 in every run; copies keep theirs.
int32_t g_nextBackdropId = 1;

constexpr float kPiF = 3.1415927f;

// A NaN component comes out as +limit, because fmin returns the operand that is a number.
void ClampComponents(CVec3& v, float limit) {
  v.x = std::fmax(-limit, std::fmin(limit, v.x));
  v.y = std::fmax(-limit, std::fmin(limit, v.y));
  v.z = std::fmax(-limit, std::fmin(limit, v.z));
}

// On failure `out` keeps the caller's value, so callers preset it.
bool ReadNumber(const std::string& text, float& out) {
  if (text.empty()) return false;
  const float v = ParseFloat(text);
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

CBackdrop::CBackdrop() : m_id(g_nextBackdropId++) {
  for (CVec2& t : targets) t = CVec2(kUnsetTarget, kUnsetTarget);
}

// The listener base starts fresh; copying and assignment transfer just the backdrop's own fields.
CBackdrop::CBackdrop(const CBackdrop& other) : CSMessageListener() { CopyFields(other); }

CBackdrop& CBackdrop::operator=(const CBackdrop& other) {
  if (this != &other) CopyFields(other);
  return *this;
}

CBackdrop::~CBackdrop() = default;

// The fitting searches work on copies and assign the best one back, so a field left out here would
// be lost in every search. The id goes along, which keeps such a copy the same backdrop.
void CBackdrop::CopyFields(const CBackdrop& o) {
  for (int i = 0; i < kTargets; ++i) targets[i] = o.targets[i];
  m_id = o.m_id;
  targetCentroid2D = o.targetCentroid2D;
  targetCentroid3D = o.targetCentroid3D;
  textureSlot = o.textureSlot;
  up = o.up;
  right = o.right;
  normal = o.normal;
  centre = o.centre;
  fieldOfView = o.fieldOfView;
  eye = o.eye;
  angles = o.angles;
  offset = o.offset;
  scale = o.scale;
  m_displayName = o.m_displayName;
}

// The name is derived once and cached, so a later change of textureSlot does not alter it. A path
// ending in "pics\front.view.jpg" gives "front.view": the last separator and the last dot decide.
const std::string& CBackdrop::GetDisplayName() {
  if (m_displayName.empty()) {
    std::string name = GetTextureLibrary().GetName(textureSlot);
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    m_displayName = name;
  }
  return m_displayName;
}

float CBackdrop::GetAspect() const {
  const CTextureLibrary& library = GetTextureLibrary();
  if (textureSlot < 0 || textureSlot >= CTextureLibrary::kSlots) return 1;
  const D3DXIMAGE_INFO& info = library.imageInfos[textureSlot];
  if (info.Width == 0 || info.Height == 0) return 1;
  return static_cast<float>(info.Width) / static_cast<float>(info.Height);
}

// ---- plane ----

void CBackdrop::UpdatePlane() {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, angles.z);
  D3DXMatrixRotationX(&rx, angles.x);
  D3DXMatrixRotationY(&ry, angles.y);
  // D3DX multiplies row vectors from the left, so the roll about z applies first, then x, then y.
  // AnglesFromNormal relies on this order.
  const D3DXMATRIX m = rz * rx * ry;
  normal = Vec3Transform(CVec3(0, 0, 1), m) - Vec3Transform(CVec3(0, 0, 0), m);
  up = Vec3Transform(CVec3(0, 1, 0), m) - Vec3Transform(CVec3(0, 0, 0), m);
  right = Vec3Transform(CVec3(-1, 0, 0), m) - Vec3Transform(CVec3(0, 0, 0), m);
  ClampComponents(eye, 20);
  // Dropping the sign keeps the centre ahead of the eye along the normal. With eye (0, 0, -20) and
  // normal (0, 0, 1), d is 20 and the centre lands on the origin.
  const float d = std::fmin(std::fabs(Dot(normal, eye)), 30.0f);
  centre = eye + normal * d;
  ClampComponents(centre, 20);
}

// The offset is added after scaling, so it is in world units: u = 1, scale 2 and offset.x 0.5 give
// 2.5 along right.
CVec3 CBackdrop::PlanePoint(float u, float v) const {
  return centre + right * (u * scale + offset.x) + up * (v * scale + offset.y);
}

// Inverse of PlanePoint. It needs a non-zero scale and unit, perpendicular right and up.
CVec2 CBackdrop::PlaneCoordinates(const CVec3& p) const {
  const CVec3 d = p - centre;
  return CVec2((Dot(right, d) - offset.x) / scale, (Dot(up, d) - offset.y) / scale);
}

void CBackdrop::GetCorners(CVec3 corners[4]) const {
  const float a = GetAspect();
  corners[0] = PlanePoint(-a, -1);
  corners[1] = PlanePoint(-a, 1);
  corners[2] = PlanePoint(a, -1);
  corners[3] = PlanePoint(a, 1);
}

void AnglesFromNormal(float out[3], const CVec3&, const CVec3&, const CVec3& n) {
  // Rounding can push n.y slightly past 1, where asin would return NaN. A normal straight up or
  // down leaves the heading undefined, so the y angle becomes 0.
  out[0] = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, n.y)));
  const float c = std::sqrt(n.x * n.x + n.z * n.z);
  out[1] = c < 1e-9f ? 0.0f : std::atan2(n.x / c, n.z / c);
  out[2] = 0;
}

// ---- transform messages (the manipulator while the locate tool is on) ----

int CBackdrop::OnMessage(const std::string& command, const std::string& argument) {
  CUndoManager* undo = GetUndoManager();
  // A drag of the locate tool is one undo step from its first change on.
  if (command == "START") {
    if (undo) undo->Hold(new CUndoBackdrops, "Locate");
    return 0;
  }
  if (command == "END") return 0;
  if (command == "Rotate") {
    float angle = 0;
    if (!ReadNumber(argument, angle) || angle == 0) return 0;
    CMisc* misc = GetMisc();
    const CVec3 pivot = misc ? misc->GetTransformCentre() : CVec3(0, 0, 0);
    const CVec3 axis = misc ? misc->GetRotationAxis() : CVec3(0, 0, 0);
    // Without a CMisc the axis is also zero, so nothing turns and the held undo step stays
    // uncommitted.
    if (axis.Length() == 0) return 0;
    if (undo) undo->CommitHeld();
    // Positions turn about the pivot, directions about the origin; otherwise the pivot's
    // translation would leak into the axes.
    D3DXMATRIX points, directions;
    MatrixRotateAboutPivot(&points, pivot, axis, angle);
    MatrixRotateAboutPivot(&directions, CVec3(0, 0, 0), axis, angle);
    up = Vec3Transform(up, directions);
    right = Vec3Transform(right, directions);
    normal = Vec3Transform(normal, directions);
    centre = Vec3Transform(centre, points);
    eye = Vec3Transform(eye, points);
    float a[3];
    // UpdatePlane recomputes the axes from the angles, so the turned normal must first be written
    // back as angles. The roll in angles.z stays as it was.
    AnglesFromNormal(a, up, right, normal);
    angles.x = a[0];
    angles.y = a[1];
    UpdatePlane();
    FitPan();
  } else if (command == "Scale") {
    float factor = 0;
    // A zero or negative factor would fold the picture onto a point.
    if (ReadNumber(argument, factor) && factor > 0 && factor != 1 && std::isfinite(scale * factor)) {
      if (undo) undo->CommitHeld();
      scale *= factor;
    }
  } else if (command == "Move") {
    float x = 0, y = 0, z = 0;
    ParseVector3(argument, x, y, z);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    if (x == 0 && y == 0 && z == 0) return 0;
    if (undo) undo->CommitHeld();
    const CVec3 d(x, y, z);
    // Eye and centre shift together, so axes and viewing distance hold and the plane needs no
    // rebuild.
    centre += d;
    eye += d;
  }
  return 0;
}

// ---- chunk record ----

void CBackdrop::SaveRecord(CArchive& ar) const {
  // The texture is stored by name, not by slot. After it come 40 targets of 8 bytes (320), five
  // vectors of 12 besides eye and angles' neighbours in this order, an 8-byte offset and two
  // 4-byte floats, 408 bytes in all.
  WriteArchiveString(ar, GetTextureLibrary().GetName(textureSlot));
  for (const CVec2& t : targets) ArchiveWriteVec2(ar, t);
  ArchiveWriteVec3(ar, eye);
  ArchiveWriteVec3(ar, angles);
  ArchiveWriteVec2(ar, offset);
  ar << scale;
  ArchiveWriteVec3(ar, up);
  ArchiveWriteVec3(ar, right);
  ArchiveWriteVec3(ar, normal);
  ArchiveWriteVec3(ar, centre);
  ar << fieldOfView;
}

void CBackdrop::LoadRecord(CArchive& ar, std::string& name) {
  ReadArchiveString(ar, name);
  for (CVec2& t : targets) ArchiveReadVec2(ar, t);
  ArchiveReadVec3(ar, eye);
  ArchiveReadVec3(ar, angles);
  ArchiveReadVec2(ar, offset);
  ar >> scale;
  ArchiveReadVec3(ar, up);
  ArchiveReadVec3(ar, right);
  ArchiveReadVec3(ar, normal);
  ArchiveReadVec3(ar, centre);
  ar >> fieldOfView;
  // The cached name belonged to the earlier texture. The slot is left for the caller to set from
  // `name`.
  m_displayName.clear();
  RepairRecord();
}

void CBackdrop::RepairRecord() {
  // A damaged file must not bring a zero or non-number into the plane maths
  // and the fitting: such fields take their new-backdrop values.
  const CBackdrop fresh;
  auto finite2 = [](const CVec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); };
  auto finite3 = [](const CVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  for (CVec2& t : targets)
    if (!finite2(t)) t = CVec2(kUnsetTarget, kUnsetTarget);
  if (!finite3(eye)) eye = fresh.eye;
  if (!finite3(angles)) angles = fresh.angles;
  if (!finite2(offset)) offset = fresh.offset;
  if (!finite3(centre)) centre = fresh.centre;
  // isnormal also rejects zero and denormals, which matters because PlaneCoordinates divides by
  // scale.
  if (!std::isnormal(scale) || scale < 0) scale = fresh.scale;
  // Written as a negated range test so that NaN fails it too.
  if (!(fieldOfView > 0 && fieldOfView < kPiF)) fieldOfView = fresh.fieldOfView;
  // Finite but huge components can still give an infinite length, hence the second test. If one
  // axis fails, all three are replaced, since a mix would not stay perpendicular.
  auto usable = [&](const CVec3& v) { return finite3(v) && v.Length() > 0 && std::isfinite(v.Length()); };
  if (!usable(up) || !usable(right) || !usable(normal)) {
    up = fresh.up;
    right = fresh.right;
    normal = fresh.normal;
  }
}
