// The filled sculpt map: a grid of samples over the texture square in which
// every face of an item's polygon mesh is drawn by its UV points, the gaps
// between charts then filled from their neighbours, so a sculpt map read
// back by another program finds a position under every pixel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vec.h"

class CEditItem;
class QuadMesh;

struct SuperClaylingSample {
  int32_t x = 0, y = 0;  // the sample's pixel
  float value[3] = {0, 0, 0};  // the surface position drawn there
  float marker[3] = {0, 0, 0};  // the surface normal; kEmpty until drawn
};
static_assert(sizeof(SuperClaylingSample) == 32);

class CSuperClayling {
 public:
  static constexpr float kEmpty = -1e30f;

  // Draws the item's polygon mesh into a width x height grid, then fills
  // the holes. False (and an empty grid) when the item has no polygon mesh
  // or the size is not positive.
  bool Fill(int width, int height, CEditItem* item);
  // Draws a mesh (already a polygon mesh) the same way.
  bool Fill(int width, int height, const QuadMesh& mesh);
  // The grid as a 24-bit sculpt-map picture, row 0 at the top, positions
  // scaled as the mesh's sculpt map scales them.
  bool Write(const std::string& path) const;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const SuperClaylingSample& At(int x, int y) const { return m_samples[size_t(y) * size_t(m_width) + size_t(x)]; }
  static bool IsEmpty(const SuperClaylingSample& s) { return s.marker[0] == kEmpty; }

 private:
  struct Corner {
    float px, py;
    CVec3 position, normal;
  };
  void Clear(int width, int height);
  void Draw(const Corner* corners, int count);
  void Put(const Corner* corners, int count);
  void FillHoles();

  int m_width = 0, m_height = 0;
  std::vector<SuperClaylingSample> m_samples;
  std::vector<uint8_t> m_scaled;  // the picture, blue, green, red per sample
};

// The one filled-map rasteriser of the program.
CSuperClayling& GetSuperClayling();
