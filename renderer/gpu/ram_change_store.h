// Snapshots of guest RAM taken by the framebuffer change detection, found
// again by address and tag (the newest snapshot with a tag up to the one asked).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Kiln {

struct RAMChangeEntry {
    uint32_t tag = 0;
    uint32_t address = 0;
    uint32_t offset = 0;  // into the byte buffer
    uint32_t length = 0;
};

class RAMChangeStore {
public:
    void store(uint32_t tag, uint32_t address, const uint8_t* source, uint32_t length);
    // The last stored entry with a tag up to `tag` at the address.
    std::optional<RAMChangeEntry> find(uint32_t tag, uint32_t address) const;
    const uint8_t* data(const RAMChangeEntry& entry) const { return bytes.data() + entry.offset; }
    // Empties the store; the buffer keeps its capacity.
    void clear();

    uint32_t usedBytes = 0;
    std::vector<uint8_t> bytes;
    std::vector<RAMChangeEntry> entries;
};

}  // namespace Kiln
