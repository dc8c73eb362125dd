// The solid file: a 32-byte header, the positions where the occupancy of the
// bit array changes, and an optional block of entries. Little-endian.
#include <cstdio>
#include <cstring>
#include <vector>

#include "procedural/CSolid.h"

namespace {

constexpr uint32_t kSolidMagic = 0xA1000002;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntryBytes = 40;

// The top byte is widened first, because shifting it as an int could run into the sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

float ReadF32(const uint8_t* p) {
  const uint32_t u = ReadU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

bool CSolid::ReadFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + n);
  const bool failed = std::ferror(file);
  std::fclose(file);
  return !failed && ReadBytes(data.data(), data.size());
}

bool CSolid::ReadBytes(const uint8_t* data, size_t size) {
  // Every count is checked against the bytes there are and the grid it
  // describes before anything is written.
  if (size < 36 || ReadU32(data) != kSolidMagic) return false;
  // The word at offset 4, where WriteFile puts the header size, is not looked at.
  const uint32_t x = ReadU32(data + 8), y = ReadU32(data + 12), z = ReadU32(data + 16);
  const uint32_t bytes = ReadU32(data + 20), entryCount = ReadU32(data + 24), blockSize = ReadU32(data + 28);
  const uint32_t n = ReadU32(data + 32);
  if (x == 0 || y == 0 || z == 0 || (x & 7) != 0) return false;
  // Each step stays far below 2^64.
  if (uint64_t(x) * y > uint64_t(kMaxSolidCells) || z > uint32_t(kMaxSolidCells)) return false;
  const uint64_t cells = uint64_t(x) * y * z;
  if (cells > uint64_t(kMaxSolidCells) || bytes != cells / 8) return false;
  const uint64_t listEnd = 36 + uint64_t(n) * 4;
  if (listEnd > size) return false;
  // A block size of 0 means that no entries are stored, whatever entryCount says; they are then
  // rebuilt from the bits further down.
  if (blockSize != 0 && (uint64_t(blockSize) != uint64_t(entryCount) * kEntryBytes || listEnd + blockSize > size))
    return false;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t position = ReadU32(data + 36 + 4 * size_t(i));
    // Positions must climb strictly. A first position of 0 is allowed and means that cell 0 is
    // set.
    if (position >= cells || (i > 0 && position <= previous)) return false;
    previous = position;
  }
  const uint8_t* block = data + listEnd;
  for (uint32_t i = 0; blockSize != 0 && i < entryCount; ++i)
    if (ReadU32(block + size_t(i) * kEntryBytes) >= cells) return false;

  // Everything is built in a second solid and swapped in at the end, so a failure leaves this one
  // as it was.
  CSolid read;
  read.Resize((int)x, (int)y, (int)z);
  if (!read.bits) return false;
  uint32_t current = 0;
  int value = 0;
  // Runs alternate, starting with clear cells, and the end of the grid closes the last one:
  // positions 2 and 5 set cells 2, 3 and 4. Bits are only switched on here, so Resize has to leave
  // them clear.
  for (uint32_t i = 0; i <= n; ++i) {
    const uint32_t next = i < n ? ReadU32(data + 36 + 4 * size_t(i)) : uint32_t(cells);
    if (value)
      for (uint32_t b = current; b < next; ++b) read.bits[b >> 3] |= uint8_t(1u << (b & 7));
    current = next;
    value ^= 1;
  }
  if (blockSize != 0) {
    for (uint32_t i = 0; i < entryCount; ++i) {
      const uint8_t* p = block + size_t(i) * kEntryBytes;
      SolidEntry e;
      float v[9];
      for (int k = 0; k < 9; ++k) v[k] = ReadF32(p + 4 + 4 * k);
      e.point = CVec3(v[0], v[1], v[2]);
      e.normal = CVec3(v[3], v[4], v[5]);
      e.colour = CVec3(v[6], v[7], v[8]);
      read.entries[(int32_t)ReadU32(p)] = e;
    }
  } else {
    read.RebuildEntries();
    read.EstimateNormals();
  }
  std::swap(X, read.X), std::swap(Y, read.Y), std::swap(Z, read.Z);
  std::swap(rowStride, read.rowStride), std::swap(sliceStride, read.sliceStride);
  std::swap(byteCount, read.byteCount), std::swap(bits, read.bits);
  entries.swap(read.entries);
  return true;
}

bool CSolid::WriteFile(const std::string& path) const {
  std::vector<uint8_t> out;
  PutU32(out, kSolidMagic);
  PutU32(out, kHeaderSize);
  PutU32(out, (uint32_t)X);
  PutU32(out, (uint32_t)Y);
  PutU32(out, (uint32_t)Z);
  PutU32(out, (uint32_t)byteCount);
  PutU32(out, (uint32_t)entries.size());
  // A block size of 0: the entries themselves are left out and only their number is written.
  PutU32(out, 0);
  // Holds the place of the number of positions, which is filled in at offset 32 once the loop has
  // counted them.
  PutU32(out, 0);
  uint32_t count = 0;
  // Starting from 0 makes a set first cell give position 0, which matches the reader's first run
  // of clear cells.
  int previous = 0;
  for (int64_t i = 0; bits && i < int64_t(byteCount) * 8; ++i) {
    const int value = (bits[i >> 3] >> (i & 7)) & 1;
    if (value != previous) {
      PutU32(out, (uint32_t)i);
      ++count;
      previous = value;
    }
  }
  for (int k = 0; k < 4; ++k) out[32 + k] = uint8_t(count >> (8 * k));
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Closing writes out what is still buffered, so its result counts too. It stands before ok so
  // that the file is closed even after a short write.
  return std::fclose(file) == 0 && ok;
}
