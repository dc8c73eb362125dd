/*
 * Checks writing and reading of nested chunks through Node, a small CChunker subclass. A chunk is
 * a 16-byte header of four little-endian u32 values (id, version, total size, offset of the first
 * child), then its body, then its children. Writing goes through Save and SaveChildren; reading
 * goes through Load for the body, CreateChild for the children and PostLoad once the descendants
 * are done. The tests compare with the bytes in kGolden, or damage them, and check where the
 * stream position ends up.
 */
#include "foundation/CChunker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CMemFile.h"

namespace {

using Bytes = std::vector<BYTE>;

// A chunk whose body is raw bytes written through an archive, as persistent
// classes do. Readers create children only for the ids in `known`.
class Node : public CChunker {
 public:
  Node(DWORD id, DWORD version, Bytes body = {}) : m_id(id), m_version(version), m_body(std::move(body)) {}

  DWORD ChunkId() const override { return m_id; }
  DWORD ChunkVersion() const override { return m_version; }

  void Save(CFile* file) override {
    CArchive ar(file, CArchive::store);
    if (!m_body.empty()) ar.Write(m_body.data(), static_cast<UINT>(m_body.size()));
    // Closing before the throw below puts the body bytes into the file, so the failure test can
    // expect them there.
    ar.Close();
    if (m_throwAfterBody) throw std::runtime_error("disk full");
  }

  // Load is not told how long the body is. The test sets m_bodyToRead beforehand, and may set it
  // shorter than the stored body to show that the children are still found.
  void Load(CFile* file) override {
    CArchive ar(file, CArchive::load);
    m_body.resize(m_bodyToRead);
    if (m_bodyToRead) ar.Read(m_body.data(), static_cast<UINT>(m_bodyToRead));
    ar.Close();
  }

  void SaveChildren(CFile* file) override {
    for (auto& c : m_children) c->WriteChunk(file);
  }

  // Returns null for an id outside the known set, which tells the reader to skip that chunk. A new
  // child inherits the set and the log, and takes m_childBodyToRead both for itself and for its
  // own children, so only the root can have a different body length. The parent owns the child;
  // the returned pointer stays valid when the vector grows, because the Node itself is on the
  // heap.
  CChunker* CreateChild(DWORD id, DWORD version) override {
    if (!m_known->count(id)) return nullptr;
    auto child = std::make_unique<Node>(id, version);
    child->m_known = m_known;
    child->m_log = m_log;
    child->m_bodyToRead = m_childBodyToRead;
    child->m_childBodyToRead = m_childBodyToRead;
    m_children.push_back(std::move(child));
    return m_children.back().get();
  }

  void PostLoad() override {
    // The log is optional: trees read without one, as in the random test, leave it null.
    if (m_log) m_log->push_back(std::to_string(m_id));
  }

  // Returns the new child, not this node, so chained calls go one level deeper: root.Add(a).Add(b)
  // makes b a grandchild of the root.
  Node& Add(DWORD id, DWORD version, Bytes body = {}) {
    m_children.push_back(std::make_unique<Node>(id, version, std::move(body)));
    return *m_children.back();
  }

  DWORD m_id;
  DWORD m_version;
  Bytes m_body;
  std::vector<std::unique_ptr<Node>> m_children;
  // Borrowed, and dereferenced without a check in CreateChild, so it must be set before reading a
  // chunk that has children and must outlive the read.
  const std::set<DWORD>* m_known = nullptr;
  std::vector<std::string>* m_log = nullptr;
  size_t m_bodyToRead = 0;
  size_t m_childBodyToRead = 0;
  bool m_throwAfterBody = false;
};

constexpr DWORD kVorl = 0x6C726F56;  // "Vorl" read as a little-endian u32
constexpr DWORD kPoly = 0x23010001;
constexpr DWORD kMaterial = 0x45010001;
constexpr DWORD kThumb = 0x66660001;

// Root "Vorl" v1, body "AB"; child polyline v1 with body 01 02 03 04 and a
// material v2 grandchild with nothing in it; then an empty thumbnail child.
const Bytes kGolden = {
    'V', 'o', 'r', 'l', 1, 0, 0, 0, 70, 0, 0, 0, 18, 0, 0, 0,  // root header
    'A', 'B',                                                  // root body
    0x01, 0x00, 0x01, 0x23, 1, 0, 0, 0, 36, 0, 0, 0, 20, 0, 0, 0,  // polyline
    1, 2, 3, 4,                                                    // its body
    0x01, 0x00, 0x01, 0x45, 2, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0,  // material
    0x01, 0x00, 0x66, 0x66, 1, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0,  // thumbnail
};

// Offsets into kGolden of the fields that the damage table changes.
constexpr size_t kRootSize = 8, kRootChildOffset = 12, kPolySize = 18 + 8, kThumbSize = 54 + 8;

// The same tree that kGolden spells out in bytes. The polyline takes 16 + 4 + 16 = 36 bytes, and
// the root 16 + 2 + 36 + 16 = 70.
Node MakeTree() {
  Node root(kVorl, 1, {'A', 'B'});
  root.Add(kPoly, 1, {1, 2, 3, 4}).Add(kMaterial, 2);
  root.Add(kThumb, 1);
  return root;
}

Bytes Contents(const CMemFile& f) { return f.GetBytes(); }

// A stream holding `prefix` junk bytes, the chunk bytes and a suffix, so that
// positions are checked away from the stream's ends.
struct StreamWithChunk {
  explicit StreamWithChunk(const Bytes& chunk, size_t prefix = 5, size_t suffix = 7) {
    Bytes all(prefix, 0xEE);
    all.insert(all.end(), chunk.begin(), chunk.end());
    all.insert(all.end(), suffix, 0xDD);
    file.Write(all.data(), static_cast<UINT>(all.size()));
    // Leaves the position on the chunk's first byte, where ReadChunk and PeekChunkHeader begin.
    file.Seek(static_cast<LONGLONG>(prefix), CFile::begin);
    start = prefix;
  }
  CMemFile file;
  ULONGLONG start;
};

// Overwrites four bytes, lowest first: 40 becomes 28 00 00 00 in hex. The vector must already
// reach at + 4.
void PutU32(Bytes& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

class ChunkReadTest : public ::testing::Test {
 protected:
  // The root has id 0 although the stream says kVorl, so its PostLoad is logged as "0". The
  // lengths fit the root's "AB" and the polyline's four bytes; the material and thumbnail have
  // empty bodies, and what they load is not checked.
  ChunkReadTest() : root(0, 0) {
    root.m_known = &known;
    root.m_log = &log;
    root.m_bodyToRead = 2;
    root.m_childBodyToRead = 4;
  }
  std::set<DWORD> known{kPoly, kMaterial, kThumb};
  std::vector<std::string> log;
  Node root;
};

TEST(ChunkWrite, ThreeLevelTreeMatchesHandWrittenBytes) {
  CMemFile file;
  Node root = MakeTree();
  root.WriteChunk(&file);
  EXPECT_EQ(Contents(file), kGolden);
  EXPECT_EQ(file.GetPosition(), kGolden.size());
}

TEST(ChunkWrite, WritesAtCurrentPositionAndEndsAtChunkEnd) {
  CMemFile file;
  const BYTE lead[3] = {9, 9, 9};
  file.Write(lead, 3);
  Node leaf(kThumb, 7, {5});
  leaf.WriteChunk(&file);
  // Size and child offset count from the chunk's own start, so both are 16 + 1 = 17 despite the
  // three leading bytes. The position ends at 3 + 17 = 20.
  const Bytes expected = {9, 9, 9, 0x01, 0x00, 0x66, 0x66, 7, 0, 0, 0, 17, 0, 0, 0, 17, 0, 0, 0, 5};
  EXPECT_EQ(Contents(file), expected);
  EXPECT_EQ(file.GetPosition(), 20u);
}

TEST(ChunkWrite, ThrowingBodyStillPatchesHeaderAndPassesException) {
  CMemFile file;
  Node root(kVorl, 1, {1, 2, 3});
  root.Add(kThumb, 1);  // never reached
  root.m_throwAfterBody = true;
  EXPECT_THROW(root.WriteChunk(&file), std::runtime_error);
  // Both header fields are 16 + 3 = 19: the chunk ends after the body that was written, and no
  // child follows.
  const Bytes expected = {'V', 'o', 'r', 'l', 1, 0, 0, 0, 19, 0, 0, 0, 19, 0, 0, 0, 1, 2, 3};
  EXPECT_EQ(Contents(file), expected);
  EXPECT_EQ(file.GetPosition(), 19u);
}

TEST(ChunkWrite, RoundTripThroughFileOnDisk) {
  char path[] = "/tmp/vorla_chunk_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // Opened for writing only, so the sizes have to be patched in without reading anything back.
    // The inner scope closes the file before it is opened again.
    CFile out(path, CFile::modeCreate | CFile::modeWrite);
    Node tree = MakeTree();
    tree.WriteChunk(&out);
  }
  CFile in(path, CFile::modeRead);
  ASSERT_EQ(in.GetLength(), kGolden.size());
  Bytes bytes(kGolden.size());
  in.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  EXPECT_EQ(bytes, kGolden);
  in.Close();
  std::remove(path);
}

TEST_F(ChunkReadTest, ReadsTreeAndStopsAtChunkEnd) {
  StreamWithChunk s(kGolden);
  root.ReadChunk(&s.file);
  EXPECT_EQ(s.file.GetPosition(), s.start + kGolden.size());
  EXPECT_EQ(root.m_body, (Bytes{'A', 'B'}));
  ASSERT_EQ(root.m_children.size(), 2u);
  const Node& poly = *root.m_children[0];
  EXPECT_EQ(poly.m_id, kPoly);
  EXPECT_EQ(poly.m_version, 1u);
  EXPECT_EQ(poly.m_body, (Bytes{1, 2, 3, 4}));
  ASSERT_EQ(poly.m_children.size(), 1u);
  EXPECT_EQ(poly.m_children[0]->m_id, kMaterial);
  EXPECT_EQ(poly.m_children[0]->m_version, 2u);
  EXPECT_EQ(root.m_children[1]->m_id, kThumb);
  // Every parent finishes after all of its descendants.
  EXPECT_EQ(log, (std::vector<std::string>{std::to_string(kMaterial), std::to_string(kPoly), std::to_string(kThumb),
                                           std::to_string(0)}));
}

TEST_F(ChunkReadTest, UnknownChildIsSkippedWithItsDescendants) {
  // With the polyline refused, the reader has to use its size of 36 to get from offset 18 to the
  // thumbnail at 54.
  known = {kThumb};
  StreamWithChunk s(kGolden);
  root.ReadChunk(&s.file);
  ASSERT_EQ(root.m_children.size(), 1u);
  EXPECT_EQ(root.m_children[0]->m_id, kThumb);
  EXPECT_EQ(log, (std::vector<std::string>{std::to_string(kThumb), std::to_string(0)}));
  EXPECT_EQ(s.file.GetPosition(), s.start + kGolden.size());
}

TEST_F(ChunkReadTest, NullForEveryChildStillReadsBodyAndPostLoads) {
  known.clear();
  StreamWithChunk s(kGolden);
  root.ReadChunk(&s.file);
  EXPECT_EQ(root.m_body, (Bytes{'A', 'B'}));
  EXPECT_TRUE(root.m_children.empty());
  EXPECT_EQ(log, (std::vector<std::string>{std::to_string(0)}));
  EXPECT_EQ(s.file.GetPosition(), s.start + kGolden.size());
}

TEST_F(ChunkReadTest, ShortBodyReaderDoesNotDisturbChildren) {
  // Neither body is read to its end, so the children can be found only through the header's child
  // offset: 18 in the root, 20 in the polyline.
  root.m_bodyToRead = 0;
  root.m_childBodyToRead = 1;  // reads 1 of the polyline's 4 body bytes
  StreamWithChunk s(kGolden);
  root.ReadChunk(&s.file);
  ASSERT_EQ(root.m_children.size(), 2u);
  EXPECT_EQ(root.m_children[0]->m_body, (Bytes{1}));
  EXPECT_EQ(root.m_children[0]->m_children.size(), 1u);
  EXPECT_EQ(s.file.GetPosition(), s.start + kGolden.size());
}

TEST_F(ChunkReadTest, NewerWriterExtraChildIsIgnored) {
  Node newer = MakeTree();
  // The nested material has a known id, yet it must go unread because its parent is unknown.
  newer.Add(0x12345678, 3, {7, 7, 7}).Add(kMaterial, 1);
  CMemFile file;
  newer.WriteChunk(&file);
  file.SeekToBegin();
  root.ReadChunk(&file);
  EXPECT_EQ(root.m_children.size(), 2u);
  EXPECT_EQ(file.GetPosition(), file.GetLength());
}

struct Damage {
  const char* what;
  // Besides 0 for everything, 0xFFFF means that nothing is kept; DamagedStream tests for it.
  size_t keep;       // bytes of the chunk left in the stream (0: all)
  size_t field;      // offset of a u32 to overwrite, or SIZE_MAX
  DWORD value;
  int cause;         // CArchiveException cause
};

// GoogleTest finds this overload by the argument's type and prints the case name for the
// parameter.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

// A stream too short for what the headers claim gives endOfFile; header values that contradict
// each other give badSchema. For example, a thumbnail of size 40 would end at 54 + 40 = 94, past
// the root's 70, and a root of size 75 leaves 5 bytes after its last child, too few for a 16-byte
// header.
const Damage kDamage[] = {
    {"root_header_cut", 10, SIZE_MAX, 0, CArchiveException::endOfFile},
    {"child_cut", 60, SIZE_MAX, 0, CArchiveException::endOfFile},
    {"empty_stream", 0xFFFF, SIZE_MAX, 0, CArchiveException::endOfFile},
    {"root_beyond_stream", 0, kRootSize, 0x7FFFFFF0, CArchiveException::endOfFile},
    {"child_size_below_header", 0, kPolySize, 8, CArchiveException::badSchema},
    {"child_size_zero", 0, kPolySize, 0, CArchiveException::badSchema},
    {"child_beyond_parent", 0, kThumbSize, 40, CArchiveException::badSchema},
    {"child_offset_beyond_size", 0, kRootChildOffset, 200, CArchiveException::badSchema},
    {"child_offset_in_header", 0, kRootChildOffset, 4, CArchiveException::badSchema},
    {"root_size_below_header", 0, kRootSize, 3, CArchiveException::badSchema},
    {"gap_smaller_than_header", 0, kRootSize, 75, CArchiveException::badSchema},
};

// The damaged bytes in a stream that ends where the chunk ends, except for
// the gap case, whose root claims five junk bytes after its children.
StreamWithChunk DamagedStream(const Damage& d) {
  Bytes bytes = kGolden;
  if (d.field != SIZE_MAX) PutU32(bytes, d.field, d.value);
  if (d.keep == 0xFFFF) bytes.clear();
  else if (d.keep) bytes.resize(d.keep);
  // Without the five extra bytes, a root size of 75 would run past the stream and give endOfFile
  // instead of badSchema.
  return StreamWithChunk(bytes, 5, d.field == kRootSize && d.value == 75 ? 5 : 0);
}

class ChunkDamageTest : public ChunkReadTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(ChunkDamageTest, StopsWithArchiveExceptionBeforePostLoad) {
  const Damage& d = GetParam();
  StreamWithChunk s = DamagedStream(d);
  try {
    root.ReadChunk(&s.file);
    FAIL() << d.what << ": no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, d.cause) << d.what;
  }
  // Children read before the damage was met may already be logged, so only the root's own entry
  // must be missing.
  EXPECT_TRUE(std::find(log.begin(), log.end(), std::to_string(0)) == log.end()) << d.what;
}

// Size damage is caught also in children that nobody reads.
TEST_P(ChunkDamageTest, CaughtWhenEveryChildIsSkipped) {
  known.clear();
  StreamWithChunk s = DamagedStream(GetParam());
  EXPECT_THROW(root.ReadChunk(&s.file), CArchiveException);
}

// Runs both parameterised tests on each of the 11 entries, 22 runs in all.
INSTANTIATE_TEST_SUITE_P(Streams, ChunkDamageTest, ::testing::ValuesIn(kDamage));

// Random byte changes and cuts of a larger tree: every read either succeeds
// or stops with an archive exception, ending inside the stream.
TEST(ChunkDamage, RandomMutationsEndCleanly) {
  Node tree = MakeTree();
  // Each pass hangs a thumbnail of 18 bytes with a material of 17 under the polyline, so the tree
  // grows from 70 to 70 + 5 * 35 = 245 bytes.
  for (int i = 0; i < 5; ++i) tree.m_children[0]->Add(kThumb, 1, {9, 9}).Add(kMaterial, 3, {1});
  CMemFile source;
  tree.WriteChunk(&source);
  const Bytes original = source.GetBytes();
  const std::set<DWORD> known{kPoly, kMaterial, kThumb};
  // The fixed seed gives the same mutations on every run, so a failing round can be repeated.
  std::mt19937 gen(17);
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = original;
    const int changes = 1 + static_cast<int>(gen() % 4);
    for (int c = 0; c < changes; ++c) bytes[gen() % bytes.size()] = static_cast<BYTE>(gen());
    // About one round in four is also cut, to anything from an empty stream to one byte less than
    // the full length.
    if (gen() % 4 == 0) bytes.resize(gen() % bytes.size());
    StreamWithChunk s(bytes, 0, 0);
    Node root(0, 0);
    root.m_known = &known;
    root.m_bodyToRead = 2;
    root.m_childBodyToRead = 1;
    try {
      root.ReadChunk(&s.file);
      EXPECT_LE(s.file.GetPosition(), bytes.size());
    } catch (const CArchiveException&) {
      ++failures;
    }
  }
  // If no round had thrown, the mutations would have missed the size checks and the loop would
  // show little.
  EXPECT_GT(failures, 0);
}

TEST(PeekChunkHeader, GivesIdVersionEndAndRestoresPosition) {
  StreamWithChunk s(kGolden, 3, 0);
  DWORD id = 0, version = 0;
  ULONGLONG end = 0;
  PeekChunkHeader(&s.file, id, version, end);
  EXPECT_EQ(id, kVorl);
  EXPECT_EQ(version, 1u);
  // The end is a position in the stream, not a size: the chunk starts at 3 and is 70 bytes long.
  EXPECT_EQ(end, 3u + 70u);
  EXPECT_EQ(s.file.GetPosition(), 3u);
}

TEST(PeekChunkHeader, ShortStreamThrowsEndOfFileAndRestoresPosition) {
  // Eleven bytes hold the id, the version and three bytes of the size. The position must return to
  // 2 even though the call throws.
  StreamWithChunk s(Bytes(kGolden.begin(), kGolden.begin() + 11), 2, 0);
  DWORD id = 0, version = 0;
  ULONGLONG end = 0;
  try {
    PeekChunkHeader(&s.file, id, version, end);
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  EXPECT_EQ(s.file.GetPosition(), 2u);
}

}  // namespace
