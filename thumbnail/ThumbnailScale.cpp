// Resampling with a tent filter whose width follows the scale, so that
// shrinking averages every source pixel and enlarging interpolates.
#include <algorithm>
#include <cmath>

#include "thumbnail/CExtractImageApp.h"

namespace {

// The weights run over consecutive source pixels from `first` on and add up to 1 once Taps
// returns.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// For each of `out` positions, the source pixels (of `in`) it draws from.
std::vector<Tap> Taps(int in, int out) {
  const double scale = double(in) / out;
  const double radius = std::max(1.0, scale);
  std::vector<Tap> taps(static_cast<size_t>(out));
  for (int i = 0; i < out; ++i) {
    // Pixels are taken at their middles, hence the two halves. Shrinking 4 pixels to 2 gives scale
    // and radius 2, and position 0 gets its centre at 0.5, between source pixels 0 and 1.
    const double centre = (i + 0.5) * scale - 0.5;
    // The +1 here and the -1 below leave out pixels a full radius away, whose weight would be 0.
    // In the 4 to 2 example pixels 0 to 2 remain, weighing 0.75, 0.75 and 0.25.
    const int lo = std::max(0, int(std::floor(centre - radius)) + 1);
    const int hi = std::min(in - 1, int(std::ceil(centre + radius)) - 1);
    Tap& tap = taps[size_t(i)];
    tap.first = lo;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const double w = std::max(0.0, 1.0 - std::fabs(s - centre) / radius);
      tap.weights.push_back(float(w));
      sum += w;
    }
    if (sum <= 0) {  // a centre outside the source: take the nearest pixel
      tap.first = std::clamp(int(std::lround(centre)), 0, in - 1);
      tap.weights.assign(1, 1.0f);
      sum = 1;
    }
    // Near an edge the tent is cut off, so the weights are divided by their real sum (1.75 in the
    // example) to keep the brightness even.
    for (float& w : tap.weights) w = float(w / sum);
  }
  return taps;
}

}  // namespace

// A buffer that does not match its size, or a size below 1, gives an empty result, which
// WriteThumbnailPng refuses. A 200 x 100 picture at size 96 becomes 96 x 48.
SRgbPicture ScaleThumbnail(const SThumbnailPicture& picture, int size) {
  SRgbPicture out;
  const int sw = picture.width, sh = picture.height;
  if (sw <= 0 || sh <= 0 || size <= 0 || picture.pixels.size() != size_t(sw) * sh * 4) return out;
  const int dw = sw >= sh ? size : std::max(1, int(std::lround(double(size) * sw / sh)));
  const int dh = sh >= sw ? size : std::max(1, int(std::lround(double(size) * sh / sw)));
  const std::vector<Tap> across = Taps(sw, dw), down = Taps(sh, dh);

  // Rows first: sh rows of dw pixels, three floats each.
  std::vector<float> rows(size_t(sh) * dw * 3);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* src = &picture.pixels[size_t(y) * sw * 4];
    for (int x = 0; x < dw; ++x) {
      const Tap& tap = across[size_t(x)];
      float r = 0, g = 0, b = 0;
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const uint8_t* p = src + size_t(tap.first + int(k)) * 4;
        b += tap.weights[k] * p[0];
        g += tap.weights[k] * p[1];
        r += tap.weights[k] * p[2];
      }
      float* d = &rows[(size_t(y) * dw + x) * 3];
      d[0] = r;
      d[1] = g;
      d[2] = b;
    }
  }
  out.width = dw;
  out.height = dh;
  out.rgb.resize(size_t(dw) * dh * 3);
  for (int y = 0; y < dh; ++y) {
    const Tap& tap = down[size_t(y)];
    for (int x = 0; x < dw; ++x) {
      float c[3] = {0, 0, 0};
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const float* s = &rows[(size_t(tap.first + int(k)) * dw + x) * 3];
        for (int i = 0; i < 3; ++i) c[i] += tap.weights[k] * s[i];
      }
      uint8_t* d = &out.rgb[(size_t(y) * dw + x) * 3];
      // Colours are rounded only here, as the first pass keeps floats.
      for (int i = 0; i < 3; ++i) d[i] = uint8_t(std::clamp(std::lround(c[i]), 0L, 255L));
    }
  }
  return out;
}
