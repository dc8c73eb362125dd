// The solid file reader: any bytes are refused or read into a consistent
// grid, and a grid that was read writes and reads back to the same bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "procedural/CSolid.h"

namespace {

// A file without entries costs the reader time in proportion to its surface
// cells (each looks at 342 neighbours): a 40-byte file declaring the largest
// grid takes a minute under the sanitizers. Grids between this cap and the
// reader's own limit are left out; larger ones still reach the reader, which
// must refuse them.
constexpr uint64_t kFuzzMaxCells = uint64_t(1) << 15;

uint64_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint64_t(p[3]) << 24; }

// x y z of the header, saturated at 2^63.
uint64_t DeclaredCells(const uint8_t* data, size_t size) {
  if (size < 20) return 0;
  const uint64_t x = U32(data + 8), y = U32(data + 12), z = U32(data + 16);
  const uint64_t xy = x * y;  // below 2^64
  return z != 0 && xy > (uint64_t(1) << 63) / z ? uint64_t(1) << 63 : xy * z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t declared = DeclaredCells(data, size);
  if (declared > kFuzzMaxCells && declared <= uint64_t(kMaxSolidCells)) return 0;
  const std::string path = fuzz::WriteInput("input.sld", data, size);
  CSolid solid;
  if (!solid.ReadFile(path)) return 0;
  if (solid.X <= 0 || solid.X % 8 != 0 || int64_t(solid.X) * solid.Y * solid.Z > kMaxSolidCells) abort();
  if (uint64_t(solid.X) * solid.Y * solid.Z != declared) abort();
  for (const auto& [key, entry] : solid.entries)
    if (key < 0 || int64_t(key) >= int64_t(solid.X) * solid.Y * solid.Z) abort();
  const std::string again = fuzz::ScratchFolder() + "/again.sld";
  if (!solid.WriteFile(again)) abort();
  CSolid read;
  if (!read.ReadFile(again) || read.byteCount != solid.byteCount ||
      std::memcmp(read.bits, solid.bits, (size_t)solid.byteCount) != 0)
    abort();
  return 0;
}
