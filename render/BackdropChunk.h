// The backdrop chunk of the model file: the 3D locate targets and every
// backdrop of the "Misc" list, written as the root's last child. Reading is
// staged: what the chunk holds replaces the list only once the whole model
// file has been read, so a damaged file keeps the backdrops as they were.
#pragma once
#include <cstddef>

#include "foundation/CChunker.h"

constexpr DWORD kBackdropChunkId = 0x77770001;
// The most backdrops the list holds (one texture slot each at most).
constexpr size_t kMaxBackdrops = 100;

class CBackdropChunker : public CChunker {
 public:
  DWORD ChunkId() const override { return kBackdropChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  // Throws CArchiveException (badSchema) for more 3D targets or backdrops
  // than the tables hold, before anything is allocated.
  void Load(CFile* file) override;
};

// Writes the backdrop chunk at the file's position.
void SaveBackdrops(CFile* file);
// The reader of the backdrop chunk for its id, else none.
CChunker* GetBackdropChunker(DWORD id, DWORD version);

// Around the read of one model file: Begin forgets an earlier staging; End
// puts a chunk read from a good file in place (list and 3D targets) and
// drops it otherwise.
void BeginBackdropRead();
void EndBackdropRead(bool fileOk);
// A file opened in place of the scene that carried no backdrop chunk leaves
// no backdrops and no 3D targets behind (a merge keeps them).
void ForgetBackdropsUnlessRead();
// Deletes every backdrop and unsets every 3D target.
void ClearBackdrops();
