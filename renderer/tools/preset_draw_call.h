// A draw-call preset: a filter that recognises draw calls by their textures
// and render state, and the material preset applied to each that passes.
// Written in the "key"/"mask" form; the older "filter" form is read too.
#pragma once

#include <string>

#include "renderer/tools/draw_call_key.h"
#include "renderer/tools/preset_base.h"

namespace Kiln {

class PresetDrawCall : public PresetBase {
public:
    bool read(const nlohmann::json& value) override;
    bool write(nlohmann::json& value) const override;

    DrawCallKey filter;
    DrawCallMask mask;
    std::string materialPresetName;
};

}  // namespace Kiln
