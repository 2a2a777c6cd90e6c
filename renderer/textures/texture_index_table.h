// The texture map's table from texture hash to index: open addressing with
// linear probing in a power-of-two array, at most half full. A lookup runs
// for every tile of every draw; here it costs one multiply and, mostly, one
// cache line, where a node-based map divides by a prime and follows a pointer.
// Erasing shifts the entries after the hole back, so no tombstones build up.
#pragma once

#include <cstdint>
#include <vector>

namespace Kiln {

class TextureIndexTable {
public:
    TextureIndexTable() { reset(16); }

    // The index of the hash, or null.
    const uint32_t* find(uint64_t hash) const {
        for (size_t at = home(hash);; at = (at + 1) & mask_) {
            const Entry& entry = entries_[at];
            if (!entry.used) return nullptr;
            if (entry.hash == hash) return &entry.index;
        }
    }
    bool contains(uint64_t hash) const { return find(hash) != nullptr; }
    // Sets the index of the hash, adding it when absent.
    void assign(uint64_t hash, uint32_t index) {
        if ((count_ + 1) * 2 > entries_.size()) grow();
        size_t at = home(hash);
        while (entries_[at].used && entries_[at].hash != hash) at = (at + 1) & mask_;
        if (!entries_[at].used) ++count_;
        entries_[at] = {hash, index, 1};
    }
    // Forgets the hash; false when it was absent.
    bool erase(uint64_t hash) {
        size_t hole = home(hash);
        while (true) {
            if (!entries_[hole].used) return false;
            if (entries_[hole].hash == hash) break;
            hole = (hole + 1) & mask_;
        }
        // Moves back every later entry of the run whose home does not lie
        // between the hole and itself, so that every probe still finds it.
        for (size_t next = (hole + 1) & mask_; entries_[next].used; next = (next + 1) & mask_) {
            const size_t nextHome = home(entries_[next].hash);
            if (((next - nextHome) & mask_) >= ((next - hole) & mask_)) {
                entries_[hole] = entries_[next];
                hole = next;
            }
        }
        entries_[hole].used = 0;
        --count_;
        return true;
    }
    size_t size() const { return count_; }

private:
    struct Entry {
        uint64_t hash = 0;
        uint32_t index = 0;
        uint32_t used = 0;
    };

    // Fibonacci hashing: the top bits of the product, so that hashes differing
    // only in their low bits still spread.
    size_t home(uint64_t hash) const { return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_); }
    void reset(size_t capacity) {
        entries_.assign(capacity, Entry{});
        mask_ = capacity - 1;
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1) --shift_;
        count_ = 0;
    }
    void grow() {
        std::vector<Entry> old = std::move(entries_);
        reset(old.size() * 2);
        for (const Entry& entry : old) {
            if (entry.used) assign(entry.hash, entry.index);
        }
    }

    std::vector<Entry> entries_;
    size_t mask_ = 0;
    uint32_t shift_ = 64;
    size_t count_ = 0;
};

}  // namespace Kiln
