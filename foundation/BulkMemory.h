// Large buffers that are about to be filled whole (a file's pixels, a mesh's
// records) are faulted in as large pages where the system offers them: the
// first touch of fresh memory page by page can cost more than the read.
#pragma once
#include <cstddef>
#include <vector>

// Advice only: the buffer stays an ordinary allocation, freed as usual.
void AdviseBulkFill(void* buffer, size_t bytes);

// Room for n records in a vector, its fresh storage advised before the first touch.
template <class T>
void ReserveBulk(std::vector<T>& v, size_t n) {
  if (v.capacity() >= n) return;
  v.reserve(n);
  AdviseBulkFill(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

// A vector of n copies of value, its fresh storage advised before the first touch.
template <class T>
void AssignBulk(std::vector<T>& v, size_t n, const T& value = T{}) {
  if (v.capacity() < n) {
    v.clear();
    ReserveBulk(v, n);
  }
  v.assign(n, value);
}
