// The HDR light bake: from a Radiance environment image (latitude-longitude,
// y up) it derives the cosine-convolved diffuse map and cosine-power lobe
// maps for image-based lighting, with 8-bit previews, and authors the
// environment folder the lighting settings load. Expensive maps are cached
// in ".img" files in the output folder, so a rerun reads them back.
// Depends on the foundation library only (the bake tool links nothing else).
#pragma once
#include <string>

#include "foundation/CImageF.h"
#include "foundation/CImageFN.h"
#include "platform/d3dx9/d3dx9math.h"

// Computes its image only when the cache file could not be read; writes the
// file when it computed the image.
class ImgFileCache {
 public:
  ImgFileCache(CImageF& image, const std::string& fileName);
  ~ImgFileCache();
  ImgFileCache(const ImgFileCache&) = delete;
  ImgFileCache& operator=(const ImgFileCache&) = delete;
  bool Loaded() const { return m_loaded; }

 private:
  CImageF& m_image;
  std::string m_fileName;
  bool m_loaded;
};

struct RimWeight {
  float k, a, b;
  float operator()(float t) const;
};

using BakeImage = CImageFN<3>;

extern const int kSpecularPowers[11];

void BoxReduce(CImageF& out, const CImageF& source, int targetWidth);
void BuildDirectionMap(CImageF& out, int width, int height);
void ConvolveDiffuse(CImageF& out, const CImageF& radiance, const CImageF& directions);
void ConvolveSpecular(CImageF& out, const CImageF& radiance, const CImageF& directions, float power);
void WeightTowardMinusZ(CImageF& out, const CImageF& radiance, const CImageF& directions);
void AddImages(CImageF& out, const CImageF& a, const CImageF& b);
D3DXMATRIX BakeRotation();
void RenderReflectionBall(CImageF& out, const CImageF& map, int size = 1024);
void RenderDiffuseBall(CImageF& out, const CImageF& map, const D3DXMATRIX& rotation, int size = 1024);
void RenderSpecularBall(CImageF& out, const CImageF& map, const D3DXMATRIX& rotation, const RimWeight& rim,
                        int size = 1024);
void ToneMapChannels(CImageF& image);
void WriteExposureLadder(const CImageF& image, const std::string& name, int first, int last);
void WriteImgAndBmp(const CImageF& image, const std::string& name);
void BakeSpecularLevels(const CImageF& radiance, const std::string& prefix);

// The whole bake of one Radiance file into an output folder; false (and
// nothing written) when the file cannot be read or is narrower than 128.
bool RunHdrLightBake(const std::string& hdrFile, const std::string& outFolder);
// Runs the bake (its files in `workFolder`), then writes the environment
// folder: "AmbientScale.txt", "raw/DiffuseBright.txt" and the textures A0,
// A1, D0, D1, S0 to S5 (".png").
bool BakeEnvironmentFolder(const std::string& hdrFile, const std::string& workFolder,
                           const std::string& environmentFolder);
