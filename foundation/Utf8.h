// UTF-8 decoding for GUI text. Continuation bytes are not checked and
// overlong forms decode as they stand; a continuation byte in lead position
// gives 0. Neither decoder reads past the end of its text.
#pragma once
#include <cstdint>

// Decodes one code point and advances the cursor; 0 at the terminator. A
// sequence cut short by the terminator gives 0 and leaves the cursor on it.
uint32_t Utf8DecodeNext(const char*& cursor);
// The same over a byte count: -1 when no bytes remain, or when the sequence
// needs more bytes than remain (the cursor then moves to the end).
int32_t Utf8ReadChar(const char*& cursor, int32_t& remaining);
// Copies the bytes of one character (one to four) into `out`, filled up with
// zeros, and advances the cursor; false at the terminator.
bool Utf8CopyChar(const char*& cursor, char out[5]);
// The terminator of the text, reached character by character.
const char* Utf8SkipToEnd(const char* text);
