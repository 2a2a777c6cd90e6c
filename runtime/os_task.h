// The guest OSTask, the record of one signal-processor task: sixteen 32-bit
// words in guest RAM (host order, like every guest word). The task bridges read
// it in guest RAM, the Gfx Thread gets a copy, the RSP task runner reads the
// record itself.
#pragma once

#include <array>
#include <cstdint>

namespace guestos {

struct OSTask {
    static constexpr uint32_t kTypeGraphics = 1;
    static constexpr uint32_t kTypeAudio = 2;

    // Byte offsets of the fields this program reads.
    static constexpr uint32_t kType = 0x00;
    static constexpr uint32_t kFlags = 0x04;
    static constexpr uint32_t kUcode = 0x10;
    static constexpr uint32_t kUcodeData = 0x18;
    static constexpr uint32_t kDataPointer = 0x30;
    static constexpr uint32_t kBytes = 64;

    std::array<uint32_t, 16> words;

    uint32_t word(uint32_t offset) const { return words[offset / 4]; }
    uint32_t type() const { return word(kType); }
    uint32_t data_pointer() const { return word(kDataPointer); }
};
static_assert(sizeof(OSTask) == OSTask::kBytes);

}  // namespace guestos
