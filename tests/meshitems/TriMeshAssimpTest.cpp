// Files of the triangle-mesh writers read back by an independent reader:
// Open Asset Import's command line ("assimp info", Debian package
// assimp-utils) must load each and report the vertex and face counts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "meshitems/CTriMesh.h"
#include "platform/mfc/CStdioFile.h"

namespace {

namespace fs = std::filesystem;

// A grid of w x h vertices, every one with its own position and texture
// coordinates, and two triangles per cell; bent by `bend`, else flat. (The
// reader's 3DS normals follow the faces, so only a flat grid's vertices
// come back shared.)
void MakeGrid(CTriMesh& m, int w, int h, float lift, float bend = 0.1f) {
  m.Allocate(w * h, 2 * (w - 1) * (h - 1));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      TriMeshVertex& v = m.GetVertices()[r * w + c];
      v.x = float(c);
      v.y = lift + bend * float(c * r);
      v.z = float(r);
      v.u = float(c) / float(w - 1);
      v.v = float(r) / float(h - 1);
    }
  m.vertexCount = w * h;
  for (int r = 0; r + 1 < h; ++r)
    for (int c = 0; c + 1 < w; ++c) m.AddQuad(r * w + c, r * w + c + 1, (r + 1) * w + c, (r + 1) * w + c + 1);
}

struct Info {
  int status = -1;
  std::string output;
  int64_t Count(const char* label) const {
    std::smatch match;
    const std::regex line(std::string("\\n") + label + ":\\s+([0-9]+)");
    return std::regex_search(output, match, line) ? std::stoll(match[1]) : -1;
  }
};

Info AssimpInfo(const fs::path& file) {
  Info info;
  const std::string command = "assimp info '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return info;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) info.output.append(buffer, n);
  const int status = pclose(pipe);
  info.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return info;
}

class AssimpReadsOurFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v assimp > /dev/null 2>&1") != 0)
      FAIL() << "assimp is missing: install the packages of scripts/packages.txt (scripts/install-deps.sh)";
    dir = fs::temp_directory_path() / ("trimesh_assimp_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST_F(AssimpReadsOurFiles, ObjWithTwoObjects) {
  CTriMesh first, second;
  MakeGrid(first, 4, 3, 0);     // 12 vertices, 12 triangles
  MakeGrid(second, 5, 5, 10);   // 25 vertices, 32 triangles
  const fs::path path = dir / "grids.obj";
  {
    CStdioFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    int32_t vertexBase = 1, uvBase = 1;
    first.WriteObj(file, vertexBase, uvBase, "First");
    second.WriteObj(file, vertexBase, uvBase, "Second");
    file.Close();
  }
  const Info info = AssimpInfo(path);
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(info.Count("Meshes"), 2) << info.output;
  EXPECT_EQ(info.Count("Vertices"), 37) << info.output;
  EXPECT_EQ(info.Count("Faces"), 44) << info.output;
}

TEST_F(AssimpReadsOurFiles, ThreeDsFiles) {
  const struct {
    int w, h;
  } cases[] = {{2, 2}, {4, 3}, {30, 20}, {181, 182}};  // the last near the 65535-face limit
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    CTriMesh m;
    MakeGrid(m, c.w, c.h, 0, 0);
    const fs::path path = dir / "grid.3ds";
    ASSERT_TRUE(m.Write3ds(path.c_str(), "Grid"));
    const Info info = AssimpInfo(path);
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(info.Count("Meshes"), 1) << info.output;
    EXPECT_EQ(info.Count("Vertices"), c.w * c.h) << info.output;
    EXPECT_EQ(info.Count("Faces"), 2 * (c.w - 1) * (c.h - 1)) << info.output;
  }
}
