#include "renderer/hle/rdp_command_handlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/guest/display_list_writer.h"
#include "renderer/hle/rdp.h"
#include "tests/support/rdp_fixture.h"

namespace Kiln {
namespace {

constexpr uint32_t kList = 0x3000;

// An s15.16 value's integer and fraction half-words, as the coefficient blocks hold them.
uint32_t integerHalf(double value) { return (static_cast<uint32_t>(static_cast<int32_t>(value * 65536.0)) >> 16); }
uint32_t fractionHalf(double value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 65536.0)) & 0xFFFF; }
uint32_t fixed16_16(double value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 65536.0)); }

// A coefficient block of 16 words: up to four values (base, x slope, edge slope).
struct Coefficients {
    double base, dx, de;
};
std::vector<uint32_t> coefficientBlock(const std::vector<Coefficients>& values) {
    std::vector<uint32_t> words(16, 0);
    const auto put = [&](uint32_t word, uint32_t half, uint32_t bits) {
        words[word + half / 2] |= bits << ((half & 1) != 0 ? 0 : 16);
    };
    for (uint32_t i = 0; i < values.size(); ++i) {
        const Coefficients& c = values[i];
        put(0, i, integerHalf(c.base));
        put(4, i, fractionHalf(c.base));
        put(2, i, integerHalf(c.dx));
        put(6, i, fractionHalf(c.dx));
        put(8, i, integerHalf(c.de));
        put(12, i, fractionHalf(c.de));
    }
    return words;
}

class RDPHandlers : public test::RDPFixture {
protected:
    RDPHandlers() {
        setupRDPCommands(hleTable, true);
        // The end of a high-level list, as the geometry microcodes define it.
        hleTable.handlers[0xB8] = [](State* s, CommandPointer& pointer) { s->popReturnAddress(pointer); };
        interpreter.hleGBI = &hleTable;
    }

    void list(uint32_t offset, std::initializer_list<std::pair<uint32_t, uint32_t>> commands) {
        qv::GfxCursor cursor(rdram(), qv::kGuestBase + offset);
        for (auto [w0, w1] : commands) cursor.push(w0, w1);
    }
    void words(uint32_t offset, const std::vector<uint32_t>& values) {
        for (uint32_t i = 0; i < values.size(); ++i) qv::write_u32(rdram(), qv::kGuestBase + offset + 4 * i, values[i]);
    }
    // Edge coefficients of a triangle from y 2 to 10 with its middle vertex at (30, 5).
    static std::vector<uint32_t> edgeBlock(uint32_t id) {
        const uint32_t levels = 2;
        const uint32_t tile = 1;
        return {(id << 24) | (levels << 19) | (tile << 16) | 40,  // YL 10.0
                (20u << 16) | 8,                                  // YM 5.0, YH 2.0
                fixed16_16(30.0), 0, fixed16_16(10.0), fixed16_16(0.5), 0, 0};
    }

    GBI hleTable;
};

TEST_F(RDPHandlers, BothIdSetsShareTheHandlers) {
    GBI raw;
    setupRDPCommands(raw, false);
    for (uint32_t id = 0x26; id <= 0x3F; ++id) {
        EXPECT_NE(raw.handlers[id], nullptr) << id;
        EXPECT_EQ(hleTable.handlers[0xC0 | id], raw.handlers[id]) << id;
    }
    // Texture rectangles read their operands differently in the two forms.
    EXPECT_NE(hleTable.handlers[0xE4], raw.handlers[0x24]);
    EXPECT_EQ(hleTable.handlers[0xE4], hleTable.handlers[0xE5]);
    for (uint32_t id = 0x08; id <= 0x0F; ++id) {
        EXPECT_NE(raw.handlers[id], nullptr);
        EXPECT_EQ(hleTable.handlers[id], nullptr);
    }
    EXPECT_NE(raw.handlers[0x00], nullptr);
    EXPECT_EQ(raw.handlers[0xE4], nullptr);  // nothing else is touched
}

TEST_F(RDPHandlers, AHighLevelTextureRectangleConsumesTheTwoCommandsAfterIt) {
    rdp().setFillColor(0x1234);
    // The operands ride in commands that would set the fill colour if run.
    list(kList, {{0xE4000000 | (64 << 12) | 32, 0x00000000},
                 {0xF7000000, (32u << 16) | 64},
                 {0xF7000000, (1024u << 16) | 1024},
                 {0xB8000000, 0}});
    interpreter.runHLE(kList);
    EXPECT_EQ(rdp().fillColor(), 0x1234u);
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.rect, FixedRect(0, 0, 64, 32));
    EXPECT_EQ(call.dsdx, 1024);
    const std::vector<float>& tc = workload().rdpTcFloats;
    ASSERT_EQ(tc.size(), 12u);
    EXPECT_FLOAT_EQ(tc[0], 1.0f);
    EXPECT_FLOAT_EQ(tc[1], 2.0f);
    EXPECT_FLOAT_EQ(tc[6], 17.0f);
    EXPECT_FLOAT_EQ(tc[7], 10.0f);
}

TEST_F(RDPHandlers, ARawTextureRectangleCarriesItsOperandsInItself) {
    list(kList, {{0x25000000 | (64 << 12) | 32, 0x00000000}, {(32u << 16) | 64, (1024u << 16) | 1024}});
    interpreter.runRDP(kList, kList, kList + 16);
    const std::vector<float>& tc = workload().rdpTcFloats;
    ASSERT_EQ(tc.size(), 12u);
    EXPECT_FLOAT_EQ(tc[2], 1.0f);  // flipped: the second vertex keeps s
    EXPECT_FLOAT_EQ(tc[3], 18.0f);
}

TEST_F(RDPHandlers, AnInvertedFillRectangleDrawsNothing) {
    list(kList, {{0x36000000 | (10 << 12) | 10, (20u << 12) | 20}, {0x36000000 | (20 << 12) | 10, (10u << 12) | 20}});
    interpreter.runRDP(kList, kList, kList + 16);
    EXPECT_EQ(workload().framebufferPairCount, 0u);
    EXPECT_TRUE(workload().rdpPosFloats.empty());
}

TEST_F(RDPHandlers, KeyCommandsIgnoreTheirWidths) {
    for (uint32_t width : {0u, 0xFFFu}) {
        SCOPED_TRACE(width);
        list(kList, {{0x2A000000 | (width << 12) | width, 0x33669900 | 0xCC},
                     {0x2B000000, (width << 16) | 0xFF66}});
        interpreter.runRDP(kList, kList, kList + 16);
        EXPECT_FLOAT_EQ(rdp().keyCenter[0], 1.0f);
        EXPECT_FLOAT_EQ(rdp().keyScale[0], 0x66 / 255.0f);
        EXPECT_FLOAT_EQ(rdp().keyCenter[1], 0x33 / 255.0f);
        EXPECT_FLOAT_EQ(rdp().keyScale[1], 0x66 / 255.0f);
        EXPECT_FLOAT_EQ(rdp().keyCenter[2], 0x99 / 255.0f);
        EXPECT_FLOAT_EQ(rdp().keyScale[2], 0xCC / 255.0f);
    }
}

TEST_F(RDPHandlers, SetterCommandsDecodeTheirFields) {
    list(kList, {{0xF5000000 | (2 << 21) | (1 << 19) | (4 << 9) | 0x100, (5u << 24) | (3u << 20) | (2u << 18) |
                                                                             (5u << 14) | (1u << 10) | (1u << 8) |
                                                                             (6u << 4) | 2},
                 {0xF2000000 | (4 << 12) | 8, (5u << 24) | (60u << 12) | 124},
                 {0xFD000000 | (2 << 21) | (1 << 19) | 63, 0x80123456},
                 {0xFF000000 | (0 << 21) | (2 << 19) | 319, 0x80200000},
                 {0xEF000000 | 0x00102C00, 0x00504240},
                 {0xFA000000 | (17 << 8) | 64, 0x80402010},
                 {0xED000000 | (8 << 12) | 4, (2u << 24) | (1276u << 12) | 956},
                 {0xEC000000 | (0x1FF << 13) | (0x0AA << 4) | 0xA, (0x15u << 27) | (0x0Fu << 18) | (0x100u << 9) | 7},
                 {0xB8000000, 0}});
    interpreter.runHLE(kList);
    const TileDescriptor& tile = rdp().tiles[5];
    EXPECT_EQ(tile.fmt, 2);
    EXPECT_EQ(tile.siz, 1);
    EXPECT_EQ(tile.line, 4);
    EXPECT_EQ(tile.tmem, 0x100);
    EXPECT_EQ(tile.palette, 3);
    EXPECT_EQ(tile.cmt, 2);
    EXPECT_EQ(tile.maskt, 5);
    EXPECT_EQ(tile.shiftt, 1);
    EXPECT_EQ(tile.cms, 1);
    EXPECT_EQ(tile.masks, 6);
    EXPECT_EQ(tile.shifts, 2);
    EXPECT_EQ(tile.uls, 4);
    EXPECT_EQ(tile.ult, 8);
    EXPECT_EQ(tile.lrs, 60);
    EXPECT_EQ(tile.lrt, 124);
    EXPECT_EQ(rdp().textureImage, (TextureImage{0x123456, 2, 1, 64}));
    EXPECT_EQ(rdp().colorImage.address, 0x200000u);
    EXPECT_EQ(rdp().colorImage.width, 320);
    EXPECT_EQ(rdp().otherMode.H, 0x00102C00u);
    EXPECT_EQ(rdp().otherMode.L, 0x00504240u);
    EXPECT_FLOAT_EQ(rdp().primLOD()[0], 0.25f);
    EXPECT_FLOAT_EQ(rdp().primLOD()[1], 17 / 32.0f);
    EXPECT_FLOAT_EQ(rdp().primColor()[0], 0x80 / 255.0f);
    EXPECT_EQ(rdp().scissor(), FixedRect(8, 4, 1276, 956));
    EXPECT_EQ(rdp().scissorMode(), 2);
    EXPECT_EQ(rdp().convertK, (std::array<int32_t, 6>{0x1FF, 0x0AA, (0xA << 5) | 0x15, 0x0F, 0x100, 7}));
}

TEST_F(RDPHandlers, AnEdgeOnlyTriangleHasNoColourDepthOrPerspective) {
    words(kList, edgeBlock(0x08));
    interpreter.runRDP(kList, kList, kList + 32);
    EXPECT_EQ(rdp().triPositions, (std::vector<float>{10, 2, 0, 1, 14, 10, 0, 1, 30, 5, 0, 1}));
    EXPECT_EQ(rdp().triColors, std::vector<float>(12, 0.0f));
    EXPECT_EQ(rdp().triTexcoords, std::vector<float>(6, 0.0f));
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.triangleCount, 1u);
    EXPECT_EQ(call.textureTile, 1);
    EXPECT_EQ(call.textureLevels, 3);
    EXPECT_EQ(workload().rdpPosFloats, rdp().triPositions);
}

TEST_F(RDPHandlers, AFullTriangleMatchesItsCoefficientsWorkedByHand) {
    // Vertex offsets along the major edge: 0, 8 and 3 rows; the third vertex
    // lies 18.5 pixels across from it.
    std::vector<uint32_t> command = edgeBlock(0x0F);
    const std::vector<uint32_t> shade = coefficientBlock({{100, 2, 1.5}, {50, 0, 0}, {0, 0, 0}, {255, 0, 0}});
    const std::vector<uint32_t> texture = coefficientBlock({{64, 1, 2}, {32, 0, 0.5}, {2, 0, 0}});
    const std::vector<uint32_t> depth = {0x40000000, 0x00200000, 0x00800000, 0x7FFFFFFF};  // 0.5, 2^-10, 2^-8
    command.insert(command.end(), shade.begin(), shade.end());
    command.insert(command.end(), texture.begin(), texture.end());
    command.insert(command.end(), depth.begin(), depth.end());
    ASSERT_EQ(command.size(), 44u);
    words(kList, command);

    struct Case {
        const char* name;
        uint32_t otherModeH;
        std::vector<float> texcoords;
        float w;
    };
    const Case cases[] = {
        {"perspective", 1u << 19, {32768, 16384, 40960, 18432, 45312, 17152}, 32768000.0f},
        {"affine", 0, {4, 2, 5, 2.25f, 5.53125f, 2.09375f}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rdp().setOtherMode(c.otherModeH, 0);
        interpreter.runRDP(kList, kList, kList + 176);
        const std::vector<float> z = {0.5f, 0.53125f, 0.52978515625f};
        for (uint32_t v = 0; v < 3; ++v) {
            EXPECT_FLOAT_EQ(rdp().triPositions[4 * v + 2], z[v]) << v;
            EXPECT_FLOAT_EQ(rdp().triPositions[4 * v + 3], c.w) << v;
            EXPECT_FLOAT_EQ(rdp().triTexcoords[2 * v], c.texcoords[2 * v]) << v;
            EXPECT_FLOAT_EQ(rdp().triTexcoords[2 * v + 1], c.texcoords[2 * v + 1]) << v;
        }
        const std::vector<float> red = {100 / 255.0f, 112 / 255.0f, 141.5f / 255.0f};
        for (uint32_t v = 0; v < 3; ++v) {
            EXPECT_FLOAT_EQ(rdp().triColors[4 * v], red[v]) << v;
            EXPECT_FLOAT_EQ(rdp().triColors[4 * v + 1], 50 / 255.0f) << v;
            EXPECT_FLOAT_EQ(rdp().triColors[4 * v + 2], 0.0f) << v;
            EXPECT_FLOAT_EQ(rdp().triColors[4 * v + 3], 1.0f) << v;
        }
    }
}

TEST_F(RDPHandlers, ATriangleCutAcrossTwoListsIsDecodedOnce) {
    std::vector<uint32_t> command = edgeBlock(0x0F);
    command.resize(44, 0);
    words(kList, command);
    interpreter.runRDP(kList, kList, kList + 96);
    EXPECT_TRUE(workload().rdpPosFloats.empty());
    interpreter.runRDP(kList + 96, kList + 96, kList + 176);
    EXPECT_EQ(workload().rdpPosFloats.size(), 12u);
    EXPECT_EQ(rdp().triPositions, (std::vector<float>{10, 2, 0, 1, 14, 10, 0, 1, 30, 5, 0, 1}));
    EXPECT_EQ(lastDrawCall().triangleCount, 1u);
}

}  // namespace
}  // namespace Kiln
