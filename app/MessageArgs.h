// Parsers of bus arguments. They never fail: text that is not a number reads
// as 0, and a missing field is read from the whole text (see each parser).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vec.h"


// True only for the exact text "1".
bool ParseBool(const std::string& text);
// Base-10 with the C library's unsigned conversion: leading blanks skipped,
// optional sign ("-5" gives the two's complement), stops at the first
// non-digit, no digits give 0.
uint32_t ParseUnsigned(const std::string& text);
int32_t ParseInt(const std::string& text);
// The C library's text-to-double conversion (always with '.' as the decimal
// point), narrowed to float.
float ParseFloat(const std::string& text);

// While a bus line runs, a number its command reads that is not finite as a
// float ("nan", "inf", "1e40", "1e40x") refuses the line: the float parsers
// throw this before the command has changed anything, and the router drops
// the line. Outside a bus line they give the value as read.
struct NonFiniteArgument {};
class RefuseNonFiniteArguments {
 public:
  RefuseNonFiniteArguments();
  ~RefuseNonFiniteArguments();
  RefuseNonFiniteArguments(const RefuseNonFiniteArguments&) = delete;
  RefuseNonFiniteArguments& operator=(const RefuseNonFiniteArguments&) = delete;
};

// Two fields split at the first ','; without ',' both come from the whole text.
void ParseIntPair(const std::string& text, int32_t& a, int32_t& b);
void ParseIntFloat(const std::string& text, int32_t& a, float& f);
void ParsePoint2(const std::string& text, float& x, float& y);
// x, y, z split at the first two ','; missing fields repeat the last piece.
void ParseVector3(const std::string& text, float& x, float& y, float& z);
// "x,y:x,y:..." appended to `points` in text order.
void ParsePointList(const std::string& text, std::vector<CVec2>& points);
// Pieces between ',' go to m[0], m[1], ...; the piece after the last ','
// always goes to m[15]. Elements not reached keep their contents.
void ParseMatrix(const std::string& text, float m[16]);
