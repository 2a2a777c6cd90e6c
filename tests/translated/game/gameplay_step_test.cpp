#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/frame_step_callees.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;


constexpr uint32_t kRecord0 = 0x803156F8;
constexpr uint32_t kRecord1 = 0x80336B90;
constexpr uint32_t kTime = 1234567;  // the guest clock: jitter -13, 5, -17
constexpr uint16_t kZ = 0x2000, kR = 0x0010, kStart = 0x1000, kCUp = 0x0008, kCDown = 0x0004;

class GameplayStepTest : public qv::test::GuestTest {
protected:
    GameplayStepTest() {
        calls.on(qv::test::frame_step_callees());
        calls.on("osGetTime").returns_u64(kTime);
        // The draw passes answer fixed display-list pointers.
        calls.on("func_8024C414").returns(0x80100000).effect([](uint8_t* r, GuestCpuContext*) {
            qv::write_u32(r, 0x80358080, 2);  // two ROM loads this frame, one of them plain
            qv::write_u32(r, 0x80358084, 1);
        });
        calls.on("func_8024C404").returns(0x80100200);
        calls.on("func_80274BF0").returns(0x80100300);
        calls.on("func_8026BBD0").returns(0x80100400);
        calls.on("func_80295EFC").returns(0x80100500);
        calls.on("func_8025C878").returns(0x80100600);

        gCurrentLevel.set(rdram(), 3);
        gLevelKind.set(rdram(), 1);
        gModeFrames.set(rdram(), 10);
        qv::write_u32(rdram(), 0x80358074, 0x80400000);  // the level's data block
        qv::write_u32(rdram(), 0x80358078, 0x123);       // the last list's length
        gPlayerPos.set(rdram(), 100);
        seed_words(gPlayerPos.at(1), {200, 300});
        seed_words(0x803643F8, {1, 2, 3});
        seed_words(0x80358030, {0xA0, 0xA1, 0xB0, 0xB1, 0xC0, 0xC1, 0xD0, 0xD1});
        // One vehicle (type 0, on foot) and its object-type record.
        const uint32_t vehicle = VehicleRecord::at(0);
        seed_words(vehicle + 0x00, {0x600, 0x704, 0x708});
        seed_words(vehicle + 0x54, {0x54, 0x58, 0, 0x60});
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(1));
        gWord_803643C8.set(rdram(), ObjectTypeRecord::kRoomFirst);
        gWord_803643CC.set(rdram(), ObjectTypeRecord::at(ObjectTypeRecord::kRoomFirst, 1));
        seed_words(ObjectTypeRecord::kRoomFirst + 0x1000, {0x3F800000, 0x14, 0, 0xC, 0x10});
        // The map view's window factors.
        qv::write_f64(rdram(), 0x80308518, 0.9);
        qv::write_f64(rdram(), 0x80308520, 0.5);
        qv::write_f64(rdram(), 0x80308528, 0.5);
        qv::write_f64(rdram(), 0x80308530, 2.0);
        qv::write_f64(rdram(), 0x80308538, 2.0);
        gWindowScale.set(rdram(), 1.0f);
        gWindowNextId.set(rdram(), -1);
    }

    void step() { func_802475D8(rdram(), ctx()); }
    void frame_index(uint8_t index) { qv::write_u8(rdram(), 0x8035805C, index); }
    void state(GameState s) { gGameState.set(rdram(), s); }
    void buttons(uint16_t now, uint16_t before) { seed_halves(0x80370C28, {now, before}); }

    CallRecorder calls;
};

// The lines every frame starts with: the alternate-frame builder, the view,
// the clock, the controller read, the submission of the list built before.
Lines frame_start(uint8_t index) {
    if (index == 0) {
        return {"func_8024B8F4(0x80315778, 0x80315878)",
                "func_80279778(0x64, 0xC8, 0x12C, 1, 2, 3, 0x58, 0x600, 0x708, 0x60)",
                "osGetTime()",
                "func_8028A3E4()",
                "func_80284E54(0x80319FA8, 0x123, 3, 1, 0x4D2, 1)",
                "func_802A5720()"};
    }
    return {"func_80258544(0x803580C0, 0x14, 0x10, 0xC, 0x3F800000, 0x54, 0x600, 0x704)",
            "func_80279778(0x64, 0xC8, 0x12C, 1, 2, 3, 0x58, 0x600, 0x704, 0x60)",
            "osGetTime()",
            "func_8028A3E4()",
            "func_80284E54(0x8033B440, 0x123, 3, 1, 0x4D2, 1)",
            "func_802A5720()"};
}

// The buildings pass and the dispatcher of the frame record being built.
Lines record_passes(uint32_t record) {
    if (record == kRecord1) {
        return {
            "func_802BD1F8(0x80341110, 0x803414A8, 0x80341840, 0x803521E0, 0x80336B90, 0x80337990, 0x80357FA0, "
            "0x80358008)"};
    }
    return {
        "func_802BD1F8(0x8031FC78, 0x80320010, 0x803203A8, 0x80330D48, 0x803156F8, 0x803164F8, 0x80336B08, "
        "0x80336B70)"};
}

Lines dispatcher(uint32_t record) {
    if (record == kRecord1) return {"func_802A4CDC(0xA1, 0xB1, 0xC1, 0xD1, 0x80341070)", "func_8027E9B8(1)"};
    return {"func_802A4CDC(0xA0, 0xB0, 0xC0, 0xD0, 0x8031FBD8)", "func_8027E9B8(0)"};
}

// Not paused: the effects, the vehicle modules, the level's other steps.
Lines unpaused_modules(const std::string& level) {
    return {"func_802C0574()",    "func_802BCA2C()",
            "func_8028DF14(0)",   "func_802906C0(0)",
            "func_80292830()",    "func_8028C874(0)",
            "func_802A64A4()",    "func_802886A0()",
            "func_802CF1A4()",    "func_80279514(0x64, 0xC8, 0x12C, 1, 2, 3)",
            "func_80277620(0xA)", "func_8027D810(" + level + ")",
            "func_802C2054()",    "func_8026A9B4()"};
}

// On foot and not paused, outside play: the controls, the driven-vehicle step and the level's logic.
Lines on_foot_outside_play(const std::string& level) {
    return {"func_802683E0()", "func_8024AE2C()",  "func_8028A470()",  "func_8024B618()",
            "func_8024B7AC()", "func_8029DDC8()",  "func_802C1AA0()",  "func_802BC5E0()",
            "func_8024B5E8()", "func_8028F794(0)", "func_80291FAC(0)", "func_802688C4(" + level + ")",
            "func_8026FEC4()", "func_80281CE4()",  "func_8029E0AC()",  "func_802A5510(0x80400000)"};
}

// Closing the list and waiting for the two ROM loads, one of which needs decoding.
const Lines kRomLoads{"osRecvMesg(0x80315180, 0, 1)", "osRecvMesg(0x80315180, 0, 1)", "func_802A57AC()"};

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Play in state (0, 4) of a level of kind 1, on foot, on both frame indices.
TEST_F(GameplayStepTest, PlayOfALevelOfKindOneOnBothFrameIndices) {
    for (uint8_t index : {0, 1}) {
        SCOPED_TRACE(int{index});
        calls.clear();
        state(state_lo(0x4));
        frame_index(index);
        step();
        const uint32_t record = index == 0 ? kRecord1 : kRecord0;
        const std::string r = hex(record);
        const Lines golden = frame_start(index) +
                             Lines{"func_802683E0()",          "func_8024AE2C()",  "func_8028A470()",
                                   "func_8024B618()",          "func_8024B7AC()",  "func_8029DDC8()",
                                   "func_802C1AA0()",          "func_802BC5E0()",  "func_8024B5E8()",
                                   "func_8028F794(0)",         "func_80291FAC(0)", "func_802688C4(3)",
                                   "func_8026FEC4()",          "func_80281CE4()",  "func_80297804(0x64, 0xC8, 0x12C)",
                                   "func_8029E0AC()",          "func_8024A348()",  "func_8024ADD8()",
                                   "func_802A5510(0x80400000)"} +
                             record_passes(record) + Lines{"func_80295C70(3, 0x64, 0x12C)"} + dispatcher(record) +
                             unpaused_modules("3") +
                             Lines{"func_8024C414(" + r + ", 0x80358078)",
                                   "func_8024C404(0x80100000, " + r + ", 0x80358078)",
                                   "func_80259C24(0x807EFFF4, " + r + ")",
                                   "func_80274BF0(" + r + ", 0x80100200)",
                                   "func_8026BBD0(0x80100300, " + r + ", 0x80358078)",
                                   "func_802559F8(0x80100400, 0x80358078)"} +
                             kRomLoads;
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(qv::read_u8(rdram(), 0x8035805C), index ^ 1);
        EXPECT_EQ(qv::read_u8(rdram(), 0x803156F5), index ^ 1);  // shown: the record being built
        EXPECT_EQ(qv::read_u64(rdram(), 0x803649D8), kTime);
        EXPECT_EQ(guest_bytes(0x803649E0, 6), (std::vector<uint8_t>{0xFF, 0xF3, 0x00, 0x05, 0xFF, 0xEF}));
    }
}

TEST_F(GameplayStepTest, APauseRequestedInPlayEntersThePauseAndTheMapView) {
    state(state_lo(0x4));
    frame_index(0);
    gPauseRequest.set(rdram(), 1);
    gResumeRequest.set(rdram(), 1);
    qv::write_u8(rdram(), 0x803643DB, 1);  // level object B: the level has a map view
    gWindowCurrentId.set(rdram(), 0);
    step();
    const std::string r = hex(kRecord1);
    EXPECT_TRUE(same_calls(
        calls.lines(),
        frame_start(0) +
            Lines{"func_80260B40(0, 0)", "func_80261570(f12=0.5)", "func_802A45D4(0xA)", "func_802BA148()",
                  "func_802683E0()", "func_8024AE2C()", "func_8028A470()", "func_8024B618()", "func_802BA354()",
                  "func_8026B10C()", "func_8029DDC8()", "func_802A5510(0x80400000)"} +
            record_passes(kRecord1) + Lines{"func_80295C70(3, 0x64, 0x12C)"} + dispatcher(kRecord1) +
            Lines{"func_802A64A4()", "func_802886A0()", "func_80279514(0x64, 0xC8, 0x12C, 1, 2, 3)",
                  "func_80277620(0xA)", "func_8027D810(3)", "func_802C2054()", "func_8024C414(" + r + ", 0x80358078)",
                  "func_8024C404(0x80100000, " + r + ", 0x80358078)", "func_80259C24(0x807EFFF4, " + r + ")",
                  "func_80274BF0(" + r + ", 0x80100200)", "func_8026BBD0(0x80100300, " + r + ", 0x80358078)",
                  "func_802559F8(0x80100400, 0x80358078)"} +
            kRomLoads));
    EXPECT_EQ(gPaused.get(rdram()), 1u);
    EXPECT_EQ(gPauseRequest.get(rdram()), 0u);
    EXPECT_EQ(gResumeRequest.get(rdram()), 0u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x803156F4), 0u);  // the record just submitted
    EXPECT_EQ(qv::read_u8(rdram(), 0x803156F5), 0u);
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x100));
    EXPECT_EQ(qv::read_s32(rdram(), 0x80364A78), 0);
}

// The map view while paused: Z and R together scroll nothing, while the speed still grows to 800.
TEST_F(GameplayStepTest, TheMapViewWithZAndRHeld) {
    state(state_lo(0x100));
    frame_index(0);
    qv::write_u8(rdram(), 0x803643DB, 1);
    gPaused.set(rdram(), 1);
    qv::write_u8(rdram(), 0x803156F4, 0);
    gWindowState.set(rdram(), 2);
    gWindowCurrentId.set(rdram(), 0);
    seed_words(0x803EF6E4, {0});
    seed_words(0x803EF6F0, {1000});
    seed_words(0x803EF6F8, {0});
    qv::write_u32(rdram(), WindowRecord::at(0) + WindowRecord::kFlags, 0x21);
    buttons(kZ | kR, kZ | kR);
    step();
    const std::string r = hex(kRecord1);
    EXPECT_TRUE(same_calls(
        calls.lines(),
        frame_start(0) +
            Lines{"func_802BA148()", "func_802683E0()", "func_8024AE2C()", "func_8028A470()", "func_8024B618()",
                  "func_802BA354()", "func_8026B10C()", "func_8029DDC8()", "func_802A5510(0x80400000)"} +
            record_passes(kRecord1) + dispatcher(kRecord1) +
            Lines{"func_802A64A4()", "func_802886A0()", "func_80279514(0x64, 0xC8, 0x12C, 1, 2, 3)",
                  "func_80277620(0xA)", "func_8027D810(3)", "func_802C2054()", "func_8024C414(" + r + ", 0x80358078)",
                  "func_8024C404(0x80100000, " + r + ", 0x80358078)", "func_80259C24(0x807EFFF4, " + r + ")",
                  "func_80274BF0(" + r + ", 0x80100200)", "func_8026BBD0(0x80100300, " + r + ", 0x80358078)",
                  "func_802559F8(0x80100400, 0x80358078)"} +
            kRomLoads));
    EXPECT_EQ(qv::read_s32(rdram(), 0x80364A80), 100);
    EXPECT_EQ(qv::read_s16(rdram(), WindowRecord::at(0) + WindowRecord::kX), -24);
    EXPECT_FLOAT_EQ(gWindowScale.get(rdram()), 0.9f);
    EXPECT_EQ(qv::read_u32(rdram(), WindowRecord::at(0) + WindowRecord::kFlags), 0x1u);
    for (int frame = 0; frame < 9; ++frame) step();
    EXPECT_EQ(qv::read_s32(rdram(), 0x80364A80), 800);
    EXPECT_EQ(qv::read_s32(rdram(), 0x80364A78), 0);
    EXPECT_EQ(qv::read_s16(rdram(), WindowRecord::at(0) + WindowRecord::kX), -240);
    EXPECT_FLOAT_EQ(gWindowScale.get(rdram()), 0.5f);  // set to k3 once the product falls to k2
}

// The title sequence's demo in state (0, 2): its HUD, its 2D overlay and the fade drawn last.
TEST_F(GameplayStepTest, TheTitleDemo) {
    state(state_lo(0x2));
    frame_index(0);
    gLevelKind.set(rdram(), 8);
    gWord_802E8BEC.set(rdram(), 3);
    gHalf_8039CAA0.set(rdram(), 40);
    qv::write_u8(rdram(), 0x8039CAA2, 1);
    step();
    const std::string r = hex(kRecord1);
    EXPECT_TRUE(same_calls(
        calls.lines(),
        frame_start(0) + on_foot_outside_play("3") + record_passes(kRecord1) + dispatcher(kRecord1) +
            unpaused_modules("3") +
            Lines{"func_8024C414(" + r + ", 0x80358078)", "func_8025C878(0x80100000, " + r + ", 1, 0x80358078)",
                  "func_80295EFC(" + r + ", 0x80100600, 0xFFFFFFAD, 0x55, 0x28)", "func_8025C5D0()",
                  "func_8024C404(0x80100500, " + r + ", 0x80358078)", "func_80259C24(0x807EFFF4, " + r + ")",
                  "func_8026BBD0(0x80100200, " + r + ", 0x80358078)", "func_80274BF0(" + r + ", 0x80100400)",
                  "func_802559F8(0x80100300, 0x80358078)"} +
            kRomLoads));
}

// A level sequence in state (0x1000, 0): START moves on once its sequence allows it.
TEST_F(GameplayStepTest, ALevelSequenceMovesOnWithStart) {
    state(state_hi(0x1000));
    frame_index(0);
    gLevelKind.set(rdram(), 8);
    gCurrentLevel.set(rdram(), 47);
    gWindowCurrentId.set(rdram(), 5);
    qv::write_u8(rdram(), 0x803A6B04, 1);
    buttons(kStart, 0);
    step();
    const std::string r = hex(kRecord1);
    EXPECT_TRUE(same_calls(
        calls.lines(),
        frame_start(0) + on_foot_outside_play("0x2F") + record_passes(kRecord1) + dispatcher(kRecord1) +
            unpaused_modules("0x2F") +
            Lines{"func_8024C414(" + r + ", 0x80358078)", "func_8025C5D0()",
                  "func_8024C404(0x80100000, " + r + ", 0x80358078)", "func_80259C24(0x807EFFF4, " + r + ")",
                  "func_80274BF0(" + r + ", 0x80100200)", "func_802753C0()",
                  "func_8026BBD0(0x80100300, " + r + ", 0x80358078)", "func_802559F8(0x80100400, 0x80358078)"} +
            kRomLoads));
    EXPECT_EQ(gGameStatePending.get(rdram()), state_hi(0x4000));
}

// The pause keeps showing the record submitted when it began and ends only
// on a call whose frame index differs from it.
TEST_F(GameplayStepTest, ThePauseFreezesTheShownRecordAndResumesOnAnotherIndex) {
    state(state_lo(0x4));
    frame_index(0);
    gPauseRequest.set(rdram(), 1);
    step();  // builds record 1, shows record 0
    EXPECT_EQ(gPaused.get(rdram()), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x803156F5), 0u);
    gResumeRequest.set(rdram(), 1);
    step();  // index 0 again: the request waits
    EXPECT_EQ(gPaused.get(rdram()), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x803156F5), 0u);
    gUnpausedFrames.set(rdram(), 0);
    gPlayFrames.set(rdram(), 7);
    calls.clear();
    step();  // index 1: resumed
    EXPECT_EQ(gPaused.get(rdram()), 0u);
    EXPECT_EQ(gResumeRequest.get(rdram()), 0u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x803156F5), 1u);
    EXPECT_EQ(gPlayFrames.get(rdram()), 0u);  // no unpaused frame was counted
    EXPECT_EQ(qv::read_u32(rdram(), 0x80370C38), 1u);
    const Lines lines = calls.lines();
    const Lines resume(lines.begin() + 6, lines.begin() + 8);
    EXPECT_TRUE(same_calls(resume, {"func_80261E9C(0, 4)", "func_80261570(f12=1.0)"}));
}

TEST_F(GameplayStepTest, TheZoomStaysWithinOneToOneAndAHalf) {
    state(state_lo(0x4));
    qv::write_f64(rdram(), 0x80308508, 0.07);  // zoom-out step
    qv::write_f64(rdram(), 0x80308510, 0.09);  // zoom-in step
    qv::write_f32(rdram(), 0x802E8BE0, 1.4f);
    for (int frame = 0; frame < 5; ++frame) {
        buttons(kCDown, frame == 0 ? 0 : kCDown);
        step();
        EXPECT_LE(qv::read_f32(rdram(), 0x802E8BE0), 1.5f);
    }
    EXPECT_EQ(qv::read_f32(rdram(), 0x802E8BE0), 1.5f);
    for (int frame = 0; frame < 8; ++frame) {
        buttons(kCUp, frame == 0 ? 0 : kCUp);
        step();
        EXPECT_GE(qv::read_f32(rdram(), 0x802E8BE0), 1.0f);
    }
    EXPECT_EQ(qv::read_f32(rdram(), 0x802E8BE0), 1.0f);
}

TEST_F(GameplayStepTest, TheLevelEndIsLatchedOnceAndSuccessWins) {
    struct Case {
        uint8_t complete, failed, complete_request, fail_request;
        uint8_t complete_after, failed_after, complete_request_after, fail_request_after;
    };
    for (Case c : {Case{0, 0, 1, 1, 1, 0, 0, 0}, Case{0, 0, 0, 1, 0, 1, 0, 0}, Case{0, 0, 1, 0, 1, 0, 0, 0},
                   Case{1, 0, 0, 1, 1, 0, 0, 1}, Case{0, 1, 1, 0, 0, 1, 1, 0}}) {
        state(state_lo(0x4));
        seed_bytes(0x803643D6, {c.failed, c.complete, 0x55, c.fail_request, c.complete_request});
        step();
        EXPECT_EQ(guest_bytes(0x803643D6, 5), (std::vector<uint8_t>{c.failed_after, c.complete_after, c.failed,
                                                                    c.fail_request_after, c.complete_request_after}));
    }
}

// With no record of the driven type the searches end at the list's end and
// at the object-type write pointer, and their calls are skipped.
TEST_F(GameplayStepTest, TheSearchesStopAtTheEndsOfTheirLists) {
    state(state_lo(0x4));
    struct Case {
        uint32_t vehicles_end, types_end;
        bool picture, view;
    };
    for (Case c : {Case{VehicleRecord::at(0), ObjectTypeRecord::at(ObjectTypeRecord::kRoomFirst, 1), false, false},
                   Case{VehicleRecord::at(1), ObjectTypeRecord::kRoomFirst, false, true},
                   Case{VehicleRecord::at(1), ObjectTypeRecord::at(ObjectTypeRecord::kRoomFirst, 1), true, true}}) {
        gVehicleRecordsEnd.set(rdram(), c.vehicles_end);
        gWord_803643CC.set(rdram(), c.types_end);
        frame_index(1);
        calls.clear();
        step();
        const Lines lines = calls.lines();
        auto called = [&](const std::string& name) {
            for (const std::string& line : lines) {
                if (line.rfind(name, 0) == 0) return true;
            }
            return false;
        };
        EXPECT_EQ(called("func_80258544("), c.picture);
        EXPECT_EQ(called("func_80279778("), c.view);
    }
}

}  // namespace
