// Building part effects, word for word: the flash, the sink and the topple
// starts and draws over a small building type.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::GfxRow;
using test::GfxRows;

constexpr uint32_t kSubstitutions = 0x802E46C0;
constexpr uint32_t kSinkingKinds = 0x80305E38;
constexpr uint32_t kSinkCommands = 0x802F4780;
constexpr uint32_t kDrawList = 0x80480000;
constexpr uint32_t kDrawListB = 0x80488000;
constexpr uint32_t kToppleMatrices = 0x80490000;

GfxRows rows(uint32_t count, uint32_t first = 0x0A000000) {
    GfxRows out;
    for (uint32_t i = 0; i < count; ++i) out.push_back({first + i, i});
    return out;
}

class PartEffectsTest : public test::GuestTest {
protected:
    PartEffectsTest() : world(rdram()) {}
    // A two-part building of kind 7 whose part 1 has the entries given.
    uint32_t building(std::vector<test::PartEntrySpec> parts, uint8_t topples = 0) {
        type = world.add_building_type({.pivots = {{10, 99, 20}, {0, 0, 0}},
                                        .parts = std::move(parts),
                                        .fall_depths = {5, 9},
                                        .heights = {10, 20},
                                        .footprint = {1, 2, 3, 4}});
        write_u16(rdram(), type, 2);  // the order table's entries
        write_u8(rdram(), type + 7, topples);
        return world.add_building({.type = type, .kind = 7, .y = 64, .radius = 2000, .parts = 2});
    }
    void start(GuestFunction* routine, uint32_t b, uint32_t part = 1) {
        ctx()->set_u32(reg::t9, b);
        ctx()->set_u32(reg::t3, part);
        routine(rdram(), ctx());
    }
    uint32_t draw(GuestFunction* routine) {
        ctx()->set_u32(reg::v0, kDrawList);
        routine(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
    uint32_t geometry() const { return physical_address(type + 0x50); }

    test::CollisionWorld world;
    test::CallRecorder calls;
    uint32_t type = 0;
};

TEST_F(PartEffectsTest, AFlashIsBuiltWithSubstitutionsAndDrawnOnTwelveFrames) {
    seed_words(kSubstitutions, {0x0A000001, 1, 0xDD000000, 0xEE});
    const uint32_t b = building({{{{1, 0, 90}}, rows(2), rows(1, 0x0B000000)}});
    start(func_802C09B8, b);
    const uint32_t record = FlashRecord::at(0);
    EXPECT_TRUE(test::same_list(rdram(), record, record + 5 * 8,
                                {{0xBC002406, geometry()}, {0x0A000000, 0}, {0xDD000000, 0xEE}, {0x0B000000, 0},
                                 {0xB8000000, 0}}));
    EXPECT_EQ(read_s16(rdram(), record + FlashRecord::kFade), 255);
    for (int frame = 0; frame < 12; ++frame) {
        const uint32_t alpha = 235 - 20 * static_cast<uint32_t>(frame);
        EXPECT_TRUE(test::same_list(rdram(), kDrawList, draw(func_802C08C4),
                                    {{0xE7000000, 0}, {0xFB000000, alpha}, {0x06000000, physical_address(record)},
                                     {0xB8000000, 0}}))
            << frame;
    }
    for (uint8_t cool : {3, 2, 1, 0, 0}) {
        EXPECT_TRUE(test::same_list(rdram(), kDrawList, draw(func_802C08C4), {{0xB8000000, 0}}));
        EXPECT_EQ(read_u8(rdram(), record + FlashRecord::kCoolDown), cool);
    }
}

TEST_F(PartEffectsTest, TheFlashBudgetIs147Commands) {
    const uint32_t b = building({{{{1, 0, 90}}, rows(100), rows(47)}, {{{2, 0, 90}}, rows(100), rows(48)}});
    start(func_802C09B8, b, 1);
    EXPECT_EQ(read_s16(rdram(), FlashRecord::at(0) + FlashRecord::kFade), 255);
    start(func_802C09B8, b, 2);
    EXPECT_EQ(read_s16(rdram(), FlashRecord::at(1) + FlashRecord::kFade), 0);
}

TEST_F(PartEffectsTest, TheDestroyedPartCountsAsNinetyInEveryCondition) {
    struct Case {
        test::PartCondition condition;
        uint8_t other_damage;
        bool geometry;
    };
    for (const Case& c : {Case{{1, 1, 100}, 0, false}, Case{{1, 1, 90}, 0, true}, Case{{1, 0, 89}, 0, false},
                          Case{{2, 1, 50}, 60, true}, Case{{2, 1, 50}, 40, false}, Case{{2, 0, 50}, 50, true}}) {
        const uint32_t b = building({{{{1, 0, 100}, c.condition}, rows(1), {}}});
        write_u8(rdram(), BuildingRecord::part_damage(b, 2), c.other_damage);
        for (uint32_t i = 0; i < FlashRecord::kCount; ++i) write_s16(rdram(), FlashRecord::at(i) + FlashRecord::kFade, 0);
        start(func_802C09B8, b);
        // The flash is built either way; only an applying entry brings its geometry.
        const uint32_t record = FlashRecord::at(0);
        EXPECT_EQ(read_s16(rdram(), record + FlashRecord::kFade), 255);
        GfxRows expected = {{0xBC002406, geometry()}};
        if (c.geometry) expected.push_back({0x0A000000, 0});
        expected.push_back({0xB8000000, 0});
        EXPECT_TRUE(test::same_list(rdram(), record, record + 8 * static_cast<uint32_t>(expected.size()), expected))
            << c.condition.part << " " << int(c.condition.sense) << " " << int(c.condition.level);
    }
}

TEST_F(PartEffectsTest, AFifthConcurrentFlashIsDropped) {
    const uint32_t b = building({{{{1, 0, 90}}, rows(1), {}}});
    for (int i = 0; i < 5; ++i) start(func_802C09B8, b);
    for (uint32_t i = 0; i < FlashRecord::kCount; ++i)
        EXPECT_EQ(read_s16(rdram(), FlashRecord::at(i) + FlashRecord::kFade), 255);
    // A toppling building never flashes.
    write_s16(rdram(), FlashRecord::at(2) + FlashRecord::kFade, 0);
    write_u8(rdram(), type + 7, 1);
    start(func_802C09B8, b);
    EXPECT_EQ(read_s16(rdram(), FlashRecord::at(2) + FlashRecord::kFade), 0);
}

TEST_F(PartEffectsTest, TheSinkSpeedsUpBySixteenAFrameAndMarksTheSinking) {
    seed_halves(kSinkingKinds, {3, 7, 0xFFFF});
    for (uint32_t k = 0; k < 6; ++k) seed_words(kSinkCommands + 8 * k, {0xC0000000 + k, k});
    calls.on("func_802BFB50").effect([](uint8_t*, GuestCpuContext* c) { c->set_s32(reg::s4, -3); });
    const uint32_t b = building({{{{1, 0, 90}}, rows(1), rows(1, 0x0B000000)}});
    const uint32_t record = SinkRecord::kInstance;
    gGameStateLo.set(rdram(), 0x400);
    start(func_802C0E8C, b);
    EXPECT_EQ(read_u8(rdram(), record + SinkRecord::kActive), 0);
    gGameStateLo.set(rdram(), 0);
    start(func_802C0E8C, b);
    GfxRows expected = {{0xBC002406, geometry()}, {0xBC002C06, physical_address(record + SinkRecord::kVertices)}};
    for (uint32_t k = 0; k < 6; ++k) expected.push_back({0xC0000000 + k, k});
    expected = expected + GfxRows{{0x01040040, 0x0C000000}, {0x0A000000, 0}, {0x0B000000, 0}, {0xBD000000, 0},
                                  {0xB8000000, 0}};
    EXPECT_TRUE(test::same_list(rdram(), record, record + 8 * static_cast<uint32_t>(expected.size()), expected));
    // The base quad: 100 outside the footprint (1, 2)-(3, 4), at y 64 >> 5.
    EXPECT_EQ(read_s16(rdram(), record + SinkRecord::kVertices), -99);
    EXPECT_EQ(read_s16(rdram(), record + SinkRecord::kVertices + 2), 2);
    EXPECT_EQ(read_s16(rdram(), record + SinkRecord::kVertices + 16 * 3 + 4), 104);
    EXPECT_EQ(read_s32(rdram(), record + SinkRecord::kLimit), 320 - 64);
    std::vector<int32_t> offsets;
    std::vector<uint8_t> cool_downs;
    for (int frame = 0; frame < 8; ++frame) {
        gFrameIndex.set(rdram(), static_cast<uint8_t>(frame & 1));
        const uint32_t end = draw(func_802C0CBC);
        if (read_u8(rdram(), record + SinkRecord::kActive) == 0) {
            EXPECT_TRUE(test::same_list(rdram(), kDrawList, end, {{0xB8000000, 0}}));
            EXPECT_EQ(gBuildingSinking.get(rdram()), 0);
            cool_downs.push_back(read_u8(rdram(), record + SinkRecord::kCoolDown));
            continue;
        }
        offsets.push_back(read_s32(rdram(), record + SinkRecord::kOffset));
        EXPECT_EQ(gBuildingSinking.get(rdram()), 1);
        const uint32_t matrix = record + SinkRecord::kMatrices + 64 * (frame & 1);
        EXPECT_TRUE(test::same_list(rdram(), kDrawList, end,
                                    {{0xE7000000, 0}, {0xBC003006, physical_address(matrix)},
                                     {0x06000000, physical_address(record)}, {0xB8000000, 0}}));
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{16, 48, 96, 160, 240}));
    // The frame that ends the sink sets the cool-down; the frames after count it down.
    EXPECT_EQ(cool_downs, (std::vector<uint8_t>{3, 2, 1}));
}

TEST_F(PartEffectsTest, ToppleListsHeadingAndTheHeldLastAngle) {
    uint32_t angle_fp = 0x3FF << 4;
    calls.on("func_802AD7FC").effect([&](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::fp, angle_fp); });
    std::vector<uint32_t> angles;
    calls.on("func_8026A454").effect([&](uint8_t* r, GuestCpuContext* c) {
        angles.push_back(c->u32(reg::a3));
        EXPECT_EQ(guest_arg_u32(r, c, 5), kToppleMatrices + 64 * 1);
    });
    gBuildingMatrixBase.set(rdram(), kToppleMatrices);
    const uint32_t b = building({{{{1, 0, 90}}, rows(2), rows(1, 0x0B000000)}}, 1);
    // Record 0 busy: the start takes record 1.
    write_u8(rdram(), ToppleRecord::at(0) + ToppleRecord::kCoolDown, 200);
    seed_words(CollisionQuery::field(CollisionQuery::kX), {400, 0, 700});  // east and north of the pivot (320, 640)
    start(func_802C1438, b);
    const uint32_t record = ToppleRecord::at(1);
    EXPECT_TRUE(test::same_list(rdram(), record + ToppleRecord::kListA, record + ToppleRecord::kListA + 5 * 8,
                                {{0x01040040, 0x02000040}, {0x0A000000, 0}, {0x0A000001, 1}, {0xBD000000, 0},
                                 {0xB8000000, 0}}));
    EXPECT_TRUE(test::same_list(rdram(), record + ToppleRecord::kListB, record + ToppleRecord::kListB + 4 * 8,
                                {{0x01040040, 0x02000040}, {0x0B000000, 0}, {0xBD000000, 0}, {0xB8000000, 0}}));
    EXPECT_EQ(read_u16(rdram(), record + ToppleRecord::kHeading), 4094);  // 0x3FF - 0x400 = -1, + 4095
    EXPECT_EQ(read_s16(rdram(), record + ToppleRecord::kPivot + 2), 2);
    // Frames until the tilt would reach 901, then the last angle 5 more times.
    uint32_t draws = 0;
    for (int frame = 0; frame < 40; ++frame) {
        ctx()->set_u32(reg::a0, kDrawList);
        ctx()->set_u32(reg::a1, kDrawListB);
        func_802C12E0(rdram(), ctx());
        if (ctx()->u32(reg::a0) == kDrawList) continue;
        ++draws;
        EXPECT_TRUE(test::same_list(rdram(), kDrawList, ctx()->u32(reg::a0),
                                    {{0xBC002406, geometry()}, {0x06000000, physical_address(record)}}));
        EXPECT_TRUE(test::same_list(rdram(), kDrawListB, ctx()->u32(reg::a1),
                                    {{0xBC002406, geometry()},
                                     {0x06000000, physical_address(record + ToppleRecord::kListB)}}));
    }
    ASSERT_GE(angles.size(), 6u);
    EXPECT_EQ(angles.size(), draws);
    const uint32_t last = angles.back();
    EXPECT_GE(last, 901u);
    EXPECT_EQ(std::count(angles.begin(), angles.end(), last), 5);  // the last angle holds 5 frames
    EXPECT_LT(angles[angles.size() - 6], 901u);
    EXPECT_EQ(angles[0], 1u);
    EXPECT_EQ(angles[1], 17u);
    EXPECT_EQ(read_u8(rdram(), record + ToppleRecord::kActive), 0);
    // A contact point on the pivot: theta 0, heading 3071.
    write_u8(rdram(), record + ToppleRecord::kCoolDown, 0);
    seed_words(CollisionQuery::field(CollisionQuery::kX), {320, 0, 640});
    start(func_802C1438, b);
    EXPECT_EQ(read_u16(rdram(), record + ToppleRecord::kHeading), 3071);
    EXPECT_EQ(read_u8(rdram(), record + ToppleRecord::kActive), 1);
}

TEST_F(PartEffectsTest, OnlyTheLowestPartTopples) {
    const uint32_t b = building({{{{2, 0, 90}}, rows(1), {}}}, 1);
    start(func_802C1438, b, 2);  // order entry 9 against 5: not lowest
    EXPECT_EQ(read_u8(rdram(), ToppleRecord::at(0) + ToppleRecord::kActive), 0);
    ctx()->set_u32(reg::t9, b);
    ctx()->set_u32(reg::t3, 2);
    func_802C1A28(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a2), 1u);
}

}  // namespace
}  // namespace qv
