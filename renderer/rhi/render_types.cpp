#include "renderer/rhi/render_types.h"

namespace rhi {

uint32_t formatBytesPerBlock(RenderFormat format) {
    switch (format) {
        case RenderFormat::R32G32B32A32_FLOAT:
        case RenderFormat::R32G32B32A32_UINT:
            return 16;
        case RenderFormat::R32G32B32_FLOAT:
            return 12;
        case RenderFormat::R16G16B16A16_FLOAT:
        case RenderFormat::R16G16B16A16_UNORM:
        case RenderFormat::R16G16B16A16_UINT:
        case RenderFormat::R32G32_FLOAT:
        case RenderFormat::R32G32_UINT:
            return 8;
        case RenderFormat::R10G10B10A2_UNORM:
        case RenderFormat::R8G8B8A8_UNORM:
        case RenderFormat::R8G8B8A8_UINT:
        case RenderFormat::R16G16_FLOAT:
        case RenderFormat::R16G16_UNORM:
        case RenderFormat::R16G16_UINT:
        case RenderFormat::R32_FLOAT:
        case RenderFormat::D32_FLOAT:
        case RenderFormat::R32_UINT:
        case RenderFormat::R32_SINT:
        case RenderFormat::B8G8R8A8_UNORM:
            return 4;
        case RenderFormat::R8G8_UNORM:
        case RenderFormat::R16_FLOAT:
        case RenderFormat::D16_UNORM:
        case RenderFormat::R16_UNORM:
        case RenderFormat::R16_UINT:
            return 2;
        case RenderFormat::R8_UNORM:
        case RenderFormat::R8_UINT:
        case RenderFormat::R8_SINT:
            return 1;
        case RenderFormat::BC1_UNORM:
        case RenderFormat::BC4_UNORM:
            return 8;
        case RenderFormat::BC2_UNORM:
        case RenderFormat::BC3_UNORM:
        case RenderFormat::BC5_UNORM:
        case RenderFormat::BC6H_UF16:
        case RenderFormat::BC6H_SF16:
        case RenderFormat::BC7_UNORM:
            return 16;
        case RenderFormat::UNKNOWN:
            break;
    }
    return 0;
}

uint32_t formatBlockWidth(RenderFormat format) {
    switch (format) {
        case RenderFormat::BC1_UNORM:
        case RenderFormat::BC2_UNORM:
        case RenderFormat::BC3_UNORM:
        case RenderFormat::BC4_UNORM:
        case RenderFormat::BC5_UNORM:
        case RenderFormat::BC6H_UF16:
        case RenderFormat::BC6H_SF16:
        case RenderFormat::BC7_UNORM:
            return 4;
        default:
            return 1;
    }
}

bool formatIsDepth(RenderFormat format) {
    return format == RenderFormat::D32_FLOAT || format == RenderFormat::D16_UNORM;
}

}  // namespace rhi
