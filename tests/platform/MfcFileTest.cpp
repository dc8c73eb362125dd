/*
 * Exercises disk files, text files and memory files through their shared CFile interface, and
 * checks the bytes, positions and error causes that result. Tests on disk run in a temporary
 * folder of their own, where plain C++ streams prepare the input and inspect the output, so a
 * mistake in CFile cannot hide itself. Files that are written and then inspected sit in inner
 * blocks, because their destructor must deliver the last bytes first. The memory file and error
 * message tests need no folder and stand outside the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mfc/CFile.h"
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CStdioFile.h"

namespace {
namespace fs = std::filesystem;

class MfcFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/vorla-mfcfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  void WriteRaw(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // when the method returns. Binary mode keeps line ends as given.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so an empty result does not prove that the file
  // exists.
  std::string ReadRaw(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir;
};

TEST_F(MfcFileTest, OpenFailuresReportTheirCause) {
  WriteRaw("plain", "x");
  fs::create_directory(Path("folder"));
  struct Case {
    std::string path;
    UINT flags;
    int cause;
  };
  // modeWrite without modeCreate does not create a missing file. A path that runs through a
  // regular file is a bad path rather than a missing file, and opening a folder is refused for
  // reading and writing alike.
  const Case cases[] = {
      {Path("missing.vrl"), CFile::modeRead, CFileException::fileNotFound},
      {Path("missing.vrl"), CFile::modeWrite, CFileException::fileNotFound},
      {Path("plain/below"), CFile::modeRead, CFileException::badPath},
      {Path("folder"), CFile::modeRead, CFileException::accessDenied},
      {Path("folder"), CFile::modeWrite | CFile::modeCreate, CFileException::accessDenied},
      {"", CFile::modeRead, CFileException::fileNotFound},
  };
  for (const Case& c : cases) {
    // A new file and a new error for each row, so no cause can carry over from the row before.
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error)) << c.path;
    EXPECT_EQ(error.m_cause, c.cause) << c.path;
    EXPECT_EQ(error.m_strFileName, c.path.c_str());
    EXPECT_FALSE(file.IsOpen());
  }
}

// Open reports failure by its return value, but the constructor has none and must throw. The
// exception is an object caught by reference, so the handler has nothing to delete.
TEST_F(MfcFileTest, ConstructorThrowsFileExceptionByValue) {
  const std::string path = Path("nope.txt");
  try {
    CFile file(path.c_str(), CFile::modeRead);
    FAIL() << "opened a missing file";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_strFileName, path.c_str());
    EXPECT_NE(std::string(e.what()).find("nope.txt"), std::string::npos);
  }
  // Caught as the base class, which code that handles CException in general depends on.
  EXPECT_THROW(CStdioFile(path.c_str(), CFile::modeRead), CException);
}

TEST_F(MfcFileTest, ReadWriteSeekAndLength) {
  const std::string path = Path("data.bin");
  CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
  file.Write("0123456789", 10);
  EXPECT_EQ(file.GetLength(), 10u);
  EXPECT_EQ(file.GetPosition(), 10u);
  // Four back from the end of ten bytes is 6, so a read of 16 returns only the four that are left.
  // The buffer starts zeroed, which terminates the text for the comparison.
  EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
  char buf[16] = {};
  EXPECT_EQ(file.Read(buf, sizeof buf), 4u) << "short read only at the end";
  EXPECT_STREQ(buf, "6789");
  EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
  EXPECT_EQ(file.Seek(3, CFile::current), 5u);
  file.SeekToBegin();
  EXPECT_EQ(file.GetPosition(), 0u);
  EXPECT_EQ(file.SeekToEnd(), 10u);
  // Eleven back from the end of ten bytes would be position -1.
  EXPECT_THROW(file.Seek(-11, CFile::end), CFileException);

  // Cutting to 3 keeps "012", and growing to 5 must add two zero bytes, not bring back "34". The
  // explicit lengths below are needed because the text contains NULs.
  file.SetLength(3);
  EXPECT_EQ(file.GetLength(), 3u);
  file.SetLength(5);
  file.SeekToBegin();
  char grown[5];
  ASSERT_EQ(file.Read(grown, 5), 5u);
  EXPECT_EQ(std::string(grown, 5), std::string("012\0\0", 5));

  // Positions above 4 GiB are 64-bit.
  EXPECT_EQ(file.Seek(0x100000005ll, CFile::begin), 0x100000005ull);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_THROW(file.Read(buf, 1), CFileException);
}

TEST_F(MfcFileTest, SeekBeforeStartIsBadSeek) {
  CFile file(Path("s").c_str(), CFile::modeCreate | CFile::modeWrite);
  try {
    file.Seek(-1, CFile::begin);
    FAIL();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badSeek);
  }
}

// With modeNoTruncate the two new bytes overwrite the first two of six and the rest stays. With
// modeCreate alone the file is already empty after opening, before any write.
TEST_F(MfcFileTest, CreateTruncatesUnlessNoTruncate) {
  WriteRaw("t.txt", "abcdef");
  {
    CFile file(Path("t.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    file.Write("XY", 2);
  }
  EXPECT_EQ(ReadRaw("t.txt"), "XYcdef");
  {
    CFile file(Path("t.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(file.GetLength(), 0u);
  }
  EXPECT_EQ(ReadRaw("t.txt"), "");
}

// Opening succeeds; it is the Write call that has to throw.
TEST_F(MfcFileTest, ReadOnlyFileRefusesWrites) {
  WriteRaw("r.txt", "abc");
  CFile file(Path("r.txt").c_str(), CFile::modeRead);
  EXPECT_THROW(file.Write("x", 1), CFileException);
}

// The file is found despite backslashes and different case, yet GetFilePath returns the path as
// the caller spelled it, and GetFileName splits that spelling at the backslash.
TEST_F(MfcFileTest, WindowsStylePathsOpen) {
  fs::create_directory(Path("Objects"));
  WriteRaw("Objects/Model.VRL", "vorl");
  const std::string windows = dir + "\\objects\\model.vrl";
  CFile file(windows.c_str(), CFile::modeRead);
  char buf[4];
  ASSERT_EQ(file.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "vorl");
  EXPECT_EQ(file.GetFilePath(), windows.c_str());
  EXPECT_EQ(file.GetFileName(), "model.vrl");
}

TEST(MfcMemFile, GrowsAndReadsBack) {
  CMemFile file(16);
  std::vector<BYTE> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  // Writes in steps of 7, so the buffer has to grow many times from a step of 16. 142 full steps
  // cover 994 bytes and the last one writes the remaining 6.
  for (size_t i = 0; i < data.size(); i += 7) file.Write(&data[i], static_cast<UINT>(std::min<size_t>(7, data.size() - i)));
  EXPECT_EQ(file.GetLength(), 1000u);
  EXPECT_EQ(file.GetBytes(), data);
  file.Seek(-10, CFile::end);
  BYTE tail[20];
  EXPECT_EQ(file.Read(tail, 20), 10u);
  // Offset 990 holds the low byte of 990, which is 222.
  EXPECT_EQ(tail[0], 990 & 0xFF);
  EXPECT_EQ(file.Read(tail, 20), 0u);
  EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
}

TEST(MfcMemFile, WritePastEndFillsTheGapWithZeros) {
  CMemFile file;
  file.Write("ab", 2);
  file.Seek(6, CFile::begin);
  file.Write("z", 1);
  EXPECT_EQ(file.GetBytes(), (std::vector<BYTE>{'a', 'b', 0, 0, 0, 0, 'z'}));
  // The cut also pulls the position back, from 7 to the new end at 3.
  file.SetLength(3);
  EXPECT_EQ(file.GetPosition(), 3u);
  file.SetLength(5);
  EXPECT_EQ(file.GetBytes(), (std::vector<BYTE>{'a', 'b', 0, 0, 0}));
}

// No grow size is given, so the file is limited to the caller's four bytes. Writing at the end
// then fails as a full disk would.
TEST(MfcMemFile, FixedAttachedBufferCannotGrow) {
  BYTE buffer[4] = {1, 2, 3, 4};
  CMemFile file(buffer, sizeof buffer);
  EXPECT_EQ(file.GetLength(), 4u);
  file.Write("\x09\x08", 2);
  EXPECT_EQ(buffer[0], 9) << "writes go to the caller's buffer";
  file.SeekToEnd();
  try {
    file.Write("x", 1);
    FAIL();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
  }
  // Detach hands the caller's own buffer back and leaves the file empty.
  EXPECT_EQ(file.Detach(), buffer);
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST(MfcMemFile, GrowableAttachedBufferMovesWithoutTouchingTheCallers) {
  BYTE buffer[3] = {'a', 'b', 'c'};
  CMemFile file;
  // With a grow size of 8, writing past the third byte moves the contents to a new block, and the
  // caller's array keeps its old bytes.
  file.Attach(buffer, sizeof buffer, 8);
  file.SeekToEnd();
  file.Write("de", 2);
  EXPECT_EQ(file.GetBytes(), (std::vector<BYTE>{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_EQ(buffer[2], 'c');
  // Ownership passes to the caller here. The block is released with free, which would be wrong for
  // the stack array, so the check that the two differ must come first.
  BYTE* owned = file.Detach();
  ASSERT_NE(owned, buffer);
  EXPECT_EQ(std::memcmp(owned, "abcde", 5), 0);
  free(owned);
}

// The raw bytes of a file and the lines that ReadString should give for them, without their line
// ends.
struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// ReadString returns false only when nothing is left, so an empty line still counts as a line, and
// so does a last line without an end. A "\r" is dropped only directly before "\n".
TEST_F(MfcFileTest, StdioReadStringDropsLineEnds) {
  const LinesCase cases[] = {
      {"crlf", "a\r\nbb\r\n", {"a", "bb"}},
      {"lf", "a\nbb\n", {"a", "bb"}},
      {"no end on last line", "a\nlast", {"a", "last"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"lone cr stays", "a\rb\n", {"a\rb"}},
      {"empty file", "", {}},
  };
  for (const LinesCase& c : cases) {
    WriteRaw("lines.txt", c.bytes);
    CStdioFile file(Path("lines.txt").c_str(), CFile::modeRead);
    std::vector<std::string> got;
    CString line;
    while (file.ReadString(line)) got.push_back(line.str());
    EXPECT_EQ(got, c.lines) << c.name;
    // Asking again at the end must keep returning false.
    EXPECT_FALSE(file.ReadString(line)) << c.name;
  }
}

// Text mode is the default and stores "\n" as "\r\n": the 13 characters written take 15 bytes on
// disk. Reading in text mode gives 13 again, and binary mode shows all 15.
TEST_F(MfcFileTest, StdioTextModeWritesCrLfAndBinaryDoesNot) {
  {
    CStdioFile file(Path("text.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
    file.WriteString("one\ntwo\n");
    file.WriteString("three");
  }
  EXPECT_EQ(ReadRaw("text.txt"), "one\r\ntwo\r\nthree");
  {
    CStdioFile file(Path("bin.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    file.WriteString("one\ntwo\r\n");
  }
  EXPECT_EQ(ReadRaw("bin.txt"), "one\ntwo\r\n");

  // Text-mode Read turns the pairs back into "\n"; binary leaves them.
  char buf[32] = {};
  {
    CStdioFile file(Path("text.txt").c_str(), CFile::modeRead);
    EXPECT_EQ(file.Read(buf, sizeof buf), 13u);
    EXPECT_EQ(std::string(buf, 13), "one\ntwo\nthree");
  }
  {
    CStdioFile file(Path("text.txt").c_str(), CFile::modeRead | CFile::typeBinary);
    EXPECT_EQ(file.Read(buf, sizeof buf), 15u);
    EXPECT_EQ(file.GetLength(), 15u);
  }
}

// The line of 5000 characters must come back as one line, however many pieces ReadString needs to
// collect it.
TEST_F(MfcFileTest, StdioReadsBackWhatItWrote) {
  const std::vector<std::string> lines = {"SetListener:Misc", "", std::string(5000, 'w'), "END:"};
  {
    CStdioFile file(Path("script.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
    for (const std::string& l : lines) file.WriteString((l + "\n").c_str());
  }
  CStdioFile file(Path("script.txt").c_str(), CFile::modeRead | CFile::typeText);
  std::vector<std::string> got;
  CString line;
  while (file.ReadString(line)) got.push_back(line.str());
  EXPECT_EQ(got, lines);
}

// Eight bytes hold seven characters and the terminator. A shortened message still counts as
// success; only a missing buffer returns false.
TEST(MfcException, ErrorMessageFitsTheBuffer) {
  CFileException e(CFileException::fileNotFound, 2, "a.vrl");
  char small[8];
  EXPECT_TRUE(e.GetErrorMessage(small, sizeof small));
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_FALSE(e.GetErrorMessage(nullptr, 0));
}
}  // namespace
