// Reads the input as one chunk tree. The test classes read their bodies
// through an archive in a way chosen by the chunk id, accept children whose
// id ends in binary 00, 01 or 10 and skip the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/CChunker.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CString.h"

namespace {

class FuzzChunk : public CChunker {
 public:
  FuzzChunk(DWORD id, DWORD version) : m_id(id), m_version(version) {}

  DWORD ChunkId() const override { return m_id; }
  DWORD ChunkVersion() const override { return m_version; }
  void Save(CFile*) override {}

  void Load(CFile* file) override {
    CArchive ar(file, CArchive::load);
    switch (m_id & 3) {
      case 0:
        break;  // no body
      case 1: {
        BYTE count = 0;
        ar >> count;
        BYTE bytes[255];
        ar.Read(bytes, count);
        break;
      }
      case 2: {
        CString text;
        ar >> text;
        break;
      }
      default: {
        DWORD number = 0;
        float value = 0;
        double wide = 0;
        ar >> number >> value >> wide;
        break;
      }
    }
    ar.Close();
  }

  CChunker* CreateChild(DWORD id, DWORD version) override {
    if ((id & 3) == 3) return nullptr;
    m_children.push_back(std::make_unique<FuzzChunk>(id, version));
    return m_children.back().get();
  }

  void PostLoad() override { m_loaded = true; }

  bool AllLoaded() const {
    if (!m_loaded) return false;
    for (const auto& c : m_children)
      if (!c->AllLoaded()) return false;
    return true;
  }

 private:
  DWORD m_id;
  DWORD m_version;
  bool m_loaded = false;
  std::vector<std::unique_ptr<FuzzChunk>> m_children;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  FuzzChunk root(0, 0);
  try {
    root.ReadChunk(&file);
  } catch (const CException&) {
    return 0;  // refused: fine
  }
  // A tree that was accepted must be complete and leave the stream at the
  // root chunk's end.
  const DWORD total = size >= 12 ? (DWORD)data[8] | (DWORD)data[9] << 8 | (DWORD)data[10] << 16 |
                                       (DWORD)data[11] << 24
                                 : 0;
  if (!root.AllLoaded() || file.GetPosition() != total) abort();
  return 0;
}
