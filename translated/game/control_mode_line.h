// The control-mode line of the vehicle controls help window: two items, each
// naming one of a vehicle type's two control modes. For the types 0, 2, 9 and
// 16 the two items name the modes the other way round.
#pragma once

#include <cstdint>

inline constexpr uint16_t kControlModeItemA = 423;
inline constexpr uint16_t kControlModeItemB = 424;
inline constexpr uint32_t kSwappedControlModeTypes = 0x10205;

// Whether the item for control mode 1 of the type is item B.
constexpr bool mode_1_is_item_b(uint32_t type) { return (kSwappedControlModeTypes >> (type & 31) & 1) == 0; }
