/*
 * Turns the path data in an SVG text into polylines that fit a unit square around the origin.
 * ParseDocument finds each d attribute and ParsePathData reads its commands through a PathReader,
 * appending straight, arc and Bezier segments to one flat list in which kind 0 separates curves.
 * BuildPolyLines runs last, since it needs the bounding box of the whole list before it can scale
 * and sample anything. An error ends the path it occurs in, but the segments read before it are
 * kept, and only the first message survives.
 */
#include "curves/SvgPathImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kArcSteps = 32;
constexpr int kBezierSteps = 16;
// Longer numbers are refused rather than handed to strtod.
constexpr size_t kMaxNumberLength = 512;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Describe(char c) {
  char text[16];
  if (c > ' ' && c < 127) std::snprintf(text, sizeof text, "'%c'", c);
  else std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
  return text;
}

bool Finite(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// The path-data tokens: numbers, arc flags and command letters between
// white space and commas.
class PathReader {
 public:
  // Keeps a view only, so the text must outlive the reader.
  explicit PathReader(std::string_view s) : m_s(s) {}

  void SkipWhite() {
    while (m_i < m_s.size() && IsWhite(m_s[m_i])) ++m_i;
  }
  // White space with at most one comma in it.
  void SkipSeparator() {
    SkipWhite();
    if (m_i < m_s.size() && m_s[m_i] == ',') {
      ++m_i;
      SkipWhite();
    }
  }
  // Skips white space as a side effect, so a Peek after a false result sees the next real
  // character.
  bool AtEnd() {
    SkipWhite();
    return m_i >= m_s.size();
  }
  // The '\0' given at the end matches no digit, letter or flag, so callers need no separate end
  // test.
  char Peek() const { return m_i < m_s.size() ? m_s[m_i] : '\0'; }
  void Advance() { ++m_i; }
  // Steps over a separator even when the answer is no.
  bool NumberFollows() {
    SkipSeparator();
    const char c = Peek();
    return IsDigit(c) || c == '-' || c == '+' || c == '.';
  }

  // The SVG number grammar; false with `error` set when there is none or it
  // cannot be represented.
  bool Number(double& out, std::string& error) {
    // The token itself is consumed only on success. Numbers may touch: "10-20" reads as 10 and
    // -20, and "1.5.5" as 1.5 and .5.
    SkipSeparator();
    const size_t start = m_i;
    size_t j = m_i;
    if (j < m_s.size() && (m_s[j] == '+' || m_s[j] == '-')) ++j;
    size_t digits = 0;
    while (j < m_s.size() && IsDigit(m_s[j])) ++j, ++digits;
    if (j < m_s.size() && m_s[j] == '.') {
      ++j;
      while (j < m_s.size() && IsDigit(m_s[j])) ++j, ++digits;
    }
    if (digits == 0) {
      error = m_i < m_s.size() ? "expected a number, found " + Describe(m_s[m_i]) : "expected a number, found the end";
      return false;
    }
    if (j < m_s.size() && (m_s[j] == 'e' || m_s[j] == 'E')) {
      size_t k = j + 1;
      if (k < m_s.size() && (m_s[k] == '+' || m_s[k] == '-')) ++k;
      // An e counts as an exponent only when digits follow; otherwise it is left unread, so "2em"
      // yields 2.
      if (k < m_s.size() && IsDigit(m_s[k])) {
        while (k < m_s.size() && IsDigit(m_s[k])) ++k;
        j = k;
      }
    }
    if (j - start > kMaxNumberLength) {
      error = "a number is too long";
      return false;
    }
    // strtod needs a terminated string, which a view into the text is not.
    const std::string text(m_s.substr(start, j - start));
    out = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(out)) {
      error = "a number is out of range";
      return false;
    }
    m_i = j;
    return true;
  }

  // Takes exactly one character, so flags may be packed together: in "0110" the two flags are 0
  // and 1 and the number after them is 10.
  bool Flag(bool& out, std::string& error) {
    SkipSeparator();
    const char c = Peek();
    if (c != '0' && c != '1') {
      error = "expected an arc flag (0 or 1)";
      return false;
    }
    out = c == '1';
    ++m_i;
    return true;
  }

 private:
  std::string_view m_s;
  size_t m_i = 0;
};

}  // namespace

void CSvgPathParser::Fail(const std::string& text) {
  if (message.empty()) message = text;
}

// The curve limit bites only where a new curve would start, so one already begun may go on. The
// segment limit is tested before each command rather than each segment, so an arc begun just below
// it can still add all its 32 steps.
bool CSvgPathParser::Full() {
  if (segments.size() >= kMaxSegments) {
    Fail("the drawing has too many path segments; the rest was skipped");
    return true;
  }
  if (curveCount >= kMaxCurves && (segments.empty() || segments.back().kind == 0)) {
    Fail("the drawing has more than " + std::to_string(kMaxCurves) + " curves; the rest was skipped");
    return true;
  }
  return false;
}

// Points that the kind does not use are passed as null and skipped. When a limit is reached the
// segment is dropped without telling the caller, and the Full test in ParsePathData then ends the
// path.
void CSvgPathParser::Add(int kind, const double* p0, const double* p1, const double* p2, const double* p3) {
  if (segments.empty() || segments.back().kind == 0) {
    // This segment starts a curve.
    if (Full()) return;
    ++curveCount;
  }
  SSvgSegment s;
  s.kind = kind;
  const double* src[4] = {p0, p1, p2, p3};
  for (int k = 0; k < 4; ++k) {
    if (!src[k]) continue;
    s.p[k][0] = src[k][0];
    s.p[k][1] = src[k][1];
  }
  segments.push_back(s);
}

// Repeated breaks do no harm, because BuildPolyLines stores a line only when it has points.
void CSvgPathParser::Break() { segments.push_back(SSvgSegment{}); }

// Converts the end-point form of an arc to a centre, a start angle and a sweep, then adds 32
// chords. The work is done in a frame whose origin is the midpoint of the ends and whose axes
// follow the ellipse.
void CSvgPathParser::Arc(const double* from, double rx, double ry, double angleDeg, bool large, bool sweep,
                         const double* to) {
  if (from[0] == to[0] && from[1] == to[1]) return;  // no arc at all
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    Add(2, from, to, nullptr, nullptr);
    return;
  }
  // Reducing the angle first keeps a huge one from spoiling the conversion to radians.
  const double phi = std::fmod(angleDeg, 360.0) * kPi / 180.0;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  // Each coordinate is halved before the subtraction, so ends far apart do not overflow.
  const double hx = from[0] * 0.5 - to[0] * 0.5, hy = from[1] * 0.5 - to[1] * 0.5;
  double x1 = cphi * hx + sphi * hy;
  double y1 = -sphi * hx + cphi * hy;
  // Work at unit scale so that squares of large radii stay finite.
  const double scale = std::max({rx, ry, std::fabs(x1), std::fabs(y1)});
  rx /= scale, ry /= scale, x1 /= scale, y1 /= scale;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Radii too small to span the ends grow just enough to do so. Radius 1 with ends 4 apart gives
  // lambda = 4, a factor of 2 and thus radius 2, centred on the midpoint.
  if (lambda > 1) {
    const double root = std::sqrt(lambda);
    rx *= root, ry *= root;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Once the radii have grown, num should be 0, but rounding can push it slightly below, and the
  // square root would then be NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  // Two ellipses pass through both ends, with centres on opposite sides of the chord; the two
  // flags together choose the side.
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1 / ry;
  const double cyp = -coef * ry * x1 / rx;
  const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
  const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  const double theta1 = std::atan2(uy, ux);
  // atan2 gives the shorter way round. The sweep flag then fixes the sign: 90 degrees with sweep
  // off becomes -270.
  double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (!sweep && delta > 0) delta -= 2 * kPi;
  if (sweep && delta < 0) delta += 2 * kPi;
  rx *= scale, ry *= scale;
  const double cx = (cphi * cxp - sphi * cyp) * scale + (from[0] * 0.5 + to[0] * 0.5);
  const double cy = (sphi * cxp + cphi * cyp) * scale + (from[1] * 0.5 + to[1] * 0.5);

  double previous[2] = {from[0], from[1]};
  for (int k = 1; k <= kArcSteps; ++k) {
    double p[2];
    // The last step takes the given end rather than a computed one, so the next segment joins
    // without a rounding gap.
    if (k == kArcSteps) {
      p[0] = to[0], p[1] = to[1];
    } else {
      const double t = theta1 + delta * k / kArcSteps;
      p[0] = cphi * rx * std::cos(t) - sphi * ry * std::sin(t) + cx;
      p[1] = sphi * rx * std::cos(t) + cphi * ry * std::sin(t) + cy;
      if (!Finite(p)) {
        Fail("an arc is out of range");
        p[0] = to[0], p[1] = to[1];
        // Ends the loop after this chord, which goes straight to the end point.
        k = kArcSteps;
      }
    }
    Add(1, previous, p, nullptr, nullptr);
    previous[0] = p[0], previous[1] = p[1];
  }
}

// cur is the current point and start the point Z returns to. Each pass of the loop reads one
// command with one argument set and checks its points for range before adding a segment or moving
// cur.
void CSvgPathParser::ParsePathData(std::string_view data) {
  PathReader in(data);
  double cur[2] = {0, 0}, start[2] = {0, 0};
  // The reflected control point of S and T, valid after C/S and Q/T.
  double lastCubic[2] = {0, 0}, lastQuad[2] = {0, 0};
  char previous = 0;  // the command of the last argument set
  std::string error;

  auto fail = [&](const std::string& text) {
    Fail("path data: " + text);
    return;
  };
  auto numbers = [&](double* out, int n) {
    for (int k = 0; k < n; ++k)
      if (!in.Number(out[k], error)) return false;
    return true;
  };

  bool ok = true;
  while (ok && !in.AtEnd()) {
    if (Full()) break;
    char command = in.Peek();
    if (IsLetter(command)) {
      in.Advance();
    } else if (previous && previous != 'Z' && previous != 'z' && in.NumberFollows()) {
      // Another argument set of the last command; after a moveto it is a lineto.
      command = previous == 'M' ? 'L' : previous == 'm' ? 'l' : previous;
    } else {
      // Reached by a stray character, and by a number directly after Z, which takes no arguments.
      fail(previous ? "unexpected " + Describe(command) : "it must begin with a moveto, found " + Describe(command));
      break;
    }
    if (!previous && command != 'M' && command != 'm') {
      fail("it must begin with a moveto, found " + Describe(command));
      break;
    }
    const bool relative = command >= 'a' && command <= 'z';
    // The offset is the current point before the command, so the control points and the end of a
    // relative curve are all measured from the same place.
    const double ox = relative ? cur[0] : 0, oy = relative ? cur[1] : 0;
    double a[7];
    double next[2];
    char kindOfThis = command;
    switch (command) {
      case 'M':
      case 'm':
        // This break leaves only the switch; the failure is reported after it, where ok is tested.
        if (!(ok = numbers(a, 2))) break;
        // cur is still 0, 0 at the first command, so a leading m acts like M.
        next[0] = a[0] + ox, next[1] = a[1] + oy;
        if (!Finite(next)) { ok = false, error = "a point is out of range"; break; }
        if (!segments.empty()) Break();
        cur[0] = start[0] = next[0], cur[1] = start[1] = next[1];
        break;
      case 'L':
      case 'l':
      case 'H':
      case 'h':
      case 'V':
      case 'v':
        if (command == 'L' || command == 'l') {
          if (!(ok = numbers(a, 2))) break;
          next[0] = a[0] + ox, next[1] = a[1] + oy;
        } else {
          if (!(ok = numbers(a, 1))) break;
          const bool h = command == 'H' || command == 'h';
          // H and V change one coordinate and keep the other: h 5 from (2, 3) goes to (7, 3).
          next[0] = h ? a[0] + ox : cur[0];
          next[1] = h ? cur[1] : a[0] + oy;
        }
        if (!Finite(next)) { ok = false, error = "a point is out of range"; break; }
        Add(2, cur, next, nullptr, nullptr);
        cur[0] = next[0], cur[1] = next[1];
        break;
      case 'C':
      case 'c':
      case 'S':
      case 's': {
        double c1[2], c2[2];
        if (command == 'C' || command == 'c') {
          if (!(ok = numbers(a, 6))) break;
          c1[0] = a[0] + ox, c1[1] = a[1] + oy;
          c2[0] = a[2] + ox, c2[1] = a[3] + oy;
          next[0] = a[4] + ox, next[1] = a[5] + oy;
        } else {
          if (!(ok = numbers(a, 4))) break;
          // strchr would find the terminator if given 0, hence the test of previous first.
          const bool smoothBefore = previous && std::strchr("CcSs", previous);
          // Mirrors the last control point in the current point: (8, 3) seen from (10, 0) becomes
          // (12, -3). After any other command the control point is the current point itself.
          c1[0] = smoothBefore ? 2 * cur[0] - lastCubic[0] : cur[0];
          c1[1] = smoothBefore ? 2 * cur[1] - lastCubic[1] : cur[1];
          c2[0] = a[0] + ox, c2[1] = a[1] + oy;
          next[0] = a[2] + ox, next[1] = a[3] + oy;
        }
        if (!Finite(c1) || !Finite(c2) || !Finite(next)) { ok = false, error = "a point is out of range"; break; }
        Add(4, cur, c1, c2, next);
        lastCubic[0] = c2[0], lastCubic[1] = c2[1];
        cur[0] = next[0], cur[1] = next[1];
        break;
      }
      case 'Q':
      case 'q':
      case 'T':
      case 't': {
        double c[2];
        if (command == 'Q' || command == 'q') {
          if (!(ok = numbers(a, 4))) break;
          c[0] = a[0] + ox, c[1] = a[1] + oy;
          next[0] = a[2] + ox, next[1] = a[3] + oy;
        } else {
          if (!(ok = numbers(a, 2))) break;
          const bool smoothBefore = previous && std::strchr("QqTt", previous);
          c[0] = smoothBefore ? 2 * cur[0] - lastQuad[0] : cur[0];
          c[1] = smoothBefore ? 2 * cur[1] - lastQuad[1] : cur[1];
          next[0] = a[0] + ox, next[1] = a[1] + oy;
        }
        if (!Finite(c) || !Finite(next)) { ok = false, error = "a point is out of range"; break; }
        // The middle point repeats the control point: it is not sampled, and
        // it stays inside the curve's hull when the drawing is measured.
        Add(3, cur, c, c, next);
        // T stores its mirrored point too, so a run of T commands keeps reflecting from one to the
        // next.
        lastQuad[0] = c[0], lastQuad[1] = c[1];
        cur[0] = next[0], cur[1] = next[1];
        break;
      }
      case 'A':
      case 'a': {
        bool large = false, sweep = false;
        if (!(ok = numbers(a, 3))) break;
        if (!(ok = in.Flag(large, error) && in.Flag(sweep, error))) break;
        // The flags sit between the numbers, so the end point goes into a[3] and a[4].
        if (!(ok = numbers(a + 3, 2))) break;
        next[0] = a[3] + ox, next[1] = a[4] + oy;
        if (!Finite(next)) { ok = false, error = "a point is out of range"; break; }
        Arc(cur, a[0], a[1], a[2], large, sweep, next);
        cur[0] = next[0], cur[1] = next[1];
        break;
      }
      case 'Z':
      case 'z':
        // The closing line is added even when cur is already at the start.
        Add(2, cur, start, nullptr, nullptr);
        cur[0] = start[0], cur[1] = start[1];
        // Drawing may go on after Z without a moveto; it then forms a new curve from the same
        // start point.
        Break();
        break;
      default:
        ok = false;
        error = "unknown command " + Describe(command);
        break;
    }
    if (!ok) {
      fail(error);
      break;
    }
    // Holds the substituted command, so "M0 0 10 0 10 10" is one move and two lines, the second
    // repeating L.
    previous = kindOfThis;
  }
  // Runs after errors as well, so the next path cannot join on to this one.
  Break();
}

// Searches the plain text for d=" without parsing the XML around it. A path that fails does not
// stop the ones after it; a missing closing quote or a full segment list does.
void CSvgPathParser::ParseDocument(std::string_view text) {
  size_t pos = 0;
  while ((pos = text.find("d=\"", pos)) != std::string_view::npos) {
    if (pos > 0 && IsLetter(text[pos - 1])) {  // "id=" and the like
      pos += 3;
      continue;
    }
    const size_t begin = pos + 3;
    const size_t end = text.find('"', begin);
    if (end == std::string_view::npos) {
      Fail("path data without a closing quote; the rest of the file was skipped");
      return;
    }
    ParsePathData(text.substr(begin, end - begin));
    if (segments.size() >= kMaxSegments) return;
    pos = end + 1;
  }
}

std::vector<CPolyLine> CSvgPathParser::BuildPolyLines() const {
  // The bounding box of every point that shapes the drawing.
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const SSvgSegment& s : segments) {
    // Unused slots must stay out of the box, or their contents would stretch it.
    const int used = s.kind == 1 || s.kind == 2 ? 2 : s.kind >= 3 ? 4 : 0;
    for (int k = 0; k < used; ++k)
      for (int a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], s.p[k][a]);
        hi[a] = std::max(hi[a], s.p[k][a]);
      }
  }
  std::vector<CPolyLine> lines;
  // With no points lo is still above hi, so an empty drawing gives no lines.
  if (!(lo[0] <= hi[0])) return lines;
  // Halves throughout, so that a drawing spanning the whole double range
  // stays finite; offsets from the box's corner, so that rounding cannot
  // carry a point outside the unit square. A drawing without extent
  // collapses onto the origin.
  const double low[2] = {lo[0] * 0.5, lo[1] * 0.5};
  const double extent[2] = {hi[0] * 0.5 - low[0], hi[1] * 0.5 - low[1]};
  // One divisor for both axes keeps the proportions. In a box of 200 by 100 the extents are 100
  // and 50, so the corner (200, 100) maps to (0.5, 0.25) before the flip.
  const double half = std::max(extent[0], extent[1]);
  auto map = [&](const double* p, double out[2]) {
    for (int a = 0; a < 2; ++a) {
      const double offset = (p[a] * 0.5 - low[a]) - extent[a] * 0.5;
      out[a] = half > 0 ? std::clamp(offset / half, -0.5, 0.5) : 0.0;
    }
    // SVG's y axis points down; the result's points up.
    out[1] = -out[1];
  };

  CPolyLine line;
  // Kept in double, since the stored points are rounded to float.
  double last[2] = {0, 0};  // the point added last
  auto add = [&](double x, double y) {
    line.GetPoints().push_back(CVec3(static_cast<float>(x), static_cast<float>(y), 0.0f));
    last[0] = x, last[1] = y;
  };
  for (const SSvgSegment& s : segments) {
    if (s.kind == 0) {
      if (line.GetCount() > 0) lines.push_back(line);
      line.Clear();
      continue;
    }
    double p[4][2];
    for (int k = 0; k < 4; ++k) map(s.p[k], p[k]);
    // Only the first segment of a curve adds its start; later ones begin at the point already
    // there, which is why the sampling loops start at 1.
    if (line.GetCount() == 0) add(p[0][0], p[0][1]);
    switch (s.kind) {
      case 1: add(p[1][0], p[1][1]); break;
      // A line from 0 to 1 gets points at 0.05, 0.95 and 1, so there are samples close to both of
      // its corners.
      case 2: {
        const double from[2] = {last[0], last[1]};
        add(from[0] + 0.05 * (p[1][0] - from[0]), from[1] + 0.05 * (p[1][1] - from[1]));
        add(from[0] + 0.95 * (p[1][0] - from[0]), from[1] + 0.95 * (p[1][1] - from[1]));
        add(p[1][0], p[1][1]);
        break;
      }
      // Uses points 0, 1 and 3, as point 2 merely repeats the control point.
      case 3:
        for (int i = 1; i <= kBezierSteps; ++i) {
          const double t = static_cast<double>(i) / kBezierSteps, u = 1 - t;
          add(u * u * p[0][0] + 2 * u * t * p[1][0] + t * t * p[3][0],
              u * u * p[0][1] + 2 * u * t * p[1][1] + t * t * p[3][1]);
        }
        break;
      default:
        for (int i = 1; i <= kBezierSteps; ++i) {
          const double t = static_cast<double>(i) / kBezierSteps, u = 1 - t;
          const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
          add(w[0] * p[0][0] + w[1] * p[1][0] + w[2] * p[2][0] + w[3] * p[3][0],
              w[0] * p[0][1] + w[1] * p[1][1] + w[2] * p[2][1] + w[3] * p[3][1]);
        }
        break;
    }
  }
  if (line.GetCount() > 0) lines.push_back(line);
  return lines;
}

// A message does not mean failure: the lines read before or after the problem are still returned.
// Without a problem the caller's string is set to empty.
std::vector<CPolyLine> ImportSvgPaths(std::string_view text, std::string* message) {
  CSvgPathParser parser;
  parser.ParseDocument(text);
  if (message) *message = parser.message;
  return parser.BuildPolyLines();
}
