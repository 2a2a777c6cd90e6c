// The best-run ghost: the three inits, the recorder (its room of 3276, the
// overflow report, the states it records in), the commit as the front end
// makes it (faked here from its documented steps), the sample interpolation
// (start state, the two searches, the end of a recording, a span of no time,
// a run of one sample), the angle interpolation's wraps and range corrections
// over seeded constants, and the replay draw's commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv {
namespace {

namespace Sample = GhostSample;

constexpr uint32_t kVblankCount = 0x803156C0;
constexpr uint32_t kReplayOn = 0x8039CA61;
constexpr uint32_t kRecordOn = 0x8039CA62;
constexpr uint32_t kModelKind = 0x8039CA7E;
constexpr uint32_t kResults = 0x80500000;  // s32 x, y, z, then s16 angles 0..2
constexpr uint32_t kFrameBlock = 0x80300000;
constexpr uint32_t kCursorWord = 0x80510000;
constexpr uint32_t kList = 0x80520000;

struct Point {
    int32_t x, y, z;
    int16_t a0, a1, a2;
    int16_t time;
};

class BestRunGhostTest : public test::GuestTest {
protected:
    BestRunGhostTest() {
        calls_.on("func_8029A7E4", 1);
        calls_.on("func_80286038", 1).real();
        calls_.on("func_802AA6D0", 8);
        calls_.on("osVirtualToPhysical", 1).real();
        // The angle range corrections of the game's data.
        write_f64(rdram(), 0x8030CDC0, 4096.0);
        write_f64(rdram(), 0x8030CDC8, 4095.0);
        write_f64(rdram(), 0x8030CDD0, 4096.0);
        gGameStateHi.set(rdram(), 0);
        gGameStateLo.set(rdram(), 0x4);
    }

    void vblanks(int32_t count) { write_s32(rdram(), kVblankCount, count); }

    void player(int32_t x, int32_t y, int32_t z, int16_t a0, int16_t a1, int16_t a2) {
        write_s32(rdram(), gPlayerPos.at(0), x);
        write_s32(rdram(), gPlayerPos.at(1), y);
        write_s32(rdram(), gPlayerPos.at(2), z);
        gBodyPitch.set(rdram(), a0);
        gBodyYaw.set(rdram(), a1);
        gBodyRoll.set(rdram(), a2);
    }

    Point sample(uint32_t buffer, uint32_t i) {
        const uint32_t s = buffer + Sample::kSize * i;
        return {read_s32(rdram(), s), read_s32(rdram(), s + 4), read_s32(rdram(), s + 8),
                read_s16(rdram(), s + 12), read_s16(rdram(), s + 14), read_s16(rdram(), s + 16), read_s16(rdram(), s + 18)};
    }

    // A best run in the replay buffer, replayed from vertical blank 1000.
    void best_run(std::initializer_list<Point> points) {
        uint32_t s = Sample::kReplayBuffer;
        for (const Point& p : points) {
            write_s32(rdram(), s, p.x);
            write_s32(rdram(), s + 4, p.y);
            write_s32(rdram(), s + 8, p.z);
            write_s16(rdram(), s + 12, p.a0);
            write_s16(rdram(), s + 14, p.a1);
            write_s16(rdram(), s + 16, p.a2);
            write_s16(rdram(), s + 18, p.time);
            s += Sample::kSize;
        }
        gGhostReplay.set(rdram(), Sample::kReplayBuffer);
        gGhostReplayCount.set(rdram(), static_cast<int32_t>(points.size()));
        gGhostCursor.set(rdram(), 0);
        gGhostReplayStart.set(rdram(), 1000);
    }

    // The interpolated sample at replay time `now`.
    Point at(int32_t now) {
        vblanks(1000 + now);
        call_guest(rdram(), ctx(), func_80295394, kResults, kResults + 4, kResults + 8, kResults + 12, kResults + 14,
                   kResults + 16);
        return {read_s32(rdram(), kResults), read_s32(rdram(), kResults + 4), read_s32(rdram(), kResults + 8),
                read_s16(rdram(), kResults + 12), read_s16(rdram(), kResults + 14), read_s16(rdram(), kResults + 16), 0};
    }

    // The front end's commit of a finished run, from its documented steps.
    void commit(uint32_t time) {
        if (static_cast<uint32_t>(gGhostBestTime.get(rdram())) < time) return;
        gGhostAvailable.set(rdram(), gGhostOverflow.get(rdram()) == 0 ? 1 : 0);
        std::memmove(rdram() + (Sample::kReplayBuffer & 0x7FFFFF), rdram() + (Sample::kRecordBuffer & 0x7FFFFF),
                     Sample::kBufferSize);
        gGhostKind.set(rdram(), gSelectedVehicleType.get(rdram()));
        gGhostReplayCount.set(rdram(), gGhostRecordCount.get(rdram()));
        gGhostBestTime.set(rdram(), static_cast<int32_t>(time));
    }

    size_t calls_of(const std::string& name) {
        size_t n = 0;
        for (const std::string& line : calls_.lines()) n += line.rfind(name + "(", 0) == 0 ? 1 : 0;
        return n;
    }

    test::CallRecorder calls_;
};

void expect_point(const Point& got, const Point& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
    EXPECT_EQ(got.a0, want.a0);
    EXPECT_EQ(got.a1, want.a1);
    EXPECT_EQ(got.a2, want.a2);
}

TEST_F(BestRunGhostTest, TheInitsSetTheBuffersTheSlowestBestTimeAndArmRecordingAndReplay) {
    gGhostAvailable.set(rdram(), 1);
    func_80294E30(rdram(), ctx());
    EXPECT_EQ(gGhostReplay.get(rdram()), 0x80055400u);
    EXPECT_EQ(gGhostRecord.get(rdram()), 0x80065400u);
    EXPECT_EQ(gGhostBestTime.get(rdram()), 393209);
    EXPECT_EQ(gGhostAvailable.get(rdram()), 0);

    gGhostRecordCount.set(rdram(), 77);
    gGhostOverflow.set(rdram(), 1);
    func_80294E88(rdram(), ctx());
    EXPECT_EQ(gGhostRecordCount.get(rdram()), 0);
    EXPECT_EQ(gGhostRecordStart.get(rdram()), -1);
    EXPECT_EQ(read_u8(rdram(), kRecordOn), 1);
    EXPECT_EQ(gGhostOverflow.get(rdram()), 0);

    // No complete best run: replay stays off and nothing else moves.
    gGhostCursor.set(rdram(), 9);
    func_80294EB8(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), kReplayOn), 0);
    EXPECT_EQ(gGhostCursor.get(rdram()), 9);

    gGhostAvailable.set(rdram(), 1);
    gGhostKind.set(rdram(), 13);
    func_80294EB8(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), kReplayOn), 1);
    EXPECT_EQ(gGhostReplayStart.get(rdram()), -1);
    EXPECT_EQ(gGhostCursor.get(rdram()), 0);
    EXPECT_EQ(read_u8(rdram(), kModelKind), 13);
}

TEST_F(BestRunGhostTest, TheRecorderRunsOnlyWhileTheLowStateHasABitOf0x104) {
    struct Case {
        uint32_t hi, lo;
        bool records;
    };
    for (const Case& c : {Case{0, 0x4, true}, Case{0, 0x100, true}, Case{0, 0x104, true}, Case{0, 0x2004, true},
                          Case{0, 0x2000, false}, Case{0, 0, false}, Case{0x104, 0, false}, Case{0x104, 0x8, false}}) {
        SCOPED_TRACE(std::to_string(c.hi) + "/" + std::to_string(c.lo));
        func_80294E30(rdram(), ctx());
        func_80294E88(rdram(), ctx());
        gGameStateHi.set(rdram(), c.hi);
        gGameStateLo.set(rdram(), c.lo);
        vblanks(500);
        func_80294F00(rdram(), ctx());
        EXPECT_EQ(gGhostRecordCount.get(rdram()), c.records ? 1 : 0);
        EXPECT_EQ(gGhostRecordStart.get(rdram()), c.records ? 500 : -1);
    }
}

TEST_F(BestRunGhostTest, EachFrameStoresThePlayersPositionAnglesAndSixteenBitTime) {
    func_80294E30(rdram(), ctx());
    func_80294E88(rdram(), ctx());
    player(100, -200, 300, 1, -2, 3);
    vblanks(70000);
    func_80294F00(rdram(), ctx());
    player(-5, 6, -7, 4000, 0, -4000);
    vblanks(70000 + 40000);  // beyond 32767: the time is kept in 16 bits
    func_80294F00(rdram(), ctx());
    EXPECT_EQ(gGhostRecordCount.get(rdram()), 2);
    EXPECT_EQ(gGhostRecordStart.get(rdram()), 70000);
    expect_point(sample(Sample::kRecordBuffer, 0), {100, -200, 300, 1, -2, 3, 0});
    EXPECT_EQ(sample(Sample::kRecordBuffer, 0).time, 0);
    expect_point(sample(Sample::kRecordBuffer, 1), {-5, 6, -7, 4000, 0, -4000, 0});
    EXPECT_EQ(sample(Sample::kRecordBuffer, 1).time, static_cast<int16_t>(40000));
    EXPECT_TRUE(calls_.lines().size() == 1);  // the best time's conversion alone
}

TEST_F(BestRunGhostTest, ExactlyTheRoomIsStoredAndEveryLaterFrameSetsOverflowAndPrints) {
    func_80294E30(rdram(), ctx());
    func_80294E88(rdram(), ctx());
    for (int32_t i = 0; i < 3276; ++i) {
        player(i, 0, 0, 0, 0, 0);
        vblanks(i);
        func_80294F00(rdram(), ctx());
    }
    EXPECT_EQ(gGhostRecordCount.get(rdram()), 3276);
    EXPECT_EQ(gGhostOverflow.get(rdram()), 0);
    EXPECT_EQ(sample(Sample::kRecordBuffer, 3275).x, 3275);
    EXPECT_EQ(calls_of("func_8029A7E4"), 0u);
    const uint32_t after = Sample::kRecordBuffer + Sample::kSize * 3276;
    write_u32(rdram(), after, 0x5A5A5A5A);

    // A complete run of the whole room commits as available.
    commit(393209);
    EXPECT_EQ(gGhostAvailable.get(rdram()), 1);
    EXPECT_EQ(gGhostReplayCount.get(rdram()), 3276);

    for (int frame = 0; frame < 2; ++frame) func_80294F00(rdram(), ctx());
    EXPECT_EQ(gGhostRecordCount.get(rdram()), 3276);
    EXPECT_EQ(gGhostOverflow.get(rdram()), 1);
    EXPECT_EQ(read_u32(rdram(), after), 0x5A5A5A5Au);
    std::vector<std::string> prints;
    for (const std::string& line : calls_.lines())
        if (line.rfind("func_8029A7E4", 0) == 0) prints.push_back(line);
    EXPECT_EQ(prints, (std::vector<std::string>{"func_8029A7E4(0x8030CD60)", "func_8029A7E4(0x8030CD60)"}));

    // The overflowed run is committed, best time and all, but cannot be replayed.
    commit(393209);
    EXPECT_EQ(gGhostAvailable.get(rdram()), 0);
    EXPECT_EQ(gGhostBestTime.get(rdram()), 393209);
    EXPECT_EQ(sample(Sample::kReplayBuffer, 3275).x, 3275);
}

TEST_F(BestRunGhostTest, AnEqualTimeReplacesTheBestRunAndASlowerOneDoesNot) {
    func_80294E30(rdram(), ctx());
    func_80294E88(rdram(), ctx());
    gSelectedVehicleType.set(rdram(), 4);
    player(11, 0, 0, 0, 0, 0);
    func_80294F00(rdram(), ctx());
    commit(5000);
    EXPECT_EQ(gGhostBestTime.get(rdram()), 5000);
    EXPECT_EQ(gGhostKind.get(rdram()), 4);

    func_80294E88(rdram(), ctx());
    gSelectedVehicleType.set(rdram(), 6);
    player(22, 0, 0, 0, 0, 0);
    func_80294F00(rdram(), ctx());
    commit(5001);
    EXPECT_EQ(sample(Sample::kReplayBuffer, 0).x, 11);
    EXPECT_EQ(gGhostKind.get(rdram()), 4);
    commit(5000);
    EXPECT_EQ(sample(Sample::kReplayBuffer, 0).x, 22);
    EXPECT_EQ(gGhostKind.get(rdram()), 6);
    EXPECT_EQ(gGhostAvailable.get(rdram()), 1);
}

TEST_F(BestRunGhostTest, TheStartStateHoldsSampleZeroAndRestartsTheReplayClock) {
    best_run({{10, 20, 30, 1, 2, 3, 0}, {110, 120, 130, 4, 5, 6, 10}, {210, 220, 230, 7, 8, 9, 20}});
    gGameStateLo.set(rdram(), 0x2000);
    expect_point(at(15), {10, 20, 30, 1, 2, 3, 0});
    EXPECT_EQ(gGhostReplayStart.get(rdram()), 1015);
    // The high word must be 0 as well.
    gGameStateHi.set(rdram(), 0x1000);
    gGhostReplayStart.set(rdram(), 1000);
    EXPECT_EQ(at(1).x, 110);  // three samples: the first is the last but one, so the ghost shows sample 1
    EXPECT_EQ(gGhostReplayStart.get(rdram()), 1000);
}

TEST_F(BestRunGhostTest, TheGhostFollowsTheRunMovesItsCursorForwardOnlyAndStopsOnTheLastSample) {
    std::vector<Point> points;
    for (int16_t i = 0; i < 10; ++i) points.push_back({100 * i, -10 * i, 7, static_cast<int16_t>(100 * i), 0, 0, static_cast<int16_t>(10 * i)});
    best_run({points[0], points[1], points[2], points[3], points[4], points[5], points[6], points[7], points[8], points[9]});
    expect_point(at(55), {550, -55, 7, 550, 0, 0, 0});
    EXPECT_EQ(gGhostCursor.get(rdram()), 5);
    expect_point(at(50), {500, -50, 7, 500, 0, 0, 0});
    EXPECT_EQ(gGhostCursor.get(rdram()), 5);
    // Earlier than the cursor's sample: the search only moves on, to the end.
    const Point back = at(15);
    EXPECT_EQ(gGhostCursor.get(rdram()), 8);
    EXPECT_EQ(back.x, 900);
    expect_point(at(5000), {900, -90, 7, 900, 0, 0, 0});
    EXPECT_EQ(gGhostCursor.get(rdram()), 8);
}

TEST_F(BestRunGhostTest, ShortRunsShowTheirLaterSampleHoldTheirOnlyOneAndDrawNothingEmpty) {
    // Two samples: both searches are skipped and the ghost shows sample 1.
    best_run({{0, 0, 0, 0, 0, 0, 0}, {400, 800, -400, 40, 80, 120, 10}});
    expect_point(at(3), {400, 800, -400, 40, 80, 120, 0});
    // Two samples of one time: no span, the later sample rather than 0/0.
    best_run({{100, 0, 0, 0, 0, 0, 5}, {200, 50, 0, 20, 0, 0, 5}});
    expect_point(at(5), {200, 50, 0, 20, 0, 0, 0});
    // One sample: it is held; the stale sample after it is not read.
    best_run({{-30, 60, 90, 1, 2, 3, 0}, {9999, 9999, 9999, 99, 99, 99, 50}});
    gGhostReplayCount.set(rdram(), 1);
    expect_point(at(20), {-30, 60, 90, 1, 2, 3, 0});

    // None: the draw writes nothing and builds no matrix.
    gGhostReplayCount.set(rdram(), 0);
    write_u8(rdram(), kReplayOn, 1);
    write_u32(rdram(), kCursorWord, kList);
    call_guest(rdram(), ctx(), func_80295120, kCursorWord, kFrameBlock);
    EXPECT_EQ(read_u32(rdram(), kCursorWord), kList);
    EXPECT_EQ(calls_of("func_802AA6D0"), 0u);
}

TEST_F(BestRunGhostTest, AnglesTurnTheShorterWayAndComeBackIntoRange) {
    struct Case {
        int32_t from, to;
        float fraction;
        int16_t result;
    };
    const Case cases[] = {
        {1000, 2000, 0.25f, 1250},  // no wrap
        {0, 2048, 0.5f, 1024},      // a half turn exactly: as it is
        {2048, 0, 0.5f, 1024},
        {4000, 100, 0.5f, 1},       // -3900 becomes 195: 4097.5, less 4096
        {100, 4000, 0.5f, 2},       // 3900 becomes -195: 2.5
        {50, 4000, 1.0f, 4001},     // -145 + 50 below 0: plus 4096
        {4095, 4095, 0.0f, 4095},   // the limit itself stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        call_guest(rdram(), ctx(), func_80295924, c.from, c.to, c.fraction);
        EXPECT_EQ(static_cast<int16_t>(result_u32(ctx())), c.result);
    }
}

TEST_F(BestRunGhostTest, TheDrawWritesTenCommandsWithTheMatrixInTheFrameBlock) {
    best_run({{3200, 640, -320, 10, 20, 30, 0}, {6400, 1280, -640, 30, 40, 50, 10}});
    gGhostKind.set(rdram(), 5);
    write_s32(rdram(), gGhostScales.at(5), 0x1234);
    gWord_803BDB04.set(rdram(), 0x80450000);  // segment 6
    gWord_803BDB00.set(rdram(), 0x80460000);  // segment 7
    gWord_803BDB08.set(rdram(), 0x80470000);  // the display list
    write_u32(rdram(), kCursorWord, kList);
    vblanks(1005);

    // Replay off: no words.
    call_guest(rdram(), ctx(), func_80295120, kCursorWord, kFrameBlock);
    EXPECT_EQ(read_u32(rdram(), kCursorWord), kList);
    EXPECT_TRUE(calls_.lines().empty());

    write_u8(rdram(), kReplayOn, 1);
    const uint32_t sp = ctx()->u32(reg::sp);
    call_guest(rdram(), ctx(), func_80295120, kCursorWord, kFrameBlock);
    EXPECT_EQ(ctx()->u32(reg::sp), sp);
    EXPECT_TRUE(test::same_calls(calls_.lines(),
                                 {"func_802AA6D0(0x1900, 0x500, 0xFFFFFD80, 0x1E, 0x28, 0x32, 0x1234, 0x803014C0)",
                                  "osVirtualToPhysical(0x80450000)", "osVirtualToPhysical(0x80460000)",
                                  "osVirtualToPhysical(0x80470000)"}));
    EXPECT_EQ(read_u32(rdram(), kCursorWord), kList + 80);
    EXPECT_EQ(guest_words(kList, 20),
              (std::vector<uint32_t>{0xBC001806, 0x00450000, 0xBC001C06, 0x00460000, 0x01000040, 0x020014C0, 0xE7000000,
                                     0x00000000, 0xFB000000, 0x000000FF, 0xFA000000, 0xFFFFFF64, 0xB6000000, 0xFFFFFFFF,
                                     0x06000000, 0x00470000, 0x01020040, 0x020001C0, 0xE7000000, 0x00000000}));
}

}  // namespace
}  // namespace qv
