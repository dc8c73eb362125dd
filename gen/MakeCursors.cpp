// Makes "GUI/Cursors.bin", the tool cursors, from one SVG per cursor in
// gen/cursors: each is drawn at its own size (width and height of the root
// element) with librsvg; the root's data-hotspot="x y" is the hot spot. The
// cursors are written sorted by name, so the same sources give the same
// bytes. A source that fails to draw or has no hot spot stops the build.
//
//   make_cursors <svg folder> <Cursors.bin>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One cursor on its way from SVG to file. After a successful Draw, w and h are 1 to 256, the hot
// spot lies inside the picture and rgba holds w * h * 4 bytes, top row first with no row padding.
struct Cursor {
  std::string name;
  int hotX = 0, hotY = 0, w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

// Searches the raw text instead of parsing XML: the first match wins, wherever it stands, and the
// value must be in double quotes. False leaves value unchanged.
bool ReadAttribute(const std::string& text, const std::string& attribute, std::string& value) {
  const size_t at = text.find(attribute + "=\"");
  if (at == std::string::npos) return false;
  // The 2 skips the equals sign and the opening quote.
  const size_t start = at + attribute.size() + 2;
  const size_t end = text.find('"', start);
  if (end == std::string::npos) return false;
  value = text.substr(start, end - start);
  return true;
}

bool Draw(const std::filesystem::path& path, Cursor& out) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::string hot, width, height;
  if (!ReadAttribute(text, "data-hotspot", hot) || !ReadAttribute(text, "width", width) ||
      !ReadAttribute(text, "height", height)) {
    std::fprintf(stderr, "make_cursors: %s: needs width, height and data-hotspot\n", path.c_str());
    return false;
  }
  std::istringstream(hot) >> out.hotX >> out.hotY;
  out.w = std::stoi(width);
  out.h = std::stoi(height);
  // The hot spot is a pixel index, so a width of 32 allows 0 to 31. The cap of 256 also keeps all
  // four numbers within the 16 bits Put16 writes.
  if (out.w <= 0 || out.h <= 0 || out.w > 256 || out.h > 256 || out.hotX < 0 || out.hotY < 0 || out.hotX >= out.w ||
      out.hotY >= out.h) {
    std::fprintf(stderr, "make_cursors: %s: size or hot spot out of range\n", path.c_str());
    return false;
  }
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (!handle) {
    std::fprintf(stderr, "make_cursors: %s: %s\n", path.c_str(), error ? error->message : "cannot read");
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.w, out.h);
  cairo_t* cr = cairo_create(surface);
  // The viewport covers the whole surface, so librsvg fits the drawing to the cursor's size.
  RsvgRectangle viewport{0, 0, double(out.w), double(out.h)};
  const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  // Cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(surface);
  if (ok) {
    const uint8_t* data = cairo_image_surface_get_data(surface);
    // Cairo chooses the row length, so source rows are stepped by stride while the output rows are
    // packed.
    const int stride = cairo_image_surface_get_stride(surface);
    out.rgba.resize(size_t(out.w) * out.h * 4);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) {
        // Cairo keeps premultiplied BGRA in native order; cursors want straight RGBA.
        const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        const uint32_t a = p >> 24;
        uint8_t* o = &out.rgba[(size_t(y) * out.w + x) * 4];
        // Divides the alpha back out, rounding to nearest: c = 64 with a = 128 gives (16320 + 64)
        // / 128 = 128. Alpha 0 gives 0 and avoids dividing by zero.
        auto un = [a](uint32_t c) { return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
        o[0] = un((p >> 16) & 0xFF);
        o[1] = un((p >> 8) & 0xFF);
        o[2] = un(p & 0xFF);
        o[3] = uint8_t(a);
      }
  } else {
    std::fprintf(stderr, "make_cursors: %s: %s\n", path.c_str(), error ? error->message : "cannot draw");
  }
  // Reached after success and failure alike, so both release the surface and the handle.
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return ok;
}

// Low byte first whatever the host's byte order: 258 becomes 2, 1.
void Put16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v & 0xFF));
  b.push_back(uint8_t((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_cursors <svg folder> <Cursors.bin>\n");
    return 2;
  }
  std::vector<std::filesystem::path> sources;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.path().extension() == ".svg") sources.push_back(entry.path());
  // Directory order is unspecified; sorting makes the output repeatable.
  std::sort(sources.begin(), sources.end());
  std::vector<Cursor> cursors;
  for (const auto& path : sources) {
    Cursor c;
    c.name = path.stem().string();
    // The name's length is stored in one byte, hence 255. Returning here leaves an existing output
    // file untouched, as it is opened only after every source has been drawn.
    if (c.name.size() > 255 || !Draw(path, c)) return 1;
    cursors.push_back(std::move(c));
  }
  std::vector<uint8_t> bytes = {'V', 'C', 'U', 'R'};
  Put32(bytes, 1);
  Put32(bytes, uint32_t(cursors.size()));
  for (const Cursor& c : cursors) {
    bytes.push_back(uint8_t(c.name.size()));
    bytes.insert(bytes.end(), c.name.begin(), c.name.end());
    Put16(bytes, c.hotX);
    Put16(bytes, c.hotY);
    Put16(bytes, c.w);
    Put16(bytes, c.h);
    // No pixel length is stored; it follows from the size. A 32 x 32 cursor with a 4-letter name
    // takes 1 + 4 + 8 + 4096 = 4109 bytes.
    bytes.insert(bytes.end(), c.rgba.begin(), c.rgba.end());
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}
