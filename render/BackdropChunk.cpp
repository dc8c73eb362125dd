/*
 * Writes the 3D locate targets and the backdrop records into a model file chunk and brings them
 * back in two phases. Load parses into one static staging area, and EndBackdropRead later moves
 * the result into the live target table and the Misc list. The calls for one file therefore run
 * BeginBackdropRead, Load by way of the chunker, then EndBackdropRead. ForgetBackdropsUnlessRead
 * comes last, since it relies on the flag that EndBackdropRead sets.
 */
#include "render/BackdropChunk.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/CTextureLibrary.h"
#include "exchange/CMisc.h"
#include "foundation/ArchiveVec.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "render/CBackdrop.h"
#include "render/CRecentPaths.h"
#include "render/LocateTargets.h"

namespace {

// The smallest record: an empty name's length byte and the fixed fields.
constexpr ULONGLONG kMinRecordBytes = 1 + CBackdrop::kRecordBytes;
// Remembered-path slot whose default file stands in for a missing picture.
constexpr int kBackdropPathSlot = 4;

struct SStagedBackdrops {
  bool read = false;       // a chunk was read from the current file
  // Clear leaves this flag alone, because ForgetBackdropsUnlessRead asks for it after
  // EndBackdropRead has already emptied the staging.
  bool lastHadChunk = false;  // the last good file carried one
  CVec3 targets[kLocateTargetCount];
  std::vector<std::unique_ptr<CBackdrop>> backdrops;
  std::vector<std::string> names;

  void Clear() {
    read = false;
    backdrops.clear();
    names.clear();
  }
};

SStagedBackdrops& Staged() {
  static SStagedBackdrops staged;
  return staged;
}

CBackdropChunker& Chunker() {
  static CBackdropChunker chunker;
  return chunker;
}

}  // namespace

void CBackdropChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  const CVec3* targets = LocateTargets3D();
  ar << static_cast<DWORD>(kLocateTargetCount);
  for (int i = 0; i < kLocateTargetCount; ++i) ArchiveWriteVec3(ar, targets[i]);
  CMisc* misc = GetMisc();
  // Without a Misc object a count of 0 is still written, because Load expects a second count in
  // the chunk.
  const std::vector<CBackdrop*> none;
  const std::vector<CBackdrop*>& list = misc ? misc->GetBackdrops() : none;
  ar << static_cast<DWORD>(list.size());
  for (const CBackdrop* b : list) b->SaveRecord(ar);
  ar.Close();
}

void CBackdropChunker::Load(CFile* file) {
  const ULONGLONG start = file->GetPosition();
  const ULONGLONG length = file->GetLength();
  ULONGLONG left = length > start ? length - start : 0;
  SStagedBackdrops& staged = Staged();
  staged.Clear();

  CArchive ar(file, CArchive::load);
  DWORD count = 0;
  ar >> count;
  if (count > static_cast<DWORD>(kLocateTargetCount)) throw CArchiveException(CArchiveException::badSchema);
  // Targets the chunk does not list keep their values.
  const CVec3* current = LocateTargets3D();
  for (int i = 0; i < kLocateTargetCount; ++i) staged.targets[i] = current[i];
  for (DWORD i = 0; i < count; ++i) {
    CVec3& t = staged.targets[i];
    ArchiveReadVec3(ar, t);
    // A target that is not a number is taken as unset.
    if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) t = CVec3(kUnsetTarget, kUnsetTarget, kUnsetTarget);
  }
  // The first count takes 4 bytes and a target 12, so two targets use 28. The min stops the
  // unsigned subtraction from wrapping round to a huge remainder.
  left -= std::min<ULONGLONG>(left, 4 + 12ull * count);

  DWORD n = 0;
  ar >> n;
  left -= std::min<ULONGLONG>(left, 4);
  // The product is 64 bits wide, so a huge count cannot wrap past the test. A count within the
  // limit is still refused when the rest of the file is too short for that many of the smallest
  // records.
  if (n > kMaxBackdrops || n * kMinRecordBytes > left) throw CArchiveException(CArchiveException::badSchema);
  staged.backdrops.reserve(n);
  staged.names.reserve(n);
  for (DWORD i = 0; i < n; ++i) {
    auto b = std::make_unique<CBackdrop>();
    std::string name;
    b->LoadRecord(ar, name);
    staged.backdrops.push_back(std::move(b));
    staged.names.push_back(std::move(name));
  }
  ar.Close();
  // Set only after the last record has parsed: an exception on the way leaves it false, and
  // EndBackdropRead then drops the partial staging.
  staged.read = true;
}

void SaveBackdrops(CFile* file) { Chunker().WriteChunk(file); }

CChunker* GetBackdropChunker(DWORD id, DWORD) { return id == kBackdropChunkId ? &Chunker() : nullptr; }

void BeginBackdropRead() { Staged().Clear(); }

void EndBackdropRead(bool fileOk) {
  SStagedBackdrops& staged = Staged();
  // A failed file leaves the answer of the last good one standing.
  if (fileOk) staged.lastHadChunk = staged.read;
  if (!fileOk || !staged.read) {
    staged.Clear();
    return;
  }
  CVec3* targets = LocateTargets3D();
  for (int i = 0; i < kLocateTargetCount; ++i) targets[i] = staged.targets[i];
  if (CMisc* misc = GetMisc()) {
    misc->DeleteBackdrops();
    const std::string fallback = GetDefaultPath(kBackdropPathSlot);
    for (size_t i = 0; i < staged.backdrops.size(); ++i) {
      // The list holds raw pointers and becomes the owner, so the staging must let go before its
      // Clear would delete the backdrop.
      CBackdrop* b = staged.backdrops[i].release();
      b->textureSlot = GetTextureLibrary().Load(staged.names[i], fallback);
      misc->GetBackdrops().push_back(b);
    }
  }
  staged.Clear();
}

void ForgetBackdropsUnlessRead() {
  if (!Staged().lastHadChunk) ClearBackdrops();
}

void ClearBackdrops() {
  if (CMisc* misc = GetMisc()) misc->DeleteBackdrops();
  ResetTargets3D();
}
