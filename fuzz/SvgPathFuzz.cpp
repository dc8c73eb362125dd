// The SVG path reader over the input, once as a whole file and once as the
// data of one "d" attribute: every point it gives must be finite and inside
// the unit square, and the segment cap must hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "curves/SvgPathImport.h"

namespace {

void Check(const CSvgPathParser& parser) {
  if (parser.segments.size() > CSvgPathParser::kMaxSegments + 2) abort();
  for (const CPolyLine& line : parser.BuildPolyLines()) {
    if (line.GetCount() == 0) abort();
    for (const CVec3& p : line.GetPoints()) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.z != 0) abort();
      if (std::fabs(p.x) > 0.5f + 1e-4f || std::fabs(p.y) > 0.5f + 1e-4f) abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CSvgPathParser document;
  document.ParseDocument(text);
  Check(document);
  CSvgPathParser path;
  path.ParsePathData(text);
  Check(path);
  return 0;
}
