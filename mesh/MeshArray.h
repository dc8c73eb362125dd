#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "foundation/BulkMemory.h"

// Growable array with the collection interface the polygon mesh uses; an index
// outside the array raises std::invalid_argument instead of touching memory.
template <typename T>
class MeshArray
{
public:
    int32_t GetSize() const { return int32_t(m_Items.size()); }
    void SetSize(int32_t n) { m_Items.resize(size_t(n < 0 ? 0 : n)); }
    void RemoveAll() { m_Items.clear(); }
    int32_t Add(const T& item)
    {
        m_Items.push_back(item);
        return int32_t(m_Items.size()) - 1;
    }
    T& operator[](int32_t i) { return m_Items[Check(i)]; }
    const T& operator[](int32_t i) const { return m_Items[Check(i)]; }
    T& GetAt(int32_t i) { return m_Items[Check(i)]; }
    T* GetData() { return m_Items.data(); }
    const T* GetData() const { return m_Items.data(); }
    // Storage for records about to be appended; large blocks are faulted in
    // as large pages.
    void Reserve(int32_t n)
    {
        m_Items.reserve(size_t(n < 0 ? 0 : n));
        AdviseBulkFill(m_Items.data() + m_Items.size(), (m_Items.capacity() - m_Items.size()) * sizeof(T));
    }
    void Swap(MeshArray& other) { m_Items.swap(other.m_Items); }

private:
    size_t Check(int32_t i) const
    {
        if (i < 0 || size_t(i) >= m_Items.size())
            throw std::invalid_argument("mesh array index out of range");
        return size_t(i);
    }
    std::vector<T> m_Items;
};
