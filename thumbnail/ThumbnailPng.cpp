/*
 * Checks that the picture's buffer matches its stated size, then has libpng encode and write it in
 * one call; an empty picture from a refused scaling is turned down here.
 */
#include <png.h>

#include "thumbnail/CExtractImageApp.h"

bool WriteThumbnailPng(const std::string& path, const SRgbPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != size_t(picture.width) * picture.height * 3)
    return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}
