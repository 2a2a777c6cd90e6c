#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kSlot = 3;
constexpr uint32_t kLimits = 0x802F499A;
constexpr uint32_t kShown = 0x8036BAA2;
constexpr uint32_t kNearLatch = 0x8036B970;
constexpr uint32_t kPending = 0x8036B971;
constexpr uint32_t kPrevVehicle = 0x8036B978;
constexpr uint32_t kLastVehicle = 0x8036B979;

class LevelHintsTest : public qv::test::GuestTest {
protected:
    LevelHintsTest() {
        gSaveSlot.set(rdram(), kSlot);
        gGameState.set(rdram(), state_lo(0x4));
        // Level 7 lists 76, 74 and 73; level 0 lists 77 and 83; level 9 lists 74 too.
        set_row(1, 9, {74, -1});
        set_row(3, 7, {76, 74, 73, -1});
        set_row(5, 0, {77, 83, -1});
        qv::write_u8(rdram(), kLimits + 74, 2);
        qv::write_u8(rdram(), kLimits + 77, 1);
        qv::write_u8(rdram(), kLimits + 76, 3);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
    }

    void set_row(uint32_t row, uint8_t level, std::initializer_list<int16_t> ids) {
        const uint32_t entry = LevelMessageRow::at(row);
        qv::write_u8(rdram(), entry + LevelMessageRow::kLevel, level);
        uint32_t i = 0;
        for (int16_t id : ids) qv::write_s16(rdram(), entry + LevelMessageRow::kIds + 2 * i++, id);
    }
    uint8_t count(uint32_t message) {
        return qv::read_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kMessageCounts + message);
    }
    uint32_t message(uint32_t id) {
        qv::call_guest(rdram(), ctx(), func_8026AD30, id);
        return qv::result_u32(ctx());
    }
    void new_visit() { qv::fill_guest(rdram(), kShown, 0, 90); }
    void add_vehicle(uint32_t type, int32_t x, int32_t y, int32_t z) {
        const uint32_t record = gVehicleRecordsEnd.get(rdram());
        seed_words(record + VehicleRecord::kX,
                   {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)});
        qv::write_u32(rdram(), record + VehicleRecord::kType, type);
        gVehicleRecordsEnd.set(rdram(), record + VehicleRecord::kSize);
    }
};

TEST_F(LevelHintsTest, AMessageShowsOncePerVisitAndUpToItsLimitPerSlot) {
    CallRecorder calls;
    calls.on("func_8026AF6C", 1);
    gCurrentLevel.set(rdram(), 7);
    EXPECT_EQ(message(74), 1u);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AF6C(0xA04A)"}));
    EXPECT_EQ(count(74), 1);
    EXPECT_EQ(qv::read_u8(rdram(), kShown + 74), 1);
    EXPECT_EQ(message(74), 0u);  // once per level visit
    new_visit();
    EXPECT_EQ(message(74), 1u);
    EXPECT_EQ(count(74), 2);
    new_visit();
    calls.clear();
    EXPECT_EQ(message(74), 0u);  // the limit of 2 is reached for this slot
    EXPECT_EQ(count(74), 2);
    EXPECT_EQ(qv::read_u8(rdram(), kShown + 74), 0);
    gSaveSlot.set(rdram(), 0);  // another slot has its own counts
    EXPECT_EQ(message(74), 1u);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AF6C(0xA04A)"}));
}

TEST_F(LevelHintsTest, LevelZeroShowsItsMessagesOnEveryVisitWithoutCounting) {
    CallRecorder calls;
    calls.on("func_8026AF6C", 1);
    gCurrentLevel.set(rdram(), 0);
    qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kMessageCounts + 83, 9);
    for (int visit = 0; visit < 3; ++visit) {
        new_visit();
        EXPECT_EQ(message(77), 1u);
        EXPECT_EQ(message(77), 0u);
        EXPECT_EQ(message(83), 1u);  // its limit is 0 and its count 9: level 0 ignores both
    }
    EXPECT_EQ(count(77), 0);
    EXPECT_EQ(count(83), 9);
    EXPECT_EQ(calls.lines().size(), 6u);
}

// Without the state bits 0x2104, with the slot's messages off, or for an id the
// level does not list, nothing happens.
TEST_F(LevelHintsTest, NoMessageWithoutItsConditions) {
    struct Case {
        GameState state;
        int32_t level;
        uint8_t story_step;
        uint32_t id;
    };
    const Case cases[] = {
        {state_lo(0x10), 7, 0, 74}, {state_hi(0x4), 7, 0, 74}, {state_lo(0x40), 7, 0, 74},
        {state_lo(0x4), 7, 11, 74}, {state_lo(0x4), 7, 0, 77}, {state_lo(0x4), 7, 0, 73},
        {state_lo(0x4), 8, 0, 74},  {state_lo(0x4), 0, 0, 74}, {state_lo(0x4), 263, 0, 74},
    };
    CallRecorder calls;
    calls.on("func_8026AF6C", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        gGameState.set(rdram(), c.state);
        gCurrentLevel.set(rdram(), c.level);
        qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kStoryStep, c.story_step);
        EXPECT_EQ(message(c.id), 0u);
        EXPECT_EQ(count(c.id), 0);
        EXPECT_EQ(qv::read_u8(rdram(), kShown + c.id), 0);
    }
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    // The states 0x100 and 0x2000 and a story step of 10 still allow them.
    gCurrentLevel.set(rdram(), 7);
    qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kStoryStep, 10);
    gGameState.set(rdram(), state_lo(0x2000));
    EXPECT_EQ(message(74), 1u);
    gGameState.set(rdram(), state_lo(0x100));
    EXPECT_EQ(message(76), 1u);
}

TEST_F(LevelHintsTest, ResetClearsTheHintState) {
    seed_bytes(kNearLatch, {1, 1, 1, 1, 0x80, 0x36, 0, 0, 4, 5});
    func_8026A988(rdram(), ctx());
    // The two bytes between the pending flag and the building word are not hint state.
    EXPECT_EQ(guest_bytes(kNearLatch, 10), (std::vector<uint8_t>{0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
}

class HintStepTest : public LevelHintsTest {
protected:
    HintStepTest() {
        calls.on({{"func_8026AD30", 1}, {"func_8026A610", 4}, {"func_8026A6F0", 6}, {"func_802AB3C0", 1}});
        gCurrentLevel.set(rdram(), 4);
        qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kLevelGrade + 4, 2);  // recorded
    }
    void step() {
        calls.clear();
        func_8026A9B4(rdram(), ctx());
    }
    CallRecorder calls;
};

TEST_F(HintStepTest, TheNearbyVehicleHintOnceUntilTheDriverWasAway) {
    gVehicleType.set(rdram(), 3);
    seed_words(gPlayerPos.address, {3200, 640, 6400});  // 100, 20, 200 in steps of 32
    add_vehicle(3, 0, 0, 0);                            // the driven one
    add_vehicle(6, 0, 0, 0);                            // never hinted
    add_vehicle(5, 320, 64, 3232);                      // 10, 2, 101
    add_vehicle(8, -32, -1, 0);                         // -1, -1, 0
    // The distance routine answers from a list, one value per call.
    std::vector<uint32_t> distances = {150, 99};
    calls.on("func_8026A6F0").effect([&distances](uint8_t*, GuestCpuContext* c) {
        c->set_u32(qv::reg::v0, distances.front());
        distances.erase(distances.begin());
    });
    step();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026A6F0(0x64, 0x14, 0xC8, 0xA, 2, 0x65)",
                                           "func_8026A6F0(0x64, 0x14, 0xC8, 0xFFFFFFFF, 0xFFFFFFFF, 0)",
                                           "func_802AB3C0(8)", "func_8026AD30(0x4C)"}));
    EXPECT_EQ(qv::read_u8(rdram(), kNearLatch), 1);
    // The latch holds while some vehicle is within 400, and rearms beyond it.
    struct Case {
        uint32_t first, second;
        uint8_t latch;
    };
    for (const Case& c : {Case{401, 50, 1}, Case{600, 400, 1}, Case{401, 402, 0}}) {
        distances = {c.first, c.second};
        qv::write_u8(rdram(), kNearLatch, 1);
        step();
        EXPECT_EQ(calls.lines().size(), 2u);  // no message while latched
        EXPECT_EQ(qv::read_u8(rdram(), kNearLatch), c.latch) << c.first << " " << c.second;
    }
}

TEST_F(HintStepTest, AVehicleRestingOnAnotherIsHintedOnlyWhenTheFlagIsClear) {
    gVehicleType.set(rdram(), 1);
    add_vehicle(4, 0, 0, 0);
    add_vehicle(9, 0, 0, 0);
    calls.on("func_8026A6F0").returns(10);
    calls.on("func_802AB3C0").returns(1);
    qv::write_u8(rdram(), 0x803EFECB, 1);
    step();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026A6F0(0, 0, 0, 0, 0, 0)", "func_802AB3C0(4)",
                                           "func_8026A6F0(0, 0, 0, 0, 0, 0)", "func_802AB3C0(9)"}));
    EXPECT_EQ(qv::read_u8(rdram(), kNearLatch), 0);
    qv::write_u8(rdram(), 0x803EFECB, 0);
    step();
    EXPECT_TRUE(
        same_calls(calls.lines(), {"func_8026A6F0(0, 0, 0, 0, 0, 0)", "func_802AB3C0(4)", "func_8026AD30(0x4C)"}));
}

// Only while driving, and never for the type driven before, the types 0, 6, 7, 254 and 255.
TEST_F(HintStepTest, TheVehicleMemoryAndTheTypesNeverHinted) {
    for (uint32_t type : {2u, 0u, 6u, 7u, 254u, 255u, 1u}) add_vehicle(type, 0, 0, 0);
    qv::write_u8(rdram(), kLastVehicle, 2);
    gVehicleType.set(rdram(), 1);
    step();
    EXPECT_EQ(qv::read_u8(rdram(), kPrevVehicle), 2);
    EXPECT_EQ(qv::read_u8(rdram(), kLastVehicle), 1);
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    gVehicleType.set(rdram(), 0);  // on foot: the memory keeps the last type, no vehicle is near
    qv::write_u8(rdram(), kNearLatch, 1);
    step();
    EXPECT_EQ(qv::read_u8(rdram(), kPrevVehicle), 1);
    EXPECT_EQ(qv::read_u8(rdram(), kLastVehicle), 1);
    EXPECT_EQ(qv::read_u8(rdram(), kNearLatch), 0);
    EXPECT_TRUE(same_calls(calls.lines(), {}));
}

TEST_F(HintStepTest, TheWalkStopsAtTheListsRoom) {
    gVehicleType.set(rdram(), 1);
    for (uint32_t i = 0; i < VehicleRecord::kRoom; ++i) add_vehicle(0, 0, 0, 0);
    qv::write_u32(rdram(), VehicleRecord::at(VehicleRecord::kRoom) + VehicleRecord::kType, 3);
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(VehicleRecord::kRoom + 1));
    step();
    EXPECT_TRUE(same_calls(calls.lines(), {}));
}

TEST_F(HintStepTest, LevelConditions) {
    struct Case {
        int32_t level;
        int32_t x, z;
        uint8_t byte_803A7430, byte_8036C7CC;
        uint8_t type;
        Lines golden;
    };
    const Case cases[] = {
        {4, 0, 0, 15, 0, 0, {"func_8026AD30(0x50)"}},
        {18, 44799, 134176, 0, 0, 0, {"func_8026A610(0x577, 0x1061, 0x531, 0x1061)", "func_8026AD30(0x51)"}},
        {18, 44800, 134176, 0, 0, 0, {}},
        {0, 0, 0, 0, 2, 0, {"func_8026AD30(0x4D)"}},
        {0, 0, 0, 0, 1, 0, {}},
        {0, 70432, 0, 0, 0, 7, {"func_8026AD30(0x53)"}},
        {0, 70431, 0, 0, 0, 7, {}},
        {1, 70432, 0, 0, 2, 7, {}},
    };
    calls.on("func_8026A610").returns(129);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        gCurrentLevel.set(rdram(), c.level);
        seed_words(gPlayerPos.address, {static_cast<uint32_t>(c.x), 0, static_cast<uint32_t>(c.z)});
        qv::write_u8(rdram(), 0x803A7430, c.byte_803A7430);
        qv::write_u8(rdram(), 0x8036C7CC, c.byte_8036C7CC);
        gVehicleType.set(rdram(), c.type);
        step();
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
    }
    calls.on("func_8026A610").returns(130);
    gCurrentLevel.set(rdram(), 18);
    seed_words(gPlayerPos.address, {0, 0, 0});
    step();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026A610(0, 0, 0x531, 0x1061)"}));
}

TEST_F(HintStepTest, TheBuildingHintWaitsForAnUnrecordedLevel) {
    qv::write_u8(rdram(), kPending, 1);
    step();  // the level is recorded: the hint waits
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    EXPECT_EQ(qv::read_u8(rdram(), kPending), 1);
    qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kLevelGrade + 4, 0);
    gLevelDoneBefore.set(rdram(), 1);
    step();
    EXPECT_EQ(qv::read_u8(rdram(), kPending), 1);
    gLevelDoneBefore.set(rdram(), 0);
    step();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AD30(0x4E)", "func_8026AD30(0x4F)"}));
    EXPECT_EQ(qv::read_u8(rdram(), kPending), 0);
    qv::write_u8(rdram(), kPending, 1);
    calls.on("func_8026AD30").returns(1);
    step();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AD30(0x4E)"}));
}

// Messages 0..64's "shown in this level" flags are the animation frames of
// window pictures 10..74 in the game: what each side reads after the other
// wrote.
TEST_F(LevelHintsTest, TheShownFlagsAreTheAnimationFramesOfWindowPictures) {
    constexpr uint32_t kMessage = 14, kPicture = kMessage + 10;
    CallRecorder calls;
    calls.on("func_8026AF6C", 1);
    calls.on("func_8029A7E4", 2);
    calls.on("func_80297EF8", 1);
    calls.on("func_80272C5C", 6).returns(9);
    gCurrentLevel.set(rdram(), 9);
    set_row(1, 9, {74, static_cast<int16_t>(kMessage), -1});
    qv::write_u8(rdram(), kLimits + kMessage, 5);

    // A message shown: the picture's animation stands at frame 1.
    EXPECT_EQ(message(kMessage), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), gWindowImageFrame.at(kPicture)), 1);

    // The picture's animation at any frame but 0: the message counts as shown
    // in a new visit.
    new_visit();
    qv::write_u8(rdram(), gWindowImageFrame.at(kPicture), 3);
    EXPECT_EQ(message(kMessage), 0u);
    EXPECT_EQ(count(kMessage), 1);

    // The window reset loading the picture for a window sets its frame to 0:
    // the message shows again in the same visit.
    qv::test::FrontEndData data(rdram());
    data.window(22, {.flags = 0x800, .first = 40, .count = 1});
    data.option(WindowOption::kFrontEndTable, 40, {.flags = 0x0400, .image = kPicture});
    data.image(kPicture, {.slot_count = 1, .per_slot = 1});
    gGameStatePending.set(rdram(), state_hi(1024));
    qv::call_guest(rdram(), ctx(), func_8026B118, 0u);
    EXPECT_EQ(qv::read_u8(rdram(), WindowImage::at(kPicture) + WindowImage::kLoadedSlot), 9);
    EXPECT_EQ(qv::read_u8(rdram(), kShown + kMessage), 0);
    EXPECT_EQ(message(kMessage), 1u);
    EXPECT_EQ(count(kMessage), 2);
}

}  // namespace
