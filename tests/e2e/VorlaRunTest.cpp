// Starts the real program headless with a scratch home, lets it replay a
// script that builds items and saves them, closes it with a signal (SDL
// turns it into a quit request) and reads the saved model files by hand.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Bmp24Image.h"
#include "tests/app/AppTestSupport.h"
#include "tests/e2e/SpawnVorla.h"

using namespace e2e;

namespace {

uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The ids of the root's children; fails the test when the layout is broken.
std::vector<uint32_t> RootChildIds(const std::string& bytes) {
  std::vector<uint32_t> ids;
  EXPECT_GE(bytes.size(), 16u);
  if (bytes.size() < 16) return ids;
  EXPECT_EQ(bytes.substr(0, 4), "Vorl");
  const uint32_t total = U32(bytes, 8);
  const uint32_t childOffset = U32(bytes, 12);
  EXPECT_EQ(total, bytes.size()) << "the root chunk spans the file";
  EXPECT_LE(childOffset, total);
  size_t at = childOffset;
  while (at + 16 <= total) {
    const uint32_t size = U32(bytes, at + 8);
    EXPECT_GE(size, 16u);
    EXPECT_LE(U32(bytes, at + 12), size);
    if (size < 16 || at + size > total) {
      ADD_FAILURE() << "child at " << at << " runs past the root";
      break;
    }
    ids.push_back(U32(bytes, at));
    at += size;
  }
  EXPECT_EQ(at, total);
  return ids;
}

std::vector<uint32_t> ItemIds(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> items;
  for (uint32_t id : ids)
    if ((id >> 16) == 0xED17) items.push_back(id);
  return items;
}

class VorlaRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("vorla-e2e-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home / "Documents");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(home);
  }
  // The script's text in a file of the home.
  fs::path Script(const std::string& name, const std::string& text) const {
    const fs::path file = home / name;
    std::ofstream(file) << text;
    return file;
  }
  // The standard error of the run started last in the home.
  std::string LastLog() const { return ReadFile(home / "stderr.txt"); }
  // Another run opens the model and saves it again as `again`; SIGINT ends
  // it as a terminate request does.
  void OpenAndSaveAgain(const fs::path& model, const fs::path& again) {
    VorlaRun reopen(home);
    ASSERT_TRUE(reopen.Saves(Script("reopen.txt", "SetListener:Scene\nFile:Open\nFile:Save\n"), {model, again}, again))
        << reopen.Log();
    ASSERT_TRUE(reopen.WaitForQuitHandler(60s)) << reopen.Log();
    int status = 0;
    ASSERT_TRUE(reopen.Close(SIGINT, status)) << reopen.Log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << reopen.Log();
  }
  fs::path home;
};

// Two strokes into the scratch curve, each made into an item through the
// "Misc" listener, then the scene saves.
const char* const kBuildScript =
    "// builds a lathe and a line, then saves\n"
    "SetListener:?ScratchCurve\n"
    "Drawing:Prepare\n"
    "SetFreeDir:0,0,1\n"
    "AddPoint:0,0,0\n"
    "AddPoint:1,0.5,0\n"
    "AddPoint:1.5,1.5,0\n"
    "AddPoint:1,2.5,0\n"
    "AddPoint:0.2,3,0\n"
    "Drawing:CleanUp\n"
    "SetListener:Misc\n"
    "Create:Lathe\n"
    "SetListener:?ScratchCurve\n"
    "Drawing:Prepare\n"
    "SetFreeDir:0,0,1\n"
    "AddPoint:3,0,0\n"
    "AddPoint:4,1,0\n"
    "AddPoint:5,1.5,0\n"
    "Drawing:CleanUp\n"
    "SetListener:Misc\n"
    "Create:Line\n"
    "SetListener:Scene\n"
    "File:Save\n";

// The build script's first stroke and its lathe, without the rest.
std::string LatheScript() {
  std::string text = kBuildScript;
  text.resize(text.find("SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\nAddPoint:3,0,0"));
  return text;
}

TEST_F(VorlaRunTest, AScriptBuildsItemsSavesThemAndTheProgramEndsOnATerminateRequest) {
  const fs::path script = Script("build.txt", kBuildScript);
  const fs::path saved = home / "built.vrl";
  const fs::path onExit = home / "on-exit.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, onExit}, saved)) << run.Log();
  ASSERT_TRUE(run.Running()) << run.Log();

  const std::vector<uint32_t> ids = RootChildIds(ReadFile(saved));
  EXPECT_EQ(ItemIds(ids), (std::vector<uint32_t>{0xED170001u, 0xED170002u})) << run.Log();

  // SIGTERM with nobody to ask ends the program at once and saves nothing:
  // the save dialog's answer stays unused.
  int status = 0;
  ASSERT_TRUE(run.Close(SIGTERM, status)) << run.Log();
  ASSERT_TRUE(WIFEXITED(status)) << run.Log();
  EXPECT_EQ(WEXITSTATUS(status), 0) << run.Log();
  EXPECT_FALSE(fs::exists(onExit)) << run.Log();
  EXPECT_NE(run.Log().find("nothing was saved"), std::string::npos) << run.Log();

  // The model saved by the script opens and is saved unchanged; SIGINT ends
  // that run the same way.
  const fs::path again = home / "again.vrl";
  ASSERT_NO_FATAL_FAILURE(OpenAndSaveAgain(saved, again));
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(again))), (std::vector<uint32_t>{0xED170001u, 0xED170002u})) << LastLog();
}

// A paint stroke on the selected item's texture, as the paint tool sends it.
const char* const kPaintStroke =
    "SetListener:PaintBox\n"
    "SetPaintBrush:1,40,0.5\n"
    "START:Paint\n"
    "0.5,0.5\n"
    "0.52,0.5:0.54,0.5\n"
    "0.56,0.52\n"
    "END:Paint\n";

// The lathe, a red stroke on its texture, the scene's commands before the
// save, and the save.
std::string PaintScript(const std::string& beforeSave = "") {
  return LatheScript() + kPaintStroke + "SetListener:Scene\n" + beforeSave + "File:Save\n";
}

// Texels of a 24-bit BMP that a red stroke turned towards red.
int ReddenedTexels(const std::string& bmp) {
  int reddened = 0;
  for (size_t at = 54; at + 3 <= bmp.size(); at += 3)
    if (static_cast<uint8_t>(bmp[at + 2]) == 0xFF && static_cast<uint8_t>(bmp[at]) < 0xF0 && bmp[at] == bmp[at + 1])
      ++reddened;
  return reddened;
}

// A paint stroke on the lathe's texture, replayed from a script: saving the
// model first writes the painted texture beside it under the model's name,
// and the model refers to the written file.
TEST_F(VorlaRunTest, APaintedTextureIsWrittenBesideTheModelBeforeTheModel) {
  const fs::path script = Script("paint.txt", PaintScript());
  const fs::path saved = home / "painted.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved)) << run.Log();
  const fs::path texture = home / "painted_i1.BMP";
  ASSERT_TRUE(fs::exists(texture)) << run.Log();
  EXPECT_LE(fs::last_write_time(texture), fs::last_write_time(saved));
  const std::string bmp = ReadFile(texture);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // A new item paints into a texture fine enough for painted detail.
  EXPECT_EQ(U32(bmp, 18), 2048u);
  EXPECT_EQ(U32(bmp, 22), 2048u);
  // Stroke dabs carry an eighth of the weight each: the white texture turns
  // pink towards the paint colour, red.
  EXPECT_GT(ReddenedTexels(bmp), 10);
  EXPECT_NE(ReadFile(saved).find("painted_i1.BMP"), std::string::npos) << "the material names the written file";
}

// Painted, autosaved, then saved under a name: the model has its own copy of
// the painting, which it still shows once every autosave file is gone.
TEST_F(VorlaRunTest, APaintingAutosavedBeforeTheSaveIsTheModelsOwn) {
  const fs::path saved = home / "real.vrl";
  const fs::path userData = home / "Documents" / "Vorla3D";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(Script("paint.txt", PaintScript("File:Autosave\n")), {saved, home / "exit.vrl"}, saved))
      << run.Log();
  ASSERT_TRUE(run.Close(SIGKILL));
  EXPECT_TRUE(fs::exists(userData / "_AutoSave_i1.BMP")) << "the autosave's own copy";
  const fs::path texture = home / "real_i1.BMP";
  ASSERT_TRUE(fs::exists(texture)) << run.Log();
  const std::string model = ReadFile(saved);
  EXPECT_NE(model.find("real_i1.BMP"), std::string::npos) << "the material names the model's own texture";
  EXPECT_EQ(model.find("_AutoSave"), std::string::npos) << "the model refers to the autosave's files";
  for (const auto& entry : fs::directory_iterator(userData))
    if (entry.path().filename().string().rfind("_AutoSave", 0) == 0) fs::remove(entry.path());

  // Opened again, the item's texture is the painting.
  const fs::path shown = home / "shown.bmp";
  VorlaRun reopen(home);
  ASSERT_TRUE(reopen.Saves(Script("reopen.txt",
                                  "SetListener:Scene\nFile:Open\nSelectAll:All\n"
                                  "SetListener:PaintBox\nSTART:DropperColour\nEND:DropperColour\nFile:Save\n"),
                           {saved, shown}, shown))
      << reopen.Log();
  ASSERT_TRUE(reopen.Close(SIGKILL));
  const std::string painting = ReadFile(texture), reopened = ReadFile(shown);
  ASSERT_GE(reopened.size(), 54u);
  EXPECT_GT(ReddenedTexels(reopened), 10) << "no paint on the reopened texture";
  EXPECT_TRUE(reopened == painting) << "the reopened texture is not the painting";
}

// A paint stroke and a blur stroke that never touch the surface (a drag
// beside the item sends no texture points) change no texture: the save
// writes no texture file beside the model.
TEST_F(VorlaRunTest, StrokesThatPaintNothingLeaveNoTextureToSave) {
  std::string text = LatheScript();
  text +=
      "SetListener:PaintBox\n"
      "START:Paint\n"
      "END:Paint\n"
      "START:Smooth\n"
      "END:Smooth\n"
      "SetListener:Scene\n"
      "File:Save\n";
  const fs::path script = Script("nopaint.txt", text);
  const fs::path saved = home / "unpainted.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved)) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
  for (const auto& entry : fs::directory_iterator(home))
    EXPECT_NE(entry.path().extension().string(), ".BMP") << entry.path() << " was written";
  EXPECT_EQ(ReadFile(saved).find("unpainted_i"), std::string::npos) << "the material names no written texture";
}

// The item chunks of a model file (the thumbnail before them shows the screen).
std::vector<std::string> ItemChunks(const std::string& bytes) {
  std::vector<std::string> out;
  if (bytes.size() < 16) return out;
  for (size_t at = U32(bytes, 12); at + 16 <= bytes.size();) {
    const uint32_t size = U32(bytes, at + 8);
    if (size < 16) break;
    if ((U32(bytes, at) >> 16) == 0xED17) out.push_back(bytes.substr(at, size));
    at += size;
  }
  return out;
}

// A sculpt stroke in a script changes the mesh in the running program: the
// tool table names the stroke's tool, the size lines set the brush radius.
TEST_F(VorlaRunTest, ASculptStrokeInAScriptChangesTheMesh) {
  const fs::path script = home / "strokes.txt";
  const fs::path before = home / "before.vrl";
  const fs::path after = home / "after.vrl";
  std::string text =
      "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\nAddPoint:0,0,0\nAddPoint:1,0.5,0\n"
      "AddPoint:1.5,1.5,0\nAddPoint:1,2.5,0\nAddPoint:0.2,3,0\nDrawing:CleanUp\n"
      "SetListener:Misc\nCreate:Lathe\nMesh:Convert\n"
      "SetListener:Scene\nFile:Save\n"
      "SetListener:Misc\nSTART:WarpSzStart\n0,0,0\nEND:WarpSzStart\nSTART:WarpSzSize\n2,0,0\nEND:WarpSzSize\n"
      "WarpSz:SizeStop\n"
      "SetListener:?SelectedMulti\nSTART:SetRayOrigin\n0,1.5,-10\nEND:SetRayOrigin\nSTART:SMOOTH\n";
  for (int i = 0; i <= 16; ++i) text += std::to_string(-2 + 0.25 * i) + ",1.5,0\n";
  text += "END:SMOOTH\nSetListener:Scene\nFile:Save\n";
  std::ofstream(script) << text;
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {before, after, home / "exit.vrl"}, after)) << run.Log();
  const std::vector<std::string> a = ItemChunks(ReadFile(before)), b = ItemChunks(ReadFile(after));
  ASSERT_EQ(a.size(), 1u) << run.Log();
  ASSERT_EQ(b.size(), 1u) << run.Log();
  EXPECT_NE(a[0], b[0]) << "the stroke left the mesh as it was\n" << run.Log();
  EXPECT_EQ(run.Log().find("Sculpt stroke lines are ignored"), std::string::npos) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// The largest and the smallest distance from the y axis of the vertices of
// an OBJ file, the smallest only over vertices with |y| below `band`.
std::pair<float, float> ObjRadii(const fs::path& p, float band) {
  std::ifstream in(p);
  float largest = 0, smallest = 1e9f;
  for (std::string line; std::getline(in, line);) {
    float x = 0, y = 0, z = 0;
    if (line.rfind("v ", 0) != 0 || std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) != 3) continue;
    const float r = std::hypot(x, z);
    largest = std::max(largest, r);
    if (std::fabs(y) < band) smallest = std::min(smallest, r);
  }
  return {largest, smallest};
}

// A DEFLATE stroke drawn across the front of an adaptive lathe of radius
// 1.27 with the brush at 0.8 sinks it in along the stroke and leaves nothing
// farther out from the lathe's axis than before: the stroke's end raises no
// bump.
TEST_F(VorlaRunTest, ADeflateStrokeSinksALatheInAndRaisesNoBumpWhereItEnds) {
  std::string text = "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\n";
  for (int i = 0; i <= 40; ++i) {
    const double t = i / 40.0;
    text += "AddPoint:" + std::to_string(1.27 * std::sin(3.14159265 * t)) + "," + std::to_string(-1.1 + 2.2 * t) +
            ",0\n";
  }
  text += "Drawing:CleanUp\nSetListener:Misc\nCreate:Lathe\nDyna:Convert\n"
          "SetListener:Scene\nFile:Export\n"
          "SetListener:Misc\nSTART:WarpSzStart\n0,0,0\nEND:WarpSzStart\nSTART:WarpSzSize\n0.8,0,0\nEND:WarpSzSize\n"
          "WarpSz:SizeStop\nSetListener:PaintBox\nSetWarpBrush:0.8,8,0.5\n"
          "SetListener:?SelectedMulti\nSTART:SetRayOrigin\n0,0,-20\nEND:SetRayOrigin\nSTART:DEFLATE\n";
  // The mouse's points across the front, 5 pixels apart at the default zoom.
  for (int i = 0; i <= 60; ++i) text += std::to_string(-0.8 + 1.6 * i / 60) + ",0,0\n";
  text += "END:DEFLATE\nSetListener:Scene\nFile:Export\nFile:Save\n";
  const fs::path script = home / "deflate.txt";
  std::ofstream(script) << text;
  const fs::path before = home / "before.obj", after = home / "after.obj", saved = home / "deflated.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {before, after, saved, home / "exit.vrl"}, saved)) << run.Log();
  const auto [largestBefore, smallestBefore] = ObjRadii(before, 0.2f);
  const auto [largestAfter, smallestAfter] = ObjRadii(after, 0.2f);
  EXPECT_NEAR(largestBefore, 1.27f, 0.02f) << run.Log();
  EXPECT_LT(smallestAfter, smallestBefore - 0.3f) << "the stroke did not sink the lathe in\n" << run.Log();
  EXPECT_LE(largestAfter, largestBefore + 0.01f) << "the stroke pushed the surface out\n" << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// The editing commands of the "Misc" listener in the running program: a
// cube is copied and pasted mirrored, mirrored back, aligned, converted to a
// polygon mesh, duplicated as a proxy and grouped; one undo takes the group
// back out.
TEST_F(VorlaRunTest, EditingCommandsCopyMirrorConvertProxyGroupAndUndo) {
  const fs::path script = Script("edit.txt",
                                 "SetListener:Misc\nCreate:Cube\nEdit:Copy\nEdit:MirrorPaste\nMirror:X\nAlign:Y\n"
                                 "Mesh:Convert\nEdit:ProxyDuplicate\nGroup:Group\n"
                                 "SetListener:Scene\nFile:Save\n"
                                 "SetListener:Misc\nEdit:Undo\nSetListener:Scene\nFile:Save\n");
  const fs::path grouped = home / "grouped.vrl";
  const fs::path undone = home / "undone.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {grouped, undone, home / "exit.vrl"}, undone)) << run.Log();
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(grouped))),
            (std::vector<uint32_t>{0xED170011u, 0xED17000Eu, 0xED170012u, 0xED170014u}))
      << run.Log();
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(undone))), (std::vector<uint32_t>{0xED170011u, 0xED17000Eu, 0xED170012u}))
      << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A terminate request while the program still replays its script, with
// unsaved items, ends it without a save and without waiting for anybody.
TEST_F(VorlaRunTest, ATerminateRequestWithUnsavedWorkEndsWithoutSaving) {
  VorlaRun run(home);
  const fs::path script = Script("one.txt",
                                 "SetListener:?ScratchCurve\nDrawing:Prepare\nAddPoint:0,0,0\nAddPoint:1,1,0\n"
                                 "Drawing:CleanUp\nSetListener:Misc\nCreate:Sketch\n");
  const fs::path onExit = home / "exit.vrl";
  ASSERT_TRUE(run.Start({script.string()}, {onExit.string()}));
  ASSERT_TRUE(run.WaitForQuitHandler(60s)) << run.Log();
  int status = 0;
  ASSERT_TRUE(run.Close(SIGTERM, status)) << run.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Log();
  EXPECT_FALSE(fs::exists(onExit)) << run.Log();
  EXPECT_EQ(run.Log().find("stays open"), std::string::npos) << run.Log();
}

// Per object of an OBJ file ("o" lines): its count of vertices and faces,
// and its vertex lines.
struct ObjObject {
  int vertices = 0, faces = 0;
  std::string points;
  bool operator==(const ObjObject&) const = default;
};
std::map<std::string, ObjObject> ObjObjects(const fs::path& p) {
  std::map<std::string, ObjObject> objects;
  std::ifstream in(p);
  ObjObject* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("o ", 0) == 0) current = &objects[line.substr(2)];
    else if (current && line.rfind("v ", 0) == 0) ++current->vertices, current->points += line + "\n";
    else if (current && line.rfind("f ", 0) == 0) ++current->faces;
  }
  return objects;
}

// Items of every kind that the export writes, made by strokes as the drawing tools make them and
// then edited as a person does (a slider, another stroke, a switch, an
// undone change, a Bezier curve smoothed or mirrored), are exported; the
// model is saved, opened by another run and exported again: every object
// comes back with the same mesh.
TEST_F(VorlaRunTest, ASavedModelReopensToTheSameMeshes) {
  auto stroke = [](std::initializer_list<const char*> points) {
    std::string t = "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\n";
    for (const char* p : points) t += std::string("AddPoint:") + p + "\n";
    return t + "Drawing:CleanUp\n";
  };
  const std::string profile = stroke({"0.1,-1,0", "1,-0.6,0", "1.3,0,0", "1,0.6,0", "0.2,1,0"});
  const std::string other = stroke({"-0.1,-1,0.2", "-0.8,-0.5,0.1", "-1.1,0.2,0", "-0.3,1,0"});
  std::string text;
  // A lathe: a finer resolution by its slider, a second profile, closed.
  text += profile + "SetListener:Misc\nCreate:Lathe\n";
  text += "SetListener:?SelectedMulti\nSetVorlaResolution:0.6\n";
  text += other + "SetListener:?SelectedObject\nCurve:New\n";
  text += "SetListener:?SelectedMulti\nSetTMF:12,1\n";
  // A Bezier curve added to the lathe and smoothed.
  text += "SetListener:?SelectedObject\nCurve:TestBezier\nSmooth:Curve\n";
  // A line made thicker, then a change of its radius undone.
  text += profile + "SetListener:Misc\nCreate:Line\nSetListener:?SelectedMulti\nSetOPF:13,0.3\n";
  text += "SetListener:UndoManager\nSaveSelection:Radius\nSetListener:?SelectedMulti\nSetOPF:13,0.05\n";
  text += "SetListener:Misc\nEdit:Undo\n";
  // A loft of two strokes and a mirrored Bezier curve, and the three
  // primitives with a coarser resolution.
  text += profile + "SetListener:Misc\nCreate:Loft\n" + other + "SetListener:?SelectedObject\nCurve:New\n";
  text += "Curve:TestBezier\nClone:MirrorCurve\n";
  for (const char* kind : {"Cube", "Cylinder", "Sphere"})
    text += profile + "SetListener:Misc\nCreate:" + kind + "\nSetListener:?SelectedMulti\nSetVorlaResolution:0.3\n";
  text += "SetListener:Scene\nFile:Export\nFile:Save\n";
  const fs::path script = Script("build.txt", text);
  const fs::path before = home / "before.obj", after = home / "after.obj";
  const fs::path saved = home / "model.vrl", again = home / "again.vrl";
  {
    VorlaRun run(home);
    ASSERT_TRUE(run.Saves(script, {before, saved}, saved, 90s)) << run.Log();
    ASSERT_TRUE(run.Close(SIGKILL));
  }
  const fs::path reopen = Script("reopen.txt", "SetListener:Scene\nFile:Open\nFile:Export\nFile:Save\n");
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(reopen, {saved, after, again}, again, 90s)) << run.Log();
  ASSERT_TRUE(run.Close(SIGKILL));

  const auto first = ObjObjects(before), second = ObjObjects(after);
  EXPECT_EQ(first.size(), 6u);
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [name, object] : first) {
    auto it = second.find(name);
    ASSERT_NE(it, second.end()) << name;
    EXPECT_GT(object.faces, 0) << name;
    EXPECT_EQ(object.vertices, it->second.vertices) << name;
    EXPECT_EQ(object.faces, it->second.faces) << name;
    EXPECT_TRUE(object.points == it->second.points) << name << ": the vertices moved";
  }
}

// A bone shown on frame 15 (a clip's first frame) keeps its pose there as a
// keyframe; an undone change of the bone gives back the bone with its
// keyframes, and the saved model holds them.
TEST_F(VorlaRunTest, AnUndoneChangeOfABoneKeepsItsKeyframesInTheSavedModel) {
  const fs::path script = Script("bone.txt",
                                 "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\n"
                                 "AddPoint:0,0,0\nAddPoint:0,1,0\nDrawing:CleanUp\n"
                                 "SetListener:Misc\nCreate:Bone\nSetFrame:15\n"
                                 "SetListener:UndoManager\nSaveSelection:Radius\n"
                                 "SetListener:?SelectedMulti\nSetOPF:13,0.3\n"
                                 "SetListener:Misc\nEdit:Undo\n"
                                 "SetListener:Scene\nFile:Save\n");
  const fs::path saved = home / "bone.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved)) << run.Log();
  ASSERT_TRUE(run.Close(SIGKILL));
  const std::string bytes = ReadFile(saved);
  EXPECT_EQ(ItemIds(RootChildIds(bytes)), (std::vector<uint32_t>{0xED17000Bu}));
  // The keyframe chunk: its header, the record size 64, then the count.
  const size_t chunk = bytes.find(std::string("\x07\x00\x01\x3D", 4));
  ASSERT_NE(chunk, std::string::npos);
  ASSERT_LE(chunk + 24, bytes.size());
  EXPECT_EQ(U32(bytes, chunk + 16), 64u);
  EXPECT_EQ(U32(bytes, chunk + 20), 16u) << "keyframes 0 to 15";
}

// Work on a model that never had a name is autosaved into the user data
// folder; after the program is killed, the next start says where it is.
TEST_F(VorlaRunTest, AnUnnamedSceneKilledLivesOnInTheAutosaveAndTheNextStartSaysWhere) {
  std::string text = kBuildScript;
  text.replace(text.find("File:Save\n"), std::string::npos, "File:Autosave\n");
  const fs::path script = Script("build.txt", text);
  const fs::path autosave = home / "Documents" / "Vorla3D" / "_AutoSave.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {}, autosave)) << run.Log();
  ASSERT_TRUE(run.Running()) << run.Log();
  int status = 0;
  ASSERT_TRUE(run.Close(SIGKILL, status));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(autosave))), (std::vector<uint32_t>{0xED170001u, 0xED170002u}));

  VorlaRun again(home);
  ASSERT_TRUE(again.Start({}, {}));
  EXPECT_TRUE(again.WaitForLog("\"" + autosave.string() + "\"", 60s)) << again.Log();
  ASSERT_TRUE(again.WaitForQuitHandler(60s)) << again.Log();
  ASSERT_TRUE(again.Close(SIGTERM, status)) << again.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << again.Log();
  // The work is still there to be opened.
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(autosave))), (std::vector<uint32_t>{0xED170001u, 0xED170002u}));
}

// Work on a named model, autosaved beside it and then killed: a start
// without a model still says where that work is, and the autosave names the
// model it belongs to.
TEST_F(VorlaRunTest, ANamedModelsRescueIsNamedAtAStartWithoutAModel) {
  const std::string lathe = LatheScript();
  std::string line = std::string(kBuildScript).substr(lathe.size());
  line.resize(line.find("SetListener:Scene\nFile:Save\n"));
  const fs::path model = home / "first.vrl";
  const fs::path autosave = home / "_AutoSave.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(Script("work.txt", lathe + "SetListener:Scene\nFile:Save\n" + line +
                                               "SetListener:Scene\nFile:Autosave\n"),
                        {model}, autosave))
      << run.Log();
  ASSERT_TRUE(run.Close(SIGKILL));
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(model))), (std::vector<uint32_t>{0xED170001u}));
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(autosave))), (std::vector<uint32_t>{0xED170001u, 0xED170002u}));
  EXPECT_NE(ReadFile(autosave).find(model.string()), std::string::npos) << "the autosave names its model";

  VorlaRun again(home);
  ASSERT_TRUE(again.Start({}, {}));
  EXPECT_TRUE(again.WaitForLog("Work newer than \"first.vrl\" is in \"" + autosave.string() + "\"", 60s))
      << again.Log();
  ASSERT_TRUE(again.Close(SIGKILL));
}

// Bad command lines start an empty scene with a message; the program runs on.
struct BadStart {
  const char* name;
  const char* file;   // made in the scratch home with the bytes below, when not null
  const char* bytes;
  const char* arg;    // the argument; "%" is replaced by the file's path
  const char* said;   // part of the message on standard error
};

class VorlaBadStartTest : public VorlaRunTest, public ::testing::WithParamInterface<BadStart> {};

TEST_P(VorlaBadStartTest, StartsEmptyWithAMessageAndRunsOn) {
  const BadStart& c = GetParam();
  std::string arg = c.arg;
  if (c.file) {
    const fs::path p = home / c.file;
    if (c.bytes) std::ofstream(p, std::ios::binary) << c.bytes;
    arg = p.string();
  }
  const fs::path onExit = home / "exit.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Start({arg}, {onExit.string()}));
  EXPECT_TRUE(run.WaitForLog(c.said, 60s)) << run.Log();
  ASSERT_TRUE(run.WaitForQuitHandler(60s)) << run.Log();
  int status = 0;
  ASSERT_TRUE(run.Close(SIGTERM, status)) << run.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Log();
  // Nobody to ask: the request ends the run without saving.
  EXPECT_FALSE(fs::exists(onExit)) << run.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VorlaBadStartTest,
    ::testing::Values(BadStart{"UnknownOption", nullptr, nullptr, "--no-such-option", "Unknown command-line"},
                      BadStart{"MissingFile", "missing.vrl", nullptr, "%", "cannot be opened"},
                      BadStart{"OtherType", "picture.png", "\x89PNG", "%", "neither a model"},
                      BadStart{"DamagedModel", "damaged.vrl", "Vorl\x01\x02", "%", "damaged"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program starts itself again, as the same process, with glibc's large
// pages for its large blocks: its arguments still reach it, and a setting of
// large pages that the person made is respected. Where the system gives large
// pages on request, glibc advises the program's heap for them. The programs it
// starts in turn (here the desktop's MIME database tool, run at every start
// while the database lacks the model type) get the person's settings as given.
TEST_F(VorlaRunTest, TheProgramRunsWithLargePagesKeepingItsArgumentsAndThePersonsSetting) {
  std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  std::getline(modeFile, mode);
  if (mode.find("[madvise]") == std::string::npos) GTEST_SKIP() << "large pages are not given on request: " << mode;
  struct Case {
    const char* given;  // GLIBC_TUNABLES as started, or null
    bool advised;
  };
  const Case cases[] = {{nullptr, true}, {"glibc.malloc.arena_max=4", true}, {"glibc.malloc.hugetlb=0", false}};
  const fs::path tools = home / "tools", childEnv = home / "child-environment.txt";
  fs::create_directories(tools);
  std::ofstream(tools / "update-mime-database") << "#!/bin/sh\nenv > \"$HOME/child-environment.txt\"\n";
  fs::permissions(tools / "update-mime-database", fs::perms::owner_all);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "none");
    fs::remove(childEnv);
    VorlaRun run(home);
    std::vector<std::string> env = {"PATH=" + tools.string() + ":/usr/bin:/bin"};
    if (c.given) env.push_back(std::string("GLIBC_TUNABLES=") + c.given);
    ASSERT_TRUE(run.Start({(home / "missing.vrl").string()}, {}, env));
    // The argument reached the program that runs.
    EXPECT_TRUE(run.WaitForLog("cannot be opened", 60s)) << run.Log();
    ASSERT_TRUE(run.WaitForQuitHandler(60s)) << run.Log();
    // The heap's areas and whether any is advised ("hg" among its flags).
    std::ifstream maps("/proc/" + std::to_string(run.Pid()) + "/smaps");
    bool inHeap = false, advised = false;
    int heapAreas = 0;
    for (std::string line; std::getline(maps, line);) {
      const std::string first = line.substr(0, line.find(' '));
      if (first.find('-') != std::string::npos &&
          first.find_first_not_of("0123456789abcdef-") == std::string::npos) {  // "start-end perms ..."
        inHeap = line.find("[heap]") != std::string::npos;
        heapAreas += inHeap;
      } else if (inHeap && first == "VmFlags:") {
        advised |= (line + " ").find(" hg ") != std::string::npos;
      }
    }
    EXPECT_GT(heapAreas, 0);
    EXPECT_EQ(advised, c.advised);
    // The child's environment holds the setting as given, and nothing of
    // the program's own start.
    std::vector<std::string> childTunables;
    std::ifstream childLines(childEnv);
    ASSERT_TRUE(childLines) << run.Log();
    for (std::string line; std::getline(childLines, line);) {
      if (line.rfind("GLIBC_TUNABLES=", 0) == 0) childTunables.push_back(line.substr(15));
      EXPECT_EQ(line.find("VORLA_GLIBC_TUNABLES"), std::string::npos) << line;
    }
    EXPECT_EQ(childTunables, c.given ? std::vector<std::string>{c.given} : std::vector<std::string>{});
    int status = 0;
    ASSERT_TRUE(run.Close(SIGTERM, status)) << run.Log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Log();
  }
}

// The program starts itself again for its large pages, and the process it
// becomes keeps the program's name for the process list and pgrep.
TEST_F(VorlaRunTest, TheRestartedProcessKeepsTheProgramsName) {
  VorlaRun run(home);
  ASSERT_TRUE(run.Start({}, {}));
  ASSERT_TRUE(run.WaitForQuitHandler(60s)) << run.Log();
  const std::string proc = "/proc/" + std::to_string(run.Pid());
  // It did start itself again: the image that runs was given the setting.
  std::string environ = ReadFile(proc + "/environ");
  std::replace(environ.begin(), environ.end(), '\0', '\n');
  EXPECT_NE(environ.find("glibc.malloc.hugetlb=1"), std::string::npos) << environ;
  std::string name;
  std::getline(std::ifstream(proc + "/comm") >> std::ws, name);
  EXPECT_EQ(name, fs::path(VORLA_BINARY).filename().string().substr(0, 15));
  EXPECT_EQ(fs::read_symlink(proc + "/exe"), fs::canonical(VORLA_BINARY));
  int status = 0;
  ASSERT_TRUE(run.Close(SIGTERM, status)) << run.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Log();
}

// A graphics stack that offers no OpenGL 4.5 gives no device: the program
// says so and ends with a failure status instead of success.
TEST_F(VorlaRunTest, ADeviceThatCannotStartEndsTheProgramWithAFailure) {
  VorlaRun run(home);
  ASSERT_TRUE(run.Start({}, {}, {"MESA_GL_VERSION_OVERRIDE=3.3"}));
  int status = 0;
  ASSERT_TRUE(run.WaitForExit(60s, status)) << run.Log();
  ASSERT_TRUE(WIFEXITED(status)) << run.Log();
  EXPECT_NE(WEXITSTATUS(status), 0) << run.Log();
  EXPECT_NE(run.Log().find("will now exit"), std::string::npos) << run.Log();
}

// An action item made by a script is saved; a model with an array of
// instances opens, draws and saves its items unchanged.
TEST_F(VorlaRunTest, ActionItemsAreMadeByScriptsAndSurviveOpenDrawAndSave) {
  const fs::path script = Script("action.txt",
                                 "SetListener:?ScratchCurve\n"
                                 "Drawing:Prepare\n"
                                 "SetFreeDir:0,0,1\n"
                                 "AddPoint:0,0,0\n"
                                 "AddPoint:1,1,0\n"
                                 "AddPoint:2,1.5,0\n"
                                 "Drawing:CleanUp\n"
                                 "SetListener:Misc\n"
                                 "Create:Action\n"
                                 "SetListener:Scene\n"
                                 "File:Save\n");
  const fs::path saved = home / "action.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit1.vrl"}, saved)) << run.Log();
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(saved))), (std::vector<uint32_t>{0xED170013u})) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();

  const fs::path model = home / "array.vrl";
  fs::copy_file(fs::path(VORLA_SOURCE_DIR) / "fuzz/corpus/ModelFile/action_array.vrl", model);
  const fs::path again = home / "array-again.vrl";
  ASSERT_NO_FATAL_FAILURE(OpenAndSaveAgain(model, again));
  const std::vector<std::string> before = ItemChunks(ReadFile(model));
  const std::vector<std::string> after = ItemChunks(ReadFile(again));
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u) << LastLog();
  // The action and parameter chunks come back byte for byte (materials
  // name their textures as the running program resolved them).
  const std::string action("\x0D\x00\x01\x3D", 4);
  ASSERT_NE(before[1].find(action), std::string::npos);
  ASSERT_NE(after[1].find(action), std::string::npos);
  EXPECT_EQ(after[1].substr(after[1].find(action)), before[1].substr(before[1].find(action)));
  EXPECT_EQ(U32(after[0], 0), 0xED17000Eu);
}

// Open after drawing: the program asks whether to save the changed scene
// (answered Yes, as nobody is there) and saves it through the save dialog
// before the open dialog replaces it.
TEST_F(VorlaRunTest, OpenAfterDrawingSavesTheDrawnWorkBeforeItReplacesIt) {
  const fs::path model = home / "bend.vrl";
  fs::copy_file(fs::path(VORLA_SOURCE_DIR) / "fuzz/corpus/ModelFile/action_bend.vrl", model);
  std::string text = kBuildScript;
  text.resize(text.find("SetListener:Scene\nFile:Save\n"));
  text += "SetListener:Scene\nFile:Open\nFile:Save\n";
  const fs::path script = Script("draw-then-open.txt", text);
  const fs::path drawn = home / "drawn.vrl";
  const fs::path opened = home / "opened.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {drawn, model, opened}, opened)) << run.Log();
  EXPECT_NE(run.Log().find("Do you wish to save changes?"), std::string::npos) << run.Log();
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(drawn))), (std::vector<uint32_t>{0xED170001u, 0xED170002u})) << run.Log();
  EXPECT_EQ(ItemChunks(ReadFile(opened)).size(), ItemChunks(ReadFile(model)).size()) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A lathe saved, then a backdrop loaded: Open asks to save that work. The
// saved model opened again and merged with itself, then one undo: the model
// saved after it is the one saved right after the open.
TEST_F(VorlaRunTest, ALoadedBackdropIsAskedAboutAndAnUndoneMergeGivesTheModelBack) {
  const fs::path picture = home / "backdrop.bmp";
  std::vector<BYTE> pixels(16 * 16 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 29);
  ASSERT_TRUE(WriteBmpFile(picture.c_str(), pixels.data(), 16 * 3, 16, 16, 3, false));
  const std::string text = LatheScript() +
                           "SetListener:Scene\nFile:Save\n"
                           "SetListener:Misc\nBackdrop:Load\n"
                           "SetListener:Scene\nFile:Open\nFile:Save\nFile:Merge\n"
                           "SetListener:Misc\nEdit:Undo\n"
                           "SetListener:Scene\nFile:Save\n";
  const fs::path first = home / "lathe.vrl", withBackdrop = home / "backdrop.vrl", reopened = home / "reopened.vrl",
                 afterUndo = home / "undone.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(Script("merge.txt", text),
                        {first, picture, withBackdrop, first, reopened, reopened, afterUndo, home / "exit.vrl"},
                        afterUndo))
      << run.Log();
  ASSERT_TRUE(run.Close(SIGKILL));
  EXPECT_NE(run.Log().find("Do you wish to save changes?"), std::string::npos) << run.Log();
  ASSERT_TRUE(fs::exists(withBackdrop)) << "the backdrop was not offered for saving: " << run.Log();
  EXPECT_NE(ReadFile(withBackdrop).find("backdrop.bmp"), std::string::npos) << "the model holds the backdrop";
  EXPECT_EQ(ItemIds(RootChildIds(ReadFile(reopened))), (std::vector<uint32_t>{0xED170001u})) << run.Log();
  const std::string undone = ReadFile(afterUndo);
  ASSERT_FALSE(undone.empty());
  EXPECT_TRUE(WithoutThumbnail(undone) == WithoutThumbnail(ReadFile(reopened))) << run.Log();
}

// A script opens a model with a "Bend" item, selects the item, picks the
// box of its "Location" gizmo with a ray across one of its edges and moves
// it: the saved parameter holds the move, and the program ends cleanly.
TEST_F(VorlaRunTest, AGizmoPickedAndMovedByAScriptMovesItsParameter) {
  const fs::path model = home / "bend.vrl";
  fs::copy_file(fs::path(VORLA_SOURCE_DIR) / "fuzz/corpus/ModelFile/action_bend.vrl", model);
  const fs::path script = home / "gizmo.txt";
  // The bent item's input spans (0, 0, 0) to (1, 1, 1); the ray from
  // (-5, 0, 0.5) along x crosses its edge x = y = 0.
  std::ofstream(script) << "SetListener:Scene\n"
                           "File:Open\n"
                           "SelectAll:All\n"
                           "Select:Prepare\n"
                           "SetSelectOrigin:-5,0,0.5\n"
                           "SelectType:0\n"
                           "SelectMode:1\n"
                           "SelectSubItem:0,0,0.5\n"
                           "Select:CleanUp\n"
                           "SetListener:UndoManager\n"
                           "SaveSelection:Select\n"
                           "SetListener:Scene\n"
                           "TransformMask:7\n"
                           "SetListener:?SelectedItem\n"
                           "Move:0,0.5,0\n"
                           "Move:0.25,0,0\n"
                           "SetListener:Scene\n"
                           "File:Save\n";
  const fs::path saved = home / "moved.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {model, saved, home / "exit.vrl"}, saved)) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
  const std::vector<std::string> items = ItemChunks(ReadFile(saved));
  ASSERT_EQ(items.size(), 1u) << run.Log();
  // The parameter record: archive text "Location", kind 4, sixteen floats.
  const std::string record = std::string("\x08Location\x04\x00\x00\x00", 13);
  const size_t at = items[0].find(record);
  ASSERT_NE(at, std::string::npos) << "the drag stored the gizmo's matrix";
  ASSERT_LE(at + record.size() + 64, items[0].size());
  float m[16];
  std::memcpy(m, items[0].data() + at + record.size(), sizeof m);
  EXPECT_FLOAT_EQ(m[12], 0.25f);
  EXPECT_FLOAT_EQ(m[13], 0.5f);
  EXPECT_FLOAT_EQ(m[14], 0.0f);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
}

// The lines a session records when a proxy is made an "Array Rails" in the
// action panel, its "End" button pressed and the move tool dragged: replayed
// by the program, only "End" moves, and the model is the one a script gets
// by setting "End" to the same place.
TEST_F(VorlaRunTest, AGizmoChosenInTheActionPanelTakesTheMoveOnReplay) {
  const std::string start =
      "SetListener:Misc\n"
      "Create:Sphere\n"
      "ApplyAction:Proxy\n"
      "SetListener:?SelectedObject\n"
      "SetAction:Array Rails\n";
  const fs::path recorded = home / "recorded.txt", direct = home / "direct.txt";
  std::ofstream(recorded) << start
                          << "SelectGizmo:End\n"
                             "SetListener:Scene\n"
                             "TransformMask:7\n"
                             "SetListener:?SelectedItem\n"
                             "Move:0,0.5,0\n"
                             "Move:0.25,0,0\n"
                             "SetListener:Scene\n"
                             "File:Save\n";
  std::ofstream(direct) << start
                        << "SetParam:End,4,1,0,0,0,0,1,0,0,0,0,1,0,0.25,0.5,0,1\n"
                           "SetListener:Scene\n"
                           "File:Save\n";
  std::vector<std::string> models;
  for (const fs::path& script : {recorded, direct}) {
    const fs::path saved = home / (script.stem().string() + ".vrl");
    VorlaRun run(home);
    ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved)) << run.Log();
    ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
    const std::vector<std::string> items = ItemChunks(ReadFile(saved));
    ASSERT_EQ(items.size(), 2u) << run.Log();
    models.push_back(items[0] + items[1]);
  }
  // "Start" stays where it was: it is stored by neither script.
  EXPECT_EQ(models[0].find(std::string("\x05Start\x04\x00\x00\x00", 10)), std::string::npos);
  EXPECT_NE(models[0].find(std::string("\x03" "End\x04\x00\x00\x00", 8)), std::string::npos);
  EXPECT_TRUE(models[0] == models[1]) << "the replay gives the model of the script that sets End";
}

}  // namespace

// A sphere and a cube made by a script, merged into one mesh through the
// voxel merge: the saved model holds the two sources and the merged mesh,
// and no temporary mesh is left in the folder the program ran in.
TEST_F(VorlaRunTest, AScriptMergesPrimitivesIntoOneMesh) {
  const fs::path script = Script("merge.txt",
                                 "SetListener:Misc\n"
                                 "Create:Sphere\n"
                                 "Create:Cube\n"
                                 "SetListener:Scene\n"
                                 "SelectAll:All\n"
                                 "SetListener:?SelectedObject\n"
                                 "Mesh:SMerge\n"
                                 "SetListener:Scene\n"
                                 "File:Save\n");
  const fs::path saved = home / "merged.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved, 90s)) << run.Log();
  const std::vector<uint32_t> items = ItemIds(RootChildIds(ReadFile(saved)));
  ASSERT_FALSE(items.empty()) << run.Log();
  EXPECT_EQ(items.back(), 0xED17000Eu) << run.Log();
  EXPECT_EQ(std::count(items.begin(), items.end(), 0xED170011u), 2) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
  for (const auto& entry : fs::directory_iterator(home))
    EXPECT_EQ(entry.path().extension().string() == ".obj", false) << entry.path();
}

namespace {

// The faces that assimp finds in a file, -1 when it cannot read it.
int AssimpFaces(const fs::path& file) {
  const std::string command = "assimp info '" + file.string() + "' -r 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int faces = -1;
  char line[512];
  while (std::fgets(line, sizeof line, pipe))
    if (faces < 0 && std::string(line).rfind("Faces:", 0) == 0) faces = std::atoi(line + 6);
  pclose(pipe);
  return faces;
}

// The sizes of the box around every vertex assimp reads from the file,
// smallest first (readers may turn the axes); empty when it reads none.
std::vector<float> AssimpSizes(const fs::path& file) {
  const fs::path back = file.string() + ".back.obj";
  const std::string command = "assimp export '" + file.string() + "' '" + back.string() + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  bool any = false;
  std::ifstream in(back);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("v ", 0) != 0) continue;
    float p[3] = {0, 0, 0};
    if (std::sscanf(line.c_str() + 2, "%f %f %f", &p[0], &p[1], &p[2]) != 3) continue;
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    any = true;
  }
  if (!any) return {};
  std::vector<float> sizes = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// The volume the triangles that assimp reads from the file enclose: positive
// when they face out; NaN when it reads none.
double AssimpSignedVolume(const fs::path& file) {
  const fs::path back = file.string() + ".volume.obj";
  const std::string command = "assimp export '" + file.string() + "' '" + back.string() + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nan("");
  std::vector<std::array<double, 3>> v;
  double volume = 0;
  bool any = false;
  std::ifstream in(back);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "v") {
      std::array<double, 3> p{};
      words >> p[0] >> p[1] >> p[2];
      v.push_back(p);
    } else if (key == "f") {
      std::vector<int> corners;
      for (std::string corner; words >> corner;) corners.push_back(std::atoi(corner.c_str()) - 1);
      for (size_t k = 2; k < corners.size(); ++k) {
        const int i[3] = {corners[0], corners[k - 1], corners[k]};
        if (std::min({i[0], i[1], i[2]}) < 0 || std::max({i[0], i[1], i[2]}) >= int(v.size())) continue;
        const auto &a = v[size_t(i[0])], &b = v[size_t(i[1])], &c = v[size_t(i[2])];
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
        any = true;
      }
    }
  }
  return any ? volume : std::nan("");
}

}  // namespace

// A mirrored proxy exported by the running program faces out as its target
// does, in every format another program reads.
TEST_F(VorlaRunTest, AMirroredProxyIsExportedFacingOut) {
  const fs::path script = Script("proxy.txt",
                                 "SetListener:Misc\nCreate:Cube\nSetListener:Scene\n"
                                 "File:ExportSelected\nFile:ExportSelected\nFile:ExportSelected\n"
                                 "SetListener:Misc\nEdit:ProxyDuplicateMirror\nSetListener:Scene\n"
                                 "File:ExportSelected\nFile:ExportSelected\nFile:ExportSelected\nFile:Save\n");
  const char* formats[] = {"obj", "3ds", "x"};
  std::vector<fs::path> answers;
  for (const char* who : {"cube", "proxy"})
    for (const char* format : formats) answers.push_back(home / (std::string(who) + "." + format));
  const fs::path saved = home / "proxy.vrl";
  answers.push_back(saved);
  answers.push_back(home / "exit.vrl");
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, answers, saved)) << run.Log();
  for (const char* format : formats) {
    const double cube = AssimpSignedVolume(home / (std::string("cube.") + format));
    const double proxy = AssimpSignedVolume(home / (std::string("proxy.") + format));
    ASSERT_FALSE(std::isnan(cube)) << format << run.Log();
    EXPECT_GT(std::fabs(cube), 1e-3) << format;
    EXPECT_NEAR(proxy, cube, 1e-3 * std::fabs(cube)) << format << ": the proxy is written inside out";
  }
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A cube exported as OBJ and as 3DS from the running program reads back in
// another program at the same size: both are in the model's units.
TEST_F(VorlaRunTest, ThreeDsAndObjExportsOfACubeReadBackAtTheSameSize) {
  const fs::path script =
      Script("units.txt", "SetListener:Misc\nCreate:Cube\nSetListener:Scene\nFile:Export\nFile:Export\nFile:Save\n");
  const fs::path obj = home / "cube.obj", three = home / "cube.3ds", saved = home / "cube.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {obj, three, saved, home / "exit.vrl"}, saved)) << run.Log();
  const std::vector<float> fromObj = AssimpSizes(obj), from3ds = AssimpSizes(three);
  ASSERT_EQ(fromObj.size(), 3u) << run.Log();
  ASSERT_EQ(from3ds.size(), 3u) << run.Log();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(from3ds[k], fromObj[k], 1e-3f * std::max(1.0f, fromObj[k])) << k;
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A Line made the ordinary way from a straight stroke: the exported surface
// stays around the stroke for every stroke length (no vertex thrown far
// off), a script line with numbers that are not finite is refused with a
// message, and an export of an empty scene says so and writes nothing.
TEST_F(VorlaRunTest, AScriptedLineExportsNearItsStrokeAndNonFiniteLinesAreRefused) {
  std::string text = "SetListener:Scene\nFile:Export\n";
  const float lengths[] = {1.0f, 1.3f, 1.7f, 2.5f, 7.0f};
  for (float length : lengths)
    text += "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\nAddPoint:0,0,0\nAddPoint:nan,inf,0\n"
            "AddPoint:0," + std::to_string(length) + ",0\nDrawing:CleanUp\nSetListener:Misc\nCreate:Line\n";
  text += "SetListener:Scene\nFile:Export\nFile:Save\n";
  const fs::path script = Script("lines.txt", text);
  const fs::path empty = home / "empty.obj", obj = home / "lines.obj", saved = home / "lines.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {empty, obj, saved, home / "exit.vrl"}, saved)) << run.Log();
  const std::string log = run.Log();
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_NE(log.find("There is no mesh to export; \"empty.obj\" was not written."), std::string::npos) << log;
  EXPECT_NE(log.find("of the script was not run: it holds a number that is not finite."), std::string::npos) << log;
  // Every vertex of the five lines lies within the tube radius (0.1) of
  // x = 0, y 0..7, z = 0.
  std::ifstream in(obj);
  int vertices = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("v ", 0) != 0) continue;
    ++vertices;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z), 3) << line;
    EXPECT_LE(std::fabs(x), 0.11f) << line;
    EXPECT_LE(std::fabs(z), 0.11f) << line;
    EXPECT_GE(y, -0.11f) << line;
    EXPECT_LE(y, 7.11f) << line;
  }
  EXPECT_GT(vertices, 5 * 10);
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A lathe named and shaped by script: a name that spells a number ("Inf",
// "nan") is a name and is kept; a number its command reads as not finite
// ("1e40x" reads 1e40, "nanq" reads NaN) refuses its line with a message,
// and the saved file holds no such number.
TEST_F(VorlaRunTest, ScriptedNamesThatSpellNumbersAreKeptAndNumbersThatAreNotFiniteAreRefused) {
  const std::string text = LatheScript() +
                           "SetListener:?SelectedMulti\nSetOPF:13,0.75\nSetName:nan\nSetName:Inf\n"
                           "SetOPF:13,1e40x\nSetOPF:14,nanq\nSetOPF:15,-1e39\n"
                           "SetListener:Scene\nFile:Save\n";
  const fs::path script = Script("names.txt", text);
  const fs::path saved = home / "named.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved)) << run.Log();
  const std::string log = run.Log();
  size_t refused = 0;
  for (size_t at = log.find("of the script was not run"); at != std::string::npos;
       at = log.find("of the script was not run", at + 1))
    ++refused;
  EXPECT_EQ(refused, 3u) << log;
  for (const char* line : {"SetOPF:13,1e40x", "SetOPF:14,nanq", "SetOPF:15,-1e39"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " was not named\n" << log;
  const std::string bytes = ReadFile(saved);
  // The name as the file keeps a text: its length, then its letters.
  EXPECT_NE(bytes.find(std::string("\x03Inf", 4)), std::string::npos) << "the name Inf was not kept";
  for (const uint32_t bits : {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00000u}) {
    const std::string pattern(reinterpret_cast<const char*>(&bits), 4);
    EXPECT_EQ(bytes.find(pattern), std::string::npos) << std::hex << bits << " is in the saved file";
  }
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A Line drawn shorter than its tube's radius still has a tube: exported
// as drawn, and again after Radius A is raised past the line's length, when
// the tube is wider. A sketch alone gives no 3DS file, and the user is told.
TEST_F(VorlaRunTest, AShortLineHasATubeAtEveryRadiusAndASketchAloneWritesNo3ds) {
  const std::string stroke =
      "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\nAddPoint:0,0,0\nAddPoint:0.1,0.02,0\n"
      "AddPoint:0.2,0.03,0\nAddPoint:0.3,0.03,0\nDrawing:CleanUp\n";
  const fs::path script = Script("short.txt", stroke + "SetListener:Misc\nCreate:Sketch\nSetListener:Scene\n"
                                                        "File:Export\n" + stroke +
                                                        "SetListener:Misc\nCreate:Line\nSetListener:Scene\nFile:Export\n"
                                                        "SetListener:?SelectedMulti\nSetOPF:13,0.5\n"
                                                        "SetListener:Scene\nFile:Export\nFile:Save\n");
  const fs::path sketch = home / "sketch.3ds", thin = home / "thin.obj", wide = home / "wide.obj";
  const fs::path saved = home / "short.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {sketch, thin, wide, saved, home / "exit.vrl"}, saved)) << run.Log();
  const std::string log = run.Log();
  EXPECT_FALSE(fs::exists(sketch));
  EXPECT_NE(log.find("There is no mesh to export; \"sketch.3ds\" was not written."), std::string::npos) << log;
  EXPECT_EQ(log.find("\"thin.obj\" was not written"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"wide.obj\" was not written"), std::string::npos) << log;
  const std::vector<float> thinSizes = AssimpSizes(thin), wideSizes = AssimpSizes(wide);
  ASSERT_EQ(thinSizes.size(), 3u) << log;
  ASSERT_EQ(wideSizes.size(), 3u) << log;
  // The tube is thick enough to see and never thicker than its diameter:
  // the smallest side of the box around it.
  EXPECT_GT(thinSizes[0], 0.01f);
  EXPECT_LE(thinSizes[0], 0.2f + 1e-3f);
  EXPECT_GT(wideSizes[0], thinSizes[0]);
  EXPECT_LE(wideSizes[0], 1.0f + 1e-3f);
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A fine sphere made a mesh, refined and baked has more vertices than one 3DS
// object holds: the export writes it as several objects, says so, and
// another program reads back every triangle the OBJ export holds.
TEST_F(VorlaRunTest, AMeshTooLargeForOne3dsObjectIsWrittenAsSeveral) {
  const fs::path script = Script("big.txt",
                                 "SetListener:Misc\nCreate:Sphere\nSetListener:?SelectedMulti\nSetVorlaResolution:1\n"
                                 "SetListener:Misc\nMesh:Convert\nApplyAction:Refine\nAction:Bake\n"
                                 "SetListener:Scene\nFile:Export\nFile:Export\nFile:Save\n");
  const fs::path three = home / "big.3ds", obj = home / "big.obj", saved = home / "big.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {three, obj, saved, home / "exit.vrl"}, saved, 180s)) << run.Log();
  const std::string log = run.Log();
  EXPECT_NE(log.find("A 3DS object holds at most 65535 vertices and triangles"), std::string::npos) << log;
  const int faces = AssimpFaces(obj);
  EXPECT_GT(faces, 65535) << log;
  EXPECT_EQ(AssimpFaces(three), faces) << log;
  const std::vector<float> fromObj = AssimpSizes(obj), from3ds = AssimpSizes(three);
  ASSERT_EQ(fromObj.size(), 3u) << log;
  ASSERT_EQ(from3ds.size(), 3u) << log;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(from3ds[k], fromObj[k], 1e-3f * std::max(1.0f, fromObj[k])) << k;
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A paint stroke and then a DirectX export, with no save before: the
// painted texture is written beside the file, and every texture the file
// names is there; another program reads the file.
TEST_F(VorlaRunTest, AnXExportAfterAPaintStrokeNamesOnlyTexturesBesideIt) {
  std::string text = LatheScript() + kPaintStroke;
  text +=
      "SetListener:Scene\n"
      "File:Export\n"
      "File:Save\n";
  const fs::path out = home / "out";
  fs::create_directories(out);
  const fs::path x = out / "painted.x", saved = home / "painted.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(Script("paintx.txt", text), {x, saved, home / "exit.vrl"}, saved)) << run.Log();
  EXPECT_GT(AssimpFaces(x), 0) << run.Log();
  EXPECT_TRUE(fs::exists(out / "painted_i1.BMP")) << run.Log();
  const std::string file = ReadFile(x);
  int named = 0;
  for (size_t at = file.find("TextureFilename"); at != std::string::npos; at = file.find("TextureFilename", at + 1)) {
    const size_t open = file.find('"', at), close = file.find('"', open + 1);
    ASSERT_NE(close, std::string::npos);
    const std::string name = file.substr(open + 1, close - open - 1);
    if (name.empty()) continue;
    ++named;
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name << " is named but not beside the file";
  }
  EXPECT_GT(named, 0) << file.substr(0, 2000);
  EXPECT_NE(file.find("\"painted_i1.BMP\""), std::string::npos);
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A built lathe exported in three formats through the scene's "File" words
// and the save dialog; another program reads every file.
TEST_F(VorlaRunTest, ABuiltItemIsExportedAndAnotherProgramReadsTheFiles) {
  std::string text = kBuildScript;
  text.replace(text.find("File:Save\n"), std::string::npos, "File:Export\nFile:Export\nFile:ExportSelected\nFile:Save\n");
  const fs::path script = Script("export.txt", text);
  const fs::path obj = home / "model.obj", x = home / "model.x", three = home / "model.3ds";
  const fs::path saved = home / "exported.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {obj, x, three, saved, home / "exit.vrl"}, saved)) << run.Log();
  EXPECT_TRUE(fs::exists(home / "model.mtl"));
  const int faces = AssimpFaces(obj);
  EXPECT_GT(faces, 0) << run.Log();
  EXPECT_GT(AssimpFaces(x), 0) << run.Log();
  // The 3DS file holds the selection only (the line made last is selected).
  EXPECT_GT(AssimpFaces(three), 0) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// Commands whose work does not show say so: Extract Boundary on a closed
// sphere says why no curve came, Refine on a converted cube (its shape stays)
// says how many triangles it made.
TEST_F(VorlaRunTest, CommandsWhoseWorkDoesNotShowSaySo) {
  const fs::path script = Script("nothing.txt",
                                 "SetListener:Misc\n"
                                 "Create:Sphere\n"
                                 "Extract:Boundary\n"
                                 "Create:Cube\n"
                                 "Mesh:Convert\n"
                                 "ApplyAction:Refine\n"
                                 "SetListener:Scene\n"
                                 "File:Save\n");
  const fs::path saved = home / "nothing.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved)) << run.Log();
  EXPECT_NE(run.Log().find("Extract Boundary: the mesh has no open edge loop"), std::string::npos) << run.Log();
  EXPECT_NE(run.Log().find("108 triangles became"), std::string::npos) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// The lines the action commands and the action panel send: a script applies
// "Twist" to a sphere and sets its amount, and the saved model holds the
// action item with that value.
TEST_F(VorlaRunTest, AScriptAppliesAnActionAndSetsItsValue) {
  const fs::path script = Script("twist.txt",
                                 "SetListener:Misc\n"
                                 "Create:Sphere\n"
                                 "ApplyAction:Twist\n"
                                 "SetListener:?SelectedObject\n"
                                 "SetParam:Twist,3,0.375\n"
                                 "SetListener:Scene\n"
                                 "File:Save\n");
  const fs::path saved = home / "twist.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {saved, home / "exit.vrl"}, saved)) << run.Log();
  const std::string bytes = ReadFile(saved);
  EXPECT_EQ(ItemIds(RootChildIds(bytes)), (std::vector<uint32_t>{0xED170013u})) << run.Log();
  const size_t name = bytes.find("Twist");
  ASSERT_NE(name, std::string::npos);
  const std::string value("\x00\x00\xC0\x3E", 4);  // 0.375 as a little-endian float
  EXPECT_NE(bytes.find(value, name), std::string::npos) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}

// A blob and a slab drawn as a hand draws them: a loop closed by running on
// past its start, then a second stroke beside it on the selected item. The
// exported OBJ holds both with their meshes, and another program reads them.
TEST_F(VorlaRunTest, DrawnBlobsAndSlabsReachTheObjExport) {
  auto loop = [](float cx, float radius, int overshoot) {
    std::string t = "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\n";
    for (int i = 0; i <= 40 + overshoot; ++i) {
      const double a = 2 * M_PI * i / 40;
      t += "AddPoint:" + std::to_string(cx + radius * std::cos(a)) + "," + std::to_string(radius * std::sin(a)) + ",0\n";
    }
    return t + "Drawing:CleanUp\n";
  };
  std::string text;
  text += loop(0, 1, 4) + "SetListener:Misc\nCreate:Blob\n";
  text += loop(3, 0.8f, 0) + "SetListener:?SelectedObject\nCurve:New\n";
  text += loop(8, 1, 3) + "SetListener:Misc\nCreate:Slab\n";
  text += loop(11, 0.8f, 0) + "SetListener:?SelectedObject\nCurve:New\n";
  text += "SetListener:Scene\nFile:Export\nFile:Save\n";
  const fs::path script = Script("solids.txt", text);
  const fs::path obj = home / "solids.obj", saved = home / "solids.vrl";
  VorlaRun run(home);
  ASSERT_TRUE(run.Saves(script, {obj, saved, home / "exit.vrl"}, saved)) << run.Log();
  const auto objects = ObjObjects(obj);
  EXPECT_EQ(objects.size(), 2u) << run.Log();
  for (const char* kind : {"Blob", "Slab"}) {
    auto it = std::find_if(objects.begin(), objects.end(),
                           [&](const auto& o) { return o.first.rfind(kind, 0) == 0; });
    ASSERT_NE(it, objects.end()) << kind << run.Log();
    EXPECT_GT(it->second.faces, 0) << kind;
  }
  EXPECT_GT(AssimpFaces(obj), 0) << run.Log();
  ASSERT_TRUE(run.Close(SIGTERM)) << run.Log();
}
