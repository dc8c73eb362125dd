/*
 * Decodes PNG files through libpng in steps that share one per-thread state. Init checks the
 * signature and reads the header; GetBackground and one of the three read functions then work on
 * that state, and Cleanup ends it. The FILE given to Init must stay open until the pixels are
 * read. A libpng error in any step destroys the read structures, so later steps fail until the
 * next Init. WritePngRgba stands apart and keeps its state in locals.
 */
#include "foundation/PngFileReader.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>

#include "foundation/BulkMemory.h"
#include "platform/win32/FilePath.h"

// libpng reports errors by a long jump back into these functions, so they
// hold no object with a destructor.

namespace {

// Largest image the reader decodes: a damaged header must not make it
// allocate more than this.
const png_uint_32 kMaxSide = 32768;
// The side limit alone would still allow 32768 * 32768 * 4 bytes, which is 4 GiB, so ReadImage
// also checks the total.
const size_t kMaxImageBytes = (size_t)1 << 30;

// Held outside the functions' locals, because a local changed after setjmp has no reliable value
// once longjmp returns there.
struct PngReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  BYTE* image = nullptr;
  png_bytep* rows = nullptr;
};

// One file at a time per thread: the GUI decodes its atlases on a worker.
thread_local PngReadState g_png;

// Can be called repeatedly, since the pointers are cleared. It leaves image alone, which may
// already be in the caller's hands.
void DestroyRead() {
  if (g_png.png) png_destroy_read_struct(&g_png.png, g_png.info ? &g_png.info : nullptr, nullptr);
  g_png.png = nullptr;
  g_png.info = nullptr;
  free(g_png.rows);
  g_png.rows = nullptr;
}

}  // namespace

// Returns 0 on success, 1 for a missing file or wrong signature, 2 for a libpng error and 4 when a
// structure cannot be created.
int PngFileReader::Init(FILE* file, DWORD* width, DWORD* height) {
  png_byte sig[8];
  if (!file || fread(sig, 1, 8, file) != 8 || png_sig_cmp(sig, 0, 8) != 0) return 1;
  // Comes after the signature test, so a file rejected there leaves an earlier read intact.
  DestroyRead();
  g_png.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!g_png.png) return 4;
  g_png.info = png_create_info_struct(g_png.png);
  if (!g_png.info) {
    DestroyRead();
    return 4;
  }
  // Each function that calls into libpng sets its own jump target, because jumping into a function
  // that has already returned is undefined.
  if (setjmp(png_jmpbuf(g_png.png))) {
    DestroyRead();
    return 2;
  }
  // Set before the header is read, so that an oversized image fails in png_read_info.
  png_set_user_limits(g_png.png, kMaxSide, kMaxSide);
  png_init_io(g_png.png, file);
  // The eight signature bytes are already consumed, and libpng must not look for them again.
  png_set_sig_bytes(g_png.png, 8);
  png_read_info(g_png.png, g_png.info);
  png_get_IHDR(g_png.png, g_png.info, &g_png.width, &g_png.height, &g_png.bitDepth, &g_png.colourType, nullptr,
               nullptr, nullptr);
  if (width) *width = g_png.width;
  if (height) *height = g_png.height;
  return 0;
}

// Returns 0 with the colour set, 1 when the file states no background and 2 when no read is open
// or libpng fails.
int PngFileReader::GetBackground(BYTE* red, BYTE* green, BYTE* blue) {
  if (!g_png.png) return 2;
  if (setjmp(png_jmpbuf(g_png.png))) {
    DestroyRead();
    return 2;
  }
  png_color_16p bg = nullptr;
  if (!png_get_valid(g_png.png, g_png.info, PNG_INFO_bKGD) || !png_get_bKGD(g_png.png, g_png.info, &bg)) return 1;
  if (g_png.bitDepth == 16) {
    *red = (BYTE)(bg->red >> 8);
    *green = (BYTE)(bg->green >> 8);
    *blue = (BYTE)(bg->blue >> 8);
  } else if (g_png.colourType == PNG_COLOR_TYPE_GRAY && g_png.bitDepth < 8) {
    // Stretches the depth's largest value to 255: 1 * 255, 3 * 85 or 15 * 17. A 2-bit grey of 2
    // becomes 170.
    int scale = g_png.bitDepth == 1 ? 255 : g_png.bitDepth == 2 ? 85 : 17;
    *red = *green = *blue = (BYTE)(bg->gray * scale);
  } else {
    *red = (BYTE)bg->red;
    *green = (BYTE)bg->green;
    *blue = (BYTE)bg->blue;
  }
  return 0;
}

namespace {

// Palette, low bit depths, transparency and grey to 8-bit RGB(A), gamma
// corrected when the file states its gamma. Called under the caller's setjmp.
void SetExpansions(png_structp png, png_infop info, double displayExponent) {
  if (g_png.colourType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (g_png.colourType == PNG_COLOR_TYPE_GRAY && g_png.bitDepth < 8) png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  if (g_png.bitDepth == 16) png_set_strip_16(png);
  if (g_png.colourType == PNG_COLOR_TYPE_GRAY || g_png.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  double fileGamma = 0;
  // Without a stated gamma the samples are not gamma corrected.
  if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, displayExponent, fileGamma);
  png_set_interlace_handling(png);
}

}  // namespace

namespace {

// The expansions and blue-green-red-alpha order; false when the rows do
// not come out as 4 bytes a pixel. Called under the caller's setjmp.
bool SetBgra(png_structp png, png_infop info, double displayExponent) {
  SetExpansions(png, info, displayExponent);
  png_set_bgr(png);
  // Transparency may come from the colour type or from a tRNS chunk that the expansion turns into
  // alpha; in both cases a filler byte is not needed.
  const bool hasAlpha = (g_png.colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // The channel count and row size describe the transformed rows after this call, so the check
  // below must follow it.
  png_read_update_info(png, info);
  return png_get_channels(png, info) == 4 && png_get_rowbytes(png, info) == (size_t)g_png.width * 4;
}

}  // namespace

// rows needs one pointer per image row, each to at least width * 4 bytes. After success the read
// structures remain until Cleanup or the next Init.
bool PngFileReader::ReadImageBgra(double displayExponent, BYTE* const* rows) {
  if (!g_png.png || !rows) return false;
  if (setjmp(png_jmpbuf(g_png.png))) {
    DestroyRead();
    return false;
  }
  png_structp png = g_png.png;
  png_infop info = g_png.info;
  if (!SetBgra(png, info, displayExponent)) {
    DestroyRead();
    return false;
  }
  png_read_image(png, const_cast<png_bytepp>(rows));
  // Reads the chunks after the pixels, so an error there also makes the read fail.
  png_read_end(png, nullptr);
  return true;
}

// Decodes each row into the same buffer of width * 4 bytes, so the callback must use or copy it
// before returning.
bool PngFileReader::ReadRowsBgra(double displayExponent, BYTE* buffer, void (*row)(void* context, DWORD y),
                                 void* context) {
  if (!g_png.png || !buffer || !row) return false;
  if (setjmp(png_jmpbuf(g_png.png))) {
    DestroyRead();
    return false;
  }
  png_structp png = g_png.png;
  png_infop info = g_png.info;
  // Interlaced files are refused because one sweep over the rows would deliver just the first
  // pass.
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || !SetBgra(png, info, displayExponent)) {
    DestroyRead();
    return false;
  }
  for (png_uint_32 y = 0; y < g_png.height; ++y) {
    png_read_row(png, buffer, nullptr);
    row(context, y);
  }
  png_read_end(png, nullptr);
  return true;
}

// Returns one malloc block with the rows packed from the top down. The caller either frees it or
// lets Cleanup(true) do so, not both.
BYTE* PngFileReader::ReadImage(double displayExponent, int* channels, DWORD* rowBytes) {
  if (!g_png.png) return nullptr;
  // Cleared before setjmp, so that an error cannot free an image returned by an earlier call.
  g_png.image = nullptr;
  if (setjmp(png_jmpbuf(g_png.png))) {
    free(g_png.image);
    g_png.image = nullptr;
    DestroyRead();
    return nullptr;
  }
  png_structp png = g_png.png;
  png_infop info = g_png.info;
  SetExpansions(png, info, displayExponent);
  png_read_update_info(png, info);
  size_t bytesPerRow = png_get_rowbytes(png, info);
  int nChannels = png_get_channels(png, info);
  // Dividing the limit avoids an overflow in the product, and the zero test before it guards the
  // division.
  if (bytesPerRow == 0 || g_png.height == 0 || bytesPerRow > kMaxImageBytes / g_png.height) {
    DestroyRead();
    return nullptr;
  }
  g_png.image = (BYTE*)malloc(bytesPerRow * g_png.height);
  AdviseBulkFill(g_png.image, bytesPerRow * g_png.height);
  g_png.rows = (png_bytep*)malloc(sizeof(png_bytep) * g_png.height);
  if (!g_png.image || !g_png.rows) {
    free(g_png.image);
    g_png.image = nullptr;
    DestroyRead();
    return nullptr;
  }
  for (png_uint_32 y = 0; y < g_png.height; ++y) g_png.rows[y] = g_png.image + y * bytesPerRow;
  png_read_image(png, g_png.rows);
  png_read_end(png, nullptr);
  free(g_png.rows);
  g_png.rows = nullptr;
  if (channels) *channels = nChannels;
  if (rowBytes) *rowBytes = (DWORD)bytesPerRow;
  return g_png.image;
}

// Pass false to keep the image from ReadImage; the pointer is then forgotten here and the caller
// must free it.
void PngFileReader::Cleanup(bool freeImage) {
  if (freeImage) free(g_png.image);
  g_png.image = nullptr;
  DestroyRead();
}

void PngFileReader::ReportVersions() {
  fprintf(stderr, "   Compiled with libpng %s; using libpng %s.\n", PNG_LIBPNG_VER_STRING, png_libpng_ver);
  fprintf(stderr, "   Compiled with zlib %s; using zlib %s.\n", ZLIB_VERSION, zlib_version);
}

// Expects tightly packed rows of width * 4 bytes, top row first, and returns true once the file is
// written and closed.
bool WritePngRgba(const char* fileName, const BYTE* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  FILE* file = NativeFOpen(fileName, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_bytep* rows = (png_bytep*)malloc(sizeof(png_bytep) * (size_t)height);
  if (!png || !info || !rows) {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    free(rows);
    fclose(file);
    return false;
  }
  // Filled before setjmp, so the pointers that the error path releases do not change after it.
  for (int y = 0; y < height; ++y) rows[y] = (png_bytep)(pixels + (size_t)y * width * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    free(rows);
    fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  free(rows);
  // Closing flushes buffered data, so a full disk may show up only here.
  return fclose(file) == 0;
}
