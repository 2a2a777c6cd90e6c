// The PC settings record: defaults, value ranges and their validation.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct Settings {
    double scale = 3.0;  // render resolution scale, finite, 1 to 9
    bool wide = true;
    bool fullscreen = false;
    bool mute = false;
    int32_t refresh = 120;                // 0 (the game's own rate), 30, 60 or 120
    int32_t msaa = 0;                     // 0, 2, 4 or 8
    int32_t volume = 100;                 // 0 to 100
    std::string presentation = "linear";  // "nearest", "linear" or "pixel"
    std::string texture = "three_point";  // "linear" or "three_point"
    std::string family = "auto";          // "auto", "xbox", "playstation" or "switch"

    bool operator==(const Settings&) const = default;
};

// Throws std::invalid_argument with the first failing rule's message.
void validate_settings(const Settings& settings);

}  // namespace qv
