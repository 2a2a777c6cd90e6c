// A deferred framebuffer operation a workload runs before or after a pair's
// draws: RAM changes drawn into a render target, a copy of a target's
// rectangle into a tile-copy texture, or a tile copy reinterpreted as
// another pixel size or format.
#pragma once

#include <cstdint>

#include "renderer/gpu/framebuffer_tile.h"

namespace Kiln {

struct FramebufferOperation {
    enum Kind : uint32_t { WriteChanges = 1, CreateTileCopy = 2, ReinterpretTile = 3 };

    struct WriteChangesData {
        uint32_t address = 0;
        uint64_t textureId = 0;  // pool id of the converted RAM image and its change mask
    };
    struct CreateTileCopyData {
        uint32_t address = 0;  // the tile's
        uint64_t tileCopyId = 0;
        FramebufferTile tile;
    };
    struct ReinterpretTileData {
        uint64_t srcTileCopyId = 0;
        uint8_t srcSiz = 0;
        uint8_t srcFmt = 0;
        uint64_t dstTileCopyId = 0;
        uint8_t dstSiz = 0;
        uint8_t dstFmt = 0;
        bool ulScaleS = false;
        bool ulScaleT = false;
        uint32_t texelShift[2] = {};
        uint32_t texelMask[2] = {};
        uint64_t tlutHash = 0;  // 0: no palette
        uint32_t tlutType = 0;  // 0 RGBA16 palette, 1 IA16
    };

    uint32_t kind = 0;
    WriteChangesData writeChanges;
    CreateTileCopyData createTileCopy;
    ReinterpretTileData reinterpretTile;

    static FramebufferOperation makeWriteChanges(uint32_t address, uint64_t textureId);
    static FramebufferOperation makeCreateTileCopy(uint64_t tileCopyId, const FramebufferTile& tile);
    static FramebufferOperation makeReinterpretTile(uint64_t srcTileCopyId, uint8_t srcSiz, uint8_t srcFmt,
                                                    uint64_t dstTileCopyId, uint8_t dstSiz, uint8_t dstFmt,
                                                    bool ulScaleS, bool ulScaleT, uint32_t texelShiftS,
                                                    uint32_t texelShiftT, uint32_t texelMaskS, uint32_t texelMaskT,
                                                    uint64_t tlutHash, uint32_t tlutType);
};

// The developer inspector's label of a kind: "WriteChanges",
// "CreateTileCopy", "ReinterpretTile", or "" for any other.
const char* framebufferOperationLabel(uint32_t kind);

}  // namespace Kiln
