/*
 * Unwraps a triangle mesh by sorting its triangles into charts by facing, projecting each chart
 * flat and placing the charts at one common scale. Run does it all from the constructor, in an
 * order the later steps rely on: directions, smoothing, flood fill, projection, measuring,
 * placement. Both placing methods read the bounds MeasureCharts leaves and set only offset and
 * scale, which Run then applies to the vertices. UnwrapToQuadMesh lends the finished filter to the
 * item for one conversion.
 */
#include "exchange/UvUnwrap.h"

#include <algorithm>
#include <cmath>

#include "app/CScene.h"
#include "exchange/CMisc.h"

namespace {

constexpr float kLarge = 1e14f;

// In each row u and v are perpendicular to the normal, and u x v is its opposite: {0,1,0} x
// {0,0,1} is {1,0,0} against {-1,0,0}. Flipping a single sign would mirror that chart.
const struct {
  CVec3 normal, u, v;
  // Biases the choice: a normal of (2, 0, 1) scores 2 on +x but 1 x 3 = 3 on +z, so it goes to +z.
  float weight;
} kAxes[6] = {
    {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, 0.8f}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f},
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, 1.0f},   {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, 3.0f},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0f},   {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, 1.0f},
};

// Only the front and the back: for flat, relief-like meshes.
const struct {
  CVec3 normal, u, v;
  float weight;
} kFrontBack[2] = {
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1.0f},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, 1.0f},
};

float Dot(const CVec3& a, const CVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CVec3 Sub(const CVec3& a, const CVec3& b) { return CVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
CVec3 Cross(const CVec3& a, const CVec3& b) {
  return CVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A rectangle of the packing area, free while occupant is -1. An occupant sits at the min corner;
// child 0 is the space to its right, child 1 the space above it.
struct PackNode {
  std::unique_ptr<PackNode> child[2];
  float minX = 0, minY = 0, maxX = kLarge, maxY = kLarge;
  int32_t occupant = -1;
  float occupantW = 0, occupantH = 0;
};

// Where a chart could go: slot 0 is the free node itself, 1 the right of its occupant, 2 above it.
struct Place {
  PackNode* node = nullptr;
  int slot = 0;
  float x = 0, y = 0;
};

}  // namespace

void ParamPlanar::SetTriangle(UnwrapFilter& filter, int32_t triangle) {
  Param::SetTriangle(filter, triangle);
  int32_t c[3];
  filter.TriangleCorners(triangle, c);
  const DynaMesh& mesh = filter.Mesh();
  const CVec3& p0 = mesh.V(c[0]).pos;
  const CVec3& p1 = mesh.V(c[1]).pos;
  const CVec3& p2 = mesh.V(c[2]).pos;
  // Points against the usual counter-clockwise normal: (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1).
  // Its length, twice the area, can stay in, as scores are compared only between charts for one
  // triangle. A triangle with no area scores 0 everywhere and gets chart 0.
  m_normal = Cross(Sub(p2, p0), Sub(p1, p0));
}

float ParamPlanar::Score(const UnwrapChart& chart) { return Dot(m_normal, chart.normal) * chart.weight; }

void ParamPlanar::Project(UnwrapFilter& filter, const MeshRenderVertex& vertex, const UnwrapChart& chart, float& u,
                          float& v) {
  const CVec3 d = Sub(vertex.pos, filter.Centre());
  u = Dot(d, chart.uAxis);
  v = Dot(d, chart.vAxis);
}

UnwrapFilter::UnwrapFilter(CEditDyna* item, UnwrapLayout layout)
    : m_item(item), m_mesh(item->GetDynaMesh()), m_layout(layout) {
  Run();
}

void UnwrapFilter::TriangleCorners(int32_t t, int32_t corners[3]) const {
  int32_t h = m_mesh->T(t).first;
  for (int k = 0; k < 3; ++k) {
    corners[k] = h >= 0 ? m_mesh->H(h).origin : 0;
    if (h >= 0) h = m_mesh->H(h).next;
  }
}

void UnwrapFilter::Run() {
  m_param = std::make_unique<ParamPlanar>();
  // 1. The six axis charts.
  m_charts.clear();
  auto addCharts = [&](const auto& table) {
    for (const auto& a : table) {
      UnwrapChart c;
      c.normal = a.normal, c.uAxis = a.u, c.vAxis = a.v, c.weight = a.weight;
      m_charts.push_back(c);
    }
  };
  if (m_layout == UnwrapLayout::FrontBack) addCharts(kFrontBack);
  else addCharts(kAxes);
  // 2. Set-up.
  m_item->RecalcBounds();
  m_centre = m_item->GetCentre();
  const int32_t n = m_mesh->FaceCount();
  m_triangleCount = n;
  m_indices.resize(size_t(n) * 3);
  // Corners are not shared: triangle t owns vertices 3t to 3t + 2, so a mesh vertex on a chart
  // border can have a different UV in each chart.
  for (size_t i = 0; i < m_indices.size(); ++i) m_indices[i] = uint32_t(i);
  m_vertices.assign(size_t(n) * 3, MeshRenderVertex{});
  m_direction.assign(size_t(n), -1);
  m_assigned.assign(size_t(n), -1);
  // 3. Direction of each triangle by its facing.
  for (int32_t t = 0; t < n; ++t) {
    m_param->SetTriangle(*this, t);
    float best = -kLarge;
    int32_t choice = 0;
    for (int32_t j = 0; j < int32_t(m_charts.size()); ++j) {
      const float score = m_param->Score(m_charts[size_t(j)]);
      if (score > best) best = score, choice = j;
    }
    m_direction[size_t(t)] = choice;
  }
  // 4. Smoothing: a triangle takes the direction two consecutive neighbours agree on.
  for (int pass = 0; pass < 4; ++pass) {
    bool changed = false;
    for (int32_t t = 0; t < n; ++t) {
      int32_t nb[3];
      m_mesh->TriangleNeighbours(t, nb);
      int32_t c[3];
      for (int k = 0; k < 3; ++k) c[k] = (nb[k] >= 0 && nb[k] < n) ? m_direction[size_t(nb[k])] : -1;
      for (int k = 0; k < 3; ++k) {
        // With three neighbours the wrap-around compares every pair: directions 2, 5, 2 turn the
        // triangle to 2. A missing neighbour is -1 and has no say. Changes are made in place, so
        // later triangles in the pass already see them.
        if (c[k] == c[(k + 1) % 3] && c[k] >= 0 && c[k] != m_direction[size_t(t)]) {
          m_direction[size_t(t)] = c[k];
          changed = true;
          break;
        }
      }
    }
    if (!changed) break;
  }
  // 5. Charts by flood fill over neighbours of the same direction.
  for (UnwrapChart& c : m_charts) c.used = 0;
  std::vector<int32_t> stack;
  for (int32_t t = 0; t < n; ++t) {
    if (m_assigned[size_t(t)] >= 0) continue;
    const int32_t d = m_direction[size_t(t)];
    int32_t c = d;
    if (m_charts[size_t(d)].used) {
      // A further separate patch of a direction gets its own copy, appended so that indices given
      // out earlier stay valid.
      m_charts.push_back(m_charts[size_t(d)]);
      c = int32_t(m_charts.size()) - 1;
    }
    m_charts[size_t(c)].used = 1;
    stack.assign(1, t);
    m_assigned[size_t(t)] = c;
    while (!stack.empty()) {
      const int32_t s = stack.back();
      stack.pop_back();
      // From here the entry holds a chart index, not a direction. The test below reads directions
      // only of unassigned triangles, which still hold the original.
      m_direction[size_t(s)] = c;
      int32_t nb[3];
      m_mesh->TriangleNeighbours(s, nb);
      for (int32_t g : nb)
        if (g >= 0 && g < n && m_assigned[size_t(g)] < 0 && m_direction[size_t(g)] == d) {
          m_assigned[size_t(g)] = c;
          stack.push_back(g);
        }
    }
  }
  // 6. Projection.
  const bool colours = m_mesh->m_Colours.count >= m_mesh->VertexCount() && m_mesh->m_Colours.count > 0;
  for (int32_t t = 0; t < n; ++t) {
    int32_t corner[3];
    TriangleCorners(t, corner);
    const UnwrapChart& chart = m_charts[size_t(m_assigned[size_t(t)])];
    for (int k = 0; k < 3; ++k) {
      MeshRenderVertex& out = m_vertices[size_t(t) * 3 + size_t(k)];
      const auto& v = m_mesh->V(corner[k]);
      out.pos = v.pos;
      out.normal = v.normal;
      out.colour = colours ? m_mesh->m_Colours[corner[k]] : 0xFFFFFFFFu;
      out.mask = v.mask;
      m_param->Project(*this, out, chart, out.u, out.v);
    }
  }
  // 7. Packing, 8. placement.
  MeasureCharts();
  if (m_layout == UnwrapLayout::Grid) PlaceChartsInGrid();
  else PackCharts();
  for (int32_t t = 0; t < n; ++t) {
    const UnwrapChart& c = m_charts[size_t(m_assigned[size_t(t)])];
    for (int k = 0; k < 3; ++k) {
      MeshRenderVertex& out = m_vertices[size_t(t) * 3 + size_t(k)];
      // With minU = -2, offsetU = 6 and scale = 0.1, u = 1 becomes (1 + 6 + 2) x 0.1 = 0.9.
      out.u = (out.u + c.offsetU - c.minU) * c.scale;
      out.v = (out.v + c.offsetV - c.minV) * c.scale;
    }
  }
  m_param.reset();
}

void UnwrapFilter::MeasureCharts() {
  // A chart with no triangles keeps these reversed bounds, a width near -2e14. Packing then sorts
  // it last, and it can neither enlarge the square nor lower the grid's scale.
  for (UnwrapChart& c : m_charts) c.minU = c.minV = kLarge, c.maxU = c.maxV = -kLarge;
  std::vector<int32_t> triangles(m_charts.size(), 0);
  for (int32_t t = 0; t < m_triangleCount; ++t) {
    UnwrapChart& c = m_charts[size_t(m_assigned[size_t(t)])];
    ++triangles[size_t(m_assigned[size_t(t)])];
    for (int k = 0; k < 3; ++k) {
      const MeshRenderVertex& v = m_vertices[size_t(t) * 3 + size_t(k)];
      c.minU = std::min(c.minU, v.u), c.maxU = std::max(c.maxU, v.u);
      c.minV = std::min(c.minV, v.v), c.maxV = std::max(c.maxV, v.v);
    }
  }
  double area = 0;
  // Empty charts are left out because their two negative sides would multiply to a huge positive
  // area.
  for (size_t i = 0; i < m_charts.size(); ++i)
    if (triangles[i] > 0) area += double(m_charts[i].maxV - m_charts[i].minV) * (m_charts[i].maxU - m_charts[i].minU);
  // Half a percent of the side of a square with the summed area: an area of 4 gives 0.01 around
  // each chart, so packed neighbours stay 0.02 apart.
  const float margin = float(0.005 * std::sqrt(area));
  for (UnwrapChart& c : m_charts) c.minU -= margin, c.minV -= margin, c.maxU += margin, c.maxV += margin;
}

void UnwrapFilter::PlaceChartsInGrid() {
  // One common scale, so every chart keeps its size against the others.
  float scale = kLarge;
  for (const UnwrapChart& c : m_charts)
    scale = std::min(scale, 1.0f / std::max(1e-9f, std::max(c.maxU - c.minU, c.maxV - c.minV)) / 3.0f);
  for (size_t i = 0; i < m_charts.size(); ++i) {
    UnwrapChart& c = m_charts[i];
    c.scale = scale;
    // The placement multiplies the offset by the scale: cells are in chart units.
    c.offsetU = float(i % 3) / 3.0f / scale;
    // The largest side fills a third: a side of 4 gives scale 1/12, and chart 4 gets offsets 4 and
    // 4, which scaling turns into 1/3 and 1/3.
    c.offsetV = float(i / 3) / 3.0f / scale;
  }
}

void UnwrapFilter::PackCharts() {

  struct Entry {
    int32_t chart;
    float extent;
  };
  std::vector<Entry> order;
  for (size_t i = 0; i < m_charts.size(); ++i) {
    const UnwrapChart& c = m_charts[i];
    order.push_back({int32_t(i), std::max(c.maxU - c.minU, c.maxV - c.minV)});
  }
  // Largest first, so small charts can use the spaces the big ones leave; equal extents keep chart
  // order.
  std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.extent > b.extent; });
  if (order.empty()) return;

  PackNode root;
  auto width = [&](int32_t chart) { return m_charts[size_t(chart)].maxU - m_charts[size_t(chart)].minU; };
  auto height = [&](int32_t chart) { return m_charts[size_t(chart)].maxV - m_charts[size_t(chart)].minV; };
  std::vector<PackNode*> nodeOf(m_charts.size(), nullptr);
  root.occupant = order[0].chart;
  root.occupantW = width(root.occupant), root.occupantH = height(root.occupant);
  nodeOf[size_t(root.occupant)] = &root;
  float s = order[0].extent;

  for (size_t i = 1; i < order.size(); ++i) {
    const int32_t chart = order[i].chart;
    const float w = width(chart), h = height(chart);
    Place inSquare, growth;
    int bestDepth = -1;
    float bestGrowth = kLarge * 4;
    bool haveGrowth = false;
    // Keeps two answers: the deepest spot inside the present square of side s, and the spot that
    // enlarges it least, used if there is no first. After a 4 x 3 chart, s = 4 and a 3 x 2 one
    // fits neither way; right needs 7, above needs 5, so above wins.
    auto offer = [&](PackNode* node, int slot, float x, float y, int depth) {
      if (x + w > node->maxX || y + h > node->maxY) return;
      if (x + w <= s && y + h <= s && depth > bestDepth) {
        bestDepth = depth;
        inSquare = Place{node, slot, x, y};
      }
      const float g = std::max(x + w, y + h);
      if (!haveGrowth || g < bestGrowth) {
        haveGrowth = true;
        bestGrowth = g;
        growth = Place{node, slot, x, y};
      }
    };
    // Depth-first walk; the depth counts the occupied nodes on the way.
    std::vector<std::pair<PackNode*, int>> walk{{&root, 0}};
    while (!walk.empty()) {
      auto [node, depth] = walk.back();
      walk.pop_back();
      if (node->occupant < 0) {
        offer(node, 0, node->minX, node->minY, depth);
        continue;
      }
      const int here = depth + 1;
      if (node->child[0] || node->child[1]) {
        // First child first: pushed last.
        if (node->child[1]) walk.push_back({node->child[1].get(), here});
        if (node->child[0]) walk.push_back({node->child[0].get(), here});
      } else {
        offer(node, 1, node->minX + node->occupantW, node->minY, here);
        offer(node, 2, node->minX, node->minY + node->occupantH, here);
      }
    }
    const Place place = bestDepth >= 0 ? inSquare : growth;
    if (!place.node) continue;  // cannot happen: the root reaches to the large value
    PackNode* target = place.node;
    PackNode* parent = place.node;
    // The node to the right takes the whole height, so the strip left above the occupant is cut to
    // the occupant's width; otherwise the two would overlap. Slot 2 does the same with the axes
    // exchanged.
    if (place.slot == 1) {
      auto node = std::make_unique<PackNode>();
      node->minX = parent->minX + parent->occupantW, node->minY = parent->minY;
      node->maxX = parent->maxX, node->maxY = parent->maxY;
      target = node.get();
      parent->child[0] = std::move(node);
      if (parent->occupantW > 0 && parent->minY + parent->occupantH < parent->maxY) {
        auto free = std::make_unique<PackNode>();
        free->minX = parent->minX, free->minY = parent->minY + parent->occupantH;
        free->maxX = parent->minX + parent->occupantW, free->maxY = parent->maxY;
        parent->child[1] = std::move(free);
      }
    } else if (place.slot == 2) {
      auto node = std::make_unique<PackNode>();
      node->minX = parent->minX, node->minY = parent->minY + parent->occupantH;
      node->maxX = parent->maxX, node->maxY = parent->maxY;
      target = node.get();
      parent->child[1] = std::move(node);
      if (parent->occupantH > 0 && parent->minX + parent->occupantW < parent->maxX) {
        auto free = std::make_unique<PackNode>();
        free->minX = parent->minX + parent->occupantW, free->minY = parent->minY;
        free->maxX = parent->maxX, free->maxY = parent->minY + parent->occupantH;
        parent->child[0] = std::move(free);
      }
    }
    target->occupant = chart;
    target->occupantW = w, target->occupantH = h;
    nodeOf[size_t(chart)] = target;
    s = std::max({s, target->minX + w, target->minY + h});
  }
  for (size_t i = 0; i < m_charts.size(); ++i) {
    if (nodeOf[i]) m_charts[i].offsetU = nodeOf[i]->minX, m_charts[i].offsetV = nodeOf[i]->minY;
    // The square 0 to s becomes 0 to 1 for all charts alike. s is 0 or less when no chart has any
    // size, and the scale is then 1.
    m_charts[i].scale = s > 0 ? 1.0f / s : 1.0f;
  }
}

// Indices start at 0 and the base index is ignored; the caller must provide room for three indices
// and three vertices per triangle.
void UnwrapFilter::CopyBuffers(CEditItem*, uint32_t* indices, MeshRenderVertex* vertices, int, int, DWORD) {
  std::copy(m_indices.begin(), m_indices.end(), indices);
  std::copy(m_vertices.begin(), m_vertices.end(), vertices);
}

CEditItem* UnwrapToQuadMesh(CEditDyna* item, UnwrapLayout layout) {
  if (!item) return nullptr;
  auto filter = std::make_unique<UnwrapFilter>(item, layout);
  item->SetExportFilter(filter.get());
  CEditItem* quad = item->ConvertToQuadMesh();
  // The filter dies with this function, so the item must let go of it first. The filter is set to
  // null, not to an earlier one.
  item->SetExportFilter(nullptr);
  return quad;
}
