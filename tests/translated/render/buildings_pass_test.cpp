#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/building_type_builder.h"
#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::GfxRow;
using test::GfxRows;

constexpr uint32_t kType = 0x80600000;
constexpr GfxRow kEndList{0xB8000000, 0};
constexpr GfxRow kPopMatrix{0xBD000000, 0};
constexpr GfxRow kEffectA{0xFB000000, 0xAAAA};  // what the effect-record fake adds to main list A
constexpr GfxRow kEffectB{0xFB000000, 0xBBBB};
constexpr uint32_t kFallMatrix = 0x003F2ED0;    // what the fall-matrix fake returns in s5

GfxRow mtx(uint32_t physical) { return {0x01040040, physical}; }
GfxRow segment9(uint32_t type) { return {0xBC002406, type + 0x50 - 0x80000000}; }
GfxRow call(uint32_t list) { return {0x06000000, list - 0x80000000}; }

class BuildingsPassTest : public test::GuestTest {
protected:
    BuildingsPassTest() {
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        test::set_visible_cells(rdram(), {3, 7});
        quiet("func_802C08C4", [this](uint8_t* r, GuestCpuContext* c) {
            effect_list_a = c->u32(reg::v0);
            write_gfx_command(r, effect_list_a, kEndList.w0, 0);
        });
        quiet("func_802C0CBC", [this](uint8_t*, GuestCpuContext* c) { effect_list_b = c->u32(reg::v0); });
        quiet("func_802C12E0", [this](uint8_t* r, GuestCpuContext* c) {
            c->set_u32(reg::a0, write_gfx_command(r, c->u32(reg::a0), kEffectA.w0, kEffectA.w1));
            c->set_u32(reg::a1, write_gfx_command(r, c->u32(reg::a1), kEffectB.w0, kEffectB.w1) + main_b_skip);
        });
        quiet("func_802BDDB4", [this](uint8_t*, GuestCpuContext* c) {
            animation_steps.push_back({c->u32(reg::v0), c->u32(reg::t1), c->u32(reg::t2)});
        });
    }

    // A callee of a register convention of its own: its registers reach the
    // effect as the caller left them, and its call is a line "name()" of the
    // recorder's list.
    void quiet(const char* name, GuestFake::Body effect = {}) {
        fakes_.push_back(std::make_unique<GuestFake>(name, [this, name, effect](uint8_t* r, GuestCpuContext* c) {
            calls.note(std::string(name) + "()");
            if (effect) effect(r, c);
        }));
    }

    uint32_t block() { return FrameRecord::at(gFrameIndex.get(rdram())); }
    uint32_t main_a() { return block() + FrameRecord::kBuildingMainListA; }
    uint32_t main_b() { return block() + FrameRecord::kBuildingMainListB; }
    uint32_t sub_a() { return block() + FrameRecord::kBuildingSubListA; }
    uint32_t sub_b() { return block() + FrameRecord::kBuildingSubListB; }

    // The pass as the frame step calls it, with the moving pool at `pool`.
    void run_pass(uint32_t pool = 0) {
        const uint32_t b = block();
        for (uint32_t list : {main_a(), main_b(), sub_a(), sub_b()}) {
            for (uint32_t k = 0; k < 256; k += 4) write_u32(rdram(), list + k, 0);
        }
        ctx()->set_u32(reg::a0, main_a());
        ctx()->set_u32(reg::a1, main_b());
        ctx()->set_u32(reg::a2, sub_a());
        ctx()->set_u32(reg::a3, sub_b());
        write_u32(rdram(), stack_arg_address(4), b);
        write_u32(rdram(), stack_arg_address(5), pool != 0 ? pool : b + FrameRecord::kMovingBuildingMatrices);
        write_u32(rdram(), stack_arg_address(6), b + FrameRecord::kEffectListA);
        write_u32(rdram(), stack_arg_address(7), b + FrameRecord::kEffectListB);
        func_802BD1F8(rdram(), ctx());
    }

    // The list holds exactly these rows: nothing was written after them.
    ::testing::AssertionResult holds(uint32_t list, const GfxRows& rows) {
        const uint32_t end = list + 8 * static_cast<uint32_t>(rows.size());
        auto same = test::same_list(rdram(), list, end, rows);
        if (!same) return same;
        if (read_u32(rdram(), end) != 0 || read_u32(rdram(), end + 4) != 0) {
            return ::testing::AssertionFailure() << "a command follows the expected rows";
        }
        return ::testing::AssertionSuccess();
    }

    // A building of one part entry (part 1, damage <= 100 holds) drawing A1/B1.
    uint32_t simple_building(uint8_t cell = 3) {
        test::BuildingTypeSpec spec;
        spec.commands = {{0xE7000000, 0}, {0xB7000000, 0x1}};
        spec.parts = {{{{1, 0, 100}}, {{0xAA000001, 1}}, {{0xBB000001, 1}}}};
        spec.pivots = {{0, 0, 0}};
        spec.fall_depths = {1};
        layout = test::write_building_type(rdram(), kType, spec);
        return test::add_building_record(rdram(), kType, cell);
    }

    struct AnimationStep {
        uint32_t building, entries, end;
    };

    test::CallRecorder calls;
    test::BuildingTypeLayout layout;
    uint32_t effect_list_a = 0, effect_list_b = 0;
    std::vector<AnimationStep> animation_steps;
    uint32_t main_b_skip = 0;  // bytes the effect records' fake leaves unused in main list B

private:
    std::vector<std::unique_ptr<GuestFake>> fakes_;
};

TEST_F(BuildingsPassTest, EmptyListGivesTheEffectListsAndEndsBothMainLists) {
    for (uint8_t parity : {0, 1}) {
        gFrameIndex.set(rdram(), parity);
        run_pass();
        EXPECT_EQ(effect_list_a, block() + 0x21410);
        EXPECT_EQ(effect_list_b, block() + 0x21478);
        EXPECT_TRUE(holds(main_a(), {kEffectA, kEndList}));
        EXPECT_TRUE(holds(main_b(), {kEffectB, kEndList}));
        EXPECT_EQ(gBuildingMatrixBase.get(rdram()), block());
        EXPECT_EQ(gBuildingMatrixCursor.get(rdram()), block() + 0xE00);
        EXPECT_EQ(gFallMatrixCursor.get(rdram()), parity == 0 ? 0x803F2ED0u : 0x803F24D0u);
    }
}

TEST_F(BuildingsPassTest, StaticBuildingDrawsItsCommandsAndTheFirstEntryAlone) {
    test::BuildingTypeSpec spec;
    spec.commands = {{0xE7000000, 0}, {0xB7000000, 0x1}};
    spec.parts = {{{{1, 0, 100}}, {{0xAA000001, 1}}, {{0xBB000001, 1}}},
                  {{{1, 0, 100}}, {{0xAA000002, 2}}, {{0xBB000002, 2}}}};
    spec.fall_depths = {1};
    layout = test::write_building_type(rdram(), kType, spec);
    const uint32_t b = test::add_building_record(rdram(), kType, 7);
    run_pass();
    EXPECT_TRUE(holds(main_a(), {segment9(kType), call(sub_a()), kEffectA, kEndList}));
    EXPECT_TRUE(holds(main_b(), {segment9(kType), call(sub_b()), kEffectB, kEndList}));
    EXPECT_TRUE(holds(sub_a(), spec.commands + GfxRows{{0xAA000001, 1}, kEndList}));
    EXPECT_TRUE(holds(sub_b(), spec.commands + GfxRows{{0xBB000001, 1}, kEndList}));
    ASSERT_EQ(animation_steps.size(), 1u);
    EXPECT_EQ(animation_steps[0].building, b);
    EXPECT_EQ(animation_steps[0].entries, layout.anims);
    EXPECT_EQ(animation_steps[0].end, layout.anims_end);
}

TEST_F(BuildingsPassTest, AfterAFailingEntryEveryPassingEntryIsDrawn) {
    test::BuildingTypeSpec spec;
    spec.parts = {{{{1, 0, 10}}, {{0xAA000001, 1}}, {}},  // part 1 has damage 50: fails
                  {{{1, 1, 10}}, {{0xAA000002, 2}}, {}},
                  {{{1, 0, 60}, {2, 1, 0}}, {{0xAA000003, 3}}, {}},
                  {{{2, 1, 1}}, {{0xAA000004, 4}}, {}}};  // part 2 has damage 0: fails
    spec.fall_depths = {1, 1};
    layout = test::write_building_type(rdram(), kType, spec);
    const uint32_t b = test::add_building_record(rdram(), kType, 3);
    write_u8(rdram(), BuildingRecord::part_damage(b, 1), 50);
    run_pass();
    EXPECT_TRUE(holds(sub_a(), {{0xAA000002, 2}, {0xAA000003, 3}, kEndList}));
    EXPECT_TRUE(holds(sub_b(), {kEndList}));
}

TEST_F(BuildingsPassTest, ConditionsCompareUnsignedBytes) {
    struct Case {
        uint8_t sense, level, damage;
        bool drawn;
    };
    const Case cases[] = {{0, 50, 50, true},  {0, 50, 51, false}, {0, 50, 200, false}, {1, 50, 50, true},
                          {1, 50, 49, false}, {1, 100, 200, true}, {7, 0, 255, true},   {2, 255, 254, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sense " << int{c.sense} << " level " << int{c.level} << " damage "
                                        << int{c.damage});
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        test::BuildingTypeSpec spec;
        spec.parts = {{{{2, c.sense, c.level}}, {{0xAA000001, 1}}, {}}};
        spec.fall_depths = {1, 1};
        layout = test::write_building_type(rdram(), kType, spec);
        const uint32_t b = test::add_building_record(rdram(), kType, 3);
        write_u8(rdram(), BuildingRecord::part_damage(b, 2), c.damage);
        run_pass();
        EXPECT_TRUE(holds(sub_a(), c.drawn ? GfxRows{{0xAA000001, 1}, kEndList} : GfxRows{kEndList}));
    }
}

TEST_F(BuildingsPassTest, HiddenOrGatedBuildingAddsNothingAndItsFallWaits) {
    calls.on("func_80286090", 1).returns(0);
    struct Case {
        const char* name;
        uint8_t cell;
        int32_t kind;
        int32_t level;
    };
    const Case cases[] = {{"cell not visible", 4, 0, 50}, {"kind 56 gate shut", 3, 56, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        const uint32_t b = simple_building(c.cell);
        write_s32(rdram(), b + BuildingRecord::kKind, c.kind);
        gCurrentLevel.set(rdram(), c.level);
        write_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFalling, 1), 1);
        write_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFallFrames, 1), 5);
        animation_steps.clear();
        run_pass();
        EXPECT_TRUE(holds(main_a(), {kEffectA, kEndList}));
        EXPECT_TRUE(holds(main_b(), {kEffectB, kEndList}));
        EXPECT_EQ(read_u32(rdram(), sub_a()), 0u);
        EXPECT_EQ(read_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFallFrames, 1)), 5);
        EXPECT_TRUE(animation_steps.empty());
    }
}

TEST_F(BuildingsPassTest, KindFiftySixGateOpensOncePlayedOrOutsideLevelFifty) {
    struct Case {
        int32_t level;
        uint32_t played;
        uint32_t t1;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{50, 0, 1, {"func_80286090(0x32)"}}, {50, 1, 0, {"func_80286090(0x32)"}}, {49, 0, 0, {}}};
    for (const Case& c : cases) {
        calls.clear();
        calls.on("func_80286090", 1).returns(c.played);
        gCurrentLevel.set(rdram(), c.level);
        func_802BD8C8(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t1), c.t1) << "level " << c.level;
        EXPECT_TRUE(test::same_calls(calls.lines(), c.calls));
    }
}

TEST_F(BuildingsPassTest, MovingBuildingIsPlacedAndTranslatedEveryFrame) {
    test::BuildingTypeSpec spec;
    spec.motion_kind = 2;
    spec.parts = {{{{1, 0, 100}}, {{0xAA000001, 1}}, {{0xBB000001, 1}}}};
    spec.fall_depths = {1};
    layout = test::write_building_type(rdram(), kType, spec);
    const uint32_t b = test::add_building_record(rdram(), kType, 3, 1000, 2000, 3000);
    write_s32(rdram(), b + BuildingRecord::kMotionParameter, 9);
    calls.on("func_802933A0", 12).effect([](uint8_t* r, GuestCpuContext* c) {
        const uint32_t slot = guest_arg_u32(r, c, 4);
        write_gfx_command(r, guest_arg_u32(r, c, 6), 0x01040040, slot - 0x80000000);
        write_gfx_command(r, guest_arg_u32(r, c, 7), 0x01040040, slot - 0x80000000);
        write_s32(r, gBuildingMotionPos.at(0), 1100);
        write_s32(r, gBuildingMotionPos.at(1), 2000);
        write_s32(r, gBuildingMotionPos.at(2), 2950);
    });
    std::vector<std::array<int32_t, 4>> translations;
    quiet("func_802BD99C", [&](uint8_t*, GuestCpuContext* c) {
        translations.push_back({c->s32(reg::v0), c->s32(reg::a2), c->s32(reg::a3), c->s32(reg::t0)});
    });
    const uint32_t slot = block() + 0xE00;
    for (int frame = 0; frame < 2; ++frame) {
        calls.clear();
        run_pass();
        const std::vector<std::string> golden = {
            "func_802C08C4()", "func_802C0CBC()",
            test::call_line("func_802933A0", {1000, 2000, 3000, 2, slot, b + 0x38, main_a(), main_b(), 9,
                                        frame == 0 ? 1000u : 1100u, 2000, frame == 0 ? 3000u : 2950u}),
            "func_802BD99C()", "func_802BDDB4()", "func_802C12E0()"};
        EXPECT_TRUE(test::same_calls(calls.lines(), golden));
        EXPECT_TRUE(holds(main_a(), {mtx(slot - 0x80000000), segment9(kType), call(sub_a()), kPopMatrix, kEffectA,
                                     kEndList}));
        EXPECT_TRUE(holds(main_b(), {mtx(slot - 0x80000000), segment9(kType), call(sub_b()), kPopMatrix, kEffectB,
                                     kEndList}));
        EXPECT_EQ(gBuildingMatrixCursor.get(rdram()), slot + 0x40);
    }
    EXPECT_EQ(read_s32(rdram(), b + BuildingRecord::kX), 1100);
    EXPECT_EQ(read_s32(rdram(), b + BuildingRecord::kZ), 2950);
    const int32_t building = static_cast<int32_t>(b);
    EXPECT_EQ(translations, (std::vector<std::array<int32_t, 4>>{{building, 100, 0, -50}, {building, 0, 0, 0}}));
}

class BuildingFallTest : public BuildingsPassTest {
protected:
    BuildingFallTest() {
        quiet("func_802BE574", [this](uint8_t*, GuestCpuContext* c) {
            fall_calls.push_back({c->u32(reg::a3), c->s32(reg::s6)});
            c->set_u32(reg::s5, kFallMatrix);
        });
        quiet("func_802BFD1C", [this](uint8_t*, GuestCpuContext* c) { ended.push_back(c->u32(reg::a3)); });
        quiet("func_802BD85C", [this](uint8_t*, GuestCpuContext* c) { cut_off.push_back(c->u32(reg::a3)); });
    }
    struct FallCall {
        uint32_t a3;
        int32_t drop;
    };
    std::vector<FallCall> fall_calls;
    std::vector<uint32_t> ended, cut_off;
};

TEST_F(BuildingFallTest, FallEndsAtTheFirstFrameWhoseDropReachesTheDepth) {
    struct Case {
        uint16_t depth;
        uint32_t end_frame;
    };
    // 30000 n^2 >= 65536 h; a depth above 32633 wraps the 32-bit product and ends at once.
    const Case cases[] = {{1, 2}, {2, 3}, {10, 5}, {40000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        test::BuildingTypeSpec spec;
        spec.parts = {{{{3, 0, 100}}, {{0xAA000001, 1}}, {{0xBB000001, 1}}}};
        spec.fall_depths = {0, 0, c.depth};
        layout = test::write_building_type(rdram(), kType, spec);
        const uint32_t b = test::add_building_record(rdram(), kType, 3);
        write_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFalling, 3), 1);
        gCameraShakeFrames.set(rdram(), 3);
        gCameraShakeAmplitude.set(rdram(), 50);
        fall_calls.clear();
        ended.clear();
        cut_off.clear();
        for (uint32_t n = 1; n <= c.end_frame; ++n) {
            run_pass();
            const int32_t drop = -30000 * static_cast<int32_t>(n * n);
            ASSERT_EQ(fall_calls.size(), n);
            EXPECT_EQ(fall_calls.back().a3, 4u);
            EXPECT_EQ(fall_calls.back().drop, drop);
            EXPECT_EQ(read_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFallFrames, 3)), n);
            // Still drawn with this frame's matrix, also in the frame the fall ends.
            EXPECT_TRUE(holds(sub_a(), {mtx(kFallMatrix), {0xAA000001, 1}, kPopMatrix, kEndList}));
            EXPECT_TRUE(holds(sub_b(), {mtx(kFallMatrix), {0xBB000001, 1}, kPopMatrix, kEndList}));
            const bool over = n == c.end_frame;
            EXPECT_EQ(read_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFalling, 3)), over ? 0 : 1);
            EXPECT_EQ(gCameraShakeFrames.get(rdram()), over ? 10 : 3);
            EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), over ? 300 : 50);
            EXPECT_EQ(read_u8(rdram(), BuildingRecord::part_damage(b, 3)), over ? 100 : 0);
            EXPECT_EQ(ended, over ? std::vector<uint32_t>{2} : std::vector<uint32_t>{});
            EXPECT_EQ(cut_off, ended);
        }
        run_pass();  // no longer falling: no matrix
        EXPECT_TRUE(holds(sub_a(), {{0xAA000001, 1}, kEndList}));
        EXPECT_EQ(fall_calls.size(), c.end_frame);
    }
}

// T(-P) Rx Ry Rz T(P) T(0, drop, 0) for a quarter turn about X about the
// pivot (1, 2, 3): a point p goes to (p - P) Rx + P + (0, drop, 0).
TEST_F(BuildingsPassTest, FallMatrixTurnsAboutThePivotAndSinks) {
    test::ExactSine exact;
    test::BuildingTypeSpec spec;
    spec.pivots = {{9, 9, 9}, {1, 2, 3}};
    layout = test::write_building_type(rdram(), kType, spec);
    const uint32_t b = test::add_building_record(rdram(), kType, 3);
    write_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFallFrames, 2), 2);
    write_s16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kSpinX, 2), 512);
    for (uint8_t parity : {0, 1}) {
        gFrameIndex.set(rdram(), parity);
        const uint32_t slot = parity == 0 ? 0x803F2ED0 : 0x803F24D0;
        gFallMatrixCursor.set(rdram(), slot);
        ctx()->set_u32(reg::v0, b);
        ctx()->set_u32(reg::a3, 2);
        ctx()->set_s32(reg::s6, -30000);
        func_802BE574(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::s5), slot - 0x80000000);
        EXPECT_EQ(gFallMatrixCursor.get(rdram()), slot + 0x40);
        const int32_t one = 0x10000;
        const std::array<int32_t, 16> expected = {one, 0, 0, 0, 0, 0, one, 0, 0, -one, 0, 0, 0, 5 * one - 30000, one, one};
        for (uint32_t k = 0; k < 16; ++k) {
            const int32_t element = static_cast<int32_t>(uint32_t{read_u16(rdram(), slot + 2 * k)} << 16 |
                                                         read_u16(rdram(), slot + 32 + 2 * k));
            EXPECT_EQ(element, expected[k]) << "element " << k;
        }
    }
}

TEST_F(BuildingsPassTest, FallAnglesAreFramesTimesRatesWithNegativeProductsWrapped) {
    std::vector<int32_t> angles;
    auto record = [&](uint8_t*, GuestCpuContext* c) { angles.push_back(c->s32(reg::t0)); };
    GuestFake x("func_802ACBDC", record), y("func_802ACAC4", record), z("func_802ACB50", record);
    test::BuildingTypeSpec spec;
    spec.pivots = {{0, 0, 0}};
    layout = test::write_building_type(rdram(), kType, spec);
    const uint32_t b = test::add_building_record(rdram(), kType, 3);
    write_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kFallFrames, 1), 5);
    write_s16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kSpinX, 1), -3);
    write_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kSpinY, 1), 0xFFFF);
    write_u16(rdram(), BuildingRecord::part_half(b, BuildingRecord::kSpinZ, 1), 7);
    gFallMatrixCursor.set(rdram(), 0x803F2ED0);
    ctx()->set_u32(reg::v0, b);
    ctx()->set_u32(reg::a3, 0);
    func_802BE574(rdram(), ctx());
    EXPECT_EQ(angles, (std::vector<int32_t>{-15 + 0xFFF, 5 * 0xFFFF, 35}));
}

TEST_F(BuildingsPassTest, FallEndQueuesThePartsDebrisOrRandomDebris) {
    std::vector<uint32_t> queued, random_parts;
    quiet("func_802C04F0", [&](uint8_t*, GuestCpuContext* c) { queued.push_back(c->u32(reg::v1)); });
    quiet("func_802BFDAC", [&](uint8_t*, GuestCpuContext* c) { random_parts.push_back(c->u32(reg::a3)); });
    std::vector<uint8_t> part2(56, 0), part3(56, 0);
    part2[0x32] = 2;
    part3[0x32] = 3;
    for (uint8_t scale : {0, 4}) {
        queued.clear();
        random_parts.clear();
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        test::BuildingTypeSpec spec;
        spec.debris_scale = scale;
        spec.debris_templates = {part2, part3, part2};
        layout = test::write_building_type(rdram(), kType, spec);
        ctx()->set_u32(reg::v0, test::add_building_record(rdram(), kType, 3));
        ctx()->set_u32(reg::a3, 1);
        func_802BFD1C(rdram(), ctx());
        if (scale == 0) {
            EXPECT_EQ(queued, (std::vector<uint32_t>{layout.debris, layout.debris + 112}));
            EXPECT_TRUE(random_parts.empty());
        } else {
            EXPECT_TRUE(queued.empty());
            EXPECT_EQ(random_parts, std::vector<uint32_t>{2});
        }
    }
}

TEST_F(BuildingsPassTest, RandomDebrisPicksTheFirstRowAboveTheDrawAndScalesItsSize) {
    calls.on("func_802BFB50", 2).effect([](uint8_t*, GuestCpuContext* c) {
        c->set_s32(reg::s4, c->s32(reg::a0) == 0 ? 50 : 7);
    });
    uint32_t queued = 0;
    quiet("func_802C04F0", [&](uint8_t*, GuestCpuContext* c) { queued = c->u32(reg::v1); });
    const uint32_t table = 0x803063D4;
    seed_halves(table, {30, 1});
    seed_words(table + 4, {0, 10});
    seed_halves(table + 12, {51, 2});
    seed_words(table + 16, {5, 9});
    seed_halves(table + 24, {200, 3});
    test::BuildingTypeSpec spec;
    spec.debris_scale = 3;
    spec.pivots = {{0, 0, 0}, {-4, 8, 12}};
    layout = test::write_building_type(rdram(), kType, spec);
    const uint32_t b = test::add_building_record(rdram(), kType, 3, 0, 640, 0);
    for (uint32_t k = 0; k < 56; k += 4) write_u32(rdram(), 0x803F3FF8 + k, 0xFFFFFFFF);
    ctx()->set_u32(reg::v0, b);
    ctx()->set_u32(reg::a3, 2);
    func_802BFDAC(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_802BFB50(0, 0x64)", "func_802BFB50(5, 9)", "func_802C04F0()"}));
    EXPECT_EQ(queued, 0x803F3FF8u);
    const std::vector<uint32_t> words = guest_words(0x803F3FF8, 14);
    EXPECT_EQ(words[0], static_cast<uint32_t>(-4 * 65536));
    EXPECT_EQ(words[1], 640u * 2048);
    EXPECT_EQ(words[2], 12u * 65536);
    EXPECT_EQ(words[3], 21u);  // 7 x 3
    for (uint32_t k = 4; k <= 9; ++k) EXPECT_EQ(words[k], 0u) << "word " << k;
    EXPECT_EQ(words[10], 0xFC180000u);
    // +0x2C u16 0, +0x2E 0, +0x2F kept, +0x30 0, +0x31 cue 2, +0x32/+0x33 kept, +0x34/+0x35 0.
    EXPECT_EQ(words[11], 0x000000FFu);
    EXPECT_EQ(words[12], 0x0002FFFFu);
    EXPECT_EQ(words[13], 0x0000FFFFu);
}

TEST_F(BuildingsPassTest, CollisionCutOffStopsThePartsExposedFaces) {
    const uint32_t faces = 0x80620000;
    const uint32_t b = test::add_building_record(rdram(), kType, 3);
    write_u32(rdram(), b + BuildingRecord::kFacesStart, faces);
    write_u32(rdram(), b + BuildingRecord::kFacesEnd, faces + 3 * 96);
    const std::array<std::array<uint8_t, 2>, 3> specs = {{{1, 2}, {1, 0}, {2, 1}}};  // part, exposed by
    for (uint32_t k = 0; k < 3; ++k) {
        write_u16(rdram(), faces + 96 * k + StructureRecord::kPart, specs[k][0]);
        write_u8(rdram(), faces + 96 * k + StructureRecord::kExposedBy, specs[k][1]);
        write_u8(rdram(), faces + 96 * k + StructureRecord::kActive, 1);
    }
    ctx()->set_u32(reg::v0, b);
    ctx()->set_u32(reg::a3, 0);
    func_802BD85C(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), faces + StructureRecord::kActive), 0);
    EXPECT_EQ(read_u8(rdram(), faces + 96 + StructureRecord::kActive), 1);
    EXPECT_EQ(read_u8(rdram(), faces + 192 + StructureRecord::kActive), 1);
}

// Each list and pool is checked before a write: running out is fatal and names the area.
using BuildingsPassDeathTest = BuildingsPassTest;

TEST_F(BuildingsPassDeathTest, MainListARunningIntoListBIsFatal) {
    // Four commands for each of the 15 moving buildings the pool holds, two
    // for each static one: the 28th static building runs past the 920 bytes.
    constexpr uint32_t kStaticType = kType + 0x10000;
    test::BuildingTypeSpec spec;
    spec.motion_kind = 1;
    layout = test::write_building_type(rdram(), kType, spec);
    test::write_building_type(rdram(), kStaticType, test::BuildingTypeSpec{});
    for (uint32_t k = 0; k < FrameRecord::kMovingBuildingMatrixRoom; ++k) test::add_building_record(rdram(), kType, 3);
    for (int k = 0; k < 28; ++k) test::add_building_record(rdram(), kStaticType, 3);
    calls.on("func_802933A0", 12);
    calls.on("func_802BD99C");
    EXPECT_EXIT(run_pass(), testing::ExitedWithCode(71),
                test::fatal_line("building_main_list_a_full", block() + 0xA580 + 920));
}

TEST_F(BuildingsPassDeathTest, MainListBRunningIntoSubListAIsFatal) {
    main_b_skip = 920 - 8;
    EXPECT_EXIT(run_pass(), testing::ExitedWithCode(71),
                test::fatal_line("building_main_list_b_full", block() + 0xA918 + 920));
}

TEST_F(BuildingsPassDeathTest, SubListsRunningOverTheirRoomAreFatal) {
    GfxRows long_a(8501, GfxRow{0xE7000000, 0}), long_b(3001, GfxRow{0xE7000000, 0});
    test::BuildingTypeSpec spec;
    spec.parts = {{{{1, 0, 100}}, long_a, {}}};
    layout = test::write_building_type(rdram(), kType, spec);
    test::add_building_record(rdram(), kType, 3);
    EXPECT_EXIT(run_pass(), testing::ExitedWithCode(71), test::fatal_line("building_sub_list_a_full", sub_a()));
    spec.parts = {{{{1, 0, 100}}, {}, long_b}};
    layout = test::write_building_type(rdram(), kType, spec);
    EXPECT_EXIT(run_pass(), testing::ExitedWithCode(71), test::fatal_line("building_sub_list_b_full", sub_b()));
}

// The moving pool holds 15 matrices, up to the pickups' matrices: a 16th
// moving building in view is left out of the frame like a hidden one, with
// one event for the pass, and no byte of the block outside the lists and the
// pool changes.
TEST_F(BuildingsPassTest, MovingBuildingsPastThePoolAreLeftOutWithOneEvent) {
    test::BuildingTypeSpec spec;
    spec.motion_kind = 1;
    spec.parts = {{{{1, 0, 100}}, {{0xAA000001, 1}}, {{0xBB000001, 1}}}};
    spec.fall_depths = {1};
    layout = test::write_building_type(rdram(), kType, spec);
    constexpr uint32_t kBuildings = 17, kRoom = FrameRecord::kMovingBuildingMatrixRoom;
    ASSERT_EQ(kRoom, 15u);
    for (uint32_t k = 0; k < kBuildings; ++k) test::add_building_record(rdram(), kType, 3, 100 * k, 0, 0);
    std::vector<uint32_t> slots;
    calls.on("func_802933A0", 12).effect([&](uint8_t* r, GuestCpuContext* c) {
        const uint32_t slot = guest_arg_u32(r, c, 4);
        slots.push_back(slot);
        fill_guest(r, slot, 0x11, 64);
        write_gfx_command(r, guest_arg_u32(r, c, 6), 0x01040040, slot - 0x80000000);
        write_gfx_command(r, guest_arg_u32(r, c, 7), 0x01040040, slot - 0x80000000);
        for (uint32_t axis = 0; axis < 3; ++axis) {
            write_u32(r, gBuildingMotionPos.at(axis), guest_arg_u32(r, c, 9 + axis));
        }
    });
    quiet("func_802BD99C");
    constexpr uint8_t kPattern = 0x5A;
    fill_guest(rdram(), block(), kPattern, FrameRecord::kSize);
    testing::internal::CaptureStderr();
    run_pass();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"moving_building_matrices_full\",\"room\":15,\"dropped\":2}\n");

    std::vector<uint32_t> expected_slots;
    for (uint32_t i = 0; i < kRoom; ++i) {
        expected_slots.push_back(block() + FrameRecord::kMovingBuildingMatrices + 64 * i);
    }
    EXPECT_EQ(slots, expected_slots);
    // Main list A: four commands per drawn building, then the effect records' and the end.
    for (uint32_t i = 0; i < kRoom; ++i) {
        EXPECT_EQ(read_u32(rdram(), main_a() + 32 * i + 4), expected_slots[i] - 0x80000000) << i;
        EXPECT_EQ(read_u32(rdram(), main_b() + 32 * i + 4), expected_slots[i] - 0x80000000) << i;
    }
    EXPECT_EQ(read_u32(rdram(), main_a() + 32 * kRoom), kEffectA.w0);
    EXPECT_EQ(read_u32(rdram(), main_a() + 32 * kRoom + 12), 0u);  // the end of the list
    EXPECT_EQ(read_u32(rdram(), main_b() + 32 * kRoom), kEffectB.w0);

    struct Written {
        uint32_t offset, bytes;
    };
    const Written written[] = {
        {FrameRecord::kMovingBuildingMatrices, 64 * kRoom},
        {FrameRecord::kBuildingMainListA, FrameRecord::kBuildingMainListBytes},
        {FrameRecord::kBuildingMainListB, FrameRecord::kBuildingMainListBytes},
        {FrameRecord::kBuildingSubListA, FrameRecord::kBuildingSubListABytes},
        {FrameRecord::kBuildingSubListB, FrameRecord::kBuildingSubListBBytes},
        {FrameRecord::kEffectListA, FrameRecord::kEffectListABytes},
    };
    const std::vector<uint8_t> after = guest_bytes(block(), FrameRecord::kSize);
    uint32_t changed_elsewhere = 0, first_changed = 0;
    for (uint32_t offset = 0; offset < FrameRecord::kSize; ++offset) {
        const bool in_room = std::any_of(std::begin(written), std::end(written), [&](const Written& w) {
            return offset >= w.offset && offset < w.offset + w.bytes;
        });
        if (in_room || after[offset] == kPattern) continue;
        if (changed_elsewhere++ == 0) first_changed = offset;
    }
    EXPECT_EQ(changed_elsewhere, 0u) << "first at +0x" << std::hex << first_changed;
}

TEST_F(BuildingsPassDeathTest, FallingPoolRunningIntoTheNextAreaIsFatal) {
    test::BuildingTypeSpec spec;
    spec.pivots = {{0, 0, 0}};
    layout = test::write_building_type(rdram(), kType, spec);
    const uint32_t b = test::add_building_record(rdram(), kType, 3);
    // Parity 1's pool ends where parity 0's begins, which ends at the scratch matrix.
    for (uint8_t parity : {0, 1}) {
        const uint32_t end = parity == 0 ? 0x803F38D0 : 0x803F2ED0;
        gFrameIndex.set(rdram(), parity);
        gFallMatrixCursor.set(rdram(), end);
        ctx()->set_u32(reg::v0, b);
        ctx()->set_u32(reg::a3, 0);
        EXPECT_EXIT(func_802BE574(rdram(), ctx()), testing::ExitedWithCode(71),
                    test::fatal_line("falling_part_matrices_full", end));
    }
}

}  // namespace
}  // namespace qv
