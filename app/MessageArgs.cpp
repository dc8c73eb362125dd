/*
 * Turns the text of bus arguments into numbers. Integers go through ToUnsigned32 and floats
 * through ToFloat; the parsers of several fields first cut the text with SplitPair or at ':' and
 * ','. While a RefuseNonFiniteArguments object lives on the calling thread, ToFloat throws instead
 * of returning a value that is not finite.
 */
#include "app/MessageArgs.h"

#include <cctype>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// The bus always uses '.' whatever locale the GUI toolkit has set.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// The 32-bit unsigned conversion of the Windows runtime: an overflowing
// magnitude saturates at 0xFFFFFFFF, a sign negates the magnitude.
uint32_t ToUnsigned32(const char* s) {
  while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') {
    negative = *s == '-';
    ++s;
  }
  uint64_t value = 0;
  bool overflow = false;
  while (*s >= '0' && *s <= '9') {
    // Once past 32 bits the value stops growing, so a long run of digits cannot wrap the 64-bit
    // total.
    if (!overflow) {
      value = value * 10 + static_cast<uint64_t>(*s - '0');
      if (value > 0xFFFFFFFFull) overflow = true;
    }
    ++s;
  }
  // Tested before the sign is applied: "-4294967296" gives 0xFFFFFFFF too, which ParseInt returns
  // as -1.
  if (overflow) return 0xFFFFFFFFu;
  uint32_t v = static_cast<uint32_t>(value);
  return negative ? 0u - v : v;
}

// Per thread: a worker that reads numbers while a bus line runs is not judged.
thread_local int g_refuseNonFinite = 0;

float ToFloat(const char* s) {
  const float value = static_cast<float>(strtod_l(s, nullptr, CLocale()));
  // Checked after narrowing: 1e40 is finite as a double but infinite as a float.
  if (g_refuseNonFinite > 0 && !std::isfinite(value)) throw NonFiniteArgument{};
  return value;
}

// Splits at the first ','; without one both halves are the whole text.
void SplitPair(const std::string& text, std::string& first, std::string& second) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) {
    first = second = text;
  } else {
    first = text.substr(0, comma);
    second = text.substr(comma + 1);
  }
}

}  // namespace

// A count rather than a flag, so that the end of an inner guard leaves an outer one in force.
RefuseNonFiniteArguments::RefuseNonFiniteArguments() { ++g_refuseNonFinite; }

RefuseNonFiniteArguments::~RefuseNonFiniteArguments() { --g_refuseNonFinite; }

bool ParseBool(const std::string& text) { return text == "1"; }

uint32_t ParseUnsigned(const std::string& text) { return ToUnsigned32(text.c_str()); }

int32_t ParseInt(const std::string& text) { return static_cast<int32_t>(ToUnsigned32(text.c_str())); }

float ParseFloat(const std::string& text) { return ToFloat(text.c_str()); }

void ParseIntPair(const std::string& text, int32_t& a, int32_t& b) {
  std::string s1, s2;
  SplitPair(text, s1, s2);
  a = ParseInt(s1);
  b = ParseInt(s2);
}

void ParseIntFloat(const std::string& text, int32_t& a, float& f) {
  std::string s1, s2;
  SplitPair(text, s1, s2);
  a = ParseInt(s1);
  f = ParseFloat(s2);
}

void ParsePoint2(const std::string& text, float& x, float& y) {
  std::string s1, s2;
  SplitPair(text, s1, s2);
  x = ParseFloat(s1);
  y = ParseFloat(s2);
}

void ParseVector3(const std::string& text, float& x, float& y, float& z) {
  std::string s1, rest, s2, s3;
  SplitPair(text, s1, rest);
  // "1,2" leaves "2" as the rest, which has no comma and so fills both y and z: 1, 2, 2.
  SplitPair(rest, s2, s3);
  x = ParseFloat(s1);
  y = ParseFloat(s2);
  z = ParseFloat(s3);
}

void ParsePointList(const std::string& text, std::vector<CVec2>& points) {
  auto add = [&points](const std::string& piece) {
    CVec2 p(0.0f, 0.0f);
    ParsePoint2(piece, p.x, p.y);
    points.push_back(p);
  };
  // Text with a leading ':' is taken as one piece, and empty text still adds the point (0, 0).
  if (text.empty() || text[0] == ':' || text.find(':') == std::string::npos) {
    add(text);
    return;
  }
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos) {
      add(text.substr(start));
      return;
    }
    add(text.substr(start, colon - start));
    start = colon + 1;
  }
}

void ParseMatrix(const std::string& text, float m[16]) {
  const size_t last = text.rfind(',');
  if (last == std::string::npos || text[0] == ',') {
    m[15] = ParseFloat(text);
    return;
  }
  size_t start = 0;
  int element = 0;
  // "1,2,3" sets m[0] = 1, m[1] = 2 and m[15] = 3. The bound keeps m[15] for the last piece;
  // surplus pieces before it are dropped.
  while (element < 15) {
    const size_t comma = text.find(',', start);
    if (comma == std::string::npos || comma > last) break;
    m[element++] = ParseFloat(text.substr(start, comma - start));
    if (comma == last) break;
    start = comma + 1;
  }
  m[15] = ParseFloat(text.substr(last + 1));
}
