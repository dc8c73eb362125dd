/*
 * Implements the longer members of CString on the single std::string it holds. Indexes and counts
 * are ints that are checked or clamped before they reach std::string, so out-of-range arguments
 * give empty results, -1 or no change instead of an exception. Null text is mostly taken as empty.
 * Case changes touch ASCII letters only and do not depend on the locale. The short overloads of
 * Trim, Mid and Format forward to one general form, which is the place to change behaviour.
 */
#include "platform/mfc/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
const char kWhiteSpace[] = " \t\r\n\v\f";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

// Copies at most length characters and stops at an earlier NUL, so s needs no terminator if length
// characters are readable.
CString::CString(const char* s, int length) {
  if (s && length > 0) m_str.assign(s, strnlen(s, static_cast<size_t>(length)));
}

CString::CString(char ch, int repeat) {
  if (repeat > 0) m_str.assign(static_cast<size_t>(repeat), ch);
}

char CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return 0;
  return m_str[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<size_t>(index)] = ch;
}

// Until ReleaseBuffer is called the padding counts as text: after GetBuffer(10) on "ab",
// GetLength() is 10, and ReleaseBuffer() brings it back to 2. The pointer holds only until the
// string is next changed.
char* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) {
    // The room is held as NUL characters; ReleaseBuffer cuts back to the NUL.
    m_str.resize(static_cast<size_t>(minLength), '\0');
  }
  return m_str.data();
}

// Sets the length exactly, cutting longer text and padding shorter text with NULs; a negative
// length counts as 0.
char* CString::GetBufferSetLength(int length) {
  m_str.resize(static_cast<size_t>(std::max(length, 0)), '\0');
  return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative length searches for the NUL within the current size. A length beyond the current
  // size is ignored, since no such room was given out.
  if (newLength < 0) {
    m_str.resize(strnlen(m_str.c_str(), m_str.size()));
  } else if (static_cast<size_t>(newLength) <= m_str.size()) {
    m_str.resize(static_cast<size_t>(newLength));
  }
}

CString& CString::operator=(const char* s) {
  // Assigning the string's own buffer changes nothing, and null empties the string.
  if (s != m_str.c_str()) m_str = s ? s : "";
  return *this;
}

CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
CString operator+(char a, const CString& b) { return CString(a + b.m_str); }

int CString::Compare(const char* s) const { return strcmp(m_str.c_str(), s ? s : ""); }

// Compares folded bytes as unsigned values, so bytes above 127 sort after ASCII. The terminator
// takes part: "ab" against "ABC" ends at 0 - 'c', which is negative.
int CString::CompareNoCase(const char* s) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(s ? s : "");
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
    int cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t pos = m_str.find(ch, static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const {
  // Unlike the char form, start may equal the length, where only empty text matches: on "abc",
  // Find("", 3) gives 3 and Find('c', 3) gives -1.
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t pos = m_str.find(sub, static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char* charSet) const {
  if (!charSet) return -1;
  size_t pos = m_str.find_first_of(charSet);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
  size_t pos = m_str.rfind(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_str.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_str.substr(m_str.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // first is clamped before count, so that the room left after it is never negative. On "abcdef",
  // Mid(4, 10) becomes first 4, count 2 and returns "ef".
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString& CString::MakeUpper() {
  for (char& c : m_str) c = AsciiUpper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_str) c = AsciiLower(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

// The right end goes first, which leaves TrimLeft fewer characters to move down.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }
CString& CString::TrimLeft() { return TrimLeft(kWhiteSpace); }
CString& CString::TrimRight() { return TrimRight(kWhiteSpace); }

CString& CString::TrimLeft(char target) {
  // A target of 0 makes an empty set, for which the general form changes nothing.
  const char set[2] = {target, 0};
  return TrimLeft(set);
}

CString& CString::TrimRight(char target) {
  const char set[2] = {target, 0};
  return TrimRight(set);
}

// targets is a set of characters, not a prefix. If every character is in the set, pos is npos and
// the whole string is erased.
CString& CString::TrimLeft(const char* targets) {
  if (!targets || !*targets) return *this;
  size_t pos = m_str.find_first_not_of(targets);
  m_str.erase(0, pos == std::string::npos ? m_str.size() : pos);
  return *this;
}

CString& CString::TrimRight(const char* targets) {
  if (!targets || !*targets) return *this;
  size_t pos = m_str.find_last_not_of(targets);
  m_str.erase(pos == std::string::npos ? 0 : pos + 1);
  return *this;
}

int CString::Replace(char oldCh, char newCh) {
  int n = 0;
  for (char& c : m_str) {
    if (c == oldCh) {
      c = newCh;
      ++n;
    }
  }
  return n;
}

int CString::Replace(const char* oldStr, const char* newStr) {
  // Empty text would match at every position without moving forward, and the loop below would not
  // end.
  if (!oldStr || !*oldStr) return 0;
  const std::string from(oldStr), to(newStr ? newStr : "");
  std::string out;
  int n = 0;
  size_t pos = 0;
  for (;;) {
    // The search runs over the old text and goes on after each hit, so inserted text is never
    // searched. Replacing "a" with "aa" in "aba" gives "aabaa" and returns 2.
    size_t hit = m_str.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(m_str, pos, hit - pos).append(to);
    pos = hit + from.size();
    ++n;
  }
  if (n) {
    out.append(m_str, pos, std::string::npos);
    m_str.swap(out);
  }
  return n;
}

int CString::Remove(char ch) {
  size_t before = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, char ch) {
  index = std::clamp(index, 0, GetLength());
  m_str.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const char* s) {
  index = std::clamp(index, 0, GetLength());
  if (s) m_str.insert(static_cast<size_t>(index), s);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // A negative index becomes 0 while count stays as it is: Delete(-2, 3) removes the first three
  // characters. A count past the end stops at the end.
  index = std::max(index, 0);
  if (count > 0 && index < GetLength()) m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

void CString::FormatV(const char* fmt, va_list args) {
  if (!fmt) {
    m_str.clear();
    return;
  }
  // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
  // second pass.
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) {
    m_str.clear();
    return;
  }
  // n leaves out the terminator, which vsnprintf needs room for: "%d" with 42 gives n = 2, three
  // bytes here, then a cut to 2. Because the result is built apart and swapped in last, an
  // argument may point into this string.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<size_t>(n));
  m_str.swap(out);
}

void CString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::AppendFormat(const char* fmt, ...) {
  // Formatted apart from m_str, so arguments may point into the text being extended.
  CString tail;
  va_list args;
  va_start(args, fmt);
  tail.FormatV(fmt, args);
  va_end(args);
  m_str += tail.m_str;
}

CString CString::SpanIncluding(const char* charSet) const {
  if (!charSet) return CString();
  size_t pos = m_str.find_first_not_of(charSet);
  // When no character ends the run, pos is npos and substr returns the whole string.
  return CString(m_str.substr(0, pos));
}

CString CString::SpanExcluding(const char* charSet) const {
  if (!charSet) return *this;
  size_t pos = m_str.find_first_of(charSet);
  return CString(m_str.substr(0, pos));
}

// On "a,,b" with "," the calls return "a" (start 2), "b" (start 4), then an empty string with
// start -1. A returned token is never empty, so a caller can stop at start -1 or at the first
// empty result.
CString CString::Tokenize(const char* delims, int& start) const {
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  if (!delims || !*delims) {
    CString rest = Mid(start);
    start = GetLength();
    return rest;
  }
  size_t from = m_str.find_first_not_of(delims, static_cast<size_t>(start));
  if (from == std::string::npos) {
    start = -1;
    return CString();
  }
  size_t to = m_str.find_first_of(delims, from);
  if (to == std::string::npos) to = m_str.size();
  // Skip the delimiter that ended the token, as MFC does.
  start = static_cast<int>(to == m_str.size() ? to : to + 1);
  return CString(m_str.substr(from, to - from));
}
