// Each action kind on a small mesh, against results worked out by hand.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "ActionTestUtil.h"
#include "app/AppServices.h"
#include "curves/CEditCurve.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditPure.h"
#include "foundation/VecMath.h"
#include "procedural/ActionFamilies.h"
#include "render/CEditor.h"
#include "render/COverlayBatch.h"

namespace {

constexpr float kPi = 3.14159265f;

D3DXMATRIX Move(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// D3DX matrices act on row vectors, so the translation sits in the fourth row, _41 to _43, and not
// in a fourth column.
CVec3 Translation(const D3DXMATRIX& m) { return CVec3(m._41, m._42, m._43); }

// An action item outside the scene with the action and the values.
std::unique_ptr<CEditAction> Item(const char* type) {
  auto item = std::make_unique<CEditAction>();
  item->SetAction(CActionRegistry::Instance().FindByName(type));
  return item;
}

// The cast is unchecked, so only an item whose action is an ActionDeform may come here. The tests
// ask for a new function after each change of a parameter instead of keeping an old one.
PointFunction Deformer(CEditAction* item) {
  return static_cast<ActionDeform*>(item->GetAction())->DeformPoint(item);
}

// Reads back where the last rebuild placed each instance. AsAction() is used without a test, so
// each result must itself be an action item, as it is for the array actions.
std::vector<CVec3> InstanceOffsets(CEditAction* item) {
  std::vector<CVec3> out;
  for (CEditItem* r : item->results) out.push_back(Translation(r->AsAction()->GetMatrixParam("Transform")));
  return out;
}

}  // namespace

// One point and the place it must reach when the action runs with its default values.
struct PointRow {
  const char* type;
  CVec3 in, out;
};

TEST(ActionDeformers, DefaultsMovePointsAsWorkedOut) {
  // Bending a length of 1 into a quarter circle gives radius r with r * pi / 2 = 1, so r = 2 / pi,
  // about 0.637. h is both cos and sin of 45 degrees: half way up, the twist has made half of its
  // quarter turn.
  const float r = 2 / kPi, h = std::sqrt(0.5f);
  const PointRow rows[] = {
      {"Twist", {1, 1, 0}, {0, 1, 1}},         {"Twist", {1, 2, 0}, {0, 2, 1}},
      {"Twist", {1, 0.5f, 0}, {h, 0.5f, h}},   {"Taper", {1, 1, 1}, {0.5f, 1, 0.5f}},
      {"Taper", {1, 0, 1}, {1, 0, 1}},         {"Bend", {0, 1, 0}, {r, r, 0}},
      {"Bend", {0, 0, 0}, {0, 0, 0}},          {"Transform", {1, 2, 3}, {1, 2, 3}},
  };
  // A new item for each row keeps the defaults untouched. The second Twist row lies at y = 2, past
  // the length of 1, and still turns by only a quarter, because clamping is on by default.
  for (const PointRow& row : rows) {
    SCOPED_TRACE(row.type);
    auto item = Item(row.type);
    EXPECT_VEC3_NEAR(Deformer(item.get())(row.in), row.out, 1e-5f);
  }
}

TEST(ActionDeformers, ValuesAndEdgeLengthsChangeTheShape) {
  auto bend = Item("Bend");
  bend->params.Set("Length", ParamValue::Float(0));  // divides by 1e-9, never by 0
  const CVec3 p = Deformer(bend.get())(CVec3(0, 1, 0));
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  auto twist = Item("Twist");
  // With clamping on, the same point (1, 2, 0) ends at (0, 2, 1) in the table above. Both switches
  // go off here so that the turn keeps growing in proportion to the height.
  twist->params.Set("Clamp", ParamValue::Bool(false));
  twist->params.Set("Soft", ParamValue::Bool(false));
  // Unclamped: two lengths up, two quarter turns.
  EXPECT_VEC3_NEAR(Deformer(twist.get())(CVec3(1, 2, 0)), CVec3(-1, 2, 0), 1e-5f);
}

TEST(ActionDeformers, TransformSnapsItsRotationAndDropsScale) {
  D3DXMATRIX rot, scale;
  // 20 degrees lies between the steps of 15, so a snapped rotation (15) and an unsnapped one (20)
  // give clearly different points.
  D3DXMatrixRotationZ(&rot, 20 * kPi / 180);
  D3DXMatrixScaling(&scale, 2, 2, 2);
  auto item = Item("Transform");
  D3DXMATRIX t = rot * Move(1, 0, 0);
  // With false as the last argument the matrix is stored, with true it is read back into the same
  // variable. That is why the callers pass a named matrix and not a temporary.
  item->params.ExchangeMatrix(item->GetParamDefs(), "Transform To", t, false);
  const float a = 15 * kPi / 180;
  // The product rot * Move turns first and moves second, so (1, 0, 0) goes to (cos a, sin a, 0)
  // and then one further along x.
  EXPECT_VEC3_NEAR(Deformer(item.get())(CVec3(1, 0, 0)), CVec3(1 + std::cos(a), std::sin(a), 0), 1e-4f);
  // Scaled by 2: still a rotation by whole steps and the move, no scale.
  t = scale * rot * Move(1, 0, 0);
  item->params.ExchangeMatrix(item->GetParamDefs(), "Transform To", t, false);
  const CVec3 moved = Deformer(item.get())(CVec3(1, 0, 0));
  // After taking off the move, the point must still lie at distance 1 from the origin. With the
  // scale kept it would lie at distance 2.
  EXPECT_NEAR(std::hypot(moved.x - 1, moved.y), 1.0f, 1e-4f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-5f);
  // The angle is measured in units of 15 degrees and must be a whole number. Which step it lands
  // on is left open for the scaled matrix.
  const float steps = std::atan2(moved.y, moved.x - 1) / a;
  EXPECT_NEAR(steps, std::round(steps), 1e-3f);
  // Without snapping the matrix is used as it stands, so both the scale of 2 and the full 20
  // degrees show up in the result.
  item->params.Set("SnapRotation", ParamValue::Bool(false));
  EXPECT_VEC3_NEAR(Deformer(item.get())(CVec3(1, 0, 0)),
                   CVec3(1 + 2 * std::cos(20 * kPi / 180), 2 * std::sin(20 * kPi / 180), 0), 1e-4f);
}

// An angle in whole degrees and the multiple of 15 it must snap to.
struct SnapRow {
  int degrees, expected;
};

// The results fit adding half a step and cutting toward zero: 23 + 7.5 = 30.5 holds two steps and
// gives 30, while -20 + 7.5 = -12.5 holds none and gives 0. Negative angles therefore do not
// mirror positive ones, and rounding to the nearest step would break the rows for -8 and -20.
TEST(ActionDeformers, AnglesSnapToTheStepAsTheToolsExpect) {
  for (const SnapRow& row : {SnapRow{20, 15}, SnapRow{23, 30}, SnapRow{-8, 0}, SnapRow{-20, 0}, SnapRow{-23, -15},
                             SnapRow{7, 0}, SnapRow{8, 15}, SnapRow{90, 90}}) {
    EXPECT_NEAR(SnapAngleToStep(15, row.degrees * kPi / 180), row.expected * kPi / 180, 1e-5f) << row.degrees;
  }
}

using ActionKinds = ActionSceneFixture;

TEST_F(ActionKinds, MaskWeightsBlendTheDeformation) {
  CEditQuad* column = Add(NewColumn(1, 1));
  QuadMesh* m = column->GetQuadMesh();
  m->m_MaskActive = 1;
  // The weights go by vertex number. Vertex 2 starts at x = -0.5 and would taper to -0.25, so
  // weight 0.5 leaves it at -0.375. Vertex 3 has weight 0 and keeps x = 0.5.
  const float weights[4] = {1, 1, 0.5f, 0};
  for (int i = 0; i < 4; ++i) m->Vertex(i)->mask = weights[i];
  Select({column});
  RunCommand("TAPER");
  const std::vector<CVec3> p = ResultPoints(SelectedAction());
  ASSERT_EQ(p.size(), 4u);
  // At the top the taper halves x: weight 0.5 goes half way, weight 0 stays.
  EXPECT_VEC3_NEAR(p[2], CVec3(-0.375f, 1, 0), 1e-5f);
  EXPECT_VEC3_NEAR(p[3], CVec3(0.5f, 1, 0), 1e-5f);
}

TEST_F(ActionKinds, ArrayPlacesRowsOfInstances) {
  struct Row {
    int countA, countB;
    std::vector<CVec3> offsets;
  };
  // Offsets run along A first and then along B. A zero count is not symmetric: 0 x 3 still gives
  // the copies at one and two steps of B, without the one at the origin, while 2 x 0 gives nothing
  // at all.
  const Row rows[] = {
      {3, 2, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 2}, {1, 0, 2}, {2, 0, 2}}},
      {0, 3, {{0, 0, 2}, {0, 0, 4}}},
      {0, 1, {}},
      {0, 0, {}},
      {2, 0, {}},
  };
  CEditQuad* sheet = Add(NewActionSheet(0, 0.25f));
  Select({sheet});
  RunCommand("DUPLICATE_PROXY");
  CEditAction* item = SelectedAction();
  // The command made a proxy with the sheet as its input. Changing the action on the same item
  // keeps that input, so the array has something to repeat.
  item->SetAction(CActionRegistry::Instance().FindByName("Array"));
  D3DXMATRIX a = Move(1, 0, 0), b = Move(0, 0, 2);
  item->params.ExchangeMatrix(item->GetParamDefs(), "Offset A", a, false);
  item->params.ExchangeMatrix(item->GetParamDefs(), "Offset B", b, false);
  for (const Row& row : rows) {
    item->params.Set("Count A", ParamValue::Int(row.countA));
    item->params.Set("Count B", ParamValue::Int(row.countB));
    // Values set directly on params show in the results after a Rebuild. The tests that write
    // through a panel control read the results without calling one.
    item->Rebuild(item, true);
    const std::vector<CVec3> got = InstanceOffsets(item);
    // This has to be an ASSERT: the loop after it indexes both lists by the same i and would run
    // past the shorter one.
    ASSERT_EQ(got.size(), row.offsets.size()) << row.countA << "x" << row.countB;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_VEC3_NEAR(got[i], row.offsets[i], 1e-6f);
  }
  // A count from a damaged file or a typed field stops at the array's limit.
  item->params.Set("Count A", ParamValue::Int(0x7FFFFFFF));
  // The product of the two counts does not fit in 32 bits, so the limit has to hold without
  // relying on a plain int multiplication. The result must have exactly kMaxArrayInstances
  // entries, not zero and not an error.
  item->params.Set("Count B", ParamValue::Int(0x7FFFFFFF));
  item->Rebuild(item, true);
  EXPECT_EQ(item->results.size(), static_cast<size_t>(kMaxArrayInstances));
  // Instances draw the input live and in the array's look.
  item->params.Set("Count A", ParamValue::Int(1));
  item->params.Set("Count B", ParamValue::Int(1));
  item->Rebuild(item, true);
  ASSERT_EQ(item->results.size(), 1u);
  EXPECT_EQ(item->GetAction()->GetResultStyleItem(item), item);
  // A comparison of pointers: the instance refers to the sheet itself, so later edits of the sheet
  // are seen through it.
  EXPECT_EQ(item->results.front()->AsAction()->GetFirstInput(), sheet);
}

TEST_F(ActionKinds, ArrayRailsFollowsTheEndsOrTheRail) {
  CEditQuad* sheet = Add(NewActionSheet(0, 0.25f));
  auto* item = Add(new CEditAction());
  item->SetInputs({sheet}, false);
  item->SetAction(CActionRegistry::Instance().FindByName("Array Rails"));
  // The instances divide the way from Start to End into count - 1 steps: with 3 of them and an end
  // at x = 4 the step is 2. A count of 1 has no step to divide by and gives just the start.
  D3DXMATRIX end = Move(4, 0, 0);
  item->params.ExchangeMatrix(item->GetParamDefs(), "End", end, false);
  struct Row {
    int count;
    std::vector<CVec3> offsets;
  };
  for (const Row& row : {Row{3, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}}, Row{1, {{0, 0, 0}}}, Row{0, {}}}) {
    item->params.Set("Count", ParamValue::Int(row.count));
    item->Rebuild(item, true);
    const std::vector<CVec3> got = InstanceOffsets(item);
    ASSERT_EQ(got.size(), row.offsets.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_VEC3_NEAR(got[i], row.offsets[i], 1e-5f);
  }
  // Along a bent rail without alignment: offsets from the chord between the ends.
  AddCurve(item, {CVec3(0, 0, 0), CVec3(5, 5, 0), CVec3(10, 0, 0)});
  item->params.Set("Align to Rail", ParamValue::Bool(false));
  item->params.Set("Count", ParamValue::Int(3));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // End goes back to no offset, so the middle instance shows the shape of the rail alone.
  item->params.ExchangeMatrix(item->GetParamDefs(), "End", identity, false);
  item->Rebuild(item, true);
  std::vector<CVec3> got = InstanceOffsets(item);
  ASSERT_EQ(got.size(), 3u);
  // Half way along, the rail is at (5, 5, 0) and the chord between its ends at (5, 0, 0). The
  // difference, (0, 5, 0), is the offset.
  EXPECT_VEC3_NEAR(got[1], CVec3(0, 5, 0), 1e-4f);
  // Aligned: the first and last instances sit at Start and End exactly.
  D3DXMATRIX s = Move(1, 2, 3), e = Move(4, 5, 6);
  item->params.ExchangeMatrix(item->GetParamDefs(), "Start", s, false);
  item->params.ExchangeMatrix(item->GetParamDefs(), "End", e, false);
  item->params.Set("Align to Rail", ParamValue::Bool(true));
  item->Rebuild(item, true);
  got = InstanceOffsets(item);
  ASSERT_EQ(got.size(), 3u);
  // Only the two ends are compared here. Where the middle instance goes depends on the frame along
  // the rail, and this test does not fix it.
  EXPECT_VEC3_NEAR(got[0], CVec3(1, 2, 3), 1e-4f);
  EXPECT_VEC3_NEAR(got[2], CVec3(4, 5, 6), 1e-4f);
}

TEST_F(ActionKinds, RailFrameRunsAlongTheRail) {
  CEditCurve line;
  line.GetPolyLine()->AddPoint(CVec3(0, 0, 0));
  line.GetPolyLine()->AddPoint(CVec3(0, 10, 0));
  // 0.5 is a share of the rail and not a distance: half of a rail 10 long puts the frame's origin
  // at y = 5.
  const D3DXMATRIX f = RailFrameMatrix(line.GetPolyLine(), 0.5f);
  // D = +y: X = y x z = +x, Y = x x y = +z, third row X x Y = -y.
  EXPECT_VEC3_NEAR(CVec3(f._11, f._12, f._13), CVec3(1, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(CVec3(f._21, f._22, f._23), CVec3(0, 0, 1), 1e-5f);
  EXPECT_VEC3_NEAR(CVec3(f._31, f._32, f._33), CVec3(0, -1, 0), 1e-5f);
  EXPECT_VEC3_NEAR(Translation(f), CVec3(0, 5, 0), 1e-5f);
}

TEST_F(ActionKinds, ProxyFlipsAndBakesIntoATransformedCopy) {
  CEditQuad* sheet = Add(NewActionSheet(0, 1));
  Select({sheet});
  RunCommand("DUPLICATE_PROXY");
  CEditAction* proxy = SelectedAction();
  EXPECT_FALSE(proxy->TestFlag(kItemFlipped));
  bool flip = true;
  // Writing true first gives the next Execute something to switch off. If the write had no effect,
  // that Execute would switch the flag on and the check after it would fail.
  commands->Find("PARAM_FlipSurface")->BoolValue(flip, false);
  commands->Find("PARAM_FlipSurface")->Execute();  // a checkable control toggles: off again
  EXPECT_FALSE(proxy->TestFlag(kItemFlipped));
  commands->Find("PARAM_FlipSurface")->Execute();
  EXPECT_TRUE(proxy->TestFlag(kItemFlipped));
  D3DXMATRIX m = Move(0, 0, 5);
  proxy->params.ExchangeMatrix(proxy->GetParamDefs(), "Transform", m, false);
  EXPECT_VEC3_NEAR(proxy->GetAction()->GetCentre(proxy), CVec3(0, 0, 5), 1e-6f);
  router.Execute("!Misc:Action:Bake");
  ASSERT_EQ(scene.items.size(), 2u);
  CEditItem* copy = scene.items[1];
  EXPECT_TRUE(scene.IsInSelection(copy));
  ASSERT_NE(copy->AsQuad(), nullptr);
  // The baked copy is an item of its own with its own id. Its vertices hold the moved positions
  // themselves, z = 5 for vertex 0, while the sheet keeps z = 0.
  EXPECT_NE(copy->GetId(), sheet->GetId());
  EXPECT_FLOAT_EQ(copy->AsQuad()->GetQuadMesh()->Vertex(0)->pos.z, 5.0f);
  EXPECT_FLOAT_EQ(sheet->GetQuadMesh()->Vertex(0)->pos.z, 0.0f);
}

TEST_F(ActionKinds, BakingAnArrayLeavesSelectedProxies) {
  CEditQuad* sheet = Add(NewActionSheet(0, 0.25f));
  Select({sheet});
  RunCommand("DUPLICATE_PROXY");
  CEditAction* item = SelectedAction();
  int32_t choice = 1;  // "Array" in the proxy chooser
  commands->Find("ACTION_PROXY_CHOICE")->IntValue(choice, false);
  ASSERT_EQ(item->GetAction()->typeName, "Array");
  item->params.Set("Count A", ParamValue::Int(3));
  item->params.Set("Count B", ParamValue::Int(2));
  item->Rebuild(item, true);
  ASSERT_EQ(item->results.size(), 6u);
  router.Execute("!Misc:Action:Bake");
  // The sheet and 3 x 2 proxies make seven, so the array item itself is no longer in the scene.
  // The sheet keeps its place at the front and the proxies follow it.
  ASSERT_EQ(scene.items.size(), 7u);
  EXPECT_EQ(scene.items[0], sheet);
  for (size_t i = 1; i < 7; ++i) {
    CEditAction* p = scene.items[i]->AsAction();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAction()->typeName, "Proxy");
    EXPECT_EQ(p->GetFirstInput(), sheet);
    EXPECT_TRUE(scene.IsInSelection(p));
  }
  EXPECT_EQ(scene.GetSelectionCount(), 6);
}

// Percentage and Amount limit the value to 0 .. 1 and cut off the fraction: 0.257 gives 25
// hundredths or 257 thousandths, 1.5 gives 100 and 1000, and 0.0005 is half a thousandth and gives
// 0.
TEST(ActionCommands, ValuesBecomeKernelArgumentsAsWorkedOut) {
  struct Row {
    float value;
    int percentage, amount;
  };
  for (const Row& row : {Row{0.257f, 25, 257}, Row{1.5f, 100, 1000}, Row{-0.2f, 0, 0}, Row{0.0005f, 0, 0}}) {
    EXPECT_EQ(ActionReduce::Percentage(row.value), row.percentage) << row.value;
    EXPECT_EQ(ActionRefine::Amount(row.value), row.amount) << row.value;
  }
  EXPECT_EQ(RefineScoreFunction(2, true), &NegMaskDifference);
  EXPECT_EQ(RefineScoreFunction(1, false), &NegEdgeLength);
  // A method without a score function gives a null pointer, so a caller has to test the result
  // before calling it.
  EXPECT_EQ(RefineScoreFunction(3, false), nullptr);
}

TEST_F(ActionKinds, MeshCommandsWorkOnTheRightConversion) {
  CEditQuad* column = Add(NewColumn(8, 4));
  // The conversion returns a new item that the caller owns, hence the unique_ptr. Its face count
  // is the measure for the checks below, since the actions start from the same conversion.
  std::unique_ptr<CEditItem> reference(column->ConvertToDynaMesh());
  const int32_t faces = CEditPure::GetMesh(reference.get())->FaceCount();
  Select({column});
  RunCommand("REDUCE");
  CEditAction* item = SelectedAction();
  ASSERT_EQ(item->results.size(), 1u);
  ASSERT_NE(item->results[0]->AsDyna(), nullptr);
  EXPECT_LT(CEditPure::GetMesh(item->results[0])->FaceCount(), faces);

  int32_t refine = 7;  // "Refine" in the plain chooser
  commands->Find("ACTION_CHOICE")->IntValue(refine, false);
  // The chooser works by position in the list. This check stops the test if the order of the
  // actions changes and 7 comes to mean another one.
  ASSERT_EQ(item->GetAction()->typeName, "Refine");
  // 0.0005 becomes an amount of 0, as in the table of kernel arguments above, so no edge is split
  // and the face count stays that of the conversion.
  item->params.Set("Refine By", ParamValue::Float(0.0005f));
  item->Rebuild(item, true);
  EXPECT_EQ(CEditPure::GetMesh(item->results[0])->FaceCount(), faces);

  // No curve: the slice leaves the adaptive copy as it was.
  item->SetAction(CActionRegistry::Instance().FindByName("Slice Curve"));
  ASSERT_NE(item->results.at(0)->AsDyna(), nullptr);
  EXPECT_EQ(CEditPure::GetMesh(item->results[0])->FaceCount(), faces);

  // Fewer than two rails: the copy as converted.
  item->SetAction(CActionRegistry::Instance().FindByName("Fit to Rails"));
  AddCurve(item, {CVec3(0, 0, 0), CVec3(0, 1, 0)});
  item->Rebuild(item, true);
  // Comparing vertex 3 with vertex 3 works because the conversion keeps the order of the vertices.
  EXPECT_VEC3_NEAR(ResultPoints(item).at(3), column->GetQuadMesh()->Vertex(3)->pos, 1e-6f);

  // "Extrude" converts to a quad mesh and runs with 0.1, 0.02 and invert.
  item->SetAction(CActionRegistry::Instance().FindByName("Extrude"));
  // The result is read without a Rebuild in between, so the test counts on SetAction to bring the
  // results up to date by itself.
  ASSERT_NE(item->results.at(0)->AsQuad(), nullptr);
}

// Refine adds edges without moving the surface: on a converted cube the
// status strip says how many triangles there are now; on a flat sheet, by
// angle, nothing is split and the strip says why.
TEST_F(ActionKinds, RefineSaysWhatItChangedOrWhyNothing) {
  router.Execute("!Misc:Create:Cube");
  router.Execute("!Misc:Mesh:Convert");
  CEditItem* cube = scene.GetSelectedItem();
  ASSERT_NE(cube, nullptr);
  std::unique_ptr<CEditItem> reference(cube->ConvertToDynaMesh());
  const int32_t faces = CEditPure::GetMesh(reference.get())->FaceCount();
  // The status note is global and outlives an action. Clearing it first makes sure that a text
  // found later comes from the command under test.
  AppService::ClearStatusNote();
  RunCommand("REFINE");
  CEditAction* item = SelectedAction();
  ASSERT_NE(item, nullptr);
  // Both values must report the same starting count. The second refinement therefore starts again
  // from the cube and does not build on the result of the first.
  for (float by : {0.5f, 0.99f}) {
    SCOPED_TRACE(by);
    AppService::ClearStatusNote();
    commands->Find("PARAM_Refine By")->FloatValue(by, false);
    ASSERT_EQ(item->results.size(), 1u);
    const int32_t now = CEditPure::GetMesh(item->results[0])->FaceCount();
    EXPECT_GT(now, faces);
    EXPECT_NE(AppService::CurrentStatusNote().find(std::to_string(faces) + " triangles became " + std::to_string(now)),
              std::string::npos)
        << AppService::CurrentStatusNote();
  }

  // The flat case starts from an empty scene. Neither cube nor item is used after this point.
  scene.DeleteAllItems();
  CEditQuad* sheet = Add(NewColumn(8, 4));
  Select({sheet});
  AppService::ClearStatusNote();
  RunCommand("REFINE");
  EXPECT_NE(AppService::CurrentStatusNote().find("Refine: no edge lies across a bend"), std::string::npos)
      << AppService::CurrentStatusNote();
}

TEST_F(ActionKinds, InstancesArePickedWhereTheyAreDrawn) {
  CEditQuad* sheet = Add(NewActionSheet(0, 0.5f));
  Select({sheet});
  RunCommand("DUPLICATE_PROXY");
  CEditAction* proxy = SelectedAction();
  D3DXMATRIX m = Move(5, 0, 0);
  proxy->params.ExchangeMatrix(proxy->GetParamDefs(), "Transform", m, false);
  float marker = 0, t = 0;
  // The ray starts at z = -3 and runs along +z, so it meets the moved sheet in the plane z = 0 at
  // distance 3. No Rebuild follows the change of the matrix, so the pick has to work with the
  // value as stored.
  proxy->PickMeshDistance(SRay(CVec3(5, 0, -3), CVec3(0, 0, 1)), marker, t);
  EXPECT_NEAR(t, 3.0f, 1e-4f);
  // t still holds 3 from the first pick. The check below passes only if a miss overwrites it with
  // its own very large value.
  proxy->PickMeshDistance(SRay(CVec3(0, 0, -3), CVec3(0, 0, 1)), marker, t);
  EXPECT_GE(t, 1e13f);  // the input's own place shows nothing of the proxy
}

// The guides a selected deformer adds to the frame's overlay: its bent cage
// and the box of its "Location" gizmo.
TEST_F(ActionKinds, ASelectedDeformerDrawsItsCageAndGizmo) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("BEND");
  CEditAction* item = SelectedAction();
  // The batch is shared by the whole program and DrawOverlay only adds to it. It is cleared before
  // each count, and once more at the end so that no lines are left for later tests.
  COverlayBatch::Clear();
  item->DrawOverlay(item);
  int cage = 0, gizmo = 0;
  const OverlayVertex* v = COverlayBatch::LineVertices();
  // The cage is bent like the mesh: its corner (0.5, 1, 0.5) lands at
  // (R, R - 0.5, 0.5).
  const float r = 2 / kPi;
  // The bend turns about (R, 0) with R = 2 / pi. A point at x = 0.5 lies 0.5 nearer to that
  // centre, so after the quarter turn it stands R - 0.5, about 0.137, above it.
  bool bentCorner = false;
  // Two vertices make one line, so the loop goes in pairs and takes the colour from the first of
  // them. The corner may be at either end, which is why both are compared.
  for (int i = 0; i < COverlayBatch::LineVertexCount(); i += 2) {
    if (v[i].colour == 0xFF448800u) {
      ++cage;
      for (int k = 0; k < 2; ++k)
        bentCorner |= std::fabs(v[i + k].x - r) < 1e-4f && std::fabs(v[i + k].y - (r - 0.5f)) < 1e-4f &&
                      std::fabs(v[i + k].z - 0.5f) < 1e-4f;
    }
    if (v[i].colour == 0xFFFF4400u) ++gizmo;
  }
  // A box has 12 edges. The cage draws each in 32 pieces so that it can follow the bend, and the
  // gizmo's box is straight and needs one line per edge.
  EXPECT_EQ(cage, 12 * 32);
  EXPECT_EQ(gizmo, 12);
  EXPECT_TRUE(bentCorner);
  // Not selected: no cage.
  scene.SelectOnly(nullptr);
  COverlayBatch::Clear();
  item->DrawOverlay(item);
  cage = 0;
  for (int i = 0; i < COverlayBatch::LineVertexCount(); i += 2) cage += v[i].colour == 0xFF448800u;
  EXPECT_EQ(cage, 0);
  COverlayBatch::Clear();
}

namespace {

// A sheet of nx x ny quads over x -0.5 .. 0.5, y 0 .. 4 in the plane z = 0.
CEditQuad* NewGrid(int nx, int ny) {
  // The caller takes over the new item. The tests hand it straight to Add.
  auto* item = new CEditQuad();
  QuadMesh& m = *item->GetQuadMesh();
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) m.AddPoint(CVec3(-0.5f + float(i) / float(nx), 4.f * float(j) / float(ny), 0));
  m.ResetUVPoints();
  m.m_Faces.SetSize(nx * ny);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Points lie in rows of nx + 1, so d, the point above a, is nx + 1 further on. With nx = 8
      // the first face is 0, 1, 10, 9, which runs counterclockwise seen from +z.
      const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
      m.m_Faces[j * nx + i].SetQuad(a, b, c, d, a, b, c, d);
    }
  // The points and faces were written straight into the mesh, so the item is rebuilt once before
  // anyone uses it.
  item->Rebuild(item, true);
  return item;
}

// The slices' edge smoothing and relaxing off, so the cut stays where it is made.
void PlainCuts(AppCommands& commands) {
  // Execute toggles, so this turns the two options off only while they are still on. Calling it
  // twice for the same item would turn them on again. The controls act on the selected item, so
  // the action must be selected first.
  commands.Find("PARAM_Smooth Edge")->Execute();
  commands.Find("PARAM_Relax Nearby")->Execute();
}

float DistanceToSegments(const std::vector<CVec3>& line, const CVec3& p, bool closed) {
  float best = 1e9f;
  const size_t n = line.size();
  // A closed line has a last segment back to its first point, an open one stops a segment earlier.
  // Adding 1 to i instead of taking 1 from n keeps the unsigned arithmetic right for an empty
  // line, which returns 1e9.
  for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
    const CVec3 a = line[i], b = line[(i + 1) % n];
    const CVec3 ab = b - a;
    // t is the foot of the perpendicular as a share of the segment, held to its ends. For the open
    // line from y = 0.7 to 3.3 and the point (0.3, 2, 0), t is 0.5 and the distance 0.3.
    // Neighbouring points must differ, or the division is by zero.
    const float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.f, 1.f);
    best = std::min(best, (a + ab * t - p).Length());
  }
  return best;
}

}  // namespace

// Every mesh command changes the mesh as its kind says: new vertices along
// the cut, the extrusion's offset, a finer mesh, a mesh pulled onto the
// rails. Each check finds nothing on the plain conversion of the input.
TEST_F(ActionKinds, EachMeshCommandChangesTheMesh) {
  // The extrusion goes along the main camera's view: here +z.
  CEditor editor;
  SCamera& camera = editor.MainCamera();
  camera.eye = CVec3(0, 0, -20);
  camera.lookAt = CVec3(0, 0, 0);
  camera.up = CVec3(0, 1, 0);
  // The outline avoids the grid on purpose. Grid points are 0.125 apart in x and 0.25 apart in y,
  // so none has x = 0.2 or y = 1.3, and vertices found on the outline must come from the cut.
  const std::vector<CVec3> square = {{-0.2f, 1.3f, 0}, {0.2f, 1.3f, 0}, {0.2f, 2.7f, 0}, {-0.2f, 2.7f, 0}};
  const std::vector<CVec3> spine = {{0, 0.7f, 0}, {0, 3.3f, 0}};
  using Points = std::vector<CVec3>;
  auto countWhere = [](const Points& p, const std::function<bool(const CVec3&)>& f) {
    return (int)std::count_if(p.begin(), p.end(), f);
  };
  // The grid of 8 x 16 quads has 9 x 17 = 153 points.
  constexpr int kPoints = 9 * 17;
  struct Row {
    const char* command;
    const char* chosen;  // a type picked in the chooser afterwards, or none
    std::vector<Points> curves;
    std::function<void()> values;
    // Counts the vertices that show the effect. It must give 0 for the plain conversion and more
    // than 0 for the result, so each row proves its own measure before it is used.
    std::function<int(const Points&)> changed;
  };
  const Row rows[] = {
      {"SLICE_CURVE", nullptr, {square}, [&] { PlainCuts(*commands); },
       [&](const Points& p) {
         return countWhere(p, [&](const CVec3& v) { return DistanceToSegments(square, v, true) < 1e-3f; });
       }},
      {"SLICE_CURVE", "Slice Near Curve", {spine},
       [&] {
         PlainCuts(*commands);
         float radius = 0.3f;
         commands->Find("PARAM_Radius")->FloatValue(radius, false);
       },
       [&](const Points& p) {
         return countWhere(p, [&](const CVec3& v) { return std::fabs(DistanceToSegments(spine, v, false) - 0.3f) < 1e-3f; });
       }},
      {"EXTRUDE", nullptr, {}, nullptr,
       [&](const Points& p) { return countWhere(p, [](const CVec3& v) { return std::fabs(v.z) > 0.05f; }); }},
      {"REFINE", nullptr, {},
       [&] {
         float by = 0.5f;
         // The sheet is flat, and refining by angle finds no bend to split there. By length there
         // are edges to work on.
         int32_t method = 1;  // by length
         commands->Find("PARAM_Refine Method")->IntValue(method, false);
         commands->Find("PARAM_Refine By")->FloatValue(by, false);
       },
       [](const Points& p) { return (int)p.size() - kPoints; }},
      {"FIT_TO_RAILS", nullptr, {{{0, 0, 0}, {0, 4, 0}}, {{0, 0, 1}, {0, 4, 1}}}, nullptr,
       [&](const Points& p) { return countWhere(p, [](const CVec3& v) { return std::fabs(v.z) > 0.5f; }); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chosen ? row.chosen : row.command);
    scene.DeleteAllItems();
    CEditQuad* grid = Add(NewGrid(8, 16));
    // The middle of the sheet masked, for the extrusion.
    QuadMesh* m = grid->GetQuadMesh();
    m->m_MaskActive = 1;
    for (int32_t i = 0; i < m->VertexCount(); ++i) {
      // The grid rows from y = 1.25 to 2.75 get the full mask, seven rows of points, and the rest
      // get none.
      const float y = m->Vertex(i)->pos.y;
      m->Vertex(i)->mask = y > 1.2f && y < 2.8f ? 1.f : 0.f;
    }
    std::unique_ptr<CEditItem> plain(grid->ConvertToDynaMesh());
    Points before;
    for (int32_t i = 0; i < CEditPure::GetMesh(plain.get())->VertexCount(); ++i)
      before.push_back(CEditPure::GetMesh(plain.get())->Vertex(i)->pos);
    ASSERT_EQ(before.size(), (size_t)kPoints);
    // Without this a measure that already matches the input would let the row pass even if the
    // command did nothing.
    EXPECT_EQ(row.changed(before), 0);
    Select({grid});
    RunCommand(row.command);
    CEditAction* item = SelectedAction();
    ASSERT_NE(item, nullptr);
    if (row.chosen) {
      const std::vector<Action*>& list = CActionRegistry::Instance().plain;
      // The position is looked up by name. If the name is missing, the position is the length of
      // the list, and the check of typeName below stops the test.
      int32_t choice = (int32_t)(std::find_if(list.begin(), list.end(),
                                              [&](Action* a) { return a->typeName == row.chosen; }) -
                                 list.begin());
      commands->Find("ACTION_CHOICE")->IntValue(choice, false);
      ASSERT_EQ(item->GetAction()->typeName, row.chosen);
    }
    for (const Points& curve : row.curves) AddCurve(item, curve);
    // The order matters: the curves belong to the item the command has just made, and the values
    // go through panel controls, which act on the selected item. Rows without values hold an empty
    // function, hence the test before the call.
    item->Rebuild(item, true);
    if (row.values) row.values();
    EXPECT_GT(row.changed(ResultPoints(item)), 0);
  }
}

// "Slice Child Mesh" on an item with a mesh parented to it: the child cuts
// the item although the action takes the item out of the scene.
TEST_F(ActionKinds, SliceChildMeshCutsByTheItemsChildren) {
  CEditQuad* column = Add(NewGrid(8, 16));
  auto* box = Add(new CEditQuad());
  QuadMesh& m = *box->GetQuadMesh();
  // The bits of k choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 6 is (-1, 2.7,
  // 1). The box is wider than the sheet, so it can cut it only along y = 1.3 and y = 2.7.
  for (int k = 0; k < 8; ++k) m.AddPoint(CVec3(k & 1 ? 1.f : -1.f, k & 2 ? 2.7f : 1.3f, k & 4 ? 1.f : -1.f));
  m.ResetUVPoints();
  // Each face is listed counterclockwise seen from outside the box, so that the normals point
  // outward.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  m.m_Faces.SetSize(6);
  for (int f = 0; f < 6; ++f) {
    const int* q = quads[f];
    m.m_Faces[f].SetQuad(q[0], q[1], q[2], q[3], q[0], q[1], q[2], q[3]);
  }
  box->Rebuild(box, true);
  // The link goes by id and has to be there before the command runs, because the command looks for
  // the children of the selected item.
  box->group.SetParentId(column->GetId());
  Select({column});
  RunCommand("SLICE_CHILD_MESH");
  CEditAction* item = SelectedAction();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetAction()->typeName, "Slice Mesh");
  PlainCuts(*commands);
  const std::vector<CVec3> p = ResultPoints(item);
  const int onTheBox = (int)std::count_if(p.begin(), p.end(), [](const CVec3& v) {
    return std::fabs(v.y - 1.3f) < 1e-3f || std::fabs(v.y - 2.7f) < 1e-3f;
  });
  EXPECT_GT(onTheBox, 0);
  // Without the child nothing is cut.
  scene.DeleteItemById(box->GetId());
  // The rebuild looks for the children again, so the deleted box no longer cuts. box and m must
  // not be used from here on.
  item->Rebuild(item, true);
  const std::vector<CVec3> q = ResultPoints(item);
  EXPECT_EQ(std::count_if(q.begin(), q.end(),
                          [](const CVec3& v) { return std::fabs(v.y - 1.3f) < 1e-3f || std::fabs(v.y - 2.7f) < 1e-3f; }),
            0);
}
