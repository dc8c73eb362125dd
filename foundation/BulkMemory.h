// Large buffers that are about to be filled whole (a file's pixels, a mesh's
// records) are faulted in as large pages where the system offers them: the
// first touch of fresh memory page by page can cost more than the read.
#pragma once
#include <cstddef>

// Advice only: the buffer stays an ordinary allocation, freed as usual.
void AdviseBulkFill(void* buffer, size_t bytes);
