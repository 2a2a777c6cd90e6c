// The pipeline state of the five draw words, the description hash, the
// generated shader text and the pipeline description made from the state.

#include "renderer/pipelines/raster_shader.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <string>

namespace {

using Kiln::RasterPipelineInfo;
using Kiln::RasterShader;
using Kiln::ShaderDescription;

constexpr uint32_t kOneCycle = 0u << 20;
constexpr uint32_t kTwoCycle = 1u << 20;
constexpr uint32_t kCopy = 2u << 20;
constexpr uint32_t kFill = 3u << 20;
constexpr uint32_t kZCmp = 0x10;
constexpr uint32_t kZUpd = 0x20;
constexpr uint32_t kCvgWrap = 1u << 8;
constexpr uint32_t kCvgFull = 2u << 8;
constexpr uint32_t kCvgSave = 3u << 8;
constexpr uint32_t kDecal = 3u << 10;
constexpr uint32_t kForceBlend = 1u << 14;
constexpr uint32_t kNoDepthClip = 1u << 1;
constexpr uint32_t kCull = 1u << 2;
constexpr uint32_t kHDR = 1u << 29;

// Blender fields of cycle 0 (P0 A0 M0 B0) and cycle 1 (P1 A1 M1 B1).
constexpr uint32_t cycle0(uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    return (p << 30) | (a << 26) | (m << 22) | (b << 18);
}
constexpr uint32_t cycle1(uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    return (p << 28) | (a << 24) | (m << 20) | (b << 16);
}
// Pixel x alpha + memory x (1 - alpha): the cycle reads memory.
constexpr uint32_t kMemoryBlend0 = cycle0(0, 0, 1, 0);
constexpr uint32_t kMemoryBlend1 = cycle1(0, 0, 1, 0);
// Fog colour x shade alpha + pixel x (1 - alpha): no memory.
constexpr uint32_t kFogBlend0 = cycle0(3, 2, 0, 0);

struct StateCase {
    const char* name;
    uint32_t omH, omL, flags;
    bool dualSourceBlend, cull, noDepthClip, zCmp, zUpd, cvgAdd, usesHDR;
};

TEST(RasterPipelineState, FollowsTheFiveWords) {
    const StateCase cases[] = {
        {"copy drops depth, culling and blending", kCopy,
         kZCmp | kZUpd | kCvgWrap | kForceBlend | kMemoryBlend0, kCull | kNoDepthClip, false, false, true, false, false,
         true, false},
        {"copy keeps depth clipping", kCopy, kCvgSave, 0, false, false, false, false, false, true, false},
        {"decal with Z_CMP compares nothing", kOneCycle, kZCmp | kDecal, 0, false, false, false, false, false, false,
         false},
        {"decal still writes", kOneCycle, kZCmp | kZUpd | kDecal, 0, false, false, false, false, true, false, false},
        {"opaque depth", kOneCycle, kZCmp | kZUpd, kCull, false, true, false, true, true, false, false},
        {"one cycle, no FORCE_BL, P0 memory with A0 = 3", kOneCycle, cycle0(1, 3, 0, 0), 0, true, false, false, false,
         false, false, false},
        {"one cycle, no FORCE_BL, memory in M0 only", kOneCycle, kMemoryBlend0, 0, false, false, false, false, false,
         false, false},
        {"one cycle, FORCE_BL, P0 memory with A0 = 3", kOneCycle, kForceBlend | cycle0(1, 3, 0, 0), 0, false, false,
         false, false, false, false, false},
        {"one cycle, FORCE_BL, memory blend", kOneCycle, kForceBlend | kMemoryBlend0, 0, true, false, false, false,
         false, false, false},
        {"one cycle, FORCE_BL, M0 memory with B0 = 3", kOneCycle, kForceBlend | cycle0(0, 0, 1, 3), 0, false, false,
         false, false, false, false, false},
        {"two cycles, FORCE_BL, memory in cycle 1", kTwoCycle, kForceBlend | kFogBlend0 | kMemoryBlend1, 0, true,
         false, false, false, false, false, false},
        {"two cycles, FORCE_BL, memory in cycle 0", kTwoCycle, kForceBlend | kMemoryBlend0, 0, true, false, false,
         false, false, false, false},
        {"two cycles, FORCE_BL, no memory", kTwoCycle, kForceBlend | kFogBlend0, 0, false, false, false, false, false,
         false, false},
        {"two cycles, no FORCE_BL, P1 memory", kTwoCycle, cycle1(1, 3, 0, 3), 0, true, false, false, false, false,
         false, false},
        {"two cycles, no FORCE_BL, memory in cycle 0", kTwoCycle, kMemoryBlend0, 0, true, false, false, false, false,
         false, false},
        {"two cycles, no FORCE_BL, memory in cycle 1 only", kTwoCycle, kMemoryBlend1, 0, false, false, false, false,
         false, false, false},
        {"fill never blends", kFill, kForceBlend | kMemoryBlend0 | kZCmp | kCvgFull, kNoDepthClip | kHDR, false, false,
         true, true, false, false, true},
    };
    for (const StateCase& c : cases) {
        const RasterPipelineInfo info = RasterShader::pipelineState({0, 0, c.omL, c.omH, c.flags});
        EXPECT_EQ(info.dualSourceBlend, c.dualSourceBlend) << c.name;
        EXPECT_EQ(info.cull, c.cull) << c.name;
        EXPECT_EQ(info.noDepthClip, c.noDepthClip) << c.name;
        EXPECT_EQ(info.zCmp, c.zCmp) << c.name;
        EXPECT_EQ(info.zUpd, c.zUpd) << c.name;
        EXPECT_EQ(info.cvgAdd, c.cvgAdd) << c.name;
        EXPECT_EQ(info.usesHDR, c.usesHDR) << c.name;
    }
}

TEST(RasterPipelineState, HashIsXXH3OfTheTwentyBytesInFieldOrder) {
    const ShaderDescription d{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555};
    uint8_t bytes[20];
    const uint32_t words[5] = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555};
    std::memcpy(bytes, words, sizeof(bytes));
    EXPECT_EQ(Kiln::shaderDescriptionHash(d), XXH3_64bits(bytes, sizeof(bytes)));
    // Each field reaches the hash.
    const ShaderDescription variations[] = {{0x11111110, 0x22222222, 0x33333333, 0x44444444, 0x55555555},
                                            {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555554},
                                            {0x22222222, 0x11111111, 0x33333333, 0x44444444, 0x55555555}};
    for (const ShaderDescription& v : variations) {
        EXPECT_NE(Kiln::shaderDescriptionHash(v), Kiln::shaderDescriptionHash(d));
    }
}

constexpr size_t kHeaderSize = 976;
const std::string kRenderParams =
    "RenderParams getRenderParams() {RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = "
    "FLAGS;; return rp; }";

std::string renderParamsFor(const char* flags) {
    std::string text = kRenderParams;
    text.replace(text.find("FLAGS"), 5, flags);
    return text;
}

TEST(RasterShaderText, GeneratedPartsMatchTheGoldens) {
    const RasterShader::ShaderText smooth = RasterShader::generateShaderText({1, 2, 3, 4, 8});
    const RasterShader::ShaderText flat = RasterShader::generateShaderText({1, 2, 3, 4, 0});
    const std::string vertexStart =
        "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out float4, out "
        "float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in float2 iUV : TEXCOORD,   in "
        "float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out float2 oUV : TEXCOORD,   out float4 "
        "oSmoothColor : COLOR0";
    const std::string vertexEnd =
        "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);}";
    const std::string pixelStart =
        "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out "
        "float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 vertexUV : "
        "TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    const std::string pixelOutputs = ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    const std::string pixelEnd =
        "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, vertexUV, "
        "vertexSmoothColor, vertexFlatColor, false, resultColor, resultAlpha)) discard;   pixelColor = resultColor;   "
        "pixelAlpha = resultAlpha;}";

    ASSERT_GT(smooth.vertex.size(), kHeaderSize);
    EXPECT_EQ(smooth.vertex.substr(kHeaderSize),
              renderParamsFor("8") + vertexStart + ") { float4 oFlatColor;" + vertexEnd);
    EXPECT_EQ(smooth.pixel.substr(kHeaderSize), renderParamsFor("8") + pixelStart + pixelOutputs +
                                                    "float4 vertexFlatColor = vertexSmoothColor;" + pixelEnd);
    EXPECT_EQ(flat.vertex.substr(kHeaderSize),
              renderParamsFor("0") + vertexStart + ", out float4 oFlatColor : COLOR1) {" + vertexEnd);
    EXPECT_EQ(flat.pixel.substr(kHeaderSize), renderParamsFor("0") + pixelStart +
                                                  ", nointerpolation in float4 vertexFlatColor : COLOR1" +
                                                  pixelOutputs + pixelEnd);
    // One header for both texts, ending with the RenderParams structure.
    EXPECT_EQ(smooth.vertex.substr(0, kHeaderSize), flat.pixel.substr(0, kHeaderSize));
    EXPECT_NE(smooth.vertex.substr(0, kHeaderSize).find("typedef uint RenderFlags;"), std::string::npos);
    // The largest words print unsigned.
    const RasterShader::ShaderText large = RasterShader::generateShaderText({0xFFFFFFFF, 0, 0, 0, 0x80000000});
    EXPECT_NE(large.vertex.find("rp.ccL = 4294967295U;"), std::string::npos);
    EXPECT_NE(large.vertex.find("rp.flags = 2147483648;;"), std::string::npos);
}

struct BlendCase {
    const char* name;
    bool dualSourceBlend, cvgAdd;
    bool enabled;
    rhi::RenderBlend src, dst, srcAlpha, dstAlpha;
};

TEST(RasterPipelineDescription, BlendDepthAndRasterFollowTheState) {
    using rhi::RenderBlend;
    const BlendCase blends[] = {
        {"opaque", false, false, false, RenderBlend::ONE, RenderBlend::ZERO, RenderBlend::ONE, RenderBlend::ZERO},
        {"dual source", true, false, true, RenderBlend::SRC1_ALPHA, RenderBlend::INV_SRC1_ALPHA, RenderBlend::ONE,
         RenderBlend::ZERO},
        {"coverage add", false, true, true, RenderBlend::ONE, RenderBlend::ZERO, RenderBlend::ONE, RenderBlend::ONE},
        {"both", true, true, true, RenderBlend::SRC1_ALPHA, RenderBlend::INV_SRC1_ALPHA, RenderBlend::ONE,
         RenderBlend::ONE},
    };
    for (const BlendCase& c : blends) {
        RasterPipelineInfo info;
        info.dualSourceBlend = c.dualSourceBlend;
        info.cvgAdd = c.cvgAdd;
        RasterShader::PipelineDescription out;
        RasterShader::describePipeline(info, out);
        const rhi::RenderBlendDesc& blend = out.desc.renderTargetBlend[0];
        EXPECT_EQ(blend.blendEnabled, c.enabled) << c.name;
        EXPECT_EQ(blend.srcBlend, c.src) << c.name;
        EXPECT_EQ(blend.dstBlend, c.dst) << c.name;
        EXPECT_EQ(blend.srcBlendAlpha, c.srcAlpha) << c.name;
        EXPECT_EQ(blend.dstBlendAlpha, c.dstAlpha) << c.name;
        EXPECT_EQ(blend.blendOp, rhi::RenderBlendOperation::ADD) << c.name;
        EXPECT_EQ(blend.renderTargetWriteMask, rhi::RenderColorWriteEnable::ALL) << c.name;
    }

    struct DepthCase {
        bool zCmp, zUpd, enabled, writes;
        rhi::RenderComparisonFunction function;
    };
    const DepthCase depths[] = {{false, false, false, false, rhi::RenderComparisonFunction::ALWAYS},
                                {true, false, true, false, rhi::RenderComparisonFunction::LESS},
                                {false, true, true, true, rhi::RenderComparisonFunction::ALWAYS},
                                {true, true, true, true, rhi::RenderComparisonFunction::LESS}};
    for (const DepthCase& c : depths) {
        RasterPipelineInfo info;
        info.zCmp = c.zCmp;
        info.zUpd = c.zUpd;
        info.cull = c.zCmp;
        info.noDepthClip = c.zUpd;
        info.usesHDR = c.zCmp;
        RasterShader::PipelineDescription out;
        RasterShader::describePipeline(info, out);
        EXPECT_EQ(out.desc.depthEnabled, c.enabled);
        EXPECT_EQ(out.desc.depthWriteEnabled, c.writes);
        EXPECT_EQ(out.desc.depthFunction, c.function);
        EXPECT_EQ(out.desc.cullMode, c.zCmp ? rhi::RenderCullMode::FRONT : rhi::RenderCullMode::NONE);
        EXPECT_EQ(out.desc.depthClipEnabled, !c.zUpd);
        EXPECT_EQ(out.desc.renderTargetFormat[0],
                  c.zCmp ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM);
        EXPECT_EQ(out.desc.depthTargetFormat, rhi::RenderFormat::D32_FLOAT);
        EXPECT_EQ(out.desc.renderTargetCount, 1u);
        EXPECT_EQ(out.desc.specConstantsCount, 0u);
    }

    // Three streams, one a slot: position, texture coordinate, colour.
    RasterShader::PipelineDescription out;
    RasterShader::describePipeline({}, out);
    ASSERT_EQ(out.desc.inputSlotsCount, 3u);
    ASSERT_EQ(out.desc.inputElementsCount, 3u);
    const uint32_t strides[3] = {16, 8, 16};
    const rhi::RenderFormat formats[3] = {rhi::RenderFormat::R32G32B32A32_FLOAT, rhi::RenderFormat::R32G32_FLOAT,
                                          rhi::RenderFormat::R32G32B32A32_FLOAT};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out.desc.inputSlots[i].index, i);
        EXPECT_EQ(out.desc.inputSlots[i].stride, strides[i]);
        EXPECT_EQ(out.desc.inputElements[i].location, i);
        EXPECT_EQ(out.desc.inputElements[i].slotIndex, i);
        EXPECT_EQ(out.desc.inputElements[i].alignedByteOffset, 0u);
        EXPECT_EQ(out.desc.inputElements[i].format, formats[i]);
    }
}

}  // namespace
