#include <gtest/gtest.h>

#include <vector>

#include "tests/support/building_type_builder.h"
#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::GfxRow;
using test::GfxRows;
using test::TextureAnimSpec;

constexpr uint32_t kType = 0x80600000;
constexpr uint32_t kRange = 0x80610000;
constexpr uint32_t kOut = 0x80620000;
constexpr uint32_t kImage = 0x01001000, kFrame1 = 0x01002000, kFrame2 = 0x01003000;

class TextureAnimationTest : public test::GuestTest {
protected:
    void entries(const std::vector<TextureAnimSpec>& anims, int32_t x = 0, int32_t z = 0) {
        test::BuildingTypeSpec spec;
        spec.anims = anims;
        layout = test::write_building_type(rdram(), kType, spec);
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        building = test::add_building_record(rdram(), kType, 3, x, 0, z);
    }
    void step() {
        ctx()->set_u32(reg::v0, building);
        ctx()->set_u32(reg::t1, layout.anims);
        ctx()->set_u32(reg::t2, layout.anims_end);
        func_802BDDB4(rdram(), ctx());
    }
    uint8_t frame(uint32_t k = 0) { return read_u8(rdram(), layout.anim_entries[k] + 5); }
    uint32_t fraction(uint32_t k = 0) { return read_u32(rdram(), layout.anim_entries[k] + 8); }
    uint16_t timer(uint32_t k = 0) { return read_u16(rdram(), layout.anim_entries[k] + 14); }

    // The camera at (x, z) in 1/32 units, as 16.16 render-unit words (the
    // bearing shifts them back logically: the world lies at positive x, z).
    void camera(int32_t x, int32_t z) {
        write_s32(rdram(), gCameraEye.at(0), x * 2048);
        write_s32(rdram(), gCameraEye.at(2), z * 2048);
    }

    // Copies the range through the sub-list A routine; returns the cursor.
    uint32_t copy(const GfxRows& rows, GuestFunction* routine = func_802BE228, int cursor = reg::a2) {
        uint32_t at = kRange;
        for (const GfxRow& row : rows) at = write_gfx_command(rdram(), at, row.w0, row.w1);
        ctx()->set_u32(reg::t7, kRange);
        ctx()->set_u32(reg::s0, at);
        ctx()->set_u32(reg::t1, layout.anims);
        ctx()->set_u32(reg::t2, layout.anims_end);
        ctx()->set_u32(cursor, kOut);
        routine(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t7), at) << "t7 is left at the range end";
        return ctx()->u32(cursor);
    }

    test::BuildingTypeLayout layout;
    uint32_t building = 0;
};

TEST_F(TextureAnimationTest, FrameTimerWithPeriodOneStepsEveryDrawnFrame) {
    entries({{.image = kImage, .frame_count = 3, .mode = 0, .period_or_start = 1}});
    for (uint8_t expected : {1, 2, 0, 1}) {
        step();
        EXPECT_EQ(frame(), expected);
        EXPECT_EQ(timer(), 0);
        EXPECT_EQ(fraction(), 0u);
    }
}

TEST_F(TextureAnimationTest, FrameTimerCountsToItsPeriodWithTheFraction) {
    entries({{.image = kImage, .frame_count = 2, .mode = 0, .period_or_start = 4}});
    const uint32_t fractions[] = {63, 127, 191, 0, 63};
    const uint8_t frames[] = {0, 0, 0, 1, 1};
    for (int k = 0; k < 5; ++k) {
        step();
        EXPECT_EQ(fraction(), fractions[k]) << "frame " << k;
        EXPECT_EQ(frame(), frames[k]) << "frame " << k;
    }
}

TEST_F(TextureAnimationTest, RandomSwitchPicksAFrameFromTheClockWhenItsPeriodComesRound) {
    struct Case {
        uint32_t clock;
        uint8_t frame;
    };
    // Period 3, 5 frames: (clock >> 4) % 3 == 0 switches to (clock >> 12) % 5.
    const Case cases[] = {{0x00000030, 0}, {0x00003030, 3}, {0x00003040, 9}, {0x0000C000, 2}};
    for (const Case& c : cases) {
        entries({{.image = kImage, .frame_count = 5, .frame = 9, .mode = 1, .fraction = 77, .period_or_start = 3}});
        gFrameTime.set(rdram(), 0xABCD000000000000ull | c.clock);
        step();
        EXPECT_EQ(frame(), c.frame) << std::hex << c.clock;
        EXPECT_EQ(fraction(), 77u);
    }
}

class BearingTest : public TextureAnimationTest {
protected:
    // The arcsine routine answers with a fixed 12-bit angle and records its ratios.
    void arcsine_answers(uint32_t angle) {
        arcsine_.reset();
        arcsine_ = std::make_unique<GuestFake>("func_802AD7FC", [this, angle](uint8_t*, GuestCpuContext* c) {
            ratios.push_back(c->u32(reg::v1));
            c->set_u32(reg::fp, angle << 4);
        });
    }
    std::vector<uint32_t> ratios;

private:
    std::unique_ptr<GuestFake> arcsine_;
};

TEST_F(BearingTest, BearingPicksTheFrameAcrossTheAngleRange) {
    struct Case {
        uint16_t start, end;
        uint32_t angle;
        uint8_t frame;
        uint32_t fraction;
    };
    const Case cases[] = {
        {0x100, 0x300, 0x200, 1, 0},    {0x100, 0x300, 0x080, 0, 99},  {0x100, 0x300, 0x380, 2, 99},
        {0x100, 0x300, 0x180, 0, 127},  {0xF00, 0x100, 0x000, 0, 254}, {0xF00, 0x100, 0xF00, 0, 0},
        {0xF00, 0x100, 0x800, 0, 99},
    };
    camera(10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "s " << c.start << " f " << c.end << " bearing " << c.angle);
        entries({{.image = kImage, .frame_count = 3, .frame = 7, .mode = 2, .fraction = 99,
                  .period_or_start = c.start, .timer_or_end = c.end}});
        arcsine_answers(c.angle);
        step();
        EXPECT_EQ(frame(), c.frame);
        EXPECT_EQ(fraction(), c.fraction);
    }
}

TEST_F(BearingTest, EachQuadrantAddsItsQuarterToTheArcsineOfItsSide) {
    struct Case {
        int32_t x, z;       // the camera against the building at (100, 100)
        uint32_t ratio;     // round-to-nearest of side / distance x 65536
        uint32_t fraction;  // the bearing over the full range 0..0xFFF, one frame step
    };
    const Case cases[] = {{3, 4, 39322, 0}, {4, -3, 39322, 63}, {-3, -4, 39322, 127}, {-4, 3, 39322, 191}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.x << ", " << c.z);
        entries({{.image = kImage, .frame_count = 2, .mode = 3, .period_or_start = 0, .timer_or_end = 0xFFF}}, 100,
                100);
        ratios.clear();
        arcsine_answers(0);
        camera(100 + c.x, 100 + c.z);
        step();
        EXPECT_EQ(ratios, std::vector<uint32_t>{c.ratio});
        EXPECT_EQ(fraction(), c.fraction);
    }
}

TEST_F(BearingTest, CameraOnTheBuildingsLinePassesTheUnclampedRatio) {
    // Straight along x the side equals the distance: 0x10000 reaches the
    // arcsine's steep table at entry 0.
    write_u16(rdram(), 0x802AE084, 0x0400 << 4);
    entries({{.image = kImage, .frame_count = 2, .mode = 3, .period_or_start = 0, .timer_or_end = 0xFFF}});
    camera(40, 0);
    step();
    EXPECT_EQ(fraction(), 63u);  // bearing 0x400
}

TEST_F(BearingTest, CameraAboveTheBuildingKeepsFrameAndFraction) {
    entries({{.image = kImage, .frame_count = 3, .frame = 2, .mode = 2, .fraction = 17, .period_or_start = 0,
              .timer_or_end = 0x800}});
    arcsine_answers(0x400);
    camera(0, 0);
    step();
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(fraction(), 17u);
    EXPECT_TRUE(ratios.empty());
}

TEST_F(TextureAnimationTest, SpecialBuildingsTexturesWaitForTheLevelsChecks) {
    struct Case {
        uint8_t tracked, done;
        uint32_t first, second;
        bool steps;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{0, 0, 0, 0, true, {}},
                          {1, 0, 1, 1, false, {}},
                          {1, 1, 0, 1, false, {"func_802BC7DC()"}},
                          {1, 1, 1, 0, false, {"func_802BC7DC()", "func_802BC714()"}},
                          {1, 1, 1, 1, true, {"func_802BC7DC()", "func_802BC714()"}}};
    for (const Case& c : cases) {
        test::CallRecorder calls;
        calls.on("func_802BC7DC").effect([&](uint8_t*, GuestCpuContext* x) { x->set_u32(reg::t4, c.first); });
        calls.on("func_802BC714").effect([&](uint8_t*, GuestCpuContext* x) { x->set_u32(reg::t4, c.second); });
        entries({{.image = kImage, .frame_count = 3, .mode = 0, .period_or_start = 1}});
        write_s32(rdram(), building + BuildingRecord::kKind, 56);
        gFocusPointMode.set(rdram(), c.tracked);
        gByte_803F7806.set(rdram(), c.done);
        step();
        EXPECT_EQ(frame(), c.steps ? 1 : 0);
        EXPECT_TRUE(test::same_calls(calls.lines(), c.calls));
    }
}

TEST_F(TextureAnimationTest, RangeCopyPutsTheCurrentFrameIntoMatchingImages) {
    entries({{.image = kImage, .frame_count = 3, .frame = 2, .frame_images = {kFrame1, kFrame2}},
             {.image = 0x01005000, .frame_count = 2, .frame = 0, .frame_images = {0x01006000}},
             {.image = kImage, .frame_count = 2, .frame = 1, .frame_images = {0x0100F000}}});
    const GfxRows rows = {{0xFD100000, kImage},    {0xE7000000, 0}, {0xFD100000, 0x01005000},
                          {0xFD100000, 0x01007000}, {0xFA000000, kImage}};
    const uint32_t end = copy(rows);
    // The first entry naming an image wins; frame 0 keeps the command's own image.
    EXPECT_TRUE(test::same_list(rdram(), kOut, end,
                                {{0xFD100000, kFrame2}, {0xE7000000, 0}, {0xFD100000, 0x01005000},
                                 {0xFD100000, 0x01007000}, {0xFA000000, kImage}}));
}

TEST_F(TextureAnimationTest, CrossFadeLoadsTheNextFrameAndItsBlendWeight) {
    entries({{.image = kImage, .frame_count = 3, .frame = 2, .cross_fade = 1, .fraction = 0x55,
              .frame_images = {kFrame1, kFrame2}}});
    const GfxRows rows = {{0xFD100000, kImage}, {0xF5100000, 1}, {0xFD100000, kImage}, {0xFD100000, kImage},
                          {0xFA000000, 0xFFFFFFFF}, {0xFD100000, kImage}};
    for (auto [routine, cursor] : {std::pair<GuestFunction*, int>{func_802BE228, reg::a2}, std::pair<GuestFunction*, int>{func_802BE3C8, reg::t0}}) {
        const uint32_t end = copy(rows, routine, cursor);
        // Frame 2 then frame 0 (its own image); the SETTIMG between the second
        // and the SETPRIMCOLOR is copied as it is; after the blend the copy
        // matches images again.
        EXPECT_TRUE(test::same_list(rdram(), kOut, end,
                                    {{0xFD100000, kFrame2}, {0xF5100000, 1}, {0xFD100000, kImage},
                                     {0xFD100000, kImage}, {0xFA000055, 0xFFFFFFFF}, {0xFD100000, kFrame2}}));
    }
}

TEST_F(TextureAnimationTest, CrossFadeWithoutItsPartnersCopiesTheRestOfTheRangeUnpatched) {
    entries({{.image = kImage, .frame_count = 2, .frame = 1, .cross_fade = 1, .fraction = 0x20,
              .frame_images = {kFrame1}}});
    // Past the range lie a SETTIMG and a SETPRIMCOLOR that must not be reached.
    write_gfx_command(rdram(), kRange + 8 * 3, 0xFD100000, kImage);
    write_gfx_command(rdram(), kRange + 8 * 4, 0xFA000000, 0);
    struct Case {
        GfxRows rows, expected;
    };
    const Case cases[] = {
        {{{0xFD100000, kImage}, {0xE7000000, 0}, {0xFA000000, 7}},
         {{0xFD100000, kFrame1}, {0xE7000000, 0}, {0xFA000000, 7}}},
        {{{0xFD100000, kImage}, {0xE7000000, 0}, {0xFD100000, kImage}},
         {{0xFD100000, kFrame1}, {0xE7000000, 0}, {0xFD100000, kImage}}},
    };
    for (const Case& c : cases) {
        for (uint32_t k = 0; k < 16; k += 4) write_u32(rdram(), kOut + 8 * 3 + k, 0);
        const uint32_t end = copy(c.rows);
        EXPECT_TRUE(test::same_list(rdram(), kOut, end, c.expected));
        EXPECT_EQ(read_u32(rdram(), kOut + 8 * 3), 0u) << "nothing is written past the range's copy";
    }
}

}  // namespace
}  // namespace qv
