// A pool of temporary textures that RAM images are decoded into: a colour
// (or depth) texture with a one-byte-per-pixel change mask, sized in steps of
// 32 pixels and reused in id order once released.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/rhi/render_texture.h"

namespace Kiln {

class CommandWorker;

inline constexpr uint32_t kPooledTextureColor = 0;
inline constexpr uint32_t kPooledTextureDepth = 1;

struct PooledTexture {
    uint64_t id = 0;
    uint32_t kind = kPooledTextureColor;
    uint32_t width = 0;  // allocated, multiples of 32
    uint32_t height = 0;
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTexture> changeMask;
    // The texture at bindings 1 and 2 and the mask at 3, for shader reading.
    std::unique_ptr<FbChangesDrawDescriptorSet> readSet;
    // The texture at bindings 0 and 1 and the mask at 2, for writing.
    std::unique_ptr<FbReadOutputDescriptorSet> writeSet;
    bool inUse = false;
};

class TextureTempPool {
public:
    TextureTempPool() = default;
    TextureTempPool(const TextureTempPool&) = delete;
    TextureTempPool& operator=(const TextureTempPool&) = delete;

    // A free texture of the kind and rounded size, or a new one; marked in use.
    PooledTexture* get(CommandWorker* worker, uint32_t kind, uint32_t width, uint32_t height, bool usesHDR);
    PooledTexture* find(uint64_t id);
    void release(uint64_t id);
    void resetUsage();

    std::map<uint64_t, PooledTexture> textures;
    uint64_t nextId = 1;
};

}  // namespace Kiln
