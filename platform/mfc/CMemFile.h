// A growable memory stream with CFile's operations. Undo records and clones
// serialise through it.
#pragma once
#include <vector>

#include "platform/mfc/CFile.h"

class CMemFile : public CFile {
 public:
  // growBytes is the allocation step; 0 means the size can never grow.
  explicit CMemFile(UINT growBytes = 1024);
  // Works on the caller's buffer (not freed by us), as Attach.
  CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
  ~CMemFile() override;

  // Uses `buffer` as the stream's contents (all bufferSize bytes readable).
  // With growBytes 0 writes past its end throw diskFull; otherwise the data
  // moves into memory of our own when it must grow (the caller's buffer is
  // never reallocated or freed).
  void Attach(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
  // Gives up the memory and returns it; memory of our own was allocated with
  // malloc and is then the caller's to free(). The file is then empty.
  BYTE* Detach();

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_nPosition; }
  ULONGLONG GetLength() const override { return m_nFileSize; }
  void SetLength(ULONGLONG newLength) override;
  void Flush() override {}
  void Close() override;
  void Abort() override;
  BOOL IsOpen() const override { return TRUE; }

  // The stream's bytes (GetLength() of them); valid until the next write.
  const BYTE* GetData() const { return m_lpBuffer; }
  std::vector<BYTE> GetBytes() const;

 private:
  void GrowFile(ULONGLONG newSize);
  void FreeBuffer();

  BYTE* m_lpBuffer = nullptr;
  ULONGLONG m_nBufferSize = 0;
  ULONGLONG m_nFileSize = 0;
  ULONGLONG m_nPosition = 0;
  UINT m_nGrowBytes = 1024;
  bool m_bAutoDelete = true;
};
