// SVG path data: every command letter, the scaling into the unit square and
// files that are damaged or hostile.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "CurveTestUtil.h"
#include "curves/SvgPathImport.h"

namespace {

std::vector<CPolyLine> Import(const std::string& text, std::string* message = nullptr) {
  std::string m;
  auto lines = ImportSvgPaths(text, &m);
  if (message) *message = m;
  return lines;
}

std::string Path(const std::string& d) { return "<svg><path d=\"" + d + "\"/></svg>"; }

bool AllFinite(const std::vector<CPolyLine>& lines) {
  for (const CPolyLine& line : lines)
    for (const CVec3& p : line.GetPoints())
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  return true;
}

}  // namespace

// The drawing is 10 wide and 20 high: s = 20, centre (5, 10), y flipped.
TEST(SvgPathImport, TriangleWithCloseGetsFivePercentPoints) {
  std::string message;
  const auto lines = Import(Path("M 0 0 L 10 0 L 10 20 Z"), &message);
  EXPECT_TRUE(message.empty());
  ASSERT_EQ(lines.size(), 1u);
  const CPolyLine& l = lines[0];
  ASSERT_EQ(l.GetCount(), 10);
  EXPECT_VEC3_NEAR(l[0], CVec3(-0.25f, 0.5f, 0), 1e-6f);
  EXPECT_VEC3_NEAR(l[1], CVec3(-0.225f, 0.5f, 0), 1e-6f);  // 5 % of the way
  EXPECT_VEC3_NEAR(l[2], CVec3(0.225f, 0.5f, 0), 1e-6f);   // 95 %
  EXPECT_VEC3_NEAR(l[3], CVec3(0.25f, 0.5f, 0), 1e-6f);
  EXPECT_VEC3_NEAR(l[4], CVec3(0.25f, 0.45f, 0), 1e-6f);
  EXPECT_VEC3_NEAR(l[6], CVec3(0.25f, -0.5f, 0), 1e-6f);
  EXPECT_VEC3_NEAR(l[9], CVec3(-0.25f, 0.5f, 0), 1e-6f);
}

// One case per command letter, absolute and relative; each draws from the
// square's corner (0, 0) to (10, 10), so both forms must give the same end.
struct CommandCase {
  const char* absolute;
  const char* relative;
  int points;  // after the first point
  CVec3 end;   // normalised end point
};

class SvgCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SvgCommands, AbsoluteAndRelativeFormsAgree) {
  const CommandCase& c = GetParam();
  for (const char* d : {c.absolute, c.relative}) {
    std::string message;
    const auto lines = Import(Path(d), &message);
    EXPECT_TRUE(message.empty()) << d << ": " << message;
    ASSERT_EQ(lines.size(), 1u) << d;
    EXPECT_EQ(lines[0].GetCount(), 1 + c.points) << d;
    EXPECT_VEC3_NEAR(lines[0][lines[0].GetCount() - 1], c.end, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLetter, SvgCommands,
    ::testing::Values(
        // L: three points per line; the box is 10 x 10 about (5, 5).
        CommandCase{"M0 0 L10 10", "m0 0 l10 10", 3, CVec3(0.5f, -0.5f, 0)},
        // H then V.
        CommandCase{"M0 0 H10 V10", "m0 0 h10 v10", 6, CVec3(0.5f, -0.5f, 0)},
        // C: sixteen samples.
        CommandCase{"M0 0 C0 10 10 0 10 10", "m0 0 c0 10 10 0 10 10", 16, CVec3(0.5f, -0.5f, 0)},
        // S after C reflects the second control point.
        CommandCase{"M0 0 C0 5 5 5 5 5 S10 5 10 10", "m0 0 c0 5 5 5 5 5 s5 0 5 5", 32, CVec3(0.5f, -0.5f, 0)},
        // Q and T.
        CommandCase{"M0 0 Q10 0 10 10", "m0 0 q10 0 10 10", 16, CVec3(0.5f, -0.5f, 0)},
        CommandCase{"M0 0 Q0 5 5 5 T10 10", "m0 0 q0 5 5 5 t5 5", 32, CVec3(0.5f, -0.5f, 0)},
        // A: 32 steps ending on the end point; the half circle bulges to
        // y = -5, so the box is 10 x 5 about (5, -2.5).
        CommandCase{"M0 0 A5 5 0 0 1 10 0", "m0 0 a5 5 0 0 1 10 0", 32, CVec3(0.5f, -0.25f, 0)},
        // Z closes back to the start: three lines of three points.
        CommandCase{"M0 0 L10 0 L10 10 Z", "m0 0 l10 0 l0 10 z", 9, CVec3(-0.5f, 0.5f, 0)}));

TEST(SvgPathImport, QuadraticSamplesFollowTheCurve) {
  // Control (10, 0): the curve's middle (t = 1/2) is at (7.5, 2.5).
  const auto lines = Import(Path("M0 0 Q10 0 10 10"));
  ASSERT_EQ(lines.size(), 1u);
  // Box 0..10: (7.5, 2.5) maps to (0.25, 0.25).
  EXPECT_VEC3_NEAR(lines[0][8], CVec3(0.25f, 0.25f, 0), 1e-5f);
}

TEST(SvgPathImport, CubicMiddleSample) {
  // (0,0) (0,10) (10,0) (10,10): middle at (5, 5) -> the origin.
  const auto lines = Import(Path("M0 0 C0 10 10 0 10 10"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_VEC3_NEAR(lines[0][8], CVec3(0, 0, 0), 1e-6f);
}

TEST(SvgPathImport, ArcIsAHalfCircleOnItsCentre) {
  // Half circle of radius 5 from (0, 5) to (10, 5) about (5, 5), sweeping
  // through y = 0 or y = 10 by the flag; every sample lies on the circle.
  for (const char* d : {"M0 5 A5 5 0 0 1 10 5", "M0 5 A5 5 0 0 0 10 5"}) {
    const auto lines = Import(Path(d));
    ASSERT_EQ(lines.size(), 1u);
    const CPolyLine& l = lines[0];
    ASSERT_EQ(l.GetCount(), 33);
    // The box is 10 x 5: s = 10, so the circle has radius 0.5 about a centre
    // 0.25 off the box's middle.
    float y16 = l[16].y;
    EXPECT_NEAR(std::fabs(y16), 0.25f, 1e-5f);
    const CVec3 centre(0, y16 > 0 ? -0.25f : 0.25f, 0);
    for (const CVec3& p : l.GetPoints()) EXPECT_NEAR((p - centre).Length(), 0.5f, 1e-5f);
  }
}

TEST(SvgPathImport, ArcRadiiTooSmallAreScaledUp) {
  const auto lines = Import(Path("M0 0 A1 1 0 0 1 10 0"));
  ASSERT_EQ(lines.size(), 1u);
  const CPolyLine& l = lines[0];
  // The half circle bulges to y = -5: box 10 x 5 about (5, -2.5).
  EXPECT_VEC3_NEAR(l[l.GetCount() - 1], CVec3(0.5f, -0.25f, 0), 1e-5f);
  // A half circle through the middle, 0.5 from the centre of the chord.
  EXPECT_NEAR((l[16] - CVec3(0, l[0].y, 0)).Length(), 0.5f, 1e-5f);
}

TEST(SvgPathImport, SubpathsAndAttributes) {
  // Two subpaths in one value, a second value, and an id that is not path data.
  const std::string text =
      "<svg><path id=\"a\" d=\"M0 0 L1 0 M0 1 L1 1\"/><path d=\"M0 2 L2 2\"/>"
      "<g id=\"xd=\"/></svg>";
  const auto lines = Import(text);
  ASSERT_EQ(lines.size(), 3u);
  // One unit square for the whole file: x 0..2, y 0..2.
  EXPECT_VEC3_NEAR(lines[0][0], CVec3(-0.5f, 0.5f, 0), 1e-6f);
  EXPECT_VEC3_NEAR(lines[2][3], CVec3(0.5f, -0.5f, 0), 1e-6f);
}

TEST(SvgPathImport, ImplicitRepeatsAndCompactNumbers) {
  // After M the pairs are lines; numbers run together where signs and dots
  // separate them; arc flags need no separator.
  const auto a = Import(Path("M0,0 10,0 10-10"));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].GetCount(), 7);
  const auto b = Import(Path("M0 0L.5.5 1e1,1E1"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_VEC3_NEAR(b[0][b[0].GetCount() - 1], CVec3(0.5f, -0.5f, 0), 1e-6f);
  const auto c = Import(Path("M0 0a5 5 0 1110 0"));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].GetCount(), 33);
}

TEST(SvgPathImport, CoincidentPointsStayFinite) {
  const auto lines = Import(Path("M3 3 L3 3"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(AllFinite(lines));
  EXPECT_VEC3_NEAR(lines[0][0], CVec3(0, 0, 0), 0);
}

// Damaged input: the message names the problem and what came before it is kept.
struct BadCase {
  const char* text;
  size_t curves;      // curves that are still imported
  const char* words;  // part of the message
};

class SvgBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(SvgBadInput, ReportsAndKeepsWhatIsSound) {
  const BadCase& c = GetParam();
  std::string message;
  const auto lines = Import(c.text, &message);
  EXPECT_EQ(lines.size(), c.curves) << c.text;
  EXPECT_NE(message.find(c.words), std::string::npos) << message;
  EXPECT_TRUE(AllFinite(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, SvgBadInput,
    ::testing::Values(BadCase{"<path d=\"M0 0 L1 1 X 5 5 L2 2\"/>", 1, "unknown command 'X'"},
                      BadCase{"<path d=\"M0 0 L1 1\"/><path d=\"M0 0 L1 1 L1e999 0\"/>", 2, "out of range"},
                      BadCase{"<path d=\"M0 0 L1 1\"/><path d=\"M0 0 L5 5", 1, "closing quote"},
                      BadCase{"<path d=\"L1 1\"/>", 0, "must begin with a moveto"},
                      BadCase{"<path d=\"M0 0 L1\"/>", 0, "expected a number"},
                      BadCase{"<path d=\"M0 0 A1 1 0 2 0 5 5\"/>", 0, "arc flag"},
                      BadCase{"<path d=\"M0 0 L1 1 Z 4 4\"/>", 1, "unexpected"},
                      BadCase{"<path d=\"M0 0 L1 1 \x01\"/>", 1, "byte 0x01"}));

TEST(SvgPathImport, HugeCoordinatesStayFinite) {
  // Every value finite, but sums and spans beyond the float and double range.
  const auto lines = Import(Path("M-1.7e308 -1.7e308 L1.7e308 1.7e308 l1e308 0 A1e308 1e300 0 0 1 0 0"));
  EXPECT_TRUE(AllFinite(lines));
  ASSERT_FALSE(lines.empty());
}

TEST(SvgPathImport, LongNumbersAreRefused) {
  std::string message;
  const auto lines = Import(Path("M0 0 L1 1 L" + std::string(100000, '7') + " 0"), &message);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_NE(message.find("too long"), std::string::npos);
}

TEST(SvgPathImport, DeepNestingAndManySegmentsEndQuickly) {
  // Nesting does not matter to the attribute scan; the segment cap stops a
  // file that would ask for too many points.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<g>";
  nested += "<path d=\"M0 0 L1 1\"/>";
  for (int i = 0; i < 100000; ++i) nested += "</g>";
  EXPECT_EQ(Import(nested).size(), 1u);

  std::string many = "<path d=\"M0 0";
  for (size_t i = 0; i < CSvgPathParser::kMaxSegments + 10; ++i) many += " h1";
  many += "\"/>";
  std::string message;
  const auto start = std::chrono::steady_clock::now();
  const auto lines = Import(many, &message);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(message.find("too many"), std::string::npos);
}

TEST(SvgPathImport, NoPathDataGivesNothing) {
  std::string message;
  EXPECT_TRUE(Import("<svg><rect width=\"5\"/></svg>", &message).empty());
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(Import(std::string("\0\xff\xfe d=", 6), &message).empty());
}

TEST(SvgPathImport, TinyExtentsFarFromTheOriginStayInTheSquare) {
  // Points one rounding step apart: the scaling must not carry them out.
  for (const char* d : {"M0,.500000000000200015 0,.500000000000200000", "M1e300 1e300 L1.0000000000000002e300 1e300",
                        "M-5 7 L-5.000000000000001 7.000000000000001"}) {
    const auto lines = Import(Path(d));
    ASSERT_EQ(lines.size(), 1u) << d;
    for (const CVec3& p : lines[0].GetPoints()) {
      EXPECT_LE(std::fabs(p.x), 0.5f) << d;
      EXPECT_LE(std::fabs(p.y), 0.5f) << d;
    }
  }
}
