// The look of the GUI: the skin's 33 palette colours and the cells the
// widgets cut out of it. Edit a value here and rebuild; make_gui_skin draws
// "GUI.BMP" and "GUI_Alpha.BMP" from this table alone.
//
// Theme: a quiet dark slate for panels so that the model stays the brightest
// thing on screen, a mid grey-blue view background against which grey models
// read in both light and shadow, and one warm amber for highlight and
// selection. Text on every panel colour keeps a contrast of at least 4.5:1.
#pragma once
#include <cstdint>

namespace guitheme {

// 0xRRGGBB. The skin stores them in row 0, columns 0 to 32.
constexpr uint32_t kPalette[33] = {
    0xF0A030,  // 0  view borders: amber
    0x464C55,  // 1  view background, the paint box's "Background" (grey models read against it)
    0xDDDDDD,  // 2  (fixed by the program)
    0x000000,  // 3  (fixed)
    0xDDDDDD,  // 4  (fixed)
    0x000000,  // 5  (fixed)
    0x0000FF,  // 6  (fixed)
    0x0000FF,  // 7  (fixed)
    0xDDDDDD,  // 8  (fixed)
    0x000000,  // 9  (fixed)
    0xE8EAED,  // 10 label text
    0x23272E,  // 11 label and tool-tip boxes
    0x2D323A,  // 12 panel face
    0xF4F5F7,  // 13 tool-tip text
    0x0E1014,  // 14 tool-tip text outline
    0x3A4049,  // 15 panel face, raised
    0xF0A030,  // 16 selection: amber
    0x1F2329,  // 17 list fill
    0xFFC766,  // 18 hovered list entry: light amber
    0xDCDFE4,  // 19 list entry text
    0x8C939E,  // 20 disabled list entry
    0xE8EAED,  // 21 button face text
    0x4E5661,  // 22 list border and separators
    0xD0503A,  // 23 view borders while posing: red
    0x5A7FB0,  // 24 secondary accent: steel blue
    0xDDDDDD,  // 25 (fixed)
    0xDDDDDD,  // 26 (fixed)
    0xDDDDDD,  // 27 (fixed)
    0xDDDDDD,  // 28 (fixed)
    0x000000,  // 29 (fixed)
    0x535353,  // 30 (fixed)
    0x222222,  // 31 (fixed)
    0x777777,  // 32 (fixed)
};

// The skin texture and the cells drawn from it. The right half repeats the
// left half's cells in their highlighted form (the alternate cells).
constexpr int kSkinWidth = 256;
constexpr int kSkinHeight = 256;
constexpr int kAlternateOffset = kSkinWidth / 2;

enum CellKind {
  kFrame,       // rounded outline, open middle: slider tracks, list frames
  kKnob,        // round slider knob
  kKnobSquare,  // square slider knob
  kSlotMarker,  // corner mark on texture slots
  kTab,         // small triangle marker
  kThumb,       // scroll thumb
  kBevel,       // panel background
  kRadio,       // empty radio button
  kRadioOn,     // chosen radio button
};

struct Cell {
  const char* name;
  int cx, cy;  // cell column and row in units of the cell size
  int w, h;    // cell size in texels
  CellKind kind;
  uint32_t colour;      // main colour 0xRRGGBB
  uint32_t altColour;   // the alternate cell's colour
};

constexpr Cell kCells[] = {
    {"bevel", 1, 1, 32, 32, kBevel, 0x2D323A, 0x3A4049},
    {"frame", 1, 2, 16, 16, kFrame, 0x6B7480, 0xF0A030},
    {"thumb", 4, 2, 16, 16, kThumb, 0x8C939E, 0xF0A030},
    {"knob", 0, 10, 8, 8, kKnob, 0xE8EAED, 0xFFC766},
    {"knob square", 0, 11, 8, 8, kKnobSquare, 0xE8EAED, 0xFFC766},
    {"slot marker", 0, 11, 16, 16, kSlotMarker, 0xF0A030, 0xFFC766},
    {"slot tab", 0, 13, 16, 16, kTab, 0xE8EAED, 0xF0A030},
    {"radio", 1, 13, 16, 16, kRadio, 0x8C939E, 0xE8EAED},
    {"radio on", 2, 13, 16, 16, kRadioOn, 0x8C939E, 0xF0A030},
};

}  // namespace guitheme
