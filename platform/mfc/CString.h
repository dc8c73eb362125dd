// MFC-style 8-bit string: a thin value class over std::string.
#pragma once
#include <compare>
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win32/win32.h"

class CString {
 public:
  CString() = default;
  CString(const char* s) : m_str(s ? s : "") {}
  CString(const char* s, int length);
  CString(char ch, int repeat = 1);
  CString(const std::string& s) : m_str(s) {}
  CString(std::string&& s) : m_str(std::move(s)) {}
  CString(std::string_view s) : m_str(s) {}

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  // Out-of-range index returns 0 rather than reading outside the string.
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }

  operator const char*() const { return m_str.c_str(); }
  const char* GetString() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }
  std::string& str() { return m_str; }

  // GetBuffer gives room for at least minLength characters plus a terminator;
  // ReleaseBuffer(-1) takes the length from the first NUL.
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  CString& operator=(const char* s);
  CString& operator=(char ch);
  CString& operator=(const std::string& s) { m_str = s; return *this; }

  CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
  CString& operator+=(const char* s) { if (s) m_str += s; return *this; }
  CString& operator+=(char ch) { m_str += ch; return *this; }
  CString& operator+=(const std::string& s) { m_str += s; return *this; }

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
  // Byte-wise ordering (as strcmp), so CString works as a map key; the
  // const char* form keeps `s < "text"` from meeting the pointer comparison.
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.Compare(b) <=> 0; }
  friend std::strong_ordering operator<=>(const CString& a, const char* b) { return a.Compare(b) <=> 0; }

  // <0, 0, >0 as strcmp / _stricmp (ASCII case folding).
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;

  // Index of the first match at or after start, or -1.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int FindOneOf(const char* charSet) const;
  int ReverseFind(char ch) const;

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  // Without an argument these trim white space (space, tab, CR, LF, VT, FF).
  CString& Trim();
  CString& Trim(char target);
  CString& Trim(const char* targets);
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(const char* targets);
  CString& TrimRight();
  CString& TrimRight(char target);
  CString& TrimRight(const char* targets);

  // Return the number of replacements / removals.
  int Replace(char oldCh, char newCh);
  int Replace(const char* oldStr, const char* newStr);
  int Remove(char ch);
  // Return the new length.
  int Insert(int index, char ch);
  int Insert(int index, const char* s);
  int Delete(int index, int count = 1);

  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);
  void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // Leading run of characters in / not in the set.
  CString SpanIncluding(const char* charSet) const;
  CString SpanExcluding(const char* charSet) const;

  // Next token delimited by any of `delims`, starting at `start`; skips
  // leading delimiters. At the end returns an empty string and sets start -1.
  CString Tokenize(const char* delims, int& start) const;

 private:
  std::string m_str;
};

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
