/*
 * Finds how many bytes a chunk body may take by stepping back to the header's last field and then
 * restoring the position, so the caller can read on from the body's start.
 */
#include "curves/ChunkBody.h"

#include <algorithm>

ULONGLONG ChunkBodyBytesAvailable(CFile* file) {
  const ULONGLONG pos = file->GetPosition();
  const ULONGLONG length = file->GetLength();
  const ULONGLONG rest = length > pos ? length - pos : 0;
  if (pos < 16) return rest;
  // The header's child offset (its last field) is 16 + the body length.
  BYTE field[4] = {};
  file->Seek(static_cast<LONGLONG>(pos - 4), CFile::begin);
  const UINT got = file->Read(field, 4);
  file->Seek(static_cast<LONGLONG>(pos), CFile::begin);
  if (got != 4) return rest;
  const DWORD childOffset = static_cast<DWORD>(field[0]) | static_cast<DWORD>(field[1]) << 8 |
                            static_cast<DWORD>(field[2]) << 16 | static_cast<DWORD>(field[3]) << 24;
  // An offset of 80 gives 64 bytes; one below 16 gives 0 instead of wrapping round.
  const ULONGLONG body = childOffset >= 16 ? childOffset - 16u : 0u;
  return std::min(body, rest);
}
