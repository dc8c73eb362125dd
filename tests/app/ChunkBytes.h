// Little-endian byte building for hand-written chunk bodies in tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/CMemFile.h"

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint8_t v) { b.push_back(v); return *this; }
  Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  // ArchiveString with a one-byte length (texts below 255 characters).
  Bytes& str(const std::string& s) {
    u8(static_cast<uint8_t>(s.size()));
    for (char c : s) u8(static_cast<uint8_t>(c));
    return *this;
  }
  Bytes& raw(std::initializer_list<int> values) {
    for (int v : values) u8(static_cast<uint8_t>(v));
    return *this;
  }
  // Wraps the body into a chunk with no children.
  static Bytes Chunk(uint32_t id, uint32_t version, const Bytes& body) {
    Bytes c;
    const uint32_t size = 16 + static_cast<uint32_t>(body.b.size());
    c.u32(id).u32(version).u32(size).u32(size);
    c.b.insert(c.b.end(), body.b.begin(), body.b.end());
    return c;
  }
};

inline std::vector<uint8_t> FileBytes(const CMemFile& f) {
  std::vector<BYTE> v = f.GetBytes();
  return std::vector<uint8_t>(v.begin(), v.end());
}

// A memory file holding `bytes`, positioned at its start.
inline void FillMemFile(CMemFile& f, const Bytes& bytes) {
  f.Write(bytes.b.data(), static_cast<UINT>(bytes.b.size()));
  f.SeekToBegin();
}
