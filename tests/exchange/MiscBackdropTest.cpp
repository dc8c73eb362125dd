// The backdrop and locate commands of the "Misc" listener: selection, the
// pending target slot, the order of the backdrop operations, and indices
// from scripts that fall outside the tables.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "MiscTestSupport.h"
#include "app/CTextureLibrary.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CBackdrop.h"
#include "render/CEditor.h"
#include "render/LocateTargets.h"
#include "tests/app/FakeTexture.h"
#include "tests/tools/CurrentToolScope.h"

namespace {

float Dist(const CVec3& a, const CVec3& b) { return (a - b).Length(); }

class MiscBackdropTest : public MiscFixture {
 protected:
  // The views are put into navigation before the probe is cleared, so a redraw or idle request
  // read in a test comes from that test's own commands and not from this setup.
  MiscBackdropTest() {
    ResetTargets3D();
    views.Navigate();
    probe.Clear();
  }
  // The 3D targets and the queued dialog answers live outside the fixture. Left in place, they
  // would reach the next test as placed targets or as an unexpected file choice.
  ~MiscBackdropTest() override {
    misc.DeleteBackdrops();
    ResetTargets3D();
    CFileDialog::ClearQueuedAnswers();
  }
  // Pushes the backdrop straight into the listener's list without selecting it, which lets tests
  // cover the unselected case. The list holds the raw pointer, and DeleteBackdrops in the
  // destructor disposes of it.
  CBackdrop* AddBackdrop() {
    auto* b = new CBackdrop();
    b->UpdatePlane();
    misc.GetBackdrops().push_back(b);
    return b;
  }
  // Selects through the bus by id, the way a script does, because ids and not list positions are
  // what SelectBackdrop matches.
  CBackdrop* AddSelected() {
    CBackdrop* b = AddBackdrop();
    Send("!Misc:SelectBackdrop:" + std::to_string(b->GetId()));
    return b;
  }

  CurrentToolScope tools;
  NavigatingViewProbe views;
};

TEST_F(MiscBackdropTest, SelectBackdropMatchesIdsOrSelectsNone) {
  CBackdrop* a = AddBackdrop();
  CBackdrop* b = AddBackdrop();
  Send("!Misc:SelectBackdrop:" + std::to_string(b->GetId()));
  EXPECT_EQ(misc.GetSelectedBackdrop(), b);
  Send("!Misc:SelectBackdrop:" + std::to_string(a->GetId()));
  EXPECT_EQ(misc.GetSelectedBackdrop(), a);
  // An id that matches nothing clears the selection instead of keeping the previous one.
  Send("!Misc:SelectBackdrop:999999");
  EXPECT_EQ(misc.GetSelectedBackdrop(), nullptr);
  // Selects again first, since the unknown id has already left nothing for Deselect to clear.
  Send("!Misc:SelectBackdrop:" + std::to_string(a->GetId()));
  Send("!Misc:Backdrop:Deselect");
  EXPECT_EQ(misc.GetSelectedBackdrop(), nullptr);
}

TEST_F(MiscBackdropTest, TargetTypeChoosesTheLocateToolAndGroup) {
  // The type picks a group of ten slots: slot = type * 10 + target. Choosing it also switches the
  // current tool and asks for a redraw, before any target is named.
  Send("!Misc:BackdropTargetType:2");
  EXPECT_EQ(tools.manager.selectedTool, 43);
  EXPECT_EQ(misc.GetBackdropTargetType(), 2);
  EXPECT_EQ(probe.Redraw(), 7u);
  // With type 2, target 3 is slot 23; placing it sets its partner 33 too.
  Send("!Misc:LocateTarget3D:3");
  EXPECT_EQ(misc.GetLocateSlot(), 23);
  EXPECT_TRUE(misc.IsLocateIn3D());
  // A pick takes two messages: LocateSource stores where the ray starts, then LocatePos gives a
  // point on it and does the placing. The first pick for a slot takes that point as it stands.
  Send("!Misc:LocateSource:0,0,-10");
  Send("!Misc:LocatePos:1,2,3");
  EXPECT_EQ(LocateTargets3D()[23], CVec3(1, 2, 3));
  // The partner in group 3 is the mirror image across x = 0: (1, 2, 3) becomes (-1, 2, 3).
  EXPECT_EQ(LocateTargets3D()[33], CVec3(-1, 2, 3));
  EXPECT_TRUE(probe.IdleAsked());
  EXPECT_EQ(views.Cleared(), 1);
  EXPECT_EQ(GetViewRedrawMask().primary, 0xFFFFFFFFu);
  // The slot stays pending: a second point refines the same target.
  Send("!Misc:LocateSource:10,2,3");
  Send("!Misc:LocatePos:0,2,3");
  // The first ray ran from (0, 0, -10) through (1, 2, 3), and the second runs along x at y = 2, z
  // = 3. They meet at (1, 2, 3), so the refined target must stay there and not jump to the new
  // point (0, 2, 3).
  EXPECT_LT(Dist(LocateTargets3D()[23], CVec3(1, 2, 3)), 1e-5f);
}

TEST_F(MiscBackdropTest, OutOfRangeIndicesChangeNoTarget) {
  CBackdrop* b = AddSelected();
  Send("!Misc:BackdropTargetType:3");
  Send("!Misc:BackdropTargetType:4");  // no such group: the type stays
  EXPECT_EQ(misc.GetBackdropTargetType(), 3);
  // 4294967295 is -1 when squeezed into 32 signed bits, so it must be refused before it can become
  // a negative group.
  Send("!Misc:BackdropTargetType:4294967295");
  EXPECT_EQ(misc.GetBackdropTargetType(), 3);
  // With type 3, target 10 would be slot 3 * 10 + 10 = 40, one past slot 39. Adding 30 to
  // 2147483647 would overflow an int, and -1 would slip into the group below as slot 29.
  for (const char* line : {"!Misc:LocateTarget3D:10", "!Misc:LocateTargetBackdrop:10",
                           "!Misc:LocateTarget3D:2147483647", "!Misc:LocateTarget3D:-1"}) {
    Send(line);
    // A complete pick follows each refused line, so a slot wrongly left pending would show up
    // below as a set target.
    Send("!Misc:LocateSource:0,0,-10");
    Send("!Misc:LocatePos:1,2,3");
    EXPECT_LT(misc.GetLocateSlot(), 0) << line;
  }
  for (int i = 0; i < kLocateTargetCount; ++i) {
    EXPECT_FALSE(IsTarget3DSet(i)) << i;
    EXPECT_FALSE(b->IsTargetSet(i)) << i;
  }
  // Removing and refining out of range touch nothing either.
  LocateTargets3D()[39] = CVec3(1, 1, 1);
  // Slot 39 is target 9 of group 3. An index of 10 that was cut down to the last target instead of
  // refused would erase or move it.
  Send("!Misc:RemoveTarget3D:10");
  Send("!Misc:RemoveTargetBackdrop:10");
  Send("!Misc:RefineTarget3D:10");
  EXPECT_EQ(LocateTargets3D()[39], CVec3(1, 1, 1));
}

TEST_F(MiscBackdropTest, BackdropTargetsAndTheirRemoval) {
  CBackdrop* b = AddSelected();
  Send("!Misc:BackdropTargetType:1");
  Send("!Misc:LocateTargetBackdrop:2");
  // Type 1, target 2: 1 * 10 + 2 = 12. The backdrop's own targets use the same numbering as the 3D
  // ones.
  EXPECT_EQ(misc.GetLocateSlot(), 12);
  EXPECT_FALSE(misc.IsLocateIn3D());
  Send("!Misc:LocateSource:0,0,-20");
  Send("!Misc:LocatePos:0.5,0.5,-10");
  ASSERT_TRUE(b->IsTargetSet(12));
  // The ray from (0, 0, -20) through (0.5, 0.5, -10) moves 0.5 in x and y for each 10 in z, so it
  // meets the backdrop's plane z = 0 at (1, 1, 0). A backdrop stores that hit, not the picked
  // point.
  EXPECT_LT(Dist(b->TargetPoint(12), CVec3(1, 1, 0)), 1e-5f);
  Send("!Misc:RemoveTargetBackdrop:2");
  EXPECT_FALSE(b->IsTargetSet(12));
  // A removed target is marked by kUnsetTarget in its y, and the test reads the field itself to
  // pin that marker.
  EXPECT_EQ(b->targets[12].y, kUnsetTarget);
  // Removal also ends the pending pick. Otherwise the next pick ray would put the target straight
  // back.
  EXPECT_EQ(misc.GetLocateSlot(), -1);
  // Nothing pending: a point places nothing.
  Send("!Misc:LocatePos:0.5,0.5,-10");
  EXPECT_FALSE(b->IsTargetSet(12));
}

// The target keys send "-1" after placing a target: nothing stays pending,
// so a later pick ray moves no target.
TEST_F(MiscBackdropTest, MinusOneEndsThePendingTarget) {
  CBackdrop* b = AddSelected();
  struct Case {
    const char* locate;
    const char* end;
    bool in3D;
  };
  for (const Case& c : {Case{"!Misc:LocateTarget3D:4", "!Misc:LocateTarget3D:-1", true},
                        Case{"!Misc:LocateTargetBackdrop:4", "!Misc:LocateTargetBackdrop:-1", false}}) {
    SCOPED_TRACE(c.locate);
    Send(c.locate);
    // No target type was chosen in this test, so target 4 is slot 4 of the first group.
    ASSERT_EQ(misc.GetLocateSlot(), 4);
    Send("!Misc:LocateSource:0,0,-20");
    Send("!Misc:LocatePos:0.5,0.5,-10");
    // Both tables are remembered in both cases, so the later pick may change neither the table in
    // use nor the other one.
    const CVec3 placed3D = LocateTargets3D()[4];
    const CVec2 placed = b->targets[4];
    Send(c.end);
    EXPECT_EQ(misc.GetLocateSlot(), -1);
    // Ending the pick resets the slot but leaves the choice between 3D and backdrop as the
    // command's own kind sets it.
    EXPECT_EQ(misc.IsLocateIn3D(), c.in3D);
    Send("!Misc:LocateSource:5,5,-20");
    Send("!Misc:LocatePos:3,3,-10");
    EXPECT_EQ(LocateTargets3D()[4], placed3D);
    EXPECT_EQ(b->targets[4], placed);
  }
}

TEST_F(MiscBackdropTest, RemoveWithoutSelectedBackdropLeavesTargets) {
  CBackdrop* b = AddBackdrop();
  // Written directly into the array, because placing a target by command would need a selected
  // backdrop.
  b->targets[4] = CVec2(0.1f, 0.2f);
  Send("!Misc:RemoveTargetBackdrop:4");
  EXPECT_EQ(b->targets[4], CVec2(0.1f, 0.2f));
  EXPECT_EQ(misc.GetLocateSlot(), -1);
  EXPECT_FALSE(probe.IdleAsked());
}

TEST_F(MiscBackdropTest, Remove3DTargetThenLocatePosDoesNothing) {
  Send("!Misc:LocateTarget3D:6");
  Send("!Misc:LocateSource:0,0,-10");
  Send("!Misc:LocatePos:1,1,1");
  ASSERT_TRUE(IsTarget3DSet(6));
  Send("!Misc:RemoveTarget3D:6");
  EXPECT_FALSE(IsTarget3DSet(6));
  // The slot was still pending after the first point. RemoveTarget3D must drop it, or this point
  // would set target 6 again.
  Send("!Misc:LocatePos:2,2,2");
  EXPECT_FALSE(IsTarget3DSet(6));
}

TEST_F(MiscBackdropTest, ResetAndZeroOffsetWorkOnTheSelectedBackdrop) {
  Send("!Misc:Backdrop:Reset");  // none selected: nothing, no redraw
  EXPECT_EQ(probe.Redraw(), 0u);
  CBackdrop* b = AddSelected();
  // Moves the fields away from their defaults, so that a Reset which skipped one of those checked
  // below would be seen.
  b->eye = CVec3(5, 5, 5);
  b->angles = CVec3(1, 1, 1);
  b->offset = CVec2(2, 2);
  b->scale = 7;
  Send("!Misc:Backdrop:Reset");
  EXPECT_EQ(b->eye, CVec3(0, 0, -10));
  EXPECT_EQ(b->angles, CVec3(0, 0, 0));
  EXPECT_EQ(b->scale, 1);
  // The centre is derived from the eye and angles, so its return to the origin shows that Reset
  // rebuilt the plane as well as the fields.
  EXPECT_LT(Dist(b->centre, CVec3(0, 0, 0)), 1e-5f);
  EXPECT_EQ(probe.Redraw(), 7u);
  // Sets the offset again, so the ZeroOfs check does not depend on what Reset did to it.
  b->offset = CVec2(2, 2);
  Send("!Misc:Backdrop:ZeroOfs");
  EXPECT_EQ(b->offset, CVec2(0, 0));
}

TEST_F(MiscBackdropTest, LoadCancelledDeselects) {
  AddSelected();
  // With no answer queued, the file dialog counts as cancelled. The old backdrop stays in the list
  // and only the selection is lost.
  CFileDialog::ClearQueuedAnswers();
  Send("!Misc:Backdrop:Load");
  EXPECT_EQ(misc.GetSelectedBackdrop(), nullptr);
  EXPECT_EQ(misc.GetBackdrops().size(), 1u);
}

// Pictures come from outside: one that is missing, damaged or larger than
// a texture may be gives a message and leaves the list and the selection.
TEST_F(MiscBackdropTest, LoadRefusesBadPicturesAndTakesGoodOnes) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorla_backdrop_load_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  GetTextureLibrary().Reset();
  FakeLoader loader;
  loader.root = folder;
  GetTextureLibrary().SetLoader(loader.Make());

  // A 24-bit BMP of w x h, cut after `keep` bytes.
  auto bmp = [](int w, int h, size_t keep) {
    // BMP rows are padded to a multiple of 4 bytes. For 4 x 2 a row is 12 bytes, so the file has
    // 54 + 24 = 78. The sum is 64-bit because 100000 x 100000 needs about 30 billion bytes.
    const uint64_t full = 54 + static_cast<uint64_t>((w * 3 + 3) & ~3) * static_cast<uint64_t>(h);
    // At least the 54 header bytes are kept, since the writes below index into them. Thus huge.bmp
    // claims its full size while holding only a header.
    std::string b(static_cast<size_t>(std::min<uint64_t>(full, std::max<size_t>(keep, 54))), '\0');
    // BMP header numbers are little-endian, so the lowest byte goes first whatever the byte order
    // of the machine.
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(full));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    return b;
  };
  const auto write = [&](const std::string& name, const std::string& bytes) {
    // Binary mode keeps the bytes as built. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is handed out.
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).string();
  };
  const std::string good = write("photo.bmp", bmp(4, 2, 1u << 20));
  // Starts with the right two letters, so a check of the signature alone would let it through.
  const std::string damaged = write("damaged.bmp", "BM not a picture");
  const std::string huge = write("huge.bmp", bmp(100000, 100000, 54));
  const std::string missing = (folder / "missing.bmp").string();

  CEditor editor;
  CBackdrop* previous = AddSelected();
  // Unlike a cancelled dialog, a refused picture keeps the previous selection. One answer is
  // queued for each load.
  for (const std::string& bad : {damaged, huge, missing}) {
    CFileDialog::QueueAnswer(bad);
    Send("!Misc:Backdrop:Load");
    EXPECT_EQ(misc.GetBackdrops().size(), 1u) << bad;
    EXPECT_EQ(misc.GetSelectedBackdrop(), previous) << bad;
  }

  // The main view's camera places the new plane.
  ASSERT_NE(MainViewCamera(), nullptr);
  // The camera looks from (0, 0, -20) along +z at the origin. The new backdrop takes over that
  // eye, its normal becomes (0, 0, 1) and its angles stay zero.
  SCamera& camera = GetEditor()->defaultCameras[0];
  camera.eye = CVec3(0, 0, -20);
  camera.lookAt = CVec3(0, 0, 0);
  camera.up = CVec3(0, 1, 0);
  CFileDialog::QueueAnswer(good);
  Send("!Misc:Backdrop:Load");
  ASSERT_EQ(misc.GetBackdrops().size(), 2u);
  CBackdrop* b = misc.GetBackdrops().back();
  EXPECT_EQ(misc.GetSelectedBackdrop(), b);
  EXPECT_EQ(b->GetDisplayName(), "photo");
  EXPECT_EQ(b->scale, 1);
  EXPECT_EQ(b->offset, CVec2(0, 0));
  EXPECT_LT(Dist(b->normal, CVec3(0, 0, 1)), 1e-6f);
  EXPECT_LT(Dist(b->right, CVec3(-1, 0, 0)), 1e-6f);
  EXPECT_LT(Dist(b->angles, CVec3(0, 0, 0)), 1e-6f);
  EXPECT_EQ(b->eye, CVec3(0, 0, -20));
  // The texture's own size gives the picture's aspect.
  EXPECT_EQ(b->GetAspect(), 1.0f);

  // The library outlives this test, so it must let go of the textures and of the loader that
  // serves the folder about to be deleted.
  GetTextureLibrary().Reset();
  GetTextureLibrary().SetLoader(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(MiscBackdropTest, RefineAndLocateRunOnTheirTargets) {
  CBackdrop* a = AddBackdrop();
  CBackdrop* c = AddBackdrop();
  c->eye = CVec3(6, 0, -10);
  c->angles = CVec3(0, -0.5f, 0);
  // Eye and angles were set directly, so the plane is still the old one until this call. SetTarget
  // below needs the current plane.
  c->UpdatePlane();
  const CVec3 p(0.3f, 0.2f, 0.1f);
  // Both backdrops mark the same world point p in slot 5, each seen from its own eye. Refining can
  // then recover p from where the two sight lines meet, starting with no 3D target set.
  a->SetTarget(a->eye, p, 5);
  c->SetTarget(c->eye, p, 5);
  Send("!Misc:RefineTarget3D:5");
  EXPECT_LT(Dist(LocateTargets3D()[5], p), 1e-3f);
  EXPECT_EQ(misc.GetLocateSlot(), -1);
  EXPECT_TRUE(probe.IdleAsked());

  // "BackdropLocate" passes its word on; a word it does not know only
  // rebuilds the plane.
  Send("!Misc:SelectBackdrop:" + std::to_string(a->GetId()));
  a->eye = CVec3(30, 0, -10);
  Send("!Misc:BackdropLocate:Nothing");
  // The rebuild is visible in the eye itself: it brings x from 30 back to 20 and leaves z at -10.
  EXPECT_EQ(a->eye, CVec3(20, 0, -10));
}

}  // namespace

namespace {

TEST_F(MiscBackdropTest, AdjustingOnePlacementNumber) {
  misc.AdjustSelectedBackdrop(0, 1);  // none selected: nothing
  EXPECT_EQ(probe.Redraw(), 0u);
  CBackdrop* b = AddSelected();
  struct Case {
    int which;
    float value;
    CVec3 eye;
    float scale;
  };
  // The cases build on one backdrop in turn. Number 2 moves z from -10 to -15 for a value of 5, 0
  // moves x from 0 to -1, and 8 raises the scale from 1 to 1.5. Numbers 9 and -1 name no field, so
  // the state stays as it was.
  const Case cases[] = {{2, 5, {0, 0, -15}, 1}, {0, -1, {-1, 0, -15}, 1}, {8, 0.5f, {-1, 0, -15}, 1.5f},
                        {9, 3, {-1, 0, -15}, 1.5f}, {-1, 3, {-1, 0, -15}, 1.5f}};
  for (const Case& c : cases) {
    misc.AdjustSelectedBackdrop(c.which, c.value);
    EXPECT_EQ(b->eye, c.eye) << c.which;
    EXPECT_EQ(b->scale, c.scale) << c.which;
  }
  // The plane follows the eye: the centre sits on the normal through it.
  EXPECT_LT(Dist(b->centre, CVec3(-1, 0, 0)), 1e-5f);
  EXPECT_EQ(GetViewRedrawMask().primary, 0xFFFFFFFFu);
}

}  // namespace
