// Items with known meshes for the export tests, files read back whole, and
// the counts an independent reader (assimp) finds in a written file.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MiscTestSupport.h"
#include "meshitems/CEditQuad.h"

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool PathExists(const std::string& path) { return std::ifstream(path).good(); }

// A polygon mesh item from points, UV points (u, v, vertex) and faces given
// as four vertex and four UV indices (a triangle repeats its third).
inline CEditQuad* MakeQuadItem(const std::vector<CVec3>& points, const std::vector<QUVPoint>& uvs,
                               const std::vector<std::array<int32_t, 8>>& faces) {
  auto* item = new CEditQuad();
  QuadMesh& mesh = *item->GetQuadMesh();
  for (const CVec3& p : points) {
    QPoint q{};
    q.pos = p;
    mesh.m_Points.Add(q);
  }
  for (const QUVPoint& uv : uvs) mesh.m_UVPoints.Append(uv);
  for (const auto& f : faces) {
    QFace face{};
    face.SetQuad(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    mesh.m_Faces.Add(face);
  }
  item->Rebuild(item, true);
  return item;
}

// A unit cube of six quads, eight points and eight UV points (one per point).
inline CEditQuad* MakeCubeItem(float offset = 0) {
  std::vector<CVec3> p;
  std::vector<QUVPoint> uv;
  for (int i = 0; i < 8; ++i) {
    p.emplace_back(float(i & 1) + offset, float((i >> 1) & 1), float((i >> 2) & 1));
    uv.push_back(QUVPoint{float(i & 1), float((i >> 1) & 1), i, 0});
  }
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<std::array<int32_t, 8>> faces;
  for (auto& f : q) faces.push_back({f[0], f[1], f[2], f[3], f[0], f[1], f[2], f[3]});
  return MakeQuadItem(p, uv, faces);
}

struct AssimpCounts {
  int meshes = -1, vertices = -1, faces = -1, materials = -1;
  std::string output;
};

// `assimp info` without post-processing.
inline AssimpCounts AssimpInfo(const std::string& path) {
  AssimpCounts c;
  const std::string command = "assimp info '" + path + "' -r 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return c;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    c.output += text;
    auto value = [&](const char* key, int& out) {
      if (out < 0 && text.rfind(key, 0) == 0) out = std::atoi(text.c_str() + std::strlen(key));
    };
    value("Meshes:", c.meshes);
    value("Vertices:", c.vertices);
    value("Faces:", c.faces);
    value("Materials:", c.materials);
  }
  pclose(pipe);
  return c;
}

// The positions of the vertices assimp reads from a file (as it writes them
// to an OBJ file: its own axes) and its faces counted as triangles; no
// positions when it cannot read the file.
struct AssimpMesh {
  std::set<std::array<float, 3>> positions;
  int triangles = 0;
};
inline AssimpMesh AssimpReadBack(const std::string& path) {
  AssimpMesh m;
  const std::string back = path + ".back.obj";
  const std::string command = "assimp export '" + path + "' '" + back + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return m;
  std::istringstream lines(ReadWholeFile(back));
  std::remove(back.c_str());
  std::remove((path + ".back.mtl").c_str());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "v") {
      std::array<float, 3> p{};
      words >> p[0] >> p[1] >> p[2];
      m.positions.insert(p);
    } else if (key == "f") {
      int corners = 0;
      for (std::string corner; words >> corner;) ++corners;
      m.triangles += corners - 2;
    }
  }
  return m;
}
