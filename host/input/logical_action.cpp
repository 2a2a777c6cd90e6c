#include "host/input/logical_action.h"

#include <stdexcept>

namespace qv {
namespace {

struct ActionInfo {
    std::string_view portable_name;
    std::string_view display_label;
    uint16_t console_bit;
};

constexpr std::array<ActionInfo, kLogicalActionCount> kActions = {{
    {"confirm", "ACCEL/OK", kConsoleA},
    {"back", "BACK/REVERSE", kConsoleB},
    {"start", "PAUSE", kConsoleStart},
    {"trigger", "BRAKE/EXIT", kConsoleZ},
    {"camera_left", "CAM LEFT", kConsoleCLeft},
    {"camera_down", "CAM DOWN", kConsoleCDown},
    {"camera_up", "CAM UP", kConsoleCUp},
    {"camera_right", "CAM RIGHT", kConsoleCRight},
    {"l", "SPECIAL L", kConsoleL},
    {"r", "SPECIAL R", kConsoleR},
    {"move_left", "MOVE LEFT", 0},
    {"move_right", "MOVE RIGHT", 0},
    {"move_up", "MOVE UP", 0},
    {"move_down", "MOVE DOWN", 0},
}};

const ActionInfo& action_info(int action) {
    if (action < 0 || action >= kLogicalActionCount) throw std::out_of_range("Logical action out of range");
    return kActions[static_cast<size_t>(action)];
}

}  // namespace

std::string_view action_portable_name(int action) { return action_info(action).portable_name; }

std::string_view action_display_label(int action) { return action_info(action).display_label; }

uint16_t action_console_bit(int action) { return action_info(action).console_bit; }

}  // namespace qv
