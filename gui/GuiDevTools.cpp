/*
 * Builds and caches a font name list, grows distance images, logs effect techniques, and draws or
 * dumps test pictures of the GUI's fonts and icons. The tools stand apart, but the font list, the
 * technique log and the icon dump put their files under DeveloperFolder() and call MakeDirectories
 * before writing. Three things live on between calls in function statics: the font names, the
 * log's seen set with its started flag, and the browser's cursor. ResetTechniqueLog clears both
 * parts of the log's state, so the next logged use starts over with an empty file.
 */
#include "gui/GuiDevTools.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "foundation/Bmp24Image.h"
#include "foundation/CImageF.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiSkin.h"
#include "gui/IconAtlas.h"
#include "gui/IconNames.h"
#include "gui/TextStyle.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/CEffectManager.h"
#include "render/CRecentPaths.h"
#include "render/ImmediateDraw.h"

// Walks the path part by part, growing `built` and creating a folder at each named part. For "a/b"
// it creates "a", then "a/b". The answer is that of the last named part, since `ok` is overwritten
// each time; an empty path answers true.
bool MakeDirectories(const std::string& path) {
  std::string built;
  bool ok = true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    // A leading separator gives an empty first part, so `built` becomes "/" and an absolute path
    // stays absolute.
    if (end < path.size() || !part.empty()) built += part;
    // "." and ".." stay in `built` to steer the path but are not created.
    if (!part.empty() && part != "." && part != "..") {
      std::error_code error;
      std::filesystem::create_directory(built, error);
      // A folder that already exists sets no error, so it counts as success; is_directory refuses
      // a plain file of that name.
      ok = !error && std::filesystem::is_directory(built, error);
    }
    if (end >= path.size()) break;
    built += '/';
    start = end + 1;
  }
  return ok;
}

// ---- the font list ----

namespace {

// The one list behind both public getters. They hand out references to it, so a later
// BuildFontList changes what earlier callers see.
std::vector<std::string>& FontNames() {
  static std::vector<std::string> names;
  return names;
}

// The family names of the installed fonts; the first family name of each.
std::vector<std::string> InstalledFamilies() {
  std::vector<std::string> names;
  if (!FcInit()) return names;
  // An empty pattern matches every font; the object set limits the answer to family names.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // The family string belongs to the font set, so it is copied into `names` before the set is
      // destroyed.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family && *family)
        names.emplace_back(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // std::unique drops only neighbouring repeats, hence the sort first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

std::string FontListPath() { return DeveloperFolder() + "GUIRenderer/FontList.txt"; }

const std::vector<std::string>& GetFontNameList() { return FontNames(); }

const std::vector<std::string>& BuildFontList() {
  std::vector<std::string>& names = FontNames();
  names.clear();
  const std::string path = FontListPath();
  std::ifstream in(path, std::ios::binary);
  // A file that opens is used as it stands, even if it holds no names; the installed fonts are
  // asked only when it cannot be opened.
  if (in) {
    std::string name;
    for (char c; in.get(c) && c != '\0';) {
      if (c == '\n') continue;
      if (c == '\r') {
        if (!name.empty()) names.push_back(name);
        name.clear();
      } else {
        name += c;
      }
    }
    // The last name has no CR after it, so it is still pending when the loop ends.
    if (!name.empty()) names.push_back(name);
    return names;
  }
  names = InstalledFamilies();
  MakeDirectories(std::filesystem::path(path).parent_path().string());
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out << "\r\n";
    out << names[i];
  }
  out.put('\0');
  return names;
}

// ---- the distance image ----

void MakeDistanceField(const CImageF& mask, CImageF& destination, int steps) {
  // Grows outwards from the mask's edge in rings, a breadth-first walk over both sides of the edge
  // at once. A 5 by 1 mask of 0 0 1 1 1 with 5 steps gives 1 0 0 1 2. A mask without an edge has
  // an empty first front, so every pixel gets `steps`.
  const int w = mask.width, h = mask.height;
  destination.Resize(w, h);
  if (w <= 0 || h <= 0 || mask.channels < 1 || destination.channels < 1) return;
  auto inside = [&](int x, int y) { return *mask.At(x, y) > 0.5f; };
  // Holds the step at which a pixel was reached, -1 for not yet; pixels are indexed as y * w + x.
  std::vector<int> reached((size_t)w * h, -1);
  std::vector<int> front, next;
  static const int k4[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  // The first four entries are the 4-neighbours, so the count alone picks the neighbourhood. Keep
  // that order.
  static const int k8[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (const auto& d : k4) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || inside(nx, ny) == inside(x, y)) continue;
        reached[(size_t)y * w + x] = 0;
        front.push_back(y * w + x);
        // One differing neighbour is enough; going on would push the same pixel again.
        break;
      }
  for (int step = 1; step <= steps && !front.empty(); ++step) {
    // Alternating the neighbourhoods keeps the front near a circle.
    const bool four = (step & 1) || step % 12 == 0;
    const int count = four ? 4 : 8;
    next.clear();
    for (int p : front) {
      const int x = p % w, y = p / w;
      for (int i = 0; i < count; ++i) {
        const int nx = x + k8[i][0], ny = y + k8[i][1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || reached[(size_t)ny * w + nx] >= 0) continue;
        // Marked before it is pushed, so a pixel enters only one front and keeps its smallest
        // step.
        reached[(size_t)ny * w + nx] = step;
        next.push_back(ny * w + nx);
      }
    }
    front.swap(next);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = reached[(size_t)y * w + x];
      *destination.At(x, y) = (float)(r < 0 ? steps : r);
    }
}

// ---- the technique log ----

namespace {
std::set<std::string>& SeenTechniques() {
  static std::set<std::string> seen;
  return seen;
}
bool& LogStarted() {
  static bool started = false;
  return started;
}
}  // namespace

std::string TechniqueLogPath() { return DeveloperFolder() + "Out/Techniques.csv"; }

void ResetTechniqueLog() {
  SeenTechniques().clear();
  LogStarted() = false;
}

void LogTechniqueUse(const char* name) {
  const std::string path = TechniqueLogPath();
  if (!LogStarted()) {
    LogStarted() = true;
    MakeDirectories(std::filesystem::path(path).parent_path().string());
    // The temporary stream empties the file and closes at once, before the append below opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc);
  }
  // A name counts as seen even if the file then fails to open, so it is not tried again until a
  // reset.
  if (!name || !SeenTechniques().insert(name).second) return;
  ID3DXEffect* effect = GetEffect();
  // Without a shared effect the name is still logged, with E_FAIL as its result.
  const HRESULT result = effect ? effect->ValidateTechnique(effect->GetTechniqueByName(name)) : E_FAIL;
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s,%d\n", name, (int)result);
    std::fclose(f);
  }
}

// ---- the font test page ----

float DrawFontTestPage(float x, float y) {
  // Measures every line first, because the panel must be drawn under the text and needs its full
  // size.
  constexpr float kMargin = 8, kGap = 4;
  float width = 0, height = kMargin;
  for (int font = 0; font < kGuiFontCount; ++font) {
    const CTextStyle style(font, 0, true);
    width = std::max(width, MeasureText(kFontTestSample, style));
    height += style.GetLineHeight() + kGap;
  }
  // Takes back the gap after the last line and adds the bottom margin: three lines of 16 give 8 +
  // 3 * 20 + 4 = 72.
  height += kMargin - kGap;
  DrawFilledRect((int)x, (int)y, (int)(x + width + 2 * kMargin), (int)(y + height), 0xFF2E7D32);
  ImmColour(0xFFFFFFFF);
  float line = y + kMargin;
  for (int font = 0; font < kGuiFontCount; ++font) {
    const CTextStyle style(font, 0, true);
    const float lh = style.GetLineHeight();
    // DrawStyledText takes the middle of the line, hence the half line height.
    DrawStyledText(kFontTestSample, x + kMargin, line + lh / 2, style);
    line += lh + kGap;
  }
  return height;
}

// ---- the icon dump ----

bool DumpIcons(const BYTE* pixels, int width) {
  // The end marker must sit right after the last cell, or the names would not match the cells. The
  // width test keeps the cell size above zero.
  if (std::strcmp(IconNameTable[kIconCellCount], "END_ICONS") != 0 || !pixels || width < kIconCellsPerRow) return false;
  const int cell = width / kIconCellsPerRow;
  const std::string folder = DeveloperFolder() + "Out/IconDump/";
  MakeDirectories(folder);
  std::vector<BYTE> image(size_t(cell) * cell * 3);
  bool ok = true;
  for (int i = 0; i < kIconCellCount; ++i) {
    if (!*IconNameTable[i]) continue;
    // Cells count from the top row, but the pixels start at the bottom row, so the row is turned
    // over.
    const int column = i % kIconCellsPerRow, rowFromBottom = kIconCellsPerRow - 1 - i / kIconCellsPerRow;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        const BYTE* s = pixels + (size_t(rowFromBottom * cell + y) * width + column * cell + x) * 4;
        const int a = s[3];
        BYTE* d = &image[(size_t(y) * cell + x) * 3];
        // The larger of ground and icon wins. Alpha 0 gives the ground 127, 63, 0; alpha 128 with
        // a value of 200 gives max(63, 100) = 100.
        d[0] = BYTE(std::max((255 - a) / 2, s[0] * a / 256));
        d[1] = BYTE(std::max((255 - a) / 4, s[1] * a / 256));
        d[2] = BYTE(s[2] * a / 256);
      }
    const std::string name = folder + IconNameTable[i] + ".BMP";
    // The write stands before `&& ok`, so one failure does not stop the remaining icons.
    ok = WriteBmpFile(name.c_str(), image.data(), cell * 3, cell, cell, 3, false) && ok;
  }
  return ok;
}

// ---- the icon browser ----

int& IconBrowserCursor() {
  static int cursor = 0;
  return cursor;
}

int DrawIconBrowser() {
  DrawTexturedSquare(200, 50, 1000, 0xFF444444);
  int& cursor = IconBrowserCursor();
  // Callers can set the cursor to any value; the second addition brings negatives into range, so
  // -1 becomes the last cell.
  cursor = ((cursor % kIconCount) + kIconCount) % kIconCount;
  // The count of tries ends the search even if no cell has a name.
  for (int tries = 0; tries < kIconCount && !*GetIconName(cursor); ++tries) cursor = (cursor + 1) % kIconCount;
  // Each row is size, x, y.
  static const float kSizes[7][3] = {{8, 210, 110},   {12, 220, 120},  {16, 230, 130}, {32, 250, 150},
                                     {128, 300, 200}, {192, 400, 300}, {256, 500, 400}};
  // `cursor` is a reference that moves on below, so the drawn cell is kept here for the answer.
  const int shown = cursor;
  ImmColour(0xFFFFFFFF);
  // The icons' full detail: the panels' atlas is half the file's size.
  const int atlas = GetFullIconAtlasTexture();
  for (const auto& s : kSizes) DrawIconFromAtlas(atlas, shown, s[1], s[2], s[0], s[0]);
  cursor = (cursor + 1) % kIconCount;
  return shown;
}
