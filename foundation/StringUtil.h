// Values to decimal text, as the command bus, the GUI and the data files carry
// them, and the small string edits that text readers apply. All text is 8-bit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vec.h"

// "1" when the flag is set, else "0".
std::string BoolToString(bool flag);
std::string IntToString(int32_t value);
std::string UnsignedToString(uint32_t value);

// The runtime's general conversion with `digits` significant digits: fixed
// notation for magnitudes from 0.1 up to 10^digits, exponential otherwise;
// zeros at the end of the fraction go, the decimal point stays ('1.', '0.5',
// '5.e-02', '1.23457e+06'). Halves round away from zero.
std::string FloatToString(float value, int digits);
// The same with three significant digits.
std::string FloatToString3(double value);
// FloatToString of x, y and z joined by ",".
std::string FormatVector(const CVec3& v, int digits);
std::string FormatVector4(float x, float y, float z, float w, int digits);
// Fixed-point text of `value` rounded to `digits` significant digits
// ((3.14159, 3) gives '3.14', (1234.5, 3) '1230', (100, 3) '100.0').
std::string FormatSignificant(double value, int digits);
// Up to eight digits after the point, no trailing zeros ('12.5', '100',
// '0.05', '0.').
std::string FloatToStringTrimmed(float value);

// Appends the tokens of `text` separated by any of `delimiters` ("\n" when
// null) to `out`; consecutive delimiters give empty tokens.
void SplitString(std::vector<std::string>& out, std::string text, const char* delimiters);
// Tokenizer behind SplitString, with one process-wide position (UI thread
// only): a non-null `text` starts a new scan. The delimiter found is
// overwritten with a terminator. Null when nothing remains.
char* NextToken(char* text, const char* delimiters);

// Index of the first occurrence of `text`, or -1.
int StringFind(const std::string& s, const char* text);
std::string StringTail(const std::string& s, int position);
// At most `count` characters from `position`; negative values count as 0 and
// a position beyond the end gives "". Stops at an embedded NUL.
std::string Substring(const std::string& s, int position, int count);
// Index of the last `c`, or -1.
int FindLastChar(const std::string& s, char c);
// Both return how many characters were replaced or removed.
int ReplaceChar(std::string& s, char from, char to);
int RemoveChar(std::string& s, char c);
void TrimLeft(std::string& s);
void TrimRight(std::string& s);
// The part after the last '\', or the whole path.
std::string FileNameOf(const std::string& path);
