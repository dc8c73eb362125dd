// OBJ files imported into the scene through the "Misc" object: one item, or
// items per group and material under group nodes; files that cannot be
// opened or are refused leave the scene as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ExportTestSupport.h"
#include "meshitems/CEditQuad.h"
#include "panels/AppCommands.h"
#include "platform/mfc/CFileDialog.h"

namespace {

class ObjImportScene : public MiscFixture {
 protected:
  ObjImportScene() { setenv("VORLA_NONINTERACTIVE", "1", 1); }
  ~ObjImportScene() override {
    CFileDialog::ClearQueuedAnswers();
    std::remove(path.c_str());
  }
  std::string Write(const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  CEditQuad* Quad(size_t i) {
    auto it = scene.items.begin();
    std::advance(it, static_cast<long>(i));
    return (*it)->AsQuad();
  }
  std::string Names() {
    std::string text;
    for (CEditItem* item : scene.items) text += "[" + item->properties.name + "]";
    return text;
  }
  std::string SelectedNames() {
    std::string text;
    for (CEditItem* item : scene.selection.Items()) text += "[" + item->properties.name + "]";
    return text;
  }
  void ImportWithLittleMemory();
  std::string path = ::testing::TempDir() + "vorla_import_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".obj";
};

const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST_F(ObjImportScene, AFileWithoutGroupsIsOneUnselectedItem) {
  Add(1);
  scene.SelectOnly(ById(1));
  ASSERT_TRUE(misc.LoadObjFile(Write("# comment\r\n\r\n" + kSquare + "vn 0 0 1\nf 1//1 2//1 3//1 4//1\n")));
  ASSERT_EQ(scene.items.size(), 2u);
  CEditQuad* quad = Quad(1);
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->properties.name.rfind("Mesh", 0), 0u);
  EXPECT_EQ(quad->GetQuadMesh()->m_Faces.GetSize(), 1);
  EXPECT_EQ(SelectedNames(), "[Item1]");
}

TEST_F(ObjImportScene, GroupsBecomeItemsUnderNamedNodes) {
  ASSERT_TRUE(misc.LoadObjFile(Write(kSquare + "g b\nf 1 2 3\ng a\nf 1 3 4\nf 4 3 2\ng b\nf 2 3 4\n")));
  // Two items, then the nodes in byte order of their names.
  ASSERT_EQ(scene.items.size(), 4u);
  EXPECT_EQ(Quad(0)->GetQuadMesh()->m_Faces.GetSize(), 2);  // both runs of b
  EXPECT_EQ(Quad(1)->GetQuadMesh()->m_Faces.GetSize(), 2);
  EXPECT_EQ(Quad(0)->GetQuadMesh()->m_Points.GetSize(), 4);
  EXPECT_EQ(SelectedNames(), "[a][b]");
  EXPECT_EQ(Quad(0)->group.GetParentId(), scene.items.back()->GetId());
}

TEST_F(ObjImportScene, MaterialsNameTheItems) {
  ASSERT_TRUE(misc.LoadObjFile(Write(kSquare + "usemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n")));
  EXPECT_EQ(Names(), "[red][blue]");
  EXPECT_EQ(SelectedNames(), "[red][blue]");
}

TEST_F(ObjImportScene, FacesBeforeTheFirstGroupAreKept) {
  ASSERT_TRUE(misc.LoadObjFile(Write(kSquare + "f 1 2 3\nf 1 3 4\ng a\nf 4 3 2\nusemtl m\nf 2 3 4\n")));
  int faces = 0;
  for (CEditItem* item : scene.items)
    if (CEditQuad* quad = item->AsQuad()) faces += quad->GetQuadMesh()->m_Faces.GetSize();
  EXPECT_EQ(faces, 4);
  EXPECT_EQ(Quad(0)->GetQuadMesh()->m_Faces.GetSize(), 2);
  EXPECT_EQ(Quad(0)->group.GetParentId(), -1);
}

TEST_F(ObjImportScene, AFileThatCannotBeOpenedIsReportedAndChangesNothing) {
  Add(1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(misc.LoadObjFile(path + ".missing"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("could not be opened"), std::string::npos) << said;
  EXPECT_EQ(scene.items.size(), 1u);
}

TEST_F(ObjImportScene, ARefusedFileIsReportedWithItsLineAndChangesNothing) {
  Add(1);
  scene.SelectOnly(ById(1));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(misc.LoadObjFile(Write(kSquare + "g a\nf 1 2 3\ng b\nf 1 2 40\n")));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Line 8 "), std::string::npos) << said;
  EXPECT_EQ(Names(), "[Item1]");
  EXPECT_EQ(SelectedNames(), "[Item1]");
}

TEST_F(ObjImportScene, TheImportCommandReadsTheChosenFile) {
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  AppControl* import = commands.Find("IMPORT");
  ASSERT_NE(import, nullptr);
  CFileDialog::QueueAnswer(Write(kSquare + "f 1 2 3 4\n"));
  import->Execute();
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(Quad(0)->GetQuadMesh()->m_Faces.GetSize(), 1);
}

// Corners without a vertex (index 0, or a word) are left out of their face
// and the rest of the file is imported.
TEST_F(ObjImportScene, CornersWithoutAVertexAreLeftOutOfAnImportedFace) {
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  CFileDialog::QueueAnswer(Write(kSquare + "f 1 0 2 3 4\nf 4 three 3 2\n"));
  commands.Find("IMPORT")->Execute();
  ASSERT_EQ(scene.items.size(), 1u);
  const QuadMesh& mesh = *Quad(0)->GetQuadMesh();
  ASSERT_EQ(mesh.m_Faces.GetSize(), 2);
  EXPECT_FALSE(mesh.m_Faces[0].IsTriangle());
  EXPECT_TRUE(mesh.m_Faces[1].IsTriangle());
  EXPECT_EQ(mesh.m_Faces[1].v[0], 1);  // corners 4, 3, 2 reversed
  EXPECT_EQ(mesh.m_Faces[1].v[2], 3);
}

// Every item and node of an import goes with one Ctrl+Z, and the items that
// were there before stay as they were.
TEST_F(ObjImportScene, AnImportIsOneUndoStep) {
  struct Case {
    const char* name;
    std::string text;
  };
  for (const Case& c : {Case{"one item", kSquare + "f 1 2 3 4\n"},
                        Case{"groups and materials", kSquare + "g b\nf 1 2 3\ng a\nusemtl m\nf 1 3 4\n"}}) {
    SCOPED_TRACE(c.name);
    scene.DeleteAllItems();
    Add(1, -1, "Kept");
    misc.RebuildSceneTree();
    scene.SelectOnly(ById(1));
    const int before = undo.GetCount();
    ASSERT_TRUE(misc.LoadObjFile(Write(c.text)));
    ASSERT_GT(scene.items.size(), 1u);
    EXPECT_EQ(undo.GetCount(), std::min(before + 1, CUndoManager::kSlots));
    Send("!Misc:Edit:Undo");
    EXPECT_EQ(Names(), "[Kept]");
    EXPECT_EQ(SelectedNames(), "[Kept]");
    EXPECT_EQ(misc.GetSceneTree().children.size(), 1u);
  }
}

// What holds no face is not a model: nothing is added and the user is told.
TEST_F(ObjImportScene, AFileWithoutFacesIsReportedAndAddsNothing) {
  struct Case {
    const char* name;
    std::string text;
  };
  for (const Case& c : {Case{"plain text", "Dear diary,\ntoday nothing happened.\n"}, Case{"empty", ""},
                        Case{"points only", kSquare + "vt 0 0\n"}, Case{"groups only", "g a\nusemtl m\n"}}) {
    SCOPED_TRACE(c.name);
    const int before = undo.GetCount();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(misc.LoadObjFile(Write(c.text)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("No faces were found"), std::string::npos) << said;
    EXPECT_TRUE(scene.items.empty());
    EXPECT_EQ(undo.GetCount(), before);
  }
}

// In a child process: with room for little more than the program already
// takes, the import must fail cleanly and keep the one item there was.
void ObjImportScene::ImportWithLittleMemory() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  const rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
  const rlimit limit{now + (8u << 20), now + (8u << 20)};
  setrlimit(RLIMIT_AS, &limit);
  const bool imported = misc.LoadObjFile(path);
  const bool kept = scene.items.size() == 1 && scene.items[0]->properties.name == "Kept";
  std::_Exit(!imported && kept ? 0 : 1);
}

// Running out of memory half way through a big file is reported and the
// scene (the unsaved work) stays, where the program used to end.
TEST_F(ObjImportScene, RunningOutOfMemoryIsReportedAndKeepsTheScene) {
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 600000; ++i) out << "v " << i << " 1 2\n";
    out << "f 1 2 3\n";
  }
  Add(1, -1, "Kept");
  EXPECT_EXIT(ImportWithLittleMemory(), ::testing::ExitedWithCode(0), "not enough memory");
}

// Files as other programs write them: a byte-order mark before the first
// line, old Macintosh line ends (a carriage return alone), faces and
// vertices continued on the next line with a backslash. The import through
// the command reads the same vertices and triangles as assimp does.
TEST_F(ObjImportScene, ForeignFilesReadAsAssimpReadsThem) {
  const std::string body =
      "# exported elsewhere\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
      "f 1 2 3 4\nf 5 6 7\nf 5 7 8\nf 1 2 6 5\n";
  auto withLineEnds = [](std::string text, const std::string& end) {
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
    // What assimp is given, when not the same text: assimp refuses a mark
    // right before a vertex line, which our reader takes.
    std::string forAssimp;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF" + body},
      {"byte-order mark on a vertex line", "\xEF\xBB\xBF" + body.substr(body.find("v 0 0 0")),
       body.substr(body.find("v 0 0 0"))},
      {"carriage returns alone", withLineEnds(body, "\r")},
      {"carriage returns and line feeds", withLineEnds(body, "\r\n")},
      {"continued face", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                         "f 1 2 \\\n3 4\nf 5 6 7\nf 5 \\\n  7 \\\n 8\nf 1 2 6 5\n"},
      {"continued vertex", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 \\\n1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                           "f 1 2 3 4\nf 5 6 7\nf 5 7 8\nf 1 2 6 5\n"},
      {"byte-order mark and carriage returns alone", withLineEnds("\xEF\xBB\xBF" + body, "\r")},
      {"mark, continued face and carriage returns with line feeds",
       withLineEnds("\xEF\xBB\xBF" + body.substr(0, body.rfind("f 1 2 6 5")) + "f 1 2 \\\n6 5\n", "\r\n")},
  };
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  AppControl* import = commands.Find("IMPORT");
  ASSERT_NE(import, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene.DeleteAllItems();
    // What assimp reads: positions and faces, counted as triangles.
    const AssimpMesh theirs = AssimpReadBack(Write(c.forAssimp.empty() ? c.text : c.forAssimp));
    Write(c.text);
    ASSERT_EQ(theirs.positions.size(), 8u) << "assimp's reading";
    ASSERT_EQ(theirs.triangles, 6) << "assimp's reading";
    std::set<std::array<float, 3>> ours;
    int ourTriangles = 0;
    testing::internal::CaptureStderr();
    CFileDialog::QueueAnswer(path);
    import->Execute();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene.items.size(), 1u) << said;
    if (scene.items.size() != 1) continue;
    const QuadMesh& mesh = *Quad(0)->GetQuadMesh();
    for (int32_t i = 0; i < mesh.m_Points.GetSize(); ++i) {
      const CVec3& p = mesh.m_Points[i].pos;
      ours.insert({p.x, p.y, -p.z});
    }
    for (int32_t f = 0; f < mesh.m_Faces.GetSize(); ++f) ourTriangles += mesh.m_Faces[f].v[2] == mesh.m_Faces[f].v[3] ? 1 : 2;
    EXPECT_TRUE(ours == theirs.positions);
    EXPECT_EQ(ourTriangles, theirs.triangles);
  }
}

// A file written by another program: a box exported by assimp.
TEST_F(ObjImportScene, AFileWrittenByAssimpKeepsItsCounts) {
  const std::string source = Write(
      "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\nf 2/1 3/2 7/3 6/4\nf 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n");
  const std::string exported = path + ".assimp.obj";
  const std::string command = "assimp export '" + source + "' '" + exported + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(misc.LoadObjFile(exported));
  int faces = 0, points = 0;
  for (CEditItem* item : scene.items)
    if (CEditQuad* quad = item->AsQuad()) {
      faces += quad->GetQuadMesh()->m_Faces.GetSize();
      points += quad->GetQuadMesh()->m_Points.GetSize();
    }
  EXPECT_EQ(faces, 6);
  // assimp may unweld corners; every corner still has a point.
  EXPECT_GE(points, 8);
  EXPECT_LE(points, 24);
  std::remove(exported.c_str());
  std::remove((path + ".assimp.mtl").c_str());
}

}  // namespace
