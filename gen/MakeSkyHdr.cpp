// Makes the procedural sky of the default lighting environment: a Radiance
// RGBE latitude-longitude image with a blue zenith, a bright horizon, a dim
// ground and a small sun high in front. The light bake reads scan lines in
// reverse order, so the file is stored with the zenith in its last row.
//   make_sky_hdr <output.hdr> [width]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r, g, b;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Sky(double x, double y, double z) {
  const Colour zenith{0.22, 0.42, 0.95}, horizon{1.25, 1.2, 1.1}, ground{0.28, 0.24, 0.2}, below{0.12, 0.1, 0.08};
  // An open sky is a few times brighter than a white surface under it.
  constexpr double kSkyScale = 2.5;
  Colour c = y >= 0 ? Mix(horizon, zenith, std::pow(y, 0.45)) : Mix(ground, below, std::pow(-y, 0.6));
  c = {c.r * kSkyScale, c.g * kSkyScale, c.b * kSkyScale};
  // The sun: a small disc of high radiance with a glow around it.
  const double sx = 0.45, sy = 0.62, sz = -0.64;
  const double length = std::sqrt(sx * sx + sy * sy + sz * sz);
  const double cosAngle = (x * sx + y * sy + z * sz) / length;
  const double glow = std::pow(std::max(0.0, cosAngle), 48.0) * 3.0;
  c.r += glow * 1.0;
  c.g += glow * 0.85;
  c.b += glow * 0.6;
  if (cosAngle > std::cos(2.5 * kPi / 180.0)) c = {60.0, 55.0, 45.0};
  return c;
}

void ToRgbe(const Colour& c, unsigned char* out) {
  const double largest = std::max({c.r, c.g, c.b});
  if (largest < 1e-32) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  int exponent = 0;
  const double mantissa = std::frexp(largest, &exponent) * 256.0 / largest;
  out[0] = static_cast<unsigned char>(c.r * mantissa);
  out[1] = static_cast<unsigned char>(c.g * mantissa);
  out[2] = static_cast<unsigned char>(c.b * mantissa);
  out[3] = static_cast<unsigned char>(exponent + 128);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_sky_hdr <output.hdr> [width]\n");
    return 2;
  }
  const int width = argc > 2 ? std::atoi(argv[2]) : 256;
  if (width < 8 || width > 8192 || width % 2) {
    std::fprintf(stderr, "make_sky_hdr: the width must be even, 8 to 8192\n");
    return 2;
  }
  const int height = width / 2;
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::fprintf(stderr, "make_sky_hdr: cannot create %s\n", argv[1]);
    return 1;
  }
  std::fprintf(f, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n", height, width);
  std::vector<unsigned char> line(static_cast<size_t>(width) * 4);
  bool ok = true;
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const int row = height - 1 - fileRow;  // the row as the bake sees it, 0 at the zenith
    const double theta = kPi * (row + 0.5) / height;
    for (int j = 0; j < width; ++j) {
      const double phi = 2 * kPi * (j + 0.5) / width;
      ToRgbe(Sky(std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta)), &line[j * 4]);
    }
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "make_sky_hdr: cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}
