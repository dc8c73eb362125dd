#include "platform/mfc/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/FilePath.h"

CFile::CFile() = default;

CFile::CFile(const char* fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() {
  if (m_hFile >= 0) ::close(m_hFile);
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
  if (IsOpen()) Abort();
  SetFilePath(fileName);
  auto fail = [&](int err) {
    if (error) *error = CFileException(CFileException::ErrnoToException(err), err, fileName);
    return FALSE;
  };
  if (!fileName || !*fileName) return fail(ENOENT);

  int flags = O_CLOEXEC;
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
  return TRUE;
}

void CFile::ThrowErrno(int err) const { CFileException::ThrowErrno(err, m_strFileName); }

// Moves all `count` bytes unless the system reports the end (0 bytes);
// interrupted calls are retried.
template <typename Call>
UINT CFile::Transfer(Call call, UINT count) {
  if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  UINT done = 0;
  while (done < count) {
    ssize_t n = call(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

UINT CFile::Read(void* buffer, UINT count) {
  BYTE* p = static_cast<BYTE*>(buffer);
  return Transfer([&](UINT done) { return ::read(m_hFile, p + done, count - done); }, count);
}

void CFile::Write(const void* buffer, UINT count) {
  const BYTE* p = static_cast<const BYTE*>(buffer);
  if (Transfer([&](UINT done) { return ::write(m_hFile, p + done, count - done); }, count) != count)
    AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
  if (whence < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const {
  if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
  if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  struct stat st;
  if (fstat(m_hFile, &st) != 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength) {
  if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  if (::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0) ThrowErrno(errno);
}

// Writes go straight to the system, so there is nothing of ours to push out.
void CFile::Flush() {}

void CFile::Close() {
  if (m_hFile < 0) return;
  int fd = m_hFile;
  m_hFile = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() {
  if (m_hFile >= 0) ::close(m_hFile);
  m_hFile = -1;
}

CString CFile::GetFileName() const {
  const std::string& path = m_strFileName.str();
  size_t slash = path.find_last_of("/\\");
  return CString(slash == std::string::npos ? path : path.substr(slash + 1));
}
