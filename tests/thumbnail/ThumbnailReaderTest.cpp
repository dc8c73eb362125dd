// Reading the preview picture out of model files, and standing the default
// picture in for anything that is not one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/thumbnail/ModelBytes.h"
#include "thumbnail/CExtractImageApp.h"

namespace fs = std::filesystem;

namespace {

// Compares all the pixel bytes as well as both sides, so another picture of the same size does not
// pass for the default one.
bool IsDefault(const SThumbnailPicture& p) {
  const SThumbnailPicture d = CExtractImageApp::DefaultPicture();
  return p.width == d.width && p.height == d.height && p.pixels == d.pixels;
}

SThumbnailPicture FromBytes(const Bytes& b) { return CExtractImageApp::CreateThumbnail(b.data(), b.size()); }

// The bytes are spelt out instead of built with Model and Chunk, so the layout is pinned without
// those helpers. The sizes add up: 16 bytes of header and 4 of body put the child at offset 20,
// its 16 of header, 4 of sizes and 4 of pixel make 24, and 20 + 24 gives the root's 44.
TEST(ThumbnailReaderTest, HandWrittenFileGivesItsPixels) {
  // Root "Vorl" v1 of 44 bytes, body of 4 bytes; one thumbnail child of
  // 24 bytes holding a 1 x 1 picture (blue 1, green 2, red 3, pad 4).
  const Bytes file = {'V', 'o', 'r', 'l', 1, 0, 0, 0, 44, 0, 0, 0, 20, 0, 0, 0,  // root header
                      9, 9, 9, 9,                                               // root body
                      1, 0, 0x66, 0x66, 1, 0, 0, 0, 24, 0, 0, 0, 24, 0, 0, 0,   // thumbnail header
                      1, 0, 1, 0, 1, 2, 3, 4};
  const SThumbnailPicture p = FromBytes(file);
  EXPECT_EQ(p.width, 1);
  EXPECT_EQ(p.height, 1);
  // The fourth byte comes back as stored too; the reader does not clear the pad.
  EXPECT_EQ(p.pixels, (Bytes{1, 2, 3, 4}));
}

TEST(ThumbnailReaderTest, FindsTheThumbnailAmongOtherChunks) {
  // Each pixel gets values of its own (pixel 4 is 4, 14, 24, 0), so a shifted pixel or swapped
  // channel shows up in the comparison.
  Bytes pixels;
  for (int i = 0; i < 3 * 2; ++i)
    for (int v : {i, 10 + i, 20 + i, 0}) pixels.push_back(uint8_t(v));
  // This chunk has a body and a child of its own, so the reader has to get past all of it to reach
  // the thumbnail.
  const Bytes item = Chunk(0x12340001, 3, Bytes(40, 0xEE), {Chunk(0x55550001, 1, Bytes(8, 1))});
  const Bytes file = Model({item, Chunk(kThumbId, 1, ThumbBody(3, 2, pixels)), Chunk(0x77770001, 1, Bytes(12, 7))});
  const SThumbnailPicture p = FromBytes(file);
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.pixels, pixels);
}

// The two pictures differ in width and colour, so the result tells which one was taken. The second
// also carries version 2, which covers the version half of the test.
TEST(ThumbnailReaderTest, LastThumbnailWinsAndAnyVersionReads) {
  const Bytes file = Model({Chunk(kThumbId, 1, ThumbBody(1, 1, Solid(1, 1, 1, 1, 1))),
                            Chunk(kThumbId, 2, ThumbBody(2, 1, Solid(2, 1, 9, 8, 7)))});
  const SThumbnailPicture p = FromBytes(file);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.pixels, Solid(2, 1, 9, 8, 7));
}

// The order matters: the file with a picture is read first, so a picture kept from that call would
// turn up in the second one.
TEST(ThumbnailReaderTest, NothingCarriesOverBetweenCalls) {
  const Bytes with = Model({Chunk(kThumbId, 1, ThumbBody(2, 2, Solid(2, 2, 5, 6, 7)))});
  const Bytes without = Model({Chunk(0x12340001, 1, Bytes(4, 0))});
  EXPECT_FALSE(IsDefault(FromBytes(with)));
  EXPECT_TRUE(IsDefault(FromBytes(without)));
}

// The name becomes the end of the test's name, so it must be unique in the list and made of
// letters, digits or underscores.
struct DamagedCase {
  const char* name;
  Bytes bytes;
};

// Works on its own copy, so the caller's bytes stay whole. A keep above the size would not cut but
// append zeros.
Bytes Cut(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}

Bytes GoodModel() { return Model({Chunk(kThumbId, 1, ThumbBody(2, 2, Solid(2, 2, 1, 2, 3)))}); }

class DamagedFileTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFileTest, GivesTheDefaultPicture) {
  const Bytes& b = GetParam().bytes;
  SThumbnailPicture untouched;
  // Width 7 is a marker: none of the damaged files promises it and the default picture is 96 wide,
  // so any write to the output would show.
  untouched.width = 7;
  // The reader says no and leaves its output alone...
  BytesSource source(b);
  EXPECT_FALSE(CExtractImageApp::ReadThumbnail(source, untouched));
  EXPECT_EQ(untouched.width, 7);
  // ...and the default picture stands in.
  EXPECT_TRUE(IsDefault(FromBytes(b)));
}

// Most cases break one rule. 3 x 2 needs 6 pixels (24 bytes) but gets 5 (20). Child sizes 0 and 15
// lie below the 16-byte header, and 0 would not move a walk over the children forward at all.
// LaterEmptyThumbnail follows from the last thumbnail winning: the good one before it does not
// help. TrailingHalfHeader appends 8 bytes and writes the new total into bytes 8 to 11, low byte
// first, so the root's size is right and only the leftover half header is wrong.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(
        DamagedCase{"Empty", {}}, DamagedCase{"ShorterThanAHeader", Cut(GoodModel(), 10)},
        DamagedCase{"NotVorl", [] { Bytes b = GoodModel(); b[0] = 'v'; return b; }()},
        DamagedCase{"PngFile", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0}},
        DamagedCase{"NoThumbnail", Model({Chunk(0x12340001, 1, Bytes(4, 0))})},
        DamagedCase{"NoChildren", Model({})},
        DamagedCase{"EmptyThumbnail", Model({Chunk(kThumbId, 1, ThumbBody(0, 5, {}))})},
        DamagedCase{"LaterEmptyThumbnail", Model({Chunk(kThumbId, 1, ThumbBody(1, 1, Solid(1, 1, 1, 1, 1))),
                                                  Chunk(kThumbId, 1, ThumbBody(5, 0, {}))})},
        DamagedCase{"CutInsidePixels", Cut(GoodModel(), GoodModel().size() - 1)},
        DamagedCase{"SizesPromiseMoreThanTheChunkHolds",
                    Model({Chunk(kThumbId, 1, ThumbBody(65535, 65535, Solid(2, 2, 1, 2, 3)))})},
        DamagedCase{"SizesPromiseOnePixelTooMany", Model({Chunk(kThumbId, 1, ThumbBody(3, 2, Solid(5, 1, 1, 2, 3)))})},
        DamagedCase{"ThumbnailBodyShorterThanItsSizes", Model({Chunk(kThumbId, 1, Bytes{2, 0})})},
        DamagedCase{"ChildOfSizeZero", Model({Chunk(0x12340001, 1, {}, {}, 0)})},
        DamagedCase{"ChildOfSizeBelowAHeader", Model({Chunk(0x12340001, 1, {}, {}, 15)})},
        DamagedCase{"ChildPastItsParent", Model({Chunk(kThumbId, 1, ThumbBody(1, 1, Solid(1, 1, 1, 1, 1)), {}, 4000)})},
        DamagedCase{"RootLargerThanTheFile", Chunk(kRootId, 1, RootBody(), {Chunk(kThumbId, 1, ThumbBody(1, 1, Solid(1, 1, 1, 1, 1)))}, 5000)},
        DamagedCase{"RootSizeBelowAHeader", Chunk(kRootId, 1, {}, {}, 3)},
        DamagedCase{"RootChildOffsetInsideTheHeader", Chunk(kRootId, 1, RootBody(), {Chunk(kThumbId, 1, ThumbBody(1, 1, Solid(1, 1, 1, 1, 1)))}, -1, 4)},
        DamagedCase{"RootChildOffsetPastItsEnd", Chunk(kRootId, 1, RootBody(), {}, -1, 9999)},
        DamagedCase{"TrailingHalfHeader", [] { Bytes b = GoodModel(); b.resize(b.size() + 8, 0); const uint32_t s = uint32_t(b.size()); for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(s >> (8 * i)); return b; }()}),
    [](const auto& info) { return std::string(info.param.name); });

class ThumbnailFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorla-thumb-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, and pattern holds the real
    // folder name only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  // Runs even when SetUp stopped at its ASSERT. The folder is then still an empty path, for which
  // remove_all removes nothing.
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(ThumbnailFileTest, ReadsFilesAndStandsInForWhatCannotBeRead) {
  const fs::path model = folder / "m.vrl";
  const Bytes bytes = GoodModel();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read below.
  std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const SThumbnailPicture p = CExtractImageApp::CreateThumbnail(model.string());
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.pixels, Solid(2, 2, 1, 2, 3));

  EXPECT_TRUE(IsDefault(CExtractImageApp::CreateThumbnail((folder / "missing.vrl").string())));
  EXPECT_TRUE(IsDefault(CExtractImageApp::CreateThumbnail(folder.string())));  // a folder
  // A read up to the end of the data would not return here, so a mistake shows as a hang or as
  // memory running out, not as a failed expectation.
  EXPECT_TRUE(IsDefault(CExtractImageApp::CreateThumbnail("/dev/zero")));     // endless, not a file
}

TEST(ThumbnailDefaultTest, IsA96By96PictureThatIsNotBlank) {
  const SThumbnailPicture d = CExtractImageApp::DefaultPicture();
  ASSERT_EQ(d.width, 96);
  ASSERT_EQ(d.height, 96);
  // An ASSERT, because the pointers below index into the pixels without a check.
  ASSERT_EQ(d.pixels.size(), 96u * 96u * 4u);
  // The ground at the corner differs from the sphere at the centre.
  const uint8_t* corner = &d.pixels[0];
  // Row 48, column 48 starts at byte (48 * 96 + 48) * 4 = 18624 of 36864.
  const uint8_t* centre = &d.pixels[(48 * 96 + 48) * 4];
  // Compares three bytes, so a difference in the pad alone would not count.
  EXPECT_NE(Bytes(corner, corner + 3), Bytes(centre, centre + 3));
}

}  // namespace
