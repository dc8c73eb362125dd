// MFC-style binary file over a POSIX descriptor. Every path goes through
// NativePath, so Windows-style names open here. Failures throw CFileException
// by value. Reads and writes go through one 64 KiB window so that the many
// small transfers and seeks of chunked files do not each become a system call;
// what other code sees (positions, lengths, file contents after Flush, Close
// or destruction) is the same as for direct calls.
#pragma once
#include <vector>

#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"
#include "platform/win32/win32.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens or throws CFileException.
  CFile(const char* fileName, UINT openFlags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE on failure; `error` (optional) receives the cause and file name.
  virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);

  // Returns the bytes read; fewer than asked only at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // Returns the new position. A position before the start throws badSeek.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG newLength);
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();

  virtual CString GetFilePath() const { return m_strFileName; }
  virtual CString GetFileName() const;
  virtual BOOL IsOpen() const { return m_hFile >= 0; }

 protected:
  void SetFilePath(const char* fileName) { m_strFileName = fileName ? fileName : ""; }
  [[noreturn]] void ThrowErrno(int err) const;
  void CheckOpen() const;
  // Writes the window's changed bytes to the file.
  void FlushWindow();
  // Forgets the window (after its bytes were written).
  void DropWindow();
  // pread/pwrite of exactly `count` bytes unless the file ends first.
  UINT ReadAt(BYTE* buffer, UINT count, ULONGLONG at);
  void WriteAt(const BYTE* buffer, size_t count, ULONGLONG at);

  int m_hFile = -1;
  CString m_strFileName;

 private:
  static constexpr size_t kWindowSize = 64 * 1024;
  std::vector<BYTE> m_window;   // holds the file's bytes [m_windowStart, m_windowStart + m_windowLen)
  ULONGLONG m_windowStart = 0;
  size_t m_windowLen = 0;
  size_t m_dirtyLo = 0, m_dirtyHi = 0;  // changed bytes of the window; empty when lo == hi
  ULONGLONG m_pos = 0;
  bool m_canWrite = false;
};
