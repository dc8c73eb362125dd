// The main window at every size, on a real X display: after a resize
// (larger, smaller, width only, down to a sliver and back) and with F2's
// full screen on and off, the next frame fills the whole window at its new
// size: the menu strip at the top, the right-hand panels against the right
// edge, and nothing left of the previous layout.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// A picture of a window: 8-bit RGB rows, top row first.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint8_t>(rgb[i]) << 16 | static_cast<uint8_t>(rgb[i + 1]) << 8 | static_cast<uint8_t>(rgb[i + 2]);
  }
  // The pixels of the rectangle as one text, for comparing areas.
  std::string Area(int x, int y, int w, int h) const {
    std::string out;
    for (int row = y; row < y + h; ++row) out += rgb.substr((static_cast<size_t>(row) * width + x) * 3, w * 3);
    return out;
  }
};

Picture Shoot(const std::string& window) {
  const std::string ppm = Command({"import", "-silent", "-window", window, "-depth", "8", "ppm:-"});
  Picture p;
  std::istringstream in(ppm);
  std::string magic;
  int maxValue = 0;
  in >> magic >> p.width >> p.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) return Picture{};
  p.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
  if (p.rgb.size() != static_cast<size_t>(p.width) * p.height * 3) return Picture{};
  return p;
}

}  // namespace
