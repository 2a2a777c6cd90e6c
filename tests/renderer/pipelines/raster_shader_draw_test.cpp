// Raster draws on the software device: the uber and the specialised
// pipelines give the same bytes over a table of combiner, other-mode and
// texture cases; a few combiners and blends against a CPU reference; goldens
// of texture addressing, three-point filtering and the TMEM fallback; and a
// broken module that leaves the uber pipeline drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/pipelines/raster_shader.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/shaders/embedded_shaders.h"
#include "tests/renderer/gpu/raster_draw_fixture.h"

namespace pipelines_raster_shader_draw_test {
namespace {

using Kiln::RasterShader;
using Kiln::ShaderDescription;
namespace Shaders = Kiln::EmbeddedShaders;

struct CombinerCycle {
    uint32_t a, b, c, d, alphaA, alphaB, alphaC, alphaD;
};

// The combiner words of two cycles (cycle 0 in the top fields).
std::array<uint32_t, 2> combinerWords(const CombinerCycle& c0, const CombinerCycle& c1) {
    const uint32_t ccL = (c0.a << 20) | (c0.c << 15) | (c0.alphaA << 12) | (c0.alphaC << 9) | (c1.a << 5) | c1.c;
    const uint32_t ccH = (c0.b << 28) | (c1.b << 24) | (c1.alphaA << 21) | (c1.alphaC << 18) | (c0.d << 15) |
                         (c0.alphaB << 12) | (c0.alphaD << 9) | (c1.d << 6) | (c1.alphaB << 3) | c1.alphaD;
    return {ccL, ccH};
}

constexpr CombinerCycle kPassShade = {8, 8, 31, 4, 7, 7, 7, 4};
constexpr uint32_t kTwoCycle = 1u << 20;
constexpr uint32_t kCopyMode = 2u << 20;
constexpr uint32_t kFillMode = 3u << 20;
constexpr uint32_t kNoDither = 3u << 6;
constexpr uint32_t kBilinearFilter = 2u << 12;
constexpr uint32_t kTextureLOD = 1u << 16;
constexpr uint32_t kFlagNoFlat = 1u << 3;
constexpr uint32_t kFlagBilinear = 1u << 4;
constexpr uint32_t kFlagTMEM = 1u << 8;
constexpr uint32_t kFlagTextures = (1u << 17) | (1u << 18);
constexpr uint32_t kForceBlend = 1u << 14;

constexpr uint32_t blender0(uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    return (p << 30) | (a << 26) | (m << 22) | (b << 18);
}
constexpr uint32_t blender1(uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    return (p << 28) | (a << 24) | (m << 20) | (b << 16);
}

std::vector<uint8_t> rasterPattern(uint32_t size, uint32_t seed) {
    std::vector<uint8_t> bytes = makePattern(size_t(size) * size * 4, seed);
    return bytes;
}

Kiln::RDPParams rasterTestParams() {
    Kiln::RDPParams p;
    // Prim alpha 0.5 and env green 0.3 sit on half steps (127.5, 76.5): they
    // tell the shaders' rounding from a device's.
    const float prim[4] = {0.8f, 0.4f, 0.2f, 0.5f}, env[4] = {0.1f, 0.3f, 0.9f, 0.7f};
    const float fog[4] = {0.5f, 0.6f, 0.7f, 0.4f}, blend[4] = {0.2f, 0.9f, 0.3f, 0.5f};
    std::copy(prim, prim + 4, p.primColor);
    std::copy(env, env + 4, p.envColor);
    std::copy(fog, fog + 4, p.fogColor);
    std::copy(blend, blend + 4, p.blendColor);
    p.primLOD[0] = 0.35f;
    p.primLOD[1] = 0.0f;
    p.primDepth[0] = 0.25f;
    p.keyCenter[0] = 0.3f;
    p.keyCenter[1] = 0.6f;
    p.keyCenter[2] = 0.9f;
    p.keyScale[0] = 0.7f;
    p.keyScale[1] = 0.2f;
    p.keyScale[2] = 0.5f;
    for (int k = 0; k < 6; ++k) p.convertK[k] = 40 * k + 13;
    return p;
}

// A quad with a different colour at each corner.
RasterDrawInput rasterTestInput(const ShaderDescription& description) {
    RasterDrawInput in;
    in.description = description;
    in.rdp = rasterTestParams();
    in.colors = {{{0.9f, 0.1f, 0.2f, 1.0f}, {0.2f, 0.8f, 0.3f, 0.5f}, {0.1f, 0.3f, 0.9f, 0.25f}, {1.0f, 1.0f, 1.0f, 0.8f}}};
    return in;
}

class RasterShaderDrawTest : public RasterDrawTest {
protected:
    void SetUp() override {
        RasterDrawTest::SetUp();
        if (HasFatalFailure()) return;
        const Kiln::EmbeddedShader modules[] = {Shaders::raster_vs_vert,    Shaders::raster_vs_flat_vert,
                                                Shaders::raster_ps_frag,    Shaders::raster_ps_ms_frag,
                                                Shaders::raster_ps_flat_frag, Shaders::raster_ps_flat_ms_frag};
        for (uint32_t i = 0; i < Kiln::RasterSpecializers::Count; ++i) {
            ASSERT_TRUE(specializers.modules[i].parse(modules[i].words, modules[i].size)) << i;
        }
    }

    std::unique_ptr<RasterShader> specialised(const ShaderDescription& description) {
        return std::make_unique<RasterShader>(device.get(), description, layout(), rhi::RenderShaderFormat::SPIRV,
                                              Kiln::makeMultisampling(1, false), nullptr, &specializers,
                                              textureArraySize);
    }

    qv::test::RgbaImage drawSpecialised(const RasterDrawInput& input) {
        std::unique_ptr<RasterShader> shader = specialised(input.description);
        return draw({input}, {shader->pipeline.get()});
    }

    Kiln::RasterSpecializers specializers;
};

struct TableCase {
    std::string name;
    RasterDrawInput input;
};

// The uber and the specialised pipelines run one source; they part where the
// specialisation folds the words: the module variants (flat colour or not),
// the constant ids, and every branch and float path the words select. One
// case for each, each compiled once (the compile is the cost; cases that
// share a description only draw again).
void addCombinerCases(std::vector<TableCase>& cases) {
    // Two cycles with a flat shade, three-point filtered, over two tiles.
    {
        const CombinerCycle c0 = {2, 5, 11, 3, 1, 3, 5, 4};   // (T1 - ENV) x SHADE_A + PRIM; (T0 - PRIM) x ENV + SHADE
        const CombinerCycle c1 = {0, 1, 14, 5, 0, 2, 6, 3};   // (C - T0) x PRIM_LOD + ENV; (C - T1) x PRIM_LOD + PRIM
        const std::array<uint32_t, 2> cc = combinerWords(c0, c1);
        RasterDrawInput in = rasterTestInput({cc[0], cc[1], 0, kNoDither | kTwoCycle | kBilinearFilter, kFlagTextures});
        in.tiles = {rasterTestTile(16, 0, 0, 16), rasterTestTile(16, 1, 1, 8)};
        in.gpuTiles = {rasterTestGPUTile(16), rasterTestGPUTile(16)};
        in.uvOrigin = {0.3f, -2.7f};
        in.uvPerPixel = {1.3f, 0.8f};
        cases.push_back({"two-cycle combiner", in});
    }
    // One cycle, smooth shade only, four-texel filtering, Bayer dither; the
    // inputs the first case leaves out.
    {
        const CombinerCycle c = {7, 6, 6, 6, 4, 1, 0, 5};  // (NOISE - KEY_C) x KEY_S + 1; (SHADE - T0) x LOD + ENV
        const CombinerCycle k = {6, 7, 15, 2, 6, 4, 1, 1};  // (1 - K4) x K5 + T1 in the cycle not drawn
        const std::array<uint32_t, 2> cc = combinerWords(k, c);
        RasterDrawInput in = rasterTestInput(
            {cc[0], cc[1], 0, (1u << 6) | kBilinearFilter, kFlagTextures | kFlagNoFlat | kFlagBilinear});
        in.tiles = {rasterTestTile(16, 0, 0, 16)};
        in.gpuTiles = {rasterTestGPUTile(16)};
        in.uvOrigin = {0.3f, -2.7f};
        in.uvPerPixel = {1.3f, 0.8f};
        cases.push_back({"one-cycle combiner", in});
    }
}

void addOtherModeCases(std::vector<TableCase>& cases) {
    const CombinerCycle texelTimesShade = {1, 8, 4, 7, 1, 7, 4, 7};
    const std::array<uint32_t, 2> cc = combinerWords(texelTimesShade, texelTimesShade);
    struct Mode {
        const char* name;
        uint32_t omL, omH, flags;
    };
    const Mode modes[] = {
        {"alpha compare dither, coverage times alpha, full coverage", 3 | (1u << 13) | (1u << 12) | (2u << 8),
         kNoDither, 0},
        {"decal on primitive depth", 0x10 | (3u << 10) | 4, kNoDither, 0},
        {"copy with alpha compare", 1, kCopyMode | kNoDither, 0},
        {"fill", 0, kFillMode | kNoDither, 0},
        {"two-cycle fog then memory, magic-square dither", kForceBlend | blender0(3, 2, 0, 0) | blender1(0, 0, 1, 0),
         kTwoCycle | (0u << 6), 0},
        {"two-cycle reduced shade blend", kForceBlend | blender0(2, 2, 1, 0) | blender1(0, 0, 1, 0),
         kTwoCycle | kNoDither, 2u << 5},
    };
    for (const Mode& mode : modes) {
        RasterDrawInput in = rasterTestInput({cc[0], cc[1], mode.omL, mode.omH, mode.flags | kFlagTextures});
        // A primitive depth at the depth already there, so that the decal shows.
        if ((mode.omL & 4u) != 0) in.rdp.primDepth[0] = 0.5f;
        in.tiles = {rasterTestTile(16, 0, 0, 16)};
        in.gpuTiles = {rasterTestGPUTile(16)};
        cases.push_back({mode.name, in});
    }
}

// Two descriptions, point and filtered, carry the addressing, tile-copy and
// hardware-sampler cases (the tiles differ, not the words); then the LOD and
// the TMEM fallback.
void addTextureCases(std::vector<TableCase>& cases) {
    const CombinerCycle texel = {8, 8, 31, 1, 7, 7, 7, 1};
    const std::array<uint32_t, 2> cc = combinerWords(texel, texel);
    for (uint32_t filter : {0u, kBilinearFilter}) {
        const ShaderDescription description{cc[0], cc[1], 0, kNoDither | filter, kFlagTextures | kFlagBilinear};
        const std::string kind = filter != 0 ? " filtered" : " point";
        for (uint32_t cm = 0; cm < 4; ++cm) {
            RasterDrawInput in = rasterTestInput(description);
            in.tiles = {rasterTestTile(16, cm & 1, cm >> 1, cm == 3 ? 0 : 4)};
            in.tiles[0].uls = 2.0f;
            in.tiles[0].lrs = 9.0f;
            in.gpuTiles = {rasterTestGPUTile(16)};
            in.uvOrigin = {-5.5f, -3.0f};
            in.uvPerPixel = {1.7f, 1.1f};
            cases.push_back({"address " + std::to_string(cm) + kind, in});
        }
        for (uint32_t sampler = 1; sampler <= 9; ++sampler) {
            RasterDrawInput in = rasterTestInput(description);
            in.tiles = {rasterTestTile(16)};
            in.tiles[0].nativeSampler = sampler;
            in.gpuTiles = {rasterTestGPUTile(16)};
            in.uvOrigin = {-7.0f, 3.5f};
            in.uvPerPixel = {2.1f, 1.4f};
            cases.push_back({"native sampler " + std::to_string(sampler) + kind, in});
        }
        RasterDrawInput in = rasterTestInput(description);
        in.tiles = {rasterTestTile(8, 0, 0, 8)};
        in.gpuTiles = {rasterTestGPUTile(16)};
        in.gpuTiles[0].texelShift[0] = 3;
        in.gpuTiles[0].texelShift[1] = 5;
        in.gpuTiles[0].texelMask[0] = 7;
        in.gpuTiles[0].texelMask[1] = 15;
        in.gpuTiles[0].tcScale[0] = 2.0f;
        cases.push_back({"tile copy" + kind, in});
    }
    {
        // Three levels, minified: the LOD picks a level and its fraction.
        const CombinerCycle lerpLevels = {2, 1, 13, 1, 2, 1, 0, 1};
        const std::array<uint32_t, 2> lod = combinerWords(lerpLevels, lerpLevels);
        RasterDrawInput in =
            rasterTestInput({lod[0], lod[1], 0, kNoDither | kBilinearFilter | kTextureLOD, kFlagTextures});
        in.tiles = {rasterTestTile(16, 0, 0, 16), rasterTestTile(16, 0, 0, 8), rasterTestTile(16, 0, 0, 4)};
        in.tiles[1].shifts = in.tiles[1].shiftt = 0.5f;
        in.tiles[2].shifts = in.tiles[2].shiftt = 0.25f;
        in.gpuTiles = {rasterTestGPUTile(16), rasterTestGPUTile(16), rasterTestGPUTile(16)};
        in.uvPerPixel = {2.6f, 1.9f};
        cases.push_back({"texture LOD", in});
    }
    {
        RasterDrawInput in = rasterTestInput({cc[0], cc[1], 0, kNoDither | kBilinearFilter, kFlagTextures | kFlagTMEM});
        Kiln::RDPTile tile = rasterTestTile(8, 0, 0, 8);
        tile.siz = 2;
        tile.stride = 16;
        in.tiles = {tile};
        in.gpuTiles = {rasterTestGPUTile(8)};
        cases.push_back({"TMEM fallback", in});
    }
}

bool differsFromBackground(const qv::test::RgbaImage& image, const std::array<float, 4>& background) {
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        if (image.pixels[i] != uint8_t(background[i % 4] * 255.0f + 0.5f)) return true;
    }
    return false;
}

TEST_F(RasterShaderDrawTest, UberAndSpecialisedPipelinesDrawTheSameBytes) {
    prepare(16, 16, rasterPattern(16, 3), 16, makePattern(4096, 9));
    std::vector<TableCase> cases;
    addCombinerCases(cases);
    addOtherModeCases(cases);
    addTextureCases(cases);

    // Every case draws with uber pipeline 0 (no depth, no coverage add): the
    // software device compiles each pipeline again at its first draw, and
    // the pipeline state of a description is the same function for both.
    for (const TableCase& c : cases) {
        const Kiln::RasterPipelineInfo state = RasterShader::pipelineState(c.input.description);
        ASSERT_FALSE(state.zCmp || state.zUpd || state.cvgAdd) << c.name;
    }

    // The uber shader is built once, here; the specialised shaders compile
    // meanwhile.
    Kiln::RasterShaderCache cache(2, 3);
    cache.setup(device.get(), rhi::RenderShaderFormat::SPIRV, &library, Kiln::makeMultisampling(1, false));
    for (const TableCase& c : cases) cache.submit(c.input.description);
    Kiln::RasterShaderUber* uber = cache.getUber();
    ASSERT_NE(uber, nullptr);
    uber->waitForPipelines();
    ASSERT_TRUE(uber->ditherNoiseAddPipeline && uber->ditherNoiseSubPipeline && uber->ditherNoiseSubNegativePipeline);
    for (bool zCmp : {false, true}) {
        for (bool zUpd : {false, true}) {
            for (bool cvgAdd : {false, true}) ASSERT_NE(uber->getPipeline(zCmp, zUpd, cvgAdd), nullptr);
        }
    }

    cache.waitUntilIdle();
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Kiln::RasterShader* shader = cache.getSpecialized(c.input.description);
        ASSERT_NE(shader, nullptr);
        ASSERT_NE(shader->pipeline, nullptr);
        const qv::test::RgbaImage fromUber = draw({c.input}, {uber->getPipeline(false, false, false)});
        const qv::test::RgbaImage fromSpecialised = draw({c.input}, {shader->pipeline.get()});
        ASSERT_EQ(fromUber.pixels.size(), fromSpecialised.pixels.size());
        const auto differs = std::mismatch(fromUber.pixels.begin(), fromUber.pixels.end(), fromSpecialised.pixels.begin());
        if (differs.first != fromUber.pixels.end()) {
            const size_t i = size_t(differs.first - fromUber.pixels.begin());
            ADD_FAILURE() << "pixel " << (i / 4) % 16 << "," << (i / 4) / 16 << " channel " << i % 4 << ": uber "
                          << int(*differs.first) << ", specialised " << int(*differs.second);
        }
        EXPECT_TRUE(differsFromBackground(fromUber, background));
    }

    // A module that cannot be prepared fails its builds, one line each; the
    // uber pipeline keeps drawing those draws.
    static const uint32_t kBrokenWords[8] = {0x07230203, 0, 0, 0, 0, 0, 0, 0};
    const Kiln::EmbeddedShader broken{kBrokenWords, sizeof(kBrokenWords)};
    const std::array<Kiln::EmbeddedShader, Kiln::RasterSpecializers::Count> modules = {
        Shaders::raster_vs_vert, Shaders::raster_vs_flat_vert, broken, broken, broken, broken};
    cache.clear();
    cache.loadSpecializers(modules);
    const TableCase& sample = cases.front();
    cache.submit(sample.input.description);
    cache.waitUntilIdle();
    EXPECT_TRUE(cache.failed(sample.input.description));
    EXPECT_EQ(cache.getSpecialized(sample.input.description), nullptr);
    cache.submit(sample.input.description);  // not tried again
    EXPECT_EQ(cache.pendingShaderCount(), 0u);
    const Kiln::RasterPipelineInfo state = RasterShader::pipelineState(sample.input.description);
    EXPECT_TRUE(differsFromBackground(
        draw({sample.input}, {uber->getPipeline(state.zCmp, state.zUpd, state.cvgAdd)}), background));
}

// A colour's byte as the shaders take it: x 255, clamped, nearest with an
// exact half rounding down (0.3 gives 76, where rounding half up gives 77).
uint8_t byteOf(float value) {
    const float scaled = std::clamp(value * 255.0f, 0.0f, 255.0f);
    const float whole = std::floor(scaled);
    return uint8_t(int(whole) + int((scaled - whole) * 1.9999999f));
}
int combineByte(int a, int b, int c, int d) { return std::clamp((((a - b) * (c + (c >> 7)) + 128) >> 8) + d, 0, 255); }

TEST_F(RasterShaderDrawTest, CombinersAndBlendsMatchTheCpuReference) {
    const std::vector<uint8_t> texture = rasterPattern(16, 5);
    prepare(16, 16, texture, 16, {});
    const Kiln::RDPParams params = rasterTestParams();
    const int prim[4] = {byteOf(params.primColor[0]), byteOf(params.primColor[1]), byteOf(params.primColor[2]),
                         byteOf(params.primColor[3])};
    const int env[4] = {byteOf(params.envColor[0]), byteOf(params.envColor[1]), byteOf(params.envColor[2]),
                        byteOf(params.envColor[3])};
    // Whole bytes, so that interpolation cannot move them across a rounding step.
    const float shadeColor[4] = {153.0f / 255.0f, 77.0f / 255.0f, 230.0f / 255.0f, 115.0f / 255.0f};
    const int shade[4] = {byteOf(shadeColor[0]), byteOf(shadeColor[1]), byteOf(shadeColor[2]), byteOf(shadeColor[3])};
    auto input = [&](const CombinerCycle& cycle, uint32_t omL) {
        const std::array<uint32_t, 2> cc = combinerWords(cycle, cycle);
        RasterDrawInput in = rasterTestInput({cc[0], cc[1], omL, kNoDither, kFlagTextures | kFlagNoFlat});
        for (auto& corner : in.colors) std::copy(shadeColor, shadeColor + 4, corner.begin());
        in.tiles = {rasterTestTile(16, 0, 0, 16)};
        in.gpuTiles = {rasterTestGPUTile(16)};
        return in;
    };
    auto texel = [&](uint32_t x, uint32_t y, int channel) { return int(texture[(y * 16 + x) * 4 + channel]); };

    // PRIM x SHADE, alpha PRIM x SHADE.
    {
        const qv::test::RgbaImage image = drawSpecialised(input({3, 8, 4, 7, 3, 7, 4, 7}, 0));
        for (size_t p = 0; p < 256; ++p) {
            for (int ch = 0; ch < 4; ++ch) {
                ASSERT_EQ(int(image.pixels[p * 4 + ch]), combineByte(prim[ch], 0, shade[ch], 0)) << p << " " << ch;
            }
        }
    }
    // (TEXEL0 - ENV) x PRIM + SHADE, alpha TEXEL0.
    {
        const qv::test::RgbaImage image = drawSpecialised(input({1, 5, 3, 4, 7, 7, 7, 1}, 0));
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                const size_t at = (y * 16 + x) * 4;
                for (int ch = 0; ch < 3; ++ch) {
                    ASSERT_EQ(int(image.pixels[at + ch]), combineByte(texel(x, y, ch), env[ch], prim[ch], shade[ch]))
                        << x << "," << y << " " << ch;
                }
                ASSERT_EQ(int(image.pixels[at + 3]), texel(x, y, 3));
            }
        }
    }
    // Alpha compare against the blend alpha: the texels below it keep the background.
    {
        const RasterDrawInput in = input({8, 8, 31, 1, 7, 7, 7, 1}, 1);
        const qv::test::RgbaImage image = drawSpecialised(in);
        // The cleared target, as the device converted the background.
        const std::vector<uint8_t> cleared = draw({in}, {nullptr}).pixels;
        const int threshold = byteOf(params.blendColor[3]);
        int kept = 0;
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                const size_t at = (y * 16 + x) * 4;
                const bool passes = texel(x, y, 3) >= threshold;
                kept += passes ? 0 : 1;
                for (int ch = 0; ch < 4; ++ch) {
                    ASSERT_EQ(int(image.pixels[at + ch]), passes ? texel(x, y, ch) : int(cleared[at + ch]))
                        << x << "," << y << " " << ch;
                }
            }
        }
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, 256);
    }
    // The texture-edge surface (coverage times alpha as the alpha, the blender
    // passing the colour through): a texel whose alpha leaves the pixel
    // without coverage (below 32) keeps the background, every other one
    // writes its colour.
    {
        const RasterDrawInput in = input({8, 8, 31, 1, 7, 7, 7, 1}, 0x0F0A7008u);
        const qv::test::RgbaImage image = drawSpecialised(in);
        const std::vector<uint8_t> cleared = draw({in}, {nullptr}).pixels;
        int cut = 0;
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                const size_t at = (y * 16 + x) * 4;
                const bool covered = texel(x, y, 3) >= 32;
                cut += covered ? 0 : 1;
                for (int ch = 0; ch < 3; ++ch) {
                    ASSERT_EQ(int(image.pixels[at + ch]), covered ? texel(x, y, ch) : int(cleared[at + ch]))
                        << x << "," << y << " " << ch;
                }
            }
        }
        EXPECT_GT(cut, 0);
        EXPECT_LT(cut, 256);
    }
    // Fog over memory: FOG x SHADE_ALPHA + MEMORY x (1 - SHADE_ALPHA).
    {
        RasterDrawInput in = input({4, 8, 31, 7, 4, 7, 7, 7}, kForceBlend | blender0(3, 2, 1, 0));
        const qv::test::RgbaImage image = drawSpecialised(in);
        const float a = float(shade[3]) / 255.0f;
        for (size_t p = 0; p < 256; ++p) {
            for (int ch = 0; ch < 3; ++ch) {
                const float expected = float(byteOf(params.fogColor[ch])) / 255.0f * a + background[ch] * (1.0f - a);
                ASSERT_NEAR(int(image.pixels[p * 4 + ch]), expected * 255.0f, 1.0) << p << " " << ch;
            }
        }
        // The debugger's highlight lies over the blended result, memory's part included.
        in.highlightColor = 0xFF00FF80u;
        const qv::test::RgbaImage highlighted = drawSpecialised(in);
        const float weight = 128.0f / 255.0f;
        const float magenta[3] = {1.0f, 0.0f, 1.0f};
        for (size_t p = 0; p < 256; ++p) {
            for (int ch = 0; ch < 3; ++ch) {
                const float blended = float(byteOf(params.fogColor[ch])) / 255.0f * a + background[ch] * (1.0f - a);
                const float expected = blended * (1.0f - weight) + magenta[ch] * weight;
                ASSERT_NEAR(int(highlighted.pixels[p * 4 + ch]), expected * 255.0f, 1.5) << p << " " << ch;
            }
            ASSERT_EQ(highlighted.pixels[p * 4 + 3], image.pixels[p * 4 + 3]) << p;
        }
    }
}

TEST_F(RasterShaderDrawTest, TextureGoldens) {
    // An 8x8 texture under a mask of 8, seen from -8 to 24 texels.
    const std::vector<uint8_t> texture = rasterPattern(8, 11);
    std::vector<uint8_t> tmem(4096);
    for (size_t i = 0; i < tmem.size(); ++i) tmem[i] = uint8_t((i * 37) ^ (i >> 3));
    prepare(48, 16, texture, 8, tmem);
    const CombinerCycle texel = {8, 8, 31, 1, 7, 7, 7, 6};
    const std::array<uint32_t, 2> cc = combinerWords(texel, texel);

    std::vector<RasterDrawInput> addressing;
    std::vector<std::unique_ptr<RasterShader>> shaders;
    for (uint32_t mode = 0; mode < 3; ++mode) {
        RasterDrawInput in = rasterTestInput({cc[0], cc[1], 0, kNoDither, kFlagTextures});
        // wrap, mirror, clamp
        in.tiles = {rasterTestTile(8, mode == 1 ? 1 : 0, mode == 1 ? 1 : 0, mode == 2 ? 0 : 8)};
        in.gpuTiles = {rasterTestGPUTile(8)};
        in.x = 16 * mode;
        in.width = in.height = 16;
        in.uvOrigin = {-8.0f, -8.0f};
        in.uvPerPixel = {2.0f, 2.0f};
        addressing.push_back(in);
        shaders.push_back(specialised(in.description));
    }
    EXPECT_TRUE(qv::test::matches_golden(
        draw(addressing, {shaders[0]->pipeline.get(), shaders[1]->pipeline.get(), shaders[2]->pipeline.get()}),
        "raster_wrap_mirror_clamp", 0));

    // A 4x4 corner of the texture magnified eight times: three-point, then bilinear.
    std::vector<RasterDrawInput> filtered;
    std::vector<std::unique_ptr<RasterShader>> filters;
    for (uint32_t flags : {kFlagTextures, kFlagTextures | kFlagBilinear}) {
        RasterDrawInput in = rasterTestInput({cc[0], cc[1], 0, kNoDither | kBilinearFilter, flags});
        in.tiles = {rasterTestTile(8, 0, 0, 4)};
        in.gpuTiles = {rasterTestGPUTile(8)};
        in.x = filtered.empty() ? 0 : 24;
        in.width = 24;
        in.height = 16;
        in.uvPerPixel = {0.125f, 0.25f};
        filtered.push_back(in);
        filters.push_back(specialised(in.description));
    }
    EXPECT_TRUE(qv::test::matches_golden(draw(filtered, {filters[0]->pipeline.get(), filters[1]->pipeline.get()}),
                                         "raster_three_point", 0));

    // RGBA16 texels straight from TMEM, 8 a row, point sampled.
    RasterDrawInput fromTMEM = rasterTestInput({cc[0], cc[1], 0, kNoDither, kFlagTextures | kFlagTMEM});
    Kiln::RDPTile tile = rasterTestTile(16, 0, 0, 0);
    tile.siz = 2;
    tile.stride = 32;
    tile.lrs = 15.0f;
    tile.lrt = 15.0f;
    fromTMEM.tiles = {tile};
    fromTMEM.gpuTiles = {rasterTestGPUTile(16)};
    fromTMEM.uvPerPixel = {0.5f, 1.0f};
    EXPECT_TRUE(qv::test::matches_golden(drawSpecialised(fromTMEM), "raster_tmem_fallback", 0));
}

// One texel a pixel, each pixel's coordinate a hair off a texel's left edge
// (as a device's interpolation leaves a rectangle's): point sampling takes
// the nearest 1/32 texel, so a hair below the edge still reads the texel the
// edge begins, and a coordinate a whole step and more below reads the one
// before it.
// A tile whose texture lies at the top left of a larger image is filtered by
// the shader itself, as a tile without a hardware sampler is: the hardware's
// coordinates would address the whole image.
TEST_F(RasterShaderDrawTest, ATileOfAPaddedImageIsFilteredWithoutTheHardwareSampler) {
    prepare(16, 16, rasterPattern(16, 21), 16, {});
    const std::array<uint32_t, 2> cc = combinerWords({8, 8, 31, 1, 7, 7, 7, 1}, {8, 8, 31, 1, 7, 7, 7, 1});
    const ShaderDescription description{cc[0], cc[1], 0, kNoDither | kBilinearFilter, kFlagTextures | kFlagBilinear};
    std::unique_ptr<RasterShader> shader = specialised(description);
    const auto drawn = [&](uint32_t nativeSampler, uint32_t flags) {
        RasterDrawInput in = rasterTestInput(description);
        in.tiles = {rasterTestTile(16)};
        in.tiles[0].nativeSampler = nativeSampler;
        in.gpuTiles = {rasterTestGPUTile(16)};
        in.gpuTiles[0].flags = flags;
        in.uvOrigin = {-7.0f, 3.5f};
        in.uvPerPixel = {2.1f, 1.4f};
        return draw({in}, {shader->pipeline.get()});
    };
    const qv::test::RgbaImage byShader = drawn(0, 0);
    ASSERT_NE(drawn(1, 0).pixels, byShader.pixels) << "the hardware's filter gives these pixels too";
    EXPECT_EQ(drawn(1, Kiln::kGPUTileFlagPaddedImage).pixels, byShader.pixels);
}

TEST_F(RasterShaderDrawTest, PointSamplingTakesTheNearestThirtySecondOfATexel) {
    const std::vector<uint8_t> texture = rasterPattern(16, 13);
    prepare(16, 16, texture, 16, {});
    const std::array<uint32_t, 2> cc = combinerWords({8, 8, 31, 1, 7, 7, 7, 1}, {8, 8, 31, 1, 7, 7, 7, 1});
    struct Row {
        float offset;  // from the left edge of the pixel's texel, in texels
        int texelStep;  // the texel read, from the pixel's
    };
    const Row rows[] = {{-1.0f / 256.0f, 0}, {1.0f / 256.0f, 0}, {-3.0f / 64.0f, -1}};
    std::vector<RasterDrawInput> inputs;
    for (uint32_t r = 0; r < 3; ++r) {
        RasterDrawInput in = rasterTestInput({cc[0], cc[1], 0, kNoDither, kFlagTextures});
        in.tiles = {rasterTestTile(16, 0, 0, 16)};
        in.gpuTiles = {rasterTestGPUTile(16)};
        in.y = r;
        in.width = 16;
        in.height = 1;
        // Pixel x's centre samples x + offset along s, the middle of row r along t.
        in.uvOrigin = {rows[r].offset - 0.5f, float(r)};
        inputs.push_back(in);
    }
    std::unique_ptr<RasterShader> shader = specialised(inputs[0].description);
    const qv::test::RgbaImage image =
        draw(inputs, {shader->pipeline.get(), shader->pipeline.get(), shader->pipeline.get()});
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t s = uint32_t(int(x) + rows[r].texelStep + 16) % 16;  // the mask wraps
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_EQ(int(image.pixels[(r * 16 + x) * 4 + ch]), int(texture[(r * 16 + s) * 4 + ch]))
                    << "row " << r << ", pixel " << x << ", channel " << ch;
            }
        }
    }
}

TEST_F(RasterShaderDrawTest, EveryRasterModuleParsesAndItsOutputsValidate) {
    const Kiln::EmbeddedShader modules[] = {
        Shaders::raster_vs_vert,      Shaders::raster_vs_flat_vert,      Shaders::raster_ps_frag,
        Shaders::raster_ps_ms_frag,   Shaders::raster_ps_flat_frag,      Shaders::raster_ps_flat_ms_frag,
        Shaders::raster_uber_vs_vert, Shaders::raster_uber_ps_frag,      Shaders::raster_uber_ps_ms_frag,
        Shaders::raster_dither_noise_add_frag, Shaders::raster_dither_noise_sub_frag,
        Shaders::raster_dither_noise_sub_negative_frag};
    std::vector<Kiln::SpirvSpecializer::SpecConstant> constants;
    const uint32_t values[6] = {0x0F0A4000, 0x00102CF0, 0x00FCFE04, 0xFF13FFFF, 0x20060018, textureArraySize};
    for (uint32_t id = 0; id < 6; ++id) constants.push_back({id, {values[id]}});
    for (const Kiln::EmbeddedShader& module : modules) {
        Kiln::SpirvSpecializer specializer;
        ASSERT_TRUE(specializer.parse(module.words, module.size));
        std::vector<uint8_t> words;
        ASSERT_TRUE(specializer.specialize(constants.data(), uint32_t(constants.size()), words, true));
        // The device takes the specialised module (the validation layer checks it).
        EXPECT_NE(device->createShader(words.data(), words.size(), "main", rhi::RenderShaderFormat::SPIRV), nullptr);
    }
}

}  // namespace
}  // namespace pipelines_raster_shader_draw_test
