// Makes the images of the user data seed ("DataUser"): the default lighting
// sphere maps and the plain texture maps the materials start from.
//   make_data_user <DataUser folder>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

namespace {

// Side of the default diffuse texture, which a new item paints into.
constexpr int kPaintedTextureSize = 2048;

struct Rgb {
  double r, g, b;
};

bool WriteJpeg(const std::filesystem::path& path, int size, const std::function<Rgb(double, double)>& shade) {
  std::vector<unsigned char> pixels(size_t(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // (u, v) in [-1, 1], v up.
      const Rgb c = shade((x + 0.5) / size * 2 - 1, 1 - (y + 0.5) / size * 2);
      unsigned char* p = &pixels[(size_t(y) * size + x) * 3];
      p[0] = (unsigned char)std::clamp(std::lround(c.r * 255), 0L, 255L);
      p[1] = (unsigned char)std::clamp(std::lround(c.g * 255), 0L, 255L);
      p[2] = (unsigned char)std::clamp(std::lround(c.b * 255), 0L, 255L);
    }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(size);
  info.image_height = static_cast<JDIMENSION>(size);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &pixels[size_t(info.next_scanline) * size * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

// The view-space normal of a sphere map texel; the rim for texels outside.
void SphereNormal(double u, double v, double n[3]) {
  const double r = std::sqrt(u * u + v * v);
  if (r >= 1.0) {
    n[0] = u / r;
    n[1] = v / r;
    n[2] = 0.0;
    return;
  }
  n[0] = u;
  n[1] = v;
  n[2] = std::sqrt(1.0 - r * r);
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

const double kKey[3] = {-0.408, 0.577, 0.707};  // upper left, towards the viewer

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_data_user <DataUser folder>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  for (const char* folder : {"objects", "lights", "baselights", "highlights", "maps", "scripts"})
    fs::create_directories(root / folder);

  auto flat = [](double level) { return [level](double, double) { return Rgb{level, level, level}; }; };
  // Soft light from above, a little warmer than the shadow side.
  auto ambient = [](double u, double v) {
    double n[3];
    SphereNormal(u, v, n);
    const double up = 0.5 + 0.5 * n[1];
    return Rgb{0.30 + 0.25 * up, 0.30 + 0.24 * up, 0.32 + 0.20 * up};
  };
  // Wrapped diffuse key light.
  auto baseLight = [](double u, double v) {
    double n[3];
    SphereNormal(u, v, n);
    const double d = std::max(0.0, (Dot(n, kKey) + 0.3) / 1.3);
    return Rgb{0.12 + 0.88 * d, 0.12 + 0.86 * d, 0.13 + 0.82 * d};
  };
  // The key light's highlight, black elsewhere so it only adds.
  auto highlight = [](double u, double v) {
    double n[3];
    SphereNormal(u, v, n);
    double h[3] = {kKey[0], kKey[1], kKey[2] + 1.0};
    const double length = std::sqrt(Dot(h, h));
    for (double& c : h) c /= length;
    const double s = std::pow(std::max(0.0, Dot(n, h)), 40.0);
    return Rgb{s, s, s};
  };

  const bool ok = WriteJpeg(root / "lights" / "ambient.jpg", 64, ambient) &&
                  WriteJpeg(root / "baselights" / "default.JPG", 128, baseLight) &&
                  WriteJpeg(root / "highlights" / "default.jpg", 128, highlight) &&
                  // The texture a new item paints into: its size is the
                  // painted detail's.
                  WriteJpeg(root / "maps" / "white.jpg", kPaintedTextureSize, flat(1.0)) &&
                  WriteJpeg(root / "maps" / "default.jpg", 16, flat(1.0)) &&
                  // Mid grey: a flat height, the "no bump map" default.
                  WriteJpeg(root / "maps" / "defaultvorla.jpg", 16, flat(128.0 / 255.0));
  if (!ok) {
    std::fprintf(stderr, "make_data_user: cannot write the images under %s\n", root.c_str());
    return 1;
  }
  return 0;
}
