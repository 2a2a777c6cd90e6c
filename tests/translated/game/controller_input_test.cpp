#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kQueue = 0x80370BF8;
constexpr uint32_t kPad = 0x80370BD8;
constexpr uint32_t kSlot = 1;
constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kCUp = 0x0008, kDpadRight = 0x0100;

const std::string kReceive = "osRecvMesg(0x80370BF8, 0, 1)";
const std::string kGetData = "osContGetReadData(0x80370BD8)";

uint32_t field(uint32_t offset) { return InputState::field(offset); }

class ControllerInputTest : public qv::test::GuestTest {
protected:
    ControllerInputTest() {
        calls.on({{"osRecvMesg", 3},
                  {"osContGetReadData", 1},
                  {"osContStartReadData", 1},
                  {"func_8029A7E4", 1},
                  {"func_8025BEF8"},
                  {"func_8025BBE8", 3},
                  {"func_8028B734", 3},
                  {"func_8028B190", 2},
                  {"func_8028ADF0", 5}});
        calls.on("func_8028A42C").real();
        // The controller answers with the pad the test holds.
        calls.on("osContGetReadData").effect([this](uint8_t* r, GuestCpuContext*) {
            qv::write_u16(r, kPad, pad_buttons);
            qv::write_s8(r, kPad + 2, pad_x);
            qv::write_s8(r, kPad + 3, pad_y);
            qv::write_u8(r, kPad + 4, pad_error);
        });
        gPlayFrames.set(rdram(), 100);
        gModeFrames.set(rdram(), 100);
        gSaveSlot.set(rdram(), kSlot);
        gGameState.set(rdram(), state_lo(0x10));  // live input, no driving
    }

    // One frame: start the read, then take it.
    void frame() {
        calls.clear();
        func_8028A3E4(rdram(), ctx());
        calls.clear();
        func_8028A470(rdram(), ctx());
    }
    uint8_t flag(uint16_t button) {
        for (uint32_t i = 0; i < 14; ++i) {
            if (InputState::kFlagButtons[i] == button) return qv::read_u8(rdram(), field(InputState::kButtonFlags + i));
        }
        ADD_FAILURE() << "no flag for " << button;
        return 0;
    }
    uint16_t word(uint32_t offset) { return qv::read_u16(rdram(), field(offset)); }

    CallRecorder calls;
    uint16_t pad_buttons = 0;
    int8_t pad_x = 0;
    int8_t pad_y = 0;
    uint8_t pad_error = 0;
};

TEST_F(ControllerInputTest, InitialisationSetsUpTheQueueAndOneController) {
    calls.on({{"osCreateMesgQueue", 3}, {"osSetEventMesg", 3}, {"osContInit", 3}, {"osContSetCh", 1}});
    calls.on("osContInit").effect([](uint8_t* r, GuestCpuContext* c) { qv::write_u8(r, c->u32(qv::reg::a1), 0x1); });
    qv::write_u8(rdram(), field(InputState::kReadPending), 1);
    qv::write_u8(rdram(), field(InputState::kControlMode), 1);
    func_8028A370(rdram(), ctx());
    EXPECT_TRUE(
        same_calls(calls.lines(), {"osCreateMesgQueue(0x80370BF8, 0x80370BF0, 1)", "osSetEventMesg(5, 0x80370BF8, 0)",
                                   "osContInit(0x80370BF8, 0x807EFFFF, 0x80370BC8)", "osContSetCh(1)"}));
    EXPECT_EQ(qv::result_u32(ctx()), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kReadPending)), 0);
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kControlMode)), 0);
    EXPECT_EQ(ctx()->u32(qv::reg::sp), kStackTop);
}

TEST_F(ControllerInputTest, AReadStartsOnlyWhileTheSaveThreadIsIdleAndCompletesTheLastOne) {
    gSaveBusy.set(rdram(), 1);
    func_8028A3E4(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    gSaveBusy.set(rdram(), 0);
    func_8028A3E4(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028A42C()", "osContStartReadData(0x80370BF8)"}));
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kReadPending)), 1);
    calls.clear();
    func_8028A3E4(rdram(), ctx());  // the read still pending is completed and dropped first
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028A42C()", kReceive, "osContStartReadData(0x80370BF8)"}));
    calls.clear();
    func_8028A42C(rdram(), ctx());
    func_8028A42C(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028A42C()", kReceive, "func_8028A42C()"}));
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kReadPending)), 0);
}

TEST_F(ControllerInputTest, ALiveFrameFillsTheInputState) {
    pad_buttons = kA | kZ | 0x0002;  // A, Z and C-left
    pad_x = -30;
    pad_y = 70;
    qv::write_u16(rdram(), field(InputState::kPadButtons), 0x1111);
    seed_bytes(field(InputState::kStickX), {5, 6});
    seed_bytes(field(InputState::kProcessedX), {7, 8});
    qv::write_u8(rdram(), field(InputState::kButtonFlags + 9), 1);  // C-left held before
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), {kReceive, kGetData}));
    EXPECT_EQ(word(InputState::kPadButtons), kA | kZ | 0x0002);
    EXPECT_EQ(word(InputState::kPadButtonsPrev), 0x1111);
    EXPECT_EQ(guest_bytes(field(InputState::kStickX), 4), (std::vector<uint8_t>{0xE2, 70, 5, 6}));
    EXPECT_EQ(guest_bytes(field(InputState::kButtonFlags), 14),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kBOrZ)), 1);
    EXPECT_EQ(guest_bytes(field(InputState::kCFlagsPrev), 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(guest_bytes(field(InputState::kProcessedX), 4), (std::vector<uint8_t>{0xE2, 70, 7, 8}));
    EXPECT_TRUE(InputState::pad_z_held(rdram()));
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kReadPending)), 0);
}

// A held since before the mode switch: the button word lacks it below frame 5,
// and at frame 5 the previous word already has it, so it never shows as a
// press; its flag follows the pad all along.
TEST_F(ControllerInputTest, AHeldFromBootNeverShowsAsAPress) {
    pad_buttons = kA | kStart;
    for (uint32_t frames = 0; frames <= 6; ++frames) {
        SCOPED_TRACE(frames);
        gModeFrames.set(rdram(), frames);
        frame();
        const uint16_t now = word(InputState::kPadButtons);
        const uint16_t before = word(InputState::kPadButtonsPrev);
        EXPECT_EQ((now & kA) != 0, frames >= 5);
        if (frames == 5) {
            EXPECT_EQ(before & 0xD000, 0xD000);
        }
        EXPECT_EQ(now & ~before & (kA | kStart), 0);
        EXPECT_EQ(flag(kA), 1);
        EXPECT_EQ(flag(kStart), 1);
    }
}

TEST_F(ControllerInputTest, TheHoldOffKeepsBOutUntilItIsReleased) {
    qv::write_u32(rdram(), field(InputState::kBHoldOff), 1);
    pad_buttons = kB | kA;
    for (int i = 0; i < 2; ++i) {
        frame();
        EXPECT_EQ(flag(kB), 0);
        EXPECT_EQ(flag(kA), 1);
        EXPECT_EQ(word(InputState::kPadButtons), kB | kA);  // the word as read keeps it
        EXPECT_EQ(qv::read_u32(rdram(), field(InputState::kBHoldOff)), 1u);
    }
    pad_buttons = 0;
    frame();
    EXPECT_EQ(qv::read_u32(rdram(), field(InputState::kBHoldOff)), 0u);
    pad_buttons = kB;
    frame();
    EXPECT_EQ(flag(kB), 1);
}

TEST_F(ControllerInputTest, APadErrorReadsAsNoInput) {
    pad_buttons = kA;
    pad_x = 40;
    pad_error = 4;
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), {kReceive, kGetData, "func_8029A7E4(0x8030CBD0)"}));
    EXPECT_EQ(word(InputState::kPadButtons), 0);
    EXPECT_EQ(flag(kA), 0);
    EXPECT_EQ(qv::read_s8(rdram(), field(InputState::kProcessedX)), 0);
}

TEST_F(ControllerInputTest, WhileTheSaveThreadWorksThePadKeepsLastFramesData) {
    pad_buttons = kA;
    frame();
    pad_buttons = kB;
    gSaveBusy.set(rdram(), 1);
    frame();  // no read starts, none is taken
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    EXPECT_EQ(flag(kA), 1);
    EXPECT_EQ(word(InputState::kPadButtonsPrev), kA);
    gSaveBusy.set(rdram(), 0);
    qv::write_u8(rdram(), field(InputState::kReadPending), 1);
    gSaveBusy.set(rdram(), 1);  // a read pending when the save thread took the bus is not taken either
    calls.clear();
    func_8028A470(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kReadPending)), 1);
}

TEST_F(ControllerInputTest, BeforePlayBeginsTheInputIsEmpty) {
    gPlayFrames.set(rdram(), 0);
    pad_buttons = kA;
    frame();
    func_8028A470(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    qv::write_u16(rdram(), kPad, kA);
    func_8028A470(rdram(), ctx());
    EXPECT_EQ(qv::read_u16(rdram(), kPad), 0);
    EXPECT_EQ(flag(kA), 0);
}

TEST_F(ControllerInputTest, TheInputSourceByState) {
    // The recording plays back one entry per call: a control code, then A with a stick.
    std::vector<uint16_t> recording;
    calls.on("func_8025BEF8").effect([&recording](uint8_t* r, GuestCpuContext*) {
        qv::write_u16(r, field(InputState::kRecordedButtons), recording.front());
        qv::write_s8(r, field(InputState::kRecordedX), 12);
        qv::write_s8(r, field(InputState::kRecordedY), -12);
        recording.erase(recording.begin());
    });
    struct Case {
        GameState state;
        int32_t level;
        uint8_t paused;
        Lines golden;
        uint16_t buttons;  // of the processed input
    };
    const Case cases[] = {
        {state_lo(0x1), 3, 0, {kReceive, kGetData}, 0},
        {state_lo(0x8), 3, 0, {kReceive, kGetData}, 0},
        {state_lo(0x4000000), 3, 0, {kReceive, kGetData}, 0},
        {state_lo(0x40), 3, 0, {kReceive, kGetData, "func_8025BEF8()", "func_8025BEF8()"}, kA},
        {state_hi(0x1000), 3, 0, {kReceive, kGetData, "func_8025BEF8()", "func_8025BEF8()"}, kA},
        {state_lo(0x2), 38, 0, {kReceive, kGetData}, kB},
        {state_lo(0x400), 49, 0, {kReceive, kGetData}, kB},
        {state_lo(0x4), 3, 0, {kReceive, kGetData, "func_8025BBE8(0x2000, 0xFFFFFFF6, 5)"}, kZ | kStart},
        {state_lo(0x100), 3, 1, {kReceive, kGetData}, kZ | kStart},
        {state_lo(0x10), 3, 0, {kReceive, kGetData}, kZ | kStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.lo + c.state.hi);
        recording = {0x0080, kA | kCUp};
        qv::write_u16(rdram(), field(InputState::kRecordedButtons), kB | kCUp);  // last frame's entry
        gGameState.set(rdram(), c.state);
        gCurrentLevel.set(rdram(), c.level);
        gPaused.set(rdram(), c.paused);
        pad_buttons = kZ | kStart;
        pad_x = -10;
        pad_y = 5;
        frame();
        // Driving states map the stick after this; only the source matters here.
        Lines lines = calls.lines();
        lines.resize(c.golden.size());
        EXPECT_TRUE(same_calls(lines, c.golden));
        EXPECT_EQ(flag(kA), (c.buttons & kA) != 0 ? 1 : 0);
        EXPECT_EQ(flag(kB), (c.buttons & kB) != 0 ? 1 : 0);
        EXPECT_EQ(flag(kZ), (c.buttons & kZ) != 0 ? 1 : 0);
        EXPECT_EQ(flag(kCUp), 0);
        EXPECT_EQ(word(InputState::kPadButtons), kZ | kStart);  // the word as read
    }
}

TEST_F(ControllerInputTest, PlaybackCodesSetTheRecordedControlMode) {
    std::vector<uint16_t> recording;
    calls.on("func_8025BEF8").effect([&recording](uint8_t* r, GuestCpuContext*) {
        qv::write_u16(r, field(InputState::kRecordedButtons), recording.front());
        recording.erase(recording.begin());
    });
    gGameState.set(rdram(), state_lo(0x40));
    struct Case {
        std::vector<uint16_t> entries;
        uint32_t mode;
    };
    for (const Case& c : {Case{{0x0080, 0x0040, 0x0080, kA}, 1}, Case{{0x0040, 0}, 0}, Case{{kA}, 7}}) {
        recording = c.entries;
        qv::write_u32(rdram(), field(InputState::kRecordedControlMode), 7);
        frame();
        EXPECT_TRUE(recording.empty());
        EXPECT_EQ(qv::read_u32(rdram(), field(InputState::kRecordedControlMode)), c.mode);
    }
}

// A recording holds 1,024 entries: a playback that answers nothing but control
// codes is given up after that many, where it would otherwise never end.
TEST_F(ControllerInputTest, PlaybackStopsAfterARecordingsWorthOfControlEntries) {
    calls.on("func_8025BEF8").effect([](uint8_t* r, GuestCpuContext*) {
        qv::write_u16(r, field(InputState::kRecordedButtons), 0x0080);
    });
    gGameState.set(rdram(), state_lo(0x40));
    const int before = calls.on("func_8025BEF8").calls();
    frame();
    EXPECT_EQ(calls.on("func_8025BEF8").calls() - before, 1024);
    EXPECT_EQ(qv::read_u32(rdram(), field(InputState::kRecordedControlMode)), 1u);
}

// The control mode m: the slot's bit of the driven type in play, the recorded
// mode where the input is recorded, and 0 in the states (0, 2) and (0x1000, 0).
TEST_F(ControllerInputTest, TheControlModeAndTheMappingByState) {
    const std::string adf0 = "func_8028ADF0(";
    const std::string pad_args = ", 0x80370BD8, 0x80370BDA, 0x80370BDB)";
    struct Case {
        GameState state;
        uint8_t type;
        bool slot_bit;
        uint32_t recorded_mode;
        uint8_t paused;
        uint8_t mode;
        Lines mapping;
    };
    const Case cases[] = {
        {state_lo(0x4), 1, false, 1, 0, 0, {adf0 + "0, 0" + pad_args}},
        {state_lo(0x4), 1, true, 0, 0, 1, {adf0 + "1, 0" + pad_args}},
        {state_lo(0x100), 9, true, 0, 0, 1, {adf0 + "1, 1" + pad_args}},
        {state_lo(0x4),
         9,
         false,
         0,
         0,
         0,
         {"func_8028B734(0x80370BDA, 0x80370BDB, 9)", "func_8028B190(0x80370BDA, 0x80370BDB)"}},
        {state_lo(0x4), 16, true, 0, 1, 1, {adf0 + "1, 0" + pad_args}},
        {state_lo(0x40),
         2,
         true,
         0,
         0,
         0,
         {"func_8028B734(0x80370BDA, 0x80370BDB, 2)", "func_8028B190(0x80370BDA, 0x80370BDB)"}},
        {state_lo(0x400), 2, false, 1, 0, 1, {adf0 + "1, 0" + pad_args}},
        {state_lo(0x2), 3, true, 1, 0, 0, {adf0 + "0, 0" + pad_args}},
        {state_hi(0x1000), 3, true, 1, 0, 0, {adf0 + "0, 0" + pad_args}},
        {state_hi(0x20000000), 0, true, 0, 0, 1, {adf0 + "1, 0" + pad_args}},
        {state_lo(0x2000),
         0,
         false,
         0,
         0,
         0,
         {"func_8028B734(0x80370BDA, 0x80370BDB, 0)", "func_8028B190(0x80370BDA, 0x80370BDB)"}},
        {state_lo(0x10), 1, true, 1, 0, 7, {}},  // not a driving state: no mapping, m unchanged
    };
    calls.on("func_8025BEF8").effect([](uint8_t* r, GuestCpuContext*) {
        qv::write_u16(r, field(InputState::kRecordedButtons), 0);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state.hi) + "," + std::to_string(c.state.lo) + " type " + std::to_string(c.type));
        gGameState.set(rdram(), c.state);
        gVehicleType.set(rdram(), c.type);
        gPaused.set(rdram(), c.paused);
        qv::write_u32(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kControlModes,
                      c.slot_bit ? 1u << c.type : 0u);
        qv::write_u32(rdram(), field(InputState::kRecordedControlMode), c.recorded_mode);
        qv::write_u8(rdram(), field(InputState::kControlMode), 7);
        qv::write_u8(rdram(), 0x80370C75, 1);
        qv::write_u8(rdram(), 0x803ED40A, 1);
        frame();
        Lines lines = calls.lines();
        Lines mapping(lines.end() - static_cast<long>(std::min(lines.size(), c.mapping.size())), lines.end());
        EXPECT_TRUE(same_calls(mapping, c.mapping));
        EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kControlMode)), c.mode);
        const bool digital = !c.mapping.empty() && c.mapping[0].rfind(adf0, 0) == 0;
        EXPECT_EQ(qv::read_u8(rdram(), 0x80370C75), digital && c.paused == 0 ? 0 : 1);
        EXPECT_EQ(qv::read_u8(rdram(), 0x803ED40A), c.mapping.empty() ? 1 : 0);
    }
}

TEST_F(ControllerInputTest, TypeNineSteeringMarksTheHeadingByte) {
    gGameState.set(rdram(), state_lo(0x4));
    gVehicleType.set(rdram(), 9);
    for (uint8_t byte : {0, 1}) {
        qv::write_u8(rdram(), 0x803F7C3F, byte);
        qv::write_u8(rdram(), field(InputState::kHeadingBoost), 1);
        frame();
        EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kHeadingBoost)), byte);
    }
    gVehicleType.set(rdram(), 2);
    frame();
    EXPECT_EQ(qv::read_u8(rdram(), field(InputState::kHeadingBoost)), 0);
}

TEST_F(ControllerInputTest, ClearingTheInputStateKeepsTheReadAndTheRecording) {
    qv::fill_guest(rdram(), InputState::kInstance, 0x5A, InputState::kSize);
    qv::write_u32(rdram(), 0x80370BC0, 9);
    func_8028AE88(rdram(), ctx());
    std::vector<uint8_t> expected(InputState::kSize, 0x5A);
    for (uint32_t offset = 0x05; offset <= 0x1D; ++offset) expected[offset] = 0;
    for (uint32_t offset = 0x28; offset <= 0x2B; ++offset) expected[offset] = 0;
    EXPECT_EQ(guest_bytes(InputState::kInstance, InputState::kSize), expected);
    EXPECT_EQ(qv::read_u32(rdram(), 0x80370BC0), 0u);
    seed_bytes(0x80370C75, {1});
    seed_bytes(0x803ED40A, {1});
    func_8028B720(rdram(), ctx());
    EXPECT_EQ(qv::read_u8(rdram(), 0x80370C75), 0);
    EXPECT_EQ(qv::read_u8(rdram(), 0x803ED40A), 0);
}

}  // namespace
