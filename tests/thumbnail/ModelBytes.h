// Model files laid out by hand for the thumbnail tests: chunk headers of
// u32 id, version, total size and first-child offset, little-endian.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "thumbnail/CExtractImageApp.h"

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

inline void PutU16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// A chunk with its body and children; sizes as written unless overridden.
inline Bytes Chunk(uint32_t id, uint32_t version, const Bytes& body, const std::vector<Bytes>& children = {},
                   int64_t sizeOverride = -1, int64_t childOffsetOverride = -1) {
  size_t total = 16 + body.size();
  for (const Bytes& c : children) total += c.size();
  Bytes b;
  PutU32(b, id);
  PutU32(b, version);
  PutU32(b, sizeOverride >= 0 ? uint32_t(sizeOverride) : uint32_t(total));
  PutU32(b, childOffsetOverride >= 0 ? uint32_t(childOffsetOverride) : uint32_t(16 + body.size()));
  b.insert(b.end(), body.begin(), body.end());
  for (const Bytes& c : children) b.insert(b.end(), c.begin(), c.end());
  return b;
}

constexpr uint32_t kRootId = 0x6C726F56;  // "Vorl"
constexpr uint32_t kThumbId = 0x66660001;

// A thumbnail body: width, height, then the pixels (blue, green, red, pad).
inline Bytes ThumbBody(uint16_t w, uint16_t h, const Bytes& pixels) {
  Bytes b;
  PutU16(b, w);
  PutU16(b, h);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// w x h pixels of one colour.
inline Bytes Solid(int w, int h, uint8_t blue, uint8_t green, uint8_t red) {
  Bytes b;
  for (int i = 0; i < w * h; ++i) {
    b.push_back(blue);
    b.push_back(green);
    b.push_back(red);
    b.push_back(0);
  }
  return b;
}

// A root body like the program's: the version text and a few fields.
inline Bytes RootBody() {
  const std::string text = "Vorla3D4.0";
  Bytes b;
  b.push_back(uint8_t(text.size()));
  for (char c : text) b.push_back(uint8_t(c));
  for (uint8_t i = 0; i < 13; ++i) b.push_back(i);
  return b;
}

inline Bytes Model(const std::vector<Bytes>& children) { return Chunk(kRootId, 1, RootBody(), children); }

// The reader's view of bytes in memory.
class BytesSource : public ThumbnailSource {
 public:
  explicit BytesSource(const Bytes& b) : m_b(b) {}
  uint64_t Size() const override { return m_b.size(); }
  bool Read(uint64_t offset, void* out, size_t count) const override {
    if (offset > m_b.size() || count > m_b.size() - offset) return false;
    std::copy_n(m_b.data() + offset, count, static_cast<uint8_t*>(out));
    return true;
  }

 private:
  const Bytes& m_b;
};
