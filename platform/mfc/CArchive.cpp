/*
 * Moves typed values, strings and raw blocks between callers and a CFile through one buffer, in
 * little-endian order whatever the host uses. When storing, the bytes from m_lpBufStart to
 * m_lpBufCur wait to be written and m_lpBufMax is the fixed end of the buffer; when loading,
 * m_lpBufCur to m_lpBufMax is what the file has delivered but no caller has taken. Small values go
 * straight through the buffer and fall back on Write or ReadExact, which flush or refill it. A
 * storing archive has to be closed explicitly if write errors are to reach the caller.
 */
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

namespace {
constexpr ULONGLONG kUnknown = ~0ull;
// Strings whose remaining size is unknown are read in steps of this size, so a
// damaged prefix cannot make us allocate more than the data really holds.
constexpr UINT kStringStep = 1 << 16;

template <typename T>
void PutLE(BYTE* p, T value, int size) {
  // A negative value is sign-extended to 64 bits, then only its low bytes are kept: a short of -2
  // goes out as FE FF.
  ULONGLONG v = static_cast<ULONGLONG>(value);
  for (int i = 0; i < size; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

ULONGLONG GetLE(const BYTE* p, int size) {
  ULONGLONG v = 0;
  // The byte is widened before the shift, since it would otherwise promote to int, where a shift
  // by 32 or more is undefined.
  for (int i = 0; i < size; ++i) v |= static_cast<ULONGLONG>(p[i]) << (8 * i);
  return v;
}
}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufSize, void* buf)
    : m_nMode(mode), m_pFile(file) {
  // A size below 16, also zero or negative, becomes 4096, so a caller who passes its own buffer
  // with such a size must provide 4096 bytes.
  if (bufSize < 16) bufSize = 4096;
  m_nBufSize = static_cast<UINT>(bufSize);
  m_bUserBuf = buf != nullptr;
  if (m_bUserBuf)
    m_lpBufStart = static_cast<BYTE*>(buf);
  else if (m_nBufSize <= kInlineBufSize)
    m_lpBufStart = m_inlineBuf;
  else
    m_lpBufStart = new BYTE[m_nBufSize];
  m_lpBufCur = m_lpBufStart;
  // A storing archive starts with the whole buffer as room, a loading one with nothing to hand
  // out, so that its first read goes to the file.
  m_lpBufMax = IsStoring() ? m_lpBufStart + m_nBufSize : m_lpBufStart;
}

CArchive::~CArchive() {
  if (!m_bClosed && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      FlushStore();
    } catch (...) {
      // A destructor cannot report it; Close() is the place that does.
    }
  }
  if (!m_bUserBuf && m_lpBufStart != m_inlineBuf) delete[] m_lpBufStart;
}

void CArchive::ThrowArchive(int cause) const {
  CString name;
  if (m_pFile) name = m_pFile->GetFilePath();
  throw CArchiveException(cause, name);
}

void CArchive::FlushStore() {
  if (m_lpBufCur != m_lpBufStart) {
    UINT n = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
    // The buffer counts as empty before the write starts: if Write throws, neither Close nor the
    // destructor sends the same bytes again.
    m_lpBufCur = m_lpBufStart;
    m_pFile->Write(m_lpBufStart, n);
  }
}

void CArchive::Flush() {
  if (m_bClosed || !IsStoring()) return;
  FlushStore();
  m_pFile->Flush();
}

// Closing hands the buffered bytes to the file but does not ask the file to
// push its own buffer out: chunk bodies close an archive per chunk, and the
// file writes its window when it is flushed, closed or destroyed.
void CArchive::Close() {
  if (m_bClosed) return;
  if (IsStoring()) FlushStore();
  m_bClosed = true;
}

void CArchive::Abort() {
  m_bClosed = true;
  m_lpBufCur = m_lpBufMax = m_lpBufStart;
}

// Moves the unread bytes to the front and makes a single file read behind them. Fewer than the
// needed bytes may be there afterwards, so callers compare the pointers again.
void CArchive::FillBuffer(UINT needed) {
  UINT left = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  if (left >= needed) return;
  // The unread tail can overlap its new place, which memmove allows and memcpy does not.
  if (left) memmove(m_lpBufStart, m_lpBufCur, left);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + left;
  const UINT room = m_nBufSize - left;
  // With an empty 4096-byte buffer, a first need of 4 bytes asks for 64 and a first need of 500
  // asks for 500; each later refill asks for all the room.
  const UINT ask = m_bFilled ? room : std::min(room, std::max(needed - left, 64u));
  m_bFilled = true;
  m_lpBufMax += m_pFile->Read(m_lpBufMax, ask);
}

UINT CArchive::Read(void* buffer, UINT count) {
  if (!IsLoading()) ThrowArchive(CArchiveException::writeOnly);
  if (m_bClosed || count == 0) return 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT done = std::min(count, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
  memcpy(out, m_lpBufCur, done);
  m_lpBufCur += done;
  while (done < count) {
    UINT want = count - done;
    // The loop is reached only once the buffer has been drained, so reading past it into the
    // caller's memory keeps the bytes in order.
    if (want >= m_nBufSize) {
      // Large blocks go straight from the file.
      UINT n = m_pFile->Read(out + done, want);
      done += n;
      break;
    }
    FillBuffer(want);
    UINT n = std::min(want, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    // Nothing arrived even after a refill: the file has ended, and the caller gets the short
    // count.
    if (n == 0) break;
    memcpy(out + done, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
  }
  return done;
}

// A closed archive reads zero bytes, so it too ends in endOfFile here.
void CArchive::ReadExact(void* buffer, UINT count) {
  if (Read(buffer, count) != count) ThrowArchive(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT count) {
  if (!IsStoring()) ThrowArchive(CArchiveException::readOnly);
  if (m_bClosed || count == 0) return;
  const BYTE* in = static_cast<const BYTE*>(buffer);
  UINT room = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  if (count <= room) {
    memcpy(m_lpBufCur, in, count);
    m_lpBufCur += count;
    return;
  }
  // The older bytes must reach the file first, or a large block written directly would overtake
  // them.
  FlushStore();
  if (count >= m_nBufSize) {
    m_pFile->Write(in, count);
  } else {
    memcpy(m_lpBufCur, in, count);
    m_lpBufCur += count;
  }
}

BOOL CArchive::ReadString(CString& line) {
  if (!IsLoading()) ThrowArchive(CArchiveException::writeOnly);
  std::string text;
  // Tells an empty line from the end of the data: a lone "\n" gives an empty text and TRUE, while
  // a last line without a newline still counts as a line.
  bool any = false;
  for (;;) {
    if (m_lpBufCur == m_lpBufMax) {
      if (m_bClosed) break;
      FillBuffer(1);
      if (m_lpBufCur == m_lpBufMax) break;
    }
    any = true;
    BYTE* nl = static_cast<BYTE*>(memchr(m_lpBufCur, '\n', static_cast<size_t>(m_lpBufMax - m_lpBufCur)));
    BYTE* stop = nl ? nl : m_lpBufMax;
    text.append(reinterpret_cast<const char*>(m_lpBufCur), static_cast<size_t>(stop - m_lpBufCur));
    m_lpBufCur = stop;
    if (nl) {
      ++m_lpBufCur;
      // The check looks at the assembled text rather than the buffer, so a "\r\n" split between
      // two refills is still recognised.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      break;
    }
  }
  line = std::move(text);
  return any ? TRUE : FALSE;
}

void CArchive::WriteString(const char* text) {
  if (text) Write(text, static_cast<UINT>(strlen(text)));
}

ULONGLONG CArchive::KnownRemaining() const {
  ULONGLONG buffered = static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
  try {
    ULONGLONG length = m_pFile->GetLength();
    ULONGLONG pos = m_pFile->GetPosition();
    // The file position lies behind the bytes already buffered, so those are added: length 10000,
    // position 4096 and 96 unread bytes make 5904 + 96 = 6000.
    return buffered + (length > pos ? length - pos : 0);
  } catch (const CException&) {
    return kUnknown;
  }
}

// Each wider form follows the all-ones value of the narrower one: 5 is 05, 300 is FF 2C 01 and
// 70000 is FF FF FF 70 11 01 00. A length of 0xFFFE also takes the 32-bit form, because the reader
// treats that 16-bit value as the wide-string marker. The longest form needs 1 + 2 + 4 + 8 = 15
// bytes.
void CArchive::WriteStringLength(ULONGLONG length) {
  BYTE b[15];
  int n = 0;
  if (length < 0xFF) {
    b[n++] = static_cast<BYTE>(length);
  } else {
    b[n++] = 0xFF;
    if (length < 0xFFFE) {
      PutLE(b + n, length, 2), n += 2;
    } else {
      PutLE(b + n, 0xFFFF, 2), n += 2;
      if (length < 0xFFFFFFFFull) {
        PutLE(b + n, length, 4), n += 4;
      } else {
        PutLE(b + n, 0xFFFFFFFFull, 4), n += 4;
        PutLE(b + n, length, 8), n += 8;
      }
    }
  }
  Write(b, static_cast<UINT>(n));
}

ULONGLONG CArchive::ReadStringLength(int& charSize) {
  charSize = 1;
  BYTE b[8];
  for (;;) {
    ReadExact(b, 1);
    if (b[0] < 0xFF) return b[0];
    ReadExact(b, 2);
    ULONGLONG w = GetLE(b, 2);
    if (w == 0xFFFE) {
      // The wide-string marker; the real length follows in the same form.
      if (charSize == 2) ThrowArchive(CArchiveException::genericException);
      charSize = 2;
      // The length starts over at its one-byte form: FF FE FF 03 announces three 16-bit units.
      continue;
    }
    if (w < 0xFFFF) return w;
    ReadExact(b, 4);
    ULONGLONG d = GetLE(b, 4);
    if (d < 0xFFFFFFFFull) return d;
    ReadExact(b, 8);
    return GetLE(b, 8);
  }
}

CArchive& CArchive::operator>>(CString& v) {
  if (!IsLoading()) ThrowArchive(CArchiveException::writeOnly);
  int charSize = 1;
  ULONGLONG length = ReadStringLength(charSize);
  // The limit also keeps the multiplication by the character size far from overflow.
  if (length > static_cast<ULONGLONG>(INT_MAX)) ThrowArchive(CArchiveException::endOfFile);
  ULONGLONG bytes = length * static_cast<ULONGLONG>(charSize);
  // A text that the buffer already holds needs no question to the file.
  if (bytes > static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur)) {
    const ULONGLONG remaining = KnownRemaining();
    // A length beyond the rest of the file is refused before any text is allocated; when the rest
    // is unknown, ReadExact finds the end during the stepwise reading.
    if (remaining != kUnknown && bytes > remaining) ThrowArchive(CArchiveException::endOfFile);
  }

  std::string raw;
  while (raw.size() < bytes) {
    size_t step = static_cast<size_t>(std::min<ULONGLONG>(bytes - raw.size(), kStringStep));
    size_t at = raw.size();
    raw.resize(at + step);
    ReadExact(raw.data() + at, static_cast<UINT>(step));
  }
  if (charSize == 1) {
    v = std::move(raw);
    return *this;
  }
  // Wide text: Latin-1 code points keep their byte, anything else is '?'.
  std::string text;
  text.reserve(static_cast<size_t>(length));
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    unsigned unit = static_cast<BYTE>(raw[i]) | (static_cast<unsigned>(static_cast<BYTE>(raw[i + 1])) << 8);
    // A high surrogate takes its low partner with it only if that really follows; a lone one
    // becomes a '?' by itself and the next unit is read normally.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < raw.size()) {
      unsigned low = static_cast<BYTE>(raw[i + 2]) | (static_cast<unsigned>(static_cast<BYTE>(raw[i + 3])) << 8);
      if (low >= 0xDC00 && low < 0xE000) i += 2;  // one character, one '?'
    }
    text += unit < 0x100 ? static_cast<char>(unit) : '?';
  }
  v = std::move(text);
  return *this;
}

CArchive& CArchive::operator<<(const CString& v) {
  WriteStringLength(static_cast<ULONGLONG>(v.GetLength()));
  Write(v.GetString(), static_cast<UINT>(v.GetLength()));
  return *this;
}

CArchive& CArchive::operator<<(const char* v) { return *this << CString(v); }

// Values that fit in what the buffer holds (or has room for) go straight
// through it; the rest take the general path with its refills and checks.
#define VORLA_ARCHIVE_VALUE(Type, Size)                                      \
  CArchive& CArchive::operator<<(Type v) {                                   \
    if (IsStoring() && !m_bClosed && m_lpBufMax - m_lpBufCur >= (Size)) {    \
      PutLE(m_lpBufCur, v, Size);                                            \
      m_lpBufCur += (Size);                                                  \
      return *this;                                                          \
    }                                                                        \
    BYTE b[Size];                                                            \
    PutLE(b, v, Size);                                                       \
    Write(b, Size);                                                          \
    return *this;                                                            \
  }                                                                          \
  CArchive& CArchive::operator>>(Type& v) {                                  \
    if (!IsLoading()) ThrowArchive(CArchiveException::writeOnly);            \
    if (!m_bClosed && m_lpBufMax - m_lpBufCur >= (Size)) {                   \
      v = static_cast<Type>(GetLE(m_lpBufCur, Size));                        \
      m_lpBufCur += (Size);                                                  \
      return *this;                                                          \
    }                                                                        \
    BYTE b[Size];                                                            \
    ReadExact(b, Size);                                                      \
    v = static_cast<Type>(GetLE(b, Size));                                   \
    return *this;                                                            \
  }

// The second argument is the width in the stream, which must stay fixed for stored data to remain
// readable. Loading casts back to the type, so FF FF read as a short gives -1.
VORLA_ARCHIVE_VALUE(BYTE, 1)
VORLA_ARCHIVE_VALUE(char, 1)
VORLA_ARCHIVE_VALUE(signed char, 1)
VORLA_ARCHIVE_VALUE(short, 2)
VORLA_ARCHIVE_VALUE(WORD, 2)
VORLA_ARCHIVE_VALUE(int, 4)
VORLA_ARCHIVE_VALUE(unsigned, 4)
VORLA_ARCHIVE_VALUE(long, 8)
VORLA_ARCHIVE_VALUE(unsigned long, 8)
VORLA_ARCHIVE_VALUE(long long, 8)
VORLA_ARCHIVE_VALUE(unsigned long long, 8)
#undef VORLA_ARCHIVE_VALUE

CArchive& CArchive::operator<<(bool v) { return *this << static_cast<BYTE>(v ? 1 : 0); }

CArchive& CArchive::operator>>(bool& v) {
  BYTE b;
  *this >> b;
  v = b != 0;
  return *this;
}

// The bit pattern goes out as an integer and so shares its byte order: 1.0f is 0x3F800000, stored
// as 00 00 80 3F.
CArchive& CArchive::operator<<(float v) { return *this << std::bit_cast<DWORD>(v); }
CArchive& CArchive::operator<<(double v) { return *this << std::bit_cast<ULONGLONG>(v); }

CArchive& CArchive::operator>>(float& v) {
  DWORD bits;
  *this >> bits;
  v = std::bit_cast<float>(bits);
  return *this;
}

CArchive& CArchive::operator>>(double& v) {
  ULONGLONG bits;
  *this >> bits;
  v = std::bit_cast<double>(bits);
  return *this;
}
