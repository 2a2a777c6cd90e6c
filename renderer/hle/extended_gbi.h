// The extended GBI: display-list commands for games and patches, carried by
// the command id the interpreter's `extendedType` names. The dispatcher runs
// the handler the command's low 24 bits select.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/hle/gbi.h"

namespace Kiln {

inline constexpr uint32_t kExtendedGBICommandCount = 52;

// The process-wide table of extended commands, by index.
std::array<GBIFunction, kExtendedGBICommandCount>& extendedGBITable();

// Fills every empty slot of the table with its handler.
void fillExtendedGBITable();

// The control command hidden in the family's no-operation command (low 24
// bits 0x525464): operations 0-4 switch the extended GBI on or off, report it
// to the game, call or branch. The F3D-family and S2DEX no-operation handlers
// run it.
void extendedGBIControl(State* state, CommandPointer& pointer);

// The dispatcher: index = bits0(0, 24); an index above 51 does nothing.
void dispatchExtendedGBI(State* state, CommandPointer& pointer);

}  // namespace Kiln
