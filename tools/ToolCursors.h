// The tool cursors: pictures with hot spots made at build time from the
// sources in gen/cursors into "GUI/Cursors.bin" of the installation folder,
// shown as colour cursors.
//
// "GUI/Cursors.bin", little-endian: "VCUR", u32 version 1, u32 count; then per
// cursor: u8 name length, the name's bytes, u16 hot x, u16 hot y, u16 width,
// u16 height, width x height RGBA pixels (top row first).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/Cursor.h"

struct CToolDesc;

struct ToolCursorImage {
  std::string name;
  int hotX = 0, hotY = 0, width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// The images of a cursor file's bytes; false (and whatever was read before
// the damage) when the bytes are not a whole cursor file.
bool ParseToolCursorFile(const uint8_t* data, size_t size, std::vector<ToolCursorImage>& out);
// Reads "GUI/Cursors.bin" from the installation folder once.
const std::vector<ToolCursorImage>& ToolCursorImages();
// The cursor of a resource id (159..196); null when it has no picture.
HCURSOR LoadToolCursorResource(int resourceId);
// Every row's CursorHandle from its CursorId.
void LoadToolCursors(CToolDesc* table);
