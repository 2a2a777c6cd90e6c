#include "renderer/tools/draw_call_key.h"

#include "renderer/frame/draw_call.h"
#include "renderer/tools/preset_json.h"

namespace Kiln {

using namespace presetJson;

DrawCallKey DrawCallKey::fromJson(const json& value) {
    DrawCallKey key;
    if (member(value, "textureHashes") != nullptr) {
        key.tmemHashes.fill(0xFFFFFFFFFFFFFFFFull);
    } else if (const json* hashes = member(value, "tmemHashes")) {
        if (!hashes->is_array()) {
            throw json::type_error::create(302, std::string("type must be array, but is ") + hashes->type_name(),
                                           hashes);
        }
        for (size_t i = 0; i < hashes->size() && i < key.tmemHashes.size(); ++i) key.tmemHashes[i] = toU64((*hashes)[i]);
    }
    if (const json* combine = member(value, "combine")) {
        const uint64_t both = toU64(*combine);
        key.combineL = static_cast<uint32_t>(both);
        key.combineH = static_cast<uint32_t>(both >> 32);
    } else {
        key.combineL = readU32(value, "combineL", 0);
        key.combineH = readU32(value, "combineH", 0);
    }
    key.otherModeL = readU32(value, "otherModeL", 0);
    key.otherModeH = readU32(value, "otherModeH", 0);
    key.geometryMode = readU32(value, "geometryMode", 0);
    return key;
}

json DrawCallKey::toJson() const {
    json hashes = json::array();
    for (uint64_t hash : tmemHashes) hashes.push_back(hash);
    return json{{"tmemHashes", std::move(hashes)}, {"combineL", combineL},     {"combineH", combineH},
                {"otherModeL", otherModeL},        {"otherModeH", otherModeH}, {"geometryMode", geometryMode}};
}

DrawCallKey DrawCallKey::fromDrawCall(const DrawCall& call, const std::vector<DrawCallTile>& tiles) {
    DrawCallKey key;
    key.combineL = call.ccL();
    key.combineH = call.ccH();
    key.otherModeL = call.omL();
    key.otherModeH = call.omH();
    key.geometryMode = call.geometryMode;
    const uint32_t count = call.tileCount < key.tmemHashes.size() ? call.tileCount : key.tmemHashes.size();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t index = size_t(call.tileIndex) + i;
        if (index >= tiles.size()) break;
        const DrawCallTile& tile = tiles[index];
        if (!tile.fromTileCopy && tile.tmemHash != 0) key.tmemHashes[i] = tile.tmemHash;
    }
    return key;
}

DrawCallMask DrawCallMask::fromJson(const json& value) {
    DrawCallMask mask;
    mask.otherModeL = readU32(value, "otherModeL", 0);
    mask.otherModeH = readU32(value, "otherModeH", 0);
    mask.geometryMode = readU32(value, "geometryMode", 0);
    mask.attribute = readU64(value, "attribute", 0);
    return mask;
}

json DrawCallMask::toJson() const {
    return json{{"otherModeL", otherModeL},
                {"otherModeH", otherModeH},
                {"geometryMode", geometryMode},
                {"attribute", attribute}};
}

}  // namespace Kiln
