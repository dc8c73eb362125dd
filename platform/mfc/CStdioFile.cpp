/*
 * Puts stdio buffering and line-end translation on top of CFile. Open has CFile open the
 * descriptor, wraps it in m_pStream and gives up m_hFile; from then on a non-null m_pStream marks
 * the file as open. Read and Write translate line ends in text mode, while Seek, GetPosition,
 * GetLength and SetLength count the bytes of the file itself, where "\r\n" takes two. Open reports
 * failure by returning FALSE; the constructor turns that into a throw.
 */
#include "platform/mfc/CStdioFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(const char* fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) throw error;
}

CStdioFile::~CStdioFile() {
  if (m_pStream) fclose(m_pStream);
}

BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
  if (IsOpen()) Abort();
  // The descriptor is opened as CFile does (same paths, same causes), then
  // wrapped in a stream; the line-end translation is ours, so always "b".
  if (!CFile::Open(fileName, openFlags & ~static_cast<UINT>(typeText | typeBinary), error)) return FALSE;
  // fdopen does not truncate, even for "wb", so the content stays as CFile::Open left it.
  const char* mode = (openFlags & 3) == modeRead ? "rb" : (openFlags & 3) == modeWrite ? "wb" : "r+b";
  m_pStream = fdopen(m_hFile, mode);
  if (!m_pStream) {
    // Saved first, because the clean-up in Abort may change errno.
    int err = errno;
    CFile::Abort();
    if (error) *error = CFileException(CFileException::ErrnoToException(err), err, fileName);
    return FALSE;
  }
  m_hFile = -1;  // the stream owns the descriptor now
  m_bText = !(openFlags & typeBinary);
  return TRUE;
}

BOOL CStdioFile::ReadString(CString& line) {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  std::string text;
  int c;
  // Tells an empty line (TRUE, empty text) from the end of the file (FALSE). A last line without
  // '\n' still counts as a line.
  bool any = false;
  while ((c = getc(m_pStream)) != EOF) {
    any = true;
    if (c == '\n') break;
    text += static_cast<char>(c);
  }
  if (c == EOF && ferror(m_pStream)) ThrowErrno(errno ? errno : EIO);
  if (c == '\n' && !text.empty() && text.back() == '\r') text.pop_back();
  line = std::move(text);
  return any ? TRUE : FALSE;
}

void CStdioFile::WriteString(const char* text) {
  if (text) Write(text, static_cast<UINT>(strlen(text)));
}

void CStdioFile::WriteRaw(const void* buffer, size_t count) {
  if (count && fwrite(buffer, 1, count, m_pStream) != count) ThrowErrno(errno ? errno : EIO);
}

// In text mode count is the number of characters after translation: "a\r\nb" read with count 3
// yields "a\nb" and consumes four bytes.
UINT CStdioFile::Read(void* buffer, UINT count) {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  char* out = static_cast<char*>(buffer);
  if (!m_bText) {
    size_t n = fread(out, 1, count, m_pStream);
    if (n < count && ferror(m_pStream)) ThrowErrno(errno ? errno : EIO);
    return static_cast<UINT>(n);
  }
  // Text mode: "\r\n" reads as "\n".
  UINT done = 0;
  while (done < count) {
    int c = getc(m_pStream);
    if (c == EOF) break;
    if (c == '\r') {
      // One character of look-ahead: a '\r' not followed by '\n' is kept, and the character after
      // it goes back to the stream.
      int next = getc(m_pStream);
      if (next == '\n') c = '\n';
      else if (next != EOF) ungetc(next, m_pStream);
    }
    out[done++] = static_cast<char>(c);
  }
  if (ferror(m_pStream)) ThrowErrno(errno ? errno : EIO);
  return done;
}

// Text mode sends the runs between line ends unchanged and "\r\n" for each '\n'. A '\r' already in
// the buffer is not special, so "\r\n" goes out as "\r\r\n".
void CStdioFile::Write(const void* buffer, UINT count) {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  if (!m_bText) return WriteRaw(buffer, count);
  const char* p = static_cast<const char*>(buffer);
  const char* end = p + count;
  while (p < end) {
    const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!nl) {
      WriteRaw(p, static_cast<size_t>(end - p));
      break;
    }
    WriteRaw(p, static_cast<size_t>(nl - p));
    WriteRaw("\r\n", 2);
    p = nl + 1;
  }
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
  if (whence < 0 || fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0)
    AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return GetPosition();
}

ULONGLONG CStdioFile::GetPosition() const {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  off_t pos = ftello(m_pStream);
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::GetLength() const {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  // Bytes still in the stream buffer are unknown to fstat until they are flushed.
  fflush(m_pStream);
  struct stat st;
  if (fstat(fileno(m_pStream), &st) != 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(st.st_size);
}

void CStdioFile::SetLength(ULONGLONG newLength) {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  // Flushed first, or buffered bytes could be written after the cut and lengthen the file again.
  if (fflush(m_pStream) != 0 || ftruncate(fileno(m_pStream), static_cast<off_t>(newLength)) != 0)
    ThrowErrno(errno);
}

void CStdioFile::Flush() {
  if (m_pStream && fflush(m_pStream) != 0) ThrowErrno(errno);
}

void CStdioFile::Close() {
  if (!m_pStream) return;
  FILE* f = m_pStream;
  // Cleared before fclose, which ends the stream even when it fails; after a throw the destructor
  // must not close it again.
  m_pStream = nullptr;
  if (fclose(f) != 0) ThrowErrno(errno);
}

void CStdioFile::Abort() {
  if (m_pStream) fclose(m_pStream);
  m_pStream = nullptr;
  CFile::Abort();
}
