// Chunk tree I/O beside plain buffered fwrite/fread of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/CChunker.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CMemFile.h"

namespace {

constexpr int kSmallChunks = 100000;
// A whole multiple of kBigPiece, so the loops below move exactly 200 pieces and never a partial
// one.
constexpr size_t kBigBody = 200u << 20;
constexpr UINT kBigPiece = 1u << 20;

// A scratch file removed when the benchmark ends.
struct ScratchFile {
  // The process id in the name keeps runs going on at the same time from sharing a file.
  explicit ScratchFile(const char* stem) : path(std::string("/tmp/vorla_bench_") + stem + "_" + std::to_string(getpid())) {}
  // The file holding one chunk written by `chunk`.
  ScratchFile(const char* stem, CChunker& chunk) : ScratchFile(stem) {
    // The file object lives only inside this constructor, so the chunk is written out before the
    // benchmark opens the path. As the first constructor has already completed, the destructor
    // still removes the file if the writing throws.
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    chunk.WriteChunk(&file);
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  // A copy would remove the file a second time, possibly while the other object still needs it.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::string path;
};

// A small item: a position and an id, written through an archive as every
// persistent class does.
class SmallItem : public CChunker {
 public:
  DWORD ChunkId() const override { return 0x23010001; }
  DWORD ChunkVersion() const override { return 1; }
  // Three floats and an int make the 16-byte body that SmallRecord and MakeRecord repeat. Load
  // must read them in the same order.
  void Save(CFile* file) override {
    CArchive ar(file, CArchive::store);
    ar << x << y << z << id;
    // Close flushes what the archive still buffers into the file.
    ar.Close();
  }
  void Load(CFile* file) override {
    CArchive ar(file, CArchive::load);
    ar >> x >> y >> z >> id;
    ar.Close();
  }
  float x = 1, y = 2, z = 3;
  int id = 7;
};

// A root chunk with no data of its own, only kSmallChunks children. It serves both directions:
// SaveChildren produces the children when writing, CreateChild receives them when reading.
class SmallTree : public CChunker {
 public:
  DWORD ChunkId() const override { return 0x6C726F56; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile*) override {}
  void Load(CFile*) override {}
  void SaveChildren(CFile* file) override {
    // One item is written again and again with a new id, so no allocation per child enters the
    // timing.
    for (int i = 0; i < kSmallChunks; ++i) {
      item.id = i;
      item.WriteChunk(file);
    }
  }
  // Returns the same member for each child whatever id and version are asked for, so each child
  // loads over the one before. The item belongs to the tree; read tells how many children were
  // asked for.
  CChunker* CreateChild(DWORD, DWORD) override {
    ++read;
    return &item;
  }
  SmallItem item;
  int read = 0;
};

// One chunk with a 200 MB body, written and read in 1 MB pieces.
class BigBody : public CChunker {
 public:
  BigBody() : piece(kBigPiece, 0x5A) {}
  DWORD ChunkId() const override { return 0x3D010008; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override {
    CArchive ar(file, CArchive::store);
    for (size_t done = 0; done < kBigBody; done += kBigPiece) ar.Write(piece.data(), kBigPiece);
    ar.Close();
  }
  // Each piece is read over the one before, so the 200 MB pass through a 1 MB buffer and are not
  // kept.
  void Load(CFile* file) override {
    CArchive ar(file, CArchive::load);
    for (size_t done = 0; done < kBigBody; done += kBigPiece) ar.Read(piece.data(), kBigPiece);
    ar.Close();
  }
  std::vector<BYTE> piece;
};

// The bytes one small chunk takes: 16-byte header and a 16-byte body.
struct SmallRecord {
  BYTE header[16];
  BYTE body[16];
};

// Builds the bytes of one item by hand: the same id and version as SmallItem, then 1, 2, 3 and i
// in the order that SmallItem::Save writes them. A change to SmallItem has to be repeated here.
SmallRecord MakeRecord(int i) {
  SmallRecord r;
  const DWORD h[4] = {0x23010001, 1, 32, 32};
  std::memcpy(r.header, h, 16);
  const float v[3] = {1, 2, 3};
  std::memcpy(r.body, v, 12);
  std::memcpy(r.body + 12, &i, 4);
  return r;
}

// Opening and closing the file are inside the timed loop, here and in the other benchmarks, so the
// results can be compared with each other.
void BM_SmallChunksWrite(benchmark::State& state) {
  const ScratchFile scratch("small");
  const std::string& path = scratch.path;
  SmallTree tree;
  for (auto _ : state) {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    tree.WriteChunk(&file);
    file.Close();
  }
  state.SetItemsProcessed(state.iterations() * kSmallChunks);
}

void BM_SmallChunksWriteViaMemory(benchmark::State& state) {
  const ScratchFile scratch("smallmem");
  const std::string& path = scratch.path;
  SmallTree tree;
  for (auto _ : state) {
    // Builds the whole tree in memory and then passes it to the file in one Write. The records
    // come to about 3.2 MB (100000 x 32 bytes), so a growth step of 1 MB needs only a few
    // enlargements.
    CMemFile mem(1 << 20);
    tree.WriteChunk(&mem);
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write(mem.GetData(), static_cast<UINT>(mem.GetLength()));
    file.Close();
  }
  state.SetItemsProcessed(state.iterations() * kSmallChunks);
}

void BM_SmallRecordsFwrite(benchmark::State& state) {
  const ScratchFile scratch("smallplain");
  const std::string& path = scratch.path;
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // Takes the room of the root chunk's header, so the file has as many bytes as the tree's; the
    // contents do not matter to the timing.
    BYTE root[16] = {};
    std::fwrite(root, 1, 16, f);
    for (int i = 0; i < kSmallChunks; ++i) {
      const SmallRecord r = MakeRecord(i);
      // Header and body go out in separate calls, which makes 200001 calls of fwrite for each
      // file.
      std::fwrite(r.header, 1, 16, f);
      std::fwrite(r.body, 1, 16, f);
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * kSmallChunks);
}

void BM_SmallChunksRead(benchmark::State& state) {
  SmallTree written;
  // Writes the input file through the tree before the timed loop starts.
  const ScratchFile scratch("smallread", written);
  const std::string& path = scratch.path;
  for (auto _ : state) {
    // A new tree for each iteration, so that read starts from 0.
    SmallTree tree;
    CFile file(path.c_str(), CFile::modeRead);
    tree.ReadChunk(&file);
    benchmark::DoNotOptimize(tree.read);
  }
  state.SetItemsProcessed(state.iterations() * kSmallChunks);
}

void BM_SmallChunksReadViaMemory(benchmark::State& state) {
  SmallTree written;
  const ScratchFile scratch("smallreadmem", written);
  const std::string& path = scratch.path;
  for (auto _ : state) {
    CFile file(path.c_str(), CFile::modeRead);
    const UINT n = static_cast<UINT>(file.GetLength());
    // Allocating the bytes is part of the timed work. The vector is declared before mem and so is
    // destroyed after it.
    std::vector<BYTE> bytes(n);
    file.Read(bytes.data(), n);
    CMemFile mem(bytes.data(), n);
    SmallTree tree;
    tree.ReadChunk(&mem);
    benchmark::DoNotOptimize(tree.read);
  }
  state.SetItemsProcessed(state.iterations() * kSmallChunks);
}

void BM_SmallRecordsFread(benchmark::State& state) {
  SmallTree written;
  const ScratchFile scratch("smallplainread", written);
  const std::string& path = scratch.path;
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // Steps over the root chunk's header, so that the loop below starts at the first small record.
    BYTE root[16];
    std::fread(root, 1, 16, f);
    SmallRecord r;
    // Goes up only when both header and body were read in full; the first short read, at the end
    // of the file, ends the loop.
    int count = 0;
    while (std::fread(r.header, 1, 16, f) == 16 && std::fread(r.body, 1, 16, f) == 16) ++count;
    std::fclose(f);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kSmallChunks);
}

void BM_BigBodyWrite(benchmark::State& state) {
  const ScratchFile scratch("big");
  const std::string& path = scratch.path;
  // The 1 MB piece is allocated and filled once, outside the timed loop.
  BigBody big;
  for (auto _ : state) {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    big.WriteChunk(&file);
    file.Close();
  }
  // Counts body bytes only, without the header, so the result reads as throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBody));
}

void BM_BigBodyFwrite(benchmark::State& state) {
  const ScratchFile scratch("bigplain");
  const std::string& path = scratch.path;
  std::vector<BYTE> piece(kBigPiece, 0x5A);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    BYTE header[16] = {};
    std::fwrite(header, 1, 16, f);
    for (size_t done = 0; done < kBigBody; done += kBigPiece) std::fwrite(piece.data(), 1, kBigPiece, f);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBody));
}

void BM_BigBodyRead(benchmark::State& state) {
  BigBody big;
  // The object that writes the file also reads it back later; its buffer then receives the bytes
  // it already held.
  const ScratchFile scratch("bigread", big);
  const std::string& path = scratch.path;
  for (auto _ : state) {
    // There is no explicit Close; the file object ends with each iteration, within the timed part.
    CFile file(path.c_str(), CFile::modeRead);
    big.ReadChunk(&file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBody));
}

void BM_BigBodyFread(benchmark::State& state) {
  BigBody big;
  const ScratchFile scratch("bigplainread", big);
  const std::string& path = scratch.path;
  std::vector<BYTE> piece(kBigPiece);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    BYTE header[16];
    // Moves past the chunk's header to the body; the pieces then line up with those BigBody::Save
    // wrote.
    std::fread(header, 1, 16, f);
    for (size_t done = 0; done < kBigBody; done += kBigPiece) std::fread(piece.data(), 1, kBigPiece, f);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBody));
}

}  // namespace

BENCHMARK(BM_SmallChunksWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallChunksWriteViaMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRecordsFwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallChunksRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallChunksReadViaMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRecordsFread)->Unit(benchmark::kMillisecond);
// The count is fixed for the big bodies: three iterations already move 600 MB in each benchmark.
BENCHMARK(BM_BigBodyWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigBodyFwrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigBodyRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigBodyFread)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
