#include "renderer/tools/preset_draw_call.h"

#include "renderer/tools/preset_json.h"

namespace Kiln {

using namespace presetJson;

namespace {

// Every non-zero hash of `wanted` is among the hashes of `list` before its first 0.
bool hashesFoundIn(const std::array<uint64_t, 8>& wanted, const std::array<uint64_t, 8>& list) {
    for (uint64_t hash : wanted) {
        if (hash == 0) continue;
        bool found = false;
        for (uint64_t candidate : list) {
            if (candidate == 0) break;
            if (candidate == hash) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

bool attributeSet(uint64_t attribute, uint32_t bit) { return ((attribute >> bit) & 1) != 0; }

}  // namespace

bool PresetDrawCall::matches(const DrawCallKey& key) const {
    if (attributeSet(mask.attribute, 8) &&
        (!hashesFoundIn(filter.tmemHashes, key.tmemHashes) || !hashesFoundIn(key.tmemHashes, filter.tmemHashes))) {
        return false;
    }
    if (attributeSet(mask.attribute, 7) && key.combineL != filter.combineL && key.combineH != filter.combineH) {
        return false;
    }
    if (attributeSet(mask.attribute, 9) && ((key.otherModeL & mask.otherModeL) != (filter.otherModeL & mask.otherModeL) ||
                                            (key.otherModeH & mask.otherModeH) != (filter.otherModeH & mask.otherModeH))) {
        return false;
    }
    if (attributeSet(mask.attribute, 11)) {
        return (key.geometryMode & mask.geometryMode) == (filter.geometryMode & mask.geometryMode);
    }
    return true;
}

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
