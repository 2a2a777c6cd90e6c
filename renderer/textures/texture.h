// One GPU texture of the texture cache: a TMEM texture (the raw TMEM bytes,
// optionally decoded to RGBA32) or a replacement from a texture pack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

// Deleting one releases bytesTMEM, then tmem, then texture (reverse member order).
struct Texture {
    uint64_t creationFrame = 0;  // frame the TMEM texture was queued in; 0 for replacements
    std::unique_ptr<rhi::RenderTexture> texture;  // the sampled texture, when there is one
    std::unique_ptr<rhi::RenderTexture> tmem;     // 1-D R8_UINT texture of the raw TMEM bytes
    std::unique_ptr<rhi::RenderTextureView> tmemView;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // The sampled image is larger than width x height, its texels at the top
    // left: see TextureCache's decode on a device that draws on the host's
    // processors.
    bool paddedImage = false;
    uint32_t tlut = 0;  // 0 none, 0x8000 RGBA16 palette, 0xC000 IA16 palette
    TileDescriptor loadTile;  // the tile the TMEM was read with
    uint32_t mipmaps = 0;
    uint64_t memorySize = 0;
    std::vector<uint8_t> bytesTMEM;  // 4096 bytes or empty
    bool decodeTMEM = false;
};

}  // namespace Kiln
