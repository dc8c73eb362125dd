/*
 * Moves values between variables and a file or memory block, in the direction fixed at
 * construction, so one routine can both save and load. Every value goes through Move, whose
 * failures Transfer drops: a variable that could not be read keeps its old value. Pointers need
 * two passes when loading: the first reads numbers and registers objects, and the second, with
 * resolve set, swaps numbers for addresses once all targets are registered.
 */
#include "foundation/SArc.h"

#include <cstring>
#include <vector>

#include "platform/win32/FilePath.h"

SArc::SArc(bool loading, const char* fileName, int kind) : m_loading(loading) {
  if ((kind == 0 || kind == 1) && fileName) m_file = NativeFOpen(fileName, loading ? "rb" : "wb");
}

SArc::SArc(bool loading, void* block, int32_t size)
    : m_loading(loading), m_memory(true), m_block(static_cast<uint8_t*>(block)), m_size(size < 0 ? 0 : size) {
  // A null block becomes an empty one, so every non-empty transfer fails instead of touching it.
  if (!m_block) m_size = 0;
}

SArc::~SArc() {
  if (m_file) std::fclose(m_file);
}

void SArc::Transfer(void* data, size_t elementSize, size_t count) { Move(data, elementSize, count); }

bool SArc::Move(void* data, size_t elementSize, size_t count) {
  if (elementSize == 0 || count == 0) return true;
  // Guards the product below against wrapping round to a small size.
  if (count > SIZE_MAX / elementSize) return false;
  const size_t bytes = elementSize * count;
  if (m_memory) {
    // The block's size bounds every transfer; what does not fit moves nothing.
    if (bytes > static_cast<size_t>(m_size - m_position)) return false;
    if (m_loading) {
      std::memcpy(data, m_block + m_position, bytes);
    } else {
      std::memcpy(m_block + m_position, data, bytes);
    }
    // Move and Skip keep the position within 0 to m_size, so the space left is never negative.
    m_position += static_cast<int32_t>(bytes);
    return true;
  }
  if (!m_file) return false;
  if (!m_loading) return std::fwrite(data, 1, bytes, m_file) == bytes;
  // Through a scratch copy, so that a short read leaves the value alone.
  std::vector<uint8_t> scratch(bytes);
  if (std::fread(scratch.data(), 1, bytes, m_file) != bytes) return false;
  std::memcpy(data, scratch.data(), bytes);
  return true;
}

void SArc::TransferBool(bool& value) {
  uint8_t b = value ? 1 : 0;
  TransferValue(b);
  if (m_loading) value = b != 0;
}

void SArc::Skip(int64_t bytes) {
  if (bytes <= 0) return;
  if (m_memory) {
    // Stops at the end of the block; with 10 bytes left, a skip of 50 moves 10.
    const int64_t left = m_size - m_position;
    m_position += static_cast<int32_t>(bytes < left ? bytes : left);
  } else if (m_file) {
    std::fseek(m_file, static_cast<long>(bytes), SEEK_CUR);
  }
}

void SArc::TransferString(std::string& value) {
  if (!m_loading) {
    int32_t length = static_cast<int32_t>(value.size());
    TransferValue(length);
    Transfer(value.data(), 1, value.size());
    return;
  }
  // Stays -1 when the length cannot be read, which leaves the string unchanged.
  int32_t length = -1;
  TransferValue(length);
  if (length < 0) return;  // nothing read, or a damaged length
  // A stored length of 5000 keeps 4047 characters and skips 953, so the next value is read from
  // its proper place.
  const int32_t kept = length > kMaxString ? kMaxString : length;
  char buffer[kMaxString + 1];
  std::memset(buffer, 0, sizeof buffer);
  const bool complete = Move(buffer, 1, static_cast<size_t>(kept));
  Skip(static_cast<int64_t>(length) - kept);
  if (complete) value = buffer;  // up to the first NUL
}

uint32_t SArc::TransferNumber(const void* object) {
  uint32_t number = m_loading ? 0 : NumberOf(object);
  TransferValue(number);
  return number;
}

// The object's address on loading stands for the number it had when saved, which is how pointers
// to it find it again.
void SArc::TransferObjectId(const void* object) {
  const uint32_t number = TransferNumber(object);
  if (m_loading) Register(number, const_cast<void*>(object));
}

void SArc::TransferPointer(void*& pointer, bool resolve) {
  if (resolve) {
    pointer = PointerOf(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)));
    return;
  }
  const uint32_t number = TransferNumber(pointer);
  if (m_loading) pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(number));
}

// Numbers are given in order of first sight, whether through a pointer or the object itself, so
// either may be written first.
uint32_t SArc::NumberOf(const void* object) {
  if (!object) return 0;
  auto it = m_numbers.find(object);
  if (it != m_numbers.end()) return it->second;
  const uint32_t number = m_nextNumber++;
  m_numbers.emplace(object, number);
  return number;
}

// The first object registered under a number keeps it; later ones are ignored.
void SArc::Register(uint32_t number, void* object) { m_objects.emplace(number, object); }

void* SArc::PointerOf(uint32_t number) const {
  if (number == 0) return nullptr;
  auto it = m_objects.find(number);
  return it == m_objects.end() ? nullptr : it->second;
}

bool SArc::HasNumber(const void* object) const { return m_numbers.count(object) != 0; }

int64_t SArc::Tell() const {
  if (m_memory) return m_position;
  return m_file ? static_cast<int64_t>(std::ftell(m_file)) : -1;
}
