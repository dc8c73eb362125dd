// The developer modelling experiment: the two-sided grid polygoniser, its
// binary STL (read back by assimp with the counts written) and the Misc
// command that runs it on the developer folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "SolidTestSupport.h"
#include "procedural/OstraExperiment.h"
#include "render/CRecentPaths.h"
#include "tests/exchange/MiscTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<CImageF> Heights(int w, int h, float value) {
  auto image = std::make_unique<CImageF>(1);
  image->Resize(w, h);
  for (int i = 0; i < image->ValueCount(); ++i) image->Data()[i] = value;
  return image;
}

// Every directed edge of the faces matched by one running the other way.
int OpenEdges(const OstraMesh& mesh) {
  // Each edge is keyed with its smaller index first and counts +1 in that direction, -1 in the
  // other. A closed, evenly oriented surface brings every sum to 0; an open edge leaves 1 or -1,
  // and two faces running the same way leave 2 or -2.
  std::map<std::pair<int, int>, int> balance;
  for (int f = 0; f < mesh.FaceCount(); ++f) {
    const int32_t* q = &mesh.faces[(size_t)f * 4];
    // A negative fourth index marks a triangle.
    const int n = q[3] < 0 ? 3 : 4;
    for (int k = 0; k < n; ++k) {
      const int a = q[k], b = q[(k + 1) % n];
      if (a < b) ++balance[{a, b}];
      else --balance[{b, a}];
    }
  }
  int open = 0;
  for (auto& [e, c] : balance) open += c != 0;
  return open;
}

TEST(Ostra, OneLowCornerGivesTwoTrianglesAndADiagonalWall) {
  auto h = Heights(2, 2, 1.0f);
  *h->At(0, 0) = 0;  // the corner (0, 0) of the one cell is low
  OstraMesh mesh;
  OstraPolygonise(mesh, *h, 1, 1);
  int triangles = 0, quads = 0;
  for (int f = 0; f < mesh.FaceCount(); ++f) (mesh.faces[(size_t)f * 4 + 3] < 0 ? triangles : quads)++;
  EXPECT_EQ(triangles, 2);
  EXPECT_EQ(mesh.VertexCount(), 6);  // three corners, front and back
  EXPECT_EQ(OpenEdges(mesh), 0);
  // The eight triangles are the front, the back and three side walls of two each.
  EXPECT_EQ(mesh.triangleCount, 4 + 2 * 2);
}

TEST(Ostra, ABlockOfCellsIsClosed) {
  auto h = Heights(16, 16, 0.0f);
  // The raised block keeps four low pixels or more around it, so its walls lie inside the picture.
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) *h->At(x, y) = 0.5f;
  OstraMesh mesh;
  OstraPolygonise(mesh, *h, 8, 8);
  EXPECT_GT(mesh.FaceCount(), 0);
  EXPECT_EQ(OpenEdges(mesh), 0);
}

class OstraFiles : public MiscFixture {
 protected:
  OstraFiles() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    CEditQuad::RegisterItemClasses();
    home = fs::temp_directory_path() / ("vorla_ostra_" + std::to_string(::getpid()));
    // The old folder is read before it is replaced, and the replacement comes before OstraFolder
    // is asked for, so that the experiment's files land under the temporary home.
    previous = UserDataFolder();
    SetUserDataFolder(home.string());
    fs::create_directories(OstraFolder());
  }
  ~OstraFiles() override {
    SetUserDataFolder(previous);
    fs::remove_all(home);
  }
  fs::path home;
  std::string previous;
};

// Error output is merged into the text, so a failed check can print what the tool said. The result
// is empty if the pipe cannot be opened.
std::string AssimpInfo(const std::string& path) {
  std::string out;
  FILE* pipe = popen(("assimp info '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Finds the label at the start of a line and returns its number, or -1 if it is absent, which no
// real count can equal. The label becomes part of the pattern and must be plain text.
int64_t Count(const std::string& info, const char* label) {
  std::smatch match;
  const std::regex line(std::string("\\n") + label + ":\\s+([0-9]+)");
  return std::regex_search(info, match, line) ? std::stoll(match[1]) : -1;
}

TEST_F(OstraFiles, AnEmptyModelWritesTheHeaderOnly) {
  OstraMesh mesh;
  const std::string path = OstraFolder() + "empty.stl";
  ASSERT_TRUE(WriteBinaryStl(mesh, path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A binary STL opens with 80 header bytes and a 4 byte facet count, here zero as well.
  ASSERT_EQ(bytes.size(), 84u);
  for (char b : bytes) EXPECT_EQ(b, 0);
}

TEST_F(OstraFiles, TheTestCommandWritesAnStlThatAssimpReads) {
  if (std::system("command -v assimp > /dev/null 2>&1") != 0)
    FAIL() << "assimp is missing: install the packages of scripts/packages.txt (scripts/install-deps.sh)";
  CImageRGB picture;
  picture.Resize(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float dx = x - 32, dy = y - 32;
      BYTE* p = picture.PixelAt(x, y);
      // A white disc of radius just under 20 around (32, 32).
      p[0] = p[1] = p[2] = dx * dx + dy * dy < 400 ? 255 : 0;
    }
  ASSERT_TRUE(picture.SaveBmp((OstraFolder() + "HD.BMP").c_str()));
  Send("!Misc:Ostra:Test");
  ASSERT_EQ(scene.items.size(), 1u);
  const std::string stl = OstraFolder() + "HD.BMP.STL";
  std::ifstream in(stl, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 84u);
  // The count is stored lowest byte first. The top byte is made unsigned before the shift, so that
  // it cannot run into a sign bit.
  const uint32_t facets = bytes[80] | bytes[81] << 8 | bytes[82] << 16 | (uint32_t)bytes[83] << 24;
  // Each facet takes 50 bytes: twelve floats and a two byte attribute.
  EXPECT_EQ(bytes.size(), 84u + 50u * facets);
  EXPECT_GT(facets, 1000u);
  const std::string info = AssimpInfo(stl);
  // A second reader must find as many faces as the header claims.
  EXPECT_EQ(Count(info, "Faces"), (int64_t)facets) << info;
  EXPECT_TRUE(fs::exists(OstraFolder() + "Mesh.BMP"));
  EXPECT_TRUE(fs::exists(OstraFolder() + "Mesh.BMP.Col.BMP"));
}

// The fixture creates the folder without a picture, so the message has to name the file that is
// needed.
TEST_F(OstraFiles, WithoutItsPictureTheCommandSaysSo) {
  testing::internal::CaptureStderr();
  Send("!Misc:Ostra:Test");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("HD.BMP"), std::string::npos) << err;
  EXPECT_TRUE(scene.items.empty());
}

}  // namespace
