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
};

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
bool WriteBinaryStl(const OstraMesh& mesh, const std::string& path);
// The folder that holds "HD.BMP" and receives the experiment's files.
std::string OstraFolder();
void RunOstraModellerTest();
