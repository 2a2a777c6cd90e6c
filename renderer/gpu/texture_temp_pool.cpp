#include "renderer/gpu/texture_temp_pool.h"

#include "renderer/gpu/render_target.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"

namespace Kiln {

namespace {

uint32_t pooledTextureSide(uint32_t side) { return (side + 31u) & ~31u; }

std::unique_ptr<rhi::RenderTexture> createPooledImage(rhi::RenderDevice* device, uint32_t width, uint32_t height,
                                                      rhi::RenderFormat format) {
    rhi::RenderTextureDesc desc;
    desc.dimension = rhi::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.flags = rhi::RenderTextureFlag::STORAGE;
    return device->createTexture(desc);
}

}  // namespace

PooledTexture* TextureTempPool::get(CommandWorker* worker, uint32_t kind, uint32_t width, uint32_t height,
                                    bool usesHDR) {
    const uint32_t roundedWidth = pooledTextureSide(width);
    const uint32_t roundedHeight = pooledTextureSide(height);
    for (auto& [id, entry] : textures) {
        if (!entry.inUse && entry.kind == kind && entry.width == roundedWidth && entry.height == roundedHeight) {
            entry.inUse = true;
            return &entry;
        }
    }
    const uint64_t id = nextId++;
    PooledTexture& entry = textures[id];
    entry.id = id;
    entry.kind = kind;
    entry.width = roundedWidth;
    entry.height = roundedHeight;
    entry.inUse = true;
    rhi::RenderDevice* device = worker->device;
    const rhi::RenderFormat format =
        kind == kPooledTextureDepth ? rhi::RenderFormat::R32_FLOAT : colorBufferFormat(usesHDR);
    entry.texture = createPooledImage(device, roundedWidth, roundedHeight, format);
    entry.changeMask = createPooledImage(device, roundedWidth, roundedHeight, rhi::RenderFormat::R8_UINT);
    entry.readSet = std::make_unique<FbChangesDrawDescriptorSet>(device);
    rhi::RenderDescriptorSet* read = entry.readSet->get();
    read->setTexture(entry.readSet->gColor, entry.texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    read->setTexture(entry.readSet->gDepth, entry.texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    read->setTexture(entry.readSet->gBoolean, entry.changeMask.get(), rhi::RenderTextureLayout::SHADER_READ);
    entry.writeSet = std::make_unique<FbReadOutputDescriptorSet>(device);
    rhi::RenderDescriptorSet* write = entry.writeSet->get();
    write->setTexture(entry.writeSet->gOutputChangeColor, entry.texture.get(), rhi::RenderTextureLayout::GENERAL);
    write->setTexture(entry.writeSet->gOutputChangeDepth, entry.texture.get(), rhi::RenderTextureLayout::GENERAL);
    write->setTexture(entry.writeSet->gOutputChangeBoolean, entry.changeMask.get(), rhi::RenderTextureLayout::GENERAL);
    return &entry;
}

PooledTexture* TextureTempPool::find(uint64_t id) {
    auto found = textures.find(id);
    return found == textures.end() ? nullptr : &found->second;
}

void TextureTempPool::release(uint64_t id) {
    if (PooledTexture* entry = find(id)) entry->inUse = false;
}

void TextureTempPool::resetUsage() {
    for (auto& [id, entry] : textures) entry.inUse = false;
}

}  // namespace Kiln
