#include "renderer/pipelines/raster_shader.h"

#include <xxhash.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_shader.h"

namespace Kiln {

namespace {

// The declarations every generated text starts with, padded at its top with
// blank lines to the header's fixed length.
constexpr size_t kRasterTextHeaderSize = 976;
constexpr const char kRasterTextDeclarations[] =
    "uint select_uint(bool cond, uint val1, uint val2) { return select(cond, val1, val2); }\n"
    "int select_int(bool cond, int val1, int val2) { return select(cond, val1, val2); }\n"
    "typedef uint RenderFlags;\n"
    "struct RenderParams {\n"
    "    uint ccL;\n"
    "    uint ccH;\n"
    "    uint omL;\n"
    "    uint omH;\n"
    "    RenderFlags flags;\n"
    "};\n";
static_assert(sizeof(kRasterTextDeclarations) - 1 <= kRasterTextHeaderSize);

void writeRasterTextHeader(std::ostringstream& out) {
    out << std::string(kRasterTextHeaderSize - (sizeof(kRasterTextDeclarations) - 1), '\n') << kRasterTextDeclarations;
}

void writeRenderParamsFunction(std::ostringstream& out, const ShaderDescription& d) {
    out << "RenderParams getRenderParams() {";
    out << "RenderParams rp;";
    out << "rp.omL = " << d.omL << "U;";
    out << "rp.omH = " << d.omH << "U;";
    out << "rp.ccL = " << d.ccL << "U;";
    out << "rp.ccH = " << d.ccH << "U;";
    out << "rp.flags = " << d.flags << ";";
    out << "; return rp; }";
}

constexpr uint32_t kRasterFlagNoDepthClip = 1u << 1;
constexpr uint32_t kRasterFlagCull = 1u << 2;
constexpr uint32_t kRasterFlagNoFlatColor = 1u << 3;
constexpr uint32_t kRasterFlagHDR = 1u << 29;

// Whether blender cycle n (0 or 1) of other mode L reads the colour in memory.
bool blenderCycleReadsMemory(uint32_t omL, uint32_t cycle) {
    const uint32_t shift = cycle == 0 ? 0 : 2;
    const uint32_t p = (omL >> (30 - shift)) & 3;
    const uint32_t a = (omL >> (26 - shift)) & 3;
    const uint32_t m = (omL >> (22 - shift)) & 3;
    const uint32_t b = (omL >> (18 - shift)) & 3;
    return (p == 1 && a != 3) || (m == 1 && b != 3);
}

}  // namespace

uint64_t shaderDescriptionHash(const ShaderDescription& description) {
    static_assert(sizeof(ShaderDescription) == 20);
    uint8_t bytes[20];
    std::memcpy(bytes, &description, sizeof(bytes));
    return XXH3_64bits(bytes, sizeof(bytes));
}

RasterSpecializers::Module RasterSpecializers::vertexModule(uint32_t flags) {
    return (flags & kRasterFlagNoFlatColor) != 0 ? VertexNoFlat : VertexFlat;
}

RasterSpecializers::Module RasterSpecializers::pixelModule(uint32_t flags, uint32_t sampleCount) {
    const bool multisampled = sampleCount >= 2;
    if ((flags & kRasterFlagNoFlatColor) != 0) return multisampled ? PixelNoFlatMS : PixelNoFlat;
    return multisampled ? PixelFlatMS : PixelFlat;
}

RasterPipelineInfo RasterShader::pipelineState(const ShaderDescription& d) {
    RasterPipelineInfo info;
    const uint32_t cycleType = (d.omH >> 20) & 3;
    const bool copy = cycleType == 2;
    const bool forceBlend = ((d.omL >> 14) & 1) != 0;
    const bool cycle0Memory = blenderCycleReadsMemory(d.omL, 0);
    const bool cycle1Memory = blenderCycleReadsMemory(d.omL, 1);
    switch (cycleType) {
        case 1:
            info.dualSourceBlend = forceBlend ? (cycle0Memory || cycle1Memory) : (((d.omL >> 28) & 3) == 1 || cycle0Memory);
            break;
        case 0:
            info.dualSourceBlend = forceBlend ? cycle0Memory : ((d.omL >> 30) & 3) == 1;
            break;
        default:
            info.dualSourceBlend = false;
            break;
    }
    info.cull = !copy && (d.flags & kRasterFlagCull) != 0;
    info.noDepthClip = (d.flags & kRasterFlagNoDepthClip) != 0;
    info.zCmp = !copy && ((d.omL >> 4) & 1) != 0 && ((d.omL >> 10) & 3) != 3;
    info.zUpd = !copy && ((d.omL >> 5) & 1) != 0;
    const uint32_t coverageDestination = (d.omL >> 8) & 3;
    info.cvgAdd = coverageDestination == 1 || coverageDestination == 3;
    info.usesHDR = (d.flags & kRasterFlagHDR) != 0;
    return info;
}

RasterShader::ShaderText RasterShader::generateShaderText(const ShaderDescription& d) {
    const bool noFlat = (d.flags & kRasterFlagNoFlatColor) != 0;
    ShaderText text;
    {
        std::ostringstream out;
        writeRasterTextHeader(out);
        writeRenderParamsFunction(out, d);
        out << "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out "
               "float4, out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in float2 "
               "iUV : TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out float2 oUV : "
               "TEXCOORD,   out float4 oSmoothColor : COLOR0";
        out << (noFlat ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {");
        out << "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);}";
        text.vertex = out.str();
    }
    {
        std::ostringstream out;
        writeRasterTextHeader(out);
        writeRenderParamsFunction(out, d);
        out << "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out "
               "float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 vertexUV "
               ": TEXCOORD, in float4 vertexSmoothColor : COLOR0";
        if (!noFlat) out << ", nointerpolation in float4 vertexFlatColor : COLOR1";
        out << ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
        if (noFlat) out << "float4 vertexFlatColor = vertexSmoothColor;";
        out << "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, "
               "vertexUV, vertexSmoothColor, vertexFlatColor, false, resultColor, resultAlpha)) discard;   "
               "pixelColor = resultColor;   pixelAlpha = resultAlpha;}";
        text.pixel = out.str();
    }
    return text;
}

void RasterShader::describePipeline(const RasterPipelineInfo& info, PipelineDescription& out) {
    using rhi::RenderBlend;
    out.slots = {{{0, 16}, {1, 8}, {2, 16}}};
    out.elements = {{{0, rhi::RenderFormat::R32G32B32A32_FLOAT, 0, 0},
                     {1, rhi::RenderFormat::R32G32_FLOAT, 1, 0},
                     {2, rhi::RenderFormat::R32G32B32A32_FLOAT, 2, 0}}};
    rhi::RenderGraphicsPipelineDesc& desc = out.desc;
    desc = rhi::RenderGraphicsPipelineDesc();
    desc.pipelineLayout = info.pipelineLayout;
    desc.vertexShader = info.vertexShader;
    desc.pixelShader = info.pixelShader;
    desc.primitiveTopology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.inputSlots = out.slots.data();
    desc.inputSlotsCount = static_cast<uint32_t>(out.slots.size());
    desc.inputElements = out.elements.data();
    desc.inputElementsCount = static_cast<uint32_t>(out.elements.size());
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] =
        info.usesHDR ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
    desc.depthTargetFormat = rhi::RenderFormat::D32_FLOAT;
    desc.multisampling = info.multisampling;
    desc.specConstants = info.specConstants.empty() ? nullptr : info.specConstants.data();
    desc.specConstantsCount = static_cast<uint32_t>(info.specConstants.size());

    rhi::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend = rhi::RenderBlendDesc();
    if (info.dualSourceBlend) {
        blend.blendEnabled = true;
        blend.srcBlend = RenderBlend::SRC1_ALPHA;
        blend.dstBlend = RenderBlend::INV_SRC1_ALPHA;
        blend.blendOp = rhi::RenderBlendOperation::ADD;
    }
    if (info.cvgAdd) {
        blend.blendEnabled = true;
        blend.dstBlendAlpha = RenderBlend::ONE;
    }

    desc.depthFunction = info.zCmp ? rhi::RenderComparisonFunction::LESS : rhi::RenderComparisonFunction::ALWAYS;
    desc.depthEnabled = info.zCmp || info.zUpd;
    desc.depthWriteEnabled = info.zUpd;
    desc.cullMode = info.cull ? rhi::RenderCullMode::FRONT : rhi::RenderCullMode::NONE;
    desc.depthClipEnabled = !info.noDepthClip;
}

std::unique_ptr<rhi::RenderPipeline> RasterShader::createPipeline(const RasterPipelineInfo& info) {
    PipelineDescription description;
    describePipeline(info, description);
    return info.device->createGraphicsPipeline(description.desc);
}

RasterShader::RasterShader(rhi::RenderDevice* renderDevice, const ShaderDescription& shaderDescription,
                           const rhi::RenderPipelineLayout* pipelineLayout, rhi::RenderShaderFormat shaderFormat,
                           const rhi::RenderMultisampling& multisampling, ShaderCompiler*,
                           const RasterSpecializers* specializers, uint32_t textureArraySize)
    : description(shaderDescription), device(renderDevice) {
    if (shaderFormat != rhi::RenderShaderFormat::SPIRV) return;

    // Reused by every shader this compile thread builds.
    thread_local std::vector<SpirvSpecializer::SpecConstant> constants(6);
    thread_local std::vector<uint8_t> vertexWords;
    thread_local std::vector<uint8_t> pixelWords;
    const uint32_t values[6] = {description.omL,  description.omH,   description.ccL,
                                description.ccH, description.flags, textureArraySize};
    for (uint32_t i = 0; i < 6; ++i) {
        constants[i].specId = i;
        constants[i].values.assign(1, values[i]);
    }
    const SpirvSpecializer& vertexModule =
        specializers->modules[RasterSpecializers::vertexModule(description.flags)];
    const SpirvSpecializer& pixelModule =
        specializers->modules[RasterSpecializers::pixelModule(description.flags, multisampling.sampleCount)];
    if (!vertexModule.specialize(constants.data(), 6, vertexWords, true)) {
        throw std::runtime_error("the vertex module could not be specialised");
    }
    if (!pixelModule.specialize(constants.data(), 6, pixelWords, true)) {
        throw std::runtime_error("the pixel module could not be specialised");
    }
    std::unique_ptr<rhi::RenderShader> vertexShader =
        device->createShader(vertexWords.data(), vertexWords.size(), "main", shaderFormat);
    std::unique_ptr<rhi::RenderShader> pixelShader =
        device->createShader(pixelWords.data(), pixelWords.size(), "main", shaderFormat);
    if (vertexShader == nullptr || pixelShader == nullptr) {
        throw std::runtime_error("the shader modules could not be created");
    }

    RasterPipelineInfo info = pipelineState(description);
    info.device = device;
    info.pipelineLayout = pipelineLayout;
    info.vertexShader = vertexShader.get();
    info.pixelShader = pixelShader.get();
    info.multisampling = multisampling;
    pipeline = createPipeline(info);
    if (pipeline == nullptr) throw std::runtime_error("the pipeline could not be created");
}

RasterShader::~RasterShader() = default;

}  // namespace Kiln
