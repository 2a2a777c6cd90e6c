#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Kind = BurstKind;
namespace Particle = BurstParticle;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kDrawCursorWord = 0x80480000;
constexpr uint32_t kDrawList = 0x80481000;
constexpr uint32_t kDrawKind = 0x80410000;
constexpr uint32_t kDrawAppear = 0x80410080, kDrawLoop = 0x80410090, kDrawVanish = 0x804100A0;
constexpr uint32_t kDrawTexBase = 0x80420000;
constexpr uint32_t kDrawSortList = 0x80430000;

// The render state for an RGBA kind; the combiner row is the fifth.
const GfxRows kRenderStateRgba = {{0xE7000000, 0},          {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000205},
                                  {0xB900031D, 0x00504A50}, {0xFC121824, 0xFF33FFFF}, {0xBB000001, 0xFFFFFFFF}};

class ParticleBurstDrawTest : public qv::test::LevelObjectsTest {
protected:
    ParticleBurstDrawTest() {
        gBurstKind.set(rdram(), kDrawKind);
        seed_words(kDrawKind, {kDrawAppear, kDrawLoop, kDrawVanish, 20});
        set_texture(16, 16, 2, 0);  // 16 x 16 RGBA 16-bit: 512 bytes a texture
        seed_halves(kDrawAppear, {2, 11, 12});
        seed_halves(kDrawLoop, {3, 21, 22, 23});
        seed_halves(kDrawVanish, {1, 31});
        gBurstTexBase.set(rdram(), kDrawTexBase);
        gBurstTexSize.set(rdram(), 512);
        gBurstActive.set(rdram(), 1);
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), 0x8030DA00, static_cast<float>(3.141592653589793 / 180.0));  // degrees to radians
        qv::write_u32(rdram(), kDrawCursorWord, kDrawList);
        // Conversion constants: the tilt's 1/65536 turn to degrees, the heading's 1/4096 turn too.
        qv::write_f64(rdram(), 0x8030CBB0, 360.0);
        qv::write_f64(rdram(), 0x8030CBB8, 4096.0);
        qv::write_f64(rdram(), 0x8030CBC0, 360.0);
        for (const char* name : {"guTranslateF", "guMtxCatF"})
            calls_.on(name, std::string(name) == "guMtxCatF" ? 3 : 4).real();
        calls_.on("guRotateF", 5).real();
        calls_.on("guMtxF2L", 2).real();
        calls_.on("func_802AD7D4", 1).returns(0x800);
    }
    void set_texture(uint8_t w, uint8_t h, uint8_t size, uint8_t format) {
        seed_bytes(kDrawKind + Kind::kTextureWidth, {w, h});
        qv::write_u8(rdram(), kDrawKind + Kind::kFormat, format);
        qv::write_u8(rdram(), kDrawKind + Kind::kTexelSize, size);
    }
    // A live particle at (x, y, z) showing frame `frame` of its phase.
    void live(uint32_t k, uint8_t phase, int16_t frame, int32_t x = 320, int32_t y = 64, int32_t z = -320) {
        const uint32_t p = Particle::at(k);
        qv::write_u8(rdram(), p + Particle::kActive, 1);
        seed_words(p + Particle::kX, {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)});
        qv::write_u8(rdram(), p + Particle::kPhase, phase);
        qv::write_s16(rdram(), p + Particle::kAnimFrame, frame);
    }
    uint32_t draw(uint32_t bank = 0) {
        qv::call_guest_indirect(rdram(), ctx(), 0x80288DF0, kDrawCursorWord, bank);
        return qv::read_u32(rdram(), kDrawCursorWord);
    }
    // The commands of one particle: its matrix in the bank, the quad, two triangles, the pop.
    static GfxRows particle_rows(uint32_t bank, uint32_t k) {
        return {{0x01040040, (0x8036F278 + 3200 * bank + 64 * k) & 0x1FFFFFFF},
                {0x04300040, 0x002FDA80},
                {0xBF000000, 0x00000A14},
                {0xBF000000, 0x0000141E},
                {0xBD000000, 0}};
    }
    // The 16 x 16 RGBA 16-bit load of the texture at physical address `t`.
    static GfxRows rgba16_load(uint32_t t) {
        return {{0xE7000000, 0},          {0xFD100000, t | 0x80000000}, {0xF5100000, 0x07080200},
                {0xE6000000, 0},          {0xF3000000, 0x070FF200},     {0xE7000000, 0},
                {0xF5100800, 0x00080200}, {0xF2000000, 0x0003C03C}};
    }
    int loads() const { return static_cast<int>(lines_with("func_802A1040").size()); }
};

TEST_F(ParticleBurstDrawTest, NoBurstWritesNothing) {
    gBurstActive.set(rdram(), 0);
    live(0, 1, 1);
    EXPECT_EQ(draw(), kDrawList);
    EXPECT_TRUE(calls_.lines().empty());
}

TEST_F(ParticleBurstDrawTest, ABurstWithoutParticlesWritesTheRenderStateOnly) {
    EXPECT_TRUE(same_f3d(kDrawList, draw(), kRenderStateRgba));
    // The render state on its own entry, after what the draw wrote.
    const uint32_t after = qv::read_u32(rdram(), kDrawCursorWord);
    qv::call_guest_indirect(rdram(), ctx(), 0x80289EF4, kDrawCursorWord);
    EXPECT_TRUE(same_f3d(after, qv::read_u32(rdram(), kDrawCursorWord), kRenderStateRgba));
}

TEST_F(ParticleBurstDrawTest, TheCombinerFollowsTheImageFormat) {
    struct Case {
        uint8_t format;
        GfxRows combiner;
    };
    const Case cases[] = {{0, {{0xFC121824, 0xFF33FFFF}}},
                          {3, {{0xFC121824, 0xFF33FFFF}}},
                          {4, {{0xFC127E24, 0xFFFFF9FC}}},
                          {1, {}},
                          {2, {}},
                          {7, {}}};
    for (const Case& c : cases) {
        qv::write_u8(rdram(), kDrawKind + Kind::kFormat, c.format);
        qv::write_u32(rdram(), kDrawCursorWord, kDrawList);
        const GfxRows head(kRenderStateRgba.begin(), kRenderStateRgba.begin() + 4);
        EXPECT_TRUE(same_f3d(kDrawList, draw(), head + c.combiner + GfxRows{{0xBB000001, 0xFFFFFFFF}}))
            << int(c.format);
    }
}

TEST_F(ParticleBurstDrawTest, TenParticlesOnOneTextureLoadItOnceAndDrawTenGroups) {
    for (uint32_t k = 0; k < 10; ++k) live(k + 5, 1, 2);  // loop frame 2: asset 22
    const uint32_t end = draw(1);
    // Equal words never move in the sort: the ten keep their slot order.
    GfxRows expected = kRenderStateRgba + rgba16_load(0x00420000);
    for (uint32_t slot = 5; slot < 15; ++slot) expected = expected + particle_rows(1, slot);
    EXPECT_TRUE(same_f3d(kDrawList, end, expected));
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(lines_with("func_802A1040"), Lines{"func_802A1040(0x16, 0x80420000, 0)"});
    EXPECT_EQ(gBurstTexCount.get(rdram()), 1);
}

TEST_F(ParticleBurstDrawTest, TheLowerTextureAddressIsDrawnFirst) {
    std::map<int16_t, uint32_t> textures = {{11, 0x1000}, {21, 0x0800}};
    calls_.on("func_8028A0A0", 1).effect([&](uint8_t*, GuestCpuContext* ctx) {
        ctx->set_u32(qv::reg::v0, textures[static_cast<int16_t>(ctx->u32(qv::reg::a0))]);
    });
    live(3, 0, 1);  // appear frame 1: asset 11
    live(7, 1, 1);  // loop frame 1: asset 21
    const uint32_t end = draw();
    EXPECT_TRUE(same_f3d(
        kDrawList, end,
        kRenderStateRgba + rgba16_load(0x0800) + particle_rows(0, 7) + rgba16_load(0x1000) + particle_rows(0, 3)));
    EXPECT_EQ(lines_with("func_8028A0A0"), (Lines{"func_8028A0A0(0xB)", "func_8028A0A0(0x15)"}));
}

TEST_F(ParticleBurstDrawTest, EachTexelSizeLoadsItsOwnWords) {
    struct Case {
        const char* name;
        uint8_t w, h, size, format;
        GfxRows load;  // image, load tile, load sync, load block, pipe sync, render tile, tile size
    };
    const uint32_t i = 0x80420000;
    const Case cases[] = {
        {"4-bit I 32 x 16",
         32,
         16,
         0,
         4,
         {{0xFD900000, i},
          {0xF5900000, 0x07080200},
          {0xE6000000, 0},
          {0xF3000000, 0x0707F400},
          {0xE7000000, 0},
          {0xF5800400, 0x00080200},
          {0xF2000000, 0x0007C03C}}},
        {"8-bit IA 16 x 16",
         16,
         16,
         1,
         3,
         {{0xFD700000, i},
          {0xF5700000, 0x07080200},
          {0xE6000000, 0},
          {0xF3000000, 0x0707F400},
          {0xE7000000, 0},
          {0xF5680400, 0x00080200},
          {0xF2000000, 0x0003C03C}}},
        {"8-bit 4 wide: one word a line",
         4,
         8,
         1,
         0,
         {{0xFD100000, i},
          {0xF5100000, 0x07080200},
          {0xE6000000, 0},
          {0xF3000000, 0x0700F800},
          {0xE7000000, 0},
          {0xF5080200, 0x00080200},
          {0xF2000000, 0x0000C01C}}},
        {"16-bit 64 x 64: the block capped",
         64,
         64,
         2,
         0,
         {{0xFD100000, i},
          {0xF5100000, 0x07080200},
          {0xE6000000, 0},
          {0xF3000000, 0x077FF080},
          {0xE7000000, 0},
          {0xF5102000, 0x00080200},
          {0xF2000000, 0x000FC0FC}}},
        {"32-bit 8 x 8",
         8,
         8,
         3,
         0,
         {{0xFD180000, i},
          {0xF5180000, 0x07080200},
          {0xE6000000, 0},
          {0xF3000000, 0x0703F200},
          {0xE7000000, 0},
          {0xF5180400, 0x00080200},
          {0xF2000000, 0x0001C01C}}},
    };
    for (const Case& c : cases) {
        set_texture(c.w, c.h, c.size, c.format);
        gBurstTexCount.set(rdram(), 0);
        qv::write_u32(rdram(), kDrawCursorWord, kDrawList);
        live(0, 3, 1);
        const uint32_t end = draw();
        const GfxRows rows = qv::test::guest_list(rdram(), kDrawList + 8 * 7, 7);
        EXPECT_EQ(end, kDrawList + 8 * (5 + (c.format == 1 || c.format == 2 ? 0 : 1) + 1 + 7 + 5)) << c.name;
        for (size_t r = 0; r < 7; ++r) {
            EXPECT_EQ(rows[r].w0, c.load[r].w0) << c.name << " row " << r;
            EXPECT_EQ(rows[r].w1, c.load[r].w1) << c.name << " row " << r;
        }
    }
}

TEST_F(ParticleBurstDrawTest, TheTiltFacesTheCameraHeight) {
    struct Case {
        const char* name;
        int32_t camera_y, y;
        uint32_t distance;      // what the distance routine returns
        uint32_t ratio;         // |q| handed to the angle routine
        uint32_t tilt_degrees;  // the f32 bits of the rotation about x
    };
    // The angle routine answers 0x800 (1/32 turn): 11.25 degrees, negated above the particle.
    const Case cases[] = {
        {"camera above: q > 0", 80, 64, 8, 0x20000, 0xC1340000},
        {"camera below: q < 0", 48, 64, 8, 0x20000, 0x41340000},
        {"at the camera: d taken as 1", 66, 64, 0, 0x20000, 0xC1340000},
        {"level: q = 0 is not negated", 64, 64, 8, 0, 0x41340000},
    };
    for (const Case& c : cases) {
        calls_.clear();
        qv::write_u32(rdram(), kDrawCursorWord, kDrawList);
        const uint32_t distance = c.distance;
        calls_.on("func_8026A6F0", 6).effect([distance](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_u32(qv::reg::v0, distance);
        });
        seed_words(gCameraEye.address,
                   {320u << 11, static_cast<uint32_t>(c.camera_y) << 11, static_cast<uint32_t>(-320 * 2048)});
        live(2, 1, 3, 320, c.y, -320);
        draw();
        EXPECT_EQ(lines_with("func_8026A6F0"),
                  Lines{qv::test::call_line("func_8026A6F0",
                                            {320, static_cast<uint32_t>(c.camera_y), static_cast<uint32_t>(-320), 320,
                                             static_cast<uint32_t>(c.y), static_cast<uint32_t>(-320)})})
            << c.name;
        EXPECT_EQ(lines_with("func_802AD7D4"), Lines{qv::test::call_line("func_802AD7D4", {c.ratio})}) << c.name;
        EXPECT_EQ(lines_with("guRotateF")[0],
                  qv::test::call_line("guRotateF", {0x807EFF80, c.tilt_degrees, 0x3F800000, 0, 0}))
            << c.name;
    }
}

TEST_F(ParticleBurstDrawTest, TheMatrixTurnsToTheCameraHeadingAndMovesToTheParticle) {
    gCameraHeading.set(rdram(), 1024);  // a quarter turn: 90 degrees about y
    calls_.on("func_802AD7D4", 1).returns(0);
    live(4, 1, 1, 3200, 64, -1600);
    draw(1);
    const Lines golden = {"func_802A1040(0x15, 0x80420000, 0)",
                          "osVirtualToPhysical(0x80420000)",
                          "func_8026A6F0(0, 0, 0, 0xC80, 0x40, 0xFFFFF9C0)",
                          "func_802AD7D4(0x494)",  // |(-64 << 16) / 3578|
                          "guRotateF(0x807EFF80, 0, 0x3F800000, 0, 0)",
                          "guRotateF(0x807EFFC0, 0x42B40000, 0, 0x3F800000, 0)",
                          "guMtxCatF(0x807EFF80, 0x807EFFC0, 0x807EFF80)",
                          "guTranslateF(0x807EFFC0, 0x42C80000, 0x40000000, 0xC2480000)",
                          "guMtxCatF(0x807EFF80, 0x807EFFC0, 0x807EFF80)",
                          "guMtxF2L(0x807EFF80, 0x8036FFF8)",
                          "osVirtualToPhysical(0x8036FFF8)",
                          "osVirtualToPhysical(0x802FDA80)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    // Rotation about y by 90 degrees, then the move to (100, 2, -50).
    const uint32_t m = 0x8036F278 + 3200 + 64 * 4;
    std::vector<float> got;
    for (uint32_t e = 0; e < 16; ++e) {
        got.push_back(static_cast<float>(static_cast<int16_t>(qv::read_u16(rdram(), m + 2 * e))) +
                      static_cast<float>(qv::read_u16(rdram(), m + 32 + 2 * e)) / 65536.0f);
    }
    const float expected[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 2, -50, 1};
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(got[e], expected[e], 2.0f / 65536) << e;
}

TEST_F(ParticleBurstDrawTest, ATextureOfTwoPhasesIsFetchedOncePerBurst) {
    seed_halves(kDrawLoop, {3, 11, 22, 23});  // the loop's first frame shows the appear's asset 11
    live(0, 0, 1);
    live(1, 1, 1);
    draw();
    EXPECT_EQ(loads(), 1);
    qv::write_u32(rdram(), kDrawCursorWord, kDrawList);
    draw();
    EXPECT_EQ(loads(), 1);
    // A new burst empties the cache; the next draw loads the texture again.
    seed_words(0x802C4A20, {kDrawKind});
    gBurstActive.set(rdram(), 0);
    qv::set_guest_args(rdram(), ctx(), 0u, 0, 0, 0, 0);
    func_80288284(rdram(), ctx());
    ASSERT_EQ(qv::result_u32(ctx()), 1u);
    qv::write_u32(rdram(), kDrawCursorWord, kDrawList);
    draw();
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(lines_with("func_802A1040"),
              (Lines{"func_802A1040(0xB, 0x80420000, 0)", "func_802A1040(0xB, 0x80420000, 0)"}));
}

TEST_F(ParticleBurstDrawTest, TheFetchFindsAnEntryOrAppendsOne) {
    auto fetch = [&](int16_t asset) {
        qv::call_guest_indirect(rdram(), ctx(), 0x8028A0A0, asset);
        return qv::result_u32(ctx());
    };
    EXPECT_EQ(fetch(40), 0x00420000u);
    EXPECT_EQ(fetch(-3), 0x00420200u);
    EXPECT_EQ(fetch(40), 0x00420000u);
    EXPECT_EQ(fetch(-3), 0x00420200u);
    EXPECT_EQ(gBurstTexCount.get(rdram()), 2);
    EXPECT_EQ(qv::read_s16(rdram(), gBurstTexIds.at(1)), -3);
    EXPECT_EQ(lines_with("func_802A1040"),
              (Lines{"func_802A1040(0x28, 0x80420000, 0)", "func_802A1040(0xFFFFFFFD, 0x80420200, 0)"}));
}

TEST_F(ParticleBurstDrawTest, TheCacheEndsTheProgramBeforeItOverrunsEitherBound) {
    struct Case {
        const char* name;
        int32_t size;
        int16_t fits;  // entries that fit: the tighter of 12 ids and 0x1400 bytes
    };
    for (const Case& c :
         {Case{"twelve ids", 0x100, 12}, Case{"the block's bytes", 0x600, 3}, Case{"exactly full", 0x1400, 1}}) {
        gBurstTexCount.set(rdram(), 0);
        gBurstTexSize.set(rdram(), c.size);
        for (int16_t n = 0; n < c.fits; ++n) qv::call_guest(rdram(), ctx(), func_8028A0A0, n);
        EXPECT_EQ(gBurstTexCount.get(rdram()), c.fits) << c.name;
        qv::call_guest(rdram(), ctx(), func_8028A0A0, 0);  // a listed asset still comes from the cache
        EXPECT_EXIT(qv::call_guest(rdram(), ctx(), func_8028A0A0, 99), testing::ExitedWithCode(71),
                    qv::test::fatal_line("gBurstTexIds", 0x80370B98))
            << c.name;
    }
}

TEST_F(ParticleBurstDrawTest, AFourBitTextureNarrowerThanSixteenEndsInTheDivisionTrap) {
    set_texture(8, 8, 0, 4);
    live(0, 1, 1);
    EXPECT_EXIT(draw(), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x80288DF0));
}

TEST_F(ParticleBurstDrawTest, TheSortOrdersBySignedTextureWordWithEveryGap) {
    for (const int32_t n : {0, 1, 8, 9, 35, 36, 50}) {
        std::vector<std::pair<int32_t, uint8_t>> entries;
        for (int32_t i = 0; i < n; ++i) {
            // Words spread over both signs with repeats; the slot byte rides along.
            const int32_t word = static_cast<int32_t>((static_cast<uint32_t>(i) * 0x9E3779B1u) >> 3) % 7 * 0x12345 -
                                 (i % 3 == 0 ? 0x40000000 : 0);
            entries.emplace_back(word, static_cast<uint8_t>(i));
            qv::write_u32(rdram(), kDrawSortList + 8 * static_cast<uint32_t>(i), static_cast<uint32_t>(i) << 24);
            qv::write_s32(rdram(), kDrawSortList + 8 * static_cast<uint32_t>(i) + 4, word);
        }
        qv::call_guest_indirect(rdram(), ctx(), 0x8028A1D0, kDrawSortList, n);
        std::vector<std::pair<int32_t, uint8_t>> got;
        for (int32_t i = 0; i < n; ++i) {
            got.emplace_back(qv::read_s32(rdram(), kDrawSortList + 8 * static_cast<uint32_t>(i) + 4),
                             qv::read_u8(rdram(), kDrawSortList + 8 * static_cast<uint32_t>(i)));
        }
        for (int32_t i = 1; i < n; ++i) EXPECT_LE(got[i - 1].first, got[i].first) << n << " at " << i;
        std::sort(entries.begin(), entries.end());
        std::vector<std::pair<int32_t, uint8_t>> got_sorted = got;
        std::sort(got_sorted.begin(), got_sorted.end());
        EXPECT_EQ(got_sorted, entries) << n;  // the same entries, each slot with its own word
    }
}

}  // namespace
