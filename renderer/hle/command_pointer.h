// The walk's current command: a position inside a block of guest memory (guest
// RAM, or the buffer holding a raw command cut across two lists). Handlers
// read the command and those after it through it, and move it: leave it (the
// walk steps 8 bytes), advance it over commands they consume, point it 8
// bytes before a target, or clear it to end the walk.
#pragma once

#include <cstdint>

#include "renderer/frame/guest_memory_view.h"
#include "renderer/hle/display_list.h"

namespace Kiln {

class CommandPointer {
public:
    CommandPointer() = default;  // cleared
    CommandPointer(GuestMemoryView memory, uint32_t offset) : memory_(memory), offset_(offset), set_(true) {}

    bool isSet() const { return set_; }
    explicit operator bool() const { return set_; }
    uint32_t offset() const { return offset_; }
    const GuestMemoryView& memory() const { return memory_; }

    // The command `index` commands after the current one.
    DisplayList command(uint32_t index = 0) const {
        const uint32_t at = offset_ + 8 * index;
        return DisplayList{memory_.word(at), memory_.word(at + 4)};
    }
    DisplayList operator*() const { return command(); }

    void advance(uint32_t commands) { offset_ += 8 * commands; }
    void advanceBytes(uint32_t bytes) { offset_ += bytes; }
    // Makes the walk's next step land on `target` (a byte offset in the same block).
    void branchTo(uint32_t target) {
        offset_ = target - 8;
        set_ = true;
    }
    void clear() { set_ = false; }

private:
    GuestMemoryView memory_;
    uint32_t offset_ = 0;
    bool set_ = false;
};

}  // namespace Kiln
