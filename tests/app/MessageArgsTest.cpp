/*
 * Pins down how a message line is cut into command and argument and how argument text becomes
 * numbers. Text that cannot be read as a number gives 0, and whatever follows a number is ignored.
 * Parsers with several results write them through reference or array parameters, so the tests
 * preset these to tell a written value from one left alone.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "AppTestSupport.h"
#include "app/MessageArgs.h"

TEST(ListenerDispatch, SplitsAtFirstColon) {
  // Without a colon the whole line serves as both command and argument, while "Cmd:" has an empty
  // argument. Later colons belong to the argument, so "Select:12:3" carries "12:3".
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"Cmd", "Cmd|Cmd"},         {"Cmd:", "Cmd|"},   {":x", "|x"},
      {"Select:12:3", "Select|12:3"}, {"", "|"},     {"A:B:C:", "A|B:C:"},
  };
  for (const Case& c : cases) {
    LoggingListener listener;
    EXPECT_EQ(listener.Dispatch(c.line), 7) << c.line;
    ASSERT_EQ(listener.log.size(), 1u);
    EXPECT_EQ(listener.log[0], c.expected) << c.line;
  }
}

TEST(ArgParsers, Bool) {
  // Just the exact text "1" is true; a numeric parse would also accept "1 " and "11".
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"yes", false},  {"true", false},
                                                {"1 ", false}, {"", false}, {" 1", false}, {"11", false}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseBool(text), expected) << text;
}

TEST(ArgParsers, UnsignedFollowsTheRuntimeConversion) {
  // A minus sign wraps modulo 2^32, so -5 becomes 4294967291, but a value that is too large is
  // held at the maximum: 4294967296 does not wrap to 0.
  const std::pair<const char*, uint32_t> cases[] = {
      {"42", 42u},           {"  17", 17u},         {"-5", 0xFFFFFFFBu},   {"+9", 9u},
      {"12abc", 12u},        {"abc", 0u},           {"", 0u},              {"4294967295", 0xFFFFFFFFu},
      {"4294967296", 0xFFFFFFFFu}, {"99999999999999999999999", 0xFFFFFFFFu}, {"3.9", 3u}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseUnsigned(text), expected) << text;
  EXPECT_EQ(ParseInt("-5"), -5);
}

TEST(ArgParsers, FloatForms) {
  // Forms such as "1." and "5.e-02" are what the router's senders write, so they have to read
  // back.
  const std::pair<const char*, float> cases[] = {{"1.", 1.0f},  {"0.5", 0.5f}, {"5.e-02", 0.05f}, {"-2.25", -2.25f},
                                                 {"2e1", 20.0f}, {"x", 0.0f},   {"", 0.0f},        {" 3.5z", 3.5f},
                                                 {"1.23457e+06", 1234570.0f}};
  for (const auto& [text, expected] : cases) EXPECT_FLOAT_EQ(ParseFloat(text), expected) << text;
}

TEST(ArgParsers, FloatIgnoresTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The next setlocale call may overwrite the returned text, so the name is copied first.
  const std::string saved = old ? old : "C";
  // Under a decimal comma, a conversion that follows the locale would stop at the point and read
  // 0.5 as 0. The locale is process-wide, hence the restore below; if both calls fail nothing has
  // changed, so the skip needs no restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_FLOAT_EQ(ParseFloat("0.5"), 0.5f);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ArgParsers, TwoFieldParsers) {
  int32_t a = 0, b = 0;
  ParseIntPair("3,-2", a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -2);
  // A single field fills both outputs.
  ParseIntPair("12", a, b);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 12);
  ParseIntPair("ab,cd", a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  ParseIntPair("1,2,3", a, b);  // the second field is everything after the first ','
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);

  float x = 0, y = 0;
  ParsePoint2("1.5,2e1", x, y);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, 20.0f);
  ParsePoint2("7", x, y);
  EXPECT_FLOAT_EQ(x, 7.0f);
  EXPECT_FLOAT_EQ(y, 7.0f);

  float f = 0;
  ParseIntFloat("4,0.25", a, f);
  EXPECT_EQ(a, 4);
  EXPECT_FLOAT_EQ(f, 0.25f);
}

TEST(ArgParsers, Vector3) {
  struct Case {
    const char* text;
    float x, y, z;
  } cases[] = {{"1,2,3", 1, 2, 3}, {"1,2", 1, 2, 2}, {"5", 5, 5, 5}, {"1,2,3,4", 1, 2, 3}, {",,", 0, 0, 0}};
  for (const Case& c : cases) {
    // Missing fields repeat the last one present, so "1,2" gives z = 2. An empty field counts as
    // present and reads as 0, which is why ",," overwrites all three presets.
    float x = -1, y = -1, z = -1;
    ParseVector3(c.text, x, y, z);
    EXPECT_FLOAT_EQ(x, c.x) << c.text;
    EXPECT_FLOAT_EQ(y, c.y) << c.text;
    EXPECT_FLOAT_EQ(z, c.z) << c.text;
  }
}

TEST(ArgParsers, PointList) {
  std::vector<CVec2> points;
  ParsePointList("1,2:3,4:5,6", points);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_FLOAT_EQ(points[0].x, 1);
  EXPECT_FLOAT_EQ(points[1].y, 4);
  EXPECT_FLOAT_EQ(points[2].x, 5);

  points.assign(1, CVec2(9, 9));  // appends, does not clear
  ParsePointList("1,2", points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FLOAT_EQ(points[1].y, 2);

  points.clear();
  ParsePointList(":3,4:5,6", points);  // a leading ':' makes one piece of the whole text
  ASSERT_EQ(points.size(), 1u);
  // The text before the first comma is ":3", which does not start with a number, so x is 0.
  EXPECT_FLOAT_EQ(points[0].x, 0);
}

TEST(ArgParsers, Matrix) {
  float m[16];
  for (float& v : m) v = -1;
  ParseMatrix("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", m);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], static_cast<float>(i));

  for (float& v : m) v = -1;
  ParseMatrix("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19", m);
  for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(m[i], static_cast<float>(i));
  // The last element takes the last value of the text, not the sixteenth: of these twenty values,
  // 15 to 18 are passed over and 19 lands in m[15].
  EXPECT_FLOAT_EQ(m[15], 19.0f);

  for (float& v : m) v = -1;
  ParseMatrix("5,6,7", m);  // fewer: the middle keeps its contents
  EXPECT_FLOAT_EQ(m[0], 5);
  EXPECT_FLOAT_EQ(m[1], 6);
  EXPECT_FLOAT_EQ(m[2], -1);
  EXPECT_FLOAT_EQ(m[14], -1);
  EXPECT_FLOAT_EQ(m[15], 7);

  for (float& v : m) v = -1;
  ParseMatrix("8", m);
  // A lone value counts as the last one, so it goes to m[15] alone.
  EXPECT_FLOAT_EQ(m[0], -1);
  EXPECT_FLOAT_EQ(m[15], 8);

  for (float& v : m) v = -1;
  ParseMatrix(",1,2", m);
  EXPECT_FLOAT_EQ(m[0], -1);
  // A leading comma keeps the text in one piece, as a leading colon does in a point list, and that
  // piece reads as 0.
  EXPECT_FLOAT_EQ(m[15], 0);
}
