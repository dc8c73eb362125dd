// The solid model: a voxel solid polygonised into a scene item through a
// temporary OBJ file in a folder of the program's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "meshitems/CEditQuad.h"
#include "procedural/CSolidModel.h"
#include "tests/exchange/MiscTestSupport.h"

namespace {

// Runs the solid model's Mesh over small hand-filled grids and checks what reaches the scene. The
// fixture saves TMPDIR before each test and puts it back afterwards, so a test may point it
// elsewhere. One test measures the width of the resulting mesh; the other makes the temporary file
// impossible to create and expects a message and an empty scene.
class SolidModel : public MiscFixture {
 protected:
  SolidModel() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    CEditQuad::RegisterItemClasses();
    const char* tmp = std::getenv("TMPDIR");
    savedTmp = tmp ? tmp : "";
    // An unset variable and an empty one both leave savedTmp empty; this flag tells them apart for
    // the destructor.
    hadTmp = tmp != nullptr;
  }
  ~SolidModel() override {
    if (hadTmp)
      setenv("TMPDIR", savedTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::string savedTmp;
  bool hadTmp = false;
};

TEST_F(SolidModel, ABlockBecomesAnItemAboutOneUnitWide) {
  std::unique_ptr<CSolidModel> model(CreateSolidModel());
  ASSERT_NE(model, nullptr);
  model->solid.Resize(16, 16, 16);
  for (int z = 2; z < 14; ++z)
    for (int y = 2; y < 14; ++y)
      for (int x = 2; x < 14; ++x) model->solid.Set(x, y, z);
  model->Mesh();
  ASSERT_EQ(scene.items.size(), 1u);
  CEditQuad* quad = scene.items.front()->AsQuad();
  ASSERT_NE(quad, nullptr);
  const QuadMesh& mesh = *quad->GetQuadMesh();
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < mesh.m_Points.GetSize(); ++i) {
    lo = std::min(lo, mesh.m_Points[i].pos.x);
    hi = std::max(hi, mesh.m_Points[i].pos.x);
  }
  // Cells 2 to 13 are set, 12 of the 16 along x, so the width is 0.75 when the whole grid spans
  // one unit.
  EXPECT_NEAR(hi - lo, 12.0f / 16.0f, 1e-3);
  EXPECT_FALSE(std::filesystem::exists("__temp_solid.obj"));
}

TEST_F(SolidModel, AnUnwritableTemporaryFolderIsReportedAndAddsNothing) {
  // Linux lets no process create ordinary files directly in /proc, not even root, so the write
  // fails whoever runs the test.
  setenv("TMPDIR", "/proc", 1);
  std::unique_ptr<CSolidModel> model(CreateSolidModel());
  model->solid.Resize(8, 8, 8);
  model->solid.Set(3, 3, 3);
  testing::internal::CaptureStderr();
  model->Mesh();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
  EXPECT_TRUE(scene.items.empty());
}

}  // namespace
