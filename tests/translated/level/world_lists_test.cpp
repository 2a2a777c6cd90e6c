#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_list_level.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using qv::test::fatal_line;
using qv::test::WorldListLevel;
using Commands = WorldListLevel::Commands;
using Words = std::vector<uint32_t>;
namespace reg = qv::reg;

constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kOutputs[5] = {0x80300000, 0x80304000, 0x80308000, 0x8030C000, 0x80310000};
constexpr uint32_t kEnd = 0xB8000000;

// A material's set-up: two texture images and the primitive colour the cross-fade patches.
Commands setup(uint32_t material) {
    return {{0xE7000000, 0},
            {0xFD100000, 0x00100000 + material * 0x1000},
            {0xFD100000, 0x00200000 + material * 0x1000},
            {0xFA000080, 0xFFFFFFFF}};
}
Commands geometry(uint32_t id) { return {{0x04300040, 0x00500000 + id}, {0xBF000000, id}}; }
const Commands kPrologue = {{0xE7000000, 0}, {0xB7000000, 0x00002000}};

Words join(std::initializer_list<Commands> parts) {
    Words out;
    for (const Commands& part : parts) {
        const Words w = WorldListLevel::words(part);
        out.insert(out.end(), w.begin(), w.end());
    }
    out.push_back(kEnd);
    out.push_back(0);
    return out;
}

class WorldListsTest : public qv::test::GuestTest {
protected:
    WorldListsTest() : level(rdram(), kBlock) {
        gLevelData.set(rdram(), kBlock);
        level.prologue(kPrologue);
    }

    void visible(std::initializer_list<int16_t> cells) {
        uint32_t i = 0;
        for (int16_t cell : cells) qv::write_s16(rdram(), gVisibleCells.at(i++), cell);
        qv::write_s16(rdram(), gVisibleCells.at(i), -1);
    }

    void build() {
        level.finish();
        qv::GuestStackFrame frame(rdram(), ctx(), 0x18);
        qv::write_u32(rdram(), frame.at(16), kOutputs[4]);
        qv::set_guest_args(rdram(), ctx(), kOutputs[0], kOutputs[1], kOutputs[2], kOutputs[3]);
        func_802A4CDC(rdram(), ctx());
    }

    // The list at output k up to and including its end command.
    Words list(uint32_t k) {
        Words out;
        for (uint32_t a = kOutputs[k];; a += 8) {
            out.push_back(qv::read_u32(rdram(), a));
            out.push_back(qv::read_u32(rdram(), a + 4));
            if (out[out.size() - 2] == kEnd) return out;
        }
    }

    WorldListLevel level;
};

TEST_F(WorldListsTest, ALayerOfInvisibleCellsHoldsThePrologueAndTheEnd) {
    level.cell_chunk(0, 1, 3, setup(1), geometry(1));
    level.span_chunk(0, 2, {4, 6}, setup(2), geometry(2));
    visible({0, 5, 7});
    build();
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(list(k), join({kPrologue})) << "layer " << k;
}

TEST_F(WorldListsTest, EachMaterialIsSetUpOncePerLayer) {
    level.cell_chunk(0, 1, 2, setup(1), geometry(10));
    level.cell_chunk(0, 1, 3, setup(1), geometry(11));
    level.cell_chunk(0, 1, 4, setup(1), geometry(12));  // not visible
    level.cell_chunk(0, 3, 4, setup(3), geometry(13));  // not visible
    level.cell_chunk(0, 3, 5, setup(3), geometry(14));
    level.cell_chunk(2, 1, 5, setup(1), geometry(15));  // another layer sets it up again
    visible({2, 3, 5});
    build();
    EXPECT_EQ(list(0), join({kPrologue, setup(1), geometry(10), geometry(11), setup(3), geometry(14)}));
    EXPECT_EQ(list(1), join({kPrologue}));
    EXPECT_EQ(list(2), join({kPrologue, setup(1), geometry(15)}));
}

TEST_F(WorldListsTest, SpanChunksFollowTheirMaterialsCellChunksOrComeAfterAllOfThem) {
    level.cell_chunk(0, 1, 2, setup(1), geometry(10));
    level.cell_chunk(0, 4, 9, setup(4), geometry(11));
    level.span_chunk(0, 1, {6, 7}, setup(1), geometry(20));   // visible through 7
    level.span_chunk(0, 1, {1, 3}, setup(1), geometry(21));   // not visible
    level.span_chunk(0, 2, {0, 8}, setup(2), geometry(22));   // no cell chunk of material 2
    level.span_chunk(0, 2, {5, 8, 12}, setup(2), geometry(23));
    level.span_chunk(0, 3, {1, 12}, setup(3), geometry(24));
    level.span_chunk(0, 4, {9}, setup(4), geometry(25));
    visible({2, 7, 8, 9, 12});
    build();
    EXPECT_EQ(list(0), join({kPrologue, setup(1), geometry(10), geometry(20), setup(4), geometry(11), geometry(25),
                             setup(2), geometry(22), geometry(23), setup(3), geometry(24)}));
}

TEST_F(WorldListsTest, TheAlwaysDrawnListCallsEachSubListOnce) {
    const uint32_t first = level.always_drawn({{0xE7000000, 0}, {kEnd, 0}});
    const uint32_t second = level.always_drawn({{0x06000000, 0x01000010}, {0xB7000000, 4}, {kEnd, 0}});
    build();
    EXPECT_EQ(list(4), (Words{0x06000000, first & 0x1FFFFFFF, 0x06000000, second & 0x1FFFFFFF, kEnd, 0}));
}

TEST_F(WorldListsTest, TheAnimationStepAdvancesTicksFramesAndCrossFadeLevels) {
    struct Case {
        uint8_t count, frame, cross_fade;
        uint16_t period, tick;
        uint8_t frame_after, level_after;
        uint16_t tick_after;
    };
    const Case cases[] = {
        {4, 3, 0, 10, 9, 0, 0, 0},     // the last frame wraps to frame 0
        {4, 1, 0, 10, 9, 2, 0, 0},
        {4, 1, 0, 10, 3, 1, 0, 4},
        {3, 2, 1, 10, 4, 2, 127, 5},   // 5 x 255 / 10
        {3, 2, 1, 10, 9, 0, 0, 0},
    };
    for (const Case& c : cases) {
        level.animation(7, c.count, c.frame, c.cross_fade, 0, c.period, c.tick, std::vector<uint32_t>(c.count - 1, 0));
    }
    build();
    uint32_t record = level.animations();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + "/" + std::to_string(c.tick));
        EXPECT_EQ(qv::read_u8(rdram(), record + TextureAnimation::kFrame), c.frame_after);
        EXPECT_EQ(qv::read_u8(rdram(), record + TextureAnimation::kCrossFadeLevel), c.level_after);
        EXPECT_EQ(qv::read_u16(rdram(), record + TextureAnimation::kTick), c.tick_after);
        record += TextureAnimation::size(c.count);
    }
}

TEST_F(WorldListsTest, AnimatedMaterialsArePatchedInTheCopiedSetUp) {
    // Material 1 cross-fades at frame 2 of 3; material 2 shows frame 1 of 2;
    // material 3 is at frame 0 without cross-fade and is left alone.
    level.animation(1, 3, 2, 1, 102, 10, 4, {0x00A10000, 0x00A20000});
    level.animation(2, 2, 1, 0, 0, 10, 0, {0x00B10000});
    level.animation(3, 2, 0, 0, 0, 10, 0, {0x00C10000});
    level.cell_chunk(0, 1, 0, setup(1), geometry(10));
    level.cell_chunk(0, 2, 0, setup(2), geometry(11));
    level.cell_chunk(0, 3, 0, setup(3), geometry(12));
    level.span_chunk(1, 2, {0}, setup(2), geometry(13));
    visible({0});
    build();
    Commands one = setup(1), two = setup(2);
    one[1].second = 0x00A20000;  // frame 2; the second image stays (the next frame is frame 0)
    one[3].first |= 102;         // the level of the last step
    two[1].second = 0x00B10000;
    EXPECT_EQ(list(0), join({kPrologue, one, geometry(10), two, geometry(11), setup(3), geometry(12)}));
    EXPECT_EQ(list(1), join({kPrologue, two, geometry(13)}));
    EXPECT_EQ(qv::read_u8(rdram(), level.animations() + TextureAnimation::kCrossFadeLevel), 127);
}

TEST_F(WorldListsTest, AChunkWithoutThePatchedCommandIsCopiedAsItIs) {
    level.animation(1, 3, 1, 1, 0x40, 10, 0, {0x00A10000, 0x00A20000});
    const Commands no_image = {{0xE7000000, 0}, {0xFA000080, 0xFFFFFFFF}};
    const Commands one_image = {{0xFD100000, 0x00100000}, {0xFA000080, 0xFFFFFFFF}};
    level.cell_chunk(0, 1, 0, no_image, geometry(10));
    level.cell_chunk(0, 2, 0, setup(2), geometry(11));  // the scan does not reach into the next chunk
    level.cell_chunk(1, 1, 0, one_image, geometry(12));
    visible({0});
    build();
    Commands patched = one_image;
    patched[0].second = 0x00A10000;  // the frame image; no second image, so no cross-fade patch
    EXPECT_EQ(list(0), join({kPrologue, no_image, geometry(10), setup(2), geometry(11)}));
    EXPECT_EQ(list(1), join({kPrologue, patched, geometry(12)}));
}

TEST_F(WorldListsTest, TheGridBTableFollowsTheChainOfUnalignedOffsets) {
    constexpr uint32_t kChain = kBlock + 0x400;
    qv::write_s16(rdram(), kBlock + 0x08, 3);
    qv::write_s16(rdram(), kBlock + 0x0A, 1);
    qv::write_u32(rdram(), kBlock + LevelBlock::kGridBChain, 0x400);
    qv::write_unaligned_u32(rdram(), kChain, 0x0A);
    qv::write_unaligned_u32(rdram(), kChain + 0x0A, 0x15);
    qv::write_unaligned_u32(rdram(), kChain + 0x15, 0x1C);
    ctx()->set_u32(reg::t0, kBlock);
    func_802A4464(rdram(), ctx());
    EXPECT_EQ(guest_words(gTerrainCells.address, 4), (Words{kChain + 4, kChain + 0x0E, kChain + 0x19, kChain + 0x20}));
}

TEST_F(WorldListsTest, TheCameraZoneHeightIsTheHighestZoneAroundThePlayer) {
    struct Case {
        int32_t x, z;
        int16_t height_min;
        uint8_t raise;
    };
    level.camera_zone(0, 0, 100, 100, 10);
    level.camera_zone(50, 50, 200, 200, 40);
    level.camera_zone(300, 0, 400, 100, 3000);
    level.finish();
    const Case cases[] = {
        {20 * 32, 20 * 32, 10 * 32 + 500, 0},
        {60 * 32, 100 * 32, 40 * 32 + 500, 0},  // both zones; edges included
        {201 * 32, 60 * 32, -32 + 500, 0},      // none: -1 x 32
        {-32, 20 * 32, -32 + 500, 0},           // negative positions shift as unsigned: no zone
        {350 * 32, 50 * 32, 77, 1},             // 3000 raises the camera and keeps the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        gCameraHeightOffset.set(rdram(), 500);
        gCameraHeightMin.set(rdram(), 77);
        gByte_80364411.set(rdram(), 1 - c.raise);
        qv::write_s32(rdram(), gPlayerPos.at(0), c.x);
        qv::write_s32(rdram(), gPlayerPos.at(2), c.z);
        ctx()->set_u32(reg::a0, kBlock);
        func_802A5510(rdram(), ctx());
        EXPECT_EQ(gCameraHeightMin.get(rdram()), c.height_min);
        EXPECT_EQ(gByte_80364411.get(rdram()), c.raise);
    }
}

TEST_F(WorldListsTest, TheObjectZoneHeightUsesTheLevelViewPoint) {
    level.camera_zone(0, 0, 1000, 1000, 90);
    level.object_zone(0, 0, 100, 100, 12);
    level.finish();
    const std::pair<int32_t, int32_t> cases[] = {{50 * 32, 12 * 32}, {150 * 32, -32}};
    for (const auto& [x, result] : cases) {
        qv::write_s32(rdram(), 0x803EF2EC, x);
        qv::write_s32(rdram(), 0x803EF2F4, 30 * 32);
        ctx()->set_u32(reg::a0, kBlock);
        func_802A5604(rdram(), ctx());
        EXPECT_EQ(qv::read_s32(rdram(), 0x803EF304), result);
    }
}

TEST_F(WorldListsTest, TheCameraPresetComesFromTheStartVehicleType) {
    seed_halves(0x80305B90 + 6 * 2, {1200, static_cast<uint16_t>(-40), 330});
    gStartVehicleType.set(rdram(), 2);
    func_802A56C4(rdram(), ctx());
    EXPECT_EQ(gCameraDistance.get(rdram()), 1200);
    EXPECT_EQ(gCameraHeightOffset.get(rdram()), -40);
    EXPECT_EQ(ctx()->s32(reg::v0), 330);
}

TEST_F(WorldListsTest, TheBuildKeepsTheCallersSavedRegisters) {
    level.animation(1, 2, 1, 0, 0, 10, 0, {0x00A10000});
    level.cell_chunk(0, 1, 0, setup(1), geometry(10));
    visible({0});
    for (int r = 1; r < 32; ++r) {
        if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
    }
    const GuestCpuContext before = *ctx();
    build();
    const uint32_t kept = qv::RegisterSet::gprs({reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6,
                                                 reg::s7, reg::gp, reg::sp, reg::fp, reg::ra})
                              .gpr_mask();
    EXPECT_EQ(qv::changed_registers(before, *ctx()).gpr_mask() & kept, 0u);
}

using WorldListsDeathTest = WorldListsTest;

TEST_F(WorldListsDeathTest, MoreThan252DrawnMaterialsEndTheProgram) {
    for (uint32_t m = 0; m < 253; ++m) level.cell_chunk(0, m, 0, {}, geometry(m));
    visible({0});
    EXPECT_EXIT(build(), testing::ExitedWithCode(71), fatal_line("drawn_materials_overflow", 0x803C2EB0));
}

TEST_F(WorldListsDeathTest, ACrossFadeWithAPeriodOfZeroIsTheDivideTrap) {
    level.animation(1, 2, 0, 1, 0, 0, 0, {0});
    EXPECT_EXIT(build(), testing::ExitedWithCode(71), fatal_line("mips_break", 0x802A5020));
}

}  // namespace
