// Developer tools of the GUI drawing: the list of installed font faces, a
// step-grown distance image of a mask, a log of the effect techniques the
// text drawing uses, a page of sample text in every GUI font, and a browser
// that shows one icon of the atlas per call at the GUI sizes. The program's
// menus do not reach them; their files live in the developer folder under
// the user data folder.
#pragma once
#include <string>
#include <vector>

class CImageF;

// Creates each missing folder along a path ("\" and "/" both separate).
bool MakeDirectories(const std::string& path);

// Where BuildFontList keeps its list, under the developer folder.
std::string FontListPath();
// Reads the face names of the font list (one a line, lines ended by CR, a
// LF ignored, a zero byte ends the list). When the file is missing, lists
// the installed font families, sorted and without repeats, and writes them
// there (CR LF between names, a zero byte after the last).
const std::vector<std::string>& BuildFontList();
const std::vector<std::string>& GetFontNameList();

// A one-channel distance image of a one-channel mask (inside where above
// 0.5): pixels with a 4-neighbour on the other side start at 0; each step
// grows the front by one pixel, by 4-neighbours on odd steps and every 12th
// step and by 8-neighbours otherwise, so that the grown shape is near a
// circle. Growing stops when a step reaches nothing new; pixels never
// reached get `steps`. The destination takes the mask's size.
void MakeDistanceField(const CImageF& mask, CImageF& destination, int steps);

// Where LogTechniqueUse writes, under the developer folder.
std::string TechniqueLogPath();
// The first time a technique name is seen, appends "name,result" with the
// shared effect's validation of it; the first call empties the log.
void LogTechniqueUse(const char* name);
// Forgets the names seen, so that the next call starts a new log.
void ResetTechniqueLog();

// A green panel with one line of sample text in each GUI font, one under
// the other from (x, y). Answers the panel's height.
float DrawFontTestPage(float x, float y);
constexpr const char* kFontTestSample = "Vorla 3D: The quick brown fox jumps over the lazy dog 0123456789";

// Every named cell of icon atlas pixels (RGBA, bottom row first, `width`
// pixels square) over a brown ground, as "Out/IconDump/<name>.BMP" in the
// developer folder; only while the name table ends with "END_ICONS".
bool DumpIcons(const unsigned char* pixels, int width);

// One step of the icon browser: a dark grey square of 1000 pixels at
// (200, 50), then the icon under the browser's cursor (moved on to the next
// named cell when it stands on an unnamed one) at the sizes 8 to 256; the
// cursor then moves one cell on. Answers the cell drawn.
int DrawIconBrowser();
int& IconBrowserCursor();
