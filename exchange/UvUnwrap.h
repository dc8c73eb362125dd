// Automatic UV unwrap of an adaptive mesh item: triangles grouped into charts
// by the axis direction they face, each chart projected flat onto its
// direction's plane, the charts packed into the unit square.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "meshitems/CEditDyna.h"

struct UnwrapChart {
  CVec3 normal;
  CVec3 uAxis;
  CVec3 vAxis;
  BYTE used = 1;
  float weight = 1.0f;
  float minU = 0, minV = 0, maxU = 0, maxV = 0;
  float offsetU = 0, offsetV = 0;
  float scale = 1.0f;
};

class UnwrapFilter;

// Axes: six charts, one per axis direction, packed by the rectangle tree.
// FrontBack: two charts, +z and -z, packed the same way.
// Grid: the six axis charts in a 3 x 3 grid at one common scale.
enum class UnwrapLayout { Axes, FrontBack, Grid };

// Chooses a triangle's chart and gives its corners their flat coordinates.
class Param {
 public:
  virtual ~Param() = default;
  virtual void SetTriangle(UnwrapFilter& filter, int32_t triangle) { m_triangle = triangle; }
  virtual float Score(const UnwrapChart& chart) = 0;
  virtual void Project(UnwrapFilter& filter, const MeshRenderVertex& vertex, const UnwrapChart& chart, float& u,
                       float& v) = 0;

 protected:
  int32_t m_triangle = -1;
};

// Projection onto the chart's plane; the score is the facing along the
// chart's normal, weighted.
class ParamPlanar : public Param {
 public:
  void SetTriangle(UnwrapFilter& filter, int32_t triangle) override;
  float Score(const UnwrapChart& chart) override;
  void Project(UnwrapFilter& filter, const MeshRenderVertex& vertex, const UnwrapChart& chart, float& u,
               float& v) override;

 private:
  CVec3 m_normal{0, 0, 0};
};

class UnwrapFilter : public ExportFilter {
 public:
  // Runs the whole unwrap at once.
  explicit UnwrapFilter(CEditDyna* item, UnwrapLayout layout = UnwrapLayout::Axes);

  int GetTriangleCount() override { return m_triangleCount; }
  int GetVertexCount() override { return 3 * m_triangleCount; }
  void CopyBuffers(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                   DWORD argb) override;

  const std::vector<UnwrapChart>& Charts() const { return m_charts; }
  // Chart of each triangle after the flood fill.
  const std::vector<int32_t>& TriangleCharts() const { return m_assigned; }
  const std::vector<MeshRenderVertex>& Vertices() const { return m_vertices; }
  // The three corners of a triangle in half-edge order.
  void TriangleCorners(int32_t t, int32_t corners[3]) const;
  const DynaMesh& Mesh() const { return *m_mesh; }
  const CVec3& Centre() const { return m_centre; }

 private:
  void Run();
  // Each chart's bounds, grown by the common margin.
  void MeasureCharts();
  void PackCharts();
  void PlaceChartsInGrid();

  CEditDyna* m_item;
  DynaMesh* m_mesh;
  int32_t m_triangleCount = 0;
  std::vector<uint32_t> m_indices;
  std::vector<MeshRenderVertex> m_vertices;
  std::vector<int32_t> m_direction;  // chart index chosen by facing, then smoothed
  std::vector<int32_t> m_assigned;   // chart after the flood fill
  std::vector<UnwrapChart> m_charts;
  CVec3 m_centre{0, 0, 0};
  std::unique_ptr<Param> m_param;
  UnwrapLayout m_layout;
};
