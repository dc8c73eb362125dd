// The load side of both archive kinds. The first input byte says how many of
// the following bytes are operations; the bytes after them are the stored
// data. Each operation byte picks a read (low four bits) and a parameter
// (high four bits).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/SArc.h"
#include "fuzz/FuzzInput.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CString.h"

namespace {

void RunArchive(const std::vector<uint8_t>& ops, std::vector<BYTE>& stored) {
  CMemFile file(stored.data(), static_cast<UINT>(stored.size()));
  // Small buffers make the values straddle refills.
  const int bufSize = ops.empty() ? 4096 : 16 << (ops[0] >> 4 & 7);
  CArchive ar(&file, CArchive::load, bufSize);
  try {
    for (uint8_t op : ops) {
      const unsigned param = op >> 4;
      switch (op & 15) {
        case 0: { BYTE v; ar >> v; break; }
        case 1: { char v; ar >> v; break; }
        case 2: { bool v; ar >> v; break; }
        case 3: { short v; ar >> v; break; }
        case 4: { WORD v; ar >> v; break; }
        case 5: { int v; ar >> v; break; }
        case 6: { unsigned v; ar >> v; break; }
        case 7: { long long v; ar >> v; break; }
        case 8: { unsigned long long v; ar >> v; break; }
        case 9: { float v; ar >> v; break; }
        case 10: { double v; ar >> v; break; }
        case 11: { CString v; ar >> v; break; }
        case 12: {
          CString line;
          ar.ReadString(line);
          break;
        }
        case 13: {
          BYTE buffer[4096];
          const UINT want = param * param * 16;
          if (ar.Read(buffer, want) > want) abort();
          break;
        }
        case 14: { signed char v; ar >> v; break; }
        default: { long v; ar >> v; break; }
      }
    }
    ar.Close();
  } catch (const CException&) {
    ar.Abort();
  }
}

// Reads through one SArc; in memory mode no transfer may go past the block.
void RunSArc(SArc& arc, const std::vector<uint8_t>& ops, int64_t limit) {
  std::vector<void*> pointers;
  for (uint8_t op : ops) {
    const unsigned param = op >> 4;
    switch (op & 7) {
      case 0: { uint8_t v = 0; arc.TransferValue(v); break; }
      case 1: { uint32_t v = 0; arc.TransferValue(v); break; }
      case 2: { double v = 0; arc.TransferValue(v); break; }
      case 3: { float v[4] = {}; arc.TransferValue(v); break; }
      case 4: { bool v = false; arc.TransferBool(v); break; }
      case 5: {
        std::string text;
        arc.TransferString(text);
        if (text.size() > static_cast<size_t>(SArc::kMaxString)) abort();
        break;
      }
      case 6: {
        arc.TransferObjectId(&pointers);  // any stable address will do
        void* p = nullptr;
        arc.TransferPointer(p, false);
        pointers.push_back(p);
        break;
      }
      default: {
        uint8_t block[16 * 15];
        arc.Transfer(block, 1 + param % 4, param);
        break;
      }
    }
    if (limit >= 0 && arc.Tell() > limit) abort();
  }
  for (void*& p : pointers) arc.TransferPointer(p, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t opCount = std::min<size_t>(data[0], size - 1);
  const std::vector<uint8_t> ops(data + 1, data + 1 + opCount);
  std::vector<BYTE> stored(data + 1 + opCount, data + size);

  RunArchive(ops, stored);

  {
    SArc arc(true, stored.data(), static_cast<int32_t>(stored.size()));
    RunSArc(arc, ops, static_cast<int64_t>(stored.size()));
  }
  const std::string path = fuzz::WriteInput("data.arc", stored.data(), stored.size());
  SArc arc(true, path.c_str(), 0);
  if (!arc.File()) abort();
  RunSArc(arc, ops, -1);
  return 0;
}
