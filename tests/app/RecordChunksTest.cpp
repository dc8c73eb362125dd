/*
 * Checks how group and object property records are laid out in a file and how they read back, then
 * the rules that properties follow in memory. The reading tests build a chunk with Bytes, load it
 * into a CMemFile and call ReadChunk(); the layout tests write a record and compare its bytes.
 * Readers take the entries they know, pass over extra ones and throw CArchiveException when the
 * body ends too early. The property tests reset the process state before and after, because blend
 * states and unique names depend on options, a scene and an editor that are not passed in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AppTestSupport.h"
#include "ChunkBytes.h"
#include "render/CEditor.h"
#include "app/AppServices.h"
#include "app/CEditGroup.h"
#include "app/CObjProperties.h"
#include "app/CScene.h"
#include "platform/mfc/CException.h"
#include "exchange/CMisc.h"

TEST(GroupRecord, NewRecordWritesMinusOnes) {
  CEditGroup group;
  CMemFile f;
  group.WriteChunk(&f);
  // A 16-byte header comes first, low byte first: the id 0x3D010002, a 1, then the size twice. The
  // size counts the header too: 16 + 8 = 24 = 0x18. The id and parent of a new group are both -1.
  const std::vector<uint8_t> expected = {0x02, 0x00, 0x01, 0x3D, 0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
                                         0x18, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(FileBytes(f), expected);
}

TEST(GroupRecord, ReadsIdAndParent) {
  CMemFile f;
  FillMemFile(f, Bytes::Chunk(0x3D010002, 1, Bytes().u32(42).u32(0xFFFFFFFF).u32(0xDEADBEEF)));
  CEditGroup group;
  group.ReadChunk(&f);
  EXPECT_EQ(group.GetId(), 42);
  EXPECT_EQ(group.GetParentId(), -1);
  // 16 bytes of header and 12 of body make 28. The reader has to end at the chunk's end and not
  // after the last field it knows, or the next chunk would be read from the wrong place.
  EXPECT_EQ(f.GetPosition(), 28u);  // the extra body bytes are passed over
}

TEST(GroupRecord, TruncatedBodyThrows) {
  CMemFile f;
  // The body holds 4 of the 8 bytes needed, so the parent id is missing.
  FillMemFile(f, Bytes::Chunk(0x3D010002, 1, Bytes().u32(5)));
  CEditGroup group;
  EXPECT_THROW(group.ReadChunk(&f), CArchiveException);
}

class ObjPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  void TearDown() override { ResetProcessState(); }
};

TEST_F(ObjPropertiesTest, Defaults) {
  CObjProperties p;
  EXPECT_EQ(p.name, "NULL-NAME");
  EXPECT_EQ(p.materialName, "");
  EXPECT_EQ(p.resolution, 32);
  EXPECT_EQ(p.flags, 0u);
  // Samples of the table as index and default value, not the whole list of 32.
  const std::pair<int, float> defaults[] = {{0, 0.1f},  {2, 0.25f}, {7, 1.0f},  {13, 0.5f},
                                            {16, 0.01f}, {20, 0.75f}, {30, 1.0f}, {31, 1.0f}};
  for (const auto& [i, v] : defaults) EXPECT_FLOAT_EQ(p.params[i], v) << i;
  EXPECT_FLOAT_EQ(ObjParamTable[13].minimum, 1e-9f);
  EXPECT_FLOAT_EQ(ObjParamTable[3].maximum, 6.2831855f);
  EXPECT_STREQ(ObjParamNames[12], "Warp Displacement");
}

TEST_F(ObjPropertiesTest, SavesTheDocumentedLayout) {
  CObjProperties p;
  p.name = "Lathe1";
  p.flags = 0x60;
  // A negative value shows that the integer is stored as its full 32-bit pattern, FE FF FF FF.
  p.spare2 = -2;
  for (float& v : p.params) v = 0.0f;
  p.params[0] = 1.0f;
  p.params[31] = -2.0f;
  CMemFile f;
  p.WriteChunk(&f);

  Bytes body;
  body.raw({0x02, 0x00, 0x06, 'L', 'a', 't', 'h', 'e', '1', 0x00});   // two texts
  // A 16-bit count of 4, then resolution 32, spare1 0, spare2 -2 and flags 0x60.
  body.raw({0x04, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x60, 0, 0, 0});  // four integers
  body.raw({0x20, 0x00, 0x00, 0x00, 0x80, 0x3F});                    // 32 floats: 1.0 first
  for (int i = 1; i < 31; ++i) body.raw({0, 0, 0, 0});
  body.raw({0x00, 0x00, 0x00, 0xC0});                                // -2.0 last
  Bytes expected;
  // The size 0xAE is 174: 16 for the header, 10 for the texts, 18 for the integers and 130 for the
  // count and 32 floats.
  expected.raw({0x02, 0x00, 0x01, 0x45, 0x01, 0, 0, 0, 0xAE, 0, 0, 0, 0xAE, 0, 0, 0});
  expected.b.insert(expected.b.end(), body.b.begin(), body.b.end());
  EXPECT_EQ(FileBytes(f), expected.b);
}

// Each group starts with its own count and holds more than the reader knows: 3 texts for 2, 6
// integers for 4, 40 floats for 32. The surplus must still be read through, or the next group
// would start in the middle of this one.
TEST_F(ObjPropertiesTest, ReadsKnownEntriesAndDropsTheRest) {
  Bytes body;
  body.u16(3).str("Blob4").str("Gold").str("extra");
  body.u16(6).u32(64).u32(7).u32(8).u32(0x1003).u32(99).u32(100);
  body.u16(40);
  for (int i = 0; i < 40; ++i) body.f32(static_cast<float>(i) + 0.5f);
  Bytes chunk = Bytes::Chunk(0x45010002, 1, body);
  chunk.u32(0xCAFEF00D);  // whatever follows the chunk
  CMemFile f;
  FillMemFile(f, chunk);
  CObjProperties p;
  p.ReadChunk(&f);
  // The four bytes added after the chunk must be left unread.
  EXPECT_EQ(f.GetPosition(), chunk.b.size() - 4);
  EXPECT_EQ(p.name, "Blob4");
  EXPECT_EQ(p.materialName, "Gold");
  EXPECT_EQ(p.resolution, 64);
  EXPECT_EQ(p.spare1, 7);
  EXPECT_EQ(p.spare2, 8);
  EXPECT_EQ(p.flags, 0x1003u);
  for (int i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(p.params[i], static_cast<float>(i) + 0.5f) << i;
}

// Here each group is shorter than the record. Entries that are missing keep the value the object
// had before, which is why materialName stays "kept" and does not become empty.
TEST_F(ObjPropertiesTest, ShortGroupsKeepDefaults) {
  Bytes body;
  body.u16(1).str("Only");
  body.u16(1).u32(300);  // a resolution outside 4..256 is not taken
  body.u16(10);
  for (int i = 0; i < 10; ++i) body.f32(-1.0f);
  CMemFile f;
  FillMemFile(f, Bytes::Chunk(0x45010002, 1, body));
  CObjProperties p;
  p.materialName = "kept";
  p.ReadChunk(&f);
  EXPECT_EQ(p.name, "Only");
  EXPECT_EQ(p.materialName, "kept");
  EXPECT_EQ(p.resolution, 32);
  // Ten floats were stored, so index 9 is the last one taken from the file and index 10 still has
  // its default.
  EXPECT_FLOAT_EQ(p.params[9], -1.0f);
  EXPECT_FLOAT_EQ(p.params[10], 1.0f);
  EXPECT_FLOAT_EQ(p.params[13], 0.5f);
}

// A count in the file is only a claim. The last body announces 65535 floats but holds one, and the
// reader must throw instead of trusting the number.
TEST_F(ObjPropertiesTest, DamagedBodiesThrowWithoutHugeAllocation) {
  const Bytes bodies[] = {
      Bytes().u16(2).str("Name"),                                  // ends inside the texts
      Bytes().u16(2).raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),    // 2 GB text claimed
      Bytes().u16(0).u16(0).u16(0xFFFF).f32(1.0f),                 // 65535 floats claimed
  };
  for (const Bytes& body : bodies) {
    CMemFile f;
    FillMemFile(f, Bytes::Chunk(0x45010002, 1, body));
    CObjProperties p;
    EXPECT_THROW(p.ReadChunk(&f), CArchiveException);
  }
}

TEST_F(ObjPropertiesTest, RoundTrip) {
  CObjProperties a;
  a.name = std::string(300, 'n');  // a long name takes the 16-bit length form
  a.materialName = "Mat";
  a.resolution = 100;
  // Sets all 32 bits, so a reader or writer that masked some flags would be noticed.
  a.flags = 0xFFFFFFFF;
  a.SetParam(5, 0.33f);
  CMemFile f;
  a.WriteChunk(&f);
  // Writing leaves the position behind the chunk, so reading has to start again from the front.
  f.SeekToBegin();
  CObjProperties b;
  b.ReadChunk(&f);
  EXPECT_EQ(b.name, a.name);
  EXPECT_EQ(b.materialName, "Mat");
  EXPECT_EQ(b.resolution, 100);
  EXPECT_EQ(b.flags, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(b.params[5], 0.33f);
}

// Writes at -1 and 32 are dropped without touching a neighbour, and reading at 32 gives 0. 31 is
// the last valid index.
TEST_F(ObjPropertiesTest, SetParamIgnoresIndicesOutOfRange) {
  CObjProperties p;
  p.SetParam(-1, 5.0f);
  p.SetParam(32, 5.0f);
  p.SetParam(31, 7.0f);
  EXPECT_FLOAT_EQ(p.params[31], 7.0f);
  EXPECT_FLOAT_EQ(p.params[0], 0.1f);
  EXPECT_FLOAT_EQ(p.GetParam(32), 0.0f);
}

// The values follow 4 + fraction * fraction * 252, held within 4..256: 0.5 gives 4 + 63 = 67.
// Squaring loses the sign, so -0.5 gives 67 as well, and -1e30 ends at the upper limit. NaN falls
// to 4.
TEST_F(ObjPropertiesTest, ResolutionFraction) {
  // Fractions far outside the slider (a script line can carry any number)
  // end at the limits instead of wrapping through the integer conversion.
  const std::pair<float, int> sets[] = {{0.0f, 4},      {1.0f, 256},      {0.5f, 67},      {2.0f, 256},
                                        {-0.5f, 67},    {1e20f, 256},     {-1e30f, 256},   {INFINITY, 256},
                                        {NAN, 4}};
  for (const auto& [fraction, resolution] : sets) {
    CObjProperties p;
    p.SetResolutionFraction(fraction);
    EXPECT_EQ(p.GetResolution(), resolution) << fraction;
  }
  CObjProperties p;
  // The inverse takes the root: the default of 32 gives sqrt(28 / 252) = 1/3.
  EXPECT_NEAR(p.GetResolutionFraction(), 0.3333f, 1e-4f);
  p.resolution = 0;  // never below the slider's start
  EXPECT_FLOAT_EQ(p.GetResolutionFraction(), 0.0f);
}

// The lists are compared entry by entry, so the order of the states counts as well as their
// values. Flag bit 1 asks for fog and bit 2 for glow.
TEST_F(ObjPropertiesTest, BlendModesAndStates) {
  using S = std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>;
  const S opaque = {{D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 128}, {D3DRS_ALPHATESTENABLE, TRUE},
                    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}};
  const S fog = {{D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_ALPHABLENDENABLE, TRUE},
                 {D3DRS_ALPHAFUNC, D3DCMP_GREATER},   {D3DRS_ALPHAREF, 1},
                 {D3DRS_ALPHATESTENABLE, TRUE},       {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                 {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}};
  const S glow = {{D3DRS_ZWRITEENABLE, FALSE},       {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
                  {D3DRS_ALPHAREF, 128},             {D3DRS_ALPHATESTENABLE, TRUE},
                  {D3DRS_ALPHABLENDENABLE, TRUE},    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                  {D3DRS_DESTBLEND, D3DBLEND_ONE}};
  // With both bits set, the list keeps the fog's alpha reference of 1 and the glow's D3DBLEND_ONE
  // as destination. D3DRS_ALPHABLENDENABLE appears twice, and the comparison expects both entries.
  const S both = {{D3DRS_ZWRITEENABLE, FALSE},       {D3DRS_ALPHABLENDENABLE, TRUE},
                  {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 1},
                  {D3DRS_ALPHATESTENABLE, TRUE},     {D3DRS_ALPHABLENDENABLE, TRUE},
                  {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE}};
  // The reported mode is 2 when both bits are set. Showing depth turns the same flags back to
  // opaque, and 0x7FC shows that bits 2 to 10 have no influence.
  struct Case {
    DWORD flags;
    bool showDepth;
    int mode;
    const S* states;
  } cases[] = {{0, false, 0, &opaque}, {1, false, 1, &fog},   {2, false, 2, &glow},
               {3, false, 2, &both},   {3, true, 0, &opaque}, {0x7FC, false, 0, &opaque}};
  CMisc misc;
  for (const Case& c : cases) {
    // The option is not passed to the properties; they look it up themselves, so it must be set
    // before the calls below.
    misc.OptionBytes()[OPT_SHOW_DEPTH] = c.showDepth ? 1 : 0;
    CObjProperties p;
    p.flags = c.flags;
    EXPECT_EQ(p.GetBlendMode(), c.mode) << c.flags << c.showDepth;
    EXPECT_EQ(p.BlendStates(), *c.states) << c.flags << c.showDepth;
  }
}

// The result is one more than the highest number that follows the exact prefix, or 1 if there is
// none. Names with other letters after the digits or a different case do not count. Numbers above
// 2147483647 are ignored, so 2147483648 next to 2 gives 3. At 2147483647 itself the result stays
// there instead of wrapping to a negative number.
TEST_F(ObjPropertiesTest, NextNameNumberRules) {
  struct Case {
    std::vector<std::string> names;
    int32_t next;
  } cases[] = {
      {{}, 1},
      {{"Lathe1", "Lathe7", "Lathe"}, 8},
      {{"Lathe2x", "Lathex", "lathe5"}, 1},
      {{"Lathe" + std::string(20, '9'), "Lathe3"}, 4},
      {{"Lathe2147483648", "Lathe2"}, 3},
      {{"Lathe2147483647"}, 2147483647},
      {{"Lathe007"}, 8},
      {{"Lathe0000000000012"}, 13},  // leading zeros: the value still fits
      {{"Lathe000"}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(NextNameNumber("Lathe", c.names), c.next);
}

TEST_F(ObjPropertiesTest, UniqueNameCountsOnlyVisibleItems) {
  CObjProperties p;
  p.SetUniqueName("Lathe");  // no scene at all
  EXPECT_EQ(p.name, "Lathe1");
  CScene scene;
  for (const char* n : {"Lathe1", "Lathe7", "Lathe", "Lathe9"}) {
    TestItem* item = new TestItem;
    item->properties.name = n;
    scene.items.push_back(item);
  }
  // Hides Lathe9, so the highest number still counted is 7 and the next name is Lathe8.
  scene.items[3]->flags |= kItemHidden;
  p.SetUniqueName("Lathe");
  EXPECT_EQ(p.name, "Lathe8");
  // An item on a hidden layer does not count either.
  CEditor editor;
  // Moves Lathe7 to layer 3, which is then switched off. Only Lathe1 and the unnumbered Lathe
  // still count, which gives Lathe2. The name p already carries plays no part, since p belongs to
  // no item of the scene.
  scene.items[1]->SetLayer(3);
  editor.SetLayerVisible(3, false);
  p.SetUniqueName("Lathe");
  EXPECT_EQ(p.name, "Lathe2");
}
