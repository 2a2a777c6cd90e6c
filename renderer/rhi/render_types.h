#pragma once

// Plain types shared by every object of the render interface: formats, heaps,
// usage flags, layouts, barrier descriptions and the device's capabilities.

#include <cstdint>
#include <string>

namespace rhi {

enum class RenderShaderFormat : uint32_t { UNKNOWN = 0, DXIL = 1, SPIRV = 2 };

// Pixel and element formats. R32_FLOAT keeps the value 34, which callers pass
// as a plain number in format lists.
enum class RenderFormat : uint32_t {
    UNKNOWN = 0,
    R32G32B32A32_FLOAT = 2,
    R32G32B32A32_UINT = 3,
    R32G32B32_FLOAT = 6,
    R16G16B16A16_FLOAT = 10,
    R16G16B16A16_UNORM = 11,
    R16G16B16A16_UINT = 12,
    R32G32_FLOAT = 16,
    R32G32_UINT = 17,
    R10G10B10A2_UNORM = 24,
    R8G8B8A8_UNORM = 28,
    R8G8B8A8_UINT = 30,
    R16G16_FLOAT = 31,
    R16G16_UNORM = 32,
    R16G16_UINT = 33,
    R32_FLOAT = 34,
    D32_FLOAT = 40,
    R32_UINT = 42,
    R32_SINT = 43,
    R8G8_UNORM = 49,
    R16_FLOAT = 54,
    D16_UNORM = 55,
    R16_UNORM = 56,
    R16_UINT = 57,
    R8_UNORM = 61,
    R8_UINT = 62,
    R8_SINT = 64,
    BC1_UNORM = 71,
    BC2_UNORM = 74,
    BC3_UNORM = 77,
    BC4_UNORM = 80,
    BC5_UNORM = 83,
    B8G8R8A8_UNORM = 87,
    BC6H_UF16 = 95,
    BC6H_SF16 = 96,
    BC7_UNORM = 98,
};

// Bytes per texel, or per 4x4 block for the block-compressed formats; 0 when unknown.
uint32_t formatBytesPerBlock(RenderFormat format);
// 4 for the block-compressed formats, 1 otherwise.
uint32_t formatBlockWidth(RenderFormat format);
bool formatIsDepth(RenderFormat format);

enum class RenderHeapType : uint32_t { DEFAULT = 0, UPLOAD = 1, READBACK = 2 };

// Buffer usage flags; the values are the ones callers combine by number.
namespace RenderBufferFlag {
constexpr uint32_t NONE = 0;
constexpr uint32_t VERTEX = 1u << 0;
constexpr uint32_t INDEX = 1u << 1;
constexpr uint32_t STORAGE = 1u << 2;
constexpr uint32_t CONSTANT = 1u << 3;
constexpr uint32_t FORMATTED = 1u << 4;
constexpr uint32_t ACCELERATION_STRUCTURE = 1u << 5;
constexpr uint32_t ACCELERATION_STRUCTURE_INPUT = 1u << 6;
constexpr uint32_t INDIRECT = 1u << 8;
constexpr uint32_t UNORDERED_ACCESS = 1u << 9;
}  // namespace RenderBufferFlag

namespace RenderTextureFlag {
constexpr uint32_t NONE = 0;
constexpr uint32_t RENDER_TARGET = 1u << 0;
constexpr uint32_t DEPTH_TARGET = 1u << 1;
constexpr uint32_t STORAGE = 1u << 2;
constexpr uint32_t CUBE = 1u << 3;
}  // namespace RenderTextureFlag

enum class RenderTextureDimension : uint32_t { TEXTURE_1D = 1, TEXTURE_2D = 2, TEXTURE_3D = 3 };

enum class RenderTextureLayout : uint32_t {
    UNKNOWN = 0,
    GENERAL,
    SHADER_READ,
    COLOR_WRITE,
    DEPTH_WRITE,
    DEPTH_READ,
    COPY_SOURCE,
    COPY_DEST,
    RESOLVE_SOURCE,
    RESOLVE_DEST,
    PRESENT,
};

namespace RenderBarrierStage {
constexpr uint32_t NONE = 0;
constexpr uint32_t GRAPHICS = 1u << 0;
constexpr uint32_t COMPUTE = 1u << 1;
constexpr uint32_t COPY = 1u << 2;
constexpr uint32_t ALL = GRAPHICS | COMPUTE | COPY;
}  // namespace RenderBarrierStage

namespace RenderBufferAccess {
constexpr uint32_t NONE = 0;
constexpr uint32_t READ = 1u << 0;
constexpr uint32_t WRITE = 1u << 1;
}  // namespace RenderBufferAccess

// 1 graphics and 3 copy are the numbers command workers are created with.
enum class RenderCommandListType : uint32_t { UNKNOWN = 0, DIRECT = 1, COMPUTE = 2, COPY = 3 };

// Supported sample counts are reported as a mask of these bits.
namespace RenderSampleCount {
constexpr uint32_t COUNT_1 = 1u << 0;
constexpr uint32_t COUNT_2 = 1u << 1;
constexpr uint32_t COUNT_4 = 1u << 2;
constexpr uint32_t COUNT_8 = 1u << 3;
constexpr uint32_t COUNT_16 = 1u << 4;
constexpr uint32_t COUNT_32 = 1u << 5;
constexpr uint32_t COUNT_64 = 1u << 6;
}  // namespace RenderSampleCount

enum class RenderDeviceVendor : uint32_t {
    UNKNOWN = 0,
    AMD = 0x1002,
    NVIDIA = 0x10DE,
    INTEL = 0x8086,
};

struct RenderInterfaceCapabilities {
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

struct RenderDeviceCapabilities {
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool samplerMirrorClampToEdge = false;
    bool presentWait = false;
    bool displayTiming = false;
    bool regionResolve = false;
    bool preferHDR = false;
    // The device draws on the host's processors (a software rasterizer).
    bool cpuDevice = false;
};

struct RenderDeviceDescription {
    std::string name;
    uint32_t vendorId = 0;
    // Four 16-bit parts, most significant first.
    uint64_t driverVersion = 0;
    uint64_t dedicatedVideoMemory = 0;
};

struct RenderBufferDesc {
    uint64_t size = 0;
    RenderHeapType heapType = RenderHeapType::DEFAULT;
    uint32_t flags = RenderBufferFlag::NONE;
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::TEXTURE_2D;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    uint32_t sampleCount = 1;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t flags = RenderTextureFlag::NONE;
};

enum class RenderTextureViewDimension : uint32_t {
    TEXTURE_1D = 1,
    TEXTURE_2D = 2,
    TEXTURE_3D = 3,
    TEXTURE_CUBE = 4,
    TEXTURE_2D_ARRAY = 5,
};

struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN;  // UNKNOWN: the texture's format
    RenderTextureViewDimension dimension = RenderTextureViewDimension::TEXTURE_2D;
    uint32_t mipSlice = 0;
    uint32_t mipLevels = 1;
    uint32_t arrayIndex = 0;
    uint32_t arraySize = 1;
};

enum class RenderFilter : uint32_t { NEAREST = 0, LINEAR = 1 };
enum class RenderMipmapMode : uint32_t { NEAREST = 0, LINEAR = 1 };
enum class RenderTextureAddressMode : uint32_t { WRAP = 0, MIRROR = 1, CLAMP = 2, BORDER = 3, MIRROR_ONCE = 4 };
enum class RenderBorderColor : uint32_t { TRANSPARENT_BLACK = 0, OPAQUE_BLACK = 1, OPAQUE_WHITE = 2 };

struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::LINEAR;
    RenderFilter magFilter = RenderFilter::LINEAR;
    RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 16;
    bool anisotropyEnabled = false;
    float minLOD = 0.0f;
    float maxLOD = 1000.0f;
    RenderBorderColor borderColor = RenderBorderColor::TRANSPARENT_BLACK;
};

struct RenderColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

struct RenderRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct RenderViewport {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, minDepth = 0.0f, maxDepth = 1.0f;
};

struct RenderBox {
    int32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

struct RenderRange {
    uint64_t begin = 0;
    uint64_t end = 0;  // end == begin: the whole buffer
};

enum class RenderIndexFormat : uint32_t { UINT16 = 0, UINT32 = 1 };

// Shader stages, combined as a mask in push-constant ranges.
namespace RenderShaderStageFlag {
constexpr uint32_t NONE = 0;
constexpr uint32_t VERTEX = 1u << 0;
constexpr uint32_t GEOMETRY = 1u << 1;
constexpr uint32_t PIXEL = 1u << 2;
constexpr uint32_t COMPUTE = 1u << 3;
}  // namespace RenderShaderStageFlag

// One specialisation constant: its id in the shader and its 32-bit value.
struct RenderSpecConstant {
    uint32_t index = 0;
    uint32_t value = 0;
};

// Descriptor kinds; the values are the ones set layouts are declared with.
enum class RenderDescriptorRangeType : uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER = 1,
    FORMATTED_BUFFER = 2,
    READ_WRITE_FORMATTED_BUFFER = 3,
    TEXTURE = 4,
    READ_WRITE_TEXTURE = 5,
    SAMPLER = 6,
    STRUCTURED_BUFFER = 7,
    READ_WRITE_STRUCTURED_BUFFER = 8,
    BYTE_ADDRESS_BUFFER = 9,
    READ_WRITE_BYTE_ADDRESS_BUFFER = 10,
    ACCELERATION_STRUCTURE = 11,
};

class RenderSampler;

// A run of descriptors of one kind at one binding. Sampler ranges may point
// at `count` immutable samplers.
struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    uint32_t count = 0;
    uint32_t binding = 0;
    const RenderSampler* const* immutableSampler = nullptr;
};

// The layout of a descriptor set. With `lastRangeIsBoundless` the last range's
// count is an upper bound and `boundlessRangeSize` descriptors are allocated.
struct RenderDescriptorSetDesc {
    const RenderDescriptorRange* descriptorRanges = nullptr;
    uint32_t descriptorRangesCount = 0;
    bool lastRangeIsBoundless = false;
    uint32_t boundlessRangeSize = 0;
};

struct RenderPushConstantRange {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t stageFlags = RenderShaderStageFlag::NONE;
};

struct RenderPipelineLayoutDesc {
    const RenderPushConstantRange* pushConstantRanges = nullptr;
    uint32_t pushConstantRangesCount = 0;
    const RenderDescriptorSetDesc* descriptorSetDescs = nullptr;
    uint32_t descriptorSetDescsCount = 0;
};

enum class RenderPrimitiveTopology : uint32_t { POINT_LIST = 0, LINE_LIST, LINE_STRIP, TRIANGLE_LIST, TRIANGLE_STRIP };
enum class RenderCullMode : uint32_t { NONE = 0, FRONT, BACK };
enum class RenderComparisonFunction : uint32_t {
    NEVER = 0,
    LESS,
    EQUAL,
    LESS_EQUAL,
    GREATER,
    NOT_EQUAL,
    GREATER_EQUAL,
    ALWAYS,
};
enum class RenderBlend : uint32_t {
    ZERO = 0,
    ONE,
    SRC_COLOR,
    INV_SRC_COLOR,
    SRC_ALPHA,
    INV_SRC_ALPHA,
    DEST_ALPHA,
    INV_DEST_ALPHA,
    DEST_COLOR,
    INV_DEST_COLOR,
    SRC1_COLOR,
    INV_SRC1_COLOR,
    SRC1_ALPHA,
    INV_SRC1_ALPHA,
};
enum class RenderBlendOperation : uint32_t { ADD = 0, SUBTRACT, REV_SUBTRACT, MIN, MAX };
enum class RenderInputSlotClassification : uint32_t { PER_VERTEX_DATA = 0, PER_INSTANCE_DATA = 1 };

namespace RenderColorWriteEnable {
constexpr uint8_t RED = 1u << 0;
constexpr uint8_t GREEN = 1u << 1;
constexpr uint8_t BLUE = 1u << 2;
constexpr uint8_t ALPHA = 1u << 3;
constexpr uint8_t ALL = RED | GREEN | BLUE | ALPHA;
}  // namespace RenderColorWriteEnable

struct RenderBlendDesc {
    bool blendEnabled = false;
    RenderBlend srcBlend = RenderBlend::ONE;
    RenderBlend dstBlend = RenderBlend::ZERO;
    RenderBlendOperation blendOp = RenderBlendOperation::ADD;
    RenderBlend srcBlendAlpha = RenderBlend::ONE;
    RenderBlend dstBlendAlpha = RenderBlend::ZERO;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::ADD;
    uint8_t renderTargetWriteMask = RenderColorWriteEnable::ALL;
};

// A vertex buffer slot and the attributes read from the slots.
struct RenderInputSlot {
    uint32_t index = 0;
    uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

struct RenderInputElement {
    uint32_t location = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t slotIndex = 0;
    uint32_t alignedByteOffset = 0;
};

// Sample count and, when `sampleLocationsEnabled`, programmable positions
// (x then y, in sixteenths of a pixel from -8 to 7).
struct RenderMultisampling {
    uint32_t sampleCount = 1;
    struct Location {
        int8_t x = 0;
        int8_t y = 0;
    } sampleLocations[16];
    bool sampleLocationsEnabled = false;
};

constexpr uint32_t kRenderMaxColorTargets = 8;

}  // namespace rhi
