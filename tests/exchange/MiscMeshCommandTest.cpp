// The mesh and adaptive-mesh commands through the bus: conversions, join,
// weld and cut, reduction, the merge of everything visible, fitting a
// primitive to its picture and the polygon-mesh operations.
#include "app/CTextureLibrary.h"
#include "curves/CEditPrimitive.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

// Sends mesh commands as text lines through the router and checks the items, selection and undo
// count they leave behind. MakeBox and MakeLathe select what they make, so the next command acts
// on that item unless a test selects otherwise. Where a command must do nothing, the scene is
// written out as bytes before and after and the two are compared. Face direction is judged by the
// signed volume, which is positive when triangles face outward.
class MiscMeshCommandTest : public MiscSceneFixture {};

TEST_F(MiscMeshCommandTest, ConvertReplacesInPlaceKeepingNameIdAndParentAndLeavesAMeshAlone) {
  Add<CEditNode>(1, -1, "Group");
  CEditItem* lathe = MakeLathe();
  lathe->group.SetParentId(1);
  lathe->properties.name = "Vase";
  const int32_t id = lathe->GetId();
  // The parent id was written straight into the item, so the tree is rebuilt before a command can
  // rely on the new parentage.
  misc.RebuildSceneTree();
  scene.SelectOnly(lathe);
  Send("!Misc:Mesh:Convert");
  CEditItem* quad = scene.GetSelectedItem();
  ASSERT_NE(quad, nullptr);
  ASSERT_NE(quad->AsQuad(), nullptr);
  EXPECT_EQ(quad->GetId(), id);
  EXPECT_EQ(quad->properties.name, "Vase");
  EXPECT_EQ(quad->group.GetParentId(), 1);
  // The group holds slot 0, so slot 1 shows that the mesh took over the lathe's own place in the
  // list.
  EXPECT_EQ(scene.items[1], quad);
  // Taken after the first conversion, so a second one that merely swapped in an equal mesh would
  // show up as an extra undo record or a new pointer.
  const int undoCount = undo.GetCount();
  Send("!Misc:Mesh:Convert");
  EXPECT_EQ(scene.GetSelectedItem(), quad);
  EXPECT_EQ(undo.GetCount(), undoCount);
}

TEST_F(MiscMeshCommandTest, JoinOfOneItemGivesAWhiteMeshWithANewId) {
  CEditQuad* box = MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  box->SetColourArgb(0xFF102030);
  const int32_t id = box->GetId();
  Send("!Misc:Mesh:Join");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditItem* joined = scene.items[0];
  EXPECT_NE(joined->GetId(), id);
  EXPECT_NE(joined->AsQuad(), nullptr);
  EXPECT_EQ(joined->GetColourArgb(), 0xFFFFFFFFu);
  // Six box faces of two triangles each; joining a single item must neither drop nor double any.
  EXPECT_EQ(joined->GetTriangleCount(), 12);
  EXPECT_EQ(scene.GetSelectedItem(), joined);
}

TEST_F(MiscMeshCommandTest, JoinOfTwoItemsHoldsBothSurfaces) {
  CEditQuad* a = MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  CEditQuad* b = MakeBox(CVec3(3, 0, 0), CVec3(4, 1, 1));
  scene.SelectOnly(a);
  scene.AddToSelection(b);
  Send("!Misc:Mesh:Join");
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0]->GetTriangleCount(), 24);
  // Each unit box encloses 1, so the joined mesh must enclose 2. The reference box made here also
  // enters the scene, which is why the item count is checked earlier.
  EXPECT_NEAR(SignedVolume(scene.items[0]), 2 * SignedVolume(MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1))), 1e-4);
}

TEST_F(MiscMeshCommandTest, WeldToParentNeedsAParentAndLeavesOneAdaptiveMeshInTheParentsPlace) {
  CEditQuad* parent = MakeBox(CVec3(0, 0, 0), CVec3(2, 2, 2), "Body");
  CEditQuad* child = MakeBox(CVec3(1, 1, 1), CVec3(3, 3, 3), "Arm");
  const int32_t parentId = parent->GetId();
  // The arm was made last, so it is the selected item, and it has no parent yet.
  const std::vector<uint8_t> before = SceneBytes();
  Send("!Misc:Mesh:WeldToParent");  // a top-level item: nothing
  EXPECT_EQ(SceneBytes(), before);
  EXPECT_EQ(undo.GetCount(), 0);

  child->group.SetParentId(parentId);
  misc.RebuildSceneTree();
  scene.SelectOnly(child);
  Send("!Misc:Mesh:WeldToParent");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditItem* welded = scene.items[0];
  EXPECT_NE(welded->AsDyna(), nullptr);
  // The result carries the parent's id and name, so references to the body by id still find it,
  // while the arm disappears as a separate item.
  EXPECT_EQ(welded->GetId(), parentId);
  EXPECT_EQ(welded->properties.name, "Body");
  EXPECT_EQ(scene.GetSelectedItem(), welded);
  // One undo step brings both back.
  Send("!Misc:Edit:Undo");
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(scene.items[0]->properties.name, "Body");
  EXPECT_EQ(scene.items[1]->properties.name, "Arm");
}

TEST_F(MiscMeshCommandTest, CutFromParentNeedsAParent) {
  MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  const std::vector<uint8_t> before = SceneBytes();
  Send("!Misc:Mesh:CutFromParent");
  EXPECT_EQ(SceneBytes(), before);
  EXPECT_EQ(undo.GetCount(), 0);
}

TEST_F(MiscMeshCommandTest, DynaReduceTurnsALatheIntoAnAdaptiveMeshAndReducesIt) {
  CEditItem* lathe = MakeLathe();
  const int32_t id = lathe->GetId();
  Send("!Misc:Dyna:Convert");
  // The unreduced triangle count is the yardstick for the reduction. The conversion is then undone
  // so that the reduction has to start from a lathe and do the conversion itself.
  const int full = scene.GetSelectedItem()->GetTriangleCount();
  Send("!Misc:Edit:Undo");
  ASSERT_EQ(scene.GetSelectedItem()->AsDyna(), nullptr);
  Send("!Misc:DynaReduce:50");
  // Read from the selection again, because the conversion puts an adaptive mesh where the lathe
  // was; only the id carries over.
  CEditItem* reduced = scene.GetSelectedItem();
  ASSERT_NE(reduced->AsDyna(), nullptr);
  EXPECT_EQ(reduced->GetId(), id);
  EXPECT_GT(reduced->GetTriangleCount(), 0);
  EXPECT_LT(reduced->GetTriangleCount(), full);
}

TEST_F(MiscMeshCommandTest, BadReductionsAreRefusedAndChangeNothing) {
  MakeLathe();
  const std::vector<uint8_t> before = SceneBytes();
  // One value just above the range, one below it, one that is no number and one that is missing.
  for (const char* line : {"!Misc:DynaReduce:101", "!Misc:DynaReduce:-5", "!Misc:DynaReduce:abc", "!Misc:DynaReduce:"})
    Send(line);
  EXPECT_EQ(SceneBytes(), before);
  EXPECT_EQ(undo.GetCount(), 1);  // only the lathe's creation
}

// A merge that gives no surface must not cost the user the items.
TEST_F(MiscMeshCommandTest, MergeAllKeepsEveryItemWhenTheMergeFails) {
  // Two empty mesh items: nothing to merge.
  Send("!Misc:Create:QMesh");
  Send("!Misc:Create:QMesh");
  // Both creations are counted already, so a failed merge that still left a record behind would
  // raise the number.
  const int records = undo.GetCount();
  const std::vector<uint8_t> before = SceneBytes();
  // Capture has to begin before the command runs, since the failure is reported on the error
  // stream.
  testing::internal::CaptureStderr();
  Send("!Misc:Merge:All");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no surface"), std::string::npos) << err;
  EXPECT_EQ(SceneBytes(), before);
  EXPECT_EQ(undo.GetCount(), records);
}

TEST_F(MiscMeshCommandTest, MergeAllReplacesTheVisibleItemsByTheMergedMesh) {
  MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  CEditQuad* hidden = MakeBox(CVec3(3, 0, 0), CVec3(4, 1, 1), "Hidden");
  hidden->SetFlag(kItemHidden, true);
  MakeBox(CVec3(6, 0, 0), CVec3(7, 1, 1));
  CEditQuad::RegisterItemClasses();
  Send("!Misc:Merge:All");
  // Two visible boxes become one mesh and the hidden box stays: 3 - 2 + 1 = 2. The hidden one
  // moves up to slot 0 as the same object, and the merged mesh follows it.
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(scene.items[0], hidden);
  EXPECT_EQ(scene.GetSelectedItem(), scene.items[1]);
  EXPECT_EQ(probe.Redraw(), 7u);
  Send("!Misc:Edit:Undo");
  EXPECT_EQ(scene.items.size(), 3u);
}

TEST_F(MiscMeshCommandTest, FitImageSizesACubeToItsPicture) {
  Send("!Misc:Create:Cube");
  CEditItem* cube = scene.GetSelectedItem();
  ASSERT_NE(dynamic_cast<CEditPrimitive*>(cube), nullptr);
  CTextureLibrary& library = GetTextureLibrary();
  const int slot = CTextureLibrary::kSlots - 1;
  library.imageInfos[slot].Width = 512;
  library.imageInfos[slot].Height = 256;
  cube->material.textureSlots[3] = slot;
  // Parameter 14 is the side the others are scaled from: 1 * 512 / 256 gives 2 for parameters 13
  // and 15.
  cube->properties.SetParam(14, 1);
  Send("!Misc:Fit:Img");
  EXPECT_FLOAT_EQ(cube->properties.GetParam(13), 2);
  EXPECT_FLOAT_EQ(cube->properties.GetParam(15), 2);
  // A zeroed entry has no width or height and so counts as no picture. It also takes the made-up
  // size out of the shared library again.
  library.imageInfos[slot] = D3DXIMAGE_INFO{};
  // Without a picture nothing changes.
  cube->properties.SetParam(13, 7);
  Send("!Misc:Fit:Img");
  EXPECT_FLOAT_EQ(cube->properties.GetParam(13), 7);
}

TEST_F(MiscMeshCommandTest, ReverseTurnsTheFacesOfTheSelectedMesh) {
  CEditQuad* box = MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  const double volume = SignedVolume(box);
  Send("!Misc:Mesh:Reverse");
  // Turning the winding leaves the shape alone and only changes the sign, from 1 to -1. The same
  // pointer is read, so the mesh is edited in place.
  EXPECT_NEAR(SignedVolume(box), -volume, 1e-5);
  Send("!Misc:Edit:Undo");
  EXPECT_NEAR(SignedVolume(scene.GetSelectedItem()), volume, 1e-5);
}

TEST_F(MiscMeshCommandTest, QuadCommandsWithoutAQuadMeshDoNothing) {
  MakeLathe();
  const std::vector<uint8_t> before = SceneBytes();
  const int undoCount = undo.GetCount();
  // A lathe is not a polygon mesh, so each of these words must leave both the scene bytes and the
  // undo count as they were.
  for (const char* word : {"Explode", "Detach", "Connected", "Reverse", "Extrude", "BevelledStitch", "UVFrontBack",
                           "UVPersp", "Mirror", "DeleteMirror"})
    Send(std::string("!Misc:Mesh:") + word);
  EXPECT_EQ(SceneBytes(), before);
  EXPECT_EQ(undo.GetCount(), undoCount);
}

}  // namespace
