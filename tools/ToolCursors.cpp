/*
 * Turns the packed cursor pictures into system cursors and puts their handles in the tool table.
 * The file is parsed once into a static list; a resource id is then mapped to a name, the name is
 * searched in that list, and the finished handle is cached by id.
 */
#include "tools/ToolCursors.h"

#include <cstdlib>
#include <cstring>

#include "foundation/TextFileReader.h"
#include "platform/win32/FilePath.h"
#include "render/CRecentPaths.h"
#include "tools/ToolTable.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t left;
  // Checks the length before copying, so a short read fails without moving the position. A null
  // target skips the bytes.
  bool Take(void* out, size_t n) {
    if (n > left) return false;
    if (out) std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  bool U16(int& v) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    v = b[0] | (b[1] << 8);
    return true;
  }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    // The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 would reach
    // the sign bit of an int.
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
};

}  // namespace

// An image is appended after its pixels are complete, so damage in the third cursor leaves the
// first two in the list. Bytes after the last counted cursor are ignored.
bool ParseToolCursorFile(const uint8_t* data, size_t size, std::vector<ToolCursorImage>& out) {
  Reader r{data, data ? size : 0};
  char magic[4];
  uint32_t version = 0, count = 0;
  if (!r.Take(magic, 4) || std::memcmp(magic, "VCUR", 4) != 0 || !r.U32(version) || version != 1 || !r.U32(count))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    ToolCursorImage image;
    uint8_t length = 0;
    if (!r.Take(&length, 1)) return false;
    image.name.resize(length);
    if (!r.Take(image.name.data(), length)) return false;
    if (!r.U16(image.hotX) || !r.U16(image.hotY) || !r.U16(image.width) || !r.U16(image.height)) return false;
    // Cursors are small; anything larger is damage.
    if (image.width == 0 || image.height == 0 || image.width > 256 || image.height > 256 ||
        image.hotX >= image.width || image.hotY >= image.height)
      return false;
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    if (!r.Take(image.rgba.data(), image.rgba.size())) return false;
    out.push_back(std::move(image));
  }
  return true;
}

const std::vector<ToolCursorImage>& ToolCursorImages() {
  static const std::vector<ToolCursorImage> images = [] {
    std::vector<ToolCursorImage> list;
    ChangeToInstallFolder();
    if (FILE* file = NativeFOpen("GUI/Cursors.bin", "rb")) {
      if (char* bytes = ReadWholeFile(file)) {
        // The buffer comes without a length, so the size is measured from the file.
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        if (!ParseToolCursorFile(reinterpret_cast<const uint8_t*>(bytes), size > 0 ? static_cast<size_t>(size) : 0,
                                 list))
          std::fprintf(stderr, "GUI/Cursors.bin is damaged; the tools show the arrow where a cursor is missing.\n");
        std::free(bytes);
      }
      std::fclose(file);
    }
    ChangeToUserDataFolder();
    return list;
  }();
  return images;
}

// Rows with the same cursor id share one handle, so no row may destroy its own. Failures are not
// cached and are tried again on the next call.
HCURSOR LoadToolCursorResource(int resourceId) {
  static std::map<int, HCURSOR> made;
  if (auto it = made.find(resourceId); it != made.end()) return it->second;
  const char* name = GetToolCursorName(resourceId);
  HCURSOR cursor = nullptr;
  if (name) {
    for (const ToolCursorImage& image : ToolCursorImages())
      if (image.name == name) {
        cursor = CreateColourCursor(image.rgba.data(), image.width, image.height, image.hotX, image.hotY);
        break;
      }
  }
  if (cursor) made[resourceId] = cursor;
  return cursor;
}

void LoadToolCursors(CToolDesc* table) {
  for (int i = 0; i < kToolCount; ++i)
    table[i].CursorHandle = table[i].CursorId ? LoadToolCursorResource(table[i].CursorId) : nullptr;
}
