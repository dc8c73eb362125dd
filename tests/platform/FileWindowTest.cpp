// CFile keeps small transfers in a window; whatever the pattern of seeks,
// reads and writes, the file must read back exactly as a plain byte array
// written the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/mfc/CFile.h"

namespace {

// The process id keeps parallel runs apart, and the stem keeps the tests of one process apart.
std::string TempName(const char* stem) {
  return (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(::getpid()))).string();
}

// Reads through stdio and not CFile, so it sees only bytes that have left CFile's window. A file
// that cannot be opened gives an empty vector, just like an empty file.
std::vector<BYTE> ReadAll(const std::string& path) {
  std::vector<BYTE> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  // An int, so that EOF stays distinct from a byte of 0xFF.
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<BYTE>(c));
  std::fclose(f);
  return bytes;
}

struct Op {
  int kind;  // 0 write, 1 read, 2 seek begin, 3 seek end, 4 seek current back
  UINT size;
};

}  // namespace

// The fixed seed repeats the same sequence of operations in each run, so the step number in a
// failure message can be reproduced.
TEST(FileWindow, RandomTransfersMatchAPlainByteArray) {
  const std::string path = TempName("vorla_window_");
  std::mt19937 rng(12345);
  // Sizes straddle the window: tiny values, chunk headers, and blocks larger
  // than the window that go straight to the file.
  const UINT sizes[] = {1, 4, 16, 100, 4096, 70000, 200000};
  std::vector<BYTE> model;
  // The position CFile should report. It never passes the end of the model here; writing beyond
  // the end has its own test below.
  ULONGLONG pos = 0;
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    for (int step = 0; step < 3000; ++step) {
      const int kind = static_cast<int>(rng() % 5);
      const UINT size = sizes[rng() % 7];
      switch (kind) {
        case 0: {
          std::vector<BYTE> data(size);
          for (auto& b : data) b = static_cast<BYTE>(rng());
          file.Write(data.data(), size);
          if (model.size() < pos + size) model.resize(pos + size, 0);
          std::copy(data.begin(), data.end(), model.begin() + static_cast<std::ptrdiff_t>(pos));
          pos += size;
          break;
        }
        case 1: {
          std::vector<BYTE> got(size);
          const UINT n = file.Read(got.data(), size);
          // A read is cut short at the end: at position 90 of 100 bytes, asking for 16 must give
          // 10, and at position 100 it must give 0.
          const UINT expected = pos >= model.size() ? 0 : static_cast<UINT>(std::min<ULONGLONG>(size, model.size() - pos));
          ASSERT_EQ(n, expected) << "step " << step;
          for (UINT i = 0; i < n; ++i) ASSERT_EQ(got[i], model[pos + i]) << "step " << step << " byte " << i;
          pos += n;
          break;
        }
        case 2:
          // The + 1 makes the end itself a possible target.
          pos = model.empty() ? 0 : rng() % (model.size() + 1);
          ASSERT_EQ(file.Seek(static_cast<LONGLONG>(pos), CFile::begin), pos);
          break;
        case 3:
          pos = model.size();
          ASSERT_EQ(file.SeekToEnd(), pos);
          break;
        case 4: {
          // Limits the step to the distance from the start: at position 50 with size 100 the seek
          // is -50, not -100.
          const ULONGLONG back = std::min<ULONGLONG>(pos, size);
          pos -= back;
          ASSERT_EQ(file.Seek(-static_cast<LONGLONG>(back), CFile::current), pos);
          break;
        }
      }
      // Checked after every step, so position and length must also count bytes that are still
      // waiting in the window.
      ASSERT_EQ(file.GetPosition(), pos);
      ASSERT_EQ(file.GetLength(), model.size()) << "step " << step;
    }
    file.Close();
  }
  EXPECT_EQ(ReadAll(path), model);
  std::filesystem::remove(path);
}

// The first comparison runs while the file is still open, so only Flush can have delivered the
// bytes. The last two are delivered by the destructor, as Close is not called.
TEST(FileWindow, BytesReachTheFileOnFlushAndOnDestruction) {
  const std::string path = TempName("vorla_window_flush_");
  const BYTE data[3] = {1, 2, 3};
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write(data, 3);
    file.Flush();
    EXPECT_EQ(ReadAll(path), std::vector<BYTE>(data, data + 3));
    file.Write(data, 2);
  }
  EXPECT_EQ(ReadAll(path), (std::vector<BYTE>{1, 2, 3, 1, 2}));
  std::filesystem::remove(path);
}

TEST(FileWindow, SeekPastTheEndThenWriteLeavesZeros) {
  const std::string path = TempName("vorla_window_gap_");
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    const BYTE a = 7;
    file.Write(&a, 1);
    file.Seek(5, CFile::begin);
    file.Write(&a, 1);
    EXPECT_EQ(file.GetLength(), 6u);
    file.SeekToBegin();
    // Filled with 9 so that the zeros at offsets 1 to 4 must come from the file.
    BYTE got[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(file.Read(got, 6), 6u);
    EXPECT_EQ(std::vector<BYTE>(got, got + 6), (std::vector<BYTE>{7, 0, 0, 0, 0, 7}));
  }
  std::filesystem::remove(path);
}
