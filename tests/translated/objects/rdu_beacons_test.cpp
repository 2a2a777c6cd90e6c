#include <gtest/gtest.h>

#include <bit>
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

using qv::test::GfxRows;

constexpr uint32_t kYawSentinel = 0x8030BFC0;
constexpr uint32_t kYawOffset = 0x8030BFC8;
constexpr uint32_t kDegreesToRadians = 0x8030DA00;
constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;

class RduBeaconsTest : public qv::test::LevelObjectsTest {
protected:
    RduBeaconsTest() {
        set_grid(1024, 1024, 10);  // 32 level units per cell
        for (uint32_t type = 0; type < 19; ++type) qv::write_s32(rdram(), gRduPickupRadius.at(type), 10);
        qv::write_s32(rdram(), gRduPickupRadius.at(1), 100000);
        write_vertices(gRduQuadTemplate.address, {{-16, 0, 0, 0, 0, 0, 0xFFFFFFFF},
                                                  {16, 0, 0, 0, 0x1E0, 0, 0xFFFFFFFF},
                                                  {16, 32, 0, 0, 0x1E0, 0x1E0, 0xFFFFFFFF},
                                                  {-16, 32, 0, 0, 0, 0x1E0, 0xFFFFFFFF}});
        seed_floats(kYawSentinel, {-1.0f});
        // The real rotation builder turns the quad: its sine and cosine constants
        // and its degrees-to-radians factor are game data.
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), kDegreesToRadians, static_cast<float>(3.141592653589793 / 180.0));
        qv::write_f64(rdram(), kYawOffset, 0.0);
        calls_.on("func_80270A54", 1).real();
    }

    // Loads beacons from level entries {x, y, z}.
    void load(std::initializer_list<int16_t> halves) {
        const uint32_t start = level_list(0x34, halves);
        qv::call_guest(rdram(), ctx(), func_8026FBB0, start, start + 2u * static_cast<uint32_t>(halves.size()));
    }
    uint32_t beacon(uint32_t i) { return RduBeacon::at(gRduBeacons.get(rdram()), i); }
    void update() { qv::call_guest(rdram(), ctx(), func_8026FEC4); }
    uint32_t draw() {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_802701A8, kCursorWord);
        return qv::read_u32(rdram(), kCursorWord);
    }
    std::vector<uint16_t> order(uint32_t count) {
        std::vector<uint16_t> entries;
        for (uint32_t i = 0; i < count; ++i) entries.push_back(qv::read_u16(rdram(), gRduCollectOrder.at(i)));
        return entries;
    }
};

// The 16 x 16 RGBA32 block load of a texture.
GfxRows rdu_texture(uint32_t physical) {
    return {{0xFD180000, physical}, {0xF5180000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x070FF100},
            {0xE7000000, 0},        {0xF5180800, 0x00080200}, {0xF2000000, 0x0003C03C}};
}
const GfxRows kRduSetUp = {{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000205}, {0xE7000000, 0},
                           {0xBA001402, 0},          {0xB900031D, 0x00504A50}, {0xFC121824, 0xFF33FFFF},
                           {0xBB000001, 0xFFFFFFFF}};
GfxRows rdu_quad(uint32_t vertices) { return {{0x04300040, vertices}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E}}; }
const GfxRows kRduSync = {{0xE7000000, 0}};

TEST_F(RduBeaconsTest, TheLoadBuildsRecordsFromTheHeapTopAndLeavesTheSentinelYaw) {
    gRdusFound.set(rdram(), 7);
    gRduCollectOrderCount.set(rdram(), 3);
    load({40, 2, 40, 100, -3, 330});
    EXPECT_EQ(gRduTotal.get(rdram()), 2);
    EXPECT_EQ(gRdusFound.get(rdram()), 0);
    EXPECT_EQ(gRduCollectOrderCount.get(rdram()), 0);
    EXPECT_EQ(gRduBeacons.get(rdram()), kHeap);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 2 * 136);
    EXPECT_EQ(gRduVertexBuffer.get(rdram()), 0);
    EXPECT_EQ(gRduLastYaw.get(rdram()), -1.0f);
    EXPECT_EQ(qv::read_s16(rdram(), beacon(1) + RduBeacon::kY), -3);
    EXPECT_EQ(qv::read_u8(rdram(), beacon(0) + RduBeacon::kCell), 11);   // row 1 x 10 + column 1
    EXPECT_EQ(qv::read_u8(rdram(), beacon(1) + RduBeacon::kCell), 103);  // row 10 x 10 + column 3
    for (uint32_t set = 0; set < 2; ++set) {
        EXPECT_EQ(guest_bytes(RduBeacon::vertex_set(beacon(1), set), 64), guest_bytes(gRduQuadTemplate.address, 64));
    }
}

TEST_F(RduBeaconsTest, AnEmptyListMovesNothingAndDrawsOnlyTheSetUpAndBothTextures) {
    load({});
    EXPECT_EQ(gRduTotal.get(rdram()), 0);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
    update();
    EXPECT_TRUE(lines_with("func_8026A6F0").empty());
    const uint32_t end = draw();
    EXPECT_TRUE(same_f3d(kList, end, kRduSetUp + rdu_texture(0x002F9A00) + kRduSync + rdu_texture(0x002F9E00) + kRduSync));
    EXPECT_EQ((end - kList) / 8, 23u);
}

TEST_F(RduBeaconsTest, ABeaconIsCollectedInsideItsRadiusInThePlayersCellByItsLowByte) {
    struct Case {
        const char* name;
        int16_t beacon_x;
        int32_t x, z;
        uint8_t type;
        bool collected;
    };
    const Case cases[] = {
        {"radius less one", 40, 1280 + 9 * 32, 1280, 0, true},
        {"the radius", 40, 1280 + 10 * 32, 1280, 0, false},
        {"within the radius in the next cell", 63, 64 * 32, 1280, 0, false},
        {"256 cells on: the same low byte", 40, 7 * 1024 + 10, 26 * 1024 + 10, 1, true},
    };
    for (const Case& c : cases) {
        load({c.beacon_x, 0, 40});
        set_player(c.x, 0, c.z, c.type);
        update();
        EXPECT_EQ(qv::read_u8(rdram(), beacon(0) + RduBeacon::kCollected), c.collected ? 1 : 0) << c.name;
        EXPECT_EQ(gRdusFound.get(rdram()), c.collected ? 1 : 0) << c.name;
    }
}

TEST_F(RduBeaconsTest, TwoCollectedInOneUpdateCountTwiceSpawnTwoEffectsAndPlayOneSound) {
    struct Case {
        uint32_t level_kind;
        const char* sound;
    };
    for (const Case& c : {Case{64, "play(59)"}, Case{2, "play(39)"}}) {
        calls_.clear();
        sounds_->clear();
        gLevelKind.set(rdram(), c.level_kind);
        load({40, 0, 40, 42, 1, 38, 100, 0, 100});
        set_player(1280, 0, 1280);
        update();
        EXPECT_EQ(gRdusFound.get(rdram()), 2);
        EXPECT_EQ(lines_with("func_802AC544"), (std::vector<std::string>{"func_802AC544(0x28, 5, 0x28)",
                                                                         "func_802AC544(0x2A, 6, 0x26)"}));
        EXPECT_EQ(order(3), (std::vector<uint16_t>{0, 1, 1}));
        EXPECT_EQ(gRduCollectOrderCount.get(rdram()), 2);
        ASSERT_EQ(sounds_->events().size(), 1u);
        EXPECT_EQ(sounds_->events()[0].rfind(c.sound, 0), 0u) << sounds_->events()[0];
        update();  // nothing left to collect
        EXPECT_EQ(sounds_->events().size(), 1u);
    }
}

TEST_F(RduBeaconsTest, TheMessageIsOfferedFromTheFourthRduWhileUnpaused) {
    for (uint8_t paused : {0, 1}) {
        calls_.clear();
        load({40, 0, 40, 41, 0, 40, 42, 0, 40});
        gRdusFound.set(rdram(), 2);
        gPaused.set(rdram(), paused);
        set_player(1280, 0, 1280);
        update();
        EXPECT_EQ(gRdusFound.get(rdram()), 5);
        const std::vector<std::string> expected =
            paused ? std::vector<std::string>{} : std::vector<std::string>{"func_8026AD30(0x46)", "func_8026AD30(0x46)"};
        EXPECT_EQ(lines_with("func_8026AD30"), expected) << int{paused};
    }
}

TEST_F(RduBeaconsTest, AStartInState64KeepsTheOrderListAndItsCollectionsLeaveIt) {
    gGameState.set(rdram(), state_lo(64));
    seed_halves(gRduCollectOrder.address, {4, 2, 2});
    gRduCollectOrderCount.set(rdram(), 2);
    load({40, 0, 40});
    set_player(1280, 0, 1280);
    update();
    EXPECT_EQ(gRdusFound.get(rdram()), 1);
    EXPECT_EQ(order(3), (std::vector<uint16_t>{4, 2, 2}));
    EXPECT_EQ(gRduCollectOrderCount.get(rdram()), 2);
}

TEST_F(RduBeaconsTest, TheCellTestComparesTheCellByteWithTheFramesList) {
    struct Case {
        std::initializer_list<uint16_t> cells;
        uint32_t visible;
    };
    load({40, 0, 40});
    for (const Case& c : {Case{{}, 0}, Case{{11}, 1}, Case{{5, 9, 11}, 1}, Case{{0x10B}, 0}, Case{{12, 13}, 0}}) {
        set_frame_cells(c.cells);
        qv::call_guest(rdram(), ctx(), func_80270A54, beacon(0));
        EXPECT_EQ(qv::result_u32(ctx()), c.visible);
    }
}

TEST_F(RduBeaconsTest, ASteadyYawKeepsTheVertexSetAndAChangeBuildsTheOther) {
    load({40, 2, 40, 100, 0, 40});
    qv::write_u8(rdram(), beacon(1) + RduBeacon::kCollected, 1);
    set_frame_cells({11, 13});
    gCameraYaw.set(rdram(), 30.0f);
    qv::write_f64(rdram(), kYawOffset, 30.0);  // no turn
    uint32_t end = draw();
    ASSERT_EQ(gRduVertexBuffer.get(rdram()), 1);
    EXPECT_EQ(gRduLastYaw.get(rdram()), 30.0f);
    const uint32_t set1 = RduBeacon::vertex_set(beacon(0), 1);
    EXPECT_TRUE(same_f3d(kList, end,
                         kRduSetUp + rdu_texture(0x002F9A00) + rdu_quad(set1) + kRduSync + rdu_texture(0x002F9E00) +
                             rdu_quad(RduBeacon::vertex_set(beacon(1), 1)) + kRduSync));
    const Vertex corner = read_vertex(ObjectVtx::at(set1, 2));
    EXPECT_EQ(corner.x, 16 + 40);
    EXPECT_EQ(corner.y, 32 + 2);
    EXPECT_EQ(corner.z, 40);
    EXPECT_EQ(corner.s, 0x1E0);  // only the position is written
    const std::vector<uint8_t> set0_before = guest_bytes(RduBeacon::vertex_set(beacon(0), 0), 64);

    end = draw();  // the same yaw: nothing rebuilt, set 1 drawn again
    EXPECT_EQ(gRduVertexBuffer.get(rdram()), 1);
    EXPECT_EQ(guest_bytes(RduBeacon::vertex_set(beacon(0), 0), 64), set0_before);

    gCameraYaw.set(rdram(), 210.0f);  // half a turn
    end = draw();
    EXPECT_EQ(gRduVertexBuffer.get(rdram()), 0);
    const uint32_t set0 = RduBeacon::vertex_set(beacon(0), 0);
    EXPECT_TRUE(same_f3d(kList, end,
                         kRduSetUp + rdu_texture(0x002F9A00) + rdu_quad(set0) + kRduSync + rdu_texture(0x002F9E00) +
                             rdu_quad(RduBeacon::vertex_set(beacon(1), 0)) + kRduSync));
    EXPECT_GT(read_vertex(ObjectVtx::at(set0, 0)).x, 40);  // turned: the left corner now lies right
    EXPECT_LT(read_vertex(ObjectVtx::at(set0, 2)).x, 40);
    EXPECT_EQ(read_vertex(ObjectVtx::at(set0, 2)).y, 32 + 2);
    EXPECT_EQ(read_vertex(ObjectVtx::at(set1, 2)).x, 16 + 40);  // the other set keeps its build
}

TEST_F(RduBeaconsTest, BeaconsOutsideTheFramesCellsAreNotDrawn) {
    load({40, 0, 40});
    set_frame_cells({12});
    const uint32_t end = draw();
    EXPECT_EQ((end - kList) / 8, 23u);
}

TEST_F(RduBeaconsTest, PackAndRestoreRebuildTheFoundCount) {
    load({40, 0, 40, 42, 0, 40, 44, 0, 40});
    for (uint32_t i : {0u, 2u}) qv::call_guest(rdram(), ctx(), func_8026FE8C, i);
    EXPECT_EQ(gRdusFound.get(rdram()), 2);
    EXPECT_EQ(gRduCollectOrderCount.get(rdram()), 0);
    EXPECT_TRUE(lines_with("func_802AC544").empty());
    EXPECT_TRUE(sounds_->events().empty());
    std::vector<uint32_t> flags;
    for (uint32_t i = 0; i < 3; ++i) {
        qv::call_guest(rdram(), ctx(), func_8026FE6C, i);
        flags.push_back(qv::result_u32(ctx()));
    }
    EXPECT_EQ(flags, (std::vector<uint32_t>{1, 0, 1}));
}

using RduBeaconsDeathTest = RduBeaconsTest;

TEST_F(RduBeaconsDeathTest, TheOrderListTakesItsLastPairAndStopsBeforeItsCount) {
    load({40, 0, 40, 41, 0, 40});
    gRduCollectOrderCount.set(rdram(), 400);
    set_player(1280, 0, 1280);
    qv::write_u8(rdram(), beacon(1) + RduBeacon::kCollected, 1);
    update();
    EXPECT_EQ(gRduCollectOrderCount.get(rdram()), 401);
    EXPECT_EQ(qv::read_u16(rdram(), gRduCollectOrder.at(401)), 0);
    qv::write_u8(rdram(), beacon(1) + RduBeacon::kCollected, 0);
    EXPECT_EXIT(update(), testing::ExitedWithCode(71), qv::test::fatal_line("gRduCollectOrder", 0x8036BBB0));
}


TEST_F(RduBeaconsDeathTest, ACellSizeThatDividesToZeroBreaksTheLoadAndTheUpdate) {
    set_grid(31, 1024, 10);  // below 32 world units: 0 in level units
    EXPECT_EXIT(load({40, 0, 40}), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x8026FBB0));
    set_grid(1024, 1024, 10);
    load({40, 0, 40});
    set_grid(1024, 0, 10);
    EXPECT_EXIT(update(), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x8026FEC4));
}

}  // namespace
