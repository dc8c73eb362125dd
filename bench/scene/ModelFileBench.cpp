// Model-file save and open beside plain fwrite/fread of the same bytes: a
// scene of 1000 group nodes, and a scene with one item of 50 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/CEditNode.h"
#include "app/CScene.h"
#include "app/ItemFactory.h"
#include "foundation/BulkMemory.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

namespace {

constexpr int kItems = 1000;
// 50 x 1,048,576 = 52,428,800 bytes.
constexpr UINT kBigBytes = 50u << 20;
constexpr DWORD kBlobId = 0x5EED0001;

// The stem separates the benchmarks and the process id separates runs going on at the same time,
// so none overwrites another's file.
std::string ScratchPath(const char* stem) {
  return std::string("/tmp/vorla_bench_scene_") + stem + "_" + std::to_string(getpid()) + ".vrl";
}

// A child chunk holding the item's data as one block, read as a big mesh
// item reads its records: straight into storage that is not cleared first.
class BlobChunk : public CChunker {
 public:
  // The chunk owns neither the block nor the size. It points at the item's own fields, for reading
  // and writing alike, so the item must outlive it.
  explicit BlobChunk(std::unique_ptr<BYTE[]>* data, UINT* size) : m_data(data), m_size(size) {}
  DWORD ChunkId() const override { return kBlobId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override {
    CArchive ar(file, CArchive::store);
    // The byte count goes first, because Load needs it to allocate the block before reading the
    // data.
    ar << static_cast<unsigned>(*m_size);
    ar.Write(m_data->get(), *m_size);
    // Closing flushes what the archive still buffers into the file, which must happen before the
    // chunk is finished.
    ar.Close();
  }
  void Load(CFile* file) override {
    CArchive ar(file, CArchive::load);
    unsigned n = 0;
    ar >> n;
    // A count larger than the whole file cannot be right, so it is refused before it can cause a
    // huge allocation.
    if (n > file->GetLength()) AfxThrowArchiveException(CArchiveException::endOfFile);
    // Plain new leaves the bytes uninitialised, whereas std::make_unique would clear all 50 MB
    // just before they are overwritten. The block stays local until the read has fully succeeded:
    // a short read throws, frees it and leaves the item's old data and size in place.
    std::unique_ptr<BYTE[]> block(new BYTE[n]);
    AdviseBulkFill(block.get(), n);
    if (ar.Read(block.get(), n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
    ar.Close();
    *m_data = std::move(block);
    *m_size = n;
  }

 private:
  std::unique_ptr<BYTE[]>* m_data;
  UINT* m_size;
};

// An item with a large data block, as a big mesh item would have.
class BigItem : public CEditItem {
 public:
  // Must match the id passed to RegisterItemClass in the benchmarks, so that reading a saved file
  // creates a BigItem again.
  DWORD ChunkId() const override { return kItemLathe; }
  CEditItem* Clone() override { return nullptr; }
  void Rebuild(CEditItem*, bool) override {}
  std::string GetTypeName() override { return "Big"; }
  std::string GetEditTitle() override { return "Big"; }
  int GetIconIndex() override { return 72; }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  void DrawOverlay(CEditItem*) override {}
  void RenderMesh(CEditItem*) override {}
  void RenderEdges() override {}
  // The base class writes its own child chunks first; the blob follows as one more.
  void SaveChildren(CFile* file) override {
    CEditItem::SaveChildren(file);
    BlobChunk(&data, &size).WriteChunk(file);
  }
  CChunker* CreateChild(DWORD id, DWORD version) override {
    // The base class gets the first choice of every id. Only an id it does not claim is compared
    // with the blob's, and one that neither knows returns null.
    if (CChunker* child = CEditItem::CreateChild(id, version)) return child;
    if (id != kBlobId) return nullptr;
    // The caller receives a bare pointer, so the item keeps the reader alive after this call
    // returns. Another blob chunk would replace the reader.
    m_reader = std::make_unique<BlobChunk>(&data, &size);
    return m_reader.get();
  }
  std::unique_ptr<BYTE[]> data;
  UINT size = 0;

 private:
  std::unique_ptr<BlobChunk> m_reader;
};

void FillManyItems(CScene& scene) {
  for (int i = 0; i < kItems; ++i) {
    auto* node = new CEditNode();
    // Ids run from 1 to 1000, so each node has its own.
    node->group.SetId(i + 1);
    scene.AppendItem(node);
  }
}

void FillBigItem(CScene& scene) {
  auto* big = new BigItem();
  big->group.SetId(1);
  big->data.reset(new BYTE[kBigBytes]);
  // Writing every byte also makes the system map the pages now, before any timing starts.
  std::memset(big->data.get(), 0x5A, kBigBytes);
  big->size = kBigBytes;
  scene.AppendItem(big);
}

// Returns 0 when the file cannot be opened. Callers must ask before they remove the file, or the
// reported throughput would be 0.
size_t FileSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return static_cast<size_t>(n);
}

// Opening and closing are part of the measured cost. fclose hands the data to the system but does
// not wait for the disk, so this mostly times copying into the file cache.
void PlainWrite(const std::string& path, const std::vector<char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Reads at most bytes.size() bytes and never resizes the vector, so the caller must size it to the
// file beforehand.
void PlainRead(const std::string& path, std::vector<char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  benchmark::DoNotOptimize(got);
  std::fclose(f);
}

// The scene is filled once, outside the timing. Every iteration then writes the same scene over
// the same path.
void Save(benchmark::State& state, void (*fill)(CScene&)) {
  RegisterItemClass(kItemLathe, [] { return new BigItem(); });
  CScene scene;
  fill(scene);
  const std::string path = ScratchPath("save");
  for (auto _ : state) scene.WriteModelFile(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize(path)));
  std::remove(path.c_str());
}

void Open(benchmark::State& state, void (*fill)(CScene&)) {
  // Registration has to come before the first read, which creates items from the ids in the file.
  // Each benchmark registers for itself, so any one of them can run alone under a filter.
  RegisterItemClass(kItemLathe, [] { return new BigItem(); });
  CScene scene;
  fill(scene);
  const std::string path = ScratchPath("open");
  scene.WriteModelFile(path);
  // Empties the scene so that the first read starts from the same state as all later ones.
  scene.DeleteAllItems();
  for (auto _ : state) {
    scene.ReadModelFile(path);
    // Deleting the items just read is needed before the next read but is not part of opening, so
    // the clock stops for it.
    state.PauseTiming();
    scene.DeleteAllItems();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize(path)));
  std::remove(path.c_str());
}

// Walks a chunk tree with nothing but CChunker: every chunk is read through
// an archive, its body copied out, and every child visited.
class TreeWalker : public CChunker {
 public:
  DWORD ChunkId() const override { return 0; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile*) override {}
  // Takes at most 64 bytes of each body; a shorter or empty one simply yields fewer. The cost
  // measured is thus mainly that of walking the chunks and setting up an archive for each.
  void Load(CFile* file) override {
    CArchive ar(file, CArchive::load);
    BYTE body[64];
    benchmark::DoNotOptimize(ar.Read(body, sizeof body));
    ar.Close();
  }
  // Accepts every id, so no chunk is skipped as unknown. Each walker owns the walkers of its
  // children, which keeps the returned pointers valid until the root goes.
  CChunker* CreateChild(DWORD, DWORD) override {
    m_children.push_back(std::make_unique<TreeWalker>());
    return m_children.back().get();
  }

 private:
  std::vector<std::unique_ptr<TreeWalker>> m_children;
};

void ChunkTreeOpen(benchmark::State& state, void (*fill)(CScene&)) {
  RegisterItemClass(kItemLathe, [] { return new BigItem(); });
  std::string path;
  {
    // The inner scope destroys the scene before the timed loop, leaving only the file to work
    // from.
    CScene scene;
    fill(scene);
    path = ScratchPath("tree");
    scene.WriteModelFile(path);
  }
  for (auto _ : state) {
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    // A new root for each iteration starts with no children. Creating and freeing the whole tree
    // of walkers is therefore included in the time.
    TreeWalker root;
    root.ReadChunk(&file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize(path)));
  std::remove(path.c_str());
}

// The same number of bytes written and read with the C library.
size_t SceneBytes(void (*fill)(CScene&)) {
  CScene scene;
  fill(scene);
  const std::string path = ScratchPath("size");
  // The size is found by really saving the scene once, so the plain benchmarks move exactly as
  // many bytes as the scene's file holds.
  scene.WriteModelFile(path);
  const size_t n = FileSize(path);
  std::remove(path.c_str());
  return n;
}

void PlainSave(benchmark::State& state, void (*fill)(CScene&)) {
  RegisterItemClass(kItemLathe, [] { return new BigItem(); });
  // The parentheses matter: they make that many bytes of value 1, where braces could be read as a
  // list of two elements.
  const std::vector<char> bytes(SceneBytes(fill), 1);
  const std::string path = ScratchPath("plain_save");
  for (auto _ : state) PlainWrite(path, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  std::remove(path.c_str());
}

void PlainOpen(benchmark::State& state, void (*fill)(CScene&)) {
  RegisterItemClass(kItemLathe, [] { return new BigItem(); });
  // This one buffer serves every iteration and its pages are already mapped, so the loop times
  // reading alone, without the cost of fresh memory.
  std::vector<char> bytes(SceneBytes(fill), 1);
  const std::string path = ScratchPath("plain_open");
  PlainWrite(path, bytes);
  for (auto _ : state) PlainRead(path, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  std::remove(path.c_str());
}

// As PlainOpen, but into a block allocated for each read, as an open must:
// the kernel then clears and maps every page of it on first touch.
void PlainOpenFresh(benchmark::State& state, void (*fill)(CScene&)) {
  RegisterItemClass(kItemLathe, [] { return new BigItem(); });
  const std::vector<char> bytes(SceneBytes(fill), 1);
  const std::string path = ScratchPath("plain_open_fresh");
  PlainWrite(path, bytes);
  for (auto _ : state) {
    // Allocated without clearing and freed at the end of each iteration, as BlobChunk::Load does
    // for its block, so this is the closer reference for opening the 50 MB item.
    std::unique_ptr<char[]> block(new char[bytes.size()]);
    AdviseBulkFill(block.get(), bytes.size());
    FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(block.get(), 1, bytes.size(), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  std::remove(path.c_str());
}

// Each capture binds a label and a fill function. A benchmark and its plain partner must use the
// same fill function, or their byte counts would no longer match.
BENCHMARK_CAPTURE(Save, items_1000, FillManyItems)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainSave, items_1000, FillManyItems)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, items_1000, FillManyItems)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainOpen, items_1000, FillManyItems)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChunkTreeOpen, items_1000, FillManyItems)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, item_50MB, FillBigItem)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainSave, item_50MB, FillBigItem)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, item_50MB, FillBigItem)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainOpen, item_50MB, FillBigItem)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainOpenFresh, item_50MB, FillBigItem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
