// The "Connected" mesh command: the mask grows to every part that holds a
// point weighted above 0.1, compared in double precision.
#include <gtest/gtest.h>

#include "ExportTestSupport.h"

namespace {

class MaskFill : public MiscFixture {
 protected:
  // Two separate squares (points 0-3 and 4-7) and a point no face uses (8).
  CEditQuad* TwoParts(float seedWeight) {
    std::vector<CVec3> p;
    std::vector<QUVPoint> uv;
    for (int i = 0; i < 9; ++i) {
      p.emplace_back(float(i % 4), float(i / 4), 0);
      uv.push_back(QUVPoint{0, 0, i, 0});
    }
    CEditQuad* item = MakeQuadItem(p, uv, {{0, 1, 2, 3, 0, 1, 2, 3}, {4, 5, 6, 6, 4, 5, 6, 6}, {6, 7, 4, 4, 6, 7, 4, 4}});
    QuadMesh& m = *item->GetQuadMesh();
    m.m_MaskActive = 1;
    m.m_Points[1].mask = seedWeight;
    m.m_Points[5].mask = 0.05f;
    m.m_Points[8].mask = 0.7f;
    item->group.SetId(1);
    scene.AppendItem(item);
    scene.SelectOnly(item);
    return item;
  }
};

TEST_F(MaskFill, ThePartsOfSeedsBecomeWholeAndOthersStay) {
  struct Case {
    float seed;
    bool grows;
  } cases[] = {{0.5f, true}, {0.1f, true}, {0.0999f, false}, {0.0f, false}};
  for (const Case& c : cases) {
    scene.DeleteAllItems();
    QuadMesh& m = *TwoParts(c.seed)->GetQuadMesh();
    Send("!Misc:Mesh:Connected");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.m_Points[i].mask, c.grows ? 1.0f : (i == 1 ? c.seed : 0.0f)) << c.seed;
    for (int i = 4; i < 8; ++i) EXPECT_EQ(m.m_Points[i].mask, i == 5 ? 0.05f : 0.0f) << c.seed;
    EXPECT_EQ(m.m_Points[8].mask, 0.7f) << "a point no face uses keeps its weight";
  }
}

}  // namespace
