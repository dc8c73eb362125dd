// Edit gizmos over the matrix parameters of an action: which parameters get
// one, how they are picked, drawn and transformed by the tools' lines.
#include <gtest/gtest.h>

#include <map>

#include "PaintTestSupport.h"
#include "tools/CEditGizmo.h"
#include "tools/CToolTransform.h"

namespace {

struct Param {
  std::string name;
  int axes;
  int mode;
};

class FakeAction : public IEditGizmoOwner {
 public:
  int GizmoParamCount() override { return int(params.size()); }
  std::string GizmoParamName(int i) override { return params[i].name; }
  int GizmoParamAxisCount(int i) override { return params[i].axes; }
  int GizmoParamMode(int i) override { return params[i].mode; }
  // As a parameter set: a write stores the name; a read of a name not
  // stored leaves the matrix alone and answers false.
  bool ExchangeMatrix(const std::string& name, D3DXMATRIX& m, bool get) override {
    if (!get) {
      values[name] = m;
      return true;
    }
    auto it = values.find(name);
    if (it == values.end()) return false;
    m = it->second;
    return true;
  }
  CEditItem* GizmoInput() override { return input; }
  bool IsOwnerSelected() override { return selected; }

  std::vector<Param> params;
  std::map<std::string, D3DXMATRIX> values;
  CEditItem* input = nullptr;
  bool selected = true;
};

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

class EditGizmo : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) box.bounds[i] = 0, box.bounds[i + 3] = 1;
    action.input = &box;
    action.params = {{"Size", -1, -1}, {"Place", 3, 0}, {"Origin", 3, 1}};
    action.values["Place"] = Translation(10, 0, 0);
    action.values["Origin"] = Translation(10, 0, 0);
    set.Rebuild(&action);
  }
  void TearDown() override { GetEditGizmoHooks().clear(); }
  PaintedItem box;
  FakeAction action;
  CEditGizmoSet set;
};

TEST_F(EditGizmo, OnlyMatrixParametersGetAGizmo) {
  ASSERT_EQ(set.gizmos.size(), 2u);
  EXPECT_EQ(set.gizmos[0]->name, "Place");
  EXPECT_EQ(set.gizmos[1]->mode, 1);
  FakeAction plain;
  plain.params = {{"Size", -1, -1}};
  CEditGizmoSet none;
  none.Rebuild(&plain);
  EXPECT_TRUE(none.gizmos.empty());
  EXPECT_EQ(none.PickNearest(SRay(CVec3(0, 0, -5), CVec3(0, 0, 1))), -1);
}

TEST_F(EditGizmo, APickCountsOnlyRaysCloserThanATenth) {
  // The "Place" box spans x 10..11; its edge x = 10, y = 0 runs along z.
  EXPECT_EQ(set.PickNearest(SRay(CVec3(9.91f, 0, -5), CVec3(0, 0, 1))), 0);
  EXPECT_EQ(set.PickNearest(SRay(CVec3(9.89f, 0, -5), CVec3(0, 0, 1))), -1);
  // "Origin" ignores its matrix: its box stays around the input.
  EXPECT_EQ(set.PickNearest(SRay(CVec3(-0.05f, 0, -5), CVec3(0, 0, 1))), 1);
}

TEST_F(EditGizmo, TheTransformToolsLinesMultiplyTheMatrixOnTheRight) {
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, 1.5707964f);
  action.values["Place"] = turn;
  CToolMove move;  // the tools add their gizmo hook when they are made
  set.SelectByName("Place");
  ASSERT_NE(set.Selected(), nullptr);
  EXPECT_EQ(set.Selected()->Dispatch("Move:1,2,3"), 1);
  const D3DXMATRIX& m = action.values["Place"];
  // The translation is in world axes, after the rotation.
  EXPECT_NEAR(m._41, 1, 1e-6f);
  EXPECT_NEAR(m._42, 2, 1e-6f);
  EXPECT_NEAR(m._43, 3, 1e-6f);
  EXPECT_NEAR(m._13, -1, 1e-6f) << "the rotation stays";
  // A scale about the origin scales the translation too.
  EXPECT_EQ(set.Selected()->Dispatch("Scale:2"), 1);
  EXPECT_NEAR(action.values["Place"]._42, 4, 1e-5f);
  EXPECT_EQ(set.Selected()->Dispatch("Colour:1"), 0) << "no hook takes other lines";
  set.SelectByName("place");
  EXPECT_EQ(set.selected, -1) << "names compare exactly";
}

TEST_F(EditGizmo, AMatrixNotStoredYetIsMovedFromItsDefault) {
  action.values.erase("Origin");
  CToolMove move;
  set.SelectByName("Origin");
  ASSERT_EQ(set.selected, 1);
  EXPECT_EQ(set.Selected()->Dispatch("Move:0,0,5"), 1);
  ASSERT_EQ(action.values.count("Origin"), 1u);
  EXPECT_NEAR(action.values["Origin"]._43, 5, 1e-6f);
  EXPECT_NEAR(action.values["Origin"]._11, 1, 1e-6f);
}

TEST_F(EditGizmo, NothingIsDrawnOrPickedWithoutAnInput) {
  action.input = nullptr;
  EXPECT_TRUE(set.gizmos[0]->Edges().empty());
  EXPECT_EQ(set.PickNearest(SRay(CVec3(9.91f, 0, -5), CVec3(0, 0, 1))), -1);
  action.input = &box;
  EXPECT_EQ(set.gizmos[0]->Edges().size(), 12u);
}

}  // namespace
