#include "host/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace qv {
namespace {

bool one_of(std::string_view value, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), value) != names.end();
}

}  // namespace

void validate_settings(const Settings& settings) {
    if (!std::isfinite(settings.scale) || settings.scale < 1.0 || settings.scale > 9.0) {
        throw std::invalid_argument("Scale must be finite, between 1 and 9");
    }
    if (settings.refresh != 0 && settings.refresh != 30 && settings.refresh != 60 && settings.refresh != 120) {
        throw std::invalid_argument("Refresh must be original (0), 30, 60 or 120");
    }
    if (settings.msaa != 0 && settings.msaa != 2 && settings.msaa != 4 && settings.msaa != 8) {
        throw std::invalid_argument("MSAA must be 0, 2, 4 or 8");
    }
    if (settings.volume < 0 || settings.volume > 100) {
        throw std::invalid_argument("Volume must be between 0 and 100");
    }
    if (!one_of(settings.presentation, {"nearest", "linear", "pixel"})) {
        throw std::invalid_argument("Unknown presentation filter");
    }
    if (!one_of(settings.texture, {"linear", "three_point"})) {
        throw std::invalid_argument("Unknown texture filter");
    }
    if (!one_of(settings.family, {"auto", "xbox", "playstation", "switch"})) {
        throw std::invalid_argument("Unknown controller family");
    }
}

}  // namespace qv
