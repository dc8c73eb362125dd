// A proxy that mirrors or turns its target is exported facing out, with its
// normals turned with it, in every export format. Each file is read back by
// an independent reader (assimp) where one reads the format; the MDX file,
// which assimp does not read, is read by its plain layout.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/exchange/ExportTestSupport.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

struct Triangle {
  CVec3 p[3];
  CVec3 n[3];
  bool hasNormals = false;
};

// What a reader found in a file: its triangles, with normals where the file
// has them.
struct ReadBack {
  std::vector<Triangle> triangles;
  std::string error;

  double SignedVolume() const {
    double volume = 0;
    for (const Triangle& t : triangles) {
      const CVec3 &a = t.p[0], &b = t.p[1], &c = t.p[2];
      volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                 double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                 double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                6.0;
    }
    return volume;
  }
  // Corners whose normal lies on the outer side of their triangle (the side
  // its winding faces), and corners with a normal at all. With the facing
  // checked by the volume, these are the normals that point outward.
  std::pair<int, int> OutwardNormals() const {
    int outward = 0, all = 0;
    for (const Triangle& t : triangles) {
      if (!t.hasNormals) continue;
      const CVec3 u = t.p[1] - t.p[0], w = t.p[2] - t.p[0];
      const CVec3 face(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
      for (int k = 0; k < 3; ++k) {
        ++all;
        if (face.x * t.n[k].x + face.y * t.n[k].y + face.z * t.n[k].z > 0) ++outward;
      }
    }
    return {outward, all};
  }
};

// The OBJ text assimp writes: "v", "vn" and "f" with 1-based indices.
ReadBack ReadObjText(const std::string& text) {
  ReadBack r;
  std::vector<CVec3> v, vn;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "v" || key == "vn") {
      CVec3 p;
      in >> p.x >> p.y >> p.z;
      (key == "v" ? v : vn).push_back(p);
    } else if (key == "f") {
      std::vector<std::pair<int, int>> corners;
      for (std::string corner; in >> corner;) {
        const int vi = std::atoi(corner.c_str());
        const size_t last = corner.rfind('/');
        const int ni = last != std::string::npos && corner.find('/') != last ? std::atoi(corner.c_str() + last + 1) : 0;
        corners.push_back({vi, ni});
      }
      for (size_t k = 2; k < corners.size(); ++k) {
        Triangle t;
        const std::pair<int, int> c[3] = {corners[0], corners[k - 1], corners[k]};
        t.hasNormals = true;
        for (int j = 0; j < 3; ++j) {
          if (c[j].first < 1 || c[j].first > int(v.size())) {
            r.error = "bad index in: " + line;
            return r;
          }
          t.p[j] = v[size_t(c[j].first - 1)];
          if (c[j].second >= 1 && c[j].second <= int(vn.size())) t.n[j] = vn[size_t(c[j].second - 1)];
          else t.hasNormals = false;
        }
        r.triangles.push_back(t);
      }
    }
  }
  return r;
}

ReadBack ReadWithAssimp(const std::string& path) {
  const std::string back = path + ".back.obj";
  const std::string command = "assimp export '" + path + "' '" + back + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    ReadBack r;
    r.error = "assimp could not read " + path;
    return r;
  }
  return ReadObjText(ReadWholeFile(back));
}

// The MDX layout: "[MDX002]", vertex count, index count, two offsets,
// "[VERTS.]", 36-byte vertices (position, normal, u, v, colour), "[INDS..]",
// 32-bit indices.
ReadBack ReadMdx(const std::string& path) {
  ReadBack r;
  const std::string bytes = ReadWholeFile(path);
  if (bytes.size() < 48 || bytes.compare(0, 8, "[MDX002]") != 0) {
    r.error = "not an MDX file";
    return r;
  }
  uint32_t vertices, indices;
  std::memcpy(&vertices, bytes.data() + 8, 4);
  std::memcpy(&indices, bytes.data() + 12, 4);
  const size_t vertexStart = 32, indexStart = vertexStart + 36 * size_t(vertices) + 8;
  if (bytes.size() < indexStart + 4 * size_t(indices)) {
    r.error = "short MDX file";
    return r;
  }
  auto vec = [&](size_t at) {
    float f[3];
    std::memcpy(f, bytes.data() + at, 12);
    return CVec3(f[0], f[1], f[2]);
  };
  for (uint32_t t = 0; t + 2 < indices; t += 3) {
    Triangle tri;
    tri.hasNormals = true;
    for (int k = 0; k < 3; ++k) {
      uint32_t i;
      std::memcpy(&i, bytes.data() + indexStart + 4 * size_t(t + uint32_t(k)), 4);
      if (i >= vertices) {
        r.error = "index past the vertices";
        return r;
      }
      tri.p[k] = vec(vertexStart + 36 * size_t(i));
      tri.n[k] = vec(vertexStart + 36 * size_t(i) + 12);
    }
    r.triangles.push_back(tri);
  }
  return r;
}

class ProxyExportTest : public MiscSceneFixture {
 protected:
  ProxyExportTest() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    std::filesystem::create_directories(dir);
  }
  ~ProxyExportTest() override { std::filesystem::remove_all(dir); }

  // Exports what is selected in every format and reads each file back.
  std::vector<std::pair<std::string, ReadBack>> ExportSelection(const std::string& name) {
    scene.selectedOnly = 1;
    std::vector<std::pair<std::string, ReadBack>> out;
    const std::string base = dir + name;
    EXPECT_TRUE(misc.WriteObjMtl(base + ".obj"));
    out.push_back({"OBJ", ReadWithAssimp(base + ".obj")});
    EXPECT_TRUE(misc.Write3ds(base + ".3ds"));
    out.push_back({"3DS", ReadWithAssimp(base + ".3ds")});
    EXPECT_TRUE(misc.WriteMdx(base + ".mdx"));
    out.push_back({"MDX", ReadMdx(base + ".mdx")});
    EXPECT_TRUE(misc.WriteX(base + ".x"));
    out.push_back({"X", ReadWithAssimp(base + ".x")});
    scene.selectedOnly = 0;
    return out;
  }

  std::string dir = ::testing::TempDir() + "vorla_proxy_export_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
};

struct ProxyCase {
  const char* name;
  std::vector<const char*> lines;  // sent with the box selected
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyExportCases : public ProxyExportTest, public ::testing::WithParamInterface<ProxyCase> {};

// The box alone reads back with the same facing as each proxy of it.
TEST_P(ProxyExportCases, TheProxyIsWrittenFacingOutWithNormalsOutward) {
  const ProxyCase& c = GetParam();
  CEditQuad* box = MakeBox(CVec3(1, 0, 0), CVec3(2, 1.5f, 1), "Box");
  const auto targetFiles = ExportSelection("target");
  for (const char* line : c.lines) Send(line);
  CEditItem* proxy = scene.items.back();
  ASSERT_NE(proxy->AsProxy(), nullptr);
  ASSERT_NE(proxy, box);
  scene.SelectOnly(proxy);
  const auto proxyFiles = ExportSelection("proxy");
  ASSERT_EQ(targetFiles.size(), proxyFiles.size());
  for (size_t i = 0; i < proxyFiles.size(); ++i) {
    const std::string& format = proxyFiles[i].first;
    const ReadBack& target = targetFiles[i].second;
    const ReadBack& copy = proxyFiles[i].second;
    ASSERT_EQ(target.error, "") << format;
    ASSERT_EQ(copy.error, "") << format;
    ASSERT_EQ(copy.triangles.size(), target.triangles.size()) << format;
    ASSERT_FALSE(copy.triangles.empty()) << format;
    // Whatever axes a reader turns the file to, the box and its proxy must
    // enclose the same volume the same way round.
    EXPECT_NEAR(std::fabs(target.SignedVolume()), 1.5, 1e-2) << format;
    EXPECT_NEAR(copy.SignedVolume(), target.SignedVolume(), 1e-2) << format << ": the proxy is inside out";
    const auto [outward, all] = copy.OutwardNormals();
    if (all > 0) EXPECT_EQ(outward, all) << format << ": normals that point inward";
    if (format == "MDX" || format == "X") EXPECT_EQ(all, 36) << format << " carries the item's normals";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, ProxyExportCases,
    ::testing::Values(ProxyCase{"DuplicateMirror", {"!Misc:Edit:ProxyDuplicateMirror"}},
                      ProxyCase{"MirrorYWithoutItsTarget", {"!Misc:Edit:ProxyDuplicate", "!Misc:Mirror:Y"}},
                      ProxyCase{"QuarterTurn", {"!Misc:Edit:ProxyDuplicate", "!Misc:Rotate:Y"}},
                      ProxyCase{"QuarterTurnOfAMirror",
                                {"!Misc:Edit:ProxyDuplicateMirror", "!Misc:Rotate:X"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
