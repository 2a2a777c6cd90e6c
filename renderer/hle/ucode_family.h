// The microcode families, each the index of one command table in the GBI
// manager, and the keys of a family's flag values.
#pragma once

#include <cstdint>

namespace Kiln {

enum class UcodeFamily : uint32_t {
    RDPCommandsOnly = 0,  // only the RDP commands and a no-operation; also "not set up" in a table
    RawRDP = 1,           // raw RDP command lists; never chosen by identification
    F3D = 2,
    F3DTri4 = 3,
    F3DPackedVtx = 4,
    F3DDiv5 = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX2 = 11,
};

inline constexpr uint32_t kUcodeFamilyCount = 12;

enum class GBIFlag : uint32_t {
    MTX_MODELVIEW = 0,
    MTX_PROJECTION = 1,
    MTX_MUL = 2,
    MTX_LOAD = 3,
    MTX_NOPUSH = 4,
    MTX_PUSH = 5,
    TEXTURE_ENABLE = 6,
    SHADING_SMOOTH = 7,
    CULL_FRONT = 8,
    CULL_BACK = 9,
    CULL_BOTH = 10,
};

}  // namespace Kiln
