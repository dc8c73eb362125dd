// The model-file corpus keeps a polygon mesh item in the older layout, whose
// mesh lies in the item's own body. The program must read it as a mesh, not
// refuse it, or the seed stops reaching that reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/CAppRoot.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"

namespace {

TEST(OlderQuadSeed, ReadsAsAPolygonMeshWithItsFacesAndUVPoints) {
  RegisterAllItemClasses();
  CMisc misc;
  CScene scene;
  const std::filesystem::path seed = std::filesystem::path(VORLA_FUZZ_CORPUS_DIR) / "ModelFile" / "quad_older.vrl";
  ASSERT_TRUE(scene.ReadModelFile(seed.string()));
  ASSERT_EQ(scene.items.size(), 1u);
  CEditQuad* quad = scene.items[0]->AsQuad();
  ASSERT_NE(quad, nullptr);
  const QuadMesh& mesh = *quad->GetQuadMesh();
  EXPECT_EQ(mesh.m_Points.GetSize(), 5);
  EXPECT_EQ(mesh.m_Faces.GetSize(), 3);
  EXPECT_EQ(mesh.m_UVPoints.count, 5);
  EXPECT_EQ(mesh.m_Points[4].pos, CVec3(0.5f, 0.5f, 1));
  scene.DeleteAllItems();
}

}  // namespace
