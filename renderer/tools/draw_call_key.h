// The render state by which draw-call presets recognise draw calls, and the
// mask that says which of its tests a preset applies.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace Kiln {

struct DrawCall;
struct DrawCallTile;

struct DrawCallKey {
    std::array<uint64_t, 8> tmemHashes = {};  // 0 where a tile has none
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;

    // A key from a JSON object: "textureHashes" makes every hash all ones;
    // "combine" (64 bits) wins over "combineL" and "combineH".
    static DrawCallKey fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
    // The key of a draw: its combiner, mode words and, at each tile's
    // position (the first eight), the tile's texture hash; 0 for a tile
    // without one or taken from a tile copy.
    static DrawCallKey fromDrawCall(const DrawCall& call, const std::vector<DrawCallTile>& tiles);
};

struct DrawCallMask {
    uint32_t otherModeL = 0;  // bits that take part in the other-mode test
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    // The tests applied, in the DrawStateChange numbering: 7 combine,
    // 8 textures, 9 other mode, 11 geometry mode.
    uint64_t attribute = 0;

    static DrawCallMask fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

}  // namespace Kiln
