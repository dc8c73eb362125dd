// MFC-style buffered archive over a CFile. Values are little-endian with
// their natural widths; CString goes out with the ArchiveString length prefix.
// A load archive reads ahead into its buffer, so after Close the file position
// is wherever the read-ahead left it: callers reposition the file themselves.
#pragma once
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"
#include "platform/win32/win32.h"

class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

  CArchive(CFile* file, UINT mode, int bufSize = 4096, void* buf = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  CFile* GetFile() const { return m_pFile; }

  // Returns the bytes read; fewer than asked only at the end of the file.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Store: writes the buffer out. Load: nothing (read-ahead stays buffered).
  void Flush();
  void Close();
  // Closes without writing or throwing.
  void Abort();

  // A line without its end ("\r\n" or "\n"); FALSE at the end of the file.
  BOOL ReadString(CString& line);
  // Writes the characters as they are (no terminator, no prefix).
  void WriteString(const char* text);

  // The ArchiveString length prefix alone.
  void WriteStringLength(ULONGLONG length);

  CArchive& operator<<(BYTE v);
  CArchive& operator<<(char v);
  CArchive& operator<<(signed char v);
  CArchive& operator<<(bool v);
  CArchive& operator<<(short v);
  CArchive& operator<<(WORD v);
  CArchive& operator<<(int v);       // also LONG
  CArchive& operator<<(unsigned v);  // also DWORD
  CArchive& operator<<(long v);      // LONGLONG, 8 bytes
  CArchive& operator<<(unsigned long v);  // ULONGLONG, 8 bytes
  CArchive& operator<<(long long v);
  CArchive& operator<<(unsigned long long v);
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& v);
  // Without this a literal would bind to the bool overload.
  CArchive& operator<<(const char* v);

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(char& v);
  CArchive& operator>>(signed char& v);
  CArchive& operator>>(bool& v);
  CArchive& operator>>(short& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(int& v);
  CArchive& operator>>(unsigned& v);
  CArchive& operator>>(long& v);
  CArchive& operator>>(unsigned long& v);
  CArchive& operator>>(long long& v);
  CArchive& operator>>(unsigned long long& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& v);

  UINT m_nMode;

 private:
  void FillBuffer(UINT needed);
  void FlushStore();
  void ReadExact(void* buffer, UINT count);
  ULONGLONG ReadStringLength(int& charSize);
  // Bytes known to remain (buffer + rest of the file), or ~0 when unknown.
  ULONGLONG KnownRemaining() const;
  [[noreturn]] void ThrowArchive(int cause) const;

  CFile* m_pFile;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  // The first refill of a load archive asks for a little only, so that the
  // short body of a small chunk does not pull a whole buffer through memory.
  bool m_bFilled = false;
  UINT m_nBufSize;
  bool m_bUserBuf;
  bool m_bClosed = false;
  // Chunk bodies open an archive each with the usual 4096 bytes: keep that
  // buffer inside the object instead of on the heap.
  static constexpr UINT kInlineBufSize = 4096;
  BYTE m_inlineBuf[kInlineBufSize];
};
