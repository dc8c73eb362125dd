// Brush settings for the sculpt tests: the tool rows, the brush record and
// the paint box's falloff curve, installed on the mesh item hooks.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "exchange/CMisc.h"
#include "meshitems/CEditDyna.h"
#include "tools/CImagePaintBox.h"
#include "tools/Cursor3D.h"
#include "tools/ToolTable.h"

namespace sculpt_test {

// The paint box whose brush records the sculpt brushes read (published when
// no other one exists).
inline CImagePaintBox& TestPaintBox() {
  static CImagePaintBox box;
  return box;
}
// Every brush record gets the same values, whatever kind the tool chooses.
inline void SetAllBrushRecords(float a, float b, float c, float d) {
  for (BrushRecord& r : TestPaintBox().brushes) r = BrushRecord{a, b, c, d};
}

// The paint box's falloff curve for strength a and hardness b.
inline float FalloffCurve(float a, float b, float x) {
  float e = 2 * b;
  if (e > 1) e = e * e * e;
  const float g = std::min(1.0f, e);
  const float k = std::clamp((b - 0.9f) * 10.0f, 0.0f, 1.0f);
  const float s = 1 - std::pow(x, e + 0.25f);
  const float inner = a * (1 - g) * s * s + a * g * (std::cos(3.14159265f * std::pow(x, e)) + 1) / 2;
  return 1 - std::pow(1 - inner, 5 * k * k + 1);
}

// The tool rows of the sculpt tools (ToolID and flags), the warp cursor's
// size and the brush record on the paint box's hooks; answers the hooks as
// they were.
inline void InstallBrush() {
  GetWarpCursor()->size = 0.3f;
  SetAllBrushRecords(0.8f, 0, 0.5f, 0);
  const float red[4] = {1, 0, 0, 1};
  std::copy(red, red + 4, TestPaintBox().paintColour);
  for (int i = 0; i < kToolCount; ++i) {
    CToolDesc& row = GetToolTable()[i];
    row.LeftID = i;
    row.ToolID = GetToolName(i);
    row.Flags = i >= 66 ? TF_3D_WARP_AT_VERT : (i >= 44 ? TF_3D_WARP : 0u);
  }
}

// A grid of n x n quads over -1..1 in x and y; z from the height function.
template <typename Height>
void MakeGrid(CEditDyna& item, int n, Height height) {
  std::vector<MeshRenderVertex> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      MeshRenderVertex r{};
      const float x = -1 + 2.0f * i / n, y = -1 + 2.0f * j / n;
      r.pos = CVec3(x, y, height(x, y));
      r.u = float(i) / n;
      r.v = float(j) / n;
      r.colour = 0xFF808080u;
      v.push_back(r);
    }
  std::vector<uint32_t> idx;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      for (uint32_t x : {a, b, c, a, c, d}) idx.push_back(x);
    }
  item.SetMeshData(idx.data(), v.data(), int(v.size()), int(idx.size() / 3), false);
}

inline void MakeGrid(CEditDyna& item, int n) {
  MakeGrid(item, n, [](float, float) { return 0.0f; });
}

// Flags every vertex, as the stroke's region query does under the brush.
inline void FlagAll(DynaMesh& m) {
  m.FlagsChangedEverywhere();
  for (int32_t i = 0; i < m.VertexCount(); ++i) m.V(i).flags = 1;
}

inline int32_t VertexAt(DynaMesh& m, float x, float y) {
  for (int32_t i = 0; i < m.VertexCount(); ++i)
    if (std::fabs(m.V(i).pos.x - x) < 1e-4f && std::fabs(m.V(i).pos.y - y) < 1e-4f) return i;
  return -1;
}

// Options all off and the brush installed; the hooks come back afterwards.
class SculptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    InstallBrush();
  }

  CMisc misc;
};

}  // namespace sculpt_test
