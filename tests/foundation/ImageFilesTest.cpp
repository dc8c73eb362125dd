/*
 * Checks how BMP, raw .img, Radiance HDR and PNG pictures are read and written, mostly by
 * comparing results with byte sequences assembled by hand. The fixture gives a test its own
 * temporary directory: Write puts bytes there, the code under test opens them by path, and Read
 * fetches written files back for comparison. Small builders append headers, pixels and chunks to a
 * byte vector, so a test can damage a single field and look at the effect. Besides fixed tables,
 * seeded random edits feed the readers malformed input. ReadPng wraps the PNG reader's sequence of
 * calls, which has to run in order.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Bmp24Image.h"
#include "foundation/CImageFN.h"
#include "foundation/CImageRGB.h"
#include "foundation/PngFileReader.h"
#include "foundation/RadianceHdr.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// gtest builds a new fixture object for each test, so fixed names such as bad.bmp cannot collide
// between tests, even when several test processes run at once.
class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/vorla_img_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // A failed ASSERT only returns from this function, so the calling test carries on after the
  // failure is recorded. The macro also needs the void return type.
  void Write(const std::string& name, const Bytes& bytes) const {
    FILE* f = fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so fwrite is skipped. The file is still
    // created with length zero, which the empty.png case relies on.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  // A file that cannot be opened gives the same empty result as a file of length zero; tests that
  // expect empty() accept either.
  Bytes Read(const std::string& name) const {
    Bytes out;
    FILE* f = fopen(Path(name).c_str(), "rb");
    if (!f) return out;
    // The character is kept in an int because EOF lies outside the byte range; in a char, a 0xFF
    // byte could end the loop early.
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back((unsigned char)c);
    fclose(f);
    return out;
  }
  std::string dir_;
};

// Stores the low byte first: 0x7FFFFFFF at 18 becomes FF FF FF 7F in bytes 18 to 21. The vector is
// not grown, so at + 3 must already be inside it.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
}

// --- BMP -------------------------------------------------------------------

// A 5 x 1 picture as the documented layout gives it: 54 header bytes, then
// one row of five blue-green-red pixels padded to 16 bytes.
const Bytes kGolden5x1 = {
    'B',  'M',  0x46, 0x00, 0x00, 0x00,  // file size 70
    0x00, 0x00, 0x00, 0x00,              // reserved
    0x36, 0x00, 0x00, 0x00,              // pixel data at 54
    0x28, 0x00, 0x00, 0x00,              // info header size 40
    0x05, 0x00, 0x00, 0x00,              // width 5
    0x01, 0x00, 0x00, 0x00,              // height 1
    0x01, 0x00,                          // planes
    0x18, 0x00,                          // 24 bits
    0x00, 0x00, 0x00, 0x00,              // no compression
    0x10, 0x00, 0x00, 0x00,              // 16 image bytes
    0xC4, 0x0E, 0x00, 0x00,              // 3780 pixels per metre
    0xC4, 0x0E, 0x00, 0x00,              //
    0x00, 0x00, 0x00, 0x00,              // colours used
    0x00, 0x00, 0x00, 0x00,              // important colours
    0x00, 0x00, 0xFF,                    // red
    0x00, 0xFF, 0x00,                    // green
    0xFF, 0x00, 0x00,                    // blue
    0x03, 0x02, 0x01,                    // (1, 2, 3)
    0x80, 0x80, 0x80,                    // grey
    0x00,                                // row padding
};

// Gives the pixels of kGolden5x1 in memory order, red first, where the file has blue first. The
// pixel (1, 2, 3) has three different values, so a wrong channel order shows up there as well as
// in the pure colours.
void Fill5x1(CImageRGB& img) {
  img.Resize(5, 1);
  const BYTE rgb[15] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 128, 128, 128};
  memcpy(img.pixels, rgb, 15);
}

TEST_F(ImageFiles, BmpSaveWritesTheDocumentedBytes) {
  CImageRGB img;
  Fill5x1(img);
  ASSERT_TRUE(img.SaveBmp(Path("five.bmp").c_str()));
  EXPECT_EQ(Read("five.bmp"), kGolden5x1);
  EXPECT_FALSE(img.SaveBmp(Path("no/such/dir/x.bmp").c_str()));
  // One float per pixel makes four bytes, so the save must be refused before any output is left
  // behind.
  CImageFN<1> floats;
  floats.Resize(2, 2);
  EXPECT_FALSE(floats.SaveBmp(Path("floats.bmp").c_str()));  // only three-byte pixels
  EXPECT_TRUE(Read("floats.bmp").empty());
}

TEST_F(ImageFiles, BmpLoadReadsTheDocumentedBytes) {
  Write("golden.bmp", kGolden5x1);
  CImageRGB img;
  ASSERT_TRUE(img.LoadFile(Path("golden.bmp").c_str()));
  CImageRGB expected;
  Fill5x1(expected);
  ASSERT_EQ(img.width, 5);
  ASSERT_EQ(img.height, 1);
  EXPECT_EQ(memcmp(img.pixels, expected.pixels, 15), 0);
}

TEST_F(ImageFiles, BmpRoundTripKeepsRowOrderAndPadding) {
  // The rows take 3, 6, 9, 12 and 21 bytes and need 1, 2, 3, 0 and 3 bytes of padding, so each
  // possible amount occurs. For width 7 the file has 54 + 24 * 3 = 126 bytes.
  for (int w : {1, 2, 3, 4, 7}) {
    CImageRGB img, back;
    img.Resize(w, 3);
    // Since 37 is odd, the byte values repeat only after 256 steps, so swapped rows or channels do
    // not compare equal by chance.
    for (int i = 0; i < img.stride * 3; ++i) img.pixels[i] = (BYTE)(i * 37 + w);
    ASSERT_TRUE(img.SaveBmp(Path("rt.bmp").c_str()));
    EXPECT_EQ(Read("rt.bmp").size(), 54u + ((w * 3 + 3) & ~3) * 3);
    ASSERT_TRUE(back.LoadFile(Path("rt.bmp").c_str()));
    ASSERT_EQ(back.width, w);
    EXPECT_EQ(memcmp(back.pixels, img.pixels, img.stride * 3), 0) << w;
  }
}

TEST_F(ImageFiles, BmpNameMustEndInDotBmpInAnyCase) {
  Write("UPPER.BMP", kGolden5x1);
  Write("x.bmpx", kGolden5x1);
  Write("bmp", kGolden5x1);
  // The files all hold the same valid picture, so the name alone decides the result. The last one
  // ends in the right letters but lacks the dot.
  struct Case {
    const char* name;
    bool read;
  };
  for (const Case& c : {Case{"UPPER.BMP", true}, Case{"x.bmpx", false}, Case{"bmp", false}}) {
    CImageRGB img;
    EXPECT_EQ(img.LoadFile(Path(c.name).c_str()), c.read) << c.name;
    EXPECT_EQ(img.pixels != nullptr, c.read) << c.name;
  }
  CImageRGB img;
  // This name is shorter than the four-character extension, so a check that steps back four
  // characters from the end would begin before the string.
  EXPECT_FALSE(img.LoadFile("bmp"));
  EXPECT_FALSE(img.LoadFile(Path("missing.bmp").c_str()));
}

TEST_F(ImageFiles, BmpReaderRefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    size_t at;
    int size;  // 2 or 4 bytes; 0 cuts the file to `at` bytes
    uint32_t value;
  };
  // Each entry changes one thing in the golden file. Height 0xFFFFFFFF is -1 when signed, the mark
  // of a top-down picture. Height 0x10000000 times 16 bytes a row is 2^32, which becomes 0 in 32
  // bits and would seem to fit. An offset of 60 leaves 10 bytes for a 16-byte row. Cutting to 69
  // bytes loses only the final padding byte, and the file is still refused.
  const Case cases[] = {
      {"magic", 0, 2, 0x4D42 ^ 0x0101}, {"32 bits", 28, 2, 32},   {"8 bits", 28, 2, 8},
      {"run-length", 30, 4, 1},         {"bit fields", 30, 4, 3}, {"zero width", 18, 4, 0},
      {"top-down", 22, 4, 0xFFFFFFFF},  {"huge width", 18, 4, 0x7FFFFFFF}, {"huge height", 22, 4, 0x10000000},
      {"small info header", 14, 4, 12}, {"offset inside header", 10, 4, 40}, {"offset past end", 10, 4, 60},
      {"truncated rows", 69, 0, 0},     {"truncated header", 30, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes b = kGolden5x1;
    if (c.size == 0)
      b.resize(c.at);
    else if (c.size == 2)
      b[c.at] = (unsigned char)c.value, b[c.at + 1] = (unsigned char)(c.value >> 8);
    else
      Put32(b, c.at, c.value);
    Write("bad.bmp", b);
    CImageRGB img;
    // The image starts with a known pixel because a failed BMP load must leave the previous
    // picture in place. A failed ReadImgFile behaves differently and empties the image.
    img.Resize(1, 1);
    img.pixels[0] = 42;
    EXPECT_FALSE(img.LoadFile(Path("bad.bmp").c_str())) << c.what;
    EXPECT_EQ(img.width, 1) << c.what;
    EXPECT_EQ(img.pixels[0], 42) << c.what;
  }
}

TEST_F(ImageFiles, BmpSizesWhoseByteCountWrapsAreRefused) {
  Bytes b = kGolden5x1;
  // A row of 2147483647 pixels takes 6442450941 bytes, padded to 6442450944. As many rows again
  // make about 1.38e19 bytes, more than a signed 64-bit number holds, so the size check must not
  // depend on the plain product.
  Put32(b, 18, 0x7FFFFFFF);
  Put32(b, 22, 0x7FFFFFFF);
  Write("wrap.bmp", b);
  Bmp24Image bmp;
  EXPECT_FALSE(bmp.Read(Path("wrap.bmp").c_str()));
  EXPECT_EQ(bmp.pixels, nullptr);
}

TEST_F(ImageFiles, BmpReaderHonoursTheDataOffsetAndLargerInfoHeaders) {
  // A 124-byte info header and a gap before the rows.
  Bytes b(14 + 124 + 6, 0);
  b[0] = 'B';
  b[1] = 'M';
  // The rows begin at byte 144, so a reader that assumed 54 would take header bytes for pixels.
  Put32(b, 10, 14 + 124 + 6);
  Put32(b, 14, 124);
  Put32(b, 18, 5);
  Put32(b, 22, 1);
  b[26] = 1;
  b[28] = 24;
  // The golden file has 3780 in both resolution fields too, so the comparison with plain.bmp holds
  // whether the values are carried over or written anew.
  Put32(b, 38, 3780);
  Put32(b, 42, 3780);
  b.insert(b.end(), kGolden5x1.begin() + 54, kGolden5x1.end());
  // 144 bytes before the rows plus the 16 of the padded row make 160. The field is filled in last
  // because the vector has its final length only now.
  Put32(b, 2, (uint32_t)b.size());
  Write("v5.bmp", b);
  CImageRGB img, expected;
  ASSERT_TRUE(img.LoadFile(Path("v5.bmp").c_str()));
  Fill5x1(expected);
  EXPECT_EQ(memcmp(img.pixels, expected.pixels, 15), 0);
  // The holder writes it back as a plain file.
  Bmp24Image holder;
  ASSERT_TRUE(holder.Read(Path("v5.bmp").c_str()));
  ASSERT_TRUE(holder.SaveBmp(Path("plain.bmp").c_str()));
  EXPECT_EQ(Read("plain.bmp"), kGolden5x1);
}

TEST_F(ImageFiles, BmpHolderSwapsOnlyInFromFile) {
  Write("g.bmp", kGolden5x1);
  Bmp24Image raw, swapped;
  ASSERT_TRUE(raw.Read(Path("g.bmp").c_str()));
  ASSERT_TRUE(swapped.FromFile(Path("g.bmp").c_str()));
  // Five pixels take 15 bytes, and the holder keeps the padded file row of 16. The first pixel is
  // red, stored as 00 00 FF: Read leaves it so, while FromFile turns it into FF 00 00.
  EXPECT_EQ(raw.stride, 16);
  EXPECT_EQ(raw.pixels[2], 0xFF);
  EXPECT_EQ(swapped.pixels[0], 0xFF);
  EXPECT_EQ(swapped.pixels[2], 0x00);
  // Freeing also clears the pointer, and this is how the save below can tell that there is nothing
  // to write.
  FreeImageBuffer(raw);
  EXPECT_EQ(raw.pixels, nullptr);
  EXPECT_FALSE(raw.SaveBmp(Path("none.bmp").c_str()));

  Bmp24Image created;
  created.Create(5, 1);
  // Copies a whole file row, padding included and blue first, because SaveBmp on this holder
  // writes its buffer without reordering the channels.
  memcpy(created.pixels, kGolden5x1.data() + 54, 16);
  ASSERT_TRUE(created.SaveBmp(Path("created.bmp").c_str()));
  EXPECT_EQ(Read("created.bmp"), kGolden5x1);
}

TEST_F(ImageFiles, WriteBmp24DropsTheFourthByteAndFollowsTheRowStep) {
  // Two rows of two 32-bit pixels; a negative step starts at the last row.
  const BYTE surface[16] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99};
  // The pointer goes to the second row and the step of -8 moves back to the first. Rows reach the
  // file in the order they are stepped through, so 7 to 12 come first. Each row keeps 6 of its 8
  // bytes and gains 2 of padding, giving 16 in all.
  ASSERT_TRUE(WriteBmp24(Path("s.bmp").c_str(), surface + 8, -8, 2, 2));
  Bytes b = Read("s.bmp");
  ASSERT_EQ(b.size(), 54u + 16);
  const Bytes rows(b.begin() + 54, b.end());
  EXPECT_EQ(rows, (Bytes{7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(b[22], 2);
}

TEST_F(ImageFiles, SuffixedBmpName) {
  // The four-character extension gives way to an underscore, the letter and an upper-case .BMP,
  // whatever case it had before. Directories in the name are kept.
  EXPECT_STREQ(MakeSuffixedBmpName("x.bmp", 'A'), "x_A.BMP");
  EXPECT_STREQ(MakeSuffixedBmpName("dir/pic.BMP", 'C'), "dir/pic_C.BMP");
}

TEST_F(ImageFiles, BmpReaderSurvivesMutatedFiles) {
  // The fixed seed gives the same files on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (int round = 0; round < 400; ++round) {
    Bytes b = kGolden5x1;
    int edits = 1 + rng() % 6;
    for (int e = 0; e < edits; ++e) b[rng() % b.size()] = (unsigned char)rng();
    // About one round in four also cuts the file to a random length, from zero to one byte less
    // than before.
    if (rng() % 4 == 0) b.resize(rng() % b.size());
    Write("m.bmp", b);
    CImageRGB img;
    if (img.LoadFile(Path("m.bmp").c_str())) {
      ASSERT_GT(img.width, 0);
      // A file that is accepted must really hold the pixels it claims. This catches a size that
      // was believed without being compared with the file length.
      ASSERT_LE((size_t)img.width * img.height * 3, b.size());
    }
  }
}

// --- raw .img ----------------------------------------------------------------

TEST_F(ImageFiles, ImgRoundTripRestoresSizeAndEveryByte) {
  CImageFN<3> img, back;
  // Three floats make a 12-byte pixel, so two rows of three pixels take 72 bytes after the 24-byte
  // header.
  img.Resize(3, 2);
  for (int i = 0; i < img.ValueCount(); ++i) img.Data()[i] = i * 0.5f - 1;
  ASSERT_TRUE(img.WriteImgFile(Path("a.img").c_str()));
  Bytes b = Read("a.img");
  ASSERT_EQ(b.size(), 24u + 72);
  // The checks from here on look at the low byte of each header field, which is enough as the
  // values are below 256: 24 is the header length, then come pixel size, width, height and data
  // size.
  EXPECT_EQ(b[0], 0x80);
  EXPECT_EQ(b[1], 0x81);
  EXPECT_EQ(b[4], 24);
  EXPECT_EQ(b[8], 12);
  EXPECT_EQ(b[12], 3);
  EXPECT_EQ(b[16], 2);
  EXPECT_EQ(b[20], 72);
  ASSERT_TRUE(back.ReadImgFile(Path("a.img").c_str()));
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  EXPECT_EQ(memcmp(back.pixels, img.pixels, 72), 0);
}

TEST_F(ImageFiles, ImgIsReadWithTheReadersPixelSize) {
  CImageFN<1> floats;
  floats.Resize(2, 2);
  for (int i = 0; i < 4; ++i) floats.Data()[i] = (float)i;
  ASSERT_TRUE(floats.WriteImgFile(Path("f.img").c_str()));
  CImageRGB bytes;
  // The file holds 2 x 2 pixels of four bytes, 16 in all. The reader takes its own three-byte
  // pixels and needs only 12, so the read succeeds although the stored pixel size differs. Back in
  // the other direction 12 bytes are there and 16 are needed, so that read fails.
  ASSERT_TRUE(bytes.ReadImgFile(Path("f.img").c_str()));
  EXPECT_EQ(bytes.width, 2);
  EXPECT_EQ(memcmp(bytes.pixels, floats.pixels, 12), 0);
  // The other way round the file holds too few bytes.
  ASSERT_TRUE(bytes.WriteImgFile(Path("b.img").c_str()));
  CImageFN<1> again;
  EXPECT_FALSE(again.ReadImgFile(Path("b.img").c_str()));
  EXPECT_EQ(again.pixels, nullptr);
}

TEST_F(ImageFiles, ImgHeaderMustFitTheFile) {
  CImageFN<1> small;
  small.Resize(2, 2);
  ASSERT_TRUE(small.WriteImgFile(Path("ok.img").c_str()));
  const Bytes good = Read("ok.img");
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    // A nonzero cut takes precedence: the file is shortened to that many bytes and the other two
    // fields are ignored.
    size_t cut;
  };
  // The good file has 24 + 16 = 40 bytes. Cutting it to 30 leaves 6 of the 16 data bytes, and
  // cutting it to 10 ends it within the header.
  const Case cases[] = {
      {"huge width", 12, 100000, 0},    {"huge height", 16, 0x7FFFFFFF, 0}, {"negative width", 12, 0xFFFFFFFE, 0},
      {"truncated data", 0, 0, 30},     {"truncated header", 0, 0, 10},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    if (c.cut)
      b.resize(c.cut);
    else
      Put32(b, c.at, c.value);
    Write("bad.img", b);
    CImageFN<1> img;
    img.Resize(1, 1);
    EXPECT_FALSE(img.ReadImgFile(Path("bad.img").c_str())) << c.what;
    // The 1 x 1 image made above must be gone after a failure, so that old pixels are not taken
    // for the contents of the file.
    EXPECT_EQ(img.pixels, nullptr) << c.what;
  }
  // Sizes whose byte count wraps when multiplied out.
  const uint32_t wrapping[][2] = {{0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 0}};
  // With both sides 0x7FFFFFFF, the size at four bytes a pixel is 2^64 - 2^34 + 4, which is just 4
  // in 32 bits. With height 0 the product is 0 and would fit any file, so a zero side has to be
  // refused by itself.
  for (const auto& size : wrapping) {
    Bytes b = good;
    Put32(b, 12, size[0]);
    Put32(b, 16, size[1]);
    Write("bad.img", b);
    CImageFN<1> img;
    EXPECT_FALSE(img.ReadImgFile(Path("bad.img").c_str())) << size[0] << " x " << size[1];
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.width, 0);
  }
  // A file that cannot be opened empties the image too: an image without
  // pixels is how a cache tells that nothing was read.
  CImageFN<1> img;
  img.Resize(1, 1);
  EXPECT_FALSE(img.ReadImgFile(Path("missing.img").c_str()));
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.width, 0);
}

// --- Radiance HDR ------------------------------------------------------------

Bytes HdrHeader(const std::string& resolution) {
  // The blank line ends the header and the resolution line follows it. The expected values in the
  // tests are not scaled by the EXPOSURE entry, so they also fix that it has no effect on the
  // pixels.
  std::string s = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=2\n\n" + resolution + "\n";
  return Bytes(s.begin(), s.end());
}

// The source must be a different vector, because inserting a vector's own range into itself is
// undefined.
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

TEST_F(ImageFiles, HdrFlatPixelsAndRepeatsDecode) {
  Bytes b = HdrHeader("-Y 2 +X 3");
  Append(b, {128, 64, 32, 129, 1, 1, 1, 2});  // row 0: a pixel repeated twice
  // A component is its byte / 256 * 2^(exponent byte - 128). Thus 128 with 128 gives 0.5, 128 with
  // 127 gives 0.25, and 255 with 130 gives 255 / 256 * 4 = 3.984375.
  Append(b, {128, 128, 128, 128, 128, 0, 0, 127, 255, 255, 255, 130});
  Write("flat.hdr", b);
  RadianceImage img;
  ASSERT_TRUE(ReadRadianceHdr(Path("flat.hdr").c_str(), img));
  ASSERT_EQ(img.width, 3);
  ASSERT_EQ(img.height, 2);
  const std::vector<float> expected = {1.0f,   0.5f, 0.25f, 1.0f,  0.5f, 0.25f, 1.0f,   0.5f, 0.25f,
                                       0.5f,   0.5f, 0.5f,  0.25f, 0,    0,     3.984375f, 3.984375f, 3.984375f};
  ASSERT_EQ(img.pixels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(img.pixels[i], expected[i]) << i;
}

TEST_F(ImageFiles, HdrRunLengthLinesDecode) {
  Bytes b = HdrHeader("-Y 1 +X 8");
  // The marker 2, 2 is followed by the width, high byte first: 0 * 256 + 8. After it the four
  // components come one after another, each covering the full line. A count above 128 repeats the
  // next byte count - 128 times, and a smaller one announces that many literal bytes.
  Append(b, {2, 2, 0, 8});
  Append(b, {128 + 8, 128});                       // red: one run
  Append(b, {4, 0, 64, 128, 192, 128 + 4, 255});  // green: literals then a run
  Append(b, {8, 1, 2, 3, 4, 5, 6, 7, 8});          // blue: literals
  Append(b, {128 + 8, 129});                       // exponent
  Write("rle.hdr", b);
  RadianceImage img;
  ASSERT_TRUE(ReadRadianceHdr(Path("rle.hdr").c_str(), img));
  ASSERT_EQ(img.pixels.size(), 24u);
  // The exponent byte 129 makes the factor 2 / 256, so the expected components are the stored
  // bytes divided by 128.
  const float green[8] = {0, 64, 128, 192, 255, 255, 255, 255};
  for (int x = 0; x < 8; ++x) {
    EXPECT_FLOAT_EQ(img.pixels[x * 3 + 0], 1.0f);
    EXPECT_FLOAT_EQ(img.pixels[x * 3 + 1], green[x] / 128);
    EXPECT_FLOAT_EQ(img.pixels[x * 3 + 2], (x + 1) / 128.0f);
  }
}

TEST_F(ImageFiles, HdrNarrowLinesAndLongRepeatsUseTheOlderForm) {
  // Width 7: a leading 2, 2, 0, 7 is an ordinary pixel.
  Bytes b = HdrHeader("-Y 1 +X 7");
  // Run-length lines need a width of at least 8. Here the four bytes are one pixel and the repeat
  // adds six more to fill the line.
  Append(b, {2, 2, 0, 7, 1, 1, 1, 6});
  Write("narrow.hdr", b);
  RadianceImage img;
  ASSERT_TRUE(ReadRadianceHdr(Path("narrow.hdr").c_str(), img));
  // The value is 2^-128, below the normal float range. EXPECT_FLOAT_EQ compares in units in the
  // last place, so a result of zero would still fail.
  for (int x = 0; x < 7; ++x) EXPECT_FLOAT_EQ(img.pixels[x * 3], 2.0f / 256 * std::ldexp(1.0, 7 - 128));

  // Consecutive repeat pixels shift: 3, then 1 << 8.
  Bytes w = HdrHeader("-Y 1 +X 300");
  // One pixel, 3 repeats and 1 << 8 = 256 repeats cover indices 0 to 259. The 40 pixels added next
  // complete the 300, so the change of value must fall exactly between 259 and 260.
  Append(w, {10, 10, 10, 128, 1, 1, 1, 3, 1, 1, 1, 1});
  for (int i = 0; i < 40; ++i) Append(w, {20, 20, 20, 128});
  Write("wide.hdr", w);
  ASSERT_TRUE(ReadRadianceHdr(Path("wide.hdr").c_str(), img));
  EXPECT_FLOAT_EQ(img.pixels[259 * 3], 10 / 256.0f);
  EXPECT_FLOAT_EQ(img.pixels[260 * 3], 20 / 256.0f);
}

TEST_F(ImageFiles, HdrDamagedFilesFail) {
  auto file = [](const std::string& head, const Bytes& body) {
    Bytes b(head.begin(), head.end());
    Append(b, body);
    return b;
  };
  const Bytes pixel = {128, 128, 128, 128};
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Several entries miss by one: the repeat makes 1 + 2 = 3 pixels on a line of 2, and both the
  // run and the literals claim 9 values for 8. The claim of 30000 x 4000 stands for 360 million
  // floats, or 1.44 GB, with four bytes behind it. The last height times 59 does not fit in 64
  // bits.
  const Case cases[] = {
      {"magic case", file("#?radiance\n\n-Y 1 +X 1\n", pixel)},
      {"magic byte", file("#?RADIANCF\n\n-Y 1 +X 1\n", pixel)},
      {"resolution form", file("#?RADIANCE\n\n+Y 1 +X 1\n", pixel)},
      {"zero size", file("#?RADIANCE\n\n-Y 0 +X 1\n", pixel)},
      {"no header end", file("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", {})},
      {"long resolution", file("#?RADIANCE\n\n-Y 1 +X 1" + std::string(400, ' ') + "\n", pixel)},
      {"missing line", file("#?RADIANCE\n\n-Y 2 +X 1\n", pixel)},
      {"short line", file("#?RADIANCE\n\n-Y 1 +X 2\n", pixel)},
      {"repeat first", file("#?RADIANCE\n\n-Y 1 +X 2\n", {1, 1, 1, 2})},
      {"repeat too long", file("#?RADIANCE\n\n-Y 1 +X 2\n", {5, 5, 5, 5, 1, 1, 1, 2})},
      {"run too long", file("#?RADIANCE\n\n-Y 1 +X 8\n", {2, 2, 0, 8, 128 + 9, 1})},
      {"literals too long", file("#?RADIANCE\n\n-Y 1 +X 8\n", {2, 2, 0, 8, 9, 1})},
      {"huge claim", file("#?RADIANCE\n\n-Y 100000 +X 100000\n", pixel)},
      {"large claim, little data", file("#?RADIANCE\n\n-Y 30000 +X 4000\n", pixel)},
      {"height whose pixel count wraps", file("#?RADIANCE\n\n-Y 9223372036854775807 +X 59\n", pixel)},
  };
  for (const Case& c : cases) {
    Write("bad.hdr", c.bytes);
    RadianceImage img;
    // A nonzero width is set beforehand to show that a failed read resets the size as well as the
    // pixels.
    img.width = 9;
    EXPECT_FALSE(ReadRadianceHdr(Path("bad.hdr").c_str(), img)) << c.what;
    EXPECT_TRUE(img.pixels.empty()) << c.what;
    EXPECT_EQ(img.width, 0) << c.what;
  }
  RadianceImage img;
  EXPECT_FALSE(ReadRadianceHdr(Path("missing.hdr").c_str(), img));
}

TEST_F(ImageFiles, HdrReaderSurvivesMutatedFiles) {
  Bytes good = HdrHeader("-Y 2 +X 8");
  for (int y = 0; y < 2; ++y) {
    Append(good, {2, 2, 0, 8});
    // Each component has four literals and a run of four, so the edits below can hit both kinds of
    // count.
    for (int c = 0; c < 4; ++c) Append(good, {4, 1, 2, 3, 4, 128 + 4, 100});
  }
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    Bytes b = good;
    int edits = 1 + rng() % 4;
    // The edits may land anywhere, including the resolution line, so the claimed size can change
    // too. The pixel vector of an accepted file must match whatever size was read.
    for (int e = 0; e < edits; ++e) b[rng() % b.size()] = (unsigned char)rng();
    Write("m.hdr", b);
    RadianceImage img;
    if (ReadRadianceHdr(Path("m.hdr").c_str(), img))
      ASSERT_EQ(img.pixels.size(), (size_t)img.width * img.height * 3);
  }
}

// --- PNG -------------------------------------------------------------------

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Bytes len(4);
  len[0] = (unsigned char)(data.size() >> 24);
  len[1] = (unsigned char)(data.size() >> 16);
  len[2] = (unsigned char)(data.size() >> 8);
  len[3] = (unsigned char)data.size();
  Append(png, len);
  Bytes body(type, type + 4);
  Append(body, data);
  Append(png, body);
  uint32_t crc = crc32(0, body.data(), (uInt)body.size());
  Append(png, {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16), (unsigned char)(crc >> 8), (unsigned char)crc});
}

Bytes Be32(uint32_t v) {
  return {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v};
}

// A PNG assembled from its chunks; `rows` are the raw scan lines, each led
// by its filter byte.
Bytes MakePng(uint32_t w, uint32_t h, int depth, int colourType, const Bytes& rows,
              const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr = Be32(w);
  Append(ihdr, Be32(h));
  Append(ihdr, {(unsigned char)depth, (unsigned char)colourType, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  // The extra chunks keep the order given and stand between IHDR and IDAT, where PNG wants gAMA,
  // PLTE, tRNS and bKGD. A caller has to list PLTE before tRNS.
  for (const auto& e : extra) Chunk(png, e.first, e.second);
  // compressBound gives the largest size the output can take; compress then replaces it with the
  // size used, and the buffer is trimmed to that. The rows are not compared with w and h, so a
  // test can claim more than it supplies.
  uLongf size = compressBound((uLong)rows.size());
  Bytes z(size);
  compress(z.data(), &size, rows.data(), (uLong)rows.size());
  z.resize(size);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

struct PngResult {
  // An init of -1 means that the file could not be opened. The tests expect 0 for success, 1 for
  // something that is no PNG and 2 for a damaged header; a background of 0 means that the file
  // supplied a colour.
  int init = -1, background = -1, channels = 0;
  DWORD width = 0, height = 0, rowBytes = 0;
  BYTE bg[3] = {0, 0, 0};
  Bytes image;
  bool read = false;
};

PngResult ReadPng(const std::string& path, double exponent = 2.2) {
  PngResult r;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return r;
  // Only Init receives the file. The later calls take no handle, so the reader itself keeps the
  // state between them, and they make sense only after Init has returned 0.
  r.init = PngFileReader::Init(f, &r.width, &r.height);
  if (r.init == 0) {
    r.background = PngFileReader::GetBackground(&r.bg[0], &r.bg[1], &r.bg[2]);
    BYTE* img = PngFileReader::ReadImage(exponent, &r.channels, &r.rowBytes);
    if (img) {
      r.read = true;
      // The rows are copied out before Cleanup runs, since this function does not free the
      // returned buffer itself.
      r.image.assign(img, img + (size_t)r.rowBytes * r.height);
    }
    PngFileReader::Cleanup(true);
  }
  fclose(f);
  return r;
}

TEST_F(ImageFiles, PngInitRefusesOtherFiles) {
  Write("pic.bmp", kGolden5x1);
  EXPECT_EQ(ReadPng(Path("pic.bmp")).init, 1);
  Write("empty.png", {});
  EXPECT_EQ(ReadPng(Path("empty.png")).init, 1);
}

TEST_F(ImageFiles, PngExpansionsGiveEightBitRgbRows) {
  struct Case {
    const char* what;
    Bytes file;
    int channels;
    Bytes pixels;  // first row
    int background;
    Bytes bg;
  };
  // The first byte of each row is its filter type. 0x1B splits into the 2-bit samples 0, 1, 2, 3,
  // which scale by 85 to 0, 85, 170, 255; 4-bit samples scale by 17, so background 2 becomes 34.
  // The palette row uses index 1, which has no tRNS entry and stays opaque, then index 0 with
  // alpha 128. Samples of 16 bits come down to their high byte, 0x1234 to 0x12.
  const Case cases[] = {
      {"grey 2-bit with background", MakePng(4, 1, 2, 0, {0, 0x1B}, {{"bKGD", {0, 3}}}), 3,
       {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}, 0, {255, 255, 255}},
      {"grey 4-bit", MakePng(2, 1, 4, 0, {0, 0x1F}, {{"bKGD", {0, 2}}}), 3, {17, 17, 17, 255, 255, 255}, 0,
       {34, 34, 34}},
      {"palette with transparency", MakePng(2, 1, 8, 3, {0, 1, 0}, {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {128}}}),
       4, {40, 50, 60, 255, 10, 20, 30, 128}, 1, {}},
      {"16-bit RGB", MakePng(1, 1, 16, 2, {0, 0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}, {{"bKGD", {0x80, 0x01, 0, 0, 0xFF, 0xFF}}}),
       3, {0x12, 0xAB, 0xFF}, 0, {0x80, 0, 0xFF}},
      {"grey with alpha", MakePng(1, 1, 8, 4, {0, 77, 200}), 4, {77, 77, 77, 200}, 1, {}},
      {"RGBA", MakePng(1, 1, 8, 6, {0, 1, 2, 3, 4}, {{"bKGD", {0, 9, 0, 8, 0, 7}}}), 4, {1, 2, 3, 4}, 0, {9, 8, 7}},
  };
  for (const Case& c : cases) {
    Write("c.png", c.file);
    PngResult r = ReadPng(Path("c.png"));
    ASSERT_EQ(r.init, 0) << c.what;
    ASSERT_TRUE(r.read) << c.what;
    EXPECT_EQ(r.channels, c.channels) << c.what;
    EXPECT_EQ(Bytes(r.image.begin(), r.image.begin() + c.pixels.size()), c.pixels) << c.what;
    EXPECT_EQ(r.background, c.background) << c.what;
    // Without a bKGD chunk there is no colour to compare, so those entries leave the expected
    // bytes empty.
    if (c.background == 0) EXPECT_EQ(Bytes(r.bg, r.bg + 3), c.bg) << c.what;
  }
}

TEST_F(ImageFiles, PngGammaIsCorrectedOnlyWhenTheFileStatesIt) {
  // gAMA stores the value times 100000, so this file states linear samples, and they are
  // brightened for a 2.2 display. The second file says nothing about gamma and must come back
  // unchanged.
  Write("linear.png", MakePng(1, 1, 8, 0, {0, 128}, {{"gAMA", Be32(100000)}}));
  Write("plain.png", MakePng(1, 1, 8, 0, {0, 128}));
  PngResult linear = ReadPng(Path("linear.png"), 2.2), plain = ReadPng(Path("plain.png"), 2.2);
  ASSERT_TRUE(linear.read);
  ASSERT_TRUE(plain.read);
  EXPECT_NEAR(linear.image[0], 186, 1);  // 255 (128 / 255)^(1 / 2.2)
  EXPECT_EQ(plain.image[0], 128);
}

TEST_F(ImageFiles, PngWriteRoundTripsRgba) {
  // The third pixel has alpha 0 but a full blue component, so the comparison would notice colours
  // being dropped or multiplied by alpha.
  const BYTE pixels[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                  1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11, 12};
  ASSERT_TRUE(WritePngRgba(Path("w.png").c_str(), pixels, 3, 2));
  PngResult r = ReadPng(Path("w.png"));
  ASSERT_TRUE(r.read);
  EXPECT_EQ(r.width, 3u);
  EXPECT_EQ(r.height, 2u);
  EXPECT_EQ(r.channels, 4);
  EXPECT_EQ(r.rowBytes, 12u);
  EXPECT_EQ(r.image, Bytes(pixels, pixels + sizeof(pixels)));
  EXPECT_FALSE(WritePngRgba(Path("no/such/dir/w.png").c_str(), pixels, 3, 2));
  EXPECT_FALSE(WritePngRgba(Path("z.png").c_str(), pixels, 0, 2));
}

// Each thread reads its own file: the GUI decodes its atlases on a worker
// while the main thread reads other pictures.
TEST_F(ImageFiles, PngFilesReadOnTwoThreadsAtOnceReadAsTheyDoAlone) {
  const int sides[2] = {96, 160};
  Bytes alone[2];
  for (int k = 0; k < 2; ++k) {
    Bytes pixels((size_t)sides[k] * sides[k] * 4);
    // The two sizes and the two multipliers make the pictures differ, so any mixing of state
    // between the threads shows in the length or in the bytes.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (BYTE)(i * (k ? 7 : 13) + (i >> 9));
    const std::string name = Path("t" + std::to_string(k) + ".png");
    ASSERT_TRUE(WritePngRgba(name.c_str(), pixels.data(), sides[k], sides[k]));
    alone[k] = ReadPng(name).image;
    ASSERT_EQ(alone[k], pixels);
  }
  int wrong[2] = {0, 0};
  // Each thread writes only its own element of wrong, and alone is not modified any more. The
  // counts are checked after join, when both threads are done writing.
  auto readMany = [&](int k) {
    for (int n = 0; n < 40; ++n) wrong[k] += ReadPng(Path("t" + std::to_string(k) + ".png")).image != alone[k];
  };
  std::thread other(readMany, 1);
  readMany(0);
  other.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

TEST_F(ImageFiles, PngDamagedFilesFailWithoutCrashing) {
  const Bytes good = MakePng(4, 4, 8, 2, Bytes(4 * 13, 7));
  Bytes badCrc = good;
  // 8 bytes of signature, 8 of length and type, then the low byte of the width. The width turns
  // from 4 into 5 while the stored checksum stays as it was.
  badCrc[8 + 8 + 3] ^= 1;  // inside IHDR
  Write("crc.png", badCrc);
  EXPECT_EQ(ReadPng(Path("crc.png")).init, 2);

  Bytes cut = good;
  cut.resize(good.size() - 20);
  Write("cut.png", cut);
  PngResult r = ReadPng(Path("cut.png"));
  EXPECT_EQ(r.init, 0);
  EXPECT_FALSE(r.read);

  // A header that claims a picture far larger than any we decode.
  Write("huge.png", MakePng(1000000, 1000000, 8, 6, Bytes(5, 0)));
  r = ReadPng(Path("huge.png"));
  EXPECT_FALSE(r.read);

  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    Bytes b = good;
    int edits = 1 + rng() % 4;
    for (int e = 0; e < edits; ++e) b[8 + rng() % (b.size() - 8)] = (unsigned char)rng();
    Write("m.png", b);
    PngResult m = ReadPng(Path("m.png"));
    if (m.read) ASSERT_EQ(m.image.size(), (size_t)m.rowBytes * m.height);
  }
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Repeat runs let a 2 KB file decode to 1.5 GiB of floats (128 lines of 2^20
// pixels). With memory limited, the read must fail, not end the program.
TEST_F(ImageFiles, HdrThatDecodesBeyondMemoryFails) {
  Bytes b = HdrHeader("-Y 128 +X 1048576");
  // Each line decodes to 1 + 255 + 65280 + 983040 = 1048576 pixels from 16 bytes. The 128 lines
  // make 2048 bytes of data and 2^27 pixels of 12 bytes.
  for (int y = 0; y < 128; ++y) {
    // One pixel, then repeats of 255, 255 << 8 and 15 << 16: the rest of the line.
    Append(b, {128, 64, 32, 129, 1, 1, 1, 255, 1, 1, 1, 255, 1, 1, 1, 15});
  }
  Write("huge.hdr", b);
  const std::string path = Path("huge.hdr");
  // The statement runs in a child process, so the limit of 1 GiB on address space does not stay
  // with the other tests. The child exits with 0 only when the read returned false and left no
  // pixels; ending by a signal or an uncaught exception counts as failure.
  EXPECT_EXIT(
      {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 1024ull << 20;
        setrlimit(RLIMIT_AS, &limit);
        RadianceImage img;
        const bool ok = ReadRadianceHdr(path.c_str(), img);
        std::exit(!ok && img.pixels.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif
