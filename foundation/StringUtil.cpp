#include "foundation/StringUtil.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The decimal digits of a finite, non-zero magnitude as the Windows runtime's
// converters see them: 17 significant digits, correctly rounded, with the
// position of the decimal point (value = 0.d1d2... * 10^decpt). Digits beyond
// the 17th are zeros, and the rounding to fewer digits that follows looks at
// the next digit only, so halves go away from zero.
struct Digits17 {
  char d[17];
  int decpt;
};

Digits17 GetDigits17(double magnitude) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16e", magnitude);  // d.dddddddddddddddde+XX
  Digits17 r;
  r.d[0] = buf[0];
  std::memcpy(r.d + 1, buf + 2, 16);
  r.decpt = std::atoi(buf + 19) + 1;
  return r;
}

// Rounds to `count` significant digits; a carry out of the first digit moves
// the decimal point. A count of 0 or less gives no digits (or "1" when the
// dropped first digit rounds up at count 0).
std::string RoundDigits(const Digits17& in, int count, int& decpt) {
  decpt = in.decpt;
  if (count <= 0) {
    if (count == 0 && in.d[0] >= '5') {
      ++decpt;
      return "1";
    }
    return std::string();
  }
  std::string r(static_cast<size_t>(count), '0');
  for (int i = 0; i < count && i < 17; ++i) r[i] = in.d[i];
  if (count < 17 && in.d[count] >= '5') {
    int i = count - 1;
    while (i >= 0 && r[i] == '9') r[i--] = '0';
    if (i < 0) {
      r.insert(r.begin(), '1');
      r.pop_back();
      ++decpt;
    } else {
      ++r[i];
    }
  }
  return r;
}

// Fixed notation from rounded digits: the integer part (at least "0"), the
// point, then `fraction` digits.
std::string WriteFixed(const std::string& digits, int decpt, int fraction) {
  auto at = [&](int i) { return i >= 0 && i < static_cast<int>(digits.size()) ? digits[i] : '0'; };
  std::string s;
  if (decpt <= 0) {
    s += '0';
  } else {
    for (int i = 0; i < decpt; ++i) s += at(i);
  }
  s += '.';
  for (int j = 0; j < fraction; ++j) s += at(decpt + j);
  return s;
}

void StripFractionZeros(std::string& s) {
  while (!s.empty() && s.back() == '0') s.pop_back();
}

// Infinities and NaNs as the Windows runtime spells them.
std::string NonFiniteText(double value) {
  const bool negative = std::signbit(value);
  if (std::isinf(value)) return negative ? "-1.#INF" : "1.#INF";
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The x87/SSE default NaN (sign set, quiet, no payload) is "indefinite".
  if (bits == 0xFFF8000000000000ull) return "-1.#IND";
  const bool quiet = (bits & 0x0008000000000000ull) != 0;
  return std::string(negative ? "-" : "") + (quiet ? "1.#QNAN" : "1.#SNAN");
}

std::string GeneralText(double value, int digits) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (digits < 1) digits = 1;
  if (digits > 40) digits = 40;
  std::string s = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == 0) {
    // 0 counts as exponent 0: fixed notation, all fraction digits zero.
    return s + "0.";
  }
  const Digits17 d17 = GetDigits17(magnitude);
  const int d = d17.decpt;
  int decpt = 0;
  if (d - 1 < -1 || d - 1 > digits - 1) {
    const std::string r = RoundDigits(d17, digits, decpt);
    std::string mantissa = r.substr(0, 1) + "." + r.substr(1);
    StripFractionZeros(mantissa);
    const int exponent = decpt - 1;
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return s + mantissa + e;
  }
  // The notation is chosen from the unrounded value, so 999999.5 at six
  // digits reads '1000000.'.
  const int fraction = digits - d;
  const std::string r = RoundDigits(d17, d + fraction, decpt);
  std::string fixed = WriteFixed(r, decpt, fraction);
  StripFractionZeros(fixed);
  return s + fixed;
}

char* g_tokenPosition = nullptr;

}  // namespace

std::string BoolToString(bool flag) { return flag ? "1" : "0"; }

std::string IntToString(int32_t value) { return std::to_string(value); }

std::string UnsignedToString(uint32_t value) { return std::to_string(value); }

std::string FloatToString(float value, int digits) {
  return GeneralText(static_cast<double>(value), digits);
}

std::string FloatToString3(double value) { return GeneralText(value, 3); }

std::string FormatVector(const CVec3& v, int digits) {
  return FloatToString(v.x, digits) + "," + FloatToString(v.y, digits) + "," + FloatToString(v.z, digits);
}

std::string FormatVector4(float x, float y, float z, float w, int digits) {
  return FormatVector(CVec3(x, y, z), digits) + "," + FloatToString(w, digits);
}

std::string FormatSignificant(double value, int digits) {
  if (value == 0) return "0";
  if (!std::isfinite(value)) return NonFiniteText(value);
  const double lg = std::ceil(std::log10(std::fabs(value)));
  const int k = digits - static_cast<int>(lg);
  const double scale = std::pow(10.0, k);
  const double scaled = value * scale;
  const double rounded = scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5);
  // Out of the 32-bit range the conversion gives the integer indefinite, as
  // the x86 conversion instruction does.
  int32_t m = INT32_MIN;
  if (rounded >= -2147483648.0 && rounded <= 2147483647.0) m = static_cast<int32_t>(rounded);
  const int fraction = k > 0 ? k : 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", fraction > 340 ? 340 : fraction, m / scale);
  return buf;
}

std::string FloatToStringTrimmed(float value) {
  const double v = static_cast<double>(value);
  if (!std::isfinite(v)) return NonFiniteText(v);
  std::string s = v < 0 ? "-" : "";
  const double magnitude = std::fabs(v);
  if (magnitude == 0) return s + "0.";
  // Digits of the fixed conversion with eight decimals and the point's place.
  const Digits17 d17 = GetDigits17(magnitude);
  int p = 0;
  std::string digits = RoundDigits(d17, d17.decpt + 8, p);
  // Every decimal rounded away: the eight places still show.
  if (digits.empty()) return s + "0.00000000";
  if (p > 0) {
    s += digits.substr(0, static_cast<size_t>(p));
    std::string rest = digits.substr(static_cast<size_t>(p));
    StripFractionZeros(rest);
    if (!rest.empty()) s += "." + rest;
    return s;
  }
  StripFractionZeros(digits);
  return s + "0." + std::string(static_cast<size_t>(-p), '0') + digits;
}

char* NextToken(char* text, const char* delimiters) {
  if (text) g_tokenPosition = text;
  char* start = g_tokenPosition;
  if (!start || !*start) return nullptr;
  char* end = start + std::strcspn(start, delimiters);
  if (*end) {
    *end = '\0';
    g_tokenPosition = end + 1;
  } else {
    g_tokenPosition = end;
  }
  return start;
}

void SplitString(std::vector<std::string>& out, std::string text, const char* delimiters) {
  if (!delimiters) delimiters = "\n";
  std::vector<char> buf(text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);
  for (char* t = NextToken(buf.data(), delimiters); t; t = NextToken(nullptr, delimiters)) out.emplace_back(t);
  g_tokenPosition = nullptr;  // the buffer dies here
}

int StringFind(const std::string& s, const char* text) {
  const size_t at = s.find(text ? text : "");
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::string StringTail(const std::string& s, int position) {
  return Substring(s, position, static_cast<int>(s.size()) - position);
}

std::string Substring(const std::string& s, int position, int count) {
  if (position < 0) position = 0;
  if (count < 0) count = 0;
  if (static_cast<size_t>(position) > s.size()) return std::string();
  return std::string(s.substr(static_cast<size_t>(position), static_cast<size_t>(count)).c_str());
}

int FindLastChar(const std::string& s, char c) {
  const size_t at = s.rfind(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int ReplaceChar(std::string& s, char from, char to) {
  int n = 0;
  for (char& ch : s) {
    if (ch == from) {
      ch = to;
      ++n;
    }
  }
  return n;
}

int RemoveChar(std::string& s, char c) {
  const size_t before = s.size();
  std::erase(s, c);
  return static_cast<int>(before - s.size());
}

void TrimLeft(std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  s.erase(0, i);
}

void TrimRight(std::string& s) {
  size_t n = s.size();
  while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
  s.resize(n);
}

std::string FileNameOf(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}
