/*
 * Keeps a stream in one block of memory, with a position and a length that may be smaller than the
 * block. Write and SetLength enlarge the block through GrowFile, which may move it, so pointers
 * from GetData do not outlast them. m_bAutoDelete tells whether the block is ours to free or
 * belongs to the caller of Attach.
 */
#include "platform/mfc/CMemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes) { Attach(buffer, bufferSize, growBytes); }

CMemFile::~CMemFile() { FreeBuffer(); }

void CMemFile::FreeBuffer() {
  if (m_bAutoDelete) free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
}

// Frees or forgets the previous block first and puts the position back to 0. A null buffer gives
// an empty stream whatever size is passed.
void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes) {
  FreeBuffer();
  m_lpBuffer = buffer;
  m_nBufferSize = buffer ? bufferSize : 0;
  m_nFileSize = m_nBufferSize;
  m_nGrowBytes = growBytes;
  m_bAutoDelete = false;
}

// Read GetLength before calling this, as the size is reset here. A buffer that is still attached
// comes back as the caller's own pointer.
BYTE* CMemFile::Detach() {
  BYTE* p = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
  return p;
}

void CMemFile::GrowFile(ULONGLONG newSize) {
  if (newSize <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
  // The limit leaves room for the rounding and doubling below without overflow.
  if (newSize > std::numeric_limits<size_t>::max() / 4) throw std::bad_alloc();
  // Round up to the step, and at least double, so that many small writes
  // stay linear in time.
  ULONGLONG size = (newSize + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  // With a step of 1024, a first need of 1500 gives 2048; needing 2049 next rounds to 3072, but
  // doubling makes it 4096.
  size = std::max(size, m_nBufferSize * 2);
  BYTE* p;
  if (m_bAutoDelete) {
    p = static_cast<BYTE*>(realloc(m_lpBuffer, size));
    // A failed realloc leaves the old block valid, and m_lpBuffer still points to it.
    if (!p) throw std::bad_alloc();
  } else {
    // The caller's memory is never reallocated: move into our own.
    p = static_cast<BYTE*>(malloc(size));
    if (!p) throw std::bad_alloc();
    if (m_nFileSize) memcpy(p, m_lpBuffer, m_nFileSize);
    m_bAutoDelete = true;
  }
  m_lpBuffer = p;
  m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (count == 0 || m_nPosition >= m_nFileSize) return 0;
  UINT n = static_cast<UINT>(std::min<ULONGLONG>(count, m_nFileSize - m_nPosition));
  memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return n;
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  ULONGLONG end = m_nPosition + count;
  GrowFile(end);
  // Bytes skipped by a seek past the end read back as zeros.
  if (m_nPosition > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = end;
  m_nFileSize = std::max(m_nFileSize, end);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition)
                 : from == end ? static_cast<LONGLONG>(m_nFileSize) : -1;
  if (base < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  // Compared this way round so that the sum is not formed for an offset that leads before the
  // start. Positions past the end are allowed.
  if (offset < -base) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  m_nPosition = static_cast<ULONGLONG>(base + offset);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength) {
  if (newLength > m_nBufferSize) GrowFile(newLength);
  // Shrinking keeps the block, so bytes cut off earlier are cleared here instead of reappearing
  // when the stream grows again.
  if (newLength > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, newLength - m_nFileSize);
  m_nFileSize = newLength;
  // Cutting 100 bytes to 40 moves a position of 70 back to 40.
  m_nPosition = std::min(m_nPosition, newLength);
}

// Our own memory is freed and the contents are gone; take them with Detach or GetBytes first.
void CMemFile::Close() { FreeBuffer(); }

void CMemFile::Abort() { FreeBuffer(); }

std::vector<BYTE> CMemFile::GetBytes() const {
  return m_nFileSize ? std::vector<BYTE>(m_lpBuffer, m_lpBuffer + m_nFileSize) : std::vector<BYTE>();
}
