/*
 * Keeps a cube, cylinder or sphere as a small frame plus numbered shape parameters, and generates
 * its polygon surface from them. Fitting, loading and transforming change only the frame and
 * parameters; a rebuild then turns them into a frame record, fills the quad item's mesh and copies
 * that item's bounds. Whoever changes the frame or a parameter must therefore call Rebuild before
 * the surface is used. The chunk holds only the kind and the frame's three vectors, while the
 * sizes live in the item properties.
 */
#include "curves/CEditPrimitive.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "curves/CEditPath.h"
#include "curves/ChunkBody.h"
#include "foundation/ArchiveVec.h"
#include "foundation/VecMath.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "render/CViewRedrawMask.h"

namespace {

constexpr float kZero = 1e-9f;
constexpr ULONGLONG kHeaderBytes = 12;  // version, kind, count
constexpr ULONGLONG kPointBytes = 12;

}  // namespace

void CPrimitiveChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  ar << static_cast<unsigned>(1);
  ar << static_cast<int>(owner->kind);
  ar << static_cast<unsigned>(kFramePoints);
  ArchiveWriteVec3(ar, owner->centre);
  ArchiveWriteVec3(ar, owner->lengthAxis);
  ArchiveWriteVec3(ar, owner->widthAxis);
  ar.Close();
}

void CPrimitiveChunker::Load(CFile* file) {
  const ULONGLONG available = ChunkBodyBytesAvailable(file);
  // This test must come before the subtraction below, which is unsigned and would wrap for a body
  // shorter than the header.
  if (available < kHeaderBytes) AfxThrowArchiveException(CArchiveException::endOfFile);
  CArchive ar(file, CArchive::load);
  unsigned version = 0, count = 0;
  int kind = 0;
  ar >> version >> kind >> count;
  // The count comes from the file: it must fit the body, and the frame holds
  // three points; any more are skipped.
  if (count > (available - kHeaderBytes) / kPointBytes) AfxThrowArchiveException(CArchiveException::endOfFile);
  // The order must match Save: centre, length axis, width axis.
  CVec3* frame[CPrimitiveChunker::kFramePoints] = {&owner->centre, &owner->lengthAxis, &owner->widthAxis};
  CVec3 points[kFramePoints];
  const unsigned used = std::min(count, static_cast<unsigned>(kFramePoints));
  // Points are read into locals first, so a read that throws leaves the owner's frame and kind
  // untouched. With a count below three the remaining vectors keep their values.
  for (unsigned i = 0; i < used; ++i) ArchiveReadVec3(ar, points[i]);
  ar.Close();
  owner->kind = kind;
  for (unsigned i = 0; i < used; ++i) *frame[i] = points[i];
}

CEditPrimitive::CEditPrimitive(int32_t kind, CEditBase* outline) : kind(kind) {
  properties.SetUniqueName(GetTypeName());
  properties.flags |= OPF_QUAD_CAP;
  properties.flags &= ~(OPF_HDR_MAT | OPF_TEX_FLIP_U | OPF_TEX_FLIP_V);
  auto* path = dynamic_cast<CEditPath*>(outline);
  // Without a kind or a curve to fit, construction stops here with no surface built; Clone relies
  // on this, and a loaded item is built in PostLoad.
  if (kind < 0 || !path) return;
  FitToCurve(path->GetPolyLine());
  Rebuild(this, true);
  AppService::RequestIdleFrame();
  AppService::RequestRedraw(7);
  GetViewRedrawMask().MarkAllViews();
}

CEditPrimitive::~CEditPrimitive() = default;

void CEditPrimitive::SaveChildren(CFile* file) {
  CEditItem::SaveChildren(file);
  CPrimitiveChunker frame(this);
  frame.WriteChunk(file);
}

CChunker* CEditPrimitive::CreateChild(DWORD id, DWORD version) {
  if (CChunker* child = CEditItem::CreateChild(id, version)) return child;
  if (id != kItemPrimitive) return nullptr;
  // One chunker serves all primitives, so its owner has to be set on each call, and the returned
  // pointer stands for this item only until the next call.
  static CPrimitiveChunker frame;
  frame.owner = this;
  return &frame;
}

CEditItem* CEditPrimitive::Clone() {
  auto* copy = new CEditPrimitive(kUnset, nullptr);
  copy->Assign(*this);
  copy->kind = kind;
  copy->centre = centre;
  copy->lengthAxis = lengthAxis;
  copy->widthAxis = widthAxis;
  return copy;
}

CEditItem* CEditPrimitive::ConvertToQuadMesh() {
  // The quad item holds the generated surface, so it does the conversion; item data is transferred
  // only if that gave a result.
  CEditItem* result = quad.ConvertToQuadMesh();
  if (result) TransferTo(result, false);
  return result;
}

CEditItem* CEditPrimitive::ConvertToDynaMesh() {
  CEditItem* result = quad.ConvertToDynaMesh();
  if (result) TransferTo(result, false);
  return result;
}

// Names the parameters in use for the kind and returns null for the others. The indices are those
// passed to GetParam and SetParam, so 13 is the cube's width but the radius of a cylinder or
// sphere.
const char* CEditPrimitive::GetShapeParamName(int index) {
  switch (kind) {
    case kCube:
      switch (index) {
        case 13: return "Width";
        case 14: return "Height";
        case 15: return "Length";
        case 16: return "Bevel";
        default: return nullptr;
      }
    case kCylinder:
      switch (index) {
        case 13: return "Radius";
        case 14: return "Height";
        case 16: return "Bevel";
        default: return nullptr;
      }
    case kSphere:
      switch (index) {
        case 13: return "Radius";
        case 14: return "Squash";
        default: return nullptr;
      }
    default: return nullptr;
  }
}

std::string CEditPrimitive::GetTypeName() {
  switch (kind) {
    case kCube: return "Cube";
    case kCylinder: return "Cylinder";
    case kSphere: return "Sphere";
    default: return "";
  }
}

int CEditPrimitive::GetIconIndex() {
  switch (kind) {
    case kCube: return 38;
    case kCylinder: return 39;
    case kSphere: return 40;
    default: return 72;
  }
}

SPrimitiveFrame CEditPrimitive::GetFrame() const {
  SPrimitiveFrame f;
  f.centre = centre;
  f.axisA = widthAxis;
  // The second axis is derived, not stored, so the frame stays right-handed: the default length
  // axis Z and width axis X give Y.
  f.axisB = Cross(lengthAxis, widthAxis);
  f.axisC = lengthAxis;
  for (int i = 0; i < 3; ++i) f.size[i] = properties.GetParam(13 + i);
  const float half = 0.5f * std::min({f.size[0], f.size[1], f.size[2]});
  // The bevel is limited to about half the smallest size, so that bevels from opposite sides do
  // not overlap: sizes 4, 2 and 1 allow about 0.5. The stored parameter is not changed.
  f.bevel = std::min(properties.GetParam(16), half - 2 * kZero);
  f.resolution = properties.GetResolution();
  f.quadCap = (properties.flags & OPF_QUAD_CAP) != 0;
  return f;
}

// Centres the solid on the outline's bounding box and sizes it by the longest side. A box of 4 by
// 2 by 0 gives s = 2: a sphere of radius 2, or a cube with edges of 4. A single point gives s = 1
// at that point, and no points give s = 1 at the origin.
void CEditPrimitive::FitToCurve(const CPolyLine* outline) {
  float s = 1;
  centre = CVec3(0, 0, 0);
  if (outline && outline->GetCount() > 0) {
    CVec3 lo = (*outline)[0], hi = lo;
    for (const CVec3& p : outline->GetPoints()) {
      lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    centre = (lo + hi) / 2.0f;
    if (outline->GetCount() > 1) {
      const CVec3 e = hi - lo;
      s = 0.5f * std::max({e.x, e.y, e.z});
    }
  }
  // The cube's parameters are edge lengths, the others radii and half heights.
  if (kind == kCube) s *= 2;
  properties.SetParam(13, s);
  properties.SetParam(14, s);
  properties.SetParam(15, s);
  properties.SetParam(16, 0.01f * s);
  properties.SetParam(17, 0.025f * s);
  // A sphere's parameter 14 is a ratio to its radius, not a length, so 1 means round.
  if (kind == kSphere) properties.SetParam(14, 1);
  widthAxis = CVec3(1, 0, 0);
  lengthAxis = CVec3(0, 0, 1);
}

// Refills the mesh from the current frame. The old content is cleared first because the builders
// write into the same mesh, and an unknown kind leaves it empty. The spatial index goes last,
// since it would describe the former surface.
void CEditPrimitive::Regenerate() {
  mesh->Clear();
  edgeMap.clear();
  facesWritten = pointsWritten = uvPointsWritten = 0;
  const SPrimitiveFrame frame = GetFrame();
  switch (kind) {
    case kCube: BuildBoxMesh(frame, *mesh); break;
    case kCylinder: BuildCylinderMesh(frame, *mesh); break;
    case kSphere: BuildSphereMesh(frame, *mesh); break;
    default: break;
  }
  quad.Rebuild(this, true);
  mesh->DeleteSpatialIndex();
}

void CEditPrimitive::Rebuild(CEditItem* requester, bool full) {
  Regenerate();
  quad.Rebuild(requester, full);
  std::copy(quad.GetBounds(), quad.GetBounds() + 6, bounds);
}

// Transforms the centre and the three axis tips as points, then reads the axes and sizes back from
// the results. Measuring tips from the moved centre cancels the translation.
void CEditPrimitive::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX*) {
  const SPrimitiveFrame f = GetFrame();
  const float p13 = properties.GetParam(13), p14 = properties.GetParam(14), p15 = properties.GetParam(15);
  // The sphere's squash is turned into a length for the transform and divided by the new radius
  // afterwards. Radius 2 and squash 0.5 give 1; scaled by 3 they become 6 and 3, so the squash is
  // 0.5 again.
  const float q = kind == kSphere ? p13 * p14 : p14;
  const float r = kind == kCylinder || kind == kSphere ? p13 : p15;
  CVec3 p[4] = {centre, centre + f.axisA * p13, centre + f.axisB * q, centre + f.axisC * r};
  for (CVec3& point : p) D3DXVec3TransformCoord(&point, &point, &m);
  centre = p[0];
  const CVec3 a = p[1] - p[0];
  // A width that collapses to zero has no direction, so the former axis is kept.
  if (a.Length() != 0) {
    widthAxis = a;
    widthAxis.Normalise();
  }
  // Taken from a cross product, not from the moved tip, so the length axis stays at right angles
  // to the width axis even under a shear or mirror.
  lengthAxis = Cross(widthAxis, p[2] - p[0]);
  if (lengthAxis.Length() != 0) lengthAxis.Normalise();
  const float width = a.Length();
  properties.SetParam(13, width);
  float height = (p[2] - p[0]).Length();
  if (kind == kSphere && width != 0) height /= width;
  properties.SetParam(14, height);
  properties.SetParam(15, (p[3] - p[0]).Length());
  Rebuild(this, true);
}
