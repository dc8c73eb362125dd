// Chunked persistence. Every persistent object is stored as a chunk: a 16-byte
// header (u32 id, u32 version, u32 total size, u32 child offset, all
// little-endian, sizes counted from the header's first byte), the body the
// object writes itself, then its children as complete chunks. Readers skip by
// size the children they do not know, so older readers open newer files.
#pragma once
#include "platform/mfc/CFile.h"
#include "platform/win32/win32.h"

class CChunker {
 public:
  virtual ~CChunker();

  virtual DWORD ChunkId() const = 0;
  virtual DWORD ChunkVersion() const = 0;
  // Writes the body at the current position (may write nothing).
  virtual void Save(CFile* file) = 0;
  // Reads the body; reading less than was written does no harm.
  virtual void Load(CFile* file) = 0;
  // Writes each child with WriteChunk, in the order the reader is to meet them.
  virtual void SaveChildren(CFile* file);
  // The object (owned by this one) that reads a child with this id and
  // version, or null to skip the child.
  virtual CChunker* CreateChild(DWORD id, DWORD version);
  // Called once the body and all children have been read.
  virtual void PostLoad();

  // Writes this object as one chunk at the current position and leaves the
  // position at its end.
  void WriteChunk(CFile* file);
  // Reads one chunk at the current position into this object and leaves the
  // position at its end. Damaged input (a header or body cut short, a size
  // below the header, a child reaching beyond its parent or the stream)
  // throws CArchiveException (endOfFile or badSchema) before PostLoad runs.
  void ReadChunk(CFile* file);

 private:
  void ReadAfterHeader(CFile* file, ULONGLONG start, DWORD totalSize, DWORD childOffset);
};

// Reads the id, version and total size of the chunk at the current position,
// sets `end` to that position plus the total size and seeks back. Throws
// CArchiveException endOfFile when fewer than 12 bytes remain.
void PeekChunkHeader(CFile* file, DWORD& id, DWORD& version, ULONGLONG& end);

// Writes a chunk header on construction and back-patches its total size and
// child offset. Close() patches and reports errors; when the scope is left
// early (Save or SaveChildren threw) the destructor patches with the position
// reached so far, and the exception goes on to the caller.
class ChunkWriteScope {
 public:
  ChunkWriteScope(CFile* file, DWORD id, DWORD version);
  ~ChunkWriteScope();
  ChunkWriteScope(const ChunkWriteScope&) = delete;
  ChunkWriteScope& operator=(const ChunkWriteScope&) = delete;

  // Marks the current position as the start of the children.
  void BeginChildren();
  // Back-patches the header and leaves the position at the chunk's end.
  void Close();

 private:
  void Patch();

  CFile* m_file;
  ULONGLONG m_start;
  ULONGLONG m_childrenStart = 0;
  bool m_childrenStarted = false;
  bool m_closed = false;
};
