#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace frontend_level_select_paths_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer = 0x803156F8;
constexpr uint32_t kList = 0x80460000;
constexpr uint32_t kVertices = 0x80400000;  // frame index 0's path vertex buffer
constexpr uint32_t kTargetByte = 0x80480000, kDirectionWord = 0x80480004;
constexpr uint32_t kSfxBank = 0x80600000;
constexpr uint8_t kNone = 0xFF;
constexpr float kUntouched = -7.0f;
constexpr uint32_t kCursor = 59;  // a level no path of a test touches unless it says so

struct Colour {
    uint32_t r, g, b;
};
constexpr Colour kBlack{0, 0, 0}, kOpenEnds{255, 0, 0}, kOpenMiddle{255, 128, 128};
constexpr Colour kBonusEnds{0, 255, 0}, kBonusMiddle{255, 255, 0};

struct Vertex {
    int16_t x, y, z;
    uint8_t r, g, b, a;
};

// Synthetic ROM constants that keep the arithmetic plain:
// - the arc: the dot product over 256 twice, a ratio factor of 1024 (so
//   func_802AD7D4's a0 is the dot product / 64), and an angle origin of 0: with
//   the lookup's fake result 0 every arc angle is 0, and each path is the
//   straight blend of its ends (the zero-angle weights 1 - t and t);
// - growth divisors 10, 20, 30, 40; a lift sine factor of pi;
// - the facing value u / 62499 (the view point at (0, 0, 250) gives a little
//   more than z / 250 for a point at radius 250, so that a point in front has
//   a facing value just above 1 whatever the last bit of its products);
// - glow below 0.01 from its centre uses 0.5; channel limits 255, 130 and 140
//   with the values 250, 251 and 252 above them.
// Slot 0 is the current one; the cursor is on level 59; the region is 0.
class LevelSelectPathsTest : public qv::test::GuestTest {
protected:
    LevelSelectPathsTest() {
        qv::test::seed_trig_constants(rdram());
        const double arc[] = {256.0, 256.0, 1024.0, 1.0, 0.0, 360.0, 360.0, 0.0, 360.0, 3.14159265358979 / 180.0};
        for (uint32_t k = 0; k < 10; ++k) qv::write_f64(rdram(), 0x80210388 + 8 * k, arc[k]);
        const double growth[] = {10.0, 20.0, 30.0, 40.0};
        for (uint32_t k = 0; k < 4; ++k) qv::write_f64(rdram(), 0x80210368 + 8 * k, growth[k]);
        qv::write_f64(rdram(), 0x802103D8, 3.14159265358979);
        qv::write_f64(rdram(), 0x802103E0, 1.0);
        qv::write_f64(rdram(), 0x802103E8, 62499.0);
        qv::write_f64(rdram(), 0x802103F0, 0.01);
        qv::write_f64(rdram(), 0x802103F8, 0.5);
        const double limits[] = {255.0, 250.0, 130.0, 251.0, 140.0, 252.0};
        for (uint32_t k = 0; k < 6; ++k) qv::write_f64(rdram(), 0x80210400 + 8 * k, limits[k]);

        qv::write_u32(rdram(), gLevelSelectPathVertexBuffers.at(0), kVertices);
        qv::write_u32(rdram(), gLevelSelectPathVertexBuffers.at(1), kVertices + 0x17000);
        gSfxBank.set(rdram(), kSfxBank);
        gLevelSelectLevel.set(rdram(), kCursor);
        gLevelSelectRegion.set(rdram(), 0);
        gLevelSelectRegionAlpha.set(rdram(), 200);
        gLevelSelectZoom.set(rdram(), 0.0f);
        seed_floats(gLevelSelectViewPoint.address, {0.0f, 0.0f, 250.0f});
        gLevelSelectGlowCentre.set(rdram(), 1.0f);
        gLevelSelectGlowWidth.set(rdram(), 0.0f);  // no glow unless a test asks for it
        gLevelSelectGlowGain.set(rdram(), 5.0f);
        for (uint32_t level = 0; level < 60; ++level) {
            const uint32_t menu = LevelMenuRecord::at(level);
            for (uint32_t e = 0; e < 12; ++e) qv::write_s8(rdram(), menu + LevelMenuRecord::kBonusLevels + e, -1);
            kinds[level] = 3;
        }

        calls.on("func_801FE760", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, locked.count(c->u32(qv::reg::a0)) != 0 ? 1 : 0);
        });
        calls.on("func_80264BA4", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_s32(qv::reg::v0, kinds[c->u32(qv::reg::a0)]);
        });
        calls.on("func_802AD7D4", 1);
        calls.on("func_8027690C", 1).effect([this](uint8_t* ram, GuestCpuContext* c) {
            Projection p;
            p.point = {std::bit_cast<float>(c->u32(qv::reg::a1)), std::bit_cast<float>(c->u32(qv::reg::a2)),
                       std::bit_cast<float>(c->u32(qv::reg::a3))};
            for (uint32_t n = 4; n < 10; ++n) p.stack.push_back(qv::guest_arg_u32(ram, c, n));
            const auto [x, y] = screen_points[projections.size() % screen_points.size()];
            qv::write_u16(ram, p.stack[0], static_cast<uint16_t>(x));
            qv::write_u16(ram, p.stack[1], static_cast<uint16_t>(y));
            projections.push_back(p);
        });
        calls.on("func_8028BBF4", 4).effect([this](uint8_t*, GuestCpuContext* c) { c->set_f32(0, bearing); });
        calls.on({{"func_80260650", 3}, {"func_802608C8", 1}});
    }

    void place(uint32_t level, float x, float y, float z) {
        const uint32_t menu = LevelMenuRecord::at(level);
        qv::write_f32(rdram(), menu + LevelMenuRecord::kPointX, x);
        qv::write_f32(rdram(), menu + LevelMenuRecord::kPointY, y);
        qv::write_f32(rdram(), menu + LevelMenuRecord::kPointZ, z);
    }
    void rank(uint32_t level, uint8_t r) {
        qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + level, r);
    }
    void neighbours(uint32_t level, std::initializer_list<int8_t> list) {
        uint32_t e = 0;
        for (int8_t j : list) qv::write_s8(rdram(), LevelMenuRecord::at(level) + LevelMenuRecord::kNeighbours + e++, j);
    }
    void bonuses(uint32_t level, std::initializer_list<int8_t> list, uint8_t obtained) {
        uint32_t e = 0;
        for (int8_t j : list)
            qv::write_s8(rdram(), LevelMenuRecord::at(level) + LevelMenuRecord::kBonusLevels + e++, j);
        qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kPickups + level, obtained);
    }

    // One call of the path routine, from a fresh frame of pair bits.
    uint32_t path(uint32_t i, uint32_t j, bool lift, Colour ends, Colour middle) {
        calls.clear();
        projections.clear();
        qv::write_u8(rdram(), kTargetByte, 0x33);
        qv::write_f32(rdram(), kDirectionWord, kUntouched);
        qv::call_guest(rdram(), ctx(), func_801FA74C, kBuffer, kList, i, j, kTargetByte, kDirectionWord, lift ? 1u : 0u,
                       ends.r, ends.g, ends.b, middle.r, middle.g, middle.b);
        return qv::result_u32(ctx());
    }
    uint32_t open_path(uint32_t i, uint32_t j) { return path(i, j, true, kOpenEnds, kOpenMiddle); }
    uint32_t flat_path(uint32_t i, uint32_t j) { return path(i, j, false, kBlack, kBlack); }
    void new_frame() {
        gLevelSelectPathCount.set(rdram(), 0);
        for (uint32_t level = 0; level < 60; ++level) qv::write_u64(rdram(), gLevelSelectPathPairs.at(level), 0);
    }

    Vertex vertex(uint32_t block, uint32_t k) {
        const uint32_t v = kVertices + 256 * block + 16 * k;
        return {qv::read_s16(rdram(), v),     qv::read_s16(rdram(), v + 2), qv::read_s16(rdram(), v + 4),
                qv::read_u8(rdram(), v + 12), qv::read_u8(rdram(), v + 13), qv::read_u8(rdram(), v + 14),
                qv::read_u8(rdram(), v + 15)};
    }
    uint8_t target() { return qv::read_u8(rdram(), kTargetByte); }
    float direction() { return qv::read_f32(rdram(), kDirectionWord); }
    uint64_t pairs(uint32_t level) { return qv::read_u64(rdram(), gLevelSelectPathPairs.at(level)); }

    struct Projection {
        struct {
            float x, y, z;
        } point;
        std::vector<uint32_t> stack;
    };

    CallRecorder calls;
    std::map<uint32_t, int32_t> kinds;
    std::map<uint32_t, bool> locked;
    std::vector<std::pair<int16_t, int16_t>> screen_points{{100, 50}, {110, 40}};
    std::vector<Projection> projections;
    float bearing = 33.0f;
};

// G_LINE3D from point k - 1 to point k.
qv::test::GfxRow line(uint32_t k, uint32_t width) { return {0xB5000000, (10 * (k - 1)) << 16 | (10 * k) << 8 | width}; }

TEST_F(LevelSelectPathsTest, TheListsSeventeenCommandsAndItsLength) {
    constexpr uint32_t kBuffer1 = 0x80330000, kStart = kBuffer1 + 0x4000, kStatic = 0x80290000;
    gFrameIndex.set(rdram(), 1);
    gStaticListBlock.set(rdram(), kStatic);
    qv::write_u32(rdram(), gColorImages.at(0), 0x00100000);
    qv::write_u32(rdram(), gColorImages.at(1), 0x00200000);
    gDepthImage.set(rdram(), 0x00300000);
    gPerspNorm.set(rdram(), 0xFFEE);
    gLevelSelectStickAngle.set(rdram(), 37.5f);
    calls.on("osVirtualToPhysical", 1).effect([](uint8_t*, GuestCpuContext* c) {
        c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) & 0x1FFFFFFF);
    });
    calls.on("func_801FA180", 4).effect([](uint8_t* ram, GuestCpuContext* c) {
        c->set_u32(qv::reg::v0, qv::write_gfx_command(ram, c->u32(qv::reg::a0), 0xE7000099, 0));
    });
    constexpr uint32_t kLengthWord = 0x8021AB58;

    qv::call_guest(rdram(), ctx(), func_801F9820, kStart, kBuffer1, kLengthWord);
    const uint32_t end = qv::result_u32(ctx());

    EXPECT_TRUE(same_calls(calls.lines(),
                           {call_line("osVirtualToPhysical", {kBuffer1}), call_line("osVirtualToPhysical", {kStatic}),
                            call_line("func_801FA180", {kStart + 15 * 8, kBuffer1, bits(37.5f), 0x8021A907})}));
    const GfxRows rows = {{0xBC000006, 0},
                          {0xBC000806, kBuffer1 & 0x1FFFFFFF},
                          {0xBC000406, kStatic & 0x1FFFFFFF},
                          {0x06000000, 0x01000010},
                          {0x06000000, 0x01000038},
                          {0xFF10013F, 0x00200000},
                          {0xFE000000, 0x00300000},
                          {0xE7000000, 0},
                          {0xB900031D, 0x00507048},
                          {0xB4000000, 0xFFEE},
                          {0x01030040, kBuffer1 + 0x80},
                          {0x01010040, kBuffer1 + 0x140},
                          {0x01020040, 0x80217EB0},
                          {0x01000040, 0x80217F30},
                          {0x01000040, kBuffer1 + 0x1280},
                          {0xE7000099, 0},
                          {0xB8000000, 0}};
    EXPECT_TRUE(qv::test::same_list(rdram(), kStart, end, rows));
    EXPECT_EQ(qv::read_u32(rdram(), kLengthWord), 17u);
}

// Levels 1 and 2 list each other as neighbours, and level 1's first bonus
// (obtained) opens level 2 as well. Level 3 has no result and level 4 grade
// 6: neither is walked. Each pass group lays the pair out once: the flat
// pass as (1, 2), the bonus pass as (1, 2); the open pass finds it handled.
TEST_F(LevelSelectPathsTest, APairIsLaidOutOncePerPassGroup) {
    place(1, 0.0f, 0.0f, 250.0f);
    place(2, 64.0f, 0.0f, 250.0f);
    rank(1, 2);
    rank(2, 3);
    rank(4, 6);
    neighbours(1, {2, -1});
    neighbours(2, {1});
    neighbours(3, {1});
    neighbours(4, {1});
    bonuses(1, {2, -1}, 0x01);
    bonuses(2, {1}, 0x00);
    for (uint32_t level = 0; level < 60; ++level) kinds[level] = 0;  // no lines: the call list stays short
    calls.on("func_801FA74C", 13).real();
    calls.on("guest_empty_function", 2);
    gLevelSelectPathCount.set(rdram(), 9);
    qv::write_u8(rdram(), gLevelSelectTarget.address, 0x21);

    qv::call_guest(rdram(), ctx(), func_801FA180, kList, kBuffer, bits(0.0f), gLevelSelectTarget.address);
    const uint32_t end = qv::result_u32(ctx());

    const uint32_t after_sync = kList + 8;
    const uint32_t target = kStackTop - 0x40 + 0x38, dir = target + 4;
    const auto call = [&](uint32_t i, uint32_t j, uint32_t lift, Colour e, Colour m) {
        return call_line("func_801FA74C", {kBuffer, after_sync, i, j, target, dir, lift, e.r, e.g, e.b, m.r, m.g, m.b});
    };
    // The dot product of the two points is 62500, so the lookup's ratio is 62500 / 64.
    const Lines laid_out = {call_line("func_801FE760", {2}), call_line("func_80264BA4", {1}),
                            call_line("func_80264BA4", {2}), call_line("func_80264BA4", {1}),
                            call_line("func_802AD7D4", {976})};
    Lines golden = {call(1, 2, 0, kBlack, kBlack)};
    golden.insert(golden.end(), laid_out.begin(), laid_out.end());
    golden.push_back(call(2, 1, 0, kBlack, kBlack));
    golden.push_back(call(1, 2, 1, kBonusEnds, kBonusMiddle));
    golden.insert(golden.end(), laid_out.begin(), laid_out.end());
    golden.push_back(call(1, 2, 1, kOpenEnds, kOpenMiddle));
    golden.push_back(call(2, 1, 1, kOpenEnds, kOpenMiddle));
    golden.push_back(call_line("guest_empty_function", {kVertices, 0x17000}));
    EXPECT_TRUE(same_calls(calls.lines(), golden));

    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, {{0xE7000000, 0}}));
    EXPECT_EQ(gLevelSelectPathCount.get(rdram()), 2);
    EXPECT_EQ(qv::read_u8(rdram(), gLevelSelectTarget.address), kNone);
    EXPECT_EQ(pairs(1), uint64_t{1} << 2);
    EXPECT_EQ(pairs(2), uint64_t{1} << 1);
    EXPECT_EQ(vertex(1, 0).a, 200);  // the bonus path's block, lifted: full alpha
    EXPECT_EQ(vertex(0, 0).a, 100);  // the flat copy's
}

// A fake path routine reports a target and a direction per (i, j); the
// stick lies at 10 degrees. Only the bonus and open passes are weighed.
TEST_F(LevelSelectPathsTest, TheStickPicksTheClosestDirectionBelow45) {
    struct Report {
        uint32_t i, j;
        uint8_t target;
        float direction;
    };
    struct Case {
        const char* what;
        float stick;
        std::vector<Report> reports;
        uint8_t expected;
    };
    const std::vector<Case> cases = {
        {"the closest of two", 10.0f, {{1, 2, 2, 50.0f}, {1, 3, 3, 30.0f}}, 3},
        {"45 exactly is no target", 10.0f, {{1, 2, 2, 55.0f}}, kNone},
        {"just below 45", 10.0f, {{1, 2, 2, 54.99f}}, 2},
        {"a tie keeps the first met", 10.0f, {{1, 2, 2, 30.0f}, {1, 3, 3, -10.0f}}, 2},
        {"the difference wraps", 350.0f, {{1, 2, 2, 20.0f}}, 2},
        {"no target reported", 10.0f, {{1, 2, kNone, 10.0f}}, kNone},
        {"the flat pass is not weighed", 10.0f, {{5, 6, 6, 10.0f}}, kNone},
    };
    rank(1, 1);
    rank(5, 1);
    bonuses(1, {2, -1}, 0x01);  // the bonus pass: (1, 2)
    neighbours(1, {3, -1});     // the flat and open passes: (1, 3)
    neighbours(5, {6, -1});     // (5, 6)
    std::vector<Report> reports;
    calls.on("func_801FA74C", 4).effect([&](uint8_t* ram, GuestCpuContext* c) {
        const uint32_t i = c->u32(qv::reg::a2), j = c->u32(qv::reg::a3);
        const uint32_t lift = qv::guest_arg_u32(ram, c, 6);
        qv::write_u8(ram, qv::guest_arg_u32(ram, c, 4), kNone);
        for (const Report& r : reports) {
            const bool flat_only = r.i == 5;
            if (r.i == i && r.j == j && (flat_only ? lift == 0 : lift == 1)) {
                qv::write_u8(ram, qv::guest_arg_u32(ram, c, 4), r.target);
                qv::write_f32(ram, qv::guest_arg_u32(ram, c, 5), r.direction);
            }
        }
        c->set_u32(qv::reg::v0, c->u32(qv::reg::a1));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports = c.reports;
        qv::call_guest(rdram(), ctx(), func_801FA180, kList, kBuffer, bits(c.stick), kTargetByte);
        EXPECT_EQ(target(), c.expected);
        EXPECT_EQ(qv::result_u32(ctx()), kList + 8);
    }
}

// A neighbour that is not shown yet: its pair bits and nothing else.
TEST_F(LevelSelectPathsTest, ALockedNeighbourGetsItsPairBitsOnly) {
    place(1, 0.0f, 0.0f, 250.0f);
    place(2, 64.0f, 0.0f, 250.0f);
    rank(1, 1);
    gLevelSelectLevel.set(rdram(), 1);
    locked[2] = true;
    for (uint32_t k = 0; k < 64; ++k) qv::write_u32(rdram(), kVertices + 4 * k, 0xABABABAB);
    new_frame();

    EXPECT_EQ(open_path(1, 2), kList);
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_801FE760", {2})}));
    EXPECT_EQ(pairs(1), uint64_t{1} << 2);
    EXPECT_EQ(pairs(2), uint64_t{1} << 1);
    EXPECT_EQ(target(), kNone);
    EXPECT_EQ(direction(), kUntouched);
    EXPECT_EQ(gLevelSelectPathCount.get(rdram()), 0);
    for (uint32_t k = 0; k < 64; ++k) EXPECT_EQ(qv::read_u32(rdram(), kVertices + 4 * k), 0xABABABABu);

    // Handled now: a second call, either way round, does not ask again.
    EXPECT_EQ(open_path(2, 1), kList);
    EXPECT_TRUE(calls.lines().empty());
}

// Outside region 3 the direction leaving the cursor's level (5) is 0 toward a
// higher level and 180 toward a lower one; a path toward the cursor's level,
// or from a level without a result, is laid out from the other end.
TEST_F(LevelSelectPathsTest, TheExchangeMakesDirectionsLeaveTheCursorsLevel) {
    for (uint32_t level : {3u, 5u, 7u, 8u}) place(level, 10.0f * static_cast<float>(level), 0.0f, 250.0f);
    rank(3, 2);
    rank(5, 1);
    rank(7, 4);
    gLevelSelectLevel.set(rdram(), 5);
    struct Case {
        uint32_t a2, a3;
        uint32_t from;  // the level of point 0
        uint8_t target;
        float direction;
    };
    const Case cases[] = {
        {5, 7, 5, 7, 0.0f},   {7, 5, 5, 7, 0.0f},           {5, 3, 5, 3, 180.0f},
        {3, 5, 5, 3, 180.0f}, {3, 7, 3, kNone, kUntouched}, {8, 3, 3, kNone, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a2 << " to " << c.a3);
        new_frame();
        flat_path(c.a2, c.a3);
        EXPECT_EQ(vertex(0, 0).x, static_cast<int16_t>(10 * c.from));
        EXPECT_EQ(target(), c.target);
        EXPECT_EQ(direction(), c.direction);
        EXPECT_TRUE(projections.empty());
    }
}

// In region 3 the direction is the bearing of the path's first two points
// on the screen.
TEST_F(LevelSelectPathsTest, InTheMainRegionTheDirectionIsTheScreenBearing) {
    place(5, 50.0f, 0.0f, 250.0f);
    place(7, 70.0f, 0.0f, 250.0f);
    rank(5, 1);
    gLevelSelectLevel.set(rdram(), 5);
    gLevelSelectRegion.set(rdram(), 3);
    new_frame();

    open_path(5, 7);
    // 50 x 70 + 250 x 250 = 66000: the ratio is 66000 / 64, truncated.
    EXPECT_TRUE(same_calls(
        calls.lines(),
        {call_line("func_801FE760", {7}), call_line("func_80264BA4", {5}), call_line("func_80264BA4", {5}),
         call_line("func_80264BA4", {7}), call_line("func_802AD7D4", {1031}), call_line("func_8027690C", {kBuffer}),
         call_line("func_8027690C", {kBuffer}), call_line("func_8028BBF4", {100, 50, 110, 40})}));
    EXPECT_EQ(target(), 7);
    EXPECT_EQ(direction(), 33.0f);
    ASSERT_EQ(projections.size(), 2u);
    const uint32_t sp = kStackTop - 0x30;
    const std::vector<uint32_t> stack0 = {sp + 0x28, sp + 0x2A, 0x80217E70, 0x80217EF0, kBuffer + 0x1280, bits(1.0f)};
    const std::vector<uint32_t> stack1 = {sp + 0x2C, sp + 0x2E, 0x80217E70, 0x80217EF0, kBuffer + 0x1280, bits(1.0f)};
    EXPECT_EQ(projections[0].stack, stack0);
    EXPECT_EQ(projections[1].stack, stack1);
    EXPECT_EQ(projections[0].point.x, 50.0f);  // point 0 is level 5's point
    EXPECT_EQ(projections[0].point.z, 250.0f);
}

// Ends of which neither is of kind 3 take a block and report a direction,
// but write no commands.
TEST_F(LevelSelectPathsTest, EndsOutsideTheMainRegionDrawNoLines) {
    place(5, 50.0f, 0.0f, 250.0f);
    place(7, 70.0f, 0.0f, 250.0f);
    rank(5, 1);
    gLevelSelectLevel.set(rdram(), 5);
    struct Case {
        int32_t kind5, kind7;
        bool lines;
    };
    for (const Case& c : {Case{0, 0, false}, Case{3, 0, true}, Case{0, 3, true}, Case{6, 4, false}}) {
        SCOPED_TRACE(testing::Message() << c.kind5 << ", " << c.kind7);
        new_frame();
        kinds[5] = c.kind5;
        kinds[7] = c.kind7;
        const uint32_t end = open_path(5, 7);
        EXPECT_EQ(end != kList, c.lines);
        EXPECT_EQ(gLevelSelectPathCount.get(rdram()), 1);
        EXPECT_EQ(target(), 7);
        EXPECT_EQ(direction(), 0.0f);
        EXPECT_EQ(vertex(0, 0).x, 50);
        EXPECT_EQ(vertex(0, 0).a, 200);
        // The second kind is asked only when the first is not 3.
        const Lines kind_calls = calls.lines_of("func_80264BA4");
        EXPECT_EQ(kind_calls.front(), call_line("func_80264BA4", {5}));
        EXPECT_EQ(kind_calls[1], c.kind5 == 3 ? call_line("func_80264BA4", {5}) : call_line("func_80264BA4", {7}));
    }
}

// From the back of the globe (z -250) to the front (z 250) in 15 segments:
// points 0..7 face away (alpha 0), and the vertex load comes just before the
// first segment that ends at a visible point, 7 to 8.
TEST_F(LevelSelectPathsTest, PointsFacingAwayEndNoSegment) {
    place(10, 0.0f, 0.0f, -250.0f);
    place(11, 0.0f, 0.0f, 250.0f);
    place(12, 150.0f, 0.0f, -250.0f);
    rank(10, 1);
    new_frame();

    const uint32_t end = open_path(10, 11);
    GfxRows rows = {{0x04F00100, kVertices}};
    for (uint32_t k = 8; k <= 15; ++k) rows.push_back(line(k, 2));
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, rows));
    for (uint32_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vertex(0, k).a == 0, k <= 7);
    }
    EXPECT_EQ(vertex(0, 15).z, 250);

    // Wholly on the back: no load and no segment, but the block is taken.
    EXPECT_EQ(open_path(10, 12), kList);
    EXPECT_EQ(gLevelSelectPathCount.get(rdram()), 2);
    EXPECT_EQ(vertex(1, 15).x, 150);
}

// Point 0 carries the end colour, point 5 (t = 0.5) the middle colour,
// point 2 a blend; the glow adds 10 where the facing value is at its
// centre; channels above their limits take the stored values. The flat copy
// has no glow and half the alpha.
TEST_F(LevelSelectPathsTest, ColoursGlowLimitsAndHalfAlphaCopies) {
    place(12, 0.0f, 0.0f, 250.0f);
    place(13, 30.0f, 0.0f, 250.0f);
    rank(12, 1);
    gLevelSelectGlowWidth.set(rdram(), 1.0f);  // glow 1 x (1 / 0.5) x 1 x 5 = 10 at the centre
    new_frame();

    open_path(12, 13);  // 10 segments
    struct Expected {
        uint32_t k;
        uint8_t r, g, b;
    };
    // Red 265 is above 255 (250); green 138 above 130 (251); blue 138 not above 140.
    for (const Expected& e :
         {Expected{0, 250, 10, 10}, Expected{2, 250, 61, 61}, Expected{5, 250, 251, 138}, Expected{10, 250, 10, 10}}) {
        SCOPED_TRACE(e.k);
        const Vertex v = vertex(0, e.k);
        EXPECT_EQ(v.r, e.r);
        EXPECT_EQ(v.g, e.g);
        EXPECT_EQ(v.b, e.b);
    }
    for (uint32_t k : {0u, 5u, 10u}) EXPECT_EQ(vertex(0, k).a, 200) << k;  // where the facing value is exactly 1
    EXPECT_EQ(vertex(0, 5).x, static_cast<int16_t>(15.0f * 1.15625f));     // lifted by 10 x sin(pi / 2) / 64 + 1
    EXPECT_EQ(vertex(0, 5).z, static_cast<int16_t>(250.0f * 1.15625f));

    new_frame();
    flat_path(12, 13);
    for (uint32_t k : {0u, 5u}) {
        SCOPED_TRACE(k);
        const Vertex v = vertex(0, k);
        EXPECT_EQ(v.r, 0);
        EXPECT_EQ(v.g, 0);
        EXPECT_EQ(v.b, 0);
        EXPECT_EQ(v.a, 100);
        EXPECT_EQ(v.z, 250);  // not lifted
    }
}

// The width falls from 2 to 1 to 0 with the zoom over (f / 2 + 1) = 1.5.
TEST_F(LevelSelectPathsTest, LineWidthByZoom) {
    place(12, 0.0f, 0.0f, 250.0f);
    place(13, 30.0f, 0.0f, 250.0f);
    rank(12, 1);
    struct Case {
        float zoom;
        uint32_t width;
    };
    for (const Case& c :
         {Case{0.0f, 2}, Case{1.0f, 1}, Case{1400.0f, 1}, Case{1600.0f, 0}, Case{3000.0f, 0}, Case{9000.0f, 0}}) {
        SCOPED_TRACE(c.zoom);
        gLevelSelectZoom.set(rdram(), c.zoom);
        new_frame();
        const uint32_t end = flat_path(12, 13);
        GfxRows rows = {{0x04A000B0, kVertices}};
        for (uint32_t k = 1; k <= 10; ++k) rows.push_back(line(k, c.width));
        EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, rows));
    }
}

// The growth of a path toward a level without a result, seen in its last
// point: along the straight path from x 0 to x 150 it lies at 150 x P.
TEST_F(LevelSelectPathsTest, GrowthProgressAndItsLoopSound) {
    place(20, 0.0f, 0.0f, 250.0f);
    place(21, 150.0f, 0.0f, 250.0f);
    rank(20, 1);
    struct Case {
        const char* what;
        uint16_t state = 1;
        uint32_t elapsed = 8;
        float move = 0.0f;
        uint32_t handle = 0;
        uint8_t flags = 1;
        uint8_t rank21 = 0;
        uint32_t cursor = kCursor;
        int32_t kind21 = 3;
        int32_t region = 3;
        int16_t last_x;
        Lines sounds;
    };
    const std::string start = call_line("func_80260650", {kSfxBank, 124, 0x8021AB38});
    const std::string stop = call_line("func_802608C8", {0x1234});
    const std::vector<Case> cases = {
        {.what = "arrive", .state = 0, .last_x = 0, .sounds = {start}},
        {.what = "elapsed over the fourth divisor", .last_x = 30, .sounds = {start}},
        {.what = "the move parameter", .move = 0.5f, .last_x = 75, .sounds = {start}},
        {.what = "a sound already runs", .handle = 0x1234, .last_x = 30, .sounds = {}},
        {.what = "outside the main region", .region = 0, .last_x = 30, .sounds = {}},
        {.what = "m above 1", .elapsed = 30, .handle = 0x1234, .last_x = 150, .sounds = {stop}},
        {.what = "after a move", .elapsed = 0, .move = 1.0f, .handle = 0x1234, .last_x = 150, .sounds = {stop}},
        {.what = "whole without a sound", .elapsed = 30, .last_x = 150, .sounds = {}},
        {.what = "no save flags", .handle = 0x1234, .flags = 0, .last_x = 150, .sounds = {}},
        {.what = "grade 6 from the cursor", .rank21 = 6, .cursor = 20, .last_x = 30, .sounds = {start}},
        {.what = "grade 6 without bit 0", .flags = 2, .rank21 = 6, .cursor = 20, .last_x = 150, .sounds = {}},
        {.what = "grade 6 from elsewhere", .rank21 = 6, .last_x = 150, .sounds = {}},
        {.what = "a result", .rank21 = 3, .last_x = 150, .sounds = {}},
        {.what = "an end outside the main region", .kind21 = 0, .last_x = 150, .sounds = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLevelSelectState.set(rdram(), c.state);
        gTickCount.set(rdram(), 1000 + c.elapsed);
        gLevelSelectArrivalFrame.set(rdram(), 1000);
        gLevelSelectMoveParam.set(rdram(), c.move);
        gLevelSelectLoopSound.set(rdram(), c.handle);
        gSaveFlags.set(rdram(), c.flags);
        rank(21, c.rank21);
        gLevelSelectLevel.set(rdram(), c.cursor);
        kinds[21] = c.kind21;
        gLevelSelectRegion.set(rdram(), c.region);
        new_frame();
        flat_path(20, 21);
        EXPECT_EQ(vertex(0, 15).x, c.last_x);
        Lines sounds = calls.lines_of("func_80260650");
        for (const std::string& s : calls.lines_of("func_802608C8")) sounds.push_back(s);
        EXPECT_TRUE(same_calls(sounds, c.sounds));
    }
}

// With an arc angle of a quarter turn the points follow the sine weights:
// from (250, 0, 0) to (0, 250, 0) they keep the radius.
TEST_F(LevelSelectPathsTest, PointsFollowTheArc) {
    qv::write_f64(rdram(), 0x80210388 + 0x20, 90.0);  // the angle origin: the lookup's 0 gives 90 degrees
    place(30, 250.0f, 0.0f, 0.0f);
    place(31, 0.0f, 250.0f, 0.0f);
    rank(30, 1);
    new_frame();
    flat_path(30, 31);
    for (uint32_t k = 0; k <= 15; ++k) {
        SCOPED_TRACE(k);
        const double angle = 3.14159265358979 / 2.0 * k / 15.0;
        // Truncated: at most 1 below the exact value, a rounding above it.
        EXPECT_NEAR(vertex(0, k).x, 250.0 * std::cos(angle) - 0.5, 0.51);
        EXPECT_NEAR(vertex(0, k).y, 250.0 * std::sin(angle) - 0.5, 0.51);
        EXPECT_EQ(vertex(0, k).z, 0);
    }
}

}  // namespace

}  // namespace frontend_level_select_paths_test
