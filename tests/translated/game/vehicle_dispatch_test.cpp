#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace game_vehicle_dispatch_test {

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint32_t kBoardRequest = 0x803649ED;
constexpr uint32_t kBoardedWord = 0x803649E8;
constexpr uint32_t kBoardedByte = 0x803649EC;
constexpr uint32_t kRiderPass = 0x803ED3F5;
constexpr uint32_t kBank = 0x80500000;
constexpr uint32_t kSlot = 1;

// Every type module entry the dispatchers reach; module 13's exit and driven entries take the type.
const std::initializer_list<CallRecorder::Signature> kModuleEntries = {
    {"func_802AEEC8"},    {"func_802AFFD4"}, {"func_802B01DC"}, {"func_802B0254"}, {"func_802B02A0"},
    {"func_802B03F4"},    {"func_802B1228"}, {"func_802B1150"}, {"func_802B11B8"}, {"func_802B152C"},
    {"func_802B2D7C"},    {"func_802B2EF8"}, {"func_802B2F54"}, {"func_802B2FA0"}, {"func_802B327C"},
    {"func_802B448C"},    {"func_802B45FC"}, {"func_802B4658"}, {"func_802B46C4"}, {"func_802B49AC"},
    {"func_802B5CD8"},    {"func_802B5F04"}, {"func_802B5F60"}, {"func_802B5FAC"}, {"func_802B6294"},
    {"func_802BB054"},    {"func_802BB170"}, {"func_802BB1A0"}, {"func_802BB274"}, {"func_802BBDC8"},
    {"func_802BBE10"},    {"func_802BBE2C"}, {"func_802BBEB8"}, {"func_802B76AC"}, {"func_802B76F8"},
    {"func_802B7754"},    {"func_802B77A0"}, {"func_802B7A88"}, {"func_802C5714"}, {"func_802C5508"},
    {"func_802C5688"},    {"func_802C5860"}, {"func_802C5AFC"}, {"func_802C9F54"}, {"func_802CA140"},
    {"func_802CA1AC"},    {"func_802CA4E0"}, {"func_802C8AB0"}, {"func_802C8B0C", 1},
    {"func_802C8BB8", 1}, {"func_802CBA94"}, {"func_802CBB60"}, {"func_802CBBBC"}, {"func_802CBC08"},
    {"func_802CBEF0"},    {"func_802CCC8C"}, {"func_802CCCD8"}, {"func_802CCD34"}, {"func_802CCD80"},
    {"func_802CD068"},    {"func_802CFA0C"}, {"func_802CFA58"}, {"func_802CFAB4"}, {"func_802CFB00"},
    {"func_802CFDE8"},    {"func_802D0C68"}, {"func_802D0B90"}, {"func_802D0BF8"}, {"func_802D0F98"},
};

// The other callees of the dispatchers.
const std::initializer_list<CallRecorder::Signature> kCallees = {
    {"func_802AB878", 1}, {"func_80260634", 1}, {"func_80260650", 3}, {"func_802AB478", 1}, {"func_8028F6B4", 1},
    {"func_80291ED8", 1}, {"func_8028B720"},    {"func_802794E4"},    {"func_8024AFA8", 1}, {"func_802AE860"},
    {"func_8026AD30", 1}, {"func_8025BBE8", 3}, {"func_8024B4B8"},    {"func_802AE888", 1}, {"func_8028F93C"},
    {"func_80292084"},    {"func_8024B418", 1}, {"func_802AB670", 1},
};

class VehicleDispatchTest : public qv::test::GuestTest {
protected:
    VehicleDispatchTest() {
        calls.on(kModuleEntries);
        calls.on(kCallees);
        calls.on("func_8024AFA8").real();
        calls.on("func_8024B4B8").real();
        calls.on("func_8024B418").real();
        gSfxBank.set(rdram(), kBank);
        gSaveSlot.set(rdram(), kSlot);
        gGameState.set(rdram(), state_lo(0x4));
        gModeFrames.set(rdram(), 100);
        // The get-out word of each type: 0x100 + type.
        for (uint32_t type = 1; type <= 18; ++type) qv::write_u32(rdram(), 0x802E8BF8 + 4 * type, 0x100 + type);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
    }

    // Appends a vehicle record of the type to the list.
    void add_vehicle(uint32_t type, bool active = true) {
        const uint32_t record = gVehicleRecordsEnd.get(rdram());
        qv::write_u32(rdram(), record + VehicleRecord::kType, type);
        qv::write_u32(rdram(), record + VehicleRecord::kActive, active ? 1 : 0);
        gVehicleRecordsEnd.set(rdram(), record + VehicleRecord::kSize);
    }
    uint32_t slot_word(uint32_t offset) { return qv::read_u32(rdram(), SaveSlotRecord::at(kSlot) + offset); }
    void set_control_modes(uint32_t modes) {
        qv::write_u32(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kControlModes, modes);
    }
    void board(uint8_t request) {
        qv::write_u8(rdram(), kBoardRequest, request);
        func_8024AE2C(rdram(), ctx());
    }

    CallRecorder calls;
};

TEST_F(VehicleDispatchTest, NoRequestIsEitherZeroOr255) {
    for (uint8_t request : {0, 255}) {
        board(request);
        EXPECT_TRUE(same_calls(calls.lines(), {}));
        EXPECT_EQ(gBoardedNow.get(rdram()), 0);
        EXPECT_EQ(slot_word(SaveSlotRecord::kVehiclesBoarded), 0u);
    }
}

TEST_F(VehicleDispatchTest, BoardingRunsThePassesTheEnterEntryAndRecordsTheControlMode) {
    set_control_modes(1u << 8);
    board(8);
    EXPECT_TRUE(
        same_calls(calls.lines(), {"func_802AB878(8)", "func_802AB478(8)", "func_8028F6B4(8)", "func_80291ED8(8)",
                                   "func_8028B720()", "func_802794E4()", "func_8024AFA8(8)", "func_802B76AC()",
                                   "func_8025BBE8(0x80, 0, 0)", "func_802AE860()", "func_8026AD30(0x4A)"}));
    EXPECT_EQ(gVehicleType.get(rdram()), 8);
    EXPECT_EQ(slot_word(SaveSlotRecord::kVehiclesBoarded), 1u << 8);
    EXPECT_EQ(qv::read_u32(rdram(), kBoardedWord), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), kBoardedByte), 1);
    EXPECT_EQ(gBoardedNow.get(rdram()), 1);
}

TEST_F(VehicleDispatchTest, TypeTwelveIsRefusedYetMarksTheDriverOnFootAsBoarded) {
    board(12);
    EXPECT_TRUE(
        same_calls(calls.lines(), {"func_802AB878(0xC)", "func_802AB478(0xC)", "func_8028F6B4(0xC)",
                                   "func_80291ED8(0xC)", "func_8028B720()", "func_802794E4()", "func_8024AFA8(0xC)"}));
    EXPECT_EQ(gVehicleType.get(rdram()), 0);
    EXPECT_EQ(slot_word(SaveSlotRecord::kVehiclesBoarded), 1u);
    EXPECT_EQ(qv::read_u32(rdram(), kBoardedWord), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), kBoardedByte), 1);
    EXPECT_EQ(gBoardedNow.get(rdram()), 1);
}

// The boarding switch answers 1 for the types with an enter entry, and records
// the control mode only in the states that record the input.
TEST_F(VehicleDispatchTest, BoardingSwitchByTypeAndState) {
    struct Case {
        uint32_t type;
        GameState state;
        Lines golden;
        uint32_t answer;
    };
    const Case cases[] = {
        {1, state_lo(0x4), {"func_8024AFA8(1)", "func_802AFFD4()", "func_8025BBE8(0x40, 0, 0)"}, 1},
        {17, state_lo(0x100), {"func_8024AFA8(0x11)", "func_802C8AB0()", "func_8025BBE8(0x40, 0, 0)"}, 1},
        {16, state_lo(0x2), {"func_8024AFA8(0x10)", "func_802D0C68()"}, 1},
        {0, state_lo(0x4), {"func_8024AFA8(0)"}, 0},
        {12, state_lo(0x4), {"func_8024AFA8(0xC)"}, 0},
        {19, state_lo(0x4), {"func_8024AFA8(0x13)"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        calls.clear();
        gGameState.set(rdram(), c.state);
        qv::call_guest(rdram(), ctx(), func_8024AFA8, c.type);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(qv::result_u32(ctx()), c.answer);
    }
}

TEST_F(VehicleDispatchTest, TheBoardingMessageNeedsPlayTimeAndOneOfFourTypes) {
    struct Case {
        uint8_t type;
        uint32_t frames;
        uint8_t paused;
        bool message;
    };
    const Case cases[] = {{8, 11, 0, true},  {13, 11, 0, true}, {14, 50, 0, true}, {15, 11, 0, true},
                          {8, 10, 0, false}, {8, 11, 1, false}, {1, 11, 0, false}, {9, 11, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        calls.clear();
        gVehicleType.set(rdram(), 0);
        gModeFrames.set(rdram(), c.frames);
        gPaused.set(rdram(), c.paused);
        board(c.type);
        const Lines lines = calls.lines();
        EXPECT_EQ(lines.back() == "func_8026AD30(0x4A)", c.message) << lines.back();
    }
}

TEST_F(VehicleDispatchTest, ARefusedBoardingSoundsUnlessItsSoundStillPlays) {
    calls.on("func_802AB878").returns(1);
    qv::write_u32(rdram(), 0x803156F0, 0x1234);
    board(3);
    EXPECT_TRUE(same_calls(
        calls.lines(), {"func_802AB878(3)", "func_80260634(0x1234)", "func_80260650(0x80500000, 0x2B, 0x803156F0)"}));
    calls.clear();
    calls.on("func_80260634").returns(1);  // still playing
    board(3);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802AB878(3)", "func_80260634(0x1234)"}));
    EXPECT_EQ(gVehicleType.get(rdram()), 0);
    EXPECT_EQ(gBoardedNow.get(rdram()), 0);
    EXPECT_EQ(slot_word(SaveSlotRecord::kVehiclesBoarded), 0u);
}

TEST_F(VehicleDispatchTest, LeavingTypeSixAlsoLeavesTypesFourAndThirteenWhereTheLevelHasThem) {
    struct Case {
        std::vector<uint32_t> vehicles;
        Lines exits;
    };
    const Case cases[] = {
        {{6, 4, 13},
         {"func_802BB1A0()", "func_8024B418(4)", "func_802B4658()", "func_8024B418(0xD)", "func_802CBBBC()"}},
        {{13, 6}, {"func_802BB1A0()", "func_8024B418(4)", "func_8024B418(0xD)", "func_802CBBBC()"}},
        {{6}, {"func_802BB1A0()", "func_8024B418(4)", "func_8024B418(0xD)"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
        for (uint32_t type : c.vehicles) add_vehicle(type);
        gVehicleType.set(rdram(), 6);
        calls.on("func_802BB170").returns(1);
        calls.on("func_802AE888").returns(1);
        func_8024B188(rdram(), ctx());
        const Lines golden = Lines{"func_8024B4B8()", "func_802BB170()", "func_802AE888(0x106)", "func_802794E4()",
                                   "func_8028F93C()", "func_80292084()", "func_8028B720()"};
        Lines expected = golden;
        expected.insert(expected.end(), c.exits.begin(), c.exits.end());
        expected.push_back("func_8025BBE8(0x40, 0, 0)");
        EXPECT_TRUE(same_calls(calls.lines(), expected));
        EXPECT_EQ(gVehicleType.get(rdram()), 0);
    }
}

TEST_F(VehicleDispatchTest, LeavingAModuleThirteenTypeHandsItTheTypeAndRecordsTheOnFootMode) {
    gVehicleType.set(rdram(), 17);
    qv::write_u32(rdram(), kBoardedWord, 1);
    set_control_modes(1);  // the driver on foot uses control mode 1
    calls.on("func_802BBE10").returns(1);  // the exit check types 7, 11, 17 and 18 share
    calls.on("func_802AE888").returns(1);
    func_8024B188(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8024B4B8()", "func_802BBE10()", "func_802AE888(0x111)",
                                           "func_802794E4()", "func_8028F93C()", "func_80292084()", "func_8028B720()",
                                           "func_802C8B0C(0x11)", "func_8025BBE8(0x80, 0, 0)"}));
    EXPECT_EQ(qv::read_u32(rdram(), kBoardedWord), 0u);
    EXPECT_EQ(gVehicleType.get(rdram()), 0);
}

// The refusal sounds for answer 0, for a failed placement and for any other
// answer but 2; never while it still plays.
TEST_F(VehicleDispatchTest, TheLeaveRefusalSoundsForEveryAnswerButTwoAndASuccess) {
    struct Case {
        uint32_t answer;
        uint32_t placed;
        uint32_t playing;
        Lines tail;
    };
    const Lines sound = {"func_80260634(0x77)", "func_80260650(0x80500000, 0x2B, 0x803156EC)"};
    const Case cases[] = {
        {0, 0, 0, sound},
        {1, 0, 0, Lines{"func_802AE888(0x109)"} + sound},
        {5, 0, 0, sound},
        {2, 0, 0, {}},
        {0, 0, 1, {"func_80260634(0x77)"}},
    };
    qv::write_u32(rdram(), 0x803156EC, 0x77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        calls.clear();
        gVehicleType.set(rdram(), 9);
        calls.on("func_802C5508").returns(c.answer);
        calls.on("func_802AE888").returns(c.placed);
        calls.on("func_80260634").returns(c.playing);
        func_8024B188(rdram(), ctx());
        Lines expected = {"func_8024B4B8()", "func_802C5508()"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_TRUE(same_calls(calls.lines(), expected));
        EXPECT_EQ(gVehicleType.get(rdram()), 9);
    }
}

TEST_F(VehicleDispatchTest, ExitCheckSwitchAnswersTheEntryOrZero) {
    gVehicleType.set(rdram(), 9);
    calls.on("func_802C5508").returns(2);
    func_8024B4B8(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 2u);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8024B4B8()", "func_802C5508()"}));
    for (uint8_t type : {0, 12, 19}) {
        calls.clear();
        gVehicleType.set(rdram(), type);
        ctx()->set_u32(qv::reg::v0, 7);
        func_8024B4B8(rdram(), ctx());
        EXPECT_EQ(qv::result_u32(ctx()), 0u);
        EXPECT_TRUE(same_calls(calls.lines(), {"func_8024B4B8()"}));
    }
}

TEST_F(VehicleDispatchTest, LookupFindsTheTypeByItsLowByte) {
    add_vehicle(3);
    add_vehicle(13);
    struct Case {
        uint32_t argument;
        uint32_t answer;
    };
    for (const Case& c : {Case{13, 1}, Case{0x10D, 1}, Case{3, 1}, Case{4, 0}}) {
        qv::call_guest(rdram(), ctx(), func_8024B418, c.argument);
        EXPECT_EQ(qv::result_u32(ctx()), c.answer) << c.argument;
    }
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);  // an empty list
    qv::call_guest(rdram(), ctx(), func_8024B418, 3u);
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
}

TEST_F(VehicleDispatchTest, TheParkedPassSkipsTheDrivenTypeEvenOnAnotherVehicle) {
    add_vehicle(3);
    add_vehicle(3);  // a second vehicle of the driven type
    add_vehicle(1);
    add_vehicle(4, false);
    add_vehicle(2);  // no parked entry
    add_vehicle(254);
    add_vehicle(0);
    add_vehicle(15);
    add_vehicle(300);
    gVehicleType.set(rdram(), 3);
    func_8024B618(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802B02A0()", "func_802CFB00()"}));
}

// The list's room is twelve records: whatever the end word says, the walks
// stop there (a record beyond it would overlay the globals that follow).
TEST_F(VehicleDispatchTest, ListWalksStopAtTheListsRoom) {
    for (uint32_t i = 0; i < VehicleRecord::kRoom; ++i) add_vehicle(0, false);
    const uint32_t beyond = VehicleRecord::at(VehicleRecord::kRoom);
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(14));
    qv::write_u32(rdram(), beyond + VehicleRecord::kType, 1);
    qv::write_u32(rdram(), beyond + VehicleRecord::kActive, 1);
    func_8024B618(rdram(), ctx());
    qv::call_guest(rdram(), ctx(), func_8024B418, 1u);
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8024B418(1)"}));
}

TEST_F(VehicleDispatchTest, DrivenStepByType) {
    struct Case {
        uint8_t type;
        Lines golden;
    };
    const Case cases[] = {{0, {"func_802AEEC8()"}},
                          {1, {"func_802B03F4()"}},
                          {18, {"func_802C8BB8(0x12)"}},
                          {11, {"func_802C8BB8(0xB)"}},
                          {12, {}},
                          {19, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        calls.clear();
        gVehicleType.set(rdram(), c.type);
        qv::write_u8(rdram(), kBoardRequest, 5);
        qv::write_u8(rdram(), kRiderPass, 1);
        func_8024B7AC(rdram(), ctx());
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(qv::read_u8(rdram(), kBoardRequest), c.type == 0 ? 0 : 5);
        EXPECT_EQ(qv::read_u8(rdram(), kRiderPass), 0);
    }
}

TEST_F(VehicleDispatchTest, TheRiderPassRunsWithItsFlagSet) {
    gVehicleType.set(rdram(), 4);
    calls.on("func_802AB670").effect([](uint8_t* r, GuestCpuContext*) { EXPECT_EQ(qv::read_u8(r, kRiderPass), 1); });
    func_8024B5E8(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802AB670(4)"}));
}

}  // namespace

}  // namespace game_vehicle_dispatch_test
