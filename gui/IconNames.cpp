/*
 * Ties icon names to cell numbers and reads the atlas picture from disk. A name's place in the
 * table is its cell number, so the order and the empty entries carry meaning, and both lookups
 * work on the table alone. Reading goes from the opened file through the PNG reader to a size
 * check and then to a copy in rows of four bytes per pixel. Each refusal is shown to the user in a
 * message box and answered with false, before either output is written.
 */
#include "gui/IconNames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/Bmp24Image.h"
#include "foundation/PngFileReader.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"

// Rows of 32 cells, in cell order.
const char* const IconNameTable[kIconCellCount + 1] = {
    // row 0
    "CIRCLE", "DRAG", "RESIZE", "CLOSE", "UNPINNED", "PINNED", "MULTI_TAG", "UNCHECK", "CHECK",
    "RING", "SETTINGS", "", "", "", "", "TRIANGLE", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "",
    // row 1
    "SELECT", "LATHE", "LINE", "LOFT", "SLAB", "BLOB", "CUBE", "CYLINDER", "SPHERE", "SKETCH",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // row 2
    "ADD_CURVE", "DRAW_DETAIL", "REDRAW_CURVE", "SNIP", "RULER", "QUAD", "DYNA", "FOLDER",
    "STAR", "BONE", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "",
    // row 3
    "MOVE", "ROTATE", "SCALE", "LOCAL_MOVE", "LOCAL_ROTATE", "ARROW_RIGHT", "ARROW_DOWN", "ARROW_UP",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "",
    // row 4
    "BRUSH", "DROPPER", "SMOOTH", "POLISH", "VWIRE", "VFACE", "VSMOOTH", "GRID", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // row 5
    "PAN", "ORBIT", "ZOOM", "FRAME", "VISIBLE", "FROZEN", "LOCK", "IMAGE", "MESH", "TOOL_SIZE",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // row 6
    "INFLATE", "DEFLATE", "ADD", "SUB", "CLAY", "ANTICLAY", "TUBE", "STEP", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // row 7
    "FLATTEN_AXIS", "FLATTEN", "GROOVE", "NOISE", "PINCH", "MESH_SMOOTH", "SUBDIVIDE", "REDUCE",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "",
    // row 8
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 9
    "OPEN", "SAVE", "SAVE_INC", "MERGE", "IMPORT", "EXPORT", "UNDO", "COPY", "PASTE",
    "DESELECT", "DELETE", "CONVERT_MESH", "CONVERT_AS", "HELP", "SNAP_ANGLE", "LAZY", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // row 10
    "OBJECTS", "CURVES", "SCULPT", "PAINTS", "MASKS", "EDIT_BEZIER", "EXTEND_PATH",
    "REMOVE_NODE", "INSERT_NODE", "ADD_CLIP_CURVE", "CLIP_TO_CURVE", "CLONE_CURVE",
    "MIRROR_CLONE_CURVE", "IMPORT_SVG", "DROP_CURVE", "CURVE_TO_AXIS", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "",
    // row 11
    "R_STRAIGHT", "R_SEMICIRCLE", "R_SEMIELLIPSE", "R_CIRCLEARC", "R_ELLIPSEARC", "R_BEZIER",
    "R_SMOOTH", "R_MAGNET", "R_FAIR", "NODE_CORNER", "NODE_SMOOTH", "NODE_SYMMETRIC",
    "NODE_AUTO", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // row 12
    "D_STRAIGHT", "D_SEMICIRCLE", "D_SEMIELLIPSE", "D_CIRCLEARC", "D_ELLIPSEARC", "D_BEZIER",
    "D_SMOOTH", "D_MAGNET", "D_FAIR", "D_SMOOTHMORE", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    // row 13
    "MASK_ADD", "MASK_SUB", "MASK_RECT", "MASK_LOOP", "MASK_DIST", "MASK_ANGLEDIST",
    "MASK_ANGLE", "MASK_LIMIT", "MASK_CONNECTED", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    // row 14
    "ALIGN_X", "ALIGN_Y", "ALIGN_Z", "DISTRIBUTE_X", "DISTRIBUTE_Y", "DISTRIBUTE_Z", "MIRROR_X",
    "MIRROR_Y", "MIRROR_Z", "ROTATE_X_90", "ROTATE_Y_90", "ROTATE_Z_90", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // row 15
    "MIRROR_SCULPT_BRUSHES", "OBJ_SMOOTH", "RELAX", "OBJ_POLISH", "MIRROR", "REVERSE_SURFACE",
    "EXPLODE", "DETACH", "JOIN", "WELD_TO_PARENT", "STITCH_HOLES", "BEVELLED_STITCH",
    "CAP_HOLES", "VOXEL_MERGE_GROUP", "", "SQUARE", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "",
    // row 16
    "REDUCE_5", "REDUCE_10", "REDUCE_20", "REDUCE_50", "REDUCE_80", "RESELECT", "INVERT",
    "SOLARISE", "HALF", "SPIKE", "DOME", "BELL", "SATURATE", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "",
    // row 17
    "LATHE_SYMMETRY", "FOG", "GLOW", "DOUBLE_SIDED", "CAP_ENDS", "ROUNDED_BEVEL", "QUAD_CAP",
    "SKINNED", "HDR_MAT", "FLAT_SHADED", "SINGLE_VIEW", "FOUR_VIEWS", "TWO_VIEWS_VERTICAL",
    "THREE_VIEWS_VERTICAL", "SIX_VIEWS", "NINE_VIEWS", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "",
    // row 18
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 19
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 20
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 21
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 22
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 23
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 24
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 25
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 26
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 27
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 28
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 29
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 30
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    // row 31
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
    "END_ICONS",
};

namespace {

// Joins the file name and the rest of a sentence, so `what` has to read on from the name, as in
// "cannot be opened". The promise that the icons stay holds as long as the caller keeps its old
// atlas when it gets false.
void ReportAtlasProblem(const char* fileName, const char* what) {
  std::string text = std::string("The icon file \"") + fileName + "\" " + what + "; the icons stay as they were.";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace

// A linear scan in which the first match wins: "SELECT" gives 32, the first cell of row 1, and the
// empty name gives 11, the cell after "SETTINGS". The loop ends before the extra entry, so
// "END_ICONS" is not found and gives -1. `name` must not be null, as strcmp reads it at once.
int FindIconByName(const char* name) {
  for (int i = 0; i < kIconCellCount; ++i)
    if (std::strcmp(IconNameTable[i], name) == 0) return i;
  return -1;
}

// The range test leaves out the end mark: 1024 gives null, while an unnamed cell such as 11 gives
// an empty string, so a caller can tell the two apart.
const char* GetIconName(int n) { return n >= 0 && n < kIconCellCount ? IconNameTable[n] : nullptr; }

bool CheckIconAtlasSize(const char* fileName, int width, int height) {
  // A multiple of 32 passes even when it is not the full size: 2048 gives cells of 64 pixels,
  // while 4100 leaves a remainder of 4 and is refused. Zero is ruled out first because it would
  // pass the remainder test.
  if (width > 0 && width == height && width % kIconCellsPerRow == 0) return true;
  char what[96];
  // With two ints of 11 characters at most the text stays well under 96, and snprintf would cut it
  // rather than overrun.
  std::snprintf(what, sizeof what, "is %d x %d pixels, not a square of 32 x 32 cells", width, height);
  ReportAtlasProblem(fileName, what);
  return false;
}

bool ReadIconAtlas(const char* fileName, std::vector<BYTE>* pixels, int* width) {
  FILE* file = NativeFOpen(fileName, "rb");
  if (!file) {
    ReportAtlasProblem(fileName, "cannot be opened");
    return false;
  }
  DWORD w = 0, h = 0;
  int channels = 0;
  DWORD rowBytes = 0;
  BYTE* image = nullptr;
  // Init answers 0 on success. On another value ReadImage is not called and `image` stays null, so
  // a failure in either step ends in the same message.
  if (PngFileReader::Init(file, &w, &h) == 0) image = PngFileReader::ReadImage(0.0, &channels, &rowBytes);
  // Runs whether or not reading worked, and before the file given to the reader is closed. The
  // picture is still used after this call and is this function's to free, which both later exits
  // that hold a picture do.
  PngFileReader::Cleanup(false);
  std::fclose(file);
  if (!image) {
    ReportAtlasProblem(fileName, "is damaged or not a PNG image");
    return false;
  }
  // A DWORD width above the int range turns negative here and so fails the test for a width above
  // zero.
  if (!CheckIconAtlasSize(fileName, int(w), int(h))) {
    std::free(image);
    return false;
  }
  // The cast comes first so that the product is taken in size_t and not in DWORD; 4096 x 4096
  // pixels need 67108864 bytes.
  std::vector<BYTE> out(size_t(w) * h * 4);
  for (DWORD y = 0; y < h; ++y) {
    // Output row 0 takes source row h - 1. The step between source rows is rowBytes, which is not
    // assumed to equal w times channels.
    const BYTE* s = image + size_t(h - 1 - y) * rowBytes;  // bottom row first
    BYTE* d = &out[size_t(y) * w * 4];
    for (DWORD x = 0; x < w; ++x, s += channels, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      // A picture without an alpha channel becomes fully opaque.
      d[3] = channels == 4 ? s[3] : 255;
    }
  }
  std::free(image);
  *pixels = std::move(out);
  *width = int(w);
  return true;
}
