// The video-interface state the guest's VI routines edit and the VI Thread
// latches at each retrace.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/gfx_actions.h"

namespace guestos {

// One of the two records of the video-interface state.
struct ViStateRecord {
    static constexpr uint32_t kBlack = 0x20;

    uint32_t mode = 0;  // guest address of the OSViMode; 0 until osViSetMode
    uint32_t framebuffer = 0;
    uint32_t queue = 0;  // retrace message; queue 0 = none
    uint32_t message = 0;
    uint32_t flags = 0;
    uint32_t control = 0;
    uint32_t retrace_count = 1;
};

// "current" and "next"; the guest writes only next, the VI Thread makes it current.
struct ViState {
    std::array<ViStateRecord, 2> records{};
    int current_index = 0;

    ViStateRecord& current() { return records[static_cast<size_t>(current_index)]; }
    ViStateRecord& next() { return records[static_cast<size_t>(1 - current_index)]; }
};

// Fields of the guest OSViMode the latch reads (the first field's registers from +0x28).
namespace os_vi_mode {
inline constexpr uint32_t kControl = 0x04;
inline constexpr uint32_t kWidth = 0x08;
inline constexpr uint32_t kBurst = 0x0C;
inline constexpr uint32_t kVSync = 0x10;
inline constexpr uint32_t kHSync = 0x14;
inline constexpr uint32_t kLeap = 0x18;
inline constexpr uint32_t kHStart = 0x1C;
inline constexpr uint32_t kXScale = 0x20;
inline constexpr uint32_t kOrigin = 0x28;
inline constexpr uint32_t kYScale = 0x2C;
inline constexpr uint32_t kVStart = 0x30;
inline constexpr uint32_t kVBurst = 0x34;
inline constexpr uint32_t kVIntr = 0x38;
}  // namespace os_vi_mode

// Indices of the ViRegisters words.
namespace vi_register {
inline constexpr int kStatus = 0, kOrigin = 1, kWidth = 2, kVIntr = 3, kCurrent = 4, kBurst = 5, kVSync = 6, kHSync = 7,
                     kLeap = 8, kHStart = 9, kVStart = 10, kVBurst = 11, kXScale = 12, kYScale = 13;
}

// Guest-side operations; each takes the events mutex.
void vi_set_mode(const uint8_t* rdram, uint32_t mode);
void vi_set_event(uint32_t queue, uint32_t message, uint32_t retrace_count);
void vi_swap_buffer(uint32_t framebuffer);
void vi_black(bool active);
void vi_set_special_features(const uint8_t* rdram, uint32_t features);
// Read without the mutex.
uint32_t vi_get_current_framebuffer();
uint32_t vi_get_next_framebuffer();

// The registers of the next record and its mode (which must be set).
ViRegisters latch_vi_registers(const uint8_t* rdram, const ViStateRecord& next);

// The registers the renderer presents; written by the Gfx Thread before each screen update.
ViRegisters* get_vi_registers();

}  // namespace guestos
