// Buffered text file. In text mode (the default) "\n" is written as "\r\n" and
// "\r\n" read back as "\n", as the Windows runtime does; typeBinary passes
// bytes unchanged.
#pragma once
#include <cstdio>

#include "platform/mfc/CFile.h"

class CStdioFile : public CFile {
 public:
  CStdioFile();
  // Opens or throws CFileException.
  CStdioFile(const char* fileName, UINT openFlags);
  ~CStdioFile() override;

  BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;

  // One line without its end ("\r\n" or "\n"); FALSE at the end of the file.
  virtual BOOL ReadString(CString& line);
  virtual void WriteString(const char* text);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  ULONGLONG GetLength() const override;
  void SetLength(ULONGLONG newLength) override;
  void Flush() override;
  void Close() override;
  void Abort() override;
  BOOL IsOpen() const override { return m_pStream != nullptr; }

  FILE* m_pStream = nullptr;

 private:
  void WriteRaw(const void* buffer, size_t count);
  bool m_bText = true;
};
