/*
 * Tests the conversion of numbers to text and small string helpers: splitting, searching,
 * replacing, trimming and cutting. The number formats are compared as exact text, because they
 * have details of their own, such as a point kept after whole numbers and a change to exponents
 * below 0.1. Tables of cases feed the parameterised tests, and a PrintTo for each case type makes
 * failures readable. NextToken is the helper here that remembers something between calls; the
 * string edits change their argument in place.
 */
#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {


struct FloatCase {
  // Kept as a double and cast to float in the test, so the text belongs to the nearest float. That
  // is why 1e-40 reads 9.99995e-41.
  double value;
  int digits;
  const char* text;
};

// Texts the bus, OBJ export and GUI carry, worked out by hand from the
// runtime's general conversion (exponential below 0.1 and from 10^digits,
// halves away from zero, point kept, exponent of at least two digits).
const FloatCase kFloatCases[] = {
    {1.0, 6, "1."},
    {0.5, 6, "0.5"},
    {0.0, 6, "0."},
    {0.05, 6, "5.e-02"},
    {-0.05, 6, "-5.e-02"},
    {1234567.0, 6, "1.23457e+06"},
    {-2.25, 6, "-2.25"},
    {0.1, 6, "0.1"},
    {0.099999994, 6, "1.e-01"},  // below 0.1, rounds up to one: still exponential
    {100000.0, 6, "100000."},
    {1000000.0, 6, "1.e+06"},
    {999999.5, 6, "1000000."},  // notation chosen before rounding
    {1e-10, 6, "1.e-10"},
    {3.40282347e+38, 6, "3.40282e+38"},
    {1e-40, 6, "9.99995e-41"},  // a denormal float
    {0.125, 2, "0.13"},         // exact half: away from zero
    {-0.125, 2, "-0.13"},
    {2.5, 1, "3."},
    {0.333333343, 3, "0.333"},
    {12.345, 3, "12.3"},
    {123.456, 5, "123.46"},
    {-1.0, 3, "-1."},
    {99.96, 3, "100."},  // carry into a new integer digit
    {0.2, 2, "0.2"},
    {1234.0, 3, "1.23e+03"},
    {16777216.0, 8, "16777216."},
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.text; }

class FloatToStringTable : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToStringTable, MatchesRuntimeText) {
  const FloatCase& c = GetParam();
  EXPECT_EQ(FloatToString(static_cast<float>(c.value), c.digits), c.text) << "value " << c.value << " digits " << c.digits;
}

INSTANTIATE_TEST_SUITE_P(Values, FloatToStringTable, ::testing::ValuesIn(kFloatCases));

TEST(FloatToString, NegativeZeroKeepsItsSign) { EXPECT_EQ(FloatToString(-0.0f, 6), "-0."); }

TEST(FloatToString, NonFiniteValuesUseRuntimeSpelling) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(FloatToString(inf, 6), "1.#INF");
  EXPECT_EQ(FloatToString(-inf, 6), "-1.#INF");
  EXPECT_EQ(FloatToString(std::numeric_limits<float>::quiet_NaN(), 6), "1.#QNAN");
  // The two NaN spellings differ by the sign bit alone, which a comparison with 0 cannot tell,
  // since each comparison of that kind with a NaN is false.
  EXPECT_EQ(FloatToString(-std::numeric_limits<float>::quiet_NaN(), 6), "-1.#IND");
}

TEST(FloatToString3, DoubleRangeExponentsGetThreeDigits) {
  // Values like these do not fit a float, where 1e-300 would become 0, so the argument has to stay
  // a double. The exponent takes a third digit when it needs one; 5.e-02 above has two.
  EXPECT_EQ(FloatToString3(1e-300), "1.e-300");
  EXPECT_EQ(FloatToString3(2.5e100), "2.5e+100");
  EXPECT_EQ(FloatToString3(0.12345), "0.123");
  EXPECT_EQ(FloatToString3(123.0), "123.");
}

TEST(FormatVector, JoinsComponentsWithCommas) {
  // Each component gets the text FloatToString would give it, so one vector can mix plain and
  // exponential notation.
  EXPECT_EQ(FormatVector(CVec3(1.0f, 0.5f, -0.05f), 6), "1.,0.5,-5.e-02");
  EXPECT_EQ(FormatVector4(1.0f, 2.0f, 3.0f, 0.25f, 3), "1.,2.,3.,0.25");
}

struct SignificantCase {
  double value;
  int digits;
  const char* text;
};

// Plain notation is used even when rounding reaches left of the point: 1234.5 to three digits is
// 1230. Trailing zeros stay, as in 0.50, and a half rounds away from zero, so -2.5 becomes -3.
const SignificantCase kSignificantCases[] = {
    {3.14159, 3, "3.14"},   {1234.5, 3, "1230"}, {0.012345, 2, "0.012"}, {100.0, 3, "100.0"},
    {0.0, 4, "0"},          {-2.5, 1, "-3"},     {999.6, 3, "1000"},      {0.5, 2, "0.50"},
    {-0.012345, 2, "-0.012"}, {1.0, 1, "1.0"},
};

void PrintTo(const SignificantCase& c, std::ostream* os) { *os << c.text; }

class FormatSignificantTable : public ::testing::TestWithParam<SignificantCase> {};

TEST_P(FormatSignificantTable, RoundsToSignificantDigits) {
  const SignificantCase& c = GetParam();
  EXPECT_EQ(FormatSignificant(c.value, c.digits), c.text);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatSignificantTable, ::testing::ValuesIn(kSignificantCases));

TEST(FormatSignificant, OutOfRangeScaleDoesNotCrash) {
  // More digits than 32 bits hold: the text is garbage but well formed.
  EXPECT_FALSE(FormatSignificant(1e9, 12).empty());
  EXPECT_FALSE(FormatSignificant(1e-300, 3).empty());
}

struct TrimmedCase {
  float value;
  const char* text;
};

// The text shows the float and not the decimal in the source: the float nearest to one third is
// 0.333333343, which gives 0.33333334 at eight places. Whole numbers lose the point, except zero,
// which is written as "0.".
const TrimmedCase kTrimmedCases[] = {
    {12.5f, "12.5"},   {100.0f, "100"},           {0.05f, "0.05"},   {123456.75f, "123456.75"},
    {1.0f / 3.0f, "0.33333334"}, {0.0f, "0."},    {-1.5f, "-1.5"},   {1e-9f, "0.00000000"},
    {6e-9f, "0.00000001"},       {0.5f, "0.5"},   {-0.25f, "-0.25"}, {1e10f, "10000000000"},
    // Rounded to nothing at eight decimals: the places stay, and so does the sign.
    {4.9e-9f, "0.00000000"},     {-2e-9f, "-0.00000000"},
};

// The value is added because two cases share the text 0.00000000.
void PrintTo(const TrimmedCase& c, std::ostream* os) { *os << c.text << "_from_" << c.value; }

class FloatToStringTrimmedTable : public ::testing::TestWithParam<TrimmedCase> {};

TEST_P(FloatToStringTrimmedTable, EightDecimalsWithoutTrailingZeros) {
  EXPECT_EQ(FloatToStringTrimmed(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, FloatToStringTrimmedTable, ::testing::ValuesIn(kTrimmedCases));

TEST(IntegerText, SignedUnsignedAndBool) {
  // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would apply
  // to a wider type.
  EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(42), "42");
  EXPECT_EQ(UnsignedToString(4294967295u), "4294967295");
  // A value of 2 still gives "1", not its own digits.
  EXPECT_EQ(BoolToString(2), "1");
  EXPECT_EQ(BoolToString(0), "0");
}

struct SplitCase {
  const char* text;
  // Null selects the newline. Otherwise each character is a delimiter by itself, so ",;" splits at
  // a comma and at a semicolon.
  const char* delimiters;
  std::vector<std::string> tokens;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.tokens.size() << "_tokens_of_" << std::string(c.text).size() << "_chars"; }

class SplitStringTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTable, AppendsTokens) {
  const SplitCase& c = GetParam();
  // The entry already present must survive, since the tokens are appended.
  std::vector<std::string> out{"kept"};
  SplitString(out, c.text, c.delimiters);
  std::vector<std::string> expected{"kept"};
  expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitStringTable,
                         ::testing::Values(SplitCase{"a\n\nb", nullptr, {"a", "", "b"}},
                                           SplitCase{"a\n", nullptr, {"a"}},
                                           SplitCase{"", nullptr, {}},
                                           SplitCase{"\na", nullptr, {"", "a"}},
                                           SplitCase{"A|B", "|", {"A", "B"}},
                                           SplitCase{"x,y;z", ",;", {"x", "y", "z"}},
                                           SplitCase{"abc", "|", {"abc"}}));

TEST(NextToken, KeepsOnePositionAcrossCalls) {
  char text[] = "one two";
  EXPECT_STREQ(NextToken(text, " "), "one");
  // Null means to go on from where the last call stopped. Once the text is used up, further calls
  // keep returning null.
  EXPECT_STREQ(NextToken(nullptr, " "), "two");
  EXPECT_EQ(NextToken(nullptr, " "), nullptr);
  EXPECT_EQ(NextToken(nullptr, " "), nullptr);
}

TEST(Substring, BoundsAndNegativeArguments) {
  EXPECT_EQ(Substring("abc", 5, 2), "");
  EXPECT_EQ(Substring("abc", 1, 10), "bc");
  // A negative start counts as 0 and does not shorten the count, so one character is still
  // returned.
  EXPECT_EQ(Substring("abc", -3, 1), "a");
  EXPECT_EQ(Substring("abc", 1, -1), "");
  EXPECT_EQ(Substring("abc", 3, 1), "");
  // The length 5 is passed so that the string really contains the zero byte; the result ends in
  // front of it.
  EXPECT_EQ(Substring(std::string("ab\0cd", 5), 0, 5), "ab");
  // The number is a start index, not a length: index 4 of abcdef leaves ef. A start beyond the end
  // gives an empty string.
  EXPECT_EQ(StringTail("abcdef", 4), "ef");
  EXPECT_EQ(StringTail("abc", 9), "");
}

TEST(StringSearch, FindAndFindLast) {
  EXPECT_EQ(StringFind("Scene:File:Save", ":"), 5);
  EXPECT_EQ(StringFind("Scene", "x"), -1);
  EXPECT_EQ(FindLastChar("Scene:File:Save", ':'), 10);
  EXPECT_EQ(FindLastChar("Scene", ':'), -1);
}

TEST(StringEdit, ReplaceAndRemoveCount) {
  std::string s = "a b c";
  EXPECT_EQ(ReplaceChar(s, ' ', '_'), 2);
  EXPECT_EQ(s, "a_b_c");
  std::string t = " 1, 2 ,3 ";
  // The spaces at both ends, after the first comma and after the 2 make four. The return value
  // counts the characters removed.
  EXPECT_EQ(RemoveChar(t, ' '), 4);
  EXPECT_EQ(t, "1,2,3");
  EXPECT_EQ(RemoveChar(t, ' '), 0);
}

TEST(StringEdit, Trim) {
  std::string r = " a b  ";
  TrimRight(r);
  EXPECT_EQ(r, " a b");
  std::string l = " \t a";
  TrimLeft(l);
  EXPECT_EQ(l, "a");
  std::string w = " \t\r\n";
  TrimRight(w);
  EXPECT_EQ(w, "");
  // Where char is signed this byte is negative, and the isspace family is undefined for negative
  // values other than EOF. The trimming has to treat such bytes as ordinary text.
  std::string hi = "\xA3x";  // high bytes are not white space
  TrimLeft(hi);
  EXPECT_EQ(hi, "\xA3x");
}

TEST(FileNameOf, PartAfterLastBackslash) {
  EXPECT_EQ(FileNameOf("C:\\data\\model.txt"), "model.txt");
  EXPECT_EQ(FileNameOf("model.txt"), "model.txt");
  // Nothing follows the last backslash, so the name is empty rather than the folder.
  EXPECT_EQ(FileNameOf("dir\\"), "");
}

}  // namespace
