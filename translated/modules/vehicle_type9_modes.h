// The mode machine of vehicle type 9 (vehicle_type9_modes.cpp), as far as
// the module's entries reach into it.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

namespace Type9Modes {

// Standing up from rest: the sit-down and rest loop stop, the stepping cycle
// goes back to its start and the stand-up plays once on channel 9.
void stand_up(uint8_t* rdram, GuestCpuContext* ctx);

// Stops the sound whose instance word is at `handle`, if one plays.
void stop_sound_in(uint8_t* rdram, GuestCpuContext* ctx, uint32_t handle);

}  // namespace Type9Modes
