// The runtime's controller interface over the port's input callbacks, in the
// console's record layouts.
#pragma once

#include <array>
#include <cstdint>

#include "core/guest/controller_records.h"

namespace guestos {

inline constexpr uint32_t kMaxControllers = 4;
inline constexpr uint8_t kContErrorNoResponse = 8;

// A channel's read result, as the guest's OSContPad receives it.
struct ControllerRead {
    uint16_t buttons = 0;
    int8_t stick_x = 0;
    int8_t stick_y = 0;
    uint8_t error = 0;
};
using ControllerReads = std::array<ControllerRead, kMaxControllers>;

struct StickPosition {
    int8_t x = 0;
    int8_t y = 0;
};

// A float stick deflection mapped into the console's octagonal range (82 on the axes).
StickPosition map_stick(float x, float y);

// Four channels; fills the four OSContStatus records and stores the device bit
// pattern in `*pattern`. No message is posted.
int32_t cont_init(uint8_t* rdram, uint32_t queue, uint8_t* pattern, uint32_t status_array);
void cont_get_query(uint8_t* rdram, uint32_t status_array);
int32_t cont_set_ch(uint32_t channels);
int32_t cont_start_query();
int32_t cont_start_read_data(uint8_t* rdram, uint32_t queue);
// Fills the records of the channels in use; the others keep their contents.
void cont_get_read_data(ControllerReads& reads);
uint32_t controller_channels();

}  // namespace guestos
