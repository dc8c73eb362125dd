/*
 * Decodes or copies UTF-8 text one character at a time, each call moving the caller's cursor past
 * what it used. The lead byte alone fixes a character's length; the functions on terminated text
 * test that length against the terminator first, while the counted reader tests it against the
 * bytes remaining.
 */
#include "foundation/Utf8.h"

#include <cstring>

namespace {

// Bytes of the character that starts with `lead`.
int SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  // A stray continuation byte such as 0x82 fails all three tests and counts as one byte, so the
  // cursor still moves on.
  if (lead >= 0xC0) return 2;
  return 1;
}

uint32_t Decode(const unsigned char* p, int length) {
  const unsigned char b = p[0];
  switch (length) {
    case 4:
      return (b & 7u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    case 3:
      // The bytes E2 82 AC give 2 << 12 | 2 << 6 | 0x2C, which is 0x20AC.
      return (b & 0xFu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    case 2:
      return (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    default:
      return b < 0x80 ? b : 0;
  }
}

// Length of the character at `p`, or 0 when a terminator comes before its end.
int CompleteLength(const char* p) {
  const int length = SequenceLength(static_cast<unsigned char>(*p));
  for (int i = 1; i < length; ++i) {
    if (p[i] == '\0') return 0;
  }
  return length;
}

}  // namespace

uint32_t Utf8DecodeNext(const char*& cursor) {
  if (*cursor == '\0') return 0;
  const int length = CompleteLength(cursor);
  if (length == 0) {
    cursor += std::strlen(cursor);
    return 0;
  }
  const uint32_t value = Decode(reinterpret_cast<const unsigned char*>(cursor), length);
  cursor += length;
  return value;
}

int32_t Utf8ReadChar(const char*& cursor, int32_t& remaining) {
  if (remaining <= 0) return -1;
  // A zero byte is an ordinary one-byte character here, returned as 0; the count alone ends the
  // text.
  const int length = SequenceLength(static_cast<unsigned char>(*cursor));
  if (length > remaining) {
    cursor += remaining;
    remaining = 0;
    return -1;
  }
  const uint32_t value = Decode(reinterpret_cast<const unsigned char*>(cursor), length);
  cursor += length;
  remaining -= length;
  return static_cast<int32_t>(value);
}

bool Utf8CopyChar(const char*& cursor, char out[5]) {
  std::memset(out, 0, 5);
  if (*cursor == '\0') return false;
  int length = CompleteLength(cursor);
  // One to three bytes are left in this case, so the fifth byte of `out` stays zero.
  if (length == 0) length = static_cast<int>(std::strlen(cursor));  // the cut sequence's bytes
  std::memcpy(out, cursor, static_cast<size_t>(length));
  cursor += length;
  return true;
}

const char* Utf8SkipToEnd(const char* text) {
  while (*text) Utf8DecodeNext(text);
  return text;
}
