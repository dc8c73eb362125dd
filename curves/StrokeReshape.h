// Names of the stroke reshaping modes and the recognition that picks one.
#pragma once
#include <string>

class CPolyLine;

// Reshaping modes (CPolyLine::Reshape).
enum EStrokeMode {
  B_LINE = 0,
  B_LOOP_CIRCLE = 1,
  B_LOOP_ELIPSE = 2,
  B_SEMI_CIRCLE = 3,
  B_SEMI_ELIPSE = 4,
  B_CIRCLE_SEGMENT = 5,
  B_ELIPSE_SEGMENT = 6,
  B_LOOP = 7,
  B_BEZIER_CURVE = 8,
  B_SMOOTH = 9,
  B_MAGNET = 10,
  B_FAIR = 11,
};

// 11 entries of 32 bytes: modes 0 to 9 and the end marker "MAX_B_MODE",
// which is also the name of mode 10. Mode 11 has no entry.
extern const char StrokeModeName[11][32];

// Tries the modes on the stroke, applies the best match when it is close
// enough and returns its name (empty when none was accepted, and for mode 11).
// Throws std::invalid_argument for a stroke without points.
std::string ClassifyStrokeShape(CPolyLine& stroke);
