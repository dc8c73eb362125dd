// Copies, proxies, joins and the typed transform keep the shape a person
// sees: an unproxied item exports the box its proxy exported, copies of
// action items and an undone bake still export their mesh, a join of a
// symmetrical item keeps both halves, and "Do Transform" and "Do Rotation"
// move the members of a selected group. The lines run as a script runs them,
// in the running program (each line, then the idle passes it asks for) and
// in the real program, whose exports another program (assimp) reads.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "curves/CEditMultiLineBase.h"
#include "platform/mfc/CFileDialog.h"
#include "procedural/CEditAction.h"
#include "render/CEditor.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/e2e/SpawnVorla.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Minimum x, y, z, then maximum x, y, z.
using Box = std::array<float, 6>;

// What an OBJ file holds: the box of its vertices and the triangles of its
// faces (a file may hold quads where another holds their two triangles); no
// box when it holds no vertex.
struct ObjContents {
  std::optional<Box> box;
  int faces = 0;
};

ObjContents ReadObj(const fs::path& file) {
  ObjContents c;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("f ", 0) == 0) {
      std::istringstream corners(line.substr(2));
      int n = 0;
      for (std::string corner; corners >> corner;) ++n;
      c.faces += std::max(0, n - 2);
    }
    if (line.rfind("v ", 0) != 0) continue;
    float p[3];
    if (std::sscanf(line.c_str() + 2, "%f %f %f", &p[0], &p[1], &p[2]) != 3) continue;
    if (!c.box) c.box = Box{p[0], p[1], p[2], p[0], p[1], p[2]};
    for (int k = 0; k < 3; ++k) {
      (*c.box)[size_t(k)] = std::min((*c.box)[size_t(k)], p[k]);
      (*c.box)[size_t(k) + 3] = std::max((*c.box)[size_t(k) + 3], p[k]);
    }
  }
  return c;
}

float Size(const Box& b, int axis) { return b[size_t(axis) + 3] - b[size_t(axis)]; }

// Boxes equal to a thousandth of their largest side.
::testing::AssertionResult SameBox(const Box& a, const Box& b) {
  const float scale = std::max({1.0f, Size(a, 0), Size(a, 1), Size(a, 2)});
  for (size_t k = 0; k < 6; ++k)
    if (!(std::fabs(a[k] - b[k]) <= 1e-3f * scale))
      return ::testing::AssertionFailure() << "coordinate " << k << ": " << a[k] << " against " << b[k];
  return ::testing::AssertionSuccess();
}

bool Differ(const Box& a, const Box& b) {
  for (size_t k = 0; k < 6; ++k)
    if (std::fabs(a[k] - b[k]) > 0.1f) return true;
  return false;
}

// A lathe drawn as a drawing tool draws it: a stroke into the scratch curve,
// then "Create".
const char kLathe[] =
    "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\nAddPoint:0,-3,0\nAddPoint:2,-1.5,0\n"
    "AddPoint:2.5,0,0\nAddPoint:2,1.5,0\nAddPoint:0.2,3,0\nDrawing:CleanUp\nSetListener:Misc\nCreate:Lathe\n";

class KeptShape : public WorkspaceFixture {
 protected:
  void TearDown() override {
    // The axis keys' mask outlives the program object.
    if (CSMessageRouter* router = GetMessageRouter()) router->Execute("!Scene:TransformMask:7");
    WorkspaceFixture::TearDown();
  }
  // A frame, then the idle passes it asks for (the selected item's rebuild
  // comes on the pass after a drawn frame).
  void Settle() {
    AppService::RequestFrame("test");
    for (int i = 0; i < 4 && app.IdleStep(); ++i) {
    }
  }
  // The lines as a script replays them: one line, then the idle passes.
  void Play(const std::string& script) {
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      GetMessageRouter()->ExecuteScriptLine(line);
      Settle();
    }
  }
  // "Export Selected" into a new OBJ file of the home, read back.
  ObjContents ExportSelected() {
    const fs::path file = home.Root() / ("export" + std::to_string(++m_exports) + ".obj");
    CFileDialog::QueueAnswer(file.string());
    Play("SetListener:Scene\nFile:ExportSelected\n");
    return ReadObj(file);
  }
  CEditItem* Selected() { return GetScene()->GetSelectedItem(); }

 private:
  int m_exports = 0;
};

// --- unproxy ---

struct UnproxyCase {
  const char* name;
  const char* make;
  const char* proxy;       // makes the proxy and transforms it
  std::array<float, 3> sizeRatio;  // proxy's box over the target's; 0 where the transform decides no ratio
  bool mirrors;                    // the proxy shows its target mirrored
};

void PrintTo(const UnproxyCase& c, std::ostream* os) { *os << c.name; }

const char kCube[] = "SetListener:Misc\nCreate:Cube\n";
const char kSphere[] = "SetListener:Misc\nCreate:Sphere\n";
const char kScale[] =
    "SetListener:Misc\nEdit:ProxyDuplicate\nSetTransformCentre:0,0,0\nSetListener:?SelectedMulti\nScale:2\n";
const char kScaleX[] =
    "SetListener:Misc\nEdit:ProxyDuplicate\nSetTransformCentre:0,0,0\nSetListener:Scene\nTransformMask:1\n"
    "SetListener:?SelectedMulti\nScale:2\nSetListener:Scene\nTransformMask:7\n";
const char kRotate[] =
    "SetListener:Misc\nEdit:ProxyDuplicate\nSetRotationAxis:0,0,1\nSetTransformCentre:1,0,0\n"
    "SetListener:?SelectedMulti\nRotate:0.6\n";
const char kMirror[] =
    "SetListener:Misc\nEdit:ProxyDuplicate\nSetListener:?SelectedMulti\nMove:3,0.5,0\nSetListener:Misc\nMirror:X\n";
const char kMirrorDuplicate[] =
    "SetListener:Misc\nEdit:ProxyDuplicateMirror\nSetListener:?SelectedMulti\nMove:-2,0,0\n";

class Unproxy : public KeptShape, public ::testing::WithParamInterface<UnproxyCase> {};

TEST_P(Unproxy, TheBakedCopyExportsTheBoxTheProxyExported) {
  const UnproxyCase& c = GetParam();
  Play(c.make);
  CEditItem* original = Selected();
  ASSERT_NE(original, nullptr);
  const ObjContents target = ExportSelected();
  ASSERT_TRUE(target.box) << "the target exports nothing";
  Play(c.proxy);
  ASSERT_NE(Selected(), nullptr);
  ASSERT_NE(Selected()->AsProxy(), nullptr);
  const ObjContents proxy = ExportSelected();
  ASSERT_TRUE(proxy.box) << "the proxy exports nothing";
  ASSERT_TRUE(Differ(*proxy.box, *target.box)) << "the transform did not reach the proxy";
  for (int k = 0; k < 3; ++k)
    if (c.sizeRatio[size_t(k)] > 0)
      EXPECT_NEAR(Size(*proxy.box, k), c.sizeRatio[size_t(k)] * Size(*target.box, k), 1e-3f * Size(*proxy.box, k))
          << "axis " << k;

  Play("SetListener:Misc\nEdit:Unproxy\n");
  ASSERT_NE(Selected(), nullptr);
  EXPECT_EQ(Selected()->AsProxy(), nullptr);
  const ObjContents baked = ExportSelected();
  ASSERT_TRUE(baked.box) << "the baked copy exports nothing";
  EXPECT_TRUE(SameBox(*baked.box, *proxy.box));
  // A curve-built copy is built again from its moved curves, which may
  // sample the surface anew; other copies keep the proxy's very faces.
  if (!original->IsCurveBased()) EXPECT_EQ(baked.faces, proxy.faces);
  EXPECT_GT(baked.faces, 0);
  // A curve-built copy is built as its target was, the other way round when
  // mirrored, so that it faces out.
  EXPECT_EQ(Selected()->TestFlag(kItemLocalMirror), original->TestFlag(kItemLocalMirror));
  EXPECT_EQ(Selected()->TestFlag(kItemReverse), original->TestFlag(kItemReverse) != c.mirrors);

  // Built again from what it keeps (a change of a shaping value and back),
  // it still has the proxy's shape.
  const int resolution = Selected()->properties.GetResolution();
  Play("SetListener:?SelectedObject\nSetOPF:16,0.1\nSetOPF:16," + std::to_string(Selected()->properties.GetParam(16)) +
       "\n");
  ASSERT_EQ(Selected()->properties.GetResolution(), resolution);
  const ObjContents rebuilt = ExportSelected();
  ASSERT_TRUE(rebuilt.box);
  EXPECT_TRUE(SameBox(*rebuilt.box, *proxy.box));
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndTransforms, Unproxy,
    ::testing::Values(UnproxyCase{"CubeScaled", kCube, kScale, {2, 2, 2}, false},
                      UnproxyCase{"CubeScaledAlongX", kCube, kScaleX, {2, 1, 1}, false},
                      UnproxyCase{"CubeRotated", kCube, kRotate, {0, 0, 0}, false},
                      UnproxyCase{"CubeMirrored", kCube, kMirror, {1, 1, 1}, true},
                      UnproxyCase{"SphereScaled", kSphere, kScale, {2, 2, 2}, false},
                      UnproxyCase{"SphereScaledAlongX", kSphere, kScaleX, {2, 1, 1}, false},
                      UnproxyCase{"SphereRotated", kSphere, kRotate, {0, 0, 0}, false},
                      UnproxyCase{"SphereMirroredDuplicate", kSphere, kMirrorDuplicate, {1, 1, 1}, true},
                      UnproxyCase{"LatheScaled", kLathe, kScale, {2, 2, 2}, false},
                      UnproxyCase{"LatheScaledAlongX", kLathe, kScaleX, {2, 1, 1}, false},
                      UnproxyCase{"LatheRotated", kLathe, kRotate, {0, 0, 0}, false},
                      UnproxyCase{"LatheMirrored", kLathe, kMirror, {1, 1, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- copies of action items ---

struct ActionCopyCase {
  const char* name;
  const char* action;
  const char* copy;  // leaves the copy (or the item brought back) selected
};

void PrintTo(const ActionCopyCase& c, std::ostream* os) { *os << c.name; }

class ActionCopy : public KeptShape, public ::testing::WithParamInterface<ActionCopyCase> {};

TEST_P(ActionCopy, TheCopyExportsTheMeshTheItemExported) {
  const ActionCopyCase& c = GetParam();
  Play(std::string(kSphere) + "ApplyAction:" + c.action + "\n");
  CEditAction* item = Selected() ? Selected()->AsAction() : nullptr;
  ASSERT_NE(item, nullptr);
  const ObjContents original = ExportSelected();
  ASSERT_TRUE(original.box) << "the action item exports nothing";
  ASSERT_GT(original.faces, 0);

  Play(c.copy);
  CEditAction* copy = Selected() ? Selected()->AsAction() : nullptr;
  ASSERT_NE(copy, nullptr);
  const ObjContents copied = ExportSelected();
  ASSERT_TRUE(copied.box) << "the copy exports nothing";
  EXPECT_EQ(copied.faces, original.faces);
  EXPECT_TRUE(SameBox(*copied.box, *original.box));
}

const char kCopyPaste[] = "SetListener:Misc\nEdit:Copy\nEdit:Paste\n";
const char kDuplicate[] = "SetListener:Misc\nEdit:Duplicate\n";
const char kBakeUndone[] = "SetListener:Misc\nAction:Bake\nEdit:Undo\n";

INSTANTIATE_TEST_SUITE_P(
    ActionsAndCopies, ActionCopy,
    ::testing::Values(ActionCopyCase{"TwistPasted", "Twist", kCopyPaste}, ActionCopyCase{"TwistDuplicated", "Twist", kDuplicate},
                      ActionCopyCase{"TwistBakeUndone", "Twist", kBakeUndone},
                      ActionCopyCase{"BendPasted", "Bend", kCopyPaste}, ActionCopyCase{"TaperDuplicated", "Taper", kDuplicate},
                      ActionCopyCase{"RefinePasted", "Refine", kCopyPaste},
                      ActionCopyCase{"RefineBakeUndone", "Refine", kBakeUndone},
                      ActionCopyCase{"ExtrudeDuplicated", "Extrude", kDuplicate},
                      ActionCopyCase{"ProxyPasted", "Proxy", kCopyPaste}),
    [](const auto& info) { return std::string(info.param.name); });

// --- join ---

TEST_F(KeptShape, JoiningASymmetricalItemKeepsBothHalves) {
  Play(std::string(kLathe) + "SetListener:?SelectedMulti\nMove:3,0,0\nSymmetrical:1\n");
  const ObjContents both = ExportSelected();
  ASSERT_TRUE(both.box);
  ASSERT_LT((*both.box)[0], -1.0f) << "the mirrored half is drawn on the other side of x = 0";

  Play("SetListener:Misc\nMesh:Join\n");
  CEditItem* joined = Selected();
  ASSERT_NE(joined, nullptr);
  ASSERT_NE(joined->AsQuad(), nullptr);
  EXPECT_FALSE(joined->TestFlag(kItemSymmetrical)) << "the halves are in the mesh, not drawn twice";
  const ObjContents after = ExportSelected();
  ASSERT_TRUE(after.box);
  EXPECT_TRUE(SameBox(*after.box, *both.box));
  EXPECT_EQ(after.faces, both.faces);
}

// Welded into a parent that is not symmetrical, a symmetrical child keeps
// its mirrored half: the weld builds in what no flag draws any more.
TEST_F(KeptShape, WeldingASymmetricalChildKeepsItsMirroredHalf) {
  Play(kCube);
  ASSERT_NE(Selected(), nullptr);
  const std::string parent = std::to_string(Selected()->GetId());
  Play("SetListener:Misc\nCreate:Sphere\nSetListener:?SelectedMulti\nMove:2,0,0\nSymmetrical:1\n"
       "SetListener:Misc\nSetParent:" + parent + "\n");
  ASSERT_NE(Selected(), nullptr);
  const std::string child = std::to_string(Selected()->GetId());
  Play("SetListener:Scene\nSelectAll:All\n");
  const ObjContents before = ExportSelected();
  ASSERT_TRUE(before.box);
  ASSERT_LT((*before.box)[0], -2.5f) << "the mirrored half lies beyond the cube";

  Play("SetListener:Scene\nSelectItem:" + child + "\nSetListener:Misc\nMesh:WeldToParent\n");
  ASSERT_EQ(GetScene()->items.size(), 1u);
  EXPECT_FALSE(GetScene()->items[0]->TestFlag(kItemSymmetrical));
  const ObjContents welded = ExportSelected();
  ASSERT_TRUE(welded.box);
  EXPECT_TRUE(SameBox(*welded.box, *before.box));
}

// --- the typed transform on a group ---

class GroupTransform : public KeptShape {
 protected:
  // A cube and a sphere grouped under a new node, which is selected.
  void MakeGroup() {
    Play("SetListener:Misc\nCreate:Cube\nSetListener:?SelectedMulti\nMove:3,0,0\nSetListener:Misc\nCreate:Sphere\n"
         "SetListener:Scene\nSelectAll:All\nSetListener:Misc\nGroup:Group\n");
  }
  // An entry of a menu of the main strip, the menu opened by a click.
  CSPanel* MenuEntry(const std::string& menuId, const std::string& id) {
    CSPanel* menu = FindBound(manager->topMenuPanel, menuId);
    if (!menu) return nullptr;
    if (CSPanel* open = FindBound(menu, id)) return open;
    Click(Centre(menu->GetScreenRect()));
    Settle();
    return FindBound(menu, id);
  }
  void ClickEntry(const std::string& id) {
    CSPanel* entry = MenuEntry("ARRANGE_MENU", id);
    ASSERT_NE(entry, nullptr) << id;
    Click(Centre(entry->GetScreenRect()));
    Settle();
  }
};

TEST_F(GroupTransform, DoTransformAndDoRotationMoveTheMembersOfASelectedGroup) {
  MakeGroup();
  ASSERT_EQ(GetScene()->GetSelectionCount(), 1);
  ASSERT_EQ(Selected()->GetTypeName(), "Group");
  const ObjContents before = ExportSelected();
  ASSERT_TRUE(before.box);

  Play("SetListener:Editor\nSetTransformValue:0,0.5\nSetListener:Misc\nDo:Transform\n");
  const ObjContents moved = ExportSelected();
  ASSERT_TRUE(moved.box);
  Box expected = *before.box;
  expected[0] += 0.5f, expected[3] += 0.5f;
  EXPECT_TRUE(SameBox(*moved.box, expected));

  // A quarter turn about z around the group's centre: x and y change places.
  Play("SetListener:Editor\nSetTransformValue:5,90\nSetTransformValue:7,0\nSetTransformValue:8,0\n"
       "SetListener:Misc\nDo:Rotation\n");
  const ObjContents turned = ExportSelected();
  ASSERT_TRUE(turned.box);
  ASSERT_GT(std::fabs(Size(*moved.box, 0) - Size(*moved.box, 1)), 0.1f) << "a turn that cannot show";
  EXPECT_NEAR(Size(*turned.box, 0), Size(*moved.box, 1), 1e-3f);
  EXPECT_NEAR(Size(*turned.box, 1), Size(*moved.box, 0), 1e-3f);
  EXPECT_NEAR(Size(*turned.box, 2), Size(*moved.box, 2), 1e-3f);

  // One undo each takes the members back.
  Play("SetListener:Misc\nEdit:Undo\nEdit:Undo\n");
  const ObjContents undone = ExportSelected();
  ASSERT_TRUE(undone.box);
  EXPECT_TRUE(SameBox(*undone.box, *before.box));
}

// The "Arrange" menu's "Do Transform" button, clicked where it is drawn, at
// the window's first size and at a small one.
TEST_F(GroupTransform, TheArrangeMenusButtonMovesTheGroupAtEveryWindowSize) {
  MakeGroup();
  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{900, 650}}) {
    SCOPED_TRACE(width);
    if (width) ResizeWindow(width, height);
    const ObjContents before = ExportSelected();
    ASSERT_TRUE(before.box);
    Play("SetListener:Editor\nSetTransformValue:1,0.25\n");
    ClickEntry("DO_TRANSFORM");
    ASSERT_NE(Selected(), nullptr) << "the click went past the button";
    ASSERT_EQ(Selected()->GetTypeName(), "Group");
    const ObjContents moved = ExportSelected();
    ASSERT_TRUE(moved.box);
    Box expected = *before.box;
    expected[1] += 0.25f, expected[4] += 0.25f;
    EXPECT_TRUE(SameBox(*moved.box, expected));
    Play("SetListener:Editor\nSetTransformValue:1,0\n");
  }
}

// --- the real program ---

// The faces assimp reads from a file, and the box of their vertices; no box
// when it reads none.
ObjContents AssimpRead(const fs::path& file) {
  const fs::path back = file.string() + ".back.obj";
  const std::string command = "assimp export '" + file.string() + "' '" + back.string() + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return ReadObj(back);
}

class KeptShapeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("vorla-kept-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home / "Documents");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(home);
  }
  fs::path home;
};

// The faults as a person met them, in the program itself: a scaled proxy
// unproxied, a pasted twist, an undone bake and a joined symmetrical lathe,
// each exported and read by another program.
TEST_F(KeptShapeRun, TheRealProgramExportsWhatItShowedBeforeTheCommand) {
  const std::string script = std::string() +
                             "SetListener:Misc\nCreate:Cube\nEdit:ProxyDuplicate\nSetTransformCentre:0,0,0\n"
                             "SetListener:?SelectedMulti\nScale:2\nSetListener:Scene\nFile:ExportSelected\n"
                             "SetListener:Misc\nEdit:Unproxy\nSetListener:Scene\nFile:ExportSelected\n"
                             "SetListener:Misc\nCreate:Sphere\nApplyAction:Twist\nSetListener:Scene\nFile:ExportSelected\n"
                             "SetListener:Misc\nEdit:Copy\nEdit:Paste\nSetListener:Scene\nFile:ExportSelected\n"
                             "SetListener:Misc\nAction:Bake\nEdit:Undo\nSetListener:Scene\nFile:ExportSelected\n" +
                             kLathe +
                             "SetListener:?SelectedMulti\nMove:6,0,0\nSymmetrical:1\nSetListener:Scene\nFile:ExportSelected\n"
                             "SetListener:Misc\nMesh:Join\nSetListener:Scene\nFile:ExportSelected\nFile:Save\n";
  const fs::path file = home / "faults.txt";
  std::ofstream(file) << script;
  const std::vector<std::string> names = {"proxy", "unproxied", "twist", "pasted", "unbaked", "symmetrical", "joined"};
  std::vector<fs::path> answers;
  for (const std::string& n : names) answers.push_back(home / (n + ".obj"));
  const fs::path saved = home / "faults.vrl";
  answers.push_back(saved);
  answers.push_back(home / "exit.vrl");
  e2e::VorlaRun run(home);
  ASSERT_TRUE(run.Saves(file, answers, saved, 120s)) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
  EXPECT_EQ(run.Log().find("no mesh to export"), std::string::npos) << run.Log();

  std::map<std::string, ObjContents> read;
  for (const std::string& n : names) {
    read[n] = AssimpRead(home / (n + ".obj"));
    ASSERT_TRUE(read[n].box) << n << " reads back empty\n" << run.Log();
    ASSERT_GT(read[n].faces, 0) << n;
  }
  EXPECT_NEAR(Size(*read["proxy"].box, 0), 4.0f, 1e-3f);
  EXPECT_TRUE(SameBox(*read["unproxied"].box, *read["proxy"].box));
  for (const char* copy : {"pasted", "unbaked"}) {
    EXPECT_TRUE(SameBox(*read[copy].box, *read["twist"].box)) << copy;
    EXPECT_EQ(read[copy].faces, read["twist"].faces) << copy;
  }
  EXPECT_TRUE(SameBox(*read["joined"].box, *read["symmetrical"].box));
  EXPECT_EQ(read["joined"].faces, read["symmetrical"].faces);
}

}  // namespace
