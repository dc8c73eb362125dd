// The names of the icon atlas cells. "GUI/Icons.PNG" holds 32 x 32 cells of
// 128 x 128 pixels; the command descriptions name icons by these names.
#pragma once

constexpr int kIconCellCount = 1024;
constexpr int kIconCellsPerRow = 32;
constexpr int kIconCellPixels = 128;
constexpr int kIconAtlasPixels = kIconCellsPerRow * kIconCellPixels;

// Entries 0 to 1023 name the cells ("" for an unnamed cell); entry 1024 is
// the end mark "END_ICONS".
extern const char* const IconNameTable[kIconCellCount + 1];
