/*
 * Builds a closed two-sided mesh from a height image and writes it out for testing.
 * RunOstraModellerTest drives it: it loads a picture, prepares a 1024 x 1024 height image and
 * passes it to OstraPolygonise. The mesh then goes to a binary STL file and, as a quad item, into
 * the scene, and preview pictures are saved beside it. Front and back vertices are stored in pairs
 * throughout, so the back partner of vertex v is v + 1.
 */
#include "procedural/OstraExperiment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"

void OstraModeller::Model::ResizeHeights(int w, int h) { heights.Resize(w, h); }

// New colours start out white, with the row padding filled as well.
void OstraModeller::Model::ResizeColours(int w, int h) {
  colours.Resize(w, h);
  if (colours.pixels) std::fill(colours.pixels, colours.pixels + (size_t)colours.stride * h, 255);
}

// A picture that cannot be read leaves the image without pixels, and Sample then answers 0.
BMPSampler::BMPSampler(const std::string& path) {
  CImageRGB picture;
  if (picture.LoadFile(path.c_str())) image.FromByteChannel(picture);
}

// u and v are fractions of the picture's width and height, so a picture of any size can be sampled
// in the same way.
float BMPSampler::Sample(float u, float v) {
  if (!image.pixels) return 0;
  float value = 0;
  image.SampleBilinear(u * image.width, v * image.height, &value);
  return value;
}

namespace {

float SampleHeight(const CImageF& heights, float x, float y) {
  float value = 0;
  heights.SampleBilinear(x, y, &value);
  return value;
}

}  // namespace

// Cuts the image into n x m cells and keeps those with at most one corner below iso. A full cell
// becomes a quad on both sides and a cell with one low corner a triangle on both sides; cells with
// two or more low corners are left out. Walls then close the rim. A single full cell gives 8
// vertices, 6 faces and 12 triangles, a closed box.
void OstraPolygonise(OstraMesh& mesh, const CImageF& heights, int n, int m, float iso) {
  mesh = OstraMesh();
  if (!heights.pixels || n <= 0 || m <= 0) return;
  const int W = heights.width, Hh = heights.height;
  std::vector<int32_t> front((size_t)(n + 1) * (m + 1), -1);
  std::vector<float> h((size_t)(n + 1) * (m + 1));
  for (int r = 0; r <= m; ++r)
    for (int c = 0; c <= n; ++c)
      h[(size_t)r * (n + 1) + c] = SampleHeight(heights, (float)W * c / n, (float)Hh * r / m);
  auto index = [&](int c, int r) { return (size_t)r * (n + 1) + c; };
  // Makes a vertex pair on first use and returns the front index, so neighbouring cells share
  // vertices and corners that no face needs take no space.
  auto vertex = [&](int c, int r) {
    int32_t& v = front[index(c, r)];
    if (v < 0) {
      const float x = (float)c / n, y = (float)r / m, z = h[index(c, r)];
      v = mesh.VertexCount();
      mesh.vertices.insert(mesh.vertices.end(), {x, y, z, x, y, -z});
    }
    return v;
  };
  auto face = [&](int a, int b, int c, int d) { mesh.faces.insert(mesh.faces.end(), {a, b, c, d}); };
  const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Directed front edges along the grid, to find the rim.
  std::map<std::pair<int, int>, int> gridEdges;
  auto frontEdge = [&](int a, int b) { gridEdges[{a, b}]++; };
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) {
      int low = 0, lowCorner = -1;
      for (int k = 0; k < 4; ++k)
        if (h[index(c + corner[k][0], r + corner[k][1])] < iso) ++low, lowCorner = k;
      if (low == 0) {
        int v[4];
        for (int k = 0; k < 4; ++k) v[k] = vertex(c + corner[k][0], r + corner[k][1]);
        face(v[0], v[1], v[2], v[3]);
        face(v[3] + 1, v[2] + 1, v[1] + 1, v[0] + 1);
        for (int k = 0; k < 4; ++k) frontEdge(v[k], v[(k + 1) % 4]);
        mesh.triangleCount += 4;
      } else if (low == 1) {
        int v[3];
        for (int k = 0; k < 3; ++k) {
          // Starting after the low corner keeps the turning direction of a full quad: with corner
          // 2 low, the triangle uses corners 3, 0 and 1.
          const int q = (lowCorner + 1 + k) % 4;
          v[k] = vertex(c + corner[q][0], r + corner[q][1]);
        }
        face(v[0], v[1], v[2], -1);
        face(v[2] + 1, v[1] + 1, v[0] + 1, -1);
        // The wall along the cut diagonal is made at once. That edge is therefore not recorded
        // below, or the rim loop would add a second wall there.
        face(v[0], v[2], v[2] + 1, v[0] + 1);
        frontEdge(v[0], v[1]);
        frontEdge(v[1], v[2]);
        mesh.triangleCount += 4;
      }
    }
  for (const auto& [edge, uses] : gridEdges) {
    // Two neighbouring cells run along their shared edge in opposite directions, so an edge
    // without its reverse lies on the rim.
    if (gridEdges.count({edge.second, edge.first})) continue;
    const int p = edge.first, q = edge.second;
    face(q, p, p + 1, q + 1);
    mesh.triangleCount += 2;
  }
}

// Assembles the whole file in memory: 80 zero bytes, the facet count, then 50 bytes a facet, so 12
// facets make 684 bytes. Quads are split before writing because the count comes ahead of the
// facets.
bool WriteBinaryStl(const OstraMesh& mesh, const std::string& path) {
  std::vector<uint8_t> out(80, 0);
  // Writes the low byte first whatever the byte order of the machine, as the format requires.
  auto putU32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto putF = [&](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putU32(u);
  };
  std::vector<std::array<int, 3>> facets;
  for (int f = 0; f < mesh.FaceCount(); ++f) {
    const int32_t* q = &mesh.faces[(size_t)f * 4];
    facets.push_back({q[0], q[1], q[2]});
    if (q[3] >= 0) facets.push_back({q[2], q[3], q[0]});
  }
  putU32((uint32_t)facets.size());
  auto point = [&](int v) {
    return CVec3(mesh.vertices[(size_t)v * 3], mesh.vertices[(size_t)v * 3 + 1], mesh.vertices[(size_t)v * 3 + 2]);
  };
  for (const auto& t : facets) {
    const CVec3 A = point(t[0]), B = point(t[1]), C = point(t[2]);
    CVec3 normal(0, 0, 0);
    D3DXVECTOR3 ca = C - A, ba = B - A;
    D3DXVec3Cross(&normal, &ca, &ba);
    normal.Normalise();
    for (const CVec3& p : {normal, A, B, C}) putF(p.x), putF(p.y), putF(p.z);
    out.push_back(0), out.push_back(0);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // The file is closed even after a short write, and a failed close also counts as failure because
  // buffered data may only be written then.
  return std::fclose(file) == 0 && ok;
}

// Ends in a slash because the callers append bare file names.
std::string OstraFolder() { return (std::filesystem::path(UserDataFolder()) / "developer" / "ostra").string() + "/"; }

namespace {

CEditQuad* OstraMeshToQuadItem(const OstraMesh& mesh) {
  auto* item = new CEditQuad();
  QuadMesh& q = *item->GetQuadMesh();
  const int V = mesh.VertexCount();
  q.m_Points.SetSize(V);
  for (int i = 0; i < V; ++i) {
    QPoint p{};
    // Negating both x and z is a half turn about the y axis, so the faces keep their winding.
    p.pos = CVec3(-mesh.vertices[(size_t)i * 3], mesh.vertices[(size_t)i * 3 + 1], -mesh.vertices[(size_t)i * 3 + 2]);
    q.m_Points[i] = p;
    // One UV point is added per vertex in the same order, which is why a face can use the same
    // index for v and uv.
    q.m_UVPoints.Append(QUVPoint{p.pos.x, p.pos.y, i, 0});
  }
  q.m_Faces.SetSize(mesh.FaceCount());
  for (int f = 0; f < mesh.FaceCount(); ++f) {
    const int32_t* s = &mesh.faces[(size_t)f * 4];
    QFace face{};
    face.flags = 1;
    // A triangle has -1 in its fourth place; its third corner is repeated there to fill the quad.
    for (int k = 0; k < 4; ++k) face.v[k] = face.uv[k] = s[k] >= 0 ? s[k] : s[2];
    q.m_Faces[f] = face;
  }
  item->Rebuild(item, true);
  return item;
}

}  // namespace

void RunOstraModellerTest() {
  const std::string folder = OstraFolder();
  const std::clock_t started = std::clock();
  BMPSampler sampler(folder + "HD.BMP");
  if (!sampler.Loaded()) {
    AfxMessageBox(("The experiment reads \"" + folder + "HD.BMP\", which could not be read.").c_str(), MB_OK);
    return;
  }
  OstraModeller::Model model;
  model.ResizeHeights(1024, 1024);
  model.ResizeColours(1024, 1024);
  // Darkens the first half of the stored rows; the other half keeps the white from ResizeColours.
  std::fill(model.colours.pixels, model.colours.pixels + (size_t)model.colours.stride * 1024 / 2, 102);
  CImageF& heights = model.heights;
  for (int y = 0; y < heights.height; ++y)
    for (int x = 0; x < heights.width; ++x)
      *heights.At(x, y) = sampler.Sample((x + 0.5f) / heights.width, (y + 0.5f) / heights.height);
  heights.Fill(0.2f);
  OstraMesh mesh;
  OstraPolygonise(mesh, heights, 256, 256);
  WriteBinaryStl(mesh, folder + "HD.BMP" + ".STL");
  // The item is built only when there is a scene to take it.
  if (CMisc* misc = GetMisc()) misc->AddItemToScene(OstraMeshToQuadItem(mesh));
  // The project's previews.
  CImageRGB preview;
  heights.VisualiseRange(preview);
  const std::string stem = folder + "Mesh" + ".BMP";
  preview.SaveBmp(stem.c_str());
  CImageF scaled(1), normalMap(3);
  scaled.CopyFrom(heights);
  scaled.Fill((float)heights.width);
  normalMap.NormalsFromHeight(scaled);
  CImageRGB light, shaded;
  // The shaded preview is optional: without the light picture it is skipped and the colours are
  // still saved.
  if (light.LoadFile((folder + "BaseLight.BMP").c_str())) {
    shaded.ShadeNormals(normalMap, light);
    shaded.SaveBmp((stem + ".Light.BMP").c_str());
  }
  model.colours.SaveBmp((stem + ".Col.BMP").c_str());
  (void)started;
}
