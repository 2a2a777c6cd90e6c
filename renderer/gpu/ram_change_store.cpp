#include "renderer/gpu/ram_change_store.h"

#include <cstring>

namespace Kiln {

void RAMChangeStore::store(uint32_t tag, uint32_t address, const uint8_t* source, uint32_t length) {
    const uint32_t offset = usedBytes;
    usedBytes += length;
    if (bytes.size() < usedBytes) bytes.resize(size_t(offset + length) * 3 / 2);
    if (length != 0) std::memcpy(bytes.data() + offset, source, length);
    entries.push_back({tag, address, offset, length});
}

std::optional<RAMChangeEntry> RAMChangeStore::find(uint32_t tag, uint32_t address) const {
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->tag <= tag && entry->address == address) return *entry;
    }
    return std::nullopt;
}

void RAMChangeStore::clear() {
    usedBytes = 0;
    entries.clear();
}

}  // namespace Kiln
