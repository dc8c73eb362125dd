/*
 * Builds quad meshes from voxel solids and height images, and smooths, plots and exports them.
 * Solids and layered images both go through BuildCuberille, which pulls occupancy slices from one
 * callback and shared corner indices from another. A plain height image is instead meshed on its
 * sample grid and then finished by FinishHeightMesh, which fixes the rim, relaxes the inside and
 * adds the back. Each build empties the mesh first; m_points and m_image are working state that is
 * dropped when the build ends.
 */
#include "procedural/CPolygonMesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/BulkMemory.h"
#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"
#include "procedural/CSolid.h"
#include "procedural/InflateSettings.h"

int CPolygonMesh::AddFace(int a, int b, int c, int d) {
  faces.push_back(PolygonFace{{a, b, c, d}});
  return (int)faces.size() - 1;
}

int CPolygonMesh::AddVertex(const CVec3& p) {
  vertices.push_back(p);
  return (int)vertices.size() - 1;
}

// ---- from a solid ----

int CPolygonMesh::CornerVertex(const CSolid& solid, int x, int y, int z, int index, std::vector<int32_t>& table) {
  // The table holds the vertex already made for a corner, so that the faces around it share one
  // index; -1 means none yet.
  if (table[index] != -1) return table[index];
  CVec3 position((float)x, (float)y, (float)z);
  if (CornerAveraging()) {
    // Cell c spans c to c + 1, so the cells touching a corner are those at its own coordinates and
    // at one less on each axis.
    static const int kCells[8][3] = {{0, 0, 0},  {-1, 0, 0},  {0, -1, 0},  {-1, -1, 0},
                                     {0, 0, -1}, {-1, 0, -1}, {0, -1, -1}, {-1, -1, -1}};
    CVec3 sum(0, 0, 0);
    int count = 0;
    for (const auto& c : kCells) {
      const int cx = x + c[0], cy = y + c[1], cz = z + c[2];
      if (!solid.IsSet(cx, cy, cz)) continue;
      auto it = m_points.find(solid.Key(cx, cy, cz));
      // A set cell without a surface entry has no point to contribute.
      if (it == m_points.end()) continue;
      sum += it->second;
      ++count;
    }
    // With no point found the corner stays on the lattice. Points (1,1,1) and (3,1,1) would give
    // (2,1,1).
    if (count) position = sum / (float)count;
  }
  table[index] = (int32_t)vertices.size();
  vertices.push_back(position);
  return table[index];
}

namespace {

// A slice filler that asks isSet(i, j, t) cell by cell.
template <typename IsSet>
auto CellByCell(int W, int H, IsSet isSet) {
  // The filler keeps its own copy of isSet, but whatever isSet captured by reference must still be
  // alive when the slices are read.
  return [=](int t, uint8_t* plane) {
    for (int j = 0; j < H; ++j)
      for (int i = 0; i < W; ++i) plane[(size_t)j * W + i] = isSet(i, j, t) ? 1 : 0;
  };
}

}  // namespace

// One quad for every face between a set cell and an empty neighbour, read
// two slices at a time; fillPlane(t, plane) writes slice t's cells (one byte
// each, W x H) and corner(x, y, z, index, table) makes each lattice corner once.
template <typename FillPlane, typename Corner>
void CPolygonMesh::BuildCuberille(int W, int H, int D, FillPlane fillPlane, Corner corner) {
  // Slice 0 is never requested and counts as empty, and cells in the first and last row or column
  // serve as neighbours without being visited, which keeps the reads one cell aside within the
  // plane. Callers therefore pad the grid to get closed surfaces.
  const size_t planeSize = (size_t)W * H;
  std::vector<uint8_t> planes[2] = {std::vector<uint8_t>(planeSize, 0), std::vector<uint8_t>(planeSize, 0)};
  std::vector<int32_t> tables[2] = {std::vector<int32_t>(planeSize, -1), std::vector<int32_t>(planeSize, -1)};
  // Levels t and t + 1 use different tables. At t = 3, T(3) is tables[0], still holding the
  // corners made as the upper level of slice 2, and T(4) is tables[1].
  auto T = [&](int z) -> std::vector<int32_t>& { return tables[(z + 1) % 2]; };
  auto V = [&](int x, int y, int z) { return corner(x, y, z, y * W + x, T(z)); };
  for (int t = 1; t < D; ++t) {
    std::vector<uint8_t>& plane = planes[t % 2];
    const std::vector<uint8_t>& below = planes[(t - 1) % 2];
    fillPlane(t, plane.data());
    // This table last served level t - 1; without the reset, old indices would be taken for
    // corners of the new upper level.
    std::fill(T(t + 1).begin(), T(t + 1).end(), -1);
    auto eight = [](const uint8_t* p) {
      uint64_t v;
      // Copying the bytes avoids a misaligned or wrongly typed read, as p can point anywhere in a
      // row.
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    // Matches cells holding exactly 1. A filler writing another nonzero value would still give the
    // right faces, but would miss the shortcut for full blocks.
    constexpr uint64_t kAllSet = 0x0101010101010101ull;
    for (int j = 1; j <= H - 2; ++j)
      for (int i = 1; i <= W - 2; ++i) {
        const size_t here = (size_t)j * W + i;
        // Eight cells that give no face: empty in both slices, or set in
        // both with every neighbour in the slice set.
        if (i + 8 <= W - 1) {
          const uint64_t p = eight(&plane[here]), q = eight(&below[here]);
          if ((p | q) == 0 || (p == kAllSet && q == kAllSet && plane[here - 1] && plane[here + 8] &&
                               eight(&plane[here - W]) == kAllSet && eight(&plane[here + W]) == kAllSet)) {
            // The loop's own increment makes the eighth step.
            i += 7;
            continue;
          }
        }
        // A change between the slices gives a horizontal quad at level t: the underside of this
        // cell, or the top of the one below. The two cases list the corners in opposite directions
        // so that both are clockwise from outside. The order of the V calls also decides how new
        // vertices are numbered.
        const bool c = plane[here], b = below[here];
        if (!b && c) {
          const int v3 = V(i, j + 1, t), v2 = V(i + 1, j + 1, t), v1 = V(i + 1, j, t), v0 = V(i, j, t);
          AddFace(v0, v1, v2, v3);
        } else if (b && !c) {
          const int v0 = V(i, j + 1, t), v1 = V(i + 1, j + 1, t), v2 = V(i + 1, j, t), v3 = V(i, j, t);
          AddFace(v0, v1, v2, v3);
        }
        // Side walls are emitted from the set cell alone, so a wall between two cells appears
        // once.
        if (!c) continue;
        if (!plane[here - 1]) {
          const int v3 = V(i, j, t + 1), v2 = V(i, j + 1, t + 1), v1 = V(i, j + 1, t), v0 = V(i, j, t);
          AddFace(v0, v1, v2, v3);
        }
        if (!plane[here + 1]) {
          const int v3 = V(i + 1, j + 1, t + 1), v2 = V(i + 1, j, t + 1), v1 = V(i + 1, j, t),
                    v0 = V(i + 1, j + 1, t);
          AddFace(v0, v1, v2, v3);
        }
        if (!plane[here - W]) {
          const int v0 = V(i, j, t + 1), v1 = V(i + 1, j, t + 1), v2 = V(i + 1, j, t), v3 = V(i, j, t);
          AddFace(v0, v1, v2, v3);
        }
        if (!plane[here + W]) {
          const int v0 = V(i + 1, j + 1, t + 1), v1 = V(i, j + 1, t + 1), v2 = V(i, j + 1, t),
                    v3 = V(i + 1, j + 1, t);
          AddFace(v0, v1, v2, v3);
        }
      }
  }
}

void CPolygonMesh::BuildFromSolid(const CSolid& solid, int step) {
  vertices.clear();
  faces.clear();
  width = (float)solid.X;
  height = (float)solid.Y;
  // The size is already recorded here, so an unusable solid leaves an empty mesh with the solid's
  // width and height.
  if (!solid.bits || solid.X <= 0 || solid.Y <= 0 || solid.Z <= 0) return;
  // About one corner and one face a surface cell.
  ReserveBulk(vertices, solid.entries.size());
  ReserveBulk(faces, solid.entries.size());
  // The surface points by cell, for the corner means.
  m_points.clear();
  if (CornerAveraging()) {
    m_points.reserve(solid.entries.size());
    for (const auto& [key, entry] : solid.entries) m_points.emplace(key, entry.point);
  }
  // A slice's bits spread to one byte a cell, eight at a time: bit k of a
  // byte to byte k of a word, which is cell 8n + k in memory order.
  static_assert(std::endian::native == std::endian::little);
  // Example: the byte 5 has bits 0 and 2 set and becomes 0x10001, that is, bytes 0 and 2 equal to
  // 1.
  static const auto spread = [] {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k)
        if (b >> k & 1) table[b] |= uint64_t(1) << (8 * k);
    return table;
  }();
  // One extra column and row stay empty and close the far sides. CSolid::Resize makes X eight
  // times rowStride, so with X = 128 the 16 expanded bytes fill 128 of the 129 cells in a row.
  const int W = solid.X + 1, H = solid.Y + 1;
  auto fillPlane = [&](int t, uint8_t* plane) {
    std::memset(plane, 0, (size_t)W * H);
    // BuildCuberille is given Z + 1 slices, and this empty last one closes the top.
    if (t >= solid.Z) return;
    for (int j = 0; j < solid.Y; ++j) {
      const uint8_t* bits = solid.bits + (size_t)t * solid.sliceStride + (size_t)j * solid.rowStride;
      uint8_t* out = plane + (size_t)j * W;
      for (int k = 0; k < solid.rowStride; ++k) {
        const uint64_t cells = spread[bits[k]];
        std::memcpy(out + 8 * k, &cells, sizeof cells);
      }
    }
  };
  BuildCuberille(
      W, H, solid.Z + 1, fillPlane,
      [&](int x, int y, int z, int index, std::vector<int32_t>& table) {
        return CornerVertex(solid, x, y, z, index, table);
      });
  m_points.clear();
  (void)step;
}

// Terraces: the cell (c, r, w) is set when the image sampled at
// ((c - 0.5) step, (r - 0.5) step) rises above the level of layer w.
void CPolygonMesh::BuildLayeredFromHeightImage(const CImageF& image, float step) {
  int n = 0, m = 0;
  std::vector<float> samples;
  if (!BeginHeightImage(image, step, -0.5f, n, m, samples)) return;
  // Layers reach up to the longer side of the picture: 100 x 60 with step 10 gives D = 11, so the
  // top layer is 10 and greater heights are cut there.
  const int D = (int)(std::max(width, height) / step + 1);
  // Layer 1 needs just a positive height. With step 10, a height of 20 passes layers 1 and 2
  // (levels 0 and 15) but not layer 3 (level 25).
  auto level = [&](int w) { return w <= 1 ? 0.f : (w - 0.5f) * step; };
  // The first column and row sample outside the picture and stay empty,
  // and one empty slice above the top layer closes the lids: the mesh is
  // closed wherever the picture touches its border.
  BuildCuberille(
      n + 1, m + 1, D + 1,
      CellByCell(n + 1, m + 1,
                 [&](int c, int r, int w) {
                   return c > 0 && r > 0 && c < n && r < m && w < D && samples[(size_t)r * n + c] > level(w);
                 }),
      [&](int x, int y, int z, int index, std::vector<int32_t>& table) {
        // Corners start at z = 1, half a step up, so for any ordinary step HeightVertex keeps them
        // in place and does not search.
        return HeightVertex((x - 0.5f) * step, (y - 0.5f) * step, (z - 0.5f) * step, index, table);
      });
  m_image = nullptr;
}

// ---- from a height image ----

bool CPolygonMesh::BeginHeightImage(const CImageF& image, float step, float shift, int& n, int& m,
                                    std::vector<float>& samples) {
  vertices.clear();
  faces.clear();
  width = (float)image.width;
  height = (float)image.height;
  // Written as a negation so that a NaN step is refused as well.
  if (!image.pixels || image.width <= 0 || image.height <= 0 || !(step > 0)) return false;
  // Counts points, not intervals: width 100 with step 10 gives 11 columns.
  n = (int)(width / step + 1);
  m = (int)(height / step + 1);
  m_image = &image;
  m_searchSteps = 10;
  // Ten search steps of a tenth each let HeightVertex look one full grid step in every axis
  // direction.
  m_searchStep = step / 10;
  samples.assign((size_t)n * m, 0.0f);
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) samples[(size_t)r * n + c] = Sample((c + shift) * step, (r + shift) * step);
  return true;
}

// Needs m_image, so it may be called only between BeginHeightImage and the point where the build
// resets the pointer.
float CPolygonMesh::Sample(float x, float y) const {
  float value = 0;
  m_image->SampleBilinear(x, y, &value);
  return value;
}

int CPolygonMesh::HeightVertex(float x, float y, float h, int index, std::vector<int32_t>& table) {
  if (table[index] != -1) return table[index];
  CVec3 position(x, y, h);
  // A background point moves to the nearest nonzero sample in a 21 x 21 search grid, with the
  // height difference counted in the distance. If there is none, it stays at (x, y, 0). The
  // comparison is strict, so the first of equal candidates wins.
  if (h < 1e-9f) {
    float best = 1e14f;
    position = CVec3(x, y, 0);
    const float d = m_searchStep;
    for (int i = -m_searchSteps; i <= m_searchSteps; ++i)
      for (int j = -m_searchSteps; j <= m_searchSteps; ++j) {
        const float f = Sample(x + j * d, y + i * d);
        if (f == 0) continue;
        const float distance = (j * d) * (j * d) + (i * d) * (i * d) + (f - h) * (f - h);
        if (distance < best) {
          best = distance;
          position = CVec3(x + j * d, y + i * d, f);
        }
      }
  }
  table[index] = (int32_t)vertices.size();
  vertices.push_back(position);
  return table[index];
}

void CPolygonMesh::BuildFromHeightImage(const CImageF& image, float step) {
  int n = 0, m = 0;
  std::vector<float> samples;
  if (!BeginHeightImage(image, step, 0.0f, n, m, samples)) return;
  auto s = [&](int c, int r) { return samples[(size_t)r * n + c]; };
  std::vector<int32_t> table((size_t)n * m, -1);
  auto P = [&](int c, int r) { return HeightVertex(c * step, r * step, s(c, r), r * n + c, table); };
  for (int r = 0; r + 1 < m; ++r)
    for (int c = 0; c + 1 < n; ++c) {
      // One positive corner is enough to keep a quad, so the rim quads reach into the background
      // and FinishHeightMesh can fit them to the outline.
      if (!(s(c, r) > 0 || s(c + 1, r) > 0 || s(c, r + 1) > 0 || s(c + 1, r + 1) > 0)) continue;
      const int a = P(c, r + 1), b = P(c + 1, r + 1), cc = P(c + 1, r), d = P(c, r);
      AddFace(a, b, cc, d);
    }
  // Still samples the image, so the pointer must not be reset before this call.
  FinishHeightMesh(step);
  m_image = nullptr;
}

// Moves a rim vertex to the nearest sample of at most 0.2 and drops it to height 0. All candidates
// are measured from the unmoved vertex; bx and by hold the best until the end. If nothing
// qualifies, only z changes.
void CPolygonMesh::SnapBoundaryVertex(CVec3& v) {
  float best = 1e14f;
  float bx = v.x, by = v.y;
  const float d = m_searchStep;
  for (int i = -m_searchSteps; i <= m_searchSteps; ++i)
    for (int j = -m_searchSteps; j <= m_searchSteps; ++j) {
      const float f = Sample(v.x + j * d, v.y + i * d);
      if (f > 0.2f) continue;
      const float distance = (j * d) * (j * d) + (i * d) * (i * d) + (f - v.z) * (f - v.z);
      if (distance < best) {
        best = distance;
        bx = v.x + j * d, by = v.y + i * d;
      }
    }
  v.x = bx, v.y = by, v.z = 0;
}

void CPolygonMesh::FinishHeightMesh(float step) {
  const InflateSettings& settings = GetInflateSettings();
  const size_t count = vertices.size();
  std::vector<int> uses(count, 0);
  for (const PolygonFace& f : faces)
    for (int k = 0; k < 4; ++k) ++uses[(size_t)f.v[k]];
  // On the grid a vertex used by four quads is surrounded; fewer uses mean it lies on the rim. The
  // counts cover the original vertices only, so indices of mirrored ones must not be passed.
  auto inner = [&](int v) { return uses[(size_t)v] == 4; };
  m_searchSteps = 10;
  // Halves the reach to half a grid step: with step 10, ten moves of 0.5 go 5 units each way.
  m_searchStep = step / 10 * 0.5f;
  for (size_t v = 0; v < count; ++v)
    if (!inner((int)v)) SnapBoundaryVertex(vertices[v]);
  // An inner vertex gets each of its four neighbours from two quads, and eight shares of an eighth
  // put it at their mean. The sums go to a copy so that a pass reads unmoved positions. Rim
  // vertices stay put, and heights are read again from the image.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<CVec3> moved = vertices;
    for (const PolygonFace& f : faces)
      for (int k = 0; k < 4; ++k) {
        const int a = f.v[k], b = f.v[(k + 1) % 4];
        const CVec3 e = (vertices[(size_t)b] - vertices[(size_t)a]) / 8.f;
        moved[(size_t)a] += e;
        moved[(size_t)b] -= e;
      }
    for (size_t v = 0; v < count; ++v)
      if (inner((int)v)) {
        vertices[v] = moved[v];
        vertices[v].z = Sample(vertices[v].x, vertices[v].y);
      }
  }
  std::vector<int32_t> mirror(count);
  for (size_t v = 0; v < count; ++v) {
    // A rim vertex is its own mirror, which joins front and back along the outline.
    mirror[v] = (int32_t)v;
    if (settings.mirror && inner((int)v)) {
      const CVec3 p = vertices[v];
      mirror[v] = AddVertex(CVec3(p.x, p.y, -p.z));
    }
  }
  // Back faces are appended during the loop and must not be visited themselves.
  const size_t faceCount = faces.size();
  for (size_t i = 0; i < faceCount; ++i) {
    int innerCorner = -1, innerCount = 0;
    for (int k = 0; k < 4; ++k)
      if (inner(faces[i].v[k])) ++innerCount, innerCorner = k;
    bool backFace = settings.mirror != 0;
    // Three rim corners make an outline corner. Normally the corner opposite the inner one is
    // merged with its neighbour: with k = 0, {a, b, c, d} becomes {a, b, b, d}, a triangle. In
    // pure-quad mode with mirroring it becomes the inner vertex's mirror, so one quad spans front
    // and back and no back face is needed.
    if (innerCount == 1) {
      const int k = innerCorner, f = (k + 2) % 4;
      if (!settings.pureQuad) {
        faces[i].v[f] = faces[i].v[(k + 1) % 4];
      } else if (settings.mirror) {
        faces[i].v[f] = mirror[(size_t)faces[i].v[k]];
        backFace = false;
      }
    }
    if (backFace) {
      // Copied because AddFace can reallocate the list; the reversed corners make the back face
      // outward.
      const PolygonFace p = faces[i];
      AddFace(mirror[(size_t)p.v[3]], mirror[(size_t)p.v[2]], mirror[(size_t)p.v[1]], mirror[(size_t)p.v[0]]);
    }
  }
}

// ---- OBJ ----

namespace {

void AppendFixed(std::string& out, float v) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
  out.append(buffer, result.ptr);
}

}  // namespace

bool CPolygonMesh::WriteObj(const std::string& path) const {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::string out = "m v: " + std::to_string(vertices.size()) + " f: " + std::to_string(faces.size()) + "\n";
  // Positions are all divided by the width to keep proportions, while texture coordinates use each
  // side's own size. At 200 x 100 and scale 1, (100, 50, 20) gives position 0.5, 0.25, 0.1 and
  // texture 0.5, 0.5.
  const float w = width != 0 ? width : 1.f, h = height != 0 ? height : 1.f;
  for (const CVec3& v : vertices) {
    out += "v ";
    AppendFixed(out, v.x / w * scale);
    out += ' ';
    AppendFixed(out, v.y / w * scale);
    out += ' ';
    AppendFixed(out, v.z / w * scale);
    out += '\n';
  }
  for (const CVec3& v : vertices) {
    out += "vt ";
    AppendFixed(out, v.x / w);
    out += ' ';
    AppendFixed(out, v.y / h);
    out += '\n';
  }
  for (const PolygonFace& f : faces) {
    const int a = f.v[0], b = f.v[1], c = f.v[2], d = f.v[3];
    const int equal = (a == b) + (b == c) + (c == d) + (d == a);
    // Reversal turns the clockwise corners into OBJ's counter-clockwise order. A single repeated
    // corner is left out: {5, 7, 7, 9} has b == c, skips order[2] and is written as 10, 8, 6,
    // since OBJ counts from 1.
    int order[4] = {d, c, b, a};
    int skip = -1;
    if (equal == 1) skip = a == b ? 3 : b == c ? 2 : c == d ? 1 : 0;
    out += 'f';
    for (int k = 0; k < 4; ++k) {
      if (k == skip) continue;
      const std::string index = std::to_string(order[k] + 1);
      out += ' ' + index + '/' + index;
    }
    out += '\n';
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Closing comes first so that the file is closed even after a short write; a failed final flush
  // also counts as failure.
  return std::fclose(file) == 0 && written;
}

void CPolygonMesh::SmoothLaplacian() {
  float a = 1;
  for (int pass = 0; pass < 6; ++pass, a *= 0.9f) {
    // Offsets are gathered from unmoved positions before any vertex moves. An edge shared by two
    // faces enters both sum and count twice, so it weighs double against a border edge.
    std::vector<CVec3> sum(vertices.size(), CVec3(0, 0, 0));
    std::vector<int> count(vertices.size(), 0);
    for (const PolygonFace& f : faces)
      for (int k = 0; k < 4; ++k) {
        const int p = f.v[k], q = f.v[(k + 1) % 4];
        sum[(size_t)p] += vertices[(size_t)q] - vertices[(size_t)p];
        sum[(size_t)q] += vertices[(size_t)p] - vertices[(size_t)q];
        ++count[(size_t)p], ++count[(size_t)q];
      }
    for (size_t v = 0; v < vertices.size(); ++v)
      if (count[v]) vertices[v] += sum[v] / (float)count[v] * a;
  }
}

void CPolygonMesh::PlotMeshVertices(CImageRGB& image) const {
  if (!image.pixels) return;
  for (const CVec3& v : vertices) {
    const int x = (int)v.x, y = (int)v.y;
    // The sign of x is tested on the float, because truncation would bring -0.5 into column 0.
    if (v.x < 0 || x >= image.width || y <= 0 || y >= image.height) continue;
    BYTE* p = image.PixelAt(x, y);
    p[0] = 255, p[1] = 0, p[2] = 0;
  }
}
