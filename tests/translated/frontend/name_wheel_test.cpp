#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kCharText = 0x80208498;
constexpr uint32_t kBuffer = 0x803156F8, kList = 0x80500000, kCounter = 0x80600000;
constexpr uint32_t kPushWord = 0x8021591A, kAngleWord = 0x802154B4, kIndexWord = 0x802154B6;
constexpr uint32_t kFlyStateWord = 0x802154BE;
constexpr uint16_t kA = 0x8000, kB = 0x4000, kStart = 0x1000;
constexpr uint32_t kSlot = 1;

// A dial of 'A' and 'B' at characters 0 and 1 and other letters beyond, easing
// by halves, on an open window; the texts print through fakes that note each
// character with its flag byte.
class NameWheelTest : public qv::test::GuestTest {
protected:
    NameWheelTest() {
        gSfxBank.set(rdram(), 0x80400000);
        gWindowState.set(rdram(), 2);
        gWindowAlpha.set(rdram(), 255);
        gSaveSlot.set(rdram(), kSlot);
        std::vector<uint8_t> dial{'A', 'B'};
        for (int j = 2; j < 33; ++j) dial.push_back(static_cast<uint8_t>('C' + j - 2));
        seed_bytes(0x80208314, dial);
        qv::write_u32(rdram(), 0x80208350, 33);
        for (uint32_t address : {0x8020ECE8u, 0x8020ECF0u, 0x8020ECF8u, 0x8020ED00u, 0x8020ED18u, 0x8020ED20u})
            qv::write_f64(rdram(), address, 0.5);
        qv::write_f64(rdram(), 0x8020ED08, 1.0);
        qv::write_f64(rdram(), 0x8020ED10, 1.0);
        qv::write_s16(rdram(), WindowOption::at(WindowOption::kFrontEndTable, 7) + WindowOption::kY, 150);
        seed_bytes(WindowColour::at(16), {10, 20, 30, 40, 50, 60, 70, 80});
        seed_bytes(WindowColour::at(19), {1, 2, 3, 4, 5, 6, 7, 8});

        calls.on({{"func_80259BD4", 2}, {"func_80276080", 11}, {"func_8026AF6C", 1}, {"func_80275270", 3}});
        calls.on("func_80260650", 3).effect([this](uint8_t*, GuestCpuContext* c) { sounds.push_back(c->u32(reg::a1)); });
        calls.on("func_802753C0").returns(0);
        calls.on("sins", 1).real();
        calls.on("coss", 1).real();
        calls.on("func_8025B300", 1).real();
        auto note_text = [this](uint8_t* ram, GuestCpuContext* c) {
            if (c->u32(reg::a1) == kCharText) printed.emplace_back(qv::read_u8(ram, kCharText), c->u32(reg::a3));
        };
        calls.on("func_80259CCC", 14).effect(note_text);
        calls.on("func_80259DC8", 18).effect(note_text);
        calls.on("func_80276130", 23).effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a2) + 4); });
        calls.on("func_80275DA4", 2).effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a0)); });
        calls.on("func_80276080", 11).effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a2) + 4); });

        set_up(7);
    }

    void set_up(uint32_t max_length) {
        qv::call_guest(rdram(), ctx(), func_801EA93C, 0x80307F28u, 0x803047A0u, max_length, 30u,
                       SaveSlotRecord::at(kSlot));
    }

    // One frame with these buttons held and the stick at x.
    uint32_t frame(uint16_t buttons, int8_t stick = 0) {
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtonsPrev), held_);
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtons), buttons);
        qv::write_s8(rdram(), InputState::field(InputState::kProcessedX), stick);
        held_ = buttons;
        sounds.clear();
        printed.clear();
        qv::write_u32(rdram(), kCounter, 0);
        qv::call_guest(rdram(), ctx(), func_801EAA7C, kList, kBuffer, kCounter);
        return qv::result_u32(ctx());
    }
    void idle(int frames) {
        for (int i = 0; i < frames; ++i) frame(0);
    }
    void land() {
        for (int i = 0; i < 40 && qv::read_s16(rdram(), kFlyStateWord) != 0; ++i) frame(0);
        ASSERT_EQ(qv::read_s16(rdram(), kFlyStateWord), 0);
    }
    int16_t index() { return qv::read_s16(rdram(), kIndexWord); }
    std::string name() { return guest_string(SaveSlotRecord::at(kSlot)); }
    bool played(uint32_t id) { return std::find(sounds.begin(), sounds.end(), id) != sounds.end(); }

    CallRecorder calls;
    std::vector<uint32_t> sounds;
    std::vector<std::pair<uint8_t, uint32_t>> printed;  // character, flag byte
    uint16_t held_ = 0;
};

// A picks 'A', a short push steps the dial to 'B' on release, A picks it;
// both land in the slot record and START accepts the name.
TEST_F(NameWheelTest, AbLandsInTheSlotRecordAndStartAcceptsIt) {
    frame(0);
    frame(kA);
    EXPECT_TRUE(played(145));
    land();
    EXPECT_TRUE(played(1));
    EXPECT_EQ(name(), "A");

    frame(0, 20);  // a push too short to move the selector
    EXPECT_EQ(index(), 0);
    frame(0);      // released: one step in its direction
    idle(120);
    EXPECT_EQ(index(), 1);
    EXPECT_NEAR(qv::read_s16(rdram(), kAngleWord), 0x7FFF - 1986, 15);  // settled within the easing's step

    frame(kA);
    land();
    EXPECT_EQ(name(), "AB");
    EXPECT_EQ(gGameStatePending.get(rdram()), GameState{});

    calls.clear();
    frame(kStart);
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x01000000));
    EXPECT_EQ(qv::read_u8(rdram(), gSlotStatus.at(kSlot)), 1);
    const Lines lines = calls.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "func_8026AF6C(0x4000)"), lines.end());
}

// A push that moved the selector does not step again on release.
TEST_F(NameWheelTest, ALongPushDoesNotStepAgainOnRelease) {
    frame(0);
    for (int i = 0; i < 3; ++i) frame(0, 127);  // 2016 units a frame
    const int16_t reached = index();
    EXPECT_GT(reached, 0);
    frame(0);
    idle(60);
    EXPECT_EQ(index(), reached);
}

// Stick values -9..9 are no push: the dial keeps its angle.
TEST_F(NameWheelTest, TheStickDeadZoneIsNoPush) {
    frame(0);
    for (int8_t x : {9, -9, 5, 0}) {
        frame(0, x);
        EXPECT_EQ(qv::read_s16(rdram(), kPushWord), 0) << int{x};
        EXPECT_EQ(qv::read_s16(rdram(), kAngleWord), 0x7FFF) << int{x};
    }
    frame(0, 10);
    EXPECT_EQ(qv::read_s16(rdram(), kPushWord), 100);
}

// While a character flies, the dial hides it and the enlarged selection is
// not drawn: the only 'A' printed is the flying one (flag byte 0).
TEST_F(NameWheelTest, TheFlyingCharacterIsHiddenOnTheDial) {
    frame(0);
    EXPECT_NE(std::find(printed.begin(), printed.end(), std::pair<uint8_t, uint32_t>{'A', 1}), printed.end());
    frame(kA);
    frame(0);
    ASSERT_EQ(qv::read_s16(rdram(), kFlyStateWord), 1);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), std::pair<uint8_t, uint32_t>{'A', 1}), 0);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), std::pair<uint8_t, uint32_t>{'A', 0}), 2);  // shadow, glyph
    EXPECT_GT(std::count(printed.begin(), printed.end(), std::pair<uint8_t, uint32_t>{'B', 1}), 0);
}

// Refused inputs play sound 43: START on an empty name, A on a full one.
TEST_F(NameWheelTest, RefusedInputsPlaySound43) {
    set_up(1);
    frame(0);
    frame(kStart);
    EXPECT_TRUE(played(43));
    EXPECT_EQ(gGameStatePending.get(rdram()), GameState{});
    frame(kA);
    land();
    EXPECT_EQ(name(), "A");
    frame(0);
    frame(kA);
    EXPECT_TRUE(played(43));
    EXPECT_EQ(qv::read_s16(rdram(), kFlyStateWord), 0);
}

// B deletes the last character; on an empty name it leaves, as the byte 0x802E8BF8 chooses.
TEST_F(NameWheelTest, BDeletesAndOnAnEmptyNameCancels) {
    frame(0);
    frame(kA);
    land();
    frame(kB);
    EXPECT_TRUE(played(228));
    EXPECT_EQ(name(), "");
    for (uint8_t byte : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "byte " << int{byte});
        gSaveToEeprom.set(rdram(), byte);
        gGameStatePending.set(rdram(), GameState{});
        frame(0);
        calls.clear();
        frame(kB);
        EXPECT_TRUE(played(222));
        const Lines lines = calls.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "func_8026AF6C(0x4000)"), lines.end());
        const bool faded = std::find(lines.begin(), lines.end(), "func_80275270(0x4000000, 0, 0x3F000000)") != lines.end();
        EXPECT_EQ(faded, byte != 0);
        EXPECT_EQ(gGameStatePending.get(rdram()), byte == 0 ? state_lo(0x00200000) : GameState{});
    }
}

// Accepting with no slot chosen (4) marks no slot.
TEST_F(NameWheelTest, AcceptingWithNoSlotChosenLeavesTheSlotStatusesAlone) {
    frame(0);
    frame(kA);
    land();
    gSaveSlot.set(rdram(), 4);
    seed_bytes(gSlotStatus.address, {2, 2, 2, 2, 9});
    testing::internal::CaptureStderr();
    frame(0);
    frame(kStart);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"routine\":\"func_801EAA7C\",\"slot\":4"), std::string::npos) << err;
    EXPECT_EQ(guest_bytes(gSlotStatus.address, 5), (std::vector<uint8_t>{2, 2, 2, 2, 9}));
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x01000000));
}

// The markers' two quads: eight vertices, four triangles each; the counter
// grows by every command appended.
TEST_F(NameWheelTest, TheMarkersAreAppendedAndCounted) {
    const uint32_t end = frame(0);
    EXPECT_EQ(end, kList + 2 * 5 * 8);
    EXPECT_EQ(guest_words(kList, 4), (std::vector<uint32_t>{0x04700080, kBuffer + 0x1E00, 0xBF000000, 0x0028323C}));
    EXPECT_EQ(guest_words(kList + 40, 2), (std::vector<uint32_t>{0x04700080, kBuffer + 0x1D80 + 16 * 16}));
    EXPECT_EQ(qv::read_u32(rdram(), kCounter), 10u);
}

}  // namespace
