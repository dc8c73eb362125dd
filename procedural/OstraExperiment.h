// A developer experiment: a closed two-sided mesh grown from a picture's
// heights, written as binary STL and added to the scene as a quad mesh.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"

namespace OstraModeller {

class Sampler {
 public:
  virtual ~Sampler() = default;
  virtual float Sample(float u, float v) = 0;
};

class BinarySampler : public Sampler {
 public:
  explicit BinarySampler(Sampler* inner) : inner(inner) {}
  float Sample(float u, float v) override { return inner->Sample(u, v) > 0.5f ? 1.0f : 0.0f; }
  Sampler* inner;
};

// Heights and colours of the model, each with its own size.
struct Model {
  CImageF heights{1};
  CImageRGB colours;
  void ResizeHeights(int w, int h);
  void ResizeColours(int w, int h);
  void CopyFrom(const Model& other);
};

// Brush falloffs over the distance from the centre divided by the radius.
float FalloffParabolic(float x);  // 1 - x^2
float FalloffCosine(float x);     // 1 before 0, 0 past 1, a half cosine between

// A round brush: the pixels of the square around the centre that lie in
// the image, each weighted by falloff(distance / radius) x strength; pixels
// weighted 1e-9 or less are left alone.
struct Brush {
  float x = 0, y = 0;
  float radius = 1;
  float strength = 1;
  float (*falloff)(float) = FalloffParabolic;
};

// Colours and heights move towards their target by the weight (at most 1).
void PaintColour(Model& model, const Brush& brush, const BYTE rgb[3]);
// The weighted mean colour under `sample`, painted with `paint`.
void PaintMeanColour(Model& model, const Brush& sample, const Brush& paint);
void BlendHeights(Model& model, const Brush& brush, float value);
void AddHeights(Model& model, const Brush& brush, float value);
void BlendHeightsTowards(Model& model, const Brush& brush, const CImageF& target);

// Heights over the mask's area (its samples above 0.5), from the mean
// distance to the outline: 0.05 plus a quarter-circle rim that flattens at
// 0.1 of the image width inside; 0 outside.
void HeightProfileFromMask(Sampler& mask, CImageF& heights, int width, int height);

// Running mean over 2r + 1 pixels along every row, the ends clamped.
void BoxBlurRows(CImageF& image, int r);
// Transposes a square one-channel image in place; other images are left.
void TransposeSquare(CImageF& image);
// Rows, transpose, rows, transpose: a separable box blur of a square image.
void BoxBlur(CImageF& image, int r);

}  // namespace OstraModeller

// A one-channel image of a BMP's red bytes, sampled over u, v in 0..1.
class BMPSampler : public OstraModeller::Sampler {
 public:
  explicit BMPSampler(const std::string& path);
  float Sample(float u, float v) override;
  bool Loaded() const { return image.pixels != nullptr; }
  CImageF image{1};
};

struct OstraMesh {
  std::vector<float> vertices;    // three floats a vertex
  std::vector<int32_t> faces;     // four indices a face; -1 fourth: a triangle
  int triangleCount = 0;
  int VertexCount() const { return (int)vertices.size() / 3; }
  int FaceCount() const { return (int)faces.size() / 4; }
};

// Front and back sheets over the cells of the heights at or above the iso
// value, joined by walls along the rim.
void OstraPolygonise(OstraMesh& mesh, const CImageF& heights, int columns, int rows, float iso = 0.1f);
// (n + 1) x (m + 1) vertices (u, v, sampled height) and n x m quads.
void OstraGridMesh(OstraMesh& mesh, const CImageF& heights, int columns, int rows);
bool WriteBinaryStl(const OstraMesh& mesh, const std::string& path);
// The folder that holds "HD.BMP" and receives the experiment's files.
std::string OstraFolder();
void RunOstraModellerTest();
