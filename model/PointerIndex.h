#pragma once

// A map from non-null addresses to small values, kept in one array with open
// addressing: a tree's guarded records come and go by the hundred thousand (every box
// of a large chart or list guards its person), and a node-based map would allocate
// and free one node for each and hash through a division.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// Where an address starts its search in a table of mask + 1 slots. Addresses are
// aligned and close together: their bits are mixed before masking.
inline size_t pointerHome(const void *key, size_t mask)
{
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(key));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return size_t(x) & mask;
}

template <class V> class TPointerIndex
{
public:
    bool empty() const { return FCount == 0; }
    size_t size() const { return FCount; }

    // The value of key, nil when absent.
    V *find(const void *key)
    {
        if (FCount == 0) return nullptr;
        for (size_t i = home(key);; i = (i + 1) & FMask) {
            Slot &s = FSlots[i];
            if (s.key == key) return &s.value;
            if (!s.key) return nullptr;
        }
    }

    // Adds key, which must be absent.
    void insert(const void *key, V value)
    {
        if ((FCount + 1) * 2 > FSlots.size()) rehash(FSlots.empty() ? 16 : FSlots.size() * 2);
        place(key, value);
        ++FCount;
    }

    // Takes key out; false when it was absent.
    bool erase(const void *key)
    {
        if (FCount == 0) return false;
        size_t i = home(key);
        while (FSlots[i].key != key) {
            if (!FSlots[i].key) return false;
            i = (i + 1) & FMask;
        }
        // Entries after the hole that could stand in it move up, so that every entry
        // stays reachable from its home without markers of removed ones.
        for (size_t j = (i + 1) & FMask; FSlots[j].key; j = (j + 1) & FMask) {
            const size_t h = home(FSlots[j].key);
            if (((j - h) & FMask) >= ((j - i) & FMask)) {
                FSlots[i] = FSlots[j];
                i = j;
            }
        }
        FSlots[i] = Slot();
        --FCount;
        // A table that held many entries gives its room back once few are left.
        if (FSlots.size() > 1024 && FCount * 16 < FSlots.size()) rehash(FSlots.size() / 4);
        return true;
    }

    template <class F> void forEach(F &&f)
    {
        for (Slot &s : FSlots)
            if (s.key) f(s.key, s.value);
    }

    void clear()
    {
        FSlots = std::vector<Slot>();
        FMask = 0;
        FCount = 0;
    }

private:
    struct Slot {
        const void *key = nullptr;
        V value{};
    };
    std::vector<Slot> FSlots;
    size_t FMask = 0;
    size_t FCount = 0;

    size_t home(const void *key) const { return pointerHome(key, FMask); }
    void place(const void *key, V value)
    {
        size_t i = home(key);
        while (FSlots[i].key) i = (i + 1) & FMask;
        FSlots[i] = Slot{key, value};
    }
    void rehash(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(FSlots);
        FSlots.resize(capacity);
        FMask = capacity - 1;
        for (const Slot &s : old)
            if (s.key) place(s.key, s.value);
    }
};

// A set of addresses in the same way, without values, for sets of hundreds of
// thousands (the persons of a place of a large tree). Its room comes from calloc, so
// that fresh memory is cleared a page at a time as it is first used, not in one go.
template <class T> class TPointerSet
{
public:
    TPointerSet() = default;
    TPointerSet(const TPointerSet &other) : FSize(other.FSize), FCount(other.FCount)
    {
        if (!FSize) return;
        FSlots = static_cast<T **>(std::malloc(FSize * sizeof(T *)));
        if (!FSlots) throw std::bad_alloc();
        std::copy_n(other.FSlots, FSize, FSlots);
    }
    TPointerSet(TPointerSet &&other) noexcept
        : FSlots(std::exchange(other.FSlots, nullptr)), FSize(std::exchange(other.FSize, 0)),
          FCount(std::exchange(other.FCount, 0))
    {
    }
    TPointerSet &operator=(TPointerSet other) noexcept
    {
        std::swap(FSlots, other.FSlots);
        std::swap(FSize, other.FSize);
        std::swap(FCount, other.FCount);
        return *this;
    }
    ~TPointerSet() { std::free(FSlots); }

    bool contains(const T *p) const { return p && FSize && FSlots[slotOf(p)] == p; }
    // False when p is in the set already.
    bool insert(T *p)
    {
        if (!p) return false;
        if (!FSize || (FCount + 1) * 3 > FSize * 2)
            reserve(std::max<size_t>(FCount + 1, FCount * 2));
        T *&slot = FSlots[slotOf(p)];
        if (slot) return false;
        slot = p;
        ++FCount;
        return true;
    }
    // Room for n addresses without growing: at most two thirds full.
    void reserve(size_t n)
    {
        size_t want = 16;
        while (want < n + n / 2 + 1)
            want *= 2;
        if (want <= FSize) return;
        auto *fresh = static_cast<T **>(std::calloc(want, sizeof(T *)));
        if (!fresh) throw std::bad_alloc();
        T **old = std::exchange(FSlots, fresh);
        const size_t oldSize = std::exchange(FSize, want);
        for (size_t i = 0; i < oldSize; ++i)
            if (old[i]) FSlots[slotOf(old[i])] = old[i];
        std::free(old);
    }
    void clear()
    {
        std::free(std::exchange(FSlots, nullptr));
        FSize = 0;
        FCount = 0;
    }
    size_t size() const { return FCount; }

private:
    size_t slotOf(const T *p) const
    {
        size_t i = pointerHome(p, FSize - 1);
        while (FSlots[i] && FSlots[i] != p)
            i = (i + 1) & (FSize - 1);
        return i;
    }
    // A power of two of them, nil for free.
    T **FSlots = nullptr;
    size_t FSize = 0;
    size_t FCount = 0;
};
