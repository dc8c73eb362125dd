// A self-contained indexed triangle mesh: builds, transforms, smooths and
// displaces itself, answers ray queries, fills its own render chunk and
// writes itself as an OBJ object or a 3DS file.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/Geometry.h"
#include "meshitems/CMeshBase.h"
#include "platform/d3dx9/d3dx9math.h"

class CFile;
class CStdioFile;
class CObjProperties;
class CMaterial;
struct IDirect3DTexture9;

class CTriMesh : public CMeshBase {
 public:
  // The 3DS vertex and face counts are 16-bit.
  static constexpr int32_t k3dsMaxCount = 65535;

  CTriMesh() = default;
  ~CTriMesh() override = default;

  bool FillBuffers(void* context) override;
  // Position rows x positionMatrix (no division by w); normals likewise
  // when normalMatrix is given, not renormalised.
  virtual void Transform(const D3DXMATRIX& positionMatrix, const D3DXMATRIX* normalMatrix);
  // Hooks for derived meshes.
  virtual bool QueryFlag() { return false; }
  virtual std::pair<int32_t, int32_t> OnNormalsComputed() { return {0, 0}; }
  virtual void OnDisplaced(int) {}
  virtual void OnSmoothed() {}

  CTriMesh& CopyFrom(const CTriMesh& other);
  int32_t AddTriangle(int32_t a, int32_t b, int32_t c);
  // Corners of a grid cell in row order: a, b first row, c, d second.
  int32_t AddQuad(int32_t a, int32_t b, int32_t c, int32_t d);
  // Wound so that the face normal points against the direction.
  int32_t AddTriangleFacing(int32_t a, int32_t b, int32_t c, const CVec3& direction);

  void SaveShape();
  void RestoreShape();
  void ComputeNormals();
  void SmoothStep(float amount);
  void SmoothFromProperties(CObjProperties& properties);
  // Moves every vertex along its normal by (height sample + bias) x scale.
  void DisplaceByTexture(float scale, float bias, IDirect3DTexture9* texture);
  void DisplaceFromMaterial(CObjProperties& properties, const CMaterial& material);
  // box: minimum x, y, z, maximum x, y, z; widened, not reset.
  void ExpandBounds(float box[6]) const;

  // Only hits in front of the origin count; the nearest wins.
  bool RayNearestHit(const SRay& ray, CVec3* point, float* distance) const;
  // As above among triangles facing the ray, with their texture coordinates.
  bool RayNearestHitUV(const SRay& ray, CVec3* point, CVec2* uv) const;
  bool RayFarthestHit(const SRay& ray, float* t) const;

  void BindStreams();
  void Draw();

  // One OBJ object appended to an open text file; both bases advance by the
  // vertex count.
  void WriteObj(CStdioFile& file, int32_t& vertexBase, int32_t& uvBase, const std::string& name) const;
  // A whole 3DS file of one object. False, with nothing written, when the
  // file cannot be created or the mesh does not fit the format.
  bool Write3ds(const char* path, const std::string& name) const;
  // The named-object chunk at the file's position. False, with nothing
  // written, when the mesh has no vertices or does not fit the format.
  // Centimetres lifted onto the floor, or the model's own units.
  enum class Units3ds { Centimetres, Model };
  bool Write3dsObject(CFile& file, bool mirrored, const std::string& name,
                      Units3ds units = Units3ds::Centimetres) const;
  // Why this mesh cannot be a 3DS object, or empty when it can.
  std::string Check3dsLimits() const;
  // Objects written to 3DS files so far in this run (names are numbered).
  static int32_t Get3dsObjectCounter();
};
