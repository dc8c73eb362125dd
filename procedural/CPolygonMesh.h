// The polygoniser's mesh: quads over the boundary faces of a voxel solid
// (corners at the mean of the surface points around them), or over the
// positive samples of a height image with the rim pulled onto the outline.
// Faces list their corners clockwise as seen from outside.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Vec.h"

class CSolid;
class CImageF;
class CImageRGB;

struct PolygonFace {
  int32_t v[4];
};

class CPolygonMesh {
 public:
  CPolygonMesh() = default;

  void BuildFromSolid(const CSolid& solid, int step);
  void BuildFromHeightImage(const CImageF& image, float step);
  // Stacked layers of the heights, one every step: a terraced solid of the
  // image meshed like a voxel solid.
  void BuildLayeredFromHeightImage(const CImageF& image, float step);
  // Text OBJ of the mesh; coordinates divided by the width. False when the
  // file cannot be written completely.
  bool WriteObj(const std::string& path) const;

  // Six passes moving every vertex towards the mean of its face neighbours,
  // the step shrinking by 0.9 a pass.
  void SmoothLaplacian();
  // Marks the vertices' pixels red in a 24-bit image.
  void PlotMeshVertices(CImageRGB& image) const;

  int AddFace(int a, int b, int c, int d);
  int AddFaceReversed(int a, int b, int c, int d) { return AddFace(d, c, b, a); }
  int AddVertex(const CVec3& p);

  std::vector<CVec3> vertices;
  std::vector<PolygonFace> faces;
  float width = 0;
  float height = 0;
  float scale = 1.0f;

 private:
  template <typename FillPlane, typename Corner>
  void BuildCuberille(int W, int H, int D, FillPlane fillPlane, Corner corner);
  int CornerVertex(const CSolid& solid, int x, int y, int z, int index, std::vector<int32_t>& table);
  int HeightVertex(float x, float y, float h, int index, std::vector<int32_t>& table);
  // Starts a build from a height image: empties the mesh, takes the image's
  // size and samples it on the n x m grid of points ((c + shift) step,
  // (r + shift) step). False, with nothing sampled, when the image or the
  // step is unusable.
  bool BeginHeightImage(const CImageF& image, float step, float shift, int& n, int& m, std::vector<float>& samples);
  void FinishHeightMesh(float step);
  void SnapBoundaryVertex(CVec3& v);
  float Sample(float x, float y) const;

  std::unordered_map<int32_t, CVec3> m_points;
  const CImageF* m_image = nullptr;
  int m_searchSteps = 10;
  float m_searchStep = 0;
};
