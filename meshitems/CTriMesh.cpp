/*
 * Builds, deforms, ray-tests and draws an indexed triangle mesh held in the arrays of CMeshBase.
 * Triangles are added into arrays that Allocate has already sized, and the deforming methods then
 * change the vertices in place, leaving subclasses hooks between the steps. Smoothing borrows the
 * normal fields as scratch space and displacement moves along them, so normals have to be computed
 * again after the one and before the other. For drawing, FillBuffers copies the arrays to the
 * chunk, BindStreams selects its buffers and Draw issues the call, in that order.
 */
#include "meshitems/CTriMesh.h"

#include <cmath>
#include <cstring>

#include "app/CMaterial.h"
#include "app/CObjProperties.h"
#include "app/CTextureLibrary.h"
#include "foundation/VecMath.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"

namespace {

CVec3 PositionOf(const TriMeshVertex& v) { return CVec3(v.x, v.y, v.z); }

// Divided by its length only when that is not negligible.
CVec3 UnitIfLong(const CVec3& v) {
  const float length = std::sqrt(Dot(v, v));
  // The cross product of a collapsed triangle is close to zero; it is passed on as it is, since
  // dividing by its length would blow up rounding noise.
  return length > 1e-9f ? v / length : v;
}

}  // namespace

// Copies the vertices in use, including their saved shape, and the triangles, but not the render
// buffers, which Clear has marked invalid. The source has to be another mesh, because Clear zeroes
// the counts before they are read.
CTriMesh& CTriMesh::CopyFrom(const CTriMesh& other) {
  Clear();
  Allocate(other.vertexCapacity, other.triangleCapacity);
  vertexCount = other.vertexCount;
  triangleCount = other.triangleCount;
  if (vertexCount > 0) std::memcpy(vertices.get(), other.vertices.get(), size_t(vertexCount) * sizeof(TriMeshVertex));
  if (triangleCount > 0)
    std::memcpy(triangles.get(), other.triangles.get(), size_t(triangleCount) * sizeof(TriMeshTriangle));
  dirty = 1;
  return *this;
}

// Does not grow the array: Allocate must have left room for the triangle. Answers the index of the
// new triangle.
int32_t CTriMesh::AddTriangle(int32_t a, int32_t b, int32_t c) {
  triangles[triangleCount] = {a, b, c};
  return triangleCount++;
}

// The corners come in strip order, with b and c on the shared diagonal. For a (0,0), b (1,0), c
// (0,1), d (1,1) both triangles wind the same way. The answer is the index of the second triangle;
// the first is one lower.
int32_t CTriMesh::AddQuad(int32_t a, int32_t b, int32_t c, int32_t d) {
  AddTriangle(a, b, c);
  return AddTriangle(d, c, b);
}

// Stores the winding whose cross product does not point along direction. For corners (0,0,0),
// (1,0,0), (0,1,0) the product is (0,0,1); with direction (0,0,1) the dot product is 1, so b and c
// are swapped. A dot product of zero keeps the given order.
int32_t CTriMesh::AddTriangleFacing(int32_t a, int32_t b, int32_t c, const CVec3& direction) {
  const CVec3 pa = PositionOf(vertices[a]);
  const CVec3 n = Cross(PositionOf(vertices[b]) - pa, PositionOf(vertices[c]) - pa);
  return Dot(n, direction) <= 0 ? AddTriangle(a, b, c) : AddTriangle(a, c, b);
}

void CTriMesh::Transform(const D3DXMATRIX& positionMatrix, const D3DXMATRIX* normalMatrix) {
  for (int32_t i = 0; i < vertexCount; ++i) {
    TriMeshVertex& v = vertices[i];
    const CVec3 p = Vec3Transform(CVec3(v.x, v.y, v.z), positionMatrix);
    // The saved shape is moved along with the current one, so a later RestoreShape brings back the
    // old form in the new place.
    const CVec3 s = Vec3Transform(CVec3(v.sx, v.sy, v.sz), positionMatrix);
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.sx = s.x, v.sy = s.y, v.sz = s.z;
    // Without a normal matrix both sets of normals stay as they are. With one, the results are not
    // brought back to unit length here.
    if (normalMatrix) {
      const CVec3 n = Vec3Transform(CVec3(v.nx, v.ny, v.nz), *normalMatrix);
      const CVec3 sn = Vec3Transform(CVec3(v.snx, v.sny, v.snz), *normalMatrix);
      v.nx = n.x, v.ny = n.y, v.nz = n.z;
      v.snx = sn.x, v.sny = sn.y, v.snz = sn.z;
    }
  }
  dirty = 1;
}

void CTriMesh::SaveShape() {
  if (!vertices) return;
  for (int32_t i = 0; i < vertexCount; ++i) {
    TriMeshVertex& v = vertices[i];
    v.sx = v.x, v.sy = v.y, v.sz = v.z;
    v.snx = v.nx, v.sny = v.ny, v.snz = v.nz;
  }
}

// Gives back what the last SaveShape stored; vertices that were never saved have no meaningful
// values to restore.
void CTriMesh::RestoreShape() {
  if (!vertices) return;
  for (int32_t i = 0; i < vertexCount; ++i) {
    TriMeshVertex& v = vertices[i];
    v.x = v.sx, v.y = v.sy, v.z = v.sz;
    v.nx = v.snx, v.ny = v.sny, v.nz = v.snz;
  }
}

void CTriMesh::ComputeNormals() {
  dirty = 1;
  if (vertexCount < 1) return;
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i].nx = vertices[i].ny = vertices[i].nz = 0;
  for (int32_t t = 0; t < triangleCount; ++t) {
    const TriMeshTriangle& tri = triangles[t];
    const CVec3 a = PositionOf(vertices[tri.a]), b = PositionOf(vertices[tri.b]), c = PositionOf(vertices[tri.c]);
    // Each corner's unit normal, so every adjacent face weighs alike.
    const CVec3 sum = UnitIfLong(Cross(b - a, c - a)) + UnitIfLong(Cross(c - b, a - b)) +
                      UnitIfLong(Cross(a - c, b - c));
    // The three cross products of a flat triangle are the same vector, so a face adds three times
    // its unit normal to each corner, whatever its area.
    for (int32_t k : {tri.a, tri.b, tri.c}) {
      vertices[k].nx += sum.x;
      vertices[k].ny += sum.y;
      vertices[k].nz += sum.z;
    }
  }
  // The hook sees the raw sums, and anything it changes in them is normalised by the loop below.
  // Moved after that loop, its changes would stay unnormalised.
  OnNormalsComputed();
  for (int32_t i = 0; i < vertexCount; ++i) {
    D3DXVECTOR3 n(vertices[i].nx, vertices[i].ny, vertices[i].nz);
    Vec3Normalize(n);
    vertices[i].nx = n.x, vertices[i].ny = n.y, vertices[i].nz = n.z;
  }
}

// Pulls each corner towards the midpoint of the opposite edge, once per triangle. The normals are
// overwritten on the way and hold the moves afterwards, so ComputeNormals has to run before they
// are used for shading.
void CTriMesh::SmoothStep(float amount) {
  dirty = 1;
  if (vertexCount < 1) return;
  // The normal fields accumulate the moves; positions change only after.
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i].nx = vertices[i].ny = vertices[i].nz = 0;
  for (int32_t t = 0; t < triangleCount; ++t) {
    const TriMeshTriangle& tri = triangles[t];
    const CVec3 a = PositionOf(vertices[tri.a]), b = PositionOf(vertices[tri.b]), c = PositionOf(vertices[tri.c]);
    // For a (0,0,0), b (2,0,0), c (0,2,0) and an amount of 0.1, the midpoint is (1,1,0) and a
    // moves by (0.1, 0.1, 0). Moves are summed, not averaged, so a vertex in six triangles
    // receives six of them.
    const std::pair<int32_t, CVec3> moves[3] = {{tri.a, ((b + c) / 2 - a) * amount},
                                                {tri.b, ((a + c) / 2 - b) * amount},
                                                {tri.c, ((a + b) / 2 - c) * amount}};
    for (const auto& [k, d] : moves) {
      vertices[k].nx += d.x;
      vertices[k].ny += d.y;
      vertices[k].nz += d.z;
    }
  }
  // Applied only once all triangles are done, so every move is worked out from the old positions
  // and the order of the triangles does not matter.
  for (int32_t i = 0; i < vertexCount; ++i) {
    TriMeshVertex& v = vertices[i];
    v.x += v.nx, v.y += v.ny, v.z += v.nz;
  }
}

void CTriMesh::SmoothFromProperties(CObjProperties& properties) {
  dirty = 1;
  const float strength = properties.GetParam(1);
  if (strength < 0.01f) {
    properties.spare2 = 0;
    return;
  }
  // About one pass per 0.1 of strength, held between 1 and 10: 0.35 gives 3 passes of about 0.117,
  // 0.05 gives one pass, and 2.0 gives 10 passes of 0.2. The count is kept in spare2, which is 0
  // when the smoothing is skipped.
  int32_t passes = int32_t(strength / 0.1f);
  passes = passes < 1 ? 1 : (passes > 10 ? 10 : passes);
  properties.spare2 = passes;
  for (int32_t i = 0; i < passes; ++i) {
    SmoothStep(strength / float(passes));
    OnSmoothed();
  }
}

// Moves each vertex along its current normal by a height read from the texture, blended between
// the four nearest texels. Without a texture, or if it cannot be locked, nothing moves and the
// hook is not called.
void CTriMesh::DisplaceByTexture(float scale, float bias, IDirect3DTexture9* texture) {
  if (!texture) return;
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return;
  const uint32_t w = desc.Width, h = desc.Height;
  const BYTE* bits = static_cast<const BYTE*>(locked.pBits);
  auto sample = [&](uint32_t row, uint32_t column) {
    // Reads the first byte of a four-byte texel and maps it to 0 to 1. Rows are stepped by Pitch
    // because a locked row may be longer than its texels.
    return float(bits[size_t(row) * size_t(locked.Pitch) + size_t(column) * 4]) / 255.0f;
  };
  // The size tests also protect the subtractions below, which would wrap round for a width or
  // height of 0.
  for (int32_t i = 0; i < vertexCount && w > 0 && h > 0; ++i) {
    TriMeshVertex& v = vertices[i];
    // Coordinates below 0 are taken as 0.
    const float x = v.u > 0 ? v.u * float(w) : 0.0f, y = v.v > 0 ? v.v * float(h) : 0.0f;
    const uint32_t ci = uint32_t(x), rj = uint32_t(y);
    const float fx = x - float(ci), fy = y - float(rj);
    // Past the right or lower edge the last texel is repeated, not wrapped: with w = 256 and u =
    // 1.0, ci is 256 and both columns become 255.
    const uint32_t c0 = ci < w - 1 ? ci : w - 1, c1 = ci + 1 < w - 1 ? ci + 1 : w - 1;
    const uint32_t r0 = rj < h - 1 ? rj : h - 1, r1 = rj + 1 < h - 1 ? rj + 1 : h - 1;
    // The bias is added before scaling. With a scale of 0.2 and a bias of -0.5, a sample of 1
    // moves the vertex out by 0.1 and a sample of 0 moves it in by 0.1.
    const float height = ((1 - fy) * (sample(r0, c0) * (1 - fx) + sample(r0, c1) * fx) +
                          fy * (sample(r1, c0) * (1 - fx) + sample(r1, c1) * fx) + bias) *
                         scale;
    v.x += height * v.nx;
    v.y += height * v.ny;
    v.z += height * v.nz;
  }
  // Unlocked before the hook runs, so the hook does not find the texture still held.
  texture->UnlockRect(0);
  OnDisplaced(0);
}

void CTriMesh::DisplaceFromMaterial(CObjProperties& properties, const CMaterial& material) {
  dirty = 1;
  const float amount = properties.GetParam(0);
  int32_t passes = properties.spare1;
  const int slot = material.textureSlots[4];
  const std::string& name = GetTextureLibrary().GetName(slot);
  // A name containing "default" marks a slot without a real texture, unless the name also contains
  // a question mark.
  const bool real = name.find("default") == std::string::npos || name.find('?') != std::string::npos;
  // Only a pass count of 0 is raised to 1; a count already set in spare1 is used whatever the name
  // says.
  if (std::fabs(amount) > 1e-9f && real && passes == 0) passes = 1;
  IDirect3DTexture9* texture = GetTextureLibrary().GetTexture(slot);
  // The amount is shared out, so 0.3 over 3 passes is 0.1 each. The bias of -0.5 makes mid-grey
  // neutral. With no passes the division is never reached.
  for (int32_t i = 0; i < passes; ++i) DisplaceByTexture(amount / float(passes), -0.5f, texture);
}

// The box holds the three minima, then the three maxima, and is only ever enlarged, so the caller
// must initialise it. The two tests are independent so that a box starting inverted is set on both
// sides by its first vertex.
void CTriMesh::ExpandBounds(float box[6]) const {
  for (int32_t i = 0; i < vertexCount; ++i) {
    const float p[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
    for (int k = 0; k < 3; ++k) {
      if (p[k] < box[k]) box[k] = p[k];
      if (p[k] > box[k + 3]) box[k + 3] = p[k];
    }
  }
}

// Tests every triangle, from either side as far as this loop is concerned. On a miss the outputs
// stay untouched, and either pointer may be null.
bool CTriMesh::RayNearestHit(const SRay& ray, CVec3* point, float* distance) const {
  float best = 1e14f;
  bool hit = false;
  for (int32_t t = 0; t < triangleCount; ++t) {
    const TriMeshTriangle& tri = triangles[t];
    const CVec3 a = PositionOf(vertices[tri.a]), b = PositionOf(vertices[tri.b]), c = PositionOf(vertices[tri.c]);
    float u, v, along;
    // A surface behind the origin is not in the ray's way.
    if (!IntersectRayTriangle(ray, a, b, c, &u, &v, &along) || along <= 0) continue;
    hit = true;
    const CVec3 p = a + (b - a) * u + (c - a) * v;
    // Measured between points, so the result does not depend on the length of the ray's direction.
    const float d = (p - ray.origin).Length();
    if (d < best) {
      best = d;
      if (point) *point = p;
      if (distance) *distance = d;
    }
  }
  return hit;
}

bool CTriMesh::RayNearestHitUV(const SRay& ray, CVec3* point, CVec2* uv) const {
  float best = 1e14f;
  bool hit = false;
  for (int32_t t = 0; t < triangleCount; ++t) {
    const TriMeshTriangle& tri = triangles[t];
    const TriMeshVertex &va = vertices[tri.a], &vb = vertices[tri.b], &vc = vertices[tri.c];
    const CVec3 a = PositionOf(va), b = PositionOf(vb), c = PositionOf(vc);
    // Skips triangles whose cross product points along the ray; unlike RayNearestHit, this search
    // therefore sees one side of the surface only.
    if (Dot(Cross(b - a, c - a), ray.dir) > 0) continue;
    float u, v, along;
    if (!IntersectRayTriangle(ray, a, b, c, &u, &v, &along) || along <= 0) continue;
    hit = true;
    const CVec3 p = a + (b - a) * u + (c - a) * v;
    const float d = (p - ray.origin).Length();
    if (d >= best) continue;
    best = d;
    if (point) *point = p;
    if (uv) {
      float ua = va.u, ub = vb.u, uc = vc.u;
      // A triangle across the wrap seam: bring the right-hand corners over.
      const bool low = ua < 0.25f || ub < 0.25f || uc < 0.25f;
      const bool high = ua > 0.75f || ub > 0.75f || uc > 0.75f;
      // Corners at 0.9, 0.05 and 0.95 become -0.1, 0.05 and -0.05, so the blend stays near the
      // seam instead of sweeping back across the whole texture. The resulting u can be slightly
      // negative.
      if (low && high) {
        if (ua > 0.25f) ua -= 1;
        if (ub > 0.25f) ub -= 1;
        if (uc > 0.25f) uc -= 1;
      }
      uv->x = ua + u * (ub - ua) + v * (uc - ua);
      uv->y = va.v + u * (vb.v - va.v) + v * (vc.v - va.v);
    }
  }
  return hit;
}

// Compares the ray parameter itself, not a measured distance. Starting from 0 leaves out hits at
// or behind the origin; with no hit, t receives 0.
bool CTriMesh::RayFarthestHit(const SRay& ray, float* t) const {
  float best = 0;
  bool found = false;
  for (int32_t k = 0; k < triangleCount; ++k) {
    const TriMeshTriangle& tri = triangles[k];
    float u, v, along;
    if (!IntersectRayTriangle(ray, PositionOf(vertices[tri.a]), PositionOf(vertices[tri.b]),
                              PositionOf(vertices[tri.c]), &u, &v, &along))
      continue;
    if (along > best) {
      best = along;
      found = true;
    }
  }
  if (t) *t = best;
  return found;
}

bool CTriMesh::FillBuffers(void*) {
  if (triangleCount < 1) return false;
  chunk.Prepare(uint32_t(vertexCount), 3 * triangleCount, false);
  // The device's limits may have made the buffers smaller than the mesh, so both draw counts are
  // cut to what the buffers hold.
  const int32_t n = chunk.vertexCapacity < vertexCount ? chunk.vertexCapacity : vertexCount;
  chunk.drawVertexCount = n;
  dirty = 0;
  const int32_t m = chunk.indexCapacity / 3 < triangleCount ? chunk.indexCapacity / 3 : triangleCount;
  chunk.drawTriangleCount = m;
  // The result of Prepare is not looked at; valid alone tells whether both buffers exist.
  if (!chunk.valid) return false;

  void* data = nullptr;
  if (FAILED(chunk.vertexBuffer->Lock(0, 0, &data, 0))) return false;
  MeshDrawVertex* out = static_cast<MeshDrawVertex*>(data);
  for (int32_t i = 0; i < n; ++i) {
    const TriMeshVertex& v = vertices[i];
    out[i] = MeshDrawVertex{CVec3(v.x, v.y, v.z), CVec3(v.nx, v.ny, v.nz), 0xFFFFFFFFu, v.u, v.v};
  }
  chunk.vertexBuffer->Unlock();

  if (FAILED(chunk.indexBuffer->Lock(0, 0, &data, 0))) return false;
  // A triangle beyond a 16-bit device's vertex buffer comes out degenerate
  // rather than on the wrong vertices.
  for (int32_t t = 0; t < m; ++t)
    chunk.WriteTriangle(data, t, uint32_t(triangles[t].a), uint32_t(triangles[t].b), uint32_t(triangles[t].c));
  chunk.indexBuffer->Unlock();
  return true;
}

// The plain format is fixed here because FillBuffers asks for buffers without tangents; the stride
// and format must change together with that request.
void CTriMesh::BindStreams() {
  if (!g_pDevice) return;
  g_pDevice->SetFVF(kMeshDrawFVF);
  g_pDevice->SetStreamSource(0, chunk.vertexBuffer, 0, sizeof(MeshDrawVertex));
  g_pDevice->SetIndices(chunk.indexBuffer);
}

// Relies on BindStreams having set this mesh's buffers on the device. After Clear the chunk is
// invalid, so nothing is drawn until FillBuffers has run again.
void CTriMesh::Draw() {
  if (!g_pDevice || chunk.indexCapacity < 3 || !chunk.valid) return;
  g_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(chunk.drawVertexCount), 0,
                                  UINT(chunk.drawTriangleCount));
}
