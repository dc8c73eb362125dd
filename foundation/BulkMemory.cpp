/*
 * Asks the kernel to back the whole pages inside a large buffer with huge pages; without
 * MADV_HUGEPAGE it does nothing.
 */
#include "foundation/BulkMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void AdviseBulkFill(void* buffer, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Below a few large pages there is little to win.
  constexpr size_t kMinBytes = size_t(4) << 20;
  if (!buffer || bytes < kMinBytes) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Start rounds up and end rounds down, so partly covered pages get no advice.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)bytes;
#endif
}
