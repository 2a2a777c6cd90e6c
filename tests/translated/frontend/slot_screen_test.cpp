#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kOptions = 0x80700000;  // the run-time option table
constexpr uint16_t kZ = 0x2000, kR = 0x0010;

class SlotScreenTest : public qv::test::GuestTest {
protected:
    SlotScreenTest() {
        gSfxBank.set(rdram(), 0x80400000);
        gWindowDynamicOptions.set(rdram(), kOptions);
        calls.on({{"func_80260650", 3}, {"func_801E8EB8", 2}});
        calls.on("func_801F81B4", 1).real();
        calls.on("func_801F8228").real();
    }

    void list(std::initializer_list<uint8_t> slots) {
        seed_bytes(gFileListSlots.address, slots);
        gFileListCount.set(rdram(), static_cast<uint32_t>(slots.size()));
    }
    void pad(uint16_t now, uint16_t before) {
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtons), now);
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtonsPrev), before);
    }
    bool listed(uint32_t slot) {
        qv::call_guest(rdram(), ctx(), func_801F81B4, slot);
        return qv::result_u32(ctx()) == 1;
    }
    uint32_t option(uint32_t k) { return WindowOption::at(kOptions, k); }

    CallRecorder calls;
};

// Z or R moves to the next listed slot that holds a game, in the order
// current + 1, + 2, + 3, + 4; with none, to current + 1 (sound 29), unless that
// comes back to the current slot (sound 208, nothing else).
TEST_F(SlotScreenTest, ZOrRStepsToTheNextListedSlotHoldingAGame) {
    struct Case {
        uint8_t current;
        std::initializer_list<uint8_t> statuses;
        std::initializer_list<uint8_t> listed;
        uint16_t button;
        uint8_t expected;
        Lines golden;
    };
    const Case cases[] = {
        {0, {1, 1, 1, 1}, {0, 1, 2, 3}, kZ, 1,
         {"func_80260650(0x80400000, 0x1D, 0)", "func_801E8EB8(1, 1)"}},
        {1, {1, 0, 2, 1}, {0, 1, 2, 3}, kR, 3,
         {"func_80260650(0x80400000, 0x1D, 0)", "func_801E8EB8(3, 1)"}},
        {3, {1, 1, 0, 0}, {1, 3}, kZ, 1,
         {"func_80260650(0x80400000, 0x1D, 0)", "func_801E8EB8(1, 1)"}},
        // Only the current slot qualifies: it is the one found.
        {2, {0, 0, 1, 0}, {0, 1, 2, 3}, kZ, 2, {"func_80260650(0x80400000, 0xD0, 0)"}},
        // No slot qualifies: the next slot number.
        {2, {0, 0, 0, 0}, {0, 1, 2, 3}, kR, 3,
         {"func_80260650(0x80400000, 0x1D, 0)", "func_801E8EB8(3, 1)"}},
        {1, {1, 1, 1, 1}, {1}, kZ, 1, {"func_80260650(0x80400000, 0xD0, 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << int{c.current});
        calls.clear();
        gSaveSlot.set(rdram(), c.current);
        seed_bytes(gSlotStatus.address, c.statuses);
        list(c.listed);
        pad(c.button, 0);
        qv::call_guest(rdram(), ctx(), func_801F803C);
        Lines recorded;
        for (const std::string& line : calls.lines()) {
            if (line.rfind("func_801F81B4", 0) != 0 && line.rfind("func_801F8228", 0) != 0) recorded.push_back(line);
        }
        EXPECT_TRUE(same_calls(recorded, c.golden));
        EXPECT_EQ(gSaveSlot.get(rdram()), c.expected);
    }
}

TEST_F(SlotScreenTest, AHeldButtonStepsOnlyOnce) {
    seed_bytes(gSlotStatus.address, {1, 1, 1, 1});
    list({0, 1, 2, 3});
    for (auto [now, before] : {std::pair<uint16_t, uint16_t>{kZ, kZ}, {kR, kR}, {kR, kZ}, {kZ | kR, kR}, {0, 0}}) {
        pad(now, before);
        qv::call_guest(rdram(), ctx(), func_801F803C);
    }
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(gSaveSlot.get(rdram()), 0);
}

TEST_F(SlotScreenTest, ASlotIsListedOnlyAmongTheCountedEntries) {
    list({});
    for (uint32_t s = 0; s < 5; ++s) EXPECT_FALSE(listed(s)) << s;
    seed_bytes(gFileListSlots.address, {2, 0, 1});
    gFileListCount.set(rdram(), 2);
    EXPECT_TRUE(listed(2));
    EXPECT_TRUE(listed(0));
    EXPECT_FALSE(listed(1));
}

// The confirmed slot's options take colour 6 even when current, the current
// slot's 2 and blink, the others 7.
TEST_F(SlotScreenTest, OptionsAreMarkedByTheCurrentAndTheConfirmedSlot) {
    list({0, 1, 2, 1});
    for (uint32_t k = 0; k < 4; ++k) qv::write_u16(rdram(), option(k) + WindowOption::kFlags, k == 0 ? 0x0005 : 0x0001);
    gSaveSlot.set(rdram(), 1);
    gPlaySlot.set(rdram(), 2);
    qv::call_guest(rdram(), ctx(), func_801F8228);
    const uint16_t flags[] = {0x0001, 0x0005, 0x0001, 0x0005};
    const uint8_t colours[] = {7, 2, 6, 2};
    for (uint32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "option " << k);
        EXPECT_EQ(qv::read_u16(rdram(), option(k) + WindowOption::kFlags), flags[k]);
        EXPECT_EQ(qv::read_u8(rdram(), option(k) + WindowOption::kColour), colours[k]);
        EXPECT_EQ(qv::read_u8(rdram(), option(k) + WindowOption::kCursorColour), colours[k]);
    }
    gPlaySlot.set(rdram(), 1);
    qv::call_guest(rdram(), ctx(), func_801F8228);
    EXPECT_EQ(qv::read_u8(rdram(), option(1) + WindowOption::kColour), 6);
}

// The picture of the cursor's row (four options a row); none for a level of flag 0x80.
TEST_F(SlotScreenTest, ThePictureFollowsTheCursorRow) {
    gCurrentLevel.set(rdram(), 3);
    qv::write_u8(rdram(), LevelInfoRecord::at(3) + LevelInfoRecord::kKind, 0x04);
    qv::write_u8(rdram(), 0x8021A8F0, 40);
    seed_bytes(gSlotScreenImages.address, {5, 6, 7});
    qv::write_u16(rdram(), WindowRecord::at(22) + WindowRecord::kCursor, 9);
    auto step = [](uint32_t bytes) {
        return [bytes](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) + bytes); };
    };
    calls.on("func_80274868", 1).effect(step(8));
    calls.on("func_80272ED8", 7).effect(step(16));
    calls.on("func_80274AA4", 1).effect(step(8));
    qv::call_guest(rdram(), ctx(), func_801F8440, 0x803156F8u, 0x80500000u);
    EXPECT_EQ(qv::result_u32(ctx()), 0x80500020u);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_80274868(0x80500000)",
                                           "func_80272ED8(0x80500008, 0x2F, 0x18, 0x64, 0xFF, 1, 0x3F800000)",
                                           "func_80274AA4(0x80500018)"}));

    calls.clear();
    qv::write_u8(rdram(), LevelInfoRecord::at(3) + LevelInfoRecord::kKind, 0x80);
    qv::call_guest(rdram(), ctx(), func_801F8440, 0x803156F8u, 0x80500000u);
    EXPECT_EQ(qv::result_u32(ctx()), 0x80500000u);
    EXPECT_TRUE(calls.lines().empty());
}

}  // namespace
