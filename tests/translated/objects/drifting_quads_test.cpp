#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_records.h"

namespace objects_drifting_quads_test {

namespace {

namespace Level = DriftQuadLevel;
namespace Quad = DriftQuad;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint8_t kLevel = 11;
constexpr uint32_t kRow = 2;
constexpr int16_t kTexture = 0x77;

class DriftingQuadsTest : public qv::test::LevelObjectsTest {
protected:
    DriftingQuadsTest() {
        asset_size(kTexture, 1024);
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::write_u8(rdram(), Level::at(0) + Level::kLevel, 3);
        qv::write_u8(rdram(), Level::at(1) + Level::kLevel, 12);
        qv::write_u8(rdram(), Level::at(3) + Level::kLevel, kLevel);  // a later row of the same level
        row(4, 32, 16);
        // Heading-advance: heading 0 -x, 1024 +x, 2048 -z, 3072 +z, by the speed in level units.
        calls_.on("func_802CE65C", 4).effect([](uint8_t* r, GuestCpuContext* c) {
            const uint32_t heading = c->u32(qv::reg::a2);
            const int32_t step = 32 * c->s32(qv::reg::a3);
            const int32_t dx = heading == 0 ? -step : heading == 1024 ? step : 0;
            const int32_t dz = heading == 2048 ? -step : heading == 3072 ? step : 0;
            qv::write_s32(r, PointProbe::field(PointProbe::kStepX), c->s32(qv::reg::a0) + dx);
            qv::write_s32(r, PointProbe::field(PointProbe::kStepZ), c->s32(qv::reg::a1) + dz);
        });
    }
    void row(uint8_t count, uint8_t w, uint8_t h) {
        const uint32_t r = Level::at(kRow);
        qv::write_u8(rdram(), r + Level::kLevel, kLevel);
        const int16_t halves[][2] = {{Level::kXMin, -100},   {Level::kZMin, -50},     {Level::kXMax, 100},
                                     {Level::kZMax, 50},     {Level::kHeightMin, 10}, {Level::kHeightMax, 20},
                                     {Level::kSpeedMin, 5},  {Level::kSpeedMax, 9},   {Level::kTextureId, kTexture},
                                     {Level::kWidthMin, 20}, {Level::kWidthMax, 40},  {Level::kDepthMin, 10},
                                     {Level::kDepthMax, 30}};
        for (const auto& [field, value] : halves) qv::write_s16(rdram(), r + static_cast<uint32_t>(field), value);
        qv::write_u8(rdram(), r + Level::kQuadCount, count);
        qv::write_u8(rdram(), r + Level::kTextureWidth, w);
        qv::write_u8(rdram(), r + Level::kTextureHeight, h);
        qv::write_u8(rdram(), r + Level::kAlpha, 0x80);
    }
    void init(uint32_t level = kLevel) { qv::call_guest(rdram(), ctx(), func_802807D8, level); }
    uint32_t draw(uint32_t bank) {
        qv::call_guest(rdram(), ctx(), func_80280F34, kCursorWord, bank);
        return qv::read_u32(rdram(), kCursorWord);
    }
    // Quad j's speed, x, z, half sizes and heading.
    std::vector<int16_t> quad(uint32_t j) {
        std::vector<int16_t> q;
        for (uint32_t f : {Quad::kSpeed, Quad::kX, Quad::kZ, Quad::kHalfWidth, Quad::kHalfDepth, Quad::kHeading}) {
            q.push_back(qv::read_s16(rdram(), Quad::at(j) + f));
        }
        return q;
    }
    uint32_t vertices(uint32_t bank, uint32_t j) { return gDriftQuadVertices.address + 768 * bank + 64 * j; }
    Vertex corner(uint32_t bank, uint32_t j, uint32_t k) { return read_vertex(vertices(bank, j) + 16 * k); }
    static bool same_vertex(const Vertex& a, const Vertex& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.flag == b.flag && a.s == b.s && a.t == b.t &&
               a.rgba == b.rgba;
    }
    void place(uint32_t j, int16_t x, int16_t z, int16_t speed, int16_t heading) {
        qv::write_s16(rdram(), Quad::at(j) + Quad::kX, x);
        qv::write_s16(rdram(), Quad::at(j) + Quad::kZ, z);
        qv::write_s16(rdram(), Quad::at(j) + Quad::kSpeed, speed);
        qv::write_s16(rdram(), Quad::at(j) + Quad::kHeading, heading);
    }
};

TEST_F(DriftingQuadsTest, TheInitDrawsEachQuadsValuesInItsOrderAndWritesBothBanks) {
    row(2, 32, 16);
    calls_.on("func_8026A828", 2)
        .returns({10, 15, 0xFFFFFFEC, 31, 12, 7, 1024, 0xFFFFFF9D, 11, 49, 0xFFFFFFFB, 21, 5, 0});
    init(0x100 + kLevel);  // only the low byte is compared
    EXPECT_TRUE(same_calls(calls_.lines(),
                           {"func_802A0CC8(0x77, 0)", "func_8026A828(0xFFFFFF9C, 0x64)", "func_8026A828(0xA, 0x14)",
                            "func_8026A828(0xFFFFFFCE, 0x32)", "func_8026A828(0x14, 0x28)", "func_8026A828(0xA, 0x1E)",
                            "func_8026A828(5, 9)", "func_8026A828(0, 0xFFF)", "func_8026A828(0xFFFFFF9C, 0x64)",
                            "func_8026A828(0xA, 0x14)", "func_8026A828(0xFFFFFFCE, 0x32)", "func_8026A828(0x14, 0x28)",
                            "func_8026A828(0xA, 0x1E)", "func_8026A828(5, 9)", "func_8026A828(0, 0xFFF)"}));
    EXPECT_EQ(gDriftQuadRow.get(rdram()), kRow);
    EXPECT_EQ(gDriftQuadCount.get(rdram()), 2);
    EXPECT_EQ(gDriftQuadTexture.get(rdram()), kHeap);
    EXPECT_EQ(quad(0), (std::vector<int16_t>{7, 10, -20, 15, 6, 1024}));
    EXPECT_EQ(quad(1), (std::vector<int16_t>{5, -99, 49, -3, 10, 0}));  // -5 >> 1
    for (uint32_t bank = 0; bank < 2; ++bank) {
        SCOPED_TRACE(bank);
        EXPECT_TRUE(same_vertex(corner(bank, 0, 0), {-5, 15, -26, 0, 0, 0, 0}));
        EXPECT_TRUE(same_vertex(corner(bank, 0, 1), {25, 15, -26, 0, 1024, 0, 0}));
        EXPECT_TRUE(same_vertex(corner(bank, 0, 2), {25, 15, -14, 0, 1024, 512, 0}));
        EXPECT_TRUE(same_vertex(corner(bank, 0, 3), {-5, 15, -14, 0, 0, 512, 0}));
        EXPECT_TRUE(same_vertex(corner(bank, 1, 0), {-96, 11, 39, 0, 0, 0, 0}));
        EXPECT_TRUE(same_vertex(corner(bank, 1, 2), {-102, 11, 59, 0, 1024, 512, 0}));
    }
    EXPECT_EQ(qv::read_u32(rdram(), vertices(0, 2)), 0u);
}

TEST_F(DriftingQuadsTest, ALevelWithoutARowHasNoQuadsAndDrawsNothing) {
    gDriftQuadCount.set(rdram(), 5);
    init(4);
    EXPECT_EQ(gDriftQuadCount.get(rdram()), 0);
    EXPECT_EQ(gDriftQuadRow.get(rdram()), 4);
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_EQ(draw(0), kList);
    EXPECT_EQ(qv::read_u32(rdram(), kList), 0u);
}

TEST_F(DriftingQuadsTest, ATextureAlreadyInTheLevelIsFoundWhereItWasLoaded) {
    qv::call_guest(rdram(), ctx(), func_802A0CC8, uint32_t{kTexture}, 0u);
    asset_size(0x99, 0x300);
    qv::call_guest(rdram(), ctx(), func_802A0CC8, 0x99u, 0u);
    reset_random_seed(1);
    init();
    EXPECT_EQ(gDriftQuadTexture.get(rdram()), kHeap) << "not the heap top " << std::hex << gHeapTop.get(rdram());
    draw(0);
    EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 8 + 4), kHeap & 0x1FFFFFFF);
}

TEST_F(DriftingQuadsTest, MoreThanTwelveQuadsEndTheInitBeforeTheyReachTheVertexBanks) {
    row(13, 32, 16);
    EXPECT_EXIT(init(), testing::ExitedWithCode(71), qv::test::fatal_line("gDriftQuads", 0x8036DCE0));
    row(12, 32, 16);
    calls_.on("func_8026A828", 2).real();
    init();
    EXPECT_EQ(gDriftQuadCount.get(rdram()), 12);
    EXPECT_EQ(lines_with("func_8026A828").size(), 12u * 7);
}

TEST_F(DriftingQuadsTest, TheDrawMovesEachQuadWrapsItOntoTheOppositeEdgeAndRewritesOnlyItsBank) {
    reset_random_seed(5);
    init();
    // One quad toward each edge: -x, +x, -z, +z.
    place(0, -99, 0, 5, 0);
    place(1, 98, 10, 7, 1024);
    place(2, 30, -48, 5, 2048);
    place(3, -30, 49, 9, 3072);
    std::vector<Vertex> bank0;
    for (uint32_t j = 0; j < 4; ++j) {
        for (uint32_t k = 0; k < 4; ++k) bank0.push_back(corner(0, j, k));
    }
    calls_.clear();
    const uint32_t end = draw(1);
    EXPECT_TRUE(
        same_calls(lines_with("func_802CE65C"),
                   {"func_802CE65C(0xFFFFF3A0, 0, 0, 5)", "func_802CE65C(0xC40, 0x140, 0x400, 7)",
                    "func_802CE65C(0x3C0, 0xFFFFFA00, 0x800, 5)", "func_802CE65C(0xFFFFFC40, 0x620, 0xC00, 9)"}));
    EXPECT_EQ(quad(0)[1], 100) << "exactly x max";
    EXPECT_EQ(quad(1)[1], -100) << "exactly x min";
    EXPECT_EQ(quad(2)[2], 50);
    EXPECT_EQ(quad(3)[2], -50);
    const uint32_t texture = gDriftQuadTexture.get(rdram()) + 0x80000000;
    GfxRows expected = {{0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x00504340},
                        {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xBB000001, 0xFFFFFFFF},
                        {0xFC119623, 0xFF2FFFFF}, {0xFA000000, 0xFFFFFF80}, {0xFD700000, texture},
                        {0xF5700000, 0x07080000}, {0xE6000000, 0},          {0xF3000000, 0x071FF100},
                        {0xE7000000, 0},          {0xF5701000, 0x00080200}, {0xF2000000, 0x0007C03C}};
    for (uint32_t j = 0; j < 4; ++j) {
        expected = expected +
                   GfxRows{{0x04300040, 0x0036DD70 + 768 + 64 * j}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E}};
    }
    EXPECT_TRUE(same_f3d(kList, end, expected + GfxRows{{0xE7000000, 0}}));
    // Bank 1 has the new places; bank 0 keeps the old ones.
    const int16_t hw = quad(0)[3], hd = quad(0)[4];
    EXPECT_EQ(corner(1, 0, 0).x, 100 - hw);
    EXPECT_EQ(corner(1, 0, 2).z, hd);
    EXPECT_EQ(corner(1, 0, 2).y, corner(0, 0, 2).y) << "heights stay";
    for (uint32_t j = 0; j < 4; ++j) {
        for (uint32_t k = 0; k < 4; ++k) EXPECT_TRUE(same_vertex(corner(0, j, k), bank0[4 * j + k])) << j << " " << k;
    }
}

TEST_F(DriftingQuadsTest, TheLoadBlockCountsAtMost2048Texels) {
    struct Case {
        uint8_t w, h;
        uint32_t load, tile, size;
    };
    for (const Case& c :
         {Case{32, 16, 0x071FF100, 0xF5701000, 0x0007C03C}, Case{64, 64, 0x077FF080, 0xF5702000, 0x000FC0FC},
          Case{64, 32, 0x077FF080, 0xF5702000, 0x000FC07C}, Case{1, 2, 0x07001800, 0xF5700200, 0x00000004},
          Case{4, 4, 0x0700F800, 0xF5700200, 0x0000C00C}}) {
        row(1, c.w, c.h);
        init();
        draw(0);
        EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 11 + 4), c.load) << int{c.w} << " x " << int{c.h};
        EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 13), c.tile);
        EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 14 + 4), c.size);
        qv::write_u32(rdram(), kCursorWord, kList);
    }
}

}  // namespace

}  // namespace objects_drifting_quads_test
