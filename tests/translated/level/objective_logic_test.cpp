#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::call_line;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr int32_t kObjectiveLevel = 20;
constexpr uint32_t kViewHeaders = 0x802F3C24;
constexpr uint32_t kViewPoints = 0x802F3C48;
constexpr uint32_t kRouteHeaders = 0x802F41E8;
constexpr uint32_t kRoutePoints = 0x802F4224;

// Level 20 with its game-data constants: segments of 1000 time units, angles
// passed through unscaled, unwrapping by 360 beyond 180.
class ObjectiveLogicTest : public qv::test::GuestTest {
protected:
    ObjectiveLogicTest() {
        gCurrentLevel.set(rdram(), kObjectiveLevel);
        double_at(0x80309928, 1000.0);
        double_at(0x80309930, 1000.0);
        for (uint32_t k = 0; k < 3; ++k) {
            double_at(0x80309938 + 16 * k, 1.0);
            double_at(0x80309940 + 16 * k, 1.0);
        }
        double_at(0x803099A0, 180.0);
        double_at(0x803099A8, 360.0);
        double_at(0x803099B0, -180.0);
        double_at(0x803099B8, 360.0);
        calls.on({{"func_802753C0"}, {"func_8029A7E4", 4}, {"func_80275270", 3}, {"func_802C1DD0", 1}, {"func_8026AF6C", 1},
                  {"func_80260DFC"}});
    }

    void double_at(uint32_t address, double value) { qv::write_f64(rdram(), address, value); }

    // The view path of level 20 in header row 1, points 0..count-1 with offset x = x_units and speed 5.
    void view_path(uint32_t count, int16_t x_units) {
        qv::write_s32(rdram(), kViewHeaders, 7);
        qv::write_s32(rdram(), kViewHeaders + 12, kObjectiveLevel);
        qv::write_f32(rdram(), kViewHeaders + 12 + 4, 0.5f);
        qv::write_u8(rdram(), kViewHeaders + 12 + 8, 1);
        for (uint32_t n = 0; n < count; ++n) {
            const uint32_t row = kViewPoints + 16 * (n + 2);  // rows 0 and 1 belong to level 7
            qv::write_s32(rdram(), row, kObjectiveLevel);
            qv::write_u8(rdram(), row + 4, static_cast<uint8_t>(n));
            qv::write_s16(rdram(), row + 6, x_units);
            qv::write_s16(rdram(), row + 8, 3);
            qv::write_u8(rdram(), row + 12, 5);
        }
        qv::write_s32(rdram(), kViewPoints, 7);
        qv::write_s32(rdram(), kViewPoints + 16, 7);
        qv::set_guest_args(rdram(), ctx(), uint32_t{kObjectiveLevel});
        func_80268664(rdram(), ctx());
    }
    void view_step() {
        qv::set_guest_args(rdram(), ctx(), uint32_t{kObjectiveLevel});
        func_802688C4(rdram(), ctx());
    }

    // The route of level 20, variant 1, in header row 1: phase-0 points
    // 0..count-1 at (2, 4, 6) units with speed 10, ending at segment 4 in
    // phase 0 and 3 in phase 1.
    void route(uint32_t count, uint8_t end_action) {
        const uint32_t header = kRouteHeaders + 20;
        qv::write_s32(rdram(), kRouteHeaders, kObjectiveLevel);  // variant 0: the level query finds it first
        qv::write_u8(rdram(), kRouteHeaders + 5, end_action);
        qv::write_s32(rdram(), header, kObjectiveLevel);
        qv::write_u8(rdram(), header + 4, 1);
        qv::write_u8(rdram(), header + 5, end_action);
        qv::write_f32(rdram(), header + 8, 0.5f);
        qv::write_s16(rdram(), header + 0xC, 9);
        qv::write_s16(rdram(), header + 0xE, -1);
        qv::write_u8(rdram(), header + 0x10, 1);
        seed_bytes(header + 0x11, {4, 3, 2});
        for (uint32_t n = 0; n < count; ++n) route_point(n, static_cast<uint8_t>(n), 0, 0);
        qv::set_guest_args(rdram(), ctx(), uint32_t{kObjectiveLevel});
        func_80268EE8(rdram(), ctx());
        gGameStatePending.set(rdram(), state_lo(0x4));
        func_80268F54(rdram(), ctx());
    }
    void route_point(uint32_t row, uint8_t number, uint8_t phase, uint8_t event) {
        const uint32_t point = kRoutePoints + 24 * row;
        qv::write_s32(rdram(), point, kObjectiveLevel);
        qv::write_u8(rdram(), point + 4, 1);
        qv::write_u8(rdram(), point + 5, number);
        qv::write_s16(rdram(), point + 6, 2);
        qv::write_s16(rdram(), point + 8, 4);
        qv::write_s16(rdram(), point + 0xA, 6);
        qv::write_s16(rdram(), point + 0xC, 30);
        qv::write_u8(rdram(), point + 0x12, 10);
        qv::write_u8(rdram(), point + 0x13, phase);
        qv::write_u8(rdram(), point + 0x14, event);
    }
    void event_at_point(uint32_t row, uint8_t event) { qv::write_u8(rdram(), kRoutePoints + 24 * row + 0x14, event); }
    // One route step that ends the segment: time 995 + 10.
    void route_step_to_next_segment() {
        gRouteTime.set(rdram(), 995);
        func_80269258(rdram(), ctx());
    }
    float spline(float p0, float p1, float p2, float p3, float t) {
        qv::GuestStackFrame frame(rdram(), ctx(), 0x20);
        qv::call_guest(rdram(), ctx(), func_80268D84, p0, p1, p2, p3, t, t * t, t * t * t);
        return qv::result_f32(ctx());
    }

    CallRecorder calls;
};

TEST_F(ObjectiveLogicTest, CoefficientsAreTruncatedToIntegers) {
    view_path(4, 0);
    EXPECT_EQ(guest_words(gObjectiveViewBasis.address, 16),
              (std::vector<uint32_t>{std::bit_cast<uint32_t>(-0.5f), std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(-0.5f), 0,
                                     std::bit_cast<uint32_t>(1.5f), std::bit_cast<uint32_t>(-2.5f), 0, std::bit_cast<uint32_t>(1.0f),
                                     std::bit_cast<uint32_t>(-1.5f), std::bit_cast<uint32_t>(2.0f), std::bit_cast<uint32_t>(0.5f), 0,
                                     std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(-0.5f), 0, 0}));
    // c = (-1, 1, 0, 0): t^2 - t^3, where the exact coefficients would give 1 at t = 1.
    EXPECT_EQ(spline(0, 0, 1, 1, 1.0f), 0.0f);
    EXPECT_EQ(spline(0, 0, 1, 1, 0.5f), 0.125f);
    EXPECT_EQ(spline(64, 64, 64, 64, 0.3f), 64.0f);
    // The route's copy reads its own basis.
    qv::GuestStackFrame frame(rdram(), ctx(), 0x20);
    qv::call_guest(rdram(), ctx(), func_8026A184, 5.0f, 5.0f, 5.0f, 5.0f, 0.5f, 0.25f, 0.125f);
    EXPECT_EQ(qv::result_f32(ctx()), 0.0f);
}

TEST_F(ObjectiveLogicTest, NoViewHeaderLeavesThePathOff) {
    seed_words(gObjectiveViewOffset.address, {11, 22, 33});
    gObjectiveView.set(rdram(), 1);
    gObjectiveViewHeader.set(rdram(), 2);
    qv::set_guest_args(rdram(), ctx(), 5u);
    func_80268664(rdram(), ctx());
    EXPECT_EQ(gObjectiveView.get(rdram()), 0);
    EXPECT_EQ(gObjectiveViewHeader.get(rdram()), 0);
    view_step();
    EXPECT_EQ(guest_words(gObjectiveViewOffset.address, 3), (std::vector<uint32_t>{11, 22, 33}));
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(ObjectiveLogicTest, ViewPathOffsetsAndTheSegmentChange) {
    view_path(5, 2);
    EXPECT_EQ(gObjectiveView.get(rdram()), 1);
    EXPECT_EQ(gObjectiveViewHeader.get(rdram()), 1);
    EXPECT_EQ(gObjectiveViewSegment.get(rdram()), 1);
    gObjectiveViewTime.set(rdram(), 990);
    view_step();
    EXPECT_EQ(guest_words(gObjectiveViewOffset.address, 3), (std::vector<uint32_t>{64, 96, 0}));
    EXPECT_EQ(gObjectiveViewTime.get(rdram()), 995);
    EXPECT_EQ(gObjectiveViewSegment.get(rdram()), 1);
    gObjectiveViewTime.set(rdram(), 999);
    view_step();  // 1004: the next segment starts at 0, nothing carries over
    EXPECT_EQ(gObjectiveViewTime.get(rdram()), 0);
    EXPECT_EQ(gObjectiveViewSegment.get(rdram()), 2);
    // Complete, failed or fading: the time stands still.
    gLevelFailed.set(rdram(), 1);
    view_step();
    EXPECT_EQ(gObjectiveViewTime.get(rdram()), 0);
    gLevelFailed.set(rdram(), 0);
    calls.on("func_802753C0").returns(1);
    view_step();
    EXPECT_EQ(gObjectiveViewTime.get(rdram()), 0);
}

TEST_F(ObjectiveLogicTest, AMissingControlPointLeavesTheOutputsUnchanged) {
    view_path(3, 2);  // points 0..2: segment 1 wants 0..3
    seed_words(gObjectiveViewOffset.address, {11, 22, 33});
    gObjectiveViewTime.set(rdram(), 500);
    view_step();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x80309830, 0x8030985C, 0x80309864, 0xB5)"}));
    EXPECT_EQ(guest_words(gObjectiveViewOffset.address, 3), (std::vector<uint32_t>{11, 22, 33}));
    EXPECT_EQ(gObjectiveViewTime.get(rdram()), 500);

    calls.clear();
    route(3, 0);
    seed_words(gFocusPoint.address, {1, 2, 3});
    gRouteTime.set(rdram(), 500);
    gRouteEvent.set(rdram(), 7);
    func_80269258(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x80309870, 0x8030989C, 0x803098A4, 0x183)"}));
    EXPECT_EQ(guest_words(gFocusPoint.address, 3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(gRouteTime.get(rdram()), 500);
    EXPECT_EQ(gRouteEvent.get(rdram()), 7);
}

TEST_F(ObjectiveLogicTest, RouteStartAndStep) {
    route(6, 1);
    EXPECT_EQ(gRouteEndAction.get(rdram()), 1);
    EXPECT_EQ(gRouteVariant.get(rdram()), 1);
    EXPECT_EQ(gRouteHeader.get(rdram()), 1);
    EXPECT_EQ(gRouteHeightMark.get(rdram()), 9 * 32);
    EXPECT_EQ(gRouteSegment.get(rdram()), 1);
    gGameStatePending.set(rdram(), state_lo(0x800));
    func_80268F54(rdram(), ctx());
    EXPECT_EQ(gRouteVariant.get(rdram()), 0);
    EXPECT_EQ(gRouteHeader.get(rdram()), 0);
    gGameStatePending.set(rdram(), state_lo(0x4));
    func_80268F54(rdram(), ctx());

    gRouteEvent.set(rdram(), 9);
    func_80269258(rdram(), ctx());
    EXPECT_EQ(guest_words(gFocusPoint.address, 3), (std::vector<uint32_t>{64, 128, 192}));
    EXPECT_EQ(qv::read_s16(rdram(), gFocusAngles.at(0)), 30);
    EXPECT_EQ(gRouteEvent.get(rdram()), 0);
    EXPECT_EQ(gRouteTime.get(rdram()), 10);
    EXPECT_EQ(guest_bytes(gRoutePoints.address, 4), (std::vector<uint8_t>{0, 1, 2, 3}));

    // The floor lifts the object to floor x 32.
    qv::write_s16(rdram(), kRouteHeaders + 20 + 0xE, 5);
    func_80269258(rdram(), ctx());
    EXPECT_EQ(qv::read_s32(rdram(), gFocusPoint.at(1)), 160);

    qv::set_guest_args(rdram(), ctx(), 21u);
    func_80268EE8(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
}

TEST_F(ObjectiveLogicTest, RouteEndsByPhase) {
    struct Case {
        const char* name;
        uint8_t end_action;
        uint8_t phase;
        uint8_t segment;  // before the step
        Lines golden;
        uint8_t met, failed, pause;
    };
    const Case cases[] = {
        {"phase 0 before its end", 0, 0, 2, {"func_802753C0()"}, 0, 0, 0},
        {"phase 0 end", 0, 0, 3, {"func_802753C0()"}, 1, 0, 1},
        {"phase 0 end with the end action", 1, 0, 3, {"func_802753C0()", "func_80275270(0x2000, 0, 0x3F000000)"}, 0, 0, 0},
        {"phase 1 end", 0, 1, 2, {"func_802753C0()"}, 0, 1, 1},
        {"phase 2 end", 0, 2, 1, {"func_802753C0()"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        route(8, c.end_action);
        for (uint32_t n = 0; n < 8; ++n) {
            route_point(8 + n, static_cast<uint8_t>(n), 1, 0);
            route_point(16 + n, static_cast<uint8_t>(n), 2, 0);
        }
        calls.clear();
        gRoutePhase.set(rdram(), c.phase);
        gRouteSegment.set(rdram(), c.segment);
        gCompleteRequest.set(rdram(), 0);
        gFailRequest.set(rdram(), 0);
        gPauseRequest.set(rdram(), 0);
        route_step_to_next_segment();
        EXPECT_EQ(gRouteTime.get(rdram()), 0);
        EXPECT_EQ(gRouteSegment.get(rdram()), c.segment + 1);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(gCompleteRequest.get(rdram()), c.met);
        EXPECT_EQ(gFailRequest.get(rdram()), c.failed);
        EXPECT_EQ(gPauseRequest.get(rdram()), c.pause);
    }
}

// Phase-1 rows replace phase-0 ones once the phase changes; points only the
// other phase has come from the fallback phase 0.
TEST_F(ObjectiveLogicTest, PhaseOneRowsWithTheFallback) {
    route(6, 0);
    route_point(10, 2, 1, 0);
    qv::write_s16(rdram(), kRoutePoints + 24 * 10 + 6, 2 + 40);  // point 2 of phase 1 lies 40 units further in x
    gRoutePhase.set(rdram(), 1);
    gRouteTime.set(rdram(), 0);
    func_80269258(rdram(), ctx());
    // x = c3 = P1 = 64 at t = 0 whatever P2 is.
    EXPECT_EQ(qv::read_s32(rdram(), gFocusPoint.at(0)), 64);
    gRouteTime.set(rdram(), 500);
    func_80269258(rdram(), ctx());
    EXPECT_GT(qv::read_s32(rdram(), gFocusPoint.at(0)), 64);
    EXPECT_EQ(calls.lines().size(), 2u);  // the two fade queries, no missing point
}

TEST_F(ObjectiveLogicTest, CheckpointEvent) {
    struct Case {
        const char* name;
        uint32_t play_state;
        uint8_t destroyed, total;
        Lines golden;
        uint8_t phase, missed, orbit, frozen;
    };
    const Case cases[] = {
        {"objective kind 128", 128, 0, 5, {"func_802753C0()"}, 1, 0, 0, 0},
        {"buildings standing", 4, 4, 5, {"func_802753C0()", "func_802C1DD0(0)"}, 1, 1, 1, 1},
        {"all destroyed", 4, 5, 5, {"func_802753C0()", "func_802C1DD0(0)"}, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        route(8, 0);
        event_at_point(2, 1);
        calls.clear();
        calls.on("func_802C1DD0", 1).effect([&](uint8_t* r, GuestCpuContext*) {
            qv::write_u8(r, Tally::kCurrent + Tally::kBuildingsDestroyed, c.destroyed);
            gBuildingsTotal.set(r, c.total);
        });
        gLevelKind.set(rdram(), c.play_state);
        gByte_80364A84.set(rdram(), 0);
        route_step_to_next_segment();
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(gRoutePhase.get(rdram()), c.phase);
        EXPECT_EQ(gRouteCheckpointMissed.get(rdram()), c.missed);
        EXPECT_EQ(gCameraFocusOrbit.get(rdram()), c.orbit);
        EXPECT_EQ(gByte_80364A84.get(rdram()), c.frozen);
    }
}

TEST_F(ObjectiveLogicTest, MessageAndBehaviourEvents) {
    struct Case {
        uint8_t event;
        uint32_t state_lo;
        uint32_t text, extra;
        int16_t code;
        Lines golden;
        uint8_t route_event;
    };
    const Case cases[] = {
        {4, 0x4, 0x803098D8, 0x80303B10, 215, {"func_8026AF6C(0x8017)"}, 0},
        {5, 0x100, 0x803098B0, 0x80303AF4, 218, {"func_8026AF6C(0x8017)"}, 0},
        {7, 0x8, 0x803098EC, 0x80303B24, 130, {}, 0},
        {9, 0x4, 0x8030990C, 0, 211, {"func_8026AF6C(0x8017)"}, 0},
        {10, 0x100, 0x80309918, 0, 209, {"func_8026AF6C(0x8017)", "func_80260DFC()"}, 0},
        {10, 0x8, 0x80309918, 0, 209, {}, 0},
        {3, 0x4, 1, 1, 1, {}, 3},
        {13, 0x4, 1, 1, 1, {}, 13},
        {14, 0x4, 1, 1, 1, {}, 0},
        {0, 0x4, 1, 1, 1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.event} << " in state " << c.state_lo);
        route(8, 0);
        event_at_point(2, c.event);
        calls.clear();
        gGameState.set(rdram(), state_lo(c.state_lo));
        gRouteMessageText.set(rdram(), 1);
        gRouteMessageExtra.set(rdram(), 1);
        gRouteMessageCode.set(rdram(), 1);
        route_step_to_next_segment();
        Lines golden = {"func_802753C0()"};
        golden.insert(golden.end(), c.golden.begin(), c.golden.end());
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gRouteMessageText.get(rdram()), c.text);
        EXPECT_EQ(gRouteMessageExtra.get(rdram()), c.extra);
        EXPECT_EQ(gRouteMessageCode.get(rdram()), c.code);
        EXPECT_EQ(gRouteEvent.get(rdram()), c.route_event);
    }
}

TEST_F(ObjectiveLogicTest, BoardingNeedsTheAreaAndTheDistance) {
    struct Case {
        const char* name;
        uint32_t inside_first, inside_second;  // results of the triangle tests
        uint32_t distance;
        Lines golden;
        uint8_t request;
    };
    const std::string first = "func_802AC4C4(5, 6, 0, 0, 0xA, 0, 0xA, 0xA)";
    const std::string second = "func_802AC4C4(5, 6, 0, 0, 0xA, 0xA, 0, 0xA)";
    const std::string distance = "func_8026A6F0(0xA0, 0x40, 0xC0, 0xC8, 0x40, 0xC8)";
    const Case cases[] = {
        {"first triangle, near", 1, 0, 500, {first, distance}, 5},
        {"second triangle, near", 0, 1, 999, {first, second, distance}, 5},
        {"outside", 0, 0, 0, {first, second}, 0},
        {"inside, too far", 1, 0, 1000, {first, distance}, 0},
    };
    seed_bytes(0x802F3C10, {kObjectiveLevel, 5});
    seed_halves(0x802F3C12, {0, 0, 10, 0, 10, 10, 0, 10, 1000});
    // Two records of type 5; only the first counts.
    const uint32_t records[3][4] = {{3, 0, 0, 0}, {5, 160, 64, 192}, {5, 1000, 0, 1000}};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t record = VehicleRecord::at(i);
        qv::write_s32(rdram(), record + VehicleRecord::kType, static_cast<int32_t>(records[i][0]));
        qv::write_s32(rdram(), record + VehicleRecord::kX, static_cast<int32_t>(records[i][1]));
        qv::write_s32(rdram(), record + VehicleRecord::kY, static_cast<int32_t>(records[i][2]));
        qv::write_s32(rdram(), record + VehicleRecord::kZ, static_cast<int32_t>(records[i][3]));
    }
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(3));
    seed_words(gPlayerPos.address, {200, 64, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecorder boarding;  // scripted results count from each case's first call
        boarding.on("func_802AC4C4", 8).returns({c.inside_first, c.inside_second});
        boarding.on("func_8026A6F0", 6).returns(c.distance);
        gBoardRequest.set(rdram(), 0);
        func_802683E0(rdram(), ctx());
        EXPECT_TRUE(same_calls(boarding.lines(), c.golden));
        EXPECT_EQ(gBoardRequest.get(rdram()), c.request);
    }
    // Aboard a vehicle, walking out, or in another level: nothing is tested.
    calls.on("func_802AC4C4", 8).returns(1);
    calls.on("func_8026A6F0", 6).returns(0);
    for (int variant = 0; variant < 3; ++variant) {
        calls.clear();
        gVehicleType.set(rdram(), variant == 0 ? 2 : 0);
        qv::write_u8(rdram(), 0x803ED826, variant == 1 ? 1 : 0);
        gCurrentLevel.set(rdram(), variant == 2 ? 21 : kObjectiveLevel);
        func_802683E0(rdram(), ctx());
        EXPECT_TRUE(calls.lines().empty()) << variant;
    }
    // No vehicle of the type: nothing either.
    gVehicleType.set(rdram(), 0);
    qv::write_u8(rdram(), 0x803ED826, 0);
    gCurrentLevel.set(rdram(), kObjectiveLevel);
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(1));
    calls.clear();
    func_802683E0(rdram(), ctx());
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(ObjectiveLogicTest, DecimalText) {
    for (const auto& [value, text] : std::vector<std::pair<uint32_t, std::string>>{{0, "0"}, {7, "7"}, {120, "120"}, {100000, "100000"},
                                                                                   {999999999, "999999999"}}) {
        seed_string(0x80200000, "XXXXXXXXXXXX");
        qv::set_guest_args(rdram(), ctx(), value, 0x80200000u);
        func_8026A378(rdram(), ctx());
        EXPECT_EQ(guest_string(0x80200000), text);
    }
}

TEST_F(ObjectiveLogicTest, AngleUnwrapMakesAtMostOneCorrection) {
    struct Case {
        float reference, value, result;
    };
    for (const Case c : {Case{0, 350, -10}, Case{0, 700, 340}, Case{0, -350, 10}, Case{0, -700, -340}, Case{0, 100, 100},
                         Case{170, -170, 190}, Case{0, 180, 180}}) {
        SCOPED_TRACE(c.value);
        qv::write_f32(rdram(), 0x80200000, c.value);
        qv::set_guest_args(rdram(), ctx(), c.reference, 0x80200000u);
        func_8026A2E8(rdram(), ctx());
        EXPECT_EQ(qv::read_f32(rdram(), 0x80200000), c.result);
    }
}

TEST_F(ObjectiveLogicTest, PivotMatrixIsTheProductOfTheLibraryMatrices) {
    double_at(0x803099C0, 10.0);
    double_at(0x803099C8, 20.0);
    constexpr uint32_t kMtx = 0x80200000;
    constexpr uint32_t kM = 0x80201000, kStep = 0x80201100, kExpected = 0x80201200;
    {
        qv::GuestStackFrame frame(rdram(), ctx(), 0x20);
        qv::call_guest(rdram(), ctx(), func_8026A454, 0xABCD0064u, 0x1234FFECu, 7u, 0x00000384u, 0xFFFFFE3Eu, kMtx);
    }
    qv::GuestStackFrame frame(rdram(), ctx(), 0x20);
    qv::call_guest(rdram(), ctx(), guTranslateF, kM, -100.0f, 20.0f, -7.0f);
    qv::call_guest(rdram(), ctx(), guRotateF, kStep, 90.0f, 0.0f, 0.0f, 1.0f);
    qv::call_guest(rdram(), ctx(), guMtxCatF, kM, kStep, kM);
    qv::call_guest(rdram(), ctx(), guRotateF, kStep, -22.5f, 0.0f, 1.0f, 0.0f);
    qv::call_guest(rdram(), ctx(), guMtxCatF, kM, kStep, kM);
    qv::call_guest(rdram(), ctx(), guTranslateF, kStep, 100.0f, -20.0f, 7.0f);
    qv::call_guest(rdram(), ctx(), guMtxCatF, kM, kStep, kM);
    qv::call_guest(rdram(), ctx(), guMtxF2L, kM, kExpected);
    EXPECT_EQ(guest_words(kMtx, 16), guest_words(kExpected, 16));
    EXPECT_NE(guest_words(kMtx, 16), std::vector<uint32_t>(16, 0));
}

}  // namespace
