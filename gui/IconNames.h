// The names of the icon atlas cells, and the atlas image as a file.
// "GUI/Icons.PNG" holds 32 x 32 cells of 128 x 128 pixels, numbered row by
// row from the top left; the command descriptions name icons by these names.
#pragma once
#include <vector>

#include "platform/win32/win32.h"

constexpr int kIconCellCount = 1024;
constexpr int kIconCellsPerRow = 32;
constexpr int kIconCellPixels = 128;
constexpr int kIconAtlasPixels = kIconCellsPerRow * kIconCellPixels;

// Entries 0 to 1023 name the cells ("" for an unnamed cell); entry 1024 is
// the end mark "END_ICONS".
extern const char* const IconNameTable[kIconCellCount + 1];

// The cell whose name equals `name` exactly (case-sensitive), scanning from
// cell 0; -1 when none. The empty name answers the first unnamed cell.
int FindIconByName(const char* name);
// The name of cell n ("" for an unnamed cell); null outside 0 to 1023.
const char* GetIconName(int n);

// Whether an image read as the icon atlas has a usable size: a square of
// whole cells. Otherwise says so in a message naming the file.
bool CheckIconAtlasSize(const char* fileName, int width, int height);
// Reads an icon atlas PNG as RGBA rows, bottom row first. A file that cannot
// be opened, is damaged or truncated, or fails CheckIconAtlasSize is refused
// with a message naming it; `pixels` and `width` are then left as they were.
bool ReadIconAtlas(const char* fileName, std::vector<BYTE>* pixels, int* width);
