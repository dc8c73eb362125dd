// The solid file reader: any bytes are refused or read into a consistent
// grid, and a grid that was read writes and reads back to the same bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "procedural/CSolid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("input.sld", data, size);
  CSolid solid;
  if (!solid.ReadFile(path)) return 0;
  if (solid.X <= 0 || solid.X % 8 != 0 || int64_t(solid.X) * solid.Y * solid.Z > kMaxSolidCells) abort();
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
