#include "foundation/CChunker.h"

#include "platform/mfc/CException.h"

namespace {

constexpr DWORD kHeaderSize = 16;

void PutU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

DWORD GetU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

void ReadExact(CFile* file, BYTE* buffer, UINT count) {
  if (file->Read(buffer, count) != count) AfxThrowArchiveException(CArchiveException::endOfFile);
}

// A header that cannot describe a chunk: sizes below the header or a child
// offset outside the chunk. Such input would make the walk loop or go astray.
void CheckSizes(DWORD totalSize, DWORD childOffset) {
  if (totalSize < kHeaderSize || childOffset < kHeaderSize || childOffset > totalSize)
    AfxThrowArchiveException(CArchiveException::badSchema);
}

}  // namespace

CChunker::~CChunker() = default;

void CChunker::SaveChildren(CFile*) {}

CChunker* CChunker::CreateChild(DWORD, DWORD) { return nullptr; }

void CChunker::PostLoad() {}

void CChunker::WriteChunk(CFile* file) {
  ChunkWriteScope scope(file, ChunkId(), ChunkVersion());
  Save(file);
  scope.BeginChildren();
  SaveChildren(file);
  scope.Close();
}

void CChunker::ReadChunk(CFile* file) {
  const ULONGLONG start = file->GetPosition();
  BYTE header[kHeaderSize];
  ReadExact(file, header, kHeaderSize);
  const DWORD totalSize = GetU32(header + 8);
  const DWORD childOffset = GetU32(header + 12);
  CheckSizes(totalSize, childOffset);
  // The outermost chunk must fit in the stream; children are held to their
  // parent's end below.
  if (start + totalSize > file->GetLength()) AfxThrowArchiveException(CArchiveException::endOfFile);
  ReadAfterHeader(file, start, totalSize, childOffset);
}

void CChunker::ReadAfterHeader(CFile* file, ULONGLONG start, DWORD totalSize, DWORD childOffset) {
  Load(file);
  const ULONGLONG end = start + totalSize;
  // The body reader may have read less, or an archive may have read ahead.
  ULONGLONG pos = file->Seek(static_cast<LONGLONG>(start + childOffset), CFile::begin);
  while (pos < end) {
    // The child's header is read once here; a reader that knows the child
    // carries on from its body.
    if (end - pos < kHeaderSize) AfxThrowArchiveException(CArchiveException::badSchema);
    BYTE header[kHeaderSize];
    ReadExact(file, header, kHeaderSize);
    const DWORD id = GetU32(header);
    const DWORD version = GetU32(header + 4);
    const DWORD childSize = GetU32(header + 8);
    const DWORD childChildOffset = GetU32(header + 12);
    CheckSizes(childSize, childChildOffset);
    const ULONGLONG childEnd = pos + childSize;
    if (childEnd > end) AfxThrowArchiveException(CArchiveException::badSchema);
    if (CChunker* child = CreateChild(id, version)) {
      child->ReadAfterHeader(file, pos, childSize, childChildOffset);  // ends at childEnd
    } else {
      file->Seek(static_cast<LONGLONG>(childEnd), CFile::begin);
    }
    pos = childEnd;
  }
  // The loop stands at the end already unless the body reached past it.
  if (pos != end) file->Seek(static_cast<LONGLONG>(end), CFile::begin);
  PostLoad();
}

void PeekChunkHeader(CFile* file, DWORD& id, DWORD& version, ULONGLONG& end) {
  const ULONGLONG start = file->GetPosition();
  BYTE header[12];
  const UINT got = file->Read(header, sizeof header);
  file->Seek(static_cast<LONGLONG>(start), CFile::begin);
  if (got != sizeof header) AfxThrowArchiveException(CArchiveException::endOfFile);
  id = GetU32(header);
  version = GetU32(header + 4);
  end = start + GetU32(header + 8);
}

ChunkWriteScope::ChunkWriteScope(CFile* file, DWORD id, DWORD version) : m_file(file) {
  m_start = file->GetPosition();
  // Id and version, then zeros where the sizes are patched in.
  BYTE header[kHeaderSize] = {};
  PutU32(header, id);
  PutU32(header + 4, version);
  file->Write(header, kHeaderSize);
}

ChunkWriteScope::~ChunkWriteScope() {
  if (m_closed) return;
  try {
    Patch();
  } catch (...) {
    // Left early by an exception that is already on its way to the caller.
  }
}

void ChunkWriteScope::BeginChildren() {
  m_childrenStart = m_file->GetPosition();
  m_childrenStarted = true;
}

void ChunkWriteScope::Close() {
  m_closed = true;
  Patch();
}

void ChunkWriteScope::Patch() {
  const ULONGLONG end = m_file->GetPosition();
  const ULONGLONG childrenStart = m_childrenStarted ? m_childrenStart : end;
  // Offsets are 32-bit: only the low bits of the positions count.
  BYTE sizes[8];
  PutU32(sizes, static_cast<DWORD>(end - m_start));
  PutU32(sizes + 4, static_cast<DWORD>(childrenStart - m_start));
  m_file->Seek(static_cast<LONGLONG>(m_start + 8), CFile::begin);
  m_file->Write(sizes, sizeof sizes);
  m_file->Seek(static_cast<LONGLONG>(end), CFile::begin);
}
