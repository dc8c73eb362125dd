/*
 * Keeps its own file position and moves bytes between callers and a descriptor with pread and
 * pwrite, so the kernel's file offset plays no part. Small transfers are copied through one window
 * of cached file bytes, part of which may be changed but not yet written. Code that reloads or
 * moves the window must call FlushWindow first, or those changes are lost. Seek leaves the window
 * alone, so a write error can surface later, in Read, Write, SetLength, Flush or Close.
 */
#include "platform/mfc/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/win32/FilePath.h"

CFile::CFile() = default;

// When this throws, the destructor does not run; nothing leaks because a failed Open leaves no
// descriptor behind.
CFile::CFile(const char* fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() {
  if (m_hFile >= 0) {
    try {
      FlushWindow();
    } catch (const CException&) {
      // A destructor cannot report it; Close() is the place that does.
    }
    ::close(m_hFile);
  }
}

// Starts by closing a file that is still open, through Abort, which swallows its write errors;
// call Close first to see them. The path is stored before any check, so it is set even when
// opening fails.
BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
  if (IsOpen()) Abort();
  SetFilePath(fileName);
  auto fail = [&](int err) {
    if (error) *error = CFileException(CFileException::ErrnoToException(err), err, fileName);
    return FALSE;
  };
  if (!fileName || !*fileName) return fail(ENOENT);

  // Child programs started with exec do not inherit the descriptor, whether or not modeNoInherit
  // is given.
  int flags = O_CLOEXEC;
  // The low two bits hold the access mode; the value 3 names no mode and is refused with EINVAL.
  switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: return fail(EINVAL);
  }
  if (openFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
  }

  int fd = ::open(NativePath(fileName).c_str(), flags, 0666);
  if (fd < 0) return fail(errno);
  // Windows refuses to open a folder as a file; so do we.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(EACCES);
  }
  m_hFile = fd;
  m_canWrite = (openFlags & 3) != modeRead;
  m_pos = 0;
  m_windowStart = 0;
  m_windowLen = 0;
  // Only a successful open reaches these resets, which keep the previous file's cached bytes from
  // being taken for this one's.
  m_dirtyLo = m_dirtyHi = 0;
  return TRUE;
}

void CFile::ThrowErrno(int err) const { CFileException::ThrowErrno(err, m_strFileName); }

void CFile::CheckOpen() const {
  if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
}

// Loops because pread may return less than asked before the end of the file. A return of 0 means
// the end, and an interrupted call is repeated.
UINT CFile::ReadAt(BYTE* buffer, UINT count, ULONGLONG at) {
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::pread(m_hFile, buffer + done, count - done, static_cast<off_t>(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::WriteAt(const BYTE* buffer, size_t count, ULONGLONG at) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(m_hFile, buffer + done, count - done, static_cast<off_t>(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    // Without this check a pwrite that makes no progress would loop forever.
    if (n == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
    done += static_cast<size_t>(n);
  }
}

void CFile::FlushWindow() {
  if (m_dirtyLo >= m_dirtyHi) return;
  // The range is cleared before writing, so after a failure the destructor or Close does not try
  // the same bytes again.
  const size_t lo = m_dirtyLo, hi = m_dirtyHi;
  m_dirtyLo = m_dirtyHi = 0;
  WriteAt(m_window.data() + lo, hi - lo, m_windowStart + lo);
}

// Changed bytes not yet flushed are discarded here. The empty window starts at m_pos, where the
// next Write can extend it without reading the file first.
void CFile::DropWindow() {
  m_windowStart = m_pos;
  m_windowLen = 0;
  m_dirtyLo = m_dirtyHi = 0;
}

UINT CFile::Read(void* buffer, UINT count) {
  CheckOpen();
  BYTE* p = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    // Serve what the window holds, then go round again. With a window of 100 bytes from 0 and
    // m_pos 90, a read of 30 takes 10 here and looks for the other 20 after a reload.
    if (m_pos >= m_windowStart && m_pos < m_windowStart + m_windowLen) {
      const size_t offset = static_cast<size_t>(m_pos - m_windowStart);
      const UINT n = static_cast<UINT>(std::min<size_t>(count - done, m_windowLen - offset));
      std::memcpy(p + done, m_window.data() + offset, n);
      m_pos += n;
      done += n;
      continue;
    }
    // The reload reads from the file, so changed bytes must be there before it.
    FlushWindow();
    const UINT rest = count - done;
    if (rest >= kWindowSize) {
      // Large reads go straight to the caller's memory.
      DropWindow();
      const UINT got = ReadAt(p + done, rest, m_pos);
      m_pos += got;
      done += got;
      // ReadAt has already gone on to the full count or the end of the file, so another round
      // could add nothing.
      break;
    }
    if (m_window.size() < kWindowSize) m_window.resize(kWindowSize);
    m_windowStart = m_pos;
    m_windowLen = ReadAt(m_window.data(), static_cast<UINT>(kWindowSize), m_pos);
    if (m_windowLen == 0) break;  // end of file
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  CheckOpen();
  // Refused at once, as the system would, not later when the window is written.
  if (!m_canWrite) ThrowErrno(EBADF);
  const BYTE* p = static_cast<const BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    // Bytes may land anywhere in the window or extend it at its end.
    if (m_pos >= m_windowStart && m_pos <= m_windowStart + m_windowLen &&
        m_pos < m_windowStart + kWindowSize) {
      if (m_window.size() < kWindowSize) m_window.resize(kWindowSize);
      const size_t offset = static_cast<size_t>(m_pos - m_windowStart);
      const UINT n = static_cast<UINT>(std::min<size_t>(count - done, kWindowSize - offset));
      std::memcpy(m_window.data() + offset, p + done, n);
      // One range covers all changes. Writes at 0-10 and 50-60 give 0-60; the bytes between are
      // valid window contents, so writing them back does no harm.
      if (m_dirtyLo >= m_dirtyHi) {
        m_dirtyLo = offset;
        m_dirtyHi = offset + n;
      } else {
        m_dirtyLo = std::min(m_dirtyLo, offset);
        m_dirtyHi = std::max(m_dirtyHi, offset + n);
      }
      m_windowLen = std::max(m_windowLen, offset + n);
      m_pos += n;
      done += n;
      continue;
    }
    FlushWindow();
    const UINT rest = count - done;
    if (rest >= kWindowSize) {
      WriteAt(p + done, rest, m_pos);
      m_pos += rest;
      // Dropped after m_pos has moved, so the window starts behind the new data and no longer
      // holds older copies of the bytes just overwritten.
      DropWindow();
      break;
    }
    DropWindow();
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  CheckOpen();
  LONGLONG base;
  switch (from) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_pos); break;
    case end: base = static_cast<LONGLONG>(GetLength()); break;
    default: AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  }
  const LONGLONG target = base + offset;
  if (target < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  // The position may lie past the end of the file; the length does not change until something is
  // written there.
  m_pos = static_cast<ULONGLONG>(target);
  return m_pos;
}

ULONGLONG CFile::GetPosition() const {
  CheckOpen();
  return m_pos;
}

ULONGLONG CFile::GetLength() const {
  CheckOpen();
  struct stat st;
  if (fstat(m_hFile, &st) != 0) ThrowErrno(errno);
  // Bytes still waiting in the window count too.
  const ULONGLONG windowEnd = m_windowStart + m_windowLen;
  return std::max<ULONGLONG>(static_cast<ULONGLONG>(st.st_size), m_dirtyLo < m_dirtyHi ? windowEnd : 0);
}

void CFile::SetLength(ULONGLONG newLength) {
  CheckOpen();
  FlushWindow();
  // Cached bytes might lie beyond the new end, so they are forgotten. The position stays where it
  // was, even past that end.
  DropWindow();
  if (::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0) ThrowErrno(errno);
}

void CFile::Flush() {
  CheckOpen();
  FlushWindow();
}

// Closing twice is harmless. The handle is reset before any throw, so the destructor cannot close
// the same descriptor number again.
void CFile::Close() {
  if (m_hFile < 0) return;
  int fd = m_hFile;
  try {
    FlushWindow();
  } catch (const CException&) {
    m_hFile = -1;
    ::close(fd);
    throw;
  }
  m_hFile = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() {
  if (m_hFile >= 0) {
    try {
      FlushWindow();
    } catch (const CException&) {
      // Abort never throws.
    }
    ::close(m_hFile);
  }
  m_hFile = -1;
}

// Splits at either kind of slash: "a\b/c.vrl" gives "c.vrl", and a path ending in a slash gives an
// empty name.
CString CFile::GetFileName() const {
  const std::string& path = m_strFileName.str();
  size_t slash = path.find_last_of("/\\");
  return CString(slash == std::string::npos ? path : path.substr(slash + 1));
}
