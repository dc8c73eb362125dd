// The custom brush: a greyscale picture that shapes the sculpt brushes,
// projected onto the surface at the sculpt cursor. It keeps float maps
// derived from the picture (its values, first and second derivatives and a
// detail measure), rebuilt when the picture changes, and answers the matrix
// that maps world points into the picture around the cursor. Bus listener
// "CustomBrush".
#pragma once
#include <cstdint>
#include <string>

#include "app/CSMessageListener.h"
#include "foundation/CImageF.h"
#include "platform/d3dx9/d3dx9math.h"

class CustomBrush : public CSMessageListener {
 public:
  // The image id of the brush texture.
  static constexpr int kImageId = 4096;

  CustomBrush();
  ~CustomBrush() override = default;
  CustomBrush(const CustomBrush&) = delete;
  CustomBrush& operator=(const CustomBrush&) = delete;

  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "CustomBrush"; }

  // Takes the picture of a texture-library slot and rebuilds every map. A
  // slot that holds no texture, or another id, changes nothing.
  void RebuildMaps(int id, int slot);
  // The slot that an image id names (-1 for ids the brush does not hold).
  int GetTextureSlot(int id) const { return id == kImageId ? textureSlot : -1; }
  // Rebuilt from the sculpt cursor on every call; unchanged without a cursor.
  const D3DXMATRIX& GetTextureTransform();
  // The mask value of a world point: 0.5 minus the picture's value inside
  // the square around the cursor, 0.5 outside it or without a picture.
  float SampleMask(const float* worldPoint);

  // The maps from one float picture (values 0..1, one channel).
  void BuildMaps();

  D3DXMATRIX texTransform;
  int32_t textureSlot = -1;
  CImageF source{1};
  CImageF gradient{2};
  CImageF derivatives{4};
  CImageF detailRequest{1};
  CImageF detailContrast{1};
  CImageF detailMeasure{1};
  CImageF gravity{2};
};

CustomBrush& GetCustomBrush();

// The texture matrix as 16 floats (row vectors) and a map's first channel;
// false when the map is empty.
bool CustomBrushImage(float* textureTransform, const float** samples, int32_t* width, int32_t* height);
bool CustomBrushDetail(float* textureTransform, const float** samples, int32_t* width, int32_t* height);
// The editor's mask pass: the brush texture's slot and its matrix.
int32_t CustomBrushMaskSlot();
D3DXMATRIX CustomBrushTextureTransform();

// Map operations of the rebuild, also used by the tests.
void BrushMapDerivative(const CImageF& in, CImageF& out);
void BrushMapReduce(const CImageF& in, int n, CImageF& out);
