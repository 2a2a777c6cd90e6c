// Replacement textures from DDS files and RGBA8 images: the GPU texture, an
// upload buffer laid out for buffer-to-texture copies, and the recorded copies.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_device.h"
#include "renderer/textures/dds_header.h"
#include "renderer/textures/png_image.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/rhi/render_device_limits.h"

namespace Kiln {

rhi::RenderFormat TextureCache::toRenderFormat(uint32_t dxgiFormat) {
    using F = rhi::RenderFormat;
    // Formats the render interface has no texture format for stay unsupported.
    switch (dxgiFormat) {
        case 1: case 2: return F::R32G32B32A32_FLOAT;
        case 3: return F::R32G32B32A32_UINT;
        case 5: case 6: return F::R32G32B32_FLOAT;
        case 10: return F::R16G16B16A16_FLOAT;
        case 11: return F::R16G16B16A16_UNORM;
        case 9: case 12: return F::R16G16B16A16_UINT;
        case 15: case 16: return F::R32G32_FLOAT;
        case 17: return F::R32G32_UINT;
        case 27: case 28: return F::R8G8B8A8_UNORM;
        case 30: return F::R8G8B8A8_UINT;
        case 87: return F::B8G8R8A8_UNORM;
        case 34: return F::R16G16_FLOAT;
        case 35: return F::R16G16_UNORM;
        case 33: case 36: return F::R16G16_UINT;
        case 40: return F::D32_FLOAT;
        case 39: case 41: return F::R32_FLOAT;
        case 42: return F::R32_UINT;
        case 43: return F::R32_SINT;
        case 48: case 49: return F::R8G8_UNORM;
        case 54: return F::R16_FLOAT;
        case 55: return F::D16_UNORM;
        case 56: return F::R16_UNORM;
        case 53: case 57: return F::R16_UINT;
        case 60: case 61: return F::R8_UNORM;
        case 62: return F::R8_UINT;
        case 64: return F::R8_SINT;
        case 70: case 71: return F::BC1_UNORM;
        case 73: case 74: return F::BC2_UNORM;
        case 76: case 77: return F::BC3_UNORM;
        case 79: case 80: return F::BC4_UNORM;
        case 82: case 83: return F::BC5_UNORM;
        case 94: case 95: return F::BC6H_UF16;
        case 96: return F::BC6H_SF16;
        case 97: case 98: return F::BC7_UNORM;
        default: return F::UNKNOWN;
    }
}

void TextureCache::copyRows(uint8_t* destination, uint32_t destinationPitch, const uint8_t* source,
                            uint32_t sourcePitch, uint32_t rowCount) {
    if (destinationPitch == sourcePitch) {
        std::memcpy(destination, source, static_cast<size_t>(sourcePitch) * rowCount);
        return;
    }
    for (uint32_t row = 0; row < rowCount; ++row) {
        std::memcpy(destination, source, sourcePitch);
        destination += destinationPitch;
        source += sourcePitch;
    }
}

bool TextureCache::setDDS(Texture* texture, rhi::RenderDevice* device, rhi::RenderCommandList* commandList,
                          const uint8_t* bytes, uint64_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadResource) {
    DDSDescriptor descriptor;
    if (decodeDDSHeader(bytes, byteCount, descriptor)) return false;
    const rhi::RenderFormat format = toRenderFormat(descriptor.format);
    // Cube maps and volumes are not laid out here.
    if (format == rhi::RenderFormat::UNKNOWN || descriptor.type == DDSTextureType::CubeMap ||
        descriptor.type == DDSTextureType::Texture3D) {
        return false;
    }
    DDSLayout layout;
    if (!computeDDSLayout(descriptor, rhi::maxTextureDimension(device), layout)) return false;
    if (byteCount < layout.fileBytesNeeded || !rhi::canSampleFormat(device, format)) return false;

    rhi::RenderTextureDesc desc;
    desc.dimension = descriptor.type == DDSTextureType::Texture1D ? rhi::RenderTextureDimension::TEXTURE_1D
                                                                  : rhi::RenderTextureDimension::TEXTURE_2D;
    desc.width = layout.width;
    desc.height = desc.dimension == rhi::RenderTextureDimension::TEXTURE_1D ? 1 : layout.height;
    desc.mipLevels = descriptor.numMips;
    desc.format = format;
    texture->texture = device->createTexture(desc);
    texture->format = static_cast<uint32_t>(format);
    texture->width = layout.width;
    texture->height = layout.height;
    texture->mipmaps = descriptor.numMips;

    uploadResource = device->createBuffer({layout.bufferSize, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
    texture->memorySize = layout.bufferSize;
    uint8_t* mapped = static_cast<uint8_t*>(uploadResource->map());
    std::memset(mapped, 0, layout.bufferSize);
    for (const DDSLevelLayout& level : layout.levels) {
        // Block rows of the rounded-up texture that the file does not hold stay zero.
        const uint64_t rows = std::min(level.rows, level.storedRows);
        if (level.pitch == level.rowBytes) {
            std::memcpy(mapped + level.offset, bytes + level.sourceOffset, rows * level.rowBytes);
        } else {
            for (uint64_t row = 0; row < rows; ++row) {
                std::memcpy(mapped + level.offset + row * level.pitch, bytes + level.sourceOffset + row * level.rowBytes,
                            level.rowBytes);
            }
        }
    }
    uploadResource->unmap();
    commandList->barriers(rhi::RenderBarrierStage::COPY,
                          rhi::RenderTextureBarrier{texture->texture.get(), rhi::RenderTextureLayout::COPY_DEST});
    for (uint32_t i = 0; i < descriptor.numMips; ++i) {
        const DDSLevelLayout& level = layout.levels[i];
        const uint32_t height = desc.dimension == rhi::RenderTextureDimension::TEXTURE_1D ? 1 : level.footprintHeight;
        commandList->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(texture->texture.get(), i),
                                       rhi::RenderTextureCopyLocation::PlacedFootprint(
                                           uploadResource.get(), format, level.footprintWidth, height, 1,
                                           level.rowWidth, level.offset));
    }
    return true;
}

void TextureCache::setRGBA32(Texture* texture, rhi::RenderDevice* device, rhi::RenderCommandList* commandList,
                             const uint8_t* bytes, uint32_t width, uint32_t height, uint32_t rowPitch,
                             std::unique_ptr<rhi::RenderBuffer>& uploadResource) {
    texture->format = static_cast<uint32_t>(rhi::RenderFormat::R8G8B8A8_UNORM);
    texture->width = width;
    texture->height = height;
    texture->mipmaps = 1;
    rhi::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = rhi::RenderFormat::R8G8B8A8_UNORM;
    texture->texture = device->createTexture(desc);
    const uint32_t pitch = (rowPitch + 255) / 256 * 256;
    const uint64_t size = static_cast<uint64_t>(height) * pitch;
    uploadResource = device->createBuffer({size, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
    texture->memorySize = size;
    uint8_t* mapped = static_cast<uint8_t*>(uploadResource->map());
    copyRows(mapped, pitch, bytes, rowPitch, height);
    uploadResource->unmap();
    commandList->barriers(rhi::RenderBarrierStage::COPY,
                          rhi::RenderTextureBarrier{texture->texture.get(), rhi::RenderTextureLayout::COPY_DEST});
    commandList->copyTextureRegion(
        rhi::RenderTextureCopyLocation::Subresource(texture->texture.get(), 0),
        rhi::RenderTextureCopyLocation::PlacedFootprint(uploadResource.get(), rhi::RenderFormat::R8G8B8A8_UNORM, width,
                                                        height, 1, pitch / 4, 0));
}

Texture* TextureCache::loadTextureFromBytes(rhi::RenderDevice* device, rhi::RenderCommandList* commandList,
                                            const std::vector<uint8_t>& fileBytes,
                                            std::unique_ptr<rhi::RenderBuffer>& uploadResource) {
    if (fileBytes.size() < 4) return nullptr;
    Texture* texture = new Texture();
    if (std::memcmp(fileBytes.data(), "DDS ", 4) == 0) {
        if (setDDS(texture, device, commandList, fileBytes.data(), fileBytes.size(), uploadResource)) return texture;
    } else if (fileBytes[0] == 0x89 && fileBytes[1] == 'P' && fileBytes[2] == 'N' && fileBytes[3] == 'G') {
        PNGImage image;
        if (decodePNG(fileBytes.data(), fileBytes.size(), rhi::maxTextureDimension(device), image)) {
            setRGBA32(texture, device, commandList, image.pixels.get(), image.width, image.height, image.width * 4,
                      uploadResource);
            return texture;
        }
    }
    delete texture;
    return nullptr;
}

}  // namespace Kiln
