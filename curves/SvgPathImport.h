// Reads the path data of an SVG file ("d" attributes) into polylines: lines,
// quadratic and cubic Beziers and elliptical arcs are sampled, and the whole
// drawing is scaled into a unit square centred on the origin with y up.
// SVG files come from anywhere: whatever cannot be read is reported in the
// message and skipped, and everything read before it is kept.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "curves/CPolyLine.h"

// One piece of path: kind 0 break, 1 straight (arc step), 2 cornered line,
// 3 quadratic (control p1, end p3), 4 cubic. Coordinates are kept in double
// so that large drawings and long relative runs stay finite.
struct SSvgSegment {
  int kind = 0;
  double p[4][2] = {};
};

class CSvgPathParser {
 public:
  // Beyond these the rest of the file is skipped, so that a small file cannot
  // ask for an unbounded amount of memory.
  static constexpr size_t kMaxSegments = 250000;
  // Every curve becomes an item curve, and a lathe gives each at least one
  // column of its grid.
  static constexpr size_t kMaxCurves = 4096;

  // Parses one path-data value; the current point starts at (0, 0) and a
  // break record ends the value. On an error the segments read so far stay,
  // the rest of the value is dropped and the first problem is kept in
  // `message`.
  void ParsePathData(std::string_view data);
  // Every `d="..."` value of the file text in turn.
  void ParseDocument(std::string_view text);
  // Scales the drawing into the unit square and samples the segments into
  // polylines (z = 0), in file order.
  std::vector<CPolyLine> BuildPolyLines() const;

  std::vector<SSvgSegment> segments;
  // Empty when everything was read.
  std::string message;
  size_t curveCount = 0;

 private:
  void Fail(const std::string& text);
  bool Full();
  void Add(int kind, const double* p0, const double* p1, const double* p2, const double* p3);
  void Break();
  void Arc(const double* from, double rx, double ry, double angleDeg, bool large, bool sweep, const double* to);
};

// The polylines of the file text; `message` receives what went wrong, if
// anything.
std::vector<CPolyLine> ImportSvgPaths(std::string_view text, std::string* message);
