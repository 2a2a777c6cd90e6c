// The fourteen logical actions between the player's inputs and the console
// controller, in their fixed order (the index is used in every record).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr int kLogicalActionCount = 14;

enum LogicalAction : int {
    kActionConfirm = 0,
    kActionBack,
    kActionStart,
    kActionTrigger,
    kActionCameraLeft,
    kActionCameraDown,
    kActionCameraUp,
    kActionCameraRight,
    kActionL,
    kActionR,
    kActionMoveLeft,
    kActionMoveRight,
    kActionMoveUp,
    kActionMoveDown,
};

// The key of the action in "controls.json".
std::string_view action_portable_name(int action);

// The label shown in menus and in the "IN USE: " message.
std::string_view action_display_label(int action);

// The console button bit the action sets, or 0 for the four stick actions.
uint16_t action_console_bit(int action);

// Console controller button bits.
inline constexpr uint16_t kConsoleA = 0x8000;
inline constexpr uint16_t kConsoleB = 0x4000;
inline constexpr uint16_t kConsoleZ = 0x2000;
inline constexpr uint16_t kConsoleStart = 0x1000;
inline constexpr uint16_t kConsoleL = 0x0020;
inline constexpr uint16_t kConsoleR = 0x0010;
inline constexpr uint16_t kConsoleCUp = 0x0008;
inline constexpr uint16_t kConsoleCDown = 0x0004;
inline constexpr uint16_t kConsoleCLeft = 0x0002;
inline constexpr uint16_t kConsoleCRight = 0x0001;

}  // namespace qv
