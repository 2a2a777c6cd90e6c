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
    // The filter test: the textures (attribute bit 8, as sets, each list
    // read up to its first 0), the combiner (bit 7, one equal word is
    // enough), the other mode (bit 9) and the geometry mode (bit 11), the
    // last two under the mask's bits. No bit set passes everything.
    bool matches(const DrawCallKey& key) const;

    DrawCallKey filter;
    DrawCallMask mask;
    std::string materialPresetName;
};

}  // namespace Kiln
