// The voxel merges through the scene's own wiring: the item commands
// "Mesh:SMerge", "QMerge", "SSub" and "SAnd" on the bus, the closed meshes
// they add, their volumes against the exact ones, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>

#include "SolidTestSupport.h"
#include "app/CUPDialog.h"
#include "panels/AppCommands.h"
#include "mesh/QuadMesh.h"
#include "tests/mesh/QuadMeshHash.h"
#include "procedural/CEditSolid.h"
#include "tests/exchange/MiscTestSupport.h"

namespace {

float SphereSdf(const CVec3& p, const CVec3& c, float r) { return (p - c).Length() - r; }

float BoxSdf(const CVec3& p, const CVec3& lo, const CVec3& hi) {
  const CVec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
  const CVec3 q(std::fabs(p.x - c.x) - h.x, std::fabs(p.y - c.y) - h.y, std::fabs(p.z - c.z) - h.z);
  const CVec3 outside(std::max(q.x, 0.f), std::max(q.y, 0.f), std::max(q.z, 0.f));
  return outside.Length() + std::min(std::max({q.x, q.y, q.z}), 0.f);
}

class VoxelMerge : public MiscFixture {
 protected:
  VoxelMerge() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    CEditQuad::RegisterItemClasses();
    SolidCellSize() = 0.05f;
  }
  ~VoxelMerge() override {
    SolidCellSize() = 0.02f;
    CDialog::ClearQueuedDrivers();
  }
  template <class T>
  T* AddItem(T* item, int32_t id) {
    item->group.SetId(id);
    item->properties.name = "Item" + std::to_string(id);
    scene.AppendItem(item);
    return item;
  }
  // b selected, then a: a is the selected object, b its child.
  void SelectBoth(CEditItem* a, CEditItem* b) {
    scene.SelectOnly(b);
    scene.AddToSelection(a);
  }
  // The bus line, with the standard error it printed (message boxes).
  std::string Run(const std::string& line) {
    testing::internal::CaptureStderr();
    Send(line);
    return testing::internal::GetCapturedStderr();
  }
  CEditItem* Last() { return scene.items.back(); }
  // The sign a closed surface gets through the quad conversion.
  double ReferenceSign() {
    std::unique_ptr<TriangleItem> sphere(MakeSphere(CVec3(0, 0, 0), 1));
    std::unique_ptr<CEditItem> quad(sphere->ConvertToQuadMesh());
    return SignedVolume(Export(quad.get())) > 0 ? 1 : -1;
  }
};

struct BooleanCase {
  const char* name;
  bool boxSecond;     // else a second sphere
  const char* command;
  int kind;           // 0 union, 1 a minus b, 2 a and b
};

class VoxelBoolean : public VoxelMerge, public ::testing::WithParamInterface<BooleanCase> {};

TEST_P(VoxelBoolean, GivesAClosedMeshOfTheRightVolumeNearTheTrueSurface) {
  const BooleanCase& c = GetParam();
  const CVec3 centre(0.1f, -0.05f, 0.02f);
  const float radius = 1.0f;
  const CVec3 other(0.9f, 0.3f, -0.2f), lo(0.3f, -0.7f, -0.6f), hi(1.5f, 0.8f, 0.9f);
  auto* a = AddItem(MakeSphere(centre, radius), 1);
  CEditItem* b = c.boxSecond ? static_cast<CEditItem*>(AddItem(MakeBox(lo, hi), 2))
                             : AddItem(MakeSphere(other, 0.8f), 2);
  auto sdfA = [&](const CVec3& p) { return SphereSdf(p, centre, radius); };
  auto sdfB = [&](const CVec3& p) { return c.boxSecond ? BoxSdf(p, lo, hi) : SphereSdf(p, other, 0.8f); };
  auto sdf = [&](const CVec3& p) {
    if (c.kind == 0) return std::min(sdfA(p), sdfB(p));
    if (c.kind == 1) return std::max(sdfA(p), -sdfB(p));
    return std::max(sdfA(p), sdfB(p));
  };
  SelectBoth(a, b);
  Run(std::string("!?SelectedObject:Mesh:") + c.command);
  ASSERT_EQ(scene.items.size(), 3u);
  CEditItem* result = Last();
  ASSERT_NE(result->AsQuad(), nullptr);
  EXPECT_EQ(result->GetId(), 3);
  EXPECT_EQ(scene.GetSelectedItem(), result);
  // The sources stay as they were.
  EXPECT_EQ(scene.items.front(), a);

  const ExportedMesh mesh = Export(result);
  ASSERT_GT(mesh.triangles.size(), 0u);
  EXPECT_EQ(UnmatchedEdges(mesh), 0);
  const double volume = SignedVolume(mesh) * ReferenceSign();
  const double exact = SampledVolume([&](const CVec3& p) { return sdf(p) <= 0; }, CVec3(-1.2f, -1.2f, -1.2f),
                                     CVec3(1.8f, 1.2f, 1.2f), 200);
  EXPECT_GT(volume, 0);
  EXPECT_NEAR(volume / exact, 1.0, 0.03) << volume << " against " << exact;
  float worst = 0;
  for (const CVec3& p : mesh.points) worst = std::max(worst, std::fabs(sdf(p)));
  EXPECT_LE(worst, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, VoxelBoolean,
                         ::testing::Values(BooleanCase{"SphereUnionSphere", false, "SMerge", 0},
                                           BooleanCase{"SphereMinusSphere", false, "SSub", 1},
                                           BooleanCase{"SphereAndSphere", false, "SAnd", 2},
                                           BooleanCase{"SphereUnionBox", true, "SMerge", 0},
                                           BooleanCase{"SphereMinusBox", true, "SSub", 1},
                                           BooleanCase{"SphereAndBox", true, "SAnd", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The merged mesh byte for byte (points, normals, uv points, faces), against
// what the merges gave before their passes were made faster.
struct SamenessCase {
  const char* name;
  const char* command;
  float cellSize;
  uint64_t hash;
};

class VoxelMergeSameness : public VoxelMerge, public ::testing::WithParamInterface<SamenessCase> {};

TEST_P(VoxelMergeSameness, MergedMeshIsTheSameAsBefore) {
  const SamenessCase& c = GetParam();
  SolidCellSize() = c.cellSize;
  auto* a = AddItem(MakeSphere(CVec3(0.1f, -0.05f, 0.02f), 1.0f, 96, 48), 1);
  auto* b = AddItem(MakeSphere(CVec3(0.9f, 0.3f, -0.2f), 0.8f, 96, 48), 2);
  SelectBoth(a, b);
  Run(std::string("!?SelectedObject:Mesh:") + c.command);
  ASSERT_EQ(scene.items.size(), 3u);
  ASSERT_NE(Last()->AsQuad(), nullptr);
  const QuadMesh& m = *Last()->AsQuad()->GetQuadMesh();
  EXPECT_GT(m.m_Faces.GetSize(), 1000);
  EXPECT_EQ(HashQuadMesh(m, true), c.hash) << HashQuadMesh(m, true);
}

INSTANTIATE_TEST_SUITE_P(Cases, VoxelMergeSameness,
                         ::testing::Values(SamenessCase{"Union", "SMerge", 0.05f, 11852577937048998851ull},
                                           SamenessCase{"FineUnion", "SMerge", 0.02f, 11234062852510288857ull},
                                           SamenessCase{"QuickUnion", "QMerge", 0.05f, 3896914763484640401ull},
                                           SamenessCase{"Subtraction", "SSub", 0.04f, 2952936230111725141ull}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own primitives, made and merged through the bus.
TEST_F(VoxelMerge, PrimitivesOfTheProgramMerge) {
  for (const char* kind : {"Sphere", "Cube", "Cylinder"}) {
    scene.DeleteAllItems();
    Send(std::string("!Misc:Create:") + kind);
    ASSERT_EQ(scene.items.size(), 1u) << kind;
    CEditItem* source = scene.items.front();
    const ExportedMesh input = Export(source);
    const std::string err = Run("!?SelectedObject:Mesh:SMerge");
    ASSERT_EQ(scene.items.size(), 2u) << kind << err;
    const ExportedMesh mesh = Export(Last());
    EXPECT_EQ(UnmatchedEdges(mesh), 0) << kind;
    EXPECT_NEAR(std::fabs(SignedVolume(mesh)) / std::fabs(SignedVolume(input)), 1.0, 0.06) << kind;
  }
}

TEST_F(VoxelMerge, QuickMergePutsCornersOnTheLattice) {
  auto* a = AddItem(MakeSphere(CVec3(0, 0, 0), 0.5f), 1);
  scene.SelectOnly(a);
  Run("!?SelectedObject:Mesh:QMerge");
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_TRUE(CornerAveraging());
  const ExportedMesh mesh = Export(Last());
  ASSERT_FALSE(mesh.points.empty());
  const CVec3 p0 = mesh.points[0];
  for (const CVec3& p : mesh.points)
    for (float d : {p.x - p0.x, p.y - p0.y, p.z - p0.z})
      ASSERT_NEAR(d / 0.05f, std::round(d / 0.05f), 1e-2);
  EXPECT_EQ(UnmatchedEdges(mesh), 0);
}

TEST_F(VoxelMerge, OnlyTheMergeClearsTheUndoHistory) {
  auto* a = AddItem(MakeSphere(CVec3(0, 0, 0), 0.5f), 1);
  auto* b = AddItem(MakeSphere(CVec3(0.4f, 0, 0), 0.5f), 2);
  auto hasRecords = [&] {
    for (int i = 0; i < CUndoManager::kSlots; ++i)
      if (undo.GetState(i)) return true;
    return false;
  };
  undo.SaveItemModify(a, "Edit");
  SelectBoth(a, b);
  Run("!?SelectedObject:Mesh:SSub");
  EXPECT_EQ(scene.items.size(), 3u);
  EXPECT_TRUE(hasRecords());
  SelectBoth(a, b);
  Run("!?SelectedObject:Mesh:SMerge");
  EXPECT_EQ(scene.items.size(), 4u);
  EXPECT_FALSE(hasRecords());
}

TEST_F(VoxelMerge, SeparateItemsSubtractToTheFirstAndIntersectToNothing) {
  auto* a = AddItem(MakeSphere(CVec3(0, 0, 0), 0.5f), 1);
  auto* b = AddItem(MakeBox(CVec3(2, 2, 2), CVec3(3, 3, 3)), 2);
  SelectBoth(a, b);
  Run("!?SelectedObject:Mesh:SSub");
  ASSERT_EQ(scene.items.size(), 3u);
  const double volume = std::fabs(SignedVolume(Export(Last())));
  EXPECT_NEAR(volume / (4.0 / 3.0 * M_PI * 0.125), 1.0, 0.05);
  SelectBoth(a, b);
  const std::string err = Run("!?SelectedObject:Mesh:SAnd");
  EXPECT_EQ(scene.items.size(), 3u);
  EXPECT_TRUE(err.empty()) << err;
}

TEST_F(VoxelMerge, BooleansOfVeryDifferentSizesShareOneGrid) {
  // The box alone needs a coarser grid than the sphere; both operands are
  // built on the coarser one, so the hole sits where the sphere was.
  SolidCellSize() = 0.01f;
  auto* box = AddItem(MakeBox(CVec3(-2, -2, -2), CVec3(2, 2, 2)), 1);
  auto* sphere = AddItem(MakeSphere(CVec3(0.5f, 0.3f, 0.1f), 0.6f), 2);
  SelectBoth(box, sphere);
  const std::string err = Run("!?SelectedObject:Mesh:SSub");
  const size_t said = err.find("Solid too Complex");
  ASSERT_NE(said, std::string::npos) << err;
  EXPECT_EQ(err.find("Solid too Complex", said + 1), std::string::npos) << err;  // once
  ASSERT_EQ(scene.items.size(), 3u);
  const ExportedMesh mesh = Export(Last());
  const double exact = 64.0 - 4.0 / 3.0 * M_PI * 0.216;
  EXPECT_NEAR(std::fabs(SignedVolume(mesh)) / exact, 1.0, 0.01);
  EXPECT_EQ(UnmatchedEdges(mesh), 0);
  // No point of the result lies inside the subtracted sphere.
  for (const CVec3& p : mesh.points) ASSERT_GT(SphereSdf(p, CVec3(0.5f, 0.3f, 0.1f), 0.6f), -0.05f);
}

TEST_F(VoxelMerge, AnOpenSurfaceMergesAsAShellAndEmptyInputIsRefusedWithOneMessage) {
  auto* open = AddItem(MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1)), 1);
  open->triangles.resize(open->triangles.size() - 6);  // one face missing
  scene.SelectOnly(open);
  std::string err = Run("!?SelectedObject:Mesh:SMerge");
  EXPECT_TRUE(err.empty()) << err;
  ASSERT_EQ(scene.items.size(), 2u);
  // A shell of one cell over the five faces (its corners drawn onto the
  // faces), closed all round: nothing like the filled box.
  const ExportedMesh shell = Export(Last());
  ASSERT_FALSE(shell.points.empty());
  EXPECT_EQ(UnmatchedEdges(shell), 0);
  EXPECT_LT(std::fabs(SignedVolume(shell)), 5 * 0.05);
  CVec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (const CVec3& p : shell.points) {
    lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  for (float v : {lo.x, lo.y, lo.z}) EXPECT_NEAR(v, 0, 0.06);
  for (float v : {hi.x, hi.y, hi.z}) EXPECT_NEAR(v, 1, 0.06);

  auto* empty = AddItem(new TriangleItem(), 3);
  scene.SelectOnly(empty);
  err = Run("!?SelectedObject:Mesh:SMerge");
  EXPECT_NE(err.find("no surface to merge"), std::string::npos) << err;
  EXPECT_EQ(scene.items.size(), 3u);

  // "Merge All" of nothing mergeable says so once and keeps the scene.
  scene.DeleteAllItems();
  AddItem(new TriangleItem(), 4);
  err = Run("!Misc:Merge:All");
  const size_t said = err.find("no surface to merge");
  ASSERT_NE(said, std::string::npos) << err;
  EXPECT_EQ(err.find("surface", said + 20), std::string::npos) << err;
  EXPECT_EQ(scene.items.size(), 1u);

  // Merge All of the open box alone: the shell replaces it, without a word.
  scene.DeleteAllItems();
  auto* again = AddItem(MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1)), 5);
  again->triangles.resize(again->triangles.size() - 6);
  err = Run("!Misc:Merge:All");
  EXPECT_TRUE(err.empty()) << err;
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_NE(scene.items.front()->AsQuad(), nullptr);

  // A surface that passes through itself still has one inside: the merge
  // gives the union of its parts.
  scene.DeleteAllItems();
  auto* crossed = AddItem(MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1)), 6);
  std::unique_ptr<TriangleItem> second(MakeBox(CVec3(0.5f, 0.5f, 0.5f), CVec3(1.5f, 1.5f, 1.5f)));
  for (uint32_t t : second->triangles) crossed->triangles.push_back(t + 8);
  crossed->positions.insert(crossed->positions.end(), second->positions.begin(), second->positions.end());
  scene.SelectOnly(crossed);
  err = Run("!?SelectedObject:Mesh:SMerge");
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_NEAR(std::fabs(SignedVolume(Export(Last()))) / (2 - 0.125), 1.0, 0.03);
}

// A long thin item at the default cell size: few triangles, but much
// surface, so the merge shows its progress; the result is the box, and
// Cancel leaves the scene as it was.
TEST_F(VoxelMerge, ALongThinItemMergesAtTheDefaultCellSizeWithProgressAndCancel) {
  SolidCellSize() = 0.02f;
  auto* bar = AddItem(MakeBox(CVec3(-50, 0, 0), CVec3(50, 0.2f, 0.2f)), 1);
  scene.SelectOnly(bar);
  std::string err = Run("!?SelectedObject:Mesh:SMerge");
  EXPECT_NE(err.find("Voxel Merge"), std::string::npos) << err;  // the dialog, headless
  EXPECT_EQ(err.find("Complex"), std::string::npos) << err;
  ASSERT_EQ(scene.items.size(), 2u);
  const ExportedMesh mesh = Export(Last());
  EXPECT_EQ(UnmatchedEdges(mesh), 0);
  EXPECT_NEAR(std::fabs(SignedVolume(mesh)) / 4.0, 1.0, 0.05);

  scene.SelectOnly(bar);
  std::atomic<bool> pressed{false}, done{false};
  std::thread user([&] {
    while (!pressed && !done) {
      if (CUPDialog* dialog = CUPDialog::Active()) {
        dialog->PostAbort();
        pressed = true;
      }
      std::this_thread::yield();
    }
  });
  err = Run("!?SelectedObject:Mesh:SMerge");
  done = true;
  user.join();
  EXPECT_TRUE(pressed) << err;
  EXPECT_EQ(scene.items.size(), 2u) << "nothing added";
}

// Merges beyond the quick size run on the progress dialog; its Cancel ends
// them with nothing added and nothing said.
TEST_F(VoxelMerge, ALongMergeShowsProgressAndCancelLeavesTheSceneAsItWas) {
  SolidCellSize() = 0.01f;
  auto* sphere = AddItem(MakeSphere(CVec3(0, 0, 0), 1), 1);
  scene.SelectOnly(sphere);
  std::string err = Run("!?SelectedObject:Mesh:SMerge");
  EXPECT_NE(err.find("Voxel Merge"), std::string::npos) << err;  // the dialog, headless
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_NEAR(std::fabs(SignedVolume(Export(Last()))) / (4.0 / 3.0 * M_PI), 1.0, 0.03);

  scene.SelectOnly(sphere);
  std::atomic<bool> pressed{false}, done{false};
  std::thread user([&] {
    while (!pressed && !done) {
      if (CUPDialog* dialog = CUPDialog::Active()) {
        dialog->PostAbort();  // as the Cancel button does
        pressed = true;
      }
      std::this_thread::yield();
    }
  });
  err = Run("!?SelectedObject:Mesh:SMerge");
  done = true;
  user.join();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(err.find("surface"), std::string::npos) << err;
  EXPECT_EQ(err.find("memory"), std::string::npos) << err;
}

// The menu command takes the sources away for the merged mesh; one undo
// brings the sources back and takes the merged mesh away.
TEST_F(VoxelMerge, UndoingTheGroupMergeGivesBackTheSourcesAlone) {
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  auto* a = AddItem(MakeSphere(CVec3(0, 0, 0), 0.5f), 1);
  auto* b = AddItem(MakeSphere(CVec3(0.4f, 0, 0), 0.5f), 2);
  SelectBoth(a, b);
  for (const char* id : {"VOXEL_MERGE_GROUP", "VOXEL_SUBTRACT_CHILDREN"}) {
    SCOPED_TRACE(id);
    testing::internal::CaptureStderr();
    commands.Find(id)->Execute();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(scene.items.size(), 1u);
    ASSERT_NE(scene.items.front()->AsQuad(), nullptr);
    undo.Undo();
    ASSERT_EQ(scene.items.size(), 2u);
    std::vector<int32_t> ids;
    for (CEditItem* item : scene.items) ids.push_back(item->GetId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
    for (CEditItem* item : scene.items) EXPECT_EQ(item->AsQuad(), nullptr);
    SelectBoth(scene.FindItemById(1), scene.FindItemById(2));
  }
}

TEST_F(VoxelMerge, ConvertToSolidGivesASolidItemOfThePointCloud) {
  auto* a = AddItem(MakeSphere(CVec3(1, 2, 3), 0.5f), 1);
  std::unique_ptr<CEditItem> item(a->ConvertToSolid());
  auto* solid = dynamic_cast<CEditSolid*>(item.get());
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->GetTypeName(), "Solid");
  EXPECT_NEAR(solid->boundsMin.x, 0.5f, 0.05f);
  EXPECT_NEAR(solid->boundsMax.z, 3.5f, 0.05f);
  // A copy carries the grid.
  std::unique_ptr<CEditItem> copy(solid->Clone());
  EXPECT_EQ(static_cast<CEditSolid*>(copy.get())->GetSolid()->entries.size(), solid->GetSolid()->entries.size());
  EXPECT_EQ(copy->GetTriangleCount(), solid->GetTriangleCount());
}

TEST(TurningFrame, TurnsAtInnerPoints) {
  PolylineTurningFrame frame;
  frame.Build({CVec3(0, 0, 0)});
  EXPECT_TRUE(frame.turns.empty());
  frame.Build({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 2, 0), CVec3(1, 3, 0)});
  ASSERT_EQ(frame.turns.size(), 4u);
  EXPECT_EQ(frame.turns[0], CVec3(0, 0, 0));
  EXPECT_NEAR(frame.turns[1].z, M_PI / 2, 1e-6);  // a left turn about +z
  EXPECT_EQ(frame.turns[2], CVec3(0, 0, 0));      // straight on
  EXPECT_EQ(frame.turns[3], CVec3(0, 0, 0));
  EXPECT_EQ(frame.direction, CVec3(1, 0, 0));
}

TEST_F(VoxelMerge, TheCellSizeDialogSetsPresetsAndRefusesNonsense) {
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  AppControl* properties = commands.Find("VOXEL_MERGE_PROPERTIES");
  ASSERT_NE(properties, nullptr);
  CDialog::QueueDriver([](CDialog& dialog) {
    EXPECT_EQ(dialog.GetDlgItemText(DialogSolid::IDC_CELL_SIZE), "0.05");
    dialog.UserClicks(DialogSolid::IDC_ROUGH);
    EXPECT_EQ(dialog.GetDlgItemText(DialogSolid::IDC_CELL_SIZE), "0.08");
    EXPECT_TRUE(dialog.IsOpen());
    // Left open, the dialog is closed as by its close box.
  });
  properties->Execute();
  EXPECT_FLOAT_EQ(SolidCellSize(), 0.08f);
  for (const char* text : {"0", "-1", "200000", "fine"}) {
    CDialog::QueueDriver([&](CDialog& dialog) {
      dialog.UserTypes(DialogSolid::IDC_CELL_SIZE, text);
      testing::internal::CaptureStderr();
      dialog.UserClicks(IDOK);
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(dialog.IsOpen()) << text;
    });
    properties->Execute();
    EXPECT_FLOAT_EQ(SolidCellSize(), 0.08f) << text;
  }
  CDialog::QueueDriver([](CDialog& dialog) {
    dialog.UserClicks(DialogSolid::IDC_FINE);
    dialog.UserTypes(DialogSolid::IDC_CELL_SIZE, "0.03");
    dialog.UserClicks(IDOK);
  });
  properties->Execute();
  EXPECT_FLOAT_EQ(SolidCellSize(), 0.03f);
}

}  // namespace
