// The OBJ preview batch: file lists of the desktop clipboard, imports that
// are named, centred and scaled, and imports that add nothing touch nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ExportTestSupport.h"
#include "exchange/ObjPreviewBatch.h"
#include "platform/win32/Clipboard.h"

namespace {

// Checks the clipboard's file-list parsing, the search for OBJ files, and the import that fits a
// model to a fixed size. The parsing tests work on plain strings. The others write small files
// into a folder of their own, run one call or command, and then look at the scene or at the names
// handed to a callback. An import has no return value that is checked here, so its result is read
// from the last item of the scene.
TEST(UriList, LocalFilesDecodedWholeOthersLeftOut) {
  const std::string text =
      "# copied\r\nfile:///m/Chair.OBJ\r\nfile:///m/%C3%A9t%C3%A9%20chair.obj\r\nhttp://example.org/x.obj\r\n"
      "\r\nfile:///m/%E4%B8%AD.obj";
  EXPECT_EQ(ParseUriList(text),
            (std::vector<std::string>{"/m/Chair.OBJ", "/m/\xC3\xA9t\xC3\xA9 chair.obj", "/m/\xE4\xB8\xAD.obj"}));
}

// A text no longer than the ending is the edge case: ".obj" matches as a whole, while "obj" is one
// character too short and must fail before any comparison reaches back past its start.
TEST(UriList, EndingsMatchInAnyCase) {
  EXPECT_TRUE(EndsWithNoCase("a.OBJ", ".obj"));
  EXPECT_TRUE(EndsWithNoCase(".obj", ".OBJ"));
  EXPECT_FALSE(EndsWithNoCase("obj", ".obj"));
  EXPECT_FALSE(EndsWithNoCase("a.obj2", ".obj"));
}

// The folder carries the test's name, so tests running side by side don't delete each other's
// files. The member dir has its initialiser and is therefore ready when the constructor body uses
// it. It ends in a slash, because the tests append file names directly.
class ObjPreview : public MiscFixture {
 protected:
  ObjPreview() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    std::filesystem::create_directories(dir + "sub");
  }
  ~ObjPreview() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed to a reader. It creates no folders, which is why the constructor
    // makes "sub" beforehand.
    std::ofstream(dir + name, std::ios::binary) << text;
    return dir + name;
  }
  std::string dir = ::testing::TempDir() + "vorla_preview_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
};

// The bounds run from 1 to 3, 1 to 5 and 1 to 9 in size, so the centre lies 1, 2 and 4 away from
// each corner along the axes. Each point is then sqrt(21), about 4.58, from the centre, and
// scaling by about 0.393 brings it to the expected 1.8.
TEST_F(ObjPreview, TheImportIsNamedCentredAndScaled) {
  ImportAndFitObj(Write("box.obj", "v 1 1 1\nv 3 1 1\nv 3 5 1\nv 1 5 9\nf 1 2 3 4\n"), "Box");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditQuad* quad = scene.items.back()->AsQuad();
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->properties.name, "Box");
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f}, far = 0;
  const MeshArray<QPoint>& points = quad->GetQuadMesh()->m_Points;
  for (int32_t i = 0; i < points.GetSize(); ++i) {
    const CVec3& p = points[i].pos;
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    far = std::max(far, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(lo[k] + hi[k], 0.0f, 1e-5f) << k;
  EXPECT_NEAR(far, 1.8f, 1e-5f);
}

TEST_F(ObjPreview, CoincidentPointsGoToTheOrigin) {
  ImportAndFitObj(Write("dot.obj", "v 2 2 2\nv 2 2 2\nv 2 2 2\nf 1 2 3\n"), "Dot");
  const CVec3& p = scene.items.back()->AsQuad()->GetQuadMesh()->m_Points[0].pos;
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 0.0f);
}

TEST_F(ObjPreview, AnImportThatAddsNothingLeavesTheItemBeforeIt) {
  ImportAndFitObj(Write("first.obj", "v 0 0 0\nv 4 0 0\nv 0 4 0\nf 1 2 3\n"), "First");
  // This is a copy, not a reference, so that later changes to the mesh can't change the value it
  // is compared with.
  const CVec3 before = scene.items.back()->AsQuad()->GetQuadMesh()->m_Points[1].pos;
  testing::internal::CaptureStderr();
  ImportAndFitObj(dir + "missing.obj", "Missing");
  // Groups without faces: the file opens but makes no item.
  ImportAndFitObj(Write("empty.obj", "v 0 0 0\ng a\ng b\n"), "Empty");
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items.back()->properties.name, "First");
  EXPECT_EQ(scene.items.back()->AsQuad()->GetQuadMesh()->m_Points[1].pos.x, before.x);
}

TEST_F(ObjPreview, FilesAreFoundByExtensionIntoSubFolders) {
  Write("a.OBJ", "");
  Write("b.txt", "");
  Write("sub/c.obj", "");
  std::vector<std::string> found;
  // The callback gets the folder with its closing slash and the name apart. Cutting off dir leaves
  // "" or "sub/", which gives "sub/c.obj" for the nested file.
  ForEachFileWithExtension([&](const std::string& f, const std::string& n) { found.push_back(f.substr(dir.size()) + n); },
                           ".obj", dir, true);
  EXPECT_EQ(found, (std::vector<std::string>{"a.OBJ", "sub/c.obj"}));
  found.clear();
  ForEachFileWithExtension([&](const std::string& f, const std::string& n) { found.push_back(n); }, ".obj",
                           dir.substr(0, dir.size() - 1), false);
  EXPECT_EQ(found, (std::vector<std::string>{"a.OBJ"}));
}

// The files are written with b before a, so the expected order can't come from the order of
// creation.
TEST_F(ObjPreview, FilesAreFoundByPatternInNameOrder) {
  Write("b.obj", "");
  Write("a.OBJ", "");
  Write("c.txt", "");
  std::vector<std::string> found;
  ForEachMatchingFile(dir, "*.obj", [&](const std::string& f, const std::string& n) { found.push_back(n); });
  EXPECT_EQ(found, (std::vector<std::string>{"a.OBJ", "b.obj"}));
}

TEST_F(ObjPreview, WithoutADesktopTheCommandDoesNothing) {
  Send("!Misc:Iso:OBJPreview");
  EXPECT_TRUE(scene.items.empty());
}

}  // namespace
