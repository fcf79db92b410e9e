#pragma once

// A map from non-null addresses to small values, kept in one array with open
// addressing: a tree's guarded records come and go by the hundred thousand (every box
// of a large chart or list guards its person), and a node-based map would allocate
// and free one node for each and hash through a division.

#include <cstddef>
#include <cstdint>
#include <vector>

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

    size_t home(const void *key) const
    {
        // Addresses are aligned and close together: mix the bits before masking.
        uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(key));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return size_t(x) & FMask;
    }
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
