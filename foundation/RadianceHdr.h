// Radiance RGBE (".hdr") images, read only.
#pragma once
#include <vector>

struct RadianceImage {
  int width = 0;
  int height = 0;
  std::vector<float> pixels;  // width x height x 3 floats, scan lines in file order
};

// False when the file cannot be opened, is not a Radiance file, has a
// resolution line other than "-Y h +X w", or ends before its last scan line;
// the image is then empty.
bool ReadRadianceHdr(const char* fileName, RadianceImage& image);
