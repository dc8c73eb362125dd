// Whole-item transforms of the selection through the bus: align, distribute,
// mirror, quarter turns, the editor's numeric transform, the tools' drag
// step and framing the views.
#include "mesh/PureMesh.h"
#include "meshitems/CEditPure.h"
#include "render/CEditor.h"
#include "tests/exchange/MiscSceneSupport.h"
#include "tools/CSView.h"

namespace {

// Moves, turns and mirrors whole items and compares their bounding-box centres with positions
// worked out by hand. Most tests make unit boxes around given centres, select them together and
// send one command. The numeric transforms take their amounts, units and pivot from the editor
// object, so a test fills those in before sending the line. The closing tests look at the vertex
// widget and at the lines that framing sends to a 3D view.
class MiscTransformTest : public MiscSceneFixture {
 protected:
  // Unit boxes whose centres are at the given points, all selected.
  std::vector<CEditQuad*> Boxes(const std::vector<CVec3>& centres) {
    std::vector<CEditQuad*> boxes;
    for (const CVec3& c : centres)
      boxes.push_back(MakeBox(c - CVec3(0.5f, 0.5f, 0.5f), c + CVec3(0.5f, 0.5f, 0.5f)));
    // MakeBox leaves the latest box selected, so the selection is emptied first and then filled in
    // the order of the given centres.
    scene.SelectOnly(nullptr);
    for (CEditQuad* b : boxes) scene.AddToSelection(b);
    return boxes;
  }
  CEditor editorObject;  // holds the numeric transform settings
};

TEST_F(MiscTransformTest, AlignMovesOneItemToZeroAndSeveralToTheirMean) {
  auto one = Boxes({CVec3(3, 1, 0)});
  // A single item goes to 0 on the named axis alone: (3, 1, 0) becomes (0, 1, 0).
  Send("!Misc:Align:X");
  EXPECT_NEAR(Centre(one[0]).x, 0, 1e-5f);
  EXPECT_NEAR(Centre(one[0]).y, 1, 1e-5f);
  scene.DeleteAllItems();
  auto two = Boxes({CVec3(1, 0, 0), CVec3(5, 2, 0)});
  Send("!Misc:Align:X");
  // The mean of 1 and 5 is 3, and both boxes land there; their heights stay as they were.
  EXPECT_NEAR(Centre(two[0]).x, 3, 1e-5f);
  EXPECT_NEAR(Centre(two[1]).x, 3, 1e-5f);
  EXPECT_NEAR(Centre(two[1]).y, 2, 1e-5f);
}

TEST_F(MiscTransformTest, DistributeSpacesTheMiddleItemsAndNeedsThree) {
  // Given out of order on purpose: places are decided by position, so the third box lies between 0
  // and 10 and goes to 5 while the two ends stay.
  auto boxes = Boxes({CVec3(0, 0, 0), CVec3(0, 10, 0), CVec3(0, 1, 0)});
  Send("!Misc:Distribute:Y");
  EXPECT_NEAR(Centre(boxes[0]).y, 0, 1e-5f);
  EXPECT_NEAR(Centre(boxes[1]).y, 10, 1e-5f);
  EXPECT_NEAR(Centre(boxes[2]).y, 5, 1e-5f);
  scene.DeleteAllItems();
  auto two = Boxes({CVec3(0, 0, 0), CVec3(0, 7, 0)});
  const int undoBefore = undo.GetCount();
  // Two items have no middle one to space, so neither a move nor an undo record may result.
  Send("!Misc:Distribute:Y");
  EXPECT_NEAR(Centre(two[1]).y, 7, 1e-5f);
  EXPECT_EQ(undo.GetCount(), undoBefore);
}

// A reflected item must still face outward, as a mirrored paste does.
TEST_F(MiscTransformTest, MirrorReflectsAndKeepsFacesOutward) {
  auto boxes = Boxes({CVec3(0, 0, 2)});
  CEditItem* lathe = MakeLathe(1);
  // Making the lathe left it as the sole selection, so the box is added back for the mirror to
  // reach both.
  scene.AddToSelection(boxes[0]);
  const double boxVolume = SignedVolume(boxes[0]);
  const double latheVolume = SignedVolume(lathe);
  const bool reversed = lathe->TestFlag(kItemReverse);
  Send("!Misc:Mirror:Z");
  EXPECT_NEAR(Centre(boxes[0]).z, -2, 1e-5f);
  // A bare reflection would negate the volume; an unchanged sign means the winding was turned back
  // as well.
  EXPECT_NEAR(SignedVolume(boxes[0]), boxVolume, 1e-5);
  EXPECT_NEAR(SignedVolume(lathe), latheVolume, std::fabs(latheVolume) * 1e-3);
  // The lathe makes up for the reflection by switching its reverse flag.
  EXPECT_NE(lathe->TestFlag(kItemReverse), reversed);
  ASSERT_NE(probe.Redraw(), 0u);
  EXPECT_EQ(probe.Redraw(), 7u);
}

TEST_F(MiscTransformTest, AxisWordsAreCaseSensitiveAndNeedASelection) {
  auto boxes = Boxes({CVec3(2, 0, 0)});
  const std::vector<uint8_t> before = SceneBytes();
  // Wrong case, an unknown axis and a missing one, each sent with a box selected so that only the
  // word can be the reason for refusal.
  for (const char* line : {"!Misc:Mirror:x", "!Misc:Align:y", "!Misc:Rotate:W", "!Misc:Distribute:"})
    Send(line);
  EXPECT_EQ(SceneBytes(), before);
  scene.SelectOnly(nullptr);
  for (const char* line : {"!Misc:Mirror:X", "!Misc:Align:X", "!Misc:Rotate:X", "!Misc:Do:Transform", "!Misc:Do:Rotation"})
    Send(line);
  EXPECT_EQ(SceneBytes(), before);
  EXPECT_EQ(undo.GetCount(), 0);
}

TEST_F(MiscTransformTest, RotateTurnsAQuarterAboutTheOrigin) {
  auto boxes = Boxes({CVec3(2, 0, 0)});
  Send("!Misc:Rotate:Z");
  // A positive quarter turn about Z takes (2, 0) to (0, 2), about the origin and not the item's
  // own centre.
  EXPECT_NEAR(Centre(boxes[0]).x, 0, 1e-5f);
  EXPECT_NEAR(Centre(boxes[0]).y, 2, 1e-5f);
}

TEST_F(MiscTransformTest, DoTransformMovesByUnitsOrBySelectionSize) {
  CEditor* editor = GetEditor();
  ASSERT_NE(editor, nullptr);
  auto boxes = Boxes({CVec3(0, 0, 0), CVec3(3, 0, 0)});  // 4 wide together
  editor->translation[0] = 0.5f;
  editor->translation[1] = editor->translation[2] = 0;
  editor->translationUnits = 0;
  Send("!Misc:Do:Transform");
  // In plain units 0.5 is a distance, so the first box goes from 0 to 0.5.
  EXPECT_NEAR(Centre(boxes[0]).x, 0.5f, 1e-5f);
  editor->translationUnits = 1;
  Send("!Misc:Do:Transform");
  // Now 0.5 is a share of the selection's width: 0.5 * 4 = 2, added to the 0.5 already moved. The
  // other box goes 3 + 0.5 + 2 = 5.5.
  EXPECT_NEAR(Centre(boxes[0]).x, 2.5f, 1e-5f);
  EXPECT_NEAR(Centre(boxes[1]).x, 5.5f, 1e-5f);
}

TEST_F(MiscTransformTest, DoRotationTurnsAboutThePivotInTheChosenUnits) {
  CEditor* editor = GetEditor();
  ASSERT_NE(editor, nullptr);
  auto boxes = Boxes({CVec3(1, 0, 0), CVec3(1, 2, 0)});
  editor->rotation[0] = editor->rotation[1] = 0;
  editor->rotation[2] = 90;
  editor->rotationUnits = 0;   // degrees
  editor->rotationCentre = 0;  // the selection's centre (1, 1, 0)
  Send("!Misc:Do:Rotation");
  // Seen from the pivot (1, 1) the first box lies at (0, -1); 90 degrees turn that into (1, 0),
  // which is (2, 1) in the scene.
  EXPECT_NEAR(Centre(boxes[0]).x, 2, 1e-4f);
  EXPECT_NEAR(Centre(boxes[0]).y, 1, 1e-4f);
  editor->rotation[2] = 25;  // a quarter of a full turn in percent
  editor->rotationUnits = 1;
  editor->rotationCentre = 2;  // the origin
  Send("!Misc:Do:Rotation");
  // This turn starts from where the first one ended: (2, 1) about the origin becomes (-1, 2).
  EXPECT_NEAR(Centre(boxes[0]).x, -1, 1e-4f);
  EXPECT_NEAR(Centre(boxes[0]).y, 2, 1e-4f);
}

TEST_F(MiscTransformTest, TheToolsDragMovesSelectedItemsAndGroupMembers) {
  Add<CEditNode>(900, -1, "Group");
  CEditQuad* member = MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  member->group.SetParentId(900);
  CEditQuad* other = MakeBox(CVec3(5, 0, 0), CVec3(6, 1, 1));
  misc.RebuildSceneTree();
  // Only the group is selected, so the member box can be reached through the tree alone; that is
  // why the tree is rebuilt first.
  scene.SelectOnly(ById(900));
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 0, 3, 0);
  misc.ApplyTransform(m, nullptr);
  EXPECT_NEAR(Centre(member).y, 3.5f, 1e-5f);
  EXPECT_NEAR(Centre(other).y, 0.5f, 1e-5f);
  EXPECT_TRUE(probe.IdleAsked());
}

TEST_F(MiscTransformTest, TheWidgetWeighsTheVerticesOfTheCurrentMesh) {
  MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  Send("!Misc:Dyna:Convert");
  auto* pure = dynamic_cast<CEditPure*>(scene.GetSelectedItem());
  ASSERT_NE(pure, nullptr);
  // The vertex list is shared outside the fixture, so it is emptied to make sure the entries read
  // below come from this Prepare.
  WidgitVerts().clear();
  Send("!Misc:SetWidgitCentre:0,0,0");
  Send("!Misc:Widgit:Prepare");
  EXPECT_TRUE(misc.IsWidgitActive());
  PureMesh* mesh = pure->GetPureMesh();
  ASSERT_GT(mesh->VertexCount(), 0);
  // The list may be longer than the mesh but not shorter, or the loop below would read past its
  // end.
  ASSERT_GE(static_cast<int>(WidgitVerts().size()), mesh->VertexCount());
  // Preparing stores where each vertex starts, in mesh order, so index i means the same vertex in
  // both.
  for (int i = 0; i < mesh->VertexCount(); ++i) EXPECT_EQ(WidgitVerts()[i].start, mesh->Vertex(i)->pos);
  Send("!Misc:Widgit:CleanUp");
  EXPECT_FALSE(misc.IsWidgitActive());
}

// A view that records the lines it is sent.
class ListeningView : public CS3DView {
 public:
  int OnMessage(const std::string& command, const std::string& argument) override {
    // Joined the way a line is written, so Pan with 0,0,0 is kept as "Pan:0,0,0".
    lines.push_back(command + ":" + argument);
    return 1;
  }
  std::vector<std::string> lines;
};

TEST_F(MiscTransformTest, FrameSendsPanAndZoomToEveryShown3DViewButTheCameraView) {
  NavigatingViewProbe gui;
  CViewLayout* layout = GetViewLayout();
  ASSERT_NE(layout, nullptr);
  auto* view = new ListeningView();
  layout->SetView(0, view);
  layout->SetLayout(0);
  gui.Navigate();
  // An empty scene: the origin with size 2.
  Send("!Misc:Frame:All");
  ASSERT_GE(view->lines.size(), 6u);
  EXPECT_EQ(view->lines[0], "START:Pan");
  EXPECT_EQ(view->lines[1], "Pan:0,0,0");
  // The pan takes up the first three lines, so the zoom opens at index 3.
  EXPECT_EQ(view->lines[3], "START:MulZoom");
  EXPECT_EQ(gui.Cleared(), 1);
  // Selected only: the box of the selection.
  view->lines.clear();
  Boxes({CVec3(10, 0, 0)});
  MakeBox(CVec3(-5, -5, -5), CVec3(-4, -4, -4));
  // Back to the first box, as making the second one selected it. Framing both would pan to x = (-5
  // + 10.5) / 2 = 2.75 instead of 10.
  scene.SelectOnly(scene.items[0]);
  Send("!Misc:Frame:Selected");
  ASSERT_GE(view->lines.size(), 2u);
  EXPECT_EQ(view->lines[1], "Pan:10,0,0");
}

}  // namespace
