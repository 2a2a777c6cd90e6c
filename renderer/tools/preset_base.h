// Presets: named bundles of renderer parameters, each read from and written
// to one JSON object. The scene, material and draw-call presets derive from
// this base.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Kiln {

class PresetBase {
public:
    virtual ~PresetBase() = default;
    // Fills the preset from a JSON object. The JSON library's type and
    // out-of-range errors propagate: fields read before the failing key keep
    // their new values, later ones their old.
    virtual bool read(const nlohmann::json& value);
    // Adds or replaces the preset's keys in an existing object and leaves
    // every other key in place.
    virtual bool write(nlohmann::json& value) const;

    bool enabled = false;  // takes part in matching and application
};

}  // namespace Kiln
