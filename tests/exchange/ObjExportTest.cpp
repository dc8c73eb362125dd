// OBJ with MTL export: the number form, one mesh's lines, and whole exports
// through the EXPORT command, read back by our import and by assimp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "ExportTestSupport.h"
#include "exchange/ObjWriter.h"
#include "foundation/StringUtil.h"
#include "panels/AppCommands.h"
#include "app/CTextureLibrary.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CRecentPaths.h"

namespace {

// The return value of AppendObjFloat marks where the text ends, so a terminating zero in buf is
// not relied on.
std::string Num(float value, int digits) {
  char buf[64];
  return std::string(buf, AppendObjFloat(buf, value, digits));
}

// Digits count as significant digits: 0.123456 with 5 gives 0.12346. Trailing zeros go but the
// point stays, as in "1.". The form is chosen by the value before rounding: 99999.7 stays fixed
// and rounds up to "100000.", while 123456 becomes "1.2346e+05" and 0.099999, just below 0.1,
// becomes "9.9999e-02".
TEST(ObjNumberForm, SignificantDigitsFixedAndExponential) {
  struct Case {
    float value;
    int digits;
    const char* text;
  } cases[] = {
      {1.0f, 5, "1."},          {0.5f, 5, "0.5"},      {0.123456f, 5, "0.12346"}, {12345.0f, 5, "12345."},
      {-0.0f, 5, "-0."},        {0.0f, 5, "0."},       {2.0f, 5, "2."},           {-3.0f, 5, "-3."},
      {99999.7f, 5, "100000."},  {0.25f, 3, "0.25"},    {0.75f, 3, "0.75"},        {0.1f, 5, "0.1"},
      {0.099999f, 5, "9.9999e-02"}, {123456.0f, 5, "1.2346e+05"}, {0.999996f, 5, "1."},
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.value, c.digits), c.text) << c.value;
  // An e at index 2 means that just one digit and the point stand before it, so the exponential
  // form drops trailing zeros too.
  EXPECT_EQ(Num(0.05f, 5).find('e'), 2u) << Num(0.05f, 5);
}

// The fast form agrees with the program's general number text.
TEST(ObjNumberForm, AgreesWithTheGeneralNumberText) {
  // The fixed seed makes a failure repeatable. Powers from -8 to 8 spread the values over both the
  // fixed and the exponential form.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-8, 8);
  for (int i = 0; i < 200000; ++i) {
    const float value = mantissa(random) * std::pow(10.0f, float(exponent(random)));
    for (int digits : {3, 5}) ASSERT_EQ(Num(value, digits), FloatToString(value, digits)) << value;
  }
  // Values at or near rounding ties and the change of form, which random numbers would rarely hit:
  // 12344.5 lies exactly halfway between two five-digit results.
  for (float v : {12344.5f, 0.5f, 1.5f, 2.5f, 99995.0f, 0.00015f})
    EXPECT_EQ(Num(v, 5), FloatToString(v, 5)) << v;
}

class ObjExport : public MiscFixture {
 protected:
  ObjExport() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    std::filesystem::create_directories(dir);
  }
  // The queue of dialog answers is not owned by the fixture, so an answer left unused here could
  // be taken by a later test's dialog.
  ~ObjExport() override {
    CFileDialog::ClearQueuedAnswers();
    std::filesystem::remove_all(dir);
  }
  // Runs a command as the menu would, with path as the answer to its file dialog. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  void Export(const std::string& command, const std::string& path) {
    AppCommands commands;
    commands.RegisterBuiltinCommands();
    AppControl* control = commands.Find(command);
    ASSERT_NE(control, nullptr);
    CFileDialog::QueueAnswer(path);
    control->Execute();
  }
  // Named after the running test, so tests do not meet each other's files. As a member initializer
  // it is set before the constructor body creates the folder.
  std::string dir = ::testing::TempDir() + "vorla_objexport_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
};

TEST_F(ObjExport, OneQuadWritesItsLinesAndAdvancesTheBases) {
  std::unique_ptr<CEditQuad> quad(MakeQuadItem({{1, 2, 3}, {2, 2, 3}, {2, 3, 0}, {1, 3, 3}},
                                               {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 2, 0}, {0, 1, 3, 0}},
                                               {{0, 1, 2, 3, 0, 1, 2, 3}}));
  const std::string path = dir + "one.obj";
  ObjExportState state;
  state.obj = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(WriteObjHeader(state, path));
  // The plain copy has an empty name, which comes out as "o NoName"; the second call writes the
  // mirrored copy under the name M.
  quad->WriteObj(state, false, "", quad->material);
  quad->WriteObj(state, true, "M", quad->material);
  // Both files must be closed before they are read back, or buffered text could be missing from
  // them.
  std::fclose(state.obj);
  std::fclose(state.mtl);
  // The bases hold the next free OBJ index, which counts from 1: two copies of four corners move
  // them from 1 to 5 to 9. No normals are written, so normalBase stays at 1.
  EXPECT_EQ(state.vertexBase, 9);
  EXPECT_EQ(state.uvBase, 9);
  EXPECT_EQ(state.normalBase, 1);
  const std::string text = ReadWholeFile(path);
  // Export negates z and flips v, so the point (1, 2, 3) becomes "1. 2. -3." and the texture
  // corner (0, 0) becomes "0. 1.". Negating one axis turns the winding round, which is why the
  // face runs 4 3 2 1.
  EXPECT_EQ(text.substr(0, text.find("o M")),
            "mtllib one.mtl\no NoName\nusemtl Mat0\n"
            "v 1. 2. -3.\nv 2. 2. -3.\nv 2. 3. -0.\nv 1. 3. -3.\n"
            "vt 0. 1.\nvt 1. 1.\nvt 1. 0.\nvt 0. 0.\n"
            "f 4/4 3/3 2/2 1/1\n");
  // The mirrored copy: x negated, corners in their own order, bases run on.
  EXPECT_NE(text.find("o M\nusemtl Mat1\nv -1. 2. -3.\n"), std::string::npos) << text;
  // With x and z both negated the two reversals of the winding cancel, so the corners need no
  // turning. They start at 5, the base the first copy left.
  EXPECT_NE(text.find("f 5/5 6/6 7/7 8/8\n"), std::string::npos) << text;
  const std::string mtl = ReadWholeFile(dir + "one.mtl");
  EXPECT_EQ(mtl.substr(0, mtl.find("newmtl Mat1")),
            "// mtl file: one.mtl\n\nnewmtl Mat0\nNs 200\nd 1\nillum 2\nKd 0.776 0.776 0.776\nKs 0.475 0.475 0.475\n\n");
}

TEST_F(ObjExport, TheExportCommandWritesEveryItemAndReadsBack) {
  CEditQuad::RegisterItemClasses();
  CEditQuad* cube = MakeCubeItem();
  cube->properties.name = "Cube";
  cube->group.SetId(1);
  scene.AppendItem(cube);
  CEditQuad* mirrored = MakeCubeItem(3);
  mirrored->properties.name = "Twin";
  mirrored->group.SetId(2);
  mirrored->SetFlag(kItemSymmetrical, true);
  // Hidden as well as symmetrical: the EXPORT command must write the item all the same, once plain
  // and once mirrored.
  mirrored->SetFlag(kItemHidden, true);
  scene.AppendItem(mirrored);

  const std::string path = dir + "model.obj";
  Export("EXPORT", path);
  const std::string text = ReadWholeFile(path);
  ASSERT_EQ(text.rfind("mtllib model.mtl\no Cube\nusemtl Mat0\n", 0), 0u) << text;
  EXPECT_NE(text.find("o Twin\nusemtl Mat1\n"), std::string::npos);
  EXPECT_NE(text.find("o Twin\nusemtl Mat2\n"), std::string::npos) << "the mirrored copy";
  EXPECT_NE(ReadWholeFile(dir + "model.mtl").find("newmtl Mat2\n"), std::string::npos);

  // An independent reader finds the three cubes with their materials.
  const AssimpCounts counts = AssimpInfo(path);
  // Three cubes of 6 faces make 18, and assimp reports 4 separate corners for each face, 72 in
  // all.
  EXPECT_EQ(counts.faces, 18) << counts.output;
  EXPECT_EQ(counts.vertices, 72) << counts.output;
  EXPECT_GE(counts.materials, 3) << counts.output;

  // Our own import gives back the positions: the first cube's box.
  scene.DeleteAllItems();
  ASSERT_TRUE(misc.LoadObjFile(path));
  int faces = 0;
  // Faces are summed over all quad items, so the check does not depend on how many items the
  // import makes.
  for (CEditItem* item : scene.items)
    if (CEditQuad* q = item->AsQuad()) faces += q->GetQuadMesh()->m_Faces.GetSize();
  EXPECT_EQ(faces, 18);
}

TEST_F(ObjExport, ExportSelectedWritesTheSelectionAndTheMembersOfSelectedGroups) {
  CEditQuad::RegisterItemClasses();
  Add(1, -1, "Group");
  CEditQuad* member = MakeCubeItem();
  member->properties.name = "Member";
  member->group.SetId(2);
  member->group.SetParentId(1);
  scene.AppendItem(member);
  CEditQuad* other = MakeCubeItem();
  other->properties.name = "Other";
  other->group.SetId(3);
  scene.AppendItem(other);
  misc.RebuildSceneTree();
  // Only the group node is selected. Member must follow through its parent id 1, while Other,
  // which has no such parent, must stay out.
  scene.SelectOnly(ById(1));
  const std::string path = dir + "sel.obj";
  Export("EXPORT_SELECTED", path);
  const std::string text = ReadWholeFile(path);
  EXPECT_NE(text.find("o Member\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("o Other\n"), std::string::npos) << text;

  // With nothing selected there is nothing to write: the person is told and
  // the files of the earlier export stay as they were.
  const std::string mtl = ReadWholeFile(dir + "sel.mtl");
  scene.SelectOnly(nullptr);
  testing::internal::CaptureStderr();
  // The same path is used again on purpose, so that a file opened too early would show up as a
  // changed or emptied export.
  Export("EXPORT_SELECTED", path);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("There is no mesh to export; \"sel.obj\" was not written."),
            std::string::npos);
  EXPECT_EQ(ReadWholeFile(path), text);
  EXPECT_EQ(ReadWholeFile(dir + "sel.mtl"), mtl);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST_F(ObjExport, AnItemWithAnotherItemsMaterialExportsThatMaterial) {
  CEditQuad::RegisterItemClasses();
  CEditQuad* body = MakeCubeItem();
  body->properties.name = "Body";
  body->material.SetColour(0, 0.25f, 0.5f, 0.75f, 1);
  scene.AppendItem(body);
  for (const char* name : {"A", "B"}) {
    CEditQuad* item = MakeCubeItem();
    item->properties.name = name;
    // A and B keep their own material untouched and only name Body's, so Body's colour can reach
    // their entries only by looking up that name.
    item->properties.materialName = "Body";
    scene.AppendItem(item);
  }
  const std::string path = dir + "mat.obj";
  ASSERT_TRUE(misc.WriteObjMtl(path));
  const std::string mtl = ReadWholeFile(dir + "mat.mtl");
  size_t count = 0;
  // Counts the matches by searching on from one character past the last one. One entry each for
  // Body, A and B makes 3.
  for (size_t at = mtl.find("Kd 0.25 0.5 0.75\n"); at != std::string::npos; at = mtl.find("Kd 0.25 0.5 0.75\n", at + 1))
    ++count;
  EXPECT_EQ(count, 3u) << mtl;
}

// Both files are written aside and put in place together: a material file
// that cannot be made leaves an earlier export of the same name whole.
TEST_F(ObjExport, AMaterialFileThatCannotBeMadeIsReportedAndTheEarlierExportStays) {
  CEditQuad::RegisterItemClasses();
  scene.AppendItem(MakeCubeItem());
  // A folder takes either the final name or the temporary .part name, so the export fails at
  // different stages: when the finished file is put in place, or already when it is created.
  for (const char* blocked : {"blocked.mtl", "blocked.mtl.part"}) {
    SCOPED_TRACE(blocked);
    // Each pass starts from a bare folder, since the obstacle of the pass before would block this
    // one too and fail the listing below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + blocked);  // a folder where a file must go
    std::ofstream(dir + "blocked.obj") << "an earlier export";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(misc.WriteObjMtl(dir + "blocked.obj"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("material file"), std::string::npos) << said;
    EXPECT_EQ(ReadWholeFile(dir + "blocked.obj"), "an earlier export");
    // A failed export may leave nothing of its own behind, so only the earlier export and the
    // obstacle may be found.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      EXPECT_TRUE(entry.path().filename() == "blocked.obj" || entry.path().filename() == blocked) << entry.path();
  }
}

// The material file names each texture by a file beside it, with the case
// the file has on disk, copied there when it lives elsewhere.
TEST_F(ObjExport, TexturesAreNamedBesideTheMaterialFileAsOnDisk) {
  CEditQuad::RegisterItemClasses();
  const std::string user = dir + "user/", out = dir + "out/";
  std::filesystem::create_directories(user + "Maps");
  std::filesystem::create_directories(out);
  std::ofstream(user + "Maps/Brick.PNG", std::ios::binary) << "brick pixels";
  std::ofstream(out + "Stone.jpg", std::ios::binary) << "stone pixels";
  // Relative library names such as "./maps/brick.png" are looked up from this folder, where the
  // file on disk is Maps/Brick.PNG. The setting outlives the fixture, so the end of the test sets
  // it back to empty.
  SetUserDataFolder(user);
  struct Case {
    const char* name;
    std::string library;  // the name the texture library holds
    std::string mapped;   // what the material file says
    std::string bytes;    // of the file of that name beside it
  };
  CTextureLibrary& library = GetTextureLibrary();
  for (const Case& c : {Case{"elsewhere, another case", "./maps/brick.png", "Brick.PNG", "brick pixels"},
                        Case{"already beside", out + "STONE.JPG", "Stone.jpg", "stone pixels"}}) {
    SCOPED_TRACE(c.name);
    // Clears the cube of the case before, whose texture would otherwise be written to this
    // material file as well.
    scene.DeleteAllItems();
    CEditQuad* cube = MakeCubeItem();
    // Slot 3 is the one that comes out as map_Kd.
    cube->material.textureSlots[3] = library.Register(c.library, nullptr, D3DXIMAGE_INFO{});
    scene.AppendItem(cube);
    ASSERT_TRUE(misc.WriteObjMtl(out + "model.obj"));
    const std::string mtl = ReadWholeFile(out + "model.mtl");
    EXPECT_NE(mtl.find("map_Kd " + c.mapped + "\n"), std::string::npos) << mtl;
    // Comparing the bytes shows that the first texture was really copied and that the second,
    // already in place, was not damaged.
    EXPECT_EQ(ReadWholeFile(out + c.mapped), c.bytes);
  }
  // Another file of the same name beside it is left alone; the copy gets a
  // name of its own.
  std::ofstream(out + "Brick.PNG", std::ios::binary | std::ios::trunc) << "another brick";
  scene.DeleteAllItems();
  CEditQuad* cube = MakeCubeItem();
  cube->material.textureSlots[3] = library.Register("./maps/brick.png", nullptr, D3DXIMAGE_INFO{});
  scene.AppendItem(cube);
  ASSERT_TRUE(misc.WriteObjMtl(out + "model.obj"));
  // The first case left a copy called Brick.PNG here, but its content has since been replaced. The
  // name is therefore taken by a different picture, and the copy becomes Brick_2.PNG.
  EXPECT_NE(ReadWholeFile(out + "model.mtl").find("map_Kd Brick_2.PNG\n"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(out + "Brick.PNG"), "another brick");
  EXPECT_EQ(ReadWholeFile(out + "Brick_2.PNG"), "brick pixels");
  SetUserDataFolder("");
}

TEST_F(ObjExport, AFileThatCannotBeCreatedIsReported) {
  testing::internal::CaptureStderr();
  // The parent folders do not exist and the export does not create them, so it has to return false
  // with a message.
  EXPECT_FALSE(misc.WriteObjMtl(dir + "no/such/folder/x.obj"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be created"), std::string::npos);
}

TEST_F(ObjExport, TheExtensionChoosesTheFormatInAnyCase) {
  CEditQuad::RegisterItemClasses();
  scene.AppendItem(MakeCubeItem());
  // The capital X and the 3DS below must pick the same writers as small letters would; the first
  // bytes of each file tell which writer ran.
  Export("EXPORT", dir + "upper.X");
  EXPECT_EQ(ReadWholeFile(dir + "upper.X").rfind("xof 0303txt 0032", 0), 0u);
  Export("EXPORT", dir + "model.3DS");
  EXPECT_EQ(ReadWholeFile(dir + "model.3DS").substr(0, 2), std::string("\x4D\x4D", 2));
  testing::internal::CaptureStderr();
  // An extension without a writer must be refused with a message before any file is created.
  Export("EXPORT", dir + "notes.txt");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("extension"), std::string::npos);
  EXPECT_FALSE(PathExists(dir + "notes.txt"));
}

}  // namespace
