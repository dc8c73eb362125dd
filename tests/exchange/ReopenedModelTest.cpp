// A saved model reopens to the same meshes: items of every kind, made from
// strokes as the drawing tools make them and edited as a person edits them
// (sliders, switches, more strokes, undone changes, curves drawn as Bezier
// paths and then smoothed, optimised, aligned or mirrored), are saved,
// read back into an empty scene and compared vertex by vertex.
#include <functional>

#include "tests/exchange/MiscSceneSupport.h"
#include "tools/CToolSelect.h"

namespace {

// Builds an item from drawn strokes, edits it through command lines, saves the scene, and checks
// that the reopened scene yields the same render meshes. Each table row chooses the item kind,
// whether strokes are drawn as Bezier paths, and an optional edit. The meshes are reduced to
// prints held by value before the scene is emptied, so they outlive the items they came from.
// Items are matched by their position in the scene list, and their vertices by index.
struct MeshPrint {
  std::string type;
  int vertices = 0, triangles = 0;
  std::vector<CVec3> points;
};

// The buffers are sized from the item's own counts, with three indices to a triangle. An item
// without vertices or triangles is never asked to fill them and keeps an empty point list. The
// indices are only needed for the call; the print keeps their number through the triangle count,
// not their values.
MeshPrint Print(CEditItem* item) {
  MeshPrint p;
  p.type = item->GetTypeName();
  p.vertices = item->GetVertexCount();
  p.triangles = item->GetTriangleCount();
  if (p.vertices > 0 && p.triangles > 0) {
    std::vector<uint32_t> indices(static_cast<size_t>(p.triangles) * 3);
    std::vector<MeshRenderVertex> vertices(static_cast<size_t>(p.vertices));
    item->FillRenderMesh(item, indices.data(), vertices.data(), 0, 0, 0xFFFFFFFFu);
    for (const MeshRenderVertex& v : vertices) p.points.push_back(v.pos);
  }
  return p;
}

// The helpers are public because the edits in the table are free functions, not members. For the
// same reason the using lines open up the scene and the sending of commands.
class ReopenedModel : public MiscSceneFixture {
 public:
  ReopenedModel() { GetSelectTool(); }
  // The edits of the table send their lines through the fixture.
  using MiscFixture::scene;
  using MiscFixture::Send;
  // The middle point, (1.3, 0, 0), is the one PickFirstStroke aims at, so moving it means changing
  // the coordinates there too.
  void Profile() { Stroke({CVec3(0.1f, -1, 0), CVec3(1, -0.6f, 0), CVec3(1.3f, 0, 0), CVec3(1, 0.6f, 0), CVec3(0.2f, 1, 0)}); }
  void OtherStroke() { Stroke({CVec3(-0.1f, -1, 0.2f), CVec3(-0.8f, -0.5f, 0.1f), CVec3(-1.1f, 0.2f, 0), CVec3(-0.3f, 1, 0)}); }
  // A click of the selection tool on the first stroke: it becomes the
  // item's current curve.
  void PickFirstStroke() {
    // The origin and the target share x = 1.3 and y = 0, so the line of sight runs straight along
    // z onto the first stroke. The second stroke stays at negative x, well away from it.
    Send("!Scene:Select:Prepare");
    Send("!Scene:SetSelectOrigin:1.3,0,-5");
    Send("!Scene:SelectType:0");
    Send("!Scene:SelectMode:1");
    Send("!Scene:SelectSubItem:1.3,0,0");
    Send("!Scene:Select:CleanUp");
  }
};

// The name becomes part of both the test name and the file name, so it must be unique and hold
// only letters and digits. A null edit saves the item just as it was created.
struct Case {
  const char* name;
  const char* kind;
  bool bezier;  // the drawing option "DRAW_BEZIER_PATH" is on while the strokes are made
  std::function<void(ReopenedModel&)> edit;
};

// Googletest finds this by the argument's namespace and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReopenedModelCase : public ReopenedModel, public ::testing::WithParamInterface<Case> {};

TEST_P(ReopenedModelCase, HasTheSameMeshes) {
  const Case& c = GetParam();
  misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = c.bezier ? 1 : 0;
  Profile();
  Send(std::string("!Misc:Create:") + c.kind);
  ASSERT_EQ(scene.items.size(), 1u);
  if (c.edit) c.edit(*this);
  // The option stays on through the edit, so a second stroke added there is drawn the same way as
  // the first.
  misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = 0;

  std::vector<MeshPrint> before;
  for (CEditItem* item : scene.items) before.push_back(Print(item));
  const std::string path = ::testing::TempDir() + "vorla_reopened_" + c.name + ".vrl";
  ASSERT_TRUE(scene.WriteModelFile(path));
  scene.DeleteAllItems();
  ASSERT_TRUE(scene.ReadModelFile(path));
  // The file goes before the comparisons, since a failed ASSERT among them would leave the test
  // early.
  std::remove(path.c_str());
  ASSERT_EQ(scene.items.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const MeshPrint after = Print(scene.items[i]);
    EXPECT_EQ(after.type, before[i].type);
    // Two empty meshes would compare equal, so this makes sure there was something to lose.
    EXPECT_GT(before[i].triangles, 0) << before[i].type << " has a mesh";
    EXPECT_EQ(after.vertices, before[i].vertices) << before[i].type;
    EXPECT_EQ(after.triangles, before[i].triangles) << before[i].type;
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(after.points.size(), before[i].points.size());
    size_t moved = 0;
    for (size_t k = 0; k < after.points.size(); ++k)
      moved += (after.points[k] - before[i].points[k]).Length() > 1e-5f;
    EXPECT_EQ(moved, 0u) << before[i].type << ": vertices that moved";
  }
}

void Slider(ReopenedModel& t) { t.Send("!?SelectedMulti:SetVorlaResolution:0.6"); }
// The stroke has to be drawn before the command that turns it into a curve of the selected item.
// None of these edits selects the item first; they rely on its creation having left it selected.
void SecondStroke(ReopenedModel& t) {
  t.OtherStroke();
  t.Send("!?SelectedObject:Curve:New");
}
void ClosedAndMirrored(ReopenedModel& t) {
  t.Send("!?SelectedMulti:SetTMF:12,1");
  t.Send("!?SelectedMulti:LocalMirror:1");
}
// The state is saved before the slider moves, so the undo has something to go back to. What gets
// written is then an item that has been through an undo.
void UndoneSlider(ReopenedModel& t) {
  t.Send("!UndoManager:SaveSelection:Resolution");
  t.Send("!?SelectedMulti:SetVorlaResolution:0.9");
  t.Send("!Misc:Edit:Undo");
}
// The lambda keeps only the pointer, which is enough for the string literals passed in the table.
// A failed ASSERT inside it leaves the lambda alone, and the test carries on to the save.
std::function<void(ReopenedModel&)> OnFirstStroke(const char* line) {
  return [line](ReopenedModel& t) {
    t.PickFirstStroke();
    ASSERT_TRUE(t.scene.GetSelectedItem()->HasSubSelection()) << "the click picks the stroke";
    t.Send(std::string("!?SelectedObject:") + line);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Items, ReopenedModelCase,
    ::testing::Values(Case{"Lathe", "Lathe", false, nullptr}, Case{"LatheSlider", "Lathe", false, Slider},
                      Case{"LatheTwoStrokes", "Lathe", false, SecondStroke},
                      Case{"LatheClosedMirrored", "Lathe", false, ClosedAndMirrored},
                      Case{"LatheUndoneSlider", "Lathe", false, UndoneSlider},
                      Case{"Line", "Line", false, nullptr}, Case{"LineSlider", "Line", false, Slider},
                      Case{"Loft", "Loft", false, nullptr}, Case{"LoftTwoStrokes", "Loft", false, SecondStroke},
                      Case{"Blob", "Blob", false, nullptr}, Case{"BlobMirrored", "Blob", false, ClosedAndMirrored},
                      Case{"Slab", "Slab", false, nullptr}, Case{"Cube", "Cube", false, Slider},
                      Case{"Cylinder", "Cylinder", false, UndoneSlider}, Case{"Sphere", "Sphere", false, Slider},
                      Case{"BezierLathe", "Lathe", true, SecondStroke},
                      Case{"BezierLatheSmoothed", "Lathe", true, OnFirstStroke("Smooth:Curve")},
                      Case{"BezierLatheOptimised", "Lathe", true, OnFirstStroke("Optimise:40")},
                      Case{"BezierLatheAligned", "Lathe", true, OnFirstStroke("AlignAxis:Curve")},
                      Case{"BezierLatheMirroredClone", "Lathe", true, OnFirstStroke("Clone:MirrorCurve")},
                      Case{"BezierLineSmoothed", "Line", true, OnFirstStroke("Smooth:CurveMore")},
                      Case{"BezierLoftMirroredClone", "Loft", true, OnFirstStroke("Clone:MirrorCurve")}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
