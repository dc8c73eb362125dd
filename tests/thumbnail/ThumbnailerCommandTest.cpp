// The vorla-thumbnailer command as a file manager runs it.
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/thumbnail/ModelBytes.h"
#include "thumbnail/CExtractImageApp.h"

// POSIX leaves the declaration of environ to the program. It is handed to the child, which so runs
// in the test's own environment.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Answers the command's exit status, -1 if it could not be started or waited for, and -2 if it did
// not exit normally, such as on a signal. Exit statuses are not negative, so a crash cannot pass
// for an expected one.
int RunThumbnailer(std::vector<std::string> args) {
  args.insert(args.begin(), VORLA_THUMBNAILER);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the spawn.
  // Taking args by value gives strings that are writable, as argv needs.
  for (std::string& a : args) argv.push_back(a.data());
  // The argument list has to end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a usable path.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting here means the output file is finished when the caller looks at it.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::array<uint8_t, 3> At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// The sides are set only after the whole picture was read; on failure rgb may already have been
// resized, so out is of use only after true.
bool ReadPng(const fs::path& path, Png& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return false;
  out.width = int(image.width);
  out.height = int(image.height);
  return true;
}

class ThumbnailerCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorla-thumbnailer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path WriteFile(const char* name, const Bytes& b) {
    const fs::path path = folder / name;
    // The unnamed stream closes at the end of the statement, so the command finds the whole file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
  }
  fs::path folder;
};

TEST_F(ThumbnailerCommandTest, WritesTheStoredPictureAtTheAskedSize) {
  // 96 x 96, top half red and bottom half blue, stored blue, green, red.
  Bytes pixels;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) { const Bytes p = y < 48 ? Bytes{0, 0, 255, 0} : Bytes{255, 0, 0, 0}; pixels.insert(pixels.end(), p.begin(), p.end()); }
  // The spaces in the name must reach the command within one argument; no shell splits them on the
  // way.
  const fs::path model = WriteFile("red over blue.vrl", Model({Chunk(kThumbId, 1, ThumbBody(96, 96, pixels))}));
  const fs::path out = folder / "out.png";
  ASSERT_EQ(RunThumbnailer({"-s", "128", model.string(), out.string()}), 0);
  Png png;
  ASSERT_TRUE(ReadPng(out, png));
  EXPECT_EQ(png.width, 128);
  EXPECT_EQ(png.height, 128);
  // Row 10 of 128 comes from about row 7 of 96 and row 120 from about row 90, both well away from
  // the colour edge at row 64, where scaling may mix.
  EXPECT_EQ(png.At(64, 10), (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(png.At(64, 120), (std::array<uint8_t, 3>{0, 0, 255}));
}

TEST_F(ThumbnailerCommandTest, AnythingElseGivesTheDefaultPicture) {
  // Made in this process with the library's own functions. PNG loses nothing, so the command's
  // output can be compared byte for byte.
  const SRgbPicture expected = ScaleThumbnail(CExtractImageApp::DefaultPicture(), 64);
  const std::pair<const char*, fs::path> inputs[] = {
      {"text", WriteFile("notes.vrl", Bytes{'h', 'e', 'l', 'l', 'o'})},
      {"no thumbnail", WriteFile("plain.vrl", Model({}))},
      {"missing", folder / "missing.vrl"},
  };
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    const fs::path out = folder / "default.png";
    // Without this, the picture of an earlier round could pass for the output of this one.
    fs::remove(out);
    ASSERT_EQ(RunThumbnailer({"-s", "64", input.string(), out.string()}), 0);
    Png png;
    ASSERT_TRUE(ReadPng(out, png));
    EXPECT_EQ(png.width, 64);
    EXPECT_EQ(png.rgb, expected.rgb);
  }
}

TEST_F(ThumbnailerCommandTest, BadArgumentsAreRefused) {
  // A model without a thumbnail still succeeds when the arguments are good, so status 2 below can
  // only come from the arguments.
  const fs::path model = WriteFile("m.vrl", Model({}));
  const fs::path out = folder / "never.png";
  const std::vector<std::vector<std::string>> cases = {
      {model.string(), out.string()},
      {"-s", "0", model.string(), out.string()},
      {"-s", "12x", model.string(), out.string()},
      {"-s", "-5", model.string(), out.string()},
      {"-s", "99999", model.string(), out.string()},
      {"-s", "128", model.string()},
      {"-s", "128", model.string(), out.string(), "extra"},
      {"-s"},
  };
  for (const auto& args : cases) {
    // Status 2 stands for wrong arguments, apart from the 1 that a failed write gives.
    EXPECT_EQ(RunThumbnailer(args), 2) << ::testing::PrintToString(args);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ThumbnailerCommandTest, UnwritableOutputFails) {
  const fs::path model = WriteFile("m.vrl", Model({}));
  EXPECT_EQ(RunThumbnailer({"-s", "128", model.string(), (folder / "no" / "such" / "out.png").string()}), 1);
}

}  // namespace
