#include "renderer/tools/preset_draw_call.h"

#include "renderer/tools/preset_json.h"

namespace Kiln {

using namespace presetJson;

bool PresetDrawCall::read(const json& value) {
    if (!PresetBase::read(value)) return false;
    if (const json* filterObject = member(value, "filter")) {
        filter = DrawCallKey::fromJson(*filterObject);
        // The filter form tests every mode bit; its mask is the signed
        // "enabledAttributes" widened to 64 bits.
        const int32_t enabledAttributes = readI32(*filterObject, "enabledAttributes", 0);
        mask.otherModeL = 0xFFFFFFFFu;
        mask.otherModeH = 0xFFFFFFFFu;
        mask.geometryMode = 0xFFFFFFFFu;
        mask.attribute = static_cast<uint64_t>(static_cast<int64_t>(enabledAttributes));
    } else {
        const json* keyObject = member(value, "key");
        filter = keyObject != nullptr ? DrawCallKey::fromJson(*keyObject) : DrawCallKey{};
        const json* maskObject = member(value, "mask");
        mask = maskObject != nullptr ? DrawCallMask::fromJson(*maskObject) : DrawCallMask{};
    }
    materialPresetName = readString(value, "materialPresetName", {});
    return true;
}

bool PresetDrawCall::write(json& value) const {
    PresetBase::write(value);
    value["key"] = filter.toJson();
    value["mask"] = mask.toJson();
    value["materialPresetName"] = materialPresetName;
    return true;
}

}  // namespace Kiln
