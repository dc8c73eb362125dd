/*
 * Checks how a material fills its eleven texture layers and three colours and carries them through
 * chunks, copies, reloads and the file dialog. A layer holds only a slot number of the global
 * texture library, so the tests ask that library for the slot's name to see what was loaded. The
 * library reads through a fake loader that keeps count of its calls. The image files are written
 * before a CMaterial is made, because construction already looks up the defaults.
 */
#include <gtest/gtest.h>

#include <set>

#include "AppTestSupport.h"
#include "ChunkBytes.h"
#include "FakeTexture.h"
#include "app/AppServices.h"
#include "render/CRecentPaths.h"
#include "app/CMaterial.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFileDialog.h"

class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    for (const char* f : {"maps/default.jpg", "baselights/default.jpg", "highlights/default.jpg", "maps/white.jpg",
                          "maps/defaultvorla.jpg", "lights/ambient.jpg", "maps/brick.jpg", "maps/stone.jpg"}) {
      std::filesystem::create_directories((folder.Root() / f).parent_path());
      WriteWholeFile(folder.Path(f), "x");
    }
    loader.root = folder.Root();
    // The library is global and outlives a test, so slots left by an earlier one are cleared
    // before the fake loader goes in; otherwise the load counts below could miss files that were
    // already held.
    GetTextureLibrary().Reset();
    GetTextureLibrary().SetLoader(loader.Make());
    SetUserDataFolder(folder.Root().string());
  }
  void TearDown() override {
    GetTextureLibrary().Reset();
    // The library would otherwise keep a loader tied to this fixture after the fixture is gone.
    GetTextureLibrary().SetLoader(nullptr);
    ResetProcessState();
  }

  TempFolder folder;
  FakeLoader loader;
};

TEST_F(MaterialTest, NewMaterialsShareTheSixDefaults) {
  CMaterial a, b;
  std::set<int> distinct(a.textureSlots, a.textureSlots + CMaterial::kLayerCount);
  // Eleven layers use six files: 3, 6, 8, 9 and 10 share the white image, 4 and 5 share
  // maps/defaultvorla.jpg, and 0, 1, 2 and 7 have one each.
  EXPECT_EQ(distinct.size(), 6u);
  for (int layer = 0; layer < CMaterial::kLayerCount; ++layer) {
    EXPECT_EQ(a.textureSlots[layer], b.textureSlots[layer]);
    EXPECT_EQ(GetTextureLibrary().GetName(a.textureSlots[layer]), CMaterial::DefaultFile(layer));
  }
  EXPECT_EQ(a.textureSlots[4], a.textureSlots[5]);
  EXPECT_EQ(loader.calls.size(), 6u);  // each default file read once
  EXPECT_FLOAT_EQ(a.GetColour(0).r, 0.7764706f);
  EXPECT_FLOAT_EQ(a.GetColour(1).g, 0.4745098f);
  EXPECT_FLOAT_EQ(a.GetColour(2).b, 0.3294118f);
  EXPECT_FLOAT_EQ(a.GetColour(2).a, 1.0f);
}

TEST_F(MaterialTest, SavesNamesAndColours) {
  CMaterial m;
  m.SetColour(0, 1.0f, 0.5f, 0.25f, 0.0f);
  m.SetColour(1, 0.0f, 0.0f, 0.0f, 1.0f);
  m.SetColour(2, -1.0f, 2.0f, 0.0f, 0.5f);
  m.SetColour(3, 9.0f, 9.0f, 9.0f, 9.0f);  // no such colour
  CMemFile f;
  m.WriteChunk(&f);

  const char* names[11] = {"./maps/default.jpg",  "./baselights/default.jpg", "./highlights/default.jpg",
                           "./maps/white.jpg",    "./maps/defaultvorla.jpg",  "./maps/defaultvorla.jpg",
                           "./maps/white.jpg",    "./lights/ambient.jpg",     "./maps/white.jpg",
                           "./maps/white.jpg",    "./maps/white.jpg"};
  Bytes body;
  // Counts take 16 bits and indices 32, low byte first, so 0B 00 announces eleven layers.
  body.raw({0x0B, 0x00});
  for (int i = 0; i < 11; ++i) body.raw({i, 0, 0, 0}).str(names[i]);
  body.raw({0x03, 0x00});
  body.raw({0, 0, 0, 0}).raw({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E, 0, 0, 0, 0});
  body.raw({1, 0, 0, 0}).raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F});
  // Colours are stored as given, without clamping: -1.0f is 00 00 80 BF and 2.0f is 00 00 00 40.
  // The attempt at colour 3 leaves no trace, so the count stays 3.
  body.raw({2, 0, 0, 0}).raw({0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F});
  EXPECT_EQ(FileBytes(f), Bytes::Chunk(0x45010001, 1, body).b);
}

TEST_F(MaterialTest, LoadsLayersByNameAndColoursByIndex) {
  CMaterial m;
  const int white = m.textureSlots[3];
  Bytes body;
  // The capital letters show that a name finds its texture regardless of case; the library then
  // reports it in lower case.
  body.u16(3).u32(0).str("maps/brick.jpg").u32(1).str("maps/missing.jpg").u32(2).str("MAPS/STONE.JPG");
  body.u16(3);
  body.u32(2).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f);
  body.u32(0).f32(0.5f).f32(0.6f).f32(0.7f).f32(0.8f);
  // Index 7 names no colour, and its values must not spill into the three that exist.
  body.u32(7).f32(9).f32(9).f32(9).f32(9);
  CMemFile f;
  FillMemFile(f, Bytes::Chunk(0x45010001, 1, body));
  m.ReadChunk(&f);
  const CTextureLibrary& lib = GetTextureLibrary();
  EXPECT_EQ(lib.GetName(m.textureSlots[0]), "maps/brick.jpg");
  EXPECT_EQ(lib.GetName(m.textureSlots[1]), "./baselights/default.jpg");  // missing: the layer's default
  EXPECT_EQ(lib.GetName(m.textureSlots[2]), "maps/stone.jpg");
  EXPECT_EQ(m.textureSlots[3], white);  // not in the chunk: unchanged
  EXPECT_FLOAT_EQ(m.GetColour(2).r, 0.1f);
  EXPECT_FLOAT_EQ(m.GetColour(0).a, 0.8f);
  EXPECT_FLOAT_EQ(m.GetColour(1).r, 0.4745098f);
}

TEST_F(MaterialTest, ExtraLayersAreReadAndDropped) {
  CMaterial m;
  Bytes body;
  body.u16(12);
  // The twelfth name has no layer but must still be consumed: stopping after eleven would make its
  // bytes pass for the colour count. The position check at the end proves that the whole chunk was
  // read.
  for (int i = 0; i < 12; ++i) body.u32(i).str(i == 11 ? "maps/brick.jpg" : "maps/stone.jpg");
  body.u16(0);
  CMemFile f;
  FillMemFile(f, Bytes::Chunk(0x45010001, 1, body));
  m.ReadChunk(&f);
  for (int layer = 0; layer < 11; ++layer) EXPECT_EQ(GetTextureLibrary().GetName(m.textureSlots[layer]), "maps/stone.jpg");
  EXPECT_EQ(GetTextureLibrary().slotByName.count("maps/brick.jpg"), 0u);
  EXPECT_EQ(f.GetPosition(), f.GetLength());
}

TEST_F(MaterialTest, DamagedChunkThrows) {
  // The first body announces eleven layers and ends after one index; the second announces two
  // colours and ends after a single float.
  const Bytes bodies[] = {Bytes().u16(11).u32(0), Bytes().u16(0).u16(2).u32(0).f32(1)};
  for (const Bytes& body : bodies) {
    CMemFile f;
    FillMemFile(f, Bytes::Chunk(0x45010001, 1, body));
    CMaterial m;
    EXPECT_THROW(m.ReadChunk(&f), CArchiveException);
  }
}

TEST_F(MaterialTest, CopyKeepsPaintedLayersUnlessAsked) {
  CMaterial source, target;
  // Slot numbers 40 to 50 only tell the source's layers apart; no textures are needed because the
  // test compares numbers alone.
  for (int layer = 0; layer < CMaterial::kLayerCount; ++layer) source.textureSlots[layer] = 40 + layer;
  source.SetColour(2, 1, 1, 1, 1);
  const int before[3] = {target.textureSlots[3], target.textureSlots[4], target.textureSlots[6]};
  target.CopyFrom(source, false);
  EXPECT_EQ(target.textureSlots[3], before[0]);
  EXPECT_EQ(target.textureSlots[4], before[1]);
  EXPECT_EQ(target.textureSlots[6], before[2]);
  // Layer 5 is copied although it starts with the same default file as layer 4, so what is kept
  // goes by layer and not by file.
  for (int layer : {0, 1, 2, 5, 7, 8, 9, 10}) EXPECT_EQ(target.textureSlots[layer], 40 + layer);
  EXPECT_FLOAT_EQ(target.GetColour(2).r, 1.0f);
  target.CopyAll(source);
  EXPECT_EQ(target.textureSlots[3], 43);
}

TEST_F(MaterialTest, ReloadSkipsPaintedClones) {
  CMaterial m;
  m.textureSlots[3] = GetTextureLibrary().CloneSlot(m.textureSlots[3]);
  // Drops the reads made so far, so that only the reload is counted. It reads once per layer, not
  // once per slot: 4 and 5 share a slot and still give two reads.
  loader.reads.clear();
  m.ReloadTextures();
  EXPECT_EQ(loader.reads["./maps/white.jpg"], 4);  // layers 6, 8, 9 and 10, not the clone on 3
  EXPECT_EQ(loader.reads["./maps/defaultvorla.jpg"], 2);
  EXPECT_EQ(GetTextureLibrary().GetName(m.textureSlots[3]), "?0,Clone?./maps/white.jpg.BMP");
}

TEST_F(MaterialTest, BrowseTextureLoadsAndRemembers) {
  CMaterial m;
  CFileDialog::QueueAnswer(folder.Path("maps/brick.jpg"));
  EXPECT_TRUE(m.BrowseTexture(5));
  EXPECT_EQ(CRecentPaths::GetPath(6), folder.Path("maps/brick.jpg"));  // the bump layer's slot
  // The dialog returned a full path, but the library names the texture relative to the test
  // folder.
  EXPECT_EQ(GetTextureLibrary().GetName(m.textureSlots[5]), "maps/brick.jpg");
  EXPECT_FALSE(m.BrowseTexture(11));
  EXPECT_FALSE(m.BrowseTexture(0));  // nothing queued: cancelled
}
