// PNG through libpng: one file is read at a time on each thread, from Init to Cleanup, into
// rows of 8-bit samples; and 8-bit RGBA files are written.
#pragma once
#include <cstdio>

#include "platform/win32/win32.h"

class PngFileReader {
 public:
  // 0 when the header was read, 1 when the file is not a PNG, 2 on a libpng
  // error, 4 when libpng's structures cannot be made.
  static int Init(FILE* file, DWORD* width, DWORD* height);
  // 0 with the bKGD colour, 1 when there is none, 2 on a libpng error.
  static int GetBackground(BYTE* red, BYTE* green, BYTE* blue);
  // The whole image as rows of 3 or 4 8-bit samples (palette, low bit depths,
  // transparency and grey expanded; 16 bits stripped; gamma corrected when
  // the file states its gamma). The block is the caller's (free() it, or let
  // Cleanup(true) do it); null on error.
  static BYTE* ReadImage(double displayExponent, int* channels, DWORD* rowBytes);
  // The whole image with the same expansions, as 4 bytes a pixel (blue,
  // green, red, alpha; 255 where the file has no alpha) straight into the
  // caller's rows, one per image row from the top, each width x 4 bytes:
  // a large image is decoded where it is kept. False on error.
  static bool ReadImageBgra(double displayExponent, BYTE* const* rows);
  // The same, one row at a time from the top, into one row of the caller's
  // (width x 4 bytes) that `row` reads before the next arrives: nothing of
  // the image's size is kept. False on error, and for an interlaced file,
  // whose rows arrive in several passes.
  static bool ReadRowsBgra(double displayExponent, BYTE* buffer, void (*row)(void* context, DWORD y), void* context);
  static void Cleanup(bool freeImage);
  static void ReportVersions();
};

// 8-bit RGBA, rows top-down, width x 4 bytes apart.
bool WritePngRgba(const char* fileName, const BYTE* pixels, int width, int height);
