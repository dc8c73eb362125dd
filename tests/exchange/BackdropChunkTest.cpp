// The backdrop chunk of the model file: its bytes, reading it back, files
// that ask for more than the tables hold, and what opening or merging a file
// does to the backdrops of the scene before it.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "MiscTestSupport.h"
#include "app/CTextureLibrary.h"
#include "platform/mfc/CMemFile.h"
#include "render/BackdropChunk.h"
#include "render/CBackdrop.h"
#include "render/LocateTargets.h"
#include "tests/app/ChunkBytes.h"
#include "tests/app/FakeTexture.h"

namespace {

// A target slot filled with this pattern in each component counts as not set. Writing the bits
// rather than a float leaves no room for rounding in the byte comparison.
const uint32_t kUnsetBits = 0x56B5E621;  // 1e14f

void AppendVec3(Bytes& b, float x, float y, float z) { b.f32(x).f32(y).f32(z); }

// The fixed fields of a record after its targets.
struct RecordFields {
  // These defaults repeat the numbers in FillLikeRecord, and several tests spell them out again in
  // their expectations. Change one place and the others must follow.
  CVec3 eye{1, 2, -15};
  CVec3 angles{0.25f, 0.5f, 0};
  CVec2 offset{0.125f, -0.5f};
  float scale = 2;
  CVec3 up{0, 1, 0};
  CVec3 right{-1, 0, 0};
  CVec3 normal{0, 0, 1};
  CVec3 centre{3, 4, 5};
  float fieldOfView = 0.75f;
};

// One record in the documented order, written by hand.
void AppendRecord(Bytes& b, const std::string& name, int setTarget, float u, float v,
                  const RecordFields& f = RecordFields()) {
  // A record has no length field of its own: after the name, with its length byte, come 408 bytes,
  // made of 40 targets of 8 bytes (320) and 22 floats (88).
  b.str(name);
  // All 40 slots are written whether set or not, so the fields behind them stay at a fixed
  // distance from the name. A setTarget of -1 matches no slot and leaves them all unset.
  for (int i = 0; i < 40; ++i) {
    if (i == setTarget) b.f32(u).f32(v);
    else b.u32(kUnsetBits).u32(kUnsetBits);
  }
  AppendVec3(b, f.eye.x, f.eye.y, f.eye.z);
  AppendVec3(b, f.angles.x, f.angles.y, f.angles.z);
  b.f32(f.offset.x).f32(f.offset.y);
  b.f32(f.scale);
  AppendVec3(b, f.up.x, f.up.y, f.up.z);
  AppendVec3(b, f.right.x, f.right.y, f.right.z);
  AppendVec3(b, f.normal.x, f.normal.y, f.normal.z);
  AppendVec3(b, f.centre.x, f.centre.y, f.centre.z);
  b.f32(f.fieldOfView);
}

// Builds the start of the chunk body: the count, then 12 bytes per 3D target, so 40 targets take 4
// + 480 bytes. The count is not limited here, which lets a test ask for 41. A setIndex of -1
// leaves every target unset; otherwise that one gets (1.5, -2, 3). The caller must append the
// backdrop count and the records.
Bytes TargetsBody(uint32_t count, int setIndex) {
  Bytes b;
  b.u32(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<int>(i) == setIndex) AppendVec3(b, 1.5f, -2, 3);
    else b.u32(kUnsetBits).u32(kUnsetBits).u32(kUnsetBits);
  }
  return b;
}

// Gives a live backdrop the same numbers as a default RecordFields, so that saving it can be
// compared with AppendRecord byte by byte. Other targets and the texture slot are left alone.
void FillLikeRecord(CBackdrop& b, int setTarget, float u, float v) {
  b.targets[setTarget] = CVec2(u, v);
  b.eye = CVec3(1, 2, -15);
  b.angles = CVec3(0.25f, 0.5f, 0);
  b.offset = CVec2(0.125f, -0.5f);
  b.scale = 2;
  b.up = CVec3(0, 1, 0);
  b.right = CVec3(-1, 0, 0);
  b.normal = CVec3(0, 0, 1);
  b.centre = CVec3(3, 4, 5);
  b.fieldOfView = 0.75f;
}

// A model file body: the root, optional item-free children.
Bytes ModelFile(const std::vector<Bytes>& children) {
  Bytes root;
  root.str("Vorla3D4.0").str("").u32(0).u32(0).str("").u32(0);
  Bytes c;
  // The sizes count from the start of the file, including the 16-byte header. The root takes 25
  // bytes, so a file without children has 41 both as its size and as its child offset.
  uint32_t size = 16 + static_cast<uint32_t>(root.b.size());
  // Taken before the loop adds the children: it must point just behind the root, where the first
  // child begins, while size goes on growing to the end of the file.
  const uint32_t childOffset = size;
  for (const Bytes& child : children) size += static_cast<uint32_t>(child.b.size());
  c.u32(0x6C726F56).u32(1).u32(size).u32(childOffset);
  c.b.insert(c.b.end(), root.b.begin(), root.b.end());
  for (const Bytes& child : children) c.b.insert(c.b.end(), child.b.begin(), child.b.end());
  return c;
}

// Gives each test an empty texture library, a scratch folder and unset 3D targets. The library and
// the targets are global, so they are cleared both before and after a test; otherwise one test's
// values would show up in the next.
class BackdropChunkTest : public MiscFixture {
 protected:
  BackdropChunkTest() {
    // The process id keeps test programs running at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("vorla_backdrops_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    GetTextureLibrary().Reset();
    loader.root = folder;
    GetTextureLibrary().SetLoader(loader.Make());
    ResetTargets3D();
  }
  ~BackdropChunkTest() override {
    misc.DeleteBackdrops();
    ResetTargets3D();
    GetTextureLibrary().Reset();
    // The library outlives the fixture, so it must not keep a loader made from the fixture's
    // member.
    GetTextureLibrary().SetLoader(nullptr);
    std::filesystem::remove_all(folder);
  }

  // The pointer goes straight into the scene's list, and tests do not delete it themselves:
  // DeleteBackdrops, or a read that replaces the list, ends its life. Don't use it after either.
  CBackdrop* AddBackdrop() {
    auto* b = new CBackdrop();
    misc.GetBackdrops().push_back(b);
    return b;
  }
  // The stream closes when the function returns, so the file is complete before the caller opens
  // the path.
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = (folder / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.b.data()), static_cast<std::streamsize>(bytes.b.size()));
    return path;
  }
  // Feeds the bytes to the scene's reader without a file on disk and returns whether it accepted
  // them.
  bool ReadModelBytes(const Bytes& bytes) {
    CMemFile file;
    FillMemFile(file, bytes);
    return scene.ReadModel(&file);
  }
  // The list and the targets as they stand, to compare before and after.
  std::string State() {
    std::string s;
    for (CBackdrop* b : misc.GetBackdrops())
      s += std::to_string(b->GetId()) + ":" + std::to_string(b->scale) + ":" + std::to_string(b->eye.x) + " ";
    // Unset targets add nothing to the text, so a target that gets set or cleared changes it as
    // much as one that moves.
    for (int i = 0; i < kLocateTargetCount; ++i)
      if (IsTarget3DSet(i)) s += "t" + std::to_string(i) + "=" + std::to_string(LocateTargets3D()[i].x) + " ";
    return s;
  }

  std::filesystem::path folder;
  FakeLoader loader;
};

TEST_F(BackdropChunkTest, TwoBackdropsWriteTheDocumentedBytes) {
  std::ofstream(folder / "front.jpg") << "x";
  CBackdrop* a = AddBackdrop();
  a->textureSlot = GetTextureLibrary().Load((folder / "front.jpg").string(), "");
  FillLikeRecord(*a, 3, 0.5f, -0.25f);
  CBackdrop* b = AddBackdrop();  // no texture: an empty name
  // Slot 39 is the last one, so this record also checks that the table is written to its end.
  FillLikeRecord(*b, 39, -1, 1);
  LocateTargets3D()[7] = CVec3(1.5f, -2, 3);

  CMemFile file;
  SaveBackdrops(&file);

  Bytes body = TargetsBody(40, 7);
  body.u32(2);
  // The name comes from the library, not from the path given to Load, because the library may hold
  // it relative to the base folder. Were it empty, both records would look alike and the name
  // would go unchecked.
  const std::string name = GetTextureLibrary().GetName(a->textureSlot);
  ASSERT_FALSE(name.empty());
  AppendRecord(body, name, 3, 0.5f, -0.25f);
  AppendRecord(body, "", 39, -1, 1);
  const Bytes expected = Bytes::Chunk(0x77770001, 1, body);
  EXPECT_EQ(FileBytes(file), expected.b);
  // 4 + 480 + 4 + 2 x 408 + the two names with their length bytes.
  EXPECT_EQ(body.b.size(), 4u + 480 + 4 + 2 * 408 + (1 + name.size()) + 1);
}

TEST_F(BackdropChunkTest, ReadingTheChunkReplacesTheListAndTargets) {
  CBackdrop* old = AddBackdrop();
  old->scale = 9;
  // Selecting the old backdrop first matters: when the read replaces the list, a selection left in
  // place would point to a backdrop that is gone.
  misc.OnMessage("SelectBackdrop", std::to_string(old->GetId()));
  ASSERT_EQ(misc.GetSelectedBackdrop(), old);

  Bytes body = TargetsBody(40, 7);
  body.u32(1);
  // No file of this name is created, yet the record must still give a backdrop with all its
  // numbers.
  AppendRecord(body, "missing.jpg", 3, 0.5f, -0.25f);
  ASSERT_TRUE(ReadModelBytes(ModelFile({Bytes::Chunk(0x77770001, 1, body)})));

  ASSERT_EQ(misc.GetBackdrops().size(), 1u);
  EXPECT_EQ(misc.GetSelectedBackdrop(), nullptr);
  const CBackdrop& b = *misc.GetBackdrops()[0];
  EXPECT_EQ(b.targets[3], CVec2(0.5f, -0.25f));
  EXPECT_FALSE(b.IsTargetSet(4));
  EXPECT_EQ(b.eye, CVec3(1, 2, -15));
  EXPECT_EQ(b.angles, CVec3(0.25f, 0.5f, 0));
  EXPECT_EQ(b.offset, CVec2(0.125f, -0.5f));
  // Exact comparison is fair here: the numbers are stored as floats and read back without
  // arithmetic.
  EXPECT_EQ(b.scale, 2);
  EXPECT_EQ(b.centre, CVec3(3, 4, 5));
  EXPECT_EQ(b.fieldOfView, 0.75f);
  EXPECT_EQ(LocateTargets3D()[7], CVec3(1.5f, -2, 3));
  EXPECT_FALSE(IsTarget3DSet(8));
}

TEST_F(BackdropChunkTest, FewerTargetsThanTheTableKeepTheRest) {
  // Slot 30 lies beyond the ten targets in the file, so the read must leave it alone, while slot 2
  // is within them and is overwritten.
  LocateTargets3D()[30] = CVec3(4, 4, 4);
  Bytes body = TargetsBody(10, 2);
  body.u32(0);
  ASSERT_TRUE(ReadModelBytes(ModelFile({Bytes::Chunk(0x77770001, 1, body)})));
  EXPECT_EQ(LocateTargets3D()[2], CVec3(1.5f, -2, 3));
  EXPECT_EQ(LocateTargets3D()[30], CVec3(4, 4, 4));
}

// Files that ask for more than the tables hold, or end inside a record, are
// refused whole: the backdrops and targets stay as they were.
TEST_F(BackdropChunkTest, OversizedOrCutChunksAreRefusedAndChangeNothing) {
  CBackdrop* kept = AddBackdrop();
  kept->scale = 3;
  LocateTargets3D()[5] = CVec3(1, 1, 1);
  const std::string before = State();

  struct Case {
    const char* what;
    Bytes body;
  };
  std::vector<Case> cases;
  {
    // The bytes of all 41 targets are present, so it is the count that must be refused and not a
    // lack of data.
    Bytes b = TargetsBody(41, -1);
    b.u32(0);
    cases.push_back({"41 targets", b});
  }
  {
    Bytes b = TargetsBody(40, -1);
    // Seen as a signed number this count is -1, which would slip past a plain "too many" test, and
    // multiplied by a record's size it overflows 32 bits.
    b.u32(0xFFFFFFFFu);
    cases.push_back({"huge backdrop count", b});
  }
  {
    Bytes b = TargetsBody(40, -1);
    b.u32(101);
    // All 101 records are complete, so running out of data cannot be the reason for the refusal.
    for (int i = 0; i < 101; ++i) AppendRecord(b, "", -1, 0, 0);
    cases.push_back({"more backdrops than the list holds", b});
  }
  {
    Bytes b = TargetsBody(40, -1);
    b.u32(2);
    // The first record is sound and can be read before the lack of the second shows; it must not
    // reach the scene either.
    AppendRecord(b, "a.jpg", -1, 0, 0);
    cases.push_back({"second record missing", b});
  }
  {
    Bytes b = TargetsBody(40, -1);
    b.u32(1);
    AppendRecord(b, "a.jpg", -1, 0, 0);
    // The cut falls inside the last float, the field of view, and leaves one byte of it.
    b.b.resize(b.b.size() - 3);
    cases.push_back({"record cut short", b});
  }
  {
    Bytes b = TargetsBody(40, -1);
    // 100 bytes are the count and exactly eight whole targets (4 + 8 x 12), so the data ends
    // between two targets rather than inside one.
    b.b.resize(100);
    cases.push_back({"chunk ends inside the targets", b});
  }
  for (const Case& c : cases) {
    // ModelFile measures the body after it was cut, so the outer size is right and the refusal has
    // to come from the chunk's contents.
    EXPECT_FALSE(ReadModelBytes(ModelFile({Bytes::Chunk(0x77770001, 1, c.body)}))) << c.what;
    EXPECT_EQ(State(), before) << c.what;
  }
}

// A record whose numbers cannot be used keeps the file: each unusable field
// takes its new-backdrop value, so nothing divides by zero or carries a
// non-number into the plane and the fitting.
TEST_F(BackdropChunkTest, UnusableNumbersInARecordAreReplaced) {
  const float nan = std::nanf(""), inf = HUGE_VALF;
  struct Case {
    const char* what;
    RecordFields fields;
    float targetV;
  };
  std::vector<Case> cases;
  // Each case starts from a sound record and spoils one thing, so a failure points to a single
  // field. The target's second coordinate is separate because RecordFields has no targets.
  auto add = [&](const char* what, auto change, float targetV = 0.5f) {
    Case c{what, RecordFields(), targetV};
    change(c.fields);
    cases.push_back(c);
  };
  add("scale 0", [](RecordFields& f) { f.scale = 0; });
  add("scale not a number", [&](RecordFields& f) { f.scale = nan; });
  add("scale negative", [](RecordFields& f) { f.scale = -2; });
  add("scale infinite", [&](RecordFields& f) { f.scale = inf; });
  add("field of view 0", [](RecordFields& f) { f.fieldOfView = 0; });
  add("field of view not a number", [&](RecordFields& f) { f.fieldOfView = nan; });
  add("eye not a number", [&](RecordFields& f) { f.eye.y = nan; });
  add("offset infinite", [&](RecordFields& f) { f.offset.x = -inf; });
  add("centre not a number", [&](RecordFields& f) { f.centre.z = nan; });
  // A normal of length zero gives the plane no direction and cannot be brought to length one.
  add("normal zero", [](RecordFields& f) { f.normal = CVec3(0, 0, 0); });
  add("up not a number", [&](RecordFields& f) { f.up.x = nan; });
  add("target not a number", [](RecordFields&) {}, nan);

  // A newly made backdrop supplies the expected replacement values, so the test follows if those
  // defaults change.
  const CBackdrop fresh;
  for (const Case& c : cases) {
    misc.DeleteBackdrops();
    Bytes body = TargetsBody(40, 7);
    body.u32(1);
    // Only the second coordinate can be bad; the first stays 0.25. One bad half must unset the
    // whole target.
    AppendRecord(body, "", 3, 0.25f, c.targetV, c.fields);
    ASSERT_TRUE(ReadModelBytes(ModelFile({Bytes::Chunk(0x77770001, 1, body)}))) << c.what;
    ASSERT_EQ(misc.GetBackdrops().size(), 1u) << c.what;
    CBackdrop& b = *misc.GetBackdrops()[0];
    auto finite = [](const CVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    EXPECT_GT(b.scale, 0) << c.what;
    EXPECT_TRUE(std::isfinite(b.scale)) << c.what;
    EXPECT_GT(b.fieldOfView, 0) << c.what;
    // The upper limit is half a turn, where the tangent of half the angle has no finite value.
    EXPECT_LT(b.fieldOfView, 3.1415927f) << c.what;
    // The plane coordinates and the corners are worked out from several fields together, so a bad
    // number that got past the reader would show up here.
    const CVec2 uv = b.PlaneCoordinates(CVec3(1, 1, 1));
    EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << c.what;
    CVec3 corners[4];
    b.GetCorners(corners);
    for (const CVec3& p : corners) EXPECT_TRUE(finite(p)) << c.what;
    EXPECT_TRUE(finite(b.eye) && finite(b.centre) && finite(b.normal) && finite(b.up)) << c.what;
    EXPECT_GT(b.normal.Length(), 0) << c.what;
    // A target that is not a number is unset; a sound one is kept.
    EXPECT_EQ(b.IsTargetSet(3), !std::isnan(c.targetV)) << c.what;
    // Fields that were sound keep their values.
    if (c.fields.scale == 2) EXPECT_EQ(b.scale, 2) << c.what;
    else EXPECT_EQ(b.scale, fresh.scale) << c.what;
    // An eye with a non-number in it equals nothing and takes the else branch. There the whole
    // vector must be the default: with only y spoiled, the file's x of 1 and z of -15 are dropped
    // too.
    if (c.fields.eye == RecordFields().eye) EXPECT_EQ(b.eye, CVec3(1, 2, -15)) << c.what;
    else EXPECT_EQ(b.eye, fresh.eye) << c.what;
  }
}

TEST_F(BackdropChunkTest, LocateTargetsThatAreNotNumbersAreUnset) {
  // Written by hand because TargetsBody can give a value to one target only. One bad component out
  // of three, in either position, must unset the target.
  Bytes body;
  body.u32(3);
  AppendVec3(body, 1, 2, 3);
  AppendVec3(body, std::nanf(""), 0, 0);
  AppendVec3(body, 0, HUGE_VALF, 0);
  body.u32(0);
  ASSERT_TRUE(ReadModelBytes(ModelFile({Bytes::Chunk(0x77770001, 1, body)})));
  EXPECT_EQ(LocateTargets3D()[0], CVec3(1, 2, 3));
  EXPECT_FALSE(IsTarget3DSet(1));
  EXPECT_FALSE(IsTarget3DSet(2));
}

// A good backdrop chunk followed by a damaged child: the file is refused and
// the chunk it carried is not taken.
TEST_F(BackdropChunkTest, DamagedFileAfterTheChunkKeepsThePreviousBackdrops) {
  AddBackdrop()->scale = 5;
  const std::string before = State();
  // The chunk sets target 1 and brings one backdrop of scale 2, so taking it too early would
  // change the state text.
  Bytes body = TargetsBody(40, 1);
  body.u32(1);
  AppendRecord(body, "", -1, 0, 0);
  Bytes broken;
  // The child consists of this 16-byte header alone but claims 4000 bytes. It comes after the good
  // chunk, so the reader must hold back what it has read until the rest of the file proves sound.
  broken.u32(0x12345678).u32(1).u32(4000).u32(16);  // reaches beyond the file
  EXPECT_FALSE(ReadModelBytes(ModelFile({Bytes::Chunk(0x77770001, 1, body), broken})));
  EXPECT_EQ(State(), before);
}

TEST_F(BackdropChunkTest, OpenWithoutTheChunkClearsButMergeKeeps) {
  const std::string bare = WriteFile("bare.vrl", ModelFile({}));
  struct Case {
    bool open;
    size_t backdropsAfter;
    bool targetAfter;
  };
  // The merge case comes first and keeps everything; the open case empties the list and the
  // targets. Each round sets up its own backdrop, selection and target, so the order does not
  // matter.
  for (const Case& c : {Case{false, 1, true}, Case{true, 0, false}}) {
    misc.DeleteBackdrops();
    CBackdrop* b = AddBackdrop();
    misc.OnMessage("SelectBackdrop", std::to_string(b->GetId()));
    LocateTargets3D()[4] = CVec3(1, 2, 3);
    ASSERT_TRUE(scene.OpenFile(bare, c.open));
    EXPECT_EQ(misc.GetBackdrops().size(), c.backdropsAfter) << (c.open ? "open" : "merge");
    EXPECT_EQ(IsTarget3DSet(4), c.targetAfter) << (c.open ? "open" : "merge");
    // The selection must go the same way as its backdrop: kept by a merge, dropped by an open.
    EXPECT_EQ(misc.GetSelectedBackdrop() != nullptr, c.backdropsAfter > 0);
  }
}

TEST_F(BackdropChunkTest, OpenWithTheChunkTakesItsBackdrops) {
  // Two backdrops before and one in the file: a count of one afterwards shows that opening
  // replaces the list instead of adding to it.
  AddBackdrop();
  AddBackdrop();
  Bytes body = TargetsBody(40, 9);
  body.u32(1);
  AppendRecord(body, "", 3, 0.5f, 0.5f);
  const std::string path = WriteFile("one.vrl", ModelFile({Bytes::Chunk(0x77770001, 1, body)}));
  ASSERT_TRUE(scene.OpenFile(path, true));
  ASSERT_EQ(misc.GetBackdrops().size(), 1u);
  EXPECT_EQ(misc.GetBackdrops()[0]->targets[3], CVec2(0.5f, 0.5f));
  EXPECT_TRUE(IsTarget3DSet(9));
}

TEST_F(BackdropChunkTest, SavedModelReadsBackTheSame) {
  std::ofstream(folder / "side.png") << "x";
  CBackdrop* a = AddBackdrop();
  a->textureSlot = GetTextureLibrary().Load((folder / "side.png").string(), "");
  FillLikeRecord(*a, 12, 0.25f, 0.75f);
  LocateTargets3D()[12] = CVec3(0, 1, 2);
  const std::string path = (folder / "round.vrl").string();
  ASSERT_TRUE(scene.WriteModelFile(path));
  // Backdrops and targets are wiped between saving and opening, so whatever is found afterwards
  // came from the file.
  misc.DeleteBackdrops();
  ResetTargets3D();
  ASSERT_TRUE(scene.OpenFile(path, true));
  ASSERT_EQ(misc.GetBackdrops().size(), 1u);
  CBackdrop* b = misc.GetBackdrops()[0];
  EXPECT_EQ(b->targets[12], CVec2(0.25f, 0.75f));
  std::string key = (folder / "side.png").string();
  // Changes the path in place to the form the library uses for its names; comparing with the full
  // path could fail.
  MakePathRelativeToBase(key);
  EXPECT_EQ(GetTextureLibrary().GetName(b->textureSlot), key);
  EXPECT_EQ(b->GetDisplayName(), "side");
  EXPECT_EQ(LocateTargets3D()[12], CVec3(0, 1, 2));
}

}  // namespace
