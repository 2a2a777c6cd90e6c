// The guest OSTask, the record of one signal-processor task: sixteen 32-bit
// words in guest RAM (host order, like every guest word). The task bridges read
// it in guest RAM, the Gfx Thread gets a copy, the RSP task runner reads the
// record itself.
#pragma once

#include <array>
#include <cstdint>

#include "core/guest/os_records.h"

namespace guestos {

struct OSTask {
    static constexpr uint32_t kTypeGraphics = qv::os_task::kTypeGraphics;
    static constexpr uint32_t kTypeAudio = qv::os_task::kTypeAudio;

    // Byte offsets of the fields the runtime reads (the layout is the guest toolkit's).
    static constexpr uint32_t kType = qv::os_task::kType;
    static constexpr uint32_t kFlags = qv::os_task::kFlags;
    static constexpr uint32_t kUcode = qv::os_task::kUcode;
    static constexpr uint32_t kUcodeData = qv::os_task::kUcodeData;
    static constexpr uint32_t kDataPointer = qv::os_task::kDataPointer;
    static constexpr uint32_t kBytes = qv::os_task::kSize;

    std::array<uint32_t, 16> words;

    uint32_t word(uint32_t offset) const { return words[offset / 4]; }
    uint32_t type() const { return word(kType); }
    uint32_t data_pointer() const { return word(kDataPointer); }
};
static_assert(sizeof(OSTask) == OSTask::kBytes);

}  // namespace guestos
