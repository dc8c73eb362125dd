// The archive's byte layout is pinned against hand-written golden bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CMemFile.h"

namespace {
using Bytes = std::vector<BYTE>;

// Runs `write` against a store archive and returns what reached the file. The file is declared
// outside the inner block so that it outlives the archive, which works on it by address.
Bytes Store(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    // Values wait in the archive's buffer until it is flushed or closed, so GetBytes would miss
    // them if it ran before this.
    ar.Close();
  }
  return file.GetBytes();
}

// A load archive over a copy of `data` held in a buffer of exactly that size,
// so that a read past the data shows up under the address sanitizer.
struct LoadFixture {
  explicit LoadFixture(const Bytes& data) : bytes(data) {
    // An empty vector need not have a usable data() pointer, so empty input is attached as null
    // with length 0.
    file.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
  }
  // Declared before `file`, so it is destroyed after it: the file reads straight from this buffer
  // and must not outlast it.
  Bytes bytes;
  CMemFile file;
};

// Turns the outcome of a read into a plain value for comparison: the cause of a CArchiveException,
// or `none` when the read completes. An exception of another type passes through and fails the
// calling test.
int LoadCause(const Bytes& data, const std::function<void(CArchive&)>& read) {
  LoadFixture f(data);
  CArchive ar(&f.file, CArchive::load);
  try {
    read(ar);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

// One value with both directions tied to the same golden bytes, so that a matching error in writer
// and reader cannot cancel out.
struct ValueCase {
  const char* name;
  std::function<void(CArchive&)> write;
  Bytes golden;
  std::function<bool(CArchive&)> readBack;  // reads the value and compares
};

// The value is captured by copy because the returned function runs long after this call has ended.
// Equality is exact, for floating point too, since the bytes must reproduce the same bits.
template <typename T>
std::function<bool(CArchive&)> Expect(T value) {
  return [value](CArchive& ar) {
    T got{};
    ar >> got;
    return got == value;
  };
}

template <typename T>
std::function<void(CArchive&)> Put(T value) {
  return [value](CArchive& ar) { ar << value; };
}

// T is deduced from `value` and selects both the << and the >> overload. That is why the table
// casts its numbers: short(-2) takes two bytes, int(-2) four.
template <typename T>
ValueCase Case(const char* name, T value, Bytes golden) {
  return {name, Put(value), std::move(golden), Expect(value)};
}

// Numbers are laid out low byte first: WORD 0x1234 gives 34 12, and -2.5f, whose bits are
// 0xC0200000, gives 00 00 20 C0. The literal text entry is built by hand because it is written as
// a char pointer but has to be read back as a CString.
std::vector<ValueCase> ValueCases() {
  return {
      Case("BYTE", BYTE(0xA5), {0xA5}),
      Case("char", char(-2), {0xFE}),
      Case("bool true", true, {0x01}),
      Case("bool false", false, {0x00}),
      Case("short", short(-2), {0xFE, 0xFF}),
      Case("WORD", WORD(0x1234), {0x34, 0x12}),
      Case("int", int(-2), {0xFE, 0xFF, 0xFF, 0xFF}),
      Case("LONG", LONG(0x01020304), {0x04, 0x03, 0x02, 0x01}),
      Case("unsigned", 0x80000001u, {0x01, 0x00, 0x00, 0x80}),
      Case("DWORD", DWORD(0xDEADBEEF), {0xEF, 0xBE, 0xAD, 0xDE}),
      Case("float 1.0", 1.0f, {0x00, 0x00, 0x80, 0x3F}),
      Case("float -2.5", -2.5f, {0x00, 0x00, 0x20, 0xC0}),
      Case("double 1.0", 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}),
      Case("double -0.5", -0.5, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}),
      Case("LONGLONG", LONGLONG(-2), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
      Case("ULONGLONG", ULONGLONG(0x0102030405060708ull), {8, 7, 6, 5, 4, 3, 2, 1}),
      Case("CString", CString("abc"), {3, 'a', 'b', 'c'}),
      Case("empty CString", CString(), {0}),
      {"literal text", [](CArchive& ar) { ar << "hi"; }, {2, 'h', 'i'}, Expect(CString("hi"))},
  };
}

TEST(ArchiveValues, WrittenBytesMatchLayout) {
  for (const ValueCase& c : ValueCases()) {
    EXPECT_EQ(Store(c.write), c.golden) << c.name;
  }
}

TEST(ArchiveValues, GoldenBytesReadBack) {
  for (const ValueCase& c : ValueCases()) {
    LoadFixture f(c.golden);
    CArchive ar(&f.file, CArchive::load);
    EXPECT_TRUE(c.readBack(ar)) << c.name;
    // With the value consumed, one more byte is asked for. Read returns 0 only if the value took
    // all of its golden bytes, which catches a reader that stops early.
    BYTE extra;
    EXPECT_EQ(ar.Read(&extra, 1), 0u) << c.name << ": value must use exactly its bytes";
  }
}

TEST(ArchiveValues, EveryValueTruncatedRaisesEndOfFile) {
  for (const ValueCase& c : ValueCases()) {
    // A one-byte value cut by one byte leaves nothing at all, so only longer layouts can show a
    // value that breaks off part way.
    if (c.golden.size() < 2) continue;
    Bytes cut(c.golden.begin(), c.golden.end() - 1);
    // The comparison result of readBack is dropped on purpose: only the exception raised before it
    // matters here.
    EXPECT_EQ(LoadCause(cut, [&](CArchive& ar) { c.readBack(ar); }), CArchiveException::endOfFile) << c.name;
  }
}

// The string prefix changes form at these lengths.
struct PrefixCase {
  size_t length;
  Bytes prefix;
};

// Lengths up to 254 fit in one byte. From 255 to 0xFFFD, a 0xFF is followed by 16 bits, and from
// 0xFFFE by 0xFFFF and then 32 bits. 0xFFFE cannot stand as a 16-bit length because that value
// marks wide text. So 0x12345 becomes FF, FF FF, 45 23 01 00.
TEST(ArchiveString, PrefixFormsAtTheirBoundaries) {
  const PrefixCase cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {256, {0xFF, 0x00, 0x01}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
  };
  for (const PrefixCase& c : cases) {
    std::string text(c.length, 'x');
    // A running alphabet instead of one repeated letter, so that a lost, doubled or shifted piece
    // of a long string changes the comparison.
    for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
    Bytes golden = c.prefix;
    golden.insert(golden.end(), text.begin(), text.end());

    EXPECT_EQ(Store([&](CArchive& ar) { ar << CString(text); }), golden) << "length " << c.length;

    LoadFixture f(golden);
    CArchive ar(&f.file, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(back.str(), text) << "length " << c.length;
  }
}

// The length 4 counts units, so eight bytes follow it. Unit 0x00E9 fits in eight bits and stays as
// byte E9, while the unit from bytes 20 AC is 0xAC20, does not fit and becomes '?'.
TEST(ArchiveString, WideMarkerFormReadsAsEightBitText) {
  // 0xFF, 0xFFFE, then the length in characters, then UTF-16LE units.
  const Bytes wide = {0xFF, 0xFE, 0xFF, 0x04, 'A', 0, 0xE9, 0, 0x20, 0xAC, '!', 0};
  LoadFixture f(wide);
  CArchive ar(&f.file, CArchive::load);
  CString s;
  ar >> s;
  EXPECT_EQ(s.str(), std::string("A\xE9?!"));
}

TEST(ArchiveString, DamagedPrefixes) {
  struct Damage {
    const char* name;
    Bytes data;
    int cause;
  };
  // Each entry breaks a different stage of the prefix. The long lengths, such as 0xFFFFFFF0
  // followed by a single byte, must end as a plain end of file and not as a failed allocation. A
  // second wide marker is bad format, not missing data, hence the different cause.
  const Damage cases[] = {
      {"empty input", {}, CArchiveException::endOfFile},
      {"length beyond data", {5, 'a', 'b'}, CArchiveException::endOfFile},
      {"16-bit prefix cut", {0xFF, 0x10}, CArchiveException::endOfFile},
      {"32-bit length near 4 GiB", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a'}, CArchiveException::endOfFile},
      {"64-bit length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       CArchiveException::endOfFile},
      {"wide length beyond data", {0xFF, 0xFE, 0xFF, 0x03, 'a', 0}, CArchiveException::endOfFile},
      {"two wide markers", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, CArchiveException::genericException},
  };
  for (const Damage& c : cases) {
    EXPECT_EQ(LoadCause(c.data, [](CArchive& ar) { CString s; ar >> s; }), c.cause) << c.name;
  }
}

TEST(ArchiveString, RandomBytesNeverYieldMoreThanTheData) {
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    Bytes data(random() % 48);
    // At least a quarter of the bytes are forced to 0xFF, since evenly spread bytes would seldom
    // reach the longer prefix forms. The fixed seed makes a failing round repeatable.
    for (BYTE& b : data) b = static_cast<BYTE>(random() % 4 == 0 ? 0xFF : random());
    LoadFixture f(data);
    // A 16-byte buffer under inputs of up to 47 bytes makes prefixes and text straddle refills.
    CArchive ar(&f.file, CArchive::load, 16);
    size_t total = 0;
    try {
      // Every string uses up at least its prefix byte, so 64 reads are more than 47 bytes can
      // supply and the loop runs into the end of the data.
      for (int i = 0; i < 64; ++i) {
        CString s;
        ar >> s;
        total += static_cast<size_t>(s.GetLength());
      }
    } catch (const CArchiveException& e) {
      EXPECT_TRUE(e.m_cause == CArchiveException::endOfFile || e.m_cause == CArchiveException::genericException);
    }
    EXPECT_LE(total, data.size()) << "round " << round;
  }
}

// A file whose length cannot be known (a pipe, say): the string must still
// end in endOfFile without taking what the prefix announces.
class UnknownLengthFile : public CMemFile {
 public:
  using CMemFile::CMemFile;
  // Both queries throw, so a reader cannot work out how many bytes are left and has to find the
  // end by reading.
  ULONGLONG GetLength() const override { AfxThrowFileException(CFileException::badSeek); }
  ULONGLONG GetPosition() const override { AfxThrowFileException(CFileException::badSeek); }
};

// The prefix announces 0x7FFFFFFF characters while three follow. The target string must also keep
// its earlier value when the read fails, so the text may be assigned only once it is complete.
TEST(ArchiveString, HugePrefixOnStreamOfUnknownLength) {
  Bytes data = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'};
  UnknownLengthFile file(data.data(), static_cast<UINT>(data.size()));
  CArchive ar(&file, CArchive::load);
  CString s = "kept";
  try {
    ar >> s;
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  EXPECT_EQ(s, "kept");
}

// The cause names what the archive can do, not what was tried: extracting from a storing archive
// gives writeOnly, inserting into a loading one gives readOnly.
TEST(ArchiveModes, WrongDirectionRaisesItsCause) {
  CMemFile file;
  CArchive storing(&file, CArchive::store);
  int v = 0;
  try {
    storing >> v;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
  EXPECT_TRUE(storing.IsStoring());
  EXPECT_FALSE(storing.IsLoading());

  CArchive loading(&file, CArchive::load);
  try {
    loading << v;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
  }
  EXPECT_TRUE(loading.IsLoading());
  EXPECT_EQ(loading.GetFile(), &file);
}

TEST(ArchiveModes, EndOfFileIsCaughtThroughTheBases) {
  // Two bytes for a four-byte DWORD, so the read starts with data present and runs out in the
  // middle.
  LoadFixture f(Bytes{1, 2});
  CArchive ar(&f.file, CArchive::load);
  try {
    DWORD d;
    ar >> d;
    FAIL();
  } catch (const CException& e) {
    const auto* archive = dynamic_cast<const CArchiveException*>(&e);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->m_cause, CArchiveException::endOfFile);
    EXPECT_STRNE(static_cast<const std::exception&>(e).what(), "");
  }
}

TEST(ArchiveFile, MixedValuesRoundTripThroughADiskFile) {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/vorla-archive-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/body.bin";
  const CString longText(std::string(300, 'q'));
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << WORD(2) << CString("name") << longText << int(-7) << 3.5f << 0.25 << LONGLONG(-1) << true;
    ar.Close();
    // The strings account for 5 = 1 prefix byte + 4 letters, and 303 = 3 prefix bytes + 300
    // letters, as 300 is past the one-byte form. The length is taken after Close, when nothing is
    // left in the buffer.
    EXPECT_EQ(file.GetLength(), 2u + 5u + 303u + 4u + 4u + 8u + 8u + 1u);
  }
  {
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    WORD count;
    CString name, text;
    int i;
    float f;
    double d;
    LONGLONG ll;
    bool b;
    ar >> count >> name >> text >> i >> f >> d >> ll >> b;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(name, "name");
    EXPECT_EQ(text, longText);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, 3.5f);
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(ll, -1);
    EXPECT_TRUE(b);
    EXPECT_THROW(ar >> b, CArchiveException);
  }
  std::remove(path.c_str());
  // rmdir removes only an empty directory, so the file has to go first.
  rmdir(dir);
}

TEST(ArchiveBuffer, StoreWritesOnlyOnFlushCloseOrDestruction) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << DWORD(7);
    EXPECT_EQ(file.GetLength(), 0u) << "values wait in the buffer";
    ar.Flush();
    EXPECT_EQ(file.GetLength(), 4u);
    // Left unflushed on purpose: these two bytes can reach the file only through the destructor,
    // giving 4 + 2 = 6.
    ar << WORD(1);
  }
  EXPECT_EQ(file.GetLength(), 6u) << "destruction writes the rest";

  CMemFile aborted;
  {
    CArchive ar(&aborted, CArchive::store);
    ar << DWORD(7);
    // Abort drops the buffered DWORD, and the destructor that follows must not write it after all.
    ar.Abort();
  }
  EXPECT_EQ(aborted.GetLength(), 0u);
}

// A load archive may read ahead up to its buffer size, never further, and
// Close leaves the file there; callers reposition for what follows.
TEST(ArchiveBuffer, CloseOfLoadLeavesFileWithinOneBufferOfWhatWasRead) {
  Bytes data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  LoadFixture f(data);
  struct Case {
    int bufSize;
    UINT consumed;
  };
  // Each buffer size is tried with a read that fits in one buffer and with one that needs more:
  // 5000 bytes exceed 4096, and 700 exceed 512.
  for (const Case& c : {Case{4096, 1}, Case{4096, 5000}, Case{512, 2}, Case{512, 700}}) {
    f.file.SeekToBegin();
    {
      CArchive ar(&f.file, CArchive::load, c.bufSize);
      Bytes got(c.consumed);
      ASSERT_EQ(ar.Read(got.data(), c.consumed), c.consumed);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << c.consumed;
      ar.Close();
    }
    EXPECT_GE(f.file.GetPosition(), c.consumed);
    // After reading 1 byte through a 4096-byte buffer, the file may stand anywhere from 1 to 4097.
    EXPECT_LE(f.file.GetPosition(), c.consumed + static_cast<UINT>(c.bufSize));
    // Repositioned, the file reads on from where the archive's reader stopped.
    f.file.Seek(c.consumed, CFile::begin);
    BYTE next;
    ASSERT_EQ(f.file.Read(&next, 1), 1u);
    EXPECT_EQ(next, data[c.consumed]);
  }
}

TEST(ArchiveBuffer, BlocksCrossingTheBufferRoundTrip) {
  // Sizes around the buffer size exercise the buffered and the direct paths.
  for (UINT size : {1u, 4095u, 4096u, 4097u, 10000u}) {
    Bytes block(size);
    for (UINT i = 0; i < size; ++i) block[i] = static_cast<BYTE>(i * 13 + size);
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      // The leading byte shifts the block off the start of the buffer, so a block of 4095 ends
      // exactly at 4096 bytes and one of 4096 crosses by one.
      ar << BYTE(0x42);
      ar.Write(block.data(), size);
      ar << DWORD(0xCAFEF00D);
    }
    ASSERT_EQ(file.GetLength(), size + 5u) << size;
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    BYTE head;
    DWORD tail;
    Bytes back(size);
    ar >> head;
    EXPECT_EQ(ar.Read(back.data(), size), size);
    ar >> tail;
    EXPECT_EQ(head, 0x42);
    EXPECT_EQ(back, block) << size;
    EXPECT_EQ(tail, 0xCAFEF00Du);
    EXPECT_EQ(ar.Read(&head, 1), 0u) << "a short read at the end does not throw";
  }
}

TEST(ArchiveText, LinesEndAtLfOrCrLf) {
  // The doubled '\n' must give an empty line, and "last" must be returned although no line end
  // follows it.
  const std::string text = "one\r\ntwo\n\nlast";
  LoadFixture f(Bytes(text.begin(), text.end()));
  CArchive ar(&f.file, CArchive::load);
  std::vector<std::string> lines;
  CString line;
  while (ar.ReadString(line)) lines.push_back(line.str());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));

  // Lines longer than the buffer, and a "\r\n" split across two refills.
  const std::string longLines = std::string(15, 'a') + "\r\n" + std::string(40, 'b') + "\n";
  LoadFixture g(Bytes(longLines.begin(), longLines.end()));
  CArchive small(&g.file, CArchive::load, 16);
  lines.clear();
  while (small.ReadString(line)) lines.push_back(line.str());
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(15, 'a'), std::string(40, 'b')}));

  // WriteString puts out the bare characters: no length prefix as << would write, and no '\r'
  // added before '\n'.
  EXPECT_EQ(Store([](CArchive& a) { a.WriteString("a\nb"); }), (Bytes{'a', '\n', 'b'}));
}
}  // namespace
