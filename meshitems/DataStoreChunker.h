// A chunk over one per-vertex store of a mesh: a u32 count, then the records.
// Colours are one u32 each; UV points are u, v and the vertex index (their
// flags are not kept in files).
#pragma once
#include "foundation/ArchiveVec.h"
#include "curves/ChunkBody.h"
#include "foundation/CChunker.h"
#include "mesh/MeshRecords.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

constexpr DWORD kVertexColourChunkId = 0x3D01000A;
constexpr DWORD kUVPointChunkId = 0x3D01000C;

template <typename T>
struct DataStoreRecordIO;

template <>
struct DataStoreRecordIO<DWORD> {
  static constexpr ULONGLONG kBytes = 4;
  static void Write(CArchive& ar, const DWORD& c) { ar << c; }
  static void Read(CArchive& ar, DWORD& c) { ar >> c; }
};

template <>
struct DataStoreRecordIO<QUVPoint> {
  static constexpr ULONGLONG kBytes = 12;
  static void Write(CArchive& ar, const QUVPoint& p) { ar << p.u << p.v << static_cast<DWORD>(p.vertex); }
  static void Read(CArchive& ar, QUVPoint& p) {
    DWORD vertex = 0;
    ar >> p.u >> p.v >> vertex;
    p.vertex = static_cast<int32_t>(vertex);
  }
};

template <typename T>
class DataStoreChunker : public CChunker {
 public:
  DataStoreChunker(DataStore<T>* store, DWORD id) : m_Store(store), m_Id(id) {}
  void Bind(DataStore<T>* store) { m_Store = store; }

  DWORD ChunkId() const override { return m_Id; }
  DWORD ChunkVersion() const override { return 1; }

  void Save(CFile* file) override {
    CArchive ar(file, CArchive::store, 4096);
    const int32_t n = m_Store ? m_Store->count : 0;
    ar << static_cast<DWORD>(n);
    for (int32_t i = 0; i < n; ++i) DataStoreRecordIO<T>::Write(ar, (*m_Store)[i]);
    ar.Close();
  }

  void Load(CFile* file) override {
    const ULONGLONG body = ChunkBodyBytesAvailable(file);
    CArchive ar(file, CArchive::load, 4096);
    DWORD n = 0;
    ar >> n;
    // A count the body cannot hold is damage: refuse it before allocating.
    if (n > 0x7FFFFFFFu || 4 + DataStoreRecordIO<T>::kBytes * n > body)
      AfxThrowArchiveException(CArchiveException::endOfFile);
    if (m_Store) {
      const int32_t count = static_cast<int32_t>(n);
      if (count != m_Store->capacity) m_Store->Reserve(count, false, true, nullptr);
      m_Store->count = count;
      for (int32_t i = 0; i < count; ++i) DataStoreRecordIO<T>::Read(ar, (*m_Store)[i]);
    }
    ar.Close();
  }

 private:
  DataStore<T>* m_Store;
  DWORD m_Id;
};
