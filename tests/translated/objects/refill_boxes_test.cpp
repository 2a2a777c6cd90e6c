#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_records.h"

namespace objects_refill_boxes_test {

namespace {

namespace Box = RefillBoxRecord;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kRefillKinds = 0x802FDB40;  // three kinds seeded: 22 bytes each

const GfxRows kRefillHeader = {{0xE7000000, 0}, {0xBA001402, 0}, {0xFCFFFFFF, 0xFFFCF67B},
                               {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00002205}, {0xBB000001, 0xFFFFFFFF}};
const GfxRows kOpaque = {{0xB900031D, 0x00552078}};
const GfxRows kTranslucent = {{0xB900031D, 0x005049D8}};

GfxRows refill_texture(uint32_t texture) {
    return {{0xFD100000, texture + 0x80000000}, {0xF5100000, 0x07080200}, {0xE6000000, 0}, {0xF3000000, 0x070FF200},
            {0xE7000000, 0},                    {0xF5100800, 0x00080200}, {0xF2000000, 0x0003C03C}};
}

// Commands 3..40 of a box (the pipe sync and the mode command come before them).
GfxRows refill_rows(uint32_t fade, uint32_t vertices, uint32_t side, uint32_t top) {
    GfxRows rows = {{0xFA000000, fade}, {0x04700080, vertices}};
    rows = rows + refill_texture(side);
    rows = rows + GfxRows{{0xBF000000, 0x003C1E14}, {0xBF000000, 0x003C461E}, {0xBF000000, 0x00280A00},
                          {0xBF000000, 0x000A2832}, {0xBC00140C, 0x01E00000}, {0xBC003C0C, 0x01E001E0},
                          {0xBC00640C, 0x000001E0}, {0xBC008C0C, 0x00000000}, {0xBF000000, 0x00000A14},
                          {0xBF000000, 0x0000141E}, {0xBC012C0C, 0x01E00000}, {0xBC01040C, 0x01E001E0},
                          {0xBC00DC0C, 0x000001E0}, {0xBC00B40C, 0x00000000}, {0xBF000000, 0x00463228},
                          {0xBF000000, 0x00463C32}};
    rows = rows + refill_texture(top);
    rows = rows + GfxRows{{0xBC00640C, 0x00000000}, {0xBC003C0C, 0x01E00000}, {0xBC00DC0C, 0x01E001E0},
                          {0xBC01040C, 0x000001E0}, {0xBF000000, 0x0032140A}, {0xBF000000, 0x0014323C}};
    return rows;
}

class RefillBoxesTest : public qv::test::LevelObjectsTest {
protected:
    RefillBoxesTest() {
        // Kind k: obstacle radius 40 + k, pick-up distance 3, picked up by type {10, 1, 5}[k].
        const uint8_t types[] = {10, 1, 5};
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t kind = kRefillKinds + 22 * k;
            qv::write_s16(rdram(), kind + RefillBoxKind::kObstacleRadius, static_cast<int16_t>(40 + k));
            qv::write_s16(rdram(), kind + RefillBoxKind::kPickupDistance, 3);
            qv::write_u8(rdram(), kind + RefillBoxKind::kVehicleType, types[k]);
        }
        qv::call_guest(rdram(), ctx(), func_802CE840);  // an empty key table
        calls_.on("func_802CE880", 5).real();
        calls_.on("func_802CE90C", 1).real();
    }

    // A waiting box at (x, y, z) in units of 32.
    void place(uint32_t i, int16_t x, int16_t y, int16_t z, uint8_t kind) {
        const uint32_t box = Box::at(i);
        qv::write_s16(rdram(), box + Box::kX, x);
        qv::write_s16(rdram(), box + Box::kY, y);
        qv::write_s16(rdram(), box + Box::kZ, z);
        qv::write_u8(rdram(), box + Box::kKind, kind);
        qv::write_u8(rdram(), box + Box::kCollected, 0);
        qv::write_s16(rdram(), box + Box::kFade, 255);
        qv::write_u32(rdram(), box + Box::kSideTexture, 0x00420000 + 0x1000 * i);
        qv::write_u32(rdram(), box + Box::kTopTexture, 0x00420800 + 0x1000 * i);
        qv::write_u32(rdram(), box + Box::kVertices, 0x80430000 + 0x80 * i);
        if (gRefillBoxCount.get(rdram()) <= static_cast<int32_t>(i)) gRefillBoxCount.set(rdram(), static_cast<int32_t>(i + 1));
    }
    void update(uint32_t type) { qv::call_guest(rdram(), ctx(), func_8028C874, type); }
    uint32_t draw() {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_8028CB30, kCursorWord, 0x80490000u);
        return qv::read_u32(rdram(), kCursorWord);
    }
    uint8_t collected(uint32_t i) { return qv::read_u8(rdram(), Box::at(i) + Box::kCollected); }
};

TEST_F(RefillBoxesTest, ThePickUpIncludesItsDistance) {
    struct Case {
        const char* name;
        int32_t player_x;  // world units; the box is at level x 10
        uint8_t collected;
    };
    const Case cases[] = {
        {"at the distance", (10 + 3) * 32, 1},
        {"one beyond", (10 + 4) * 32, 0},
        {"the grain of 32", (10 + 4) * 32 - 1, 1},
    };
    for (const Case& c : cases) {
        calls_.clear();
        place(0, 10, 2, -5, 0);
        set_player(c.player_x, 64, -160, 10);
        update(0x10A);  // the low byte: type 10
        EXPECT_EQ(collected(0), c.collected) << c.name;
        const Lines golden = {"func_802CE90C(0x10000)",
                              qv::test::call_line("func_8026A6F0", {static_cast<uint32_t>(c.player_x >> 5), 2,
                                                                    0xFFFFFFFB, 10, 2, 0xFFFFFFFB})};
        EXPECT_TRUE(same_calls(calls_.lines(), golden)) << c.name;
    }
}

TEST_F(RefillBoxesTest, KindsZeroAndOneAddTenWithA16BitWrapOtherKindsNothing) {
    struct Case {
        uint8_t kind, type;
        int16_t projectiles_after, actions_after;
    };
    const Case cases[] = {{0, 10, -32766, 5}, {1, 1, 32760, 15}, {2, 5, 32760, 5}};
    for (const Case& c : cases) {
        sounds_->clear();
        gType10ProjectileCount.set(rdram(), 32760);
        gType1ActionCount.set(rdram(), 5);
        place(0, 0, 0, 0, c.kind);
        set_player(0, 0, 0, c.type);
        update(c.type);
        EXPECT_EQ(collected(0), 1) << int{c.kind};
        EXPECT_EQ(gType10ProjectileCount.get(rdram()), c.projectiles_after) << int{c.kind};
        EXPECT_EQ(gType1ActionCount.get(rdram()), c.actions_after) << int{c.kind};
        ASSERT_EQ(sounds_->events().size(), 1u);
        EXPECT_EQ(sounds_->events()[0].rfind("play(112)", 0), 0u);
        sounds_->release(qv::test::FakeSoundPlayer::kPool);
        update(c.type);  // collected: nothing more
        EXPECT_EQ(gType1ActionCount.get(rdram()), c.actions_after);
    }
}

TEST_F(RefillBoxesTest, WhileAnotherTypeIsCurrentEveryWaitingBoxIsAnObstacle) {
    place(0, 10, 2, -5, 0);
    place(1, 20, 0, 7, 1);
    place(2, 30, 0, 0, 1);
    qv::write_u8(rdram(), Box::at(2) + Box::kCollected, 1);
    for (uint8_t type : {0, 3}) {  // on foot included
        calls_.clear();
        set_player(0, 0, 0, type);
        update(type);
        EXPECT_TRUE(same_calls(calls_.lines(), {"func_802CE880(0x10000, 0x140, 0x40, 0xFFFFFF60, 0x28)",
                                                "func_802CE880(0x10001, 0x280, 0, 0xE0, 0x29)"}))
            << int{type};
        EXPECT_EQ(key_table(), (Lines{"key(0x10000, 0x140, 0x40, 0xFFFFFF60, 0x28)", "key(0x10001, 0x280, 0, 0xE0, 0x29)"}));
    }
    // Type 1's own box leaves the table at once; the other stays.
    set_player(100000, 0, 0, 1);
    update(1);
    EXPECT_EQ(key_table(), (Lines{"key(0x10000, 0x140, 0x40, 0xFFFFFF60, 0x28)"}));
    EXPECT_EQ(collected(1), 0);
}

TEST_F(RefillBoxesTest, ACollectedBoxFadesOutIn13UpdatesThenIsNotDrawn) {
    place(0, 0, 0, 0, 2);
    qv::write_u8(rdram(), Box::at(0) + Box::kCollected, 1);
    for (int n = 1; n <= 13; ++n) {
        EXPECT_GT((draw() - kList) / 8, 7u) << n;  // still drawn
        update(0);
        EXPECT_EQ(qv::read_s16(rdram(), Box::at(0) + Box::kFade), n < 13 ? 255 - 20 * n : 0) << n;
    }
    EXPECT_TRUE(lines_with("func_802CE").empty());  // never an obstacle again
    EXPECT_TRUE(same_f3d(kList, draw(), kRefillHeader + GfxRows{{0xE7000000, 0}}));
}

TEST_F(RefillBoxesTest, TheModeCommandIsEmittedOnlyOnAChangeAndEachBoxIsFortyCommands) {
    place(0, 0, 0, 0, 0);
    place(1, 0, 0, 0, 0);
    place(2, 0, 0, 0, 0);
    place(3, 0, 0, 0, 0);
    place(4, 0, 0, 0, 0);
    qv::write_u8(rdram(), Box::at(2) + Box::kCollected, 1);
    qv::write_s16(rdram(), Box::at(2) + Box::kFade, 0x1F4);  // only the low byte reaches the alpha
    qv::write_u8(rdram(), Box::at(4) + Box::kCollected, 1);
    qv::write_s16(rdram(), Box::at(4) + Box::kFade, 0);  // faded out: skipped
    auto box = [](uint32_t i, uint32_t fade) {
        return refill_rows(fade, 0x00430000 + 0x80 * i, 0x00420000 + 0x1000 * i, 0x00420800 + 0x1000 * i);
    };
    const GfxRows sync = {{0xE7000000, 0}};
    const GfxRows expected = kRefillHeader + sync + kOpaque + box(0, 255) + sync + box(1, 255) + sync + kTranslucent +
                             box(2, 0xF4) + sync + kOpaque + box(3, 255) + sync;
    const uint32_t end = draw();
    EXPECT_TRUE(same_f3d(kList, end, expected));
}

}  // namespace

}  // namespace objects_refill_boxes_test
