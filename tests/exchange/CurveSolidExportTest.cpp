// Blobs and slabs made from drawn strokes, as a person makes them: their
// meshes reach every export, and a second stroke drawn onto the selected
// item keeps a solid.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "panels/AppCommands.h"
#include "platform/mfc/CFileDialog.h"
#include "tests/exchange/ExportTestSupport.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

// A closed stroke round (cx, cy) as a hand draws it: the last sample comes
// back to the first, or runs on past it by `overshoot` samples.
std::vector<CVec3> Loop(float cx, float cy, float radius, int samples = 24, int overshoot = 0) {
  std::vector<CVec3> p;
  for (int i = 0; i <= samples + overshoot; ++i) {
    const double a = 2 * M_PI * i / samples;
    p.emplace_back(cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a)), 0);
  }
  return p;
}

// Per object of an OBJ file: its count of faces.
std::map<std::string, int> ObjFaces(const std::string& path) {
  std::map<std::string, int> faces;
  std::ifstream in(path);
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("o ", 0) == 0)
      faces[current = line.substr(2)] += 0;
    else if (!current.empty() && line.rfind("f ", 0) == 0)
      ++faces[current];
  }
  return faces;
}

class CurveSolidTest : public MiscSceneFixture {
 protected:
  CurveSolidTest() { misc.OptionBytes()[0] = 1; }  // smooth line drawing, as the program starts
  ~CurveSolidTest() override {
    CFileDialog::ClearQueuedAnswers();
    std::filesystem::remove_all(dir);
  }
  CEditItem* Make(const std::string& kind, const std::vector<CVec3>& stroke) {
    Stroke(stroke);
    Send("!Misc:Create:" + kind);
    return scene.GetSelectedItem();
  }
  void Export(const std::string& path) {
    AppCommands commands;
    commands.RegisterBuiltinCommands();
    AppControl* control = commands.Find("EXPORT");
    ASSERT_NE(control, nullptr);
    CFileDialog::QueueAnswer(path);
    control->Execute();
  }
  std::string dir = [] {
    const std::string d = ::testing::TempDir() + "vorla_curvesolid_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::create_directories(d);
    return d;
  }();
};

// Each kind of solid alone in the scene, from a loop closed as a hand
// closes it (just short of its start, on it, or running on past it),
// exported in every format the export writes: another program finds a mesh
// with faces in each file.
TEST_F(CurveSolidTest, BlobsAndSlabsReachEveryExport) {
  for (const char* kind : {"Blob", "Slab"})
    for (int overshoot : {-1, 0, 1, 3, 6}) {
      scene.DeleteAllItems();
      CEditItem* item = Make(kind, Loop(0, 0, 1, 40, overshoot));
      ASSERT_NE(item, nullptr) << kind;
      ASSERT_GT(item->GetTriangleCount(), 0) << kind << ", overshoot " << overshoot;
      for (const char* format : {"obj", "3ds", "x"}) {
        const std::string path = dir + kind + "." + format;
        Export(path);
        const AssimpCounts counts = AssimpInfo(path);
        EXPECT_GT(counts.faces, 0) << kind << " as " << format << ", overshoot " << overshoot << ": " << counts.output;
      }
      const std::map<std::string, int> faces = ObjFaces(dir + kind + ".obj");
      auto it = faces.find(item->properties.name);
      ASSERT_NE(it, faces.end()) << kind;
      EXPECT_GT(it->second, 0) << kind;
    }
}

// A second stroke drawn onto the selected blob or slab, as a person adds a
// curve: inside the first it cuts a hole, around it it becomes the border,
// beside or across it it adds a region of its own. The item keeps a solid
// in every case, and the export writes it.
TEST_F(CurveSolidTest, ASecondStrokeKeepsASolid) {
  struct Case {
    const char* where;
    std::vector<CVec3> stroke;
  };
  const Case cases[] = {{"inside", Loop(0.2f, 0.1f, 0.4f, 40)},
                        {"around", Loop(0, 0, 2, 40)},
                        {"beside", Loop(4, 0, 1, 40)},
                        {"across", Loop(1, 0, 1, 40)}};
  for (const char* kind : {"Blob", "Slab"})
    for (const Case& c : cases) {
      scene.DeleteAllItems();
      CEditItem* item = Make(kind, Loop(0, 0, 1, 40));
      ASSERT_NE(item, nullptr) << kind;
      const int first = item->GetTriangleCount();
      ASSERT_GT(first, 0) << kind;
      Stroke(c.stroke);
      Send("!?SelectedObject:Curve:New");
      auto* set = dynamic_cast<CEditMultiLineBase*>(item);
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->GetCurveCount(), 2) << kind << ", " << c.where;
      EXPECT_GT(item->GetTriangleCount(), first) << kind << ", second stroke " << c.where;
      const std::string path = dir + kind + "-" + c.where + ".obj";
      Export(path);
      const std::map<std::string, int> faces = ObjFaces(path);
      auto it = faces.find(item->properties.name);
      ASSERT_NE(it, faces.end()) << kind << ", second stroke " << c.where;
      EXPECT_GT(it->second, 0) << kind << ", second stroke " << c.where;
    }
}

}  // namespace
