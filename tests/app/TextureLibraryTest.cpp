/*
 * Exercises the texture table without a device: a fake loader counts reads and hands out counted
 * fake textures, and one-byte files in a temporary user folder decide which names can be read. The
 * tests follow a path from its lower-case key through the name lookup to a read and a slot or, on
 * failure, to the fallback path and at last to 0. Read counts show when the disk is asked again,
 * and the number of live textures shows that replaced, refused and released ones are freed. Slot
 * numbers are compared exactly, so they depend on the order of the loads within a test.
 */
#include <gtest/gtest.h>

#include <set>

#include "AppTestSupport.h"
#include "FakeTexture.h"
#include "app/AppServices.h"
#include "render/CRecentPaths.h"
#include "app/CTextureLibrary.h"

class TextureLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    // Brick.JPG is written in mixed case so that a lower-case key has to find it.
    for (const char* f : {"maps/white.jpg", "maps/default.jpg", "maps/Brick.JPG", "lights/ambient.jpg"}) {
      std::filesystem::create_directories((folder.Root() / f).parent_path());
      WriteWholeFile(folder.Path(f), "x");
    }
    loader.root = folder.Root();
    library.SetLoader(loader.Make());
    SetUserDataFolder(folder.Root().string());
  }
  void TearDown() override { ResetProcessState(); }

  // Fills the library up to its last slot with files of their own.
  void Fill() {
    // Starting at the current count makes each new file land in slot i, provided that its name is
    // not in the table yet.
    for (int i = library.GetCount(); i < CTextureLibrary::kSlots; ++i) {
      const std::string name = "fill/" + std::to_string(i) + ".bmp";
      std::filesystem::create_directories(folder.Root() / "fill");
      WriteWholeFile(folder.Path(name), "x");
      // A failed assertion leaves only Fill, not the calling test, so callers check the count
      // afterwards.
      ASSERT_EQ(library.Load(name, name), i);
    }
  }

  TempFolder folder;
  FakeLoader loader;
  // Declared last and so destroyed first, while the loader it was set up with still exists.
  CTextureLibrary library;
};

TEST_F(TextureLibraryTest, SameFileSameSlot) {
  const int a = library.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
  const int b = library.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  // Two requests but one read: the second was answered by name.
  EXPECT_EQ(loader.reads["./maps/white.jpg"], 1);
  EXPECT_EQ(library.GetName(a), "./maps/white.jpg");
  EXPECT_EQ(library.GetTexture(a)->GetLevelCount(), 4u);
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder.Root()));  // made current
  // Load always reads the file again, into the same slot.
  EXPECT_EQ(library.Load("./maps/white.jpg", "./maps/white.jpg"), a);
  EXPECT_EQ(loader.reads["./maps/white.jpg"], 2);
  EXPECT_EQ(library.GetCount(), 1);
  // The reload replaced the slot's texture and freed the old one.
  EXPECT_EQ(FakeTexture::Live(), 1);
}

TEST_F(TextureLibraryTest, KeysAreLowerCaseAndRelativeToTheUserFolder) {
  const int a = library.GetOrLoad("maps/brick.jpg", "maps/white.jpg");
  std::string upperRoot = folder.Root().string();
  // The whole root is upper-cased, so its prefix has to be matched without regard to case. The
  // cast to unsigned char is needed because toupper is undefined for negative values.
  for (char& c : upperRoot) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int b = library.GetOrLoad(upperRoot + "/Maps/Brick.JPG", "maps/white.jpg");
  EXPECT_EQ(a, b);
  EXPECT_EQ(library.GetName(a), "maps/brick.jpg");
  EXPECT_EQ(library.GetCount(), 1);
}

TEST_F(TextureLibraryTest, MakePathRelativeToBase) {
  const std::string root = folder.Root().string();
  // A path below the root loses the root and the separator after it, while a leading ./ stays. The
  // third path merely begins with the same characters as the root, without a separator, so it must
  // keep its full form.
  const std::pair<std::string, std::string> cases[] = {
      {root + "/Maps/X.JPG", "maps/x.jpg"},
      {"./Maps/White.jpg", "./maps/white.jpg"},
      {root + "Other/x.jpg", std::string(root + "other/x.jpg")},
      {"/elsewhere/A.png", "/elsewhere/a.png"},
  };
  for (const auto& [in, expected] : cases) {
    std::string path = in;
    MakePathRelativeToBase(path);
    // The temporary folder's own name may hold capitals, so the expected text is lowered too.
    std::string lowered = expected;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(path, lowered) << in;
  }
}

TEST_F(TextureLibraryTest, MissingFilesFallBack) {
  const int white = library.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
  // The missing file leads to the fallback, which takes the next slot. The missing name itself
  // gets no entry, so a later request cannot be answered from the table.
  EXPECT_EQ(library.Load("./maps/missing.jpg", "./maps/default.jpg"), 1);
  EXPECT_EQ(library.GetName(1), "./maps/default.jpg");
  EXPECT_EQ(library.slotByName.count("./maps/missing.jpg"), 0u);
  EXPECT_EQ(library.GetOrLoad("./maps/missing.jpg", "./maps/default.jpg"), 1);
  EXPECT_EQ(loader.reads["./maps/missing.jpg"], 2);  // tried the disk again
  // A fallback equal to the failed path, or one that is missing as well, ends the chain at 0
  // without using a slot.
  EXPECT_EQ(library.Load("./maps/missing.jpg", "./maps/missing.jpg"), 0);
  EXPECT_EQ(library.Load("./maps/missing.jpg", "./maps/gone.jpg"), 0);
  EXPECT_EQ(library.GetCount(), 2);
  EXPECT_EQ(white, 0);
}

TEST_F(TextureLibraryTest, ReloadFailureFallsBackAndLeavesTheSlotEmpty) {
  library.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
  const int brick = library.GetOrLoad("maps/brick.jpg", "maps/brick.jpg");
  // Both spellings go, so that no file is left whether or not the file system tells them apart;
  // remove just returns false for a file that is not there.
  std::filesystem::remove(folder.Path("maps/Brick.JPG"));
  std::filesystem::remove(folder.Path("maps/brick.jpg"));
  // The 0 here is the slot of the fallback, white.jpg. The failed reload has freed the texture of
  // the brick slot, which leaves one texture alive.
  EXPECT_EQ(library.Load("maps/brick.jpg", "./maps/white.jpg"), 0);
  EXPECT_EQ(library.GetTexture(brick), nullptr);
  EXPECT_EQ(FakeTexture::Live(), 1);
}

TEST_F(TextureLibraryTest, BangNamesAreNeverLoaded) {
  // The fallback is not tried either. The table stays empty, so a result of 0 does not prove that
  // slot 0 holds a texture.
  EXPECT_EQ(library.Load("!skip.jpg", "./maps/white.jpg"), 0);
  EXPECT_EQ(library.GetCount(), 0);
  EXPECT_TRUE(loader.calls.empty());
}

TEST_F(TextureLibraryTest, ClonesHaveOneLevelAndTheirOwnName) {
  const int white = library.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
  const int clone = library.CloneSlot(white);
  EXPECT_EQ(clone, 1);
  // A clone is named by a number, the source's name and .BMP; the number rises from 0 to 1 for the
  // second clone, which keeps the keys apart.
  EXPECT_EQ(library.GetName(clone), "?0,Clone?./maps/white.jpg.BMP");
  EXPECT_EQ(library.GetTexture(clone)->GetLevelCount(), 1u);
  EXPECT_EQ(library.slotByName.at("?0,Clone?./maps/white.jpg.BMP"), clone);
  EXPECT_EQ(library.GetName(library.CloneSlot(white)), "?1,Clone?./maps/white.jpg.BMP");
  // A source outside the table gives 0.
  EXPECT_EQ(library.CloneSlot(-1), 0);
  EXPECT_EQ(library.CloneSlot(500), 0);
}

TEST_F(TextureLibraryTest, FullLibraryKeepsKnownNamesInTheirSlots) {
  library.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
  const int brick = library.GetOrLoad("maps/brick.jpg", "maps/brick.jpg");
  Fill();
  ASSERT_EQ(library.GetCount(), 100);
  EXPECT_EQ(library.GetOrLoad("maps/brick.jpg", "./maps/white.jpg"), brick);
  // A reload needs no free slot, because the name already owns one.
  EXPECT_EQ(library.Load("maps/brick.jpg", "./maps/white.jpg"), brick);
  // A new name takes the fallback chain, which ends at 0.
  EXPECT_EQ(library.GetOrLoad("./maps/default.jpg", "./maps/default.jpg"), 0);
  // The new name finds no room, but its fallback is known and keeps its slot.
  EXPECT_EQ(library.Load("./maps/default.jpg", "maps/brick.jpg"), brick);
  EXPECT_EQ(library.CloneSlot(brick), 0);
  FakeTexture* extra = new FakeTexture(1);
  const int live = FakeTexture::Live();
  // Register owns the texture even when it refuses it: with no slot free it returns 0 and frees
  // the texture, so the live count drops by one.
  EXPECT_EQ(library.Register("generated", extra, D3DXIMAGE_INFO{}), 0);
  EXPECT_EQ(FakeTexture::Live(), live - 1);
  EXPECT_EQ(library.GetCount(), 100);
}

TEST_F(TextureLibraryTest, RegisterStoresOrReplaces) {
  D3DXIMAGE_INFO info{};
  info.Width = 64;
  const int slot = library.Register("Env/Diffuse", new FakeTexture(1), info);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(library.GetName(slot), "env/diffuse");
  EXPECT_EQ(library.imageInfos[slot].Width, 64u);
  D3DXIMAGE_INFO other{};
  other.Width = 2;
  FakeTexture* second = new FakeTexture(1);
  // The key is lower-cased, so this meets the same slot. The new texture replaces the old one, but
  // the image info of the first call stays, as the width of 64 shows.
  EXPECT_EQ(library.Register("env/diffuse", second, other), slot);
  EXPECT_EQ(library.GetTexture(slot), second);
  EXPECT_EQ(library.imageInfos[slot].Width, 64u);
  EXPECT_EQ(FakeTexture::Live(), 1);
  EXPECT_EQ(library.Find("env/diffuse"), second);
  // Unlike Register, Find takes the key as given and does not lower-case it.
  EXPECT_EQ(library.Find("Env/Diffuse"), nullptr);
}

TEST_F(TextureLibraryTest, ATextureWithoutADeviceHasNoNormalMap) {
  const int slot = library.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
  EXPECT_EQ(library.GetNormalMap(slot), nullptr);
  EXPECT_EQ(library.GetNormalMap(7), nullptr);  // no texture there
  EXPECT_EQ(library.GetNormalMap(-1), nullptr);
  library.ReleaseSlot(1000);
  EXPECT_EQ(FakeTexture::Live(), 1);
}

TEST_F(TextureLibraryTest, SlotsOutsideTheTableAreHarmless) {
  EXPECT_EQ(library.GetTexture(-1), nullptr);
  // The slots run from 0 to 99, so 100 is the first one past the end.
  EXPECT_EQ(library.GetTexture(100), nullptr);
  EXPECT_EQ(library.GetName(12345), "");
}

TEST_F(TextureLibraryTest, DestructionReleasesEverything) {
  {
    // The inner block ends the library's life before the last count. The two live textures are the
    // original and its clone.
    CTextureLibrary local;
    local.SetLoader(loader.Make());
    local.GetOrLoad("./maps/white.jpg", "./maps/white.jpg");
    local.CloneSlot(0);
    EXPECT_EQ(FakeTexture::Live(), 2);
  }
  EXPECT_EQ(FakeTexture::Live(), 0);
}

// While a model file is read, each file is looked for once; the next read
// looks again, so a file that appeared in between is found.
TEST_F(TextureLibraryTest, ReadScopeAsksTheDiskOncePerFile) {
  int missingSlot = -1, reloadedSlot = -1;
  {
    // What was found or missed is remembered until this scope ends, so the two reads need blocks
    // of their own.
    CTextureLibrary::ReadScope scope(library);
    const int white = library.Load("./maps/white.jpg", "./maps/white.jpg");
    for (int i = 0; i < 3; ++i) {
      missingSlot = library.Load("./maps/late.jpg", "./maps/white.jpg");
      EXPECT_EQ(missingSlot, white);
      reloadedSlot = library.Load("./maps/white.jpg", "./maps/white.jpg");
      EXPECT_EQ(reloadedSlot, white);
      EXPECT_EQ(library.GetOrLoad("./maps/late.jpg", "./maps/white.jpg"), white);
    }
    // Six requests for the missing file cost one read, and so do the four loads of white.jpg.
    // GetOrLoad shares the memory of misses with Load.
    EXPECT_EQ(loader.reads["./maps/late.jpg"], 1);
    EXPECT_EQ(loader.reads["./maps/white.jpg"], 1);
  }
  WriteWholeFile(folder.Path("maps/late.jpg"), "x");
  {
    CTextureLibrary::ReadScope scope(library);
    const int late = library.Load("./maps/late.jpg", "./maps/white.jpg");
    EXPECT_NE(late, missingSlot);
    EXPECT_EQ(library.GetName(late), "./maps/late.jpg");
    EXPECT_EQ(library.Load("./maps/white.jpg", "./maps/white.jpg"), reloadedSlot);
  }
  EXPECT_EQ(loader.reads["./maps/late.jpg"], 2);
  EXPECT_EQ(loader.reads["./maps/white.jpg"], 2);
  // Outside a read every Load goes to the disk again.
  library.Load("./maps/white.jpg", "./maps/white.jpg");
  library.Load("./maps/white.jpg", "./maps/white.jpg");
  // One read for each of the two scopes and one for each of the two loads after them.
  EXPECT_EQ(loader.reads["./maps/white.jpg"], 4);
}
