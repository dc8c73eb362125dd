// A two-way binary archive over a C file or a memory block: one transfer
// routine writes values when the archive writes and reads them back into the
// same variables when it reads. Object pointers travel as numbers (from
// 0x2B000000; 0 is null) and are mapped back after reading.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>

class SArc {
 public:
  // Kinds 0 and 1 open the named file ("wb" to write, "rb" to read); other
  // kinds open nothing.
  SArc(bool loading, const char* fileName, int kind);
  // Works on `size` bytes at `block`; transfers never go past them.
  SArc(bool loading, void* block, int32_t size);
  virtual ~SArc();
  SArc(const SArc&) = delete;
  SArc& operator=(const SArc&) = delete;

  bool IsLoading() const { return m_loading; }
  // Null in memory mode or when the file failed to open.
  FILE* File() const { return m_file; }

  // Moves size x count raw bytes. A short read leaves the value as it was.
  void Transfer(void* data, size_t elementSize, size_t count);

  // One value as its memory image (little-endian): 1, 4, 8, 12, 16 or 64
  // bytes of plain data such as integers, floats, vectors and matrices.
  template <class T>
  void TransferValue(T& value) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>, "plain values only");
    static_assert(sizeof(T) == 1 || sizeof(T) == 4 || sizeof(T) == 8 || sizeof(T) == 12 || sizeof(T) == 16 ||
                      sizeof(T) == 64,
                  "no transfer of this size");
    Transfer(&value, sizeof(T), 1);
  }

  // One byte: 1 for true; any non-zero byte reads as true.
  void TransferBool(bool& value);
  // A 4-byte length and the characters. Strings read back hold at most
  // kMaxString characters; a longer stored string is cut there and the rest
  // of its bytes skipped.
  void TransferString(std::string& value);
  static constexpr int32_t kMaxString = 4047;

  // Writing stores the object's number; reading records that the number read
  // stands for `object`.
  void TransferObjectId(const void* object);
  // With `resolve` nothing moves: the number held in the pointer becomes the
  // object registered for it (null for 0 or an unknown number). Otherwise
  // writing stores the pointee's number and reading keeps the raw number in
  // the pointer until the resolving pass.
  void TransferPointer(void*& pointer, bool resolve);
  template <class T>
  void TransferPointer(T*& pointer, bool resolve) {
    void* p = const_cast<std::remove_const_t<T>*>(pointer);
    TransferPointer(p, resolve);
    pointer = static_cast<T*>(p);
  }

  // 0 for null; else the object's number, given on first sight.
  uint32_t NumberOf(const void* object);
  void Register(uint32_t number, void* object);
  // Null for 0 and for numbers never registered.
  void* PointerOf(uint32_t number) const;
  bool HasNumber(const void* object) const;
  // The file position, or the bytes transferred in memory mode.
  int64_t Tell() const;

 private:
  // Transfer that tells whether every byte moved.
  bool Move(void* data, size_t elementSize, size_t count);
  // Writes the object's number, or reads and returns one.
  uint32_t TransferNumber(const void* object);
  void Skip(int64_t bytes);

  FILE* m_file = nullptr;
  bool m_loading;
  bool m_memory = false;
  uint8_t* m_block = nullptr;
  int32_t m_size = 0;
  int32_t m_position = 0;
  uint32_t m_nextNumber = 0x2B000000;
  std::map<const void*, uint32_t> m_numbers;
  std::map<uint32_t, void*> m_objects;
};
