#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Growable array owned by its mesh. Records are plain data; the store copies
// them bytewise.
template <typename T>
struct DataStore
{
    static_assert(std::is_trivially_copyable_v<T>, "DataStore holds plain records");

    int32_t count = 0;
    int32_t capacity = 0;
    T* data = nullptr;

    DataStore() = default;
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;
    ~DataStore() { Free(); }

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }
    bool Empty() const { return count == 0; }

    void Free()
    {
        delete[] data;
        data = nullptr;
        count = capacity = 0;
    }

    int32_t Append(const T& rec)
    {
        // The record may be one of this store's own, which growing frees.
        const T copy = rec;
        if (capacity < count + 1) {
            int32_t cap = int32_t((count + 33) * 1.5);
            Reallocate(cap, count);
        }
        data[count] = copy;
        return count++;
    }

    void SetSize(int32_t n)
    {
        n = std::max(n, 0);
        if (capacity != n)
            Reallocate(n, std::min(n, capacity));
        count = n;
    }

    // Growing with a fill value keeps the records already in use: only the
    // new tail takes the fill value.
    void Reserve(int32_t n, bool grow, bool noCopy, const T* fill)
    {
        n = std::max(n, 0);
        if (grow) {
            if (capacity >= n) {
                if (fill)
                    std::fill(data + count, data + capacity, *fill);
                return;
            }
            n = int32_t((n + 32) * 1.5);
        }
        if (n != capacity) {
            if (fill) {
                int32_t keep = grow ? std::min(std::min(count, n), capacity) : 0;
                T* nd = NewRecords(n);
                std::copy(data, data + keep, nd);
                std::fill(nd + keep, nd + n, *fill);
                delete[] data;
                data = nd;
                capacity = n;
            } else {
                Reallocate(n, noCopy ? 0 : std::min(n, capacity));
            }
        } else if (fill) {
            std::fill(data + count, data + capacity, *fill);
        }
    }

    // Growth of the derived stores: the whole store is rewritten next, so old
    // contents are not copied.
    void GrowDiscard(int32_t n)
    {
        n = std::max(n, 0);
        if (capacity < n)
            Reallocate(int32_t((n + 32) * 1.5), 0);
        count = n;
    }

    // Copies another store's records up to its capacity and its count.
    void CopyFrom(const DataStore& src)
    {
        if (&src == this)
            return;
        if (capacity != src.capacity) {
            delete[] data;
            data = src.capacity ? NewRecords(src.capacity) : nullptr;
            capacity = src.capacity;
        }
        if (src.capacity)
            std::memcpy(static_cast<void*>(data), src.data, sizeof(T) * size_t(src.capacity));
        count = src.count;
    }

private:
    static T* NewRecords(int32_t n)
    {
        // Default-initialised: records with member initialisers (the UV
        // point's flags) get them, the others stay uninitialised.
        return new T[size_t(n ? n : 1)];
    }

    void Reallocate(int32_t n, int32_t keep)
    {
        T* nd = NewRecords(n);
        if (keep > 0)
            std::memcpy(static_cast<void*>(nd), data, sizeof(T) * size_t(keep));
        delete[] data;
        data = nd;
        capacity = n;
    }
};
