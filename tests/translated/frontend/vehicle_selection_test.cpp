#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace frontend_vehicle_selection_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// Level 5 in slot 1; the per-type tables hold values derived from the type.
class VehicleSelectionTest : public qv::test::GuestTest {
protected:
    static constexpr int32_t kLevel = 5;
    static constexpr uint32_t kSlot = 1;
    static constexpr uint32_t kModelBase = 0x80100000;

    VehicleSelectionTest() {
        gCurrentLevel.set(rdram(), kLevel);
        gPlaySlot.set(rdram(), kSlot);
        gSaveSlot.set(rdram(), kSlot);
        gSfxBank.set(rdram(), 0x80400000);
        gGameState.set(rdram(), state_lo(0x4000));
        qv::write_f64(rdram(), 0x8020E4A8, 80.5);  // row spacing
        for (uint32_t t = 0; t < 19; ++t) {
            qv::write_u8(rdram(), 0x8020804C + t, static_cast<uint8_t>(0x40 + t));      // +18 byte
            qv::write_u8(rdram(), 0x80208060 + 8 * t, static_cast<uint8_t>(0x60 + t));  // +21 flag
            qv::write_f32(rdram(), 0x80208064 + 8 * t, 0.5f);                          // rate
            qv::write_u8(rdram(), 0x802080F8 + t, static_cast<uint8_t>(t % 4));         // idle channel
            qv::write_u8(rdram(), 0x8020810C + t, static_cast<uint8_t>(0x10 + t));      // +20 byte
            qv::write_f32(rdram(), 0x80208120 + 4 * t, 100.0f + float(t));              // camera distance
            qv::write_u16(rdram(), 0x8020816C + 2 * t, static_cast<uint16_t>(-10 - int(t)));  // model y
            qv::write_u8(rdram(), 0x80208194 + t, static_cast<uint8_t>(50 + t));        // cue
            qv::write_f32(rdram(), 0x802FDAC0 + 4 * t, 1.25f);                         // scale
            qv::write_u8(rdram(), gTimeSlotTable.at(t), static_cast<uint8_t>(t));
        }
        calls.on("func_80202100", 4).effect([](uint8_t* ram, GuestCpuContext* c) {
            qv::write_u32(ram, c->u32(qv::reg::a1), kModelBase + 0x1000 * c->u32(qv::reg::a0));
        });
        calls.on({{"func_8029DEA0"}, {"guTranslate", 4}, {"guScale", 4}, {"func_80202270", 3}, {"func_802022EC", 7},
                  {"func_80202380", 1}, {"guRotate", 5}, {"func_80260A10"},
                  {"func_80260650", 3}});
        calls.on("func_801E74E8", 1).real();
        // The debug print: the choice line has three words, the debug check four.
        calls.on("func_8029A7E4").arguments(
            [](const uint8_t*, const GuestCpuContext* c) { return c->u32(qv::reg::a0) == 0x8020E494 ? 3 : 4; });
    }

    void offer(uint32_t slot_mask, uint32_t level_mask) {
        qv::write_u32(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kVehiclesBoarded, slot_mask);
        qv::write_u32(rdram(), LevelInfoRecord::at(kLevel) + LevelInfoRecord::kVehicleMask, level_mask);
    }
    uint32_t set_up() {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801E7000);
        return qv::result_u32(ctx());
    }
    std::vector<uint8_t> listed() {
        return guest_bytes(gVehicleSelTypes.address, static_cast<uint32_t>(gVehicleSelCount.get(rdram())));
    }
    std::vector<uint32_t> loaded_types() {
        std::vector<uint32_t> types;
        for (const std::string& line : calls.lines()) {
            if (line.rfind("func_80202100(", 0) == 0) types.push_back(std::stoul(line.substr(14), nullptr, 0));
        }
        return types;
    }

    CallRecorder calls;
};

TEST_F(VehicleSelectionTest, OneOfferedTypeAsAGoldenCallList) {
    offer(1u << 3, 1u << 3);
    EXPECT_EQ(set_up(), 0u);
    const Lines golden = {
        "func_8029DEA0()",
        call_line("func_80202100", {3, 0x80210E90, 0x80210EE0, 0x80210F78}),
        call_line("guTranslate", {0x802110A8, 0, bits(-13.0f), 0}),
        call_line("guScale", {0x80211568, bits(1.25f), bits(1.25f), bits(1.25f)}),
        call_line("func_80202270", {kModelBase + 0x3000, 0x80210EE0, 0x80211AC0}),
        call_line("func_802022EC", {0x80211AC0, 3, 0x43, 0x63, bits(0.5f), 0x13, 0}),
        call_line("func_80202380", {3}),
        call_line("guRotate", {0x80211A28, bits(20.0f), bits(1.0f), 0, 0}),
        call_line("func_8029A7E4", {0x8020E494, 0, 0xFFFFFFFF}),
        call_line("func_801E74E8", {0}),
        "func_80260A10()",
        call_line("func_80260650", {0x80400000, 53, 0}),
    };
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(gSelectedVehicleType.get(rdram()), 3);
    EXPECT_EQ(gVehicleSelCamXTarget.get(rdram()), 0.0f);
    EXPECT_EQ(gVehicleSelCamDistTarget.get(rdram()), 103.0f);
    EXPECT_EQ(gVehicleSelCamDist.get(rdram()), 412.0f);  // four times the target
}

TEST_F(VehicleSelectionTest, TheOfferedTypesComeFromBothMasksAndTheScoreTest) {
    // Score halfwords of the file slot: types 2 and 6 have none.
    for (uint32_t t = 0; t < 19; ++t) {
        qv::write_u16(rdram(), LevelTimes::at(kSlot) + 2 * t, static_cast<uint16_t>(t == 2 || t == 6 ? 0 : 900));
    }
    struct Case {
        uint32_t slot_mask, level_mask;
        uint8_t current_slot;
        std::vector<uint8_t> types;
    };
    const Case cases[] = {
        {0x7FFFF, 0x00046, kSlot, {1, 2, 6}},         // the level mask limits
        {0x00046, 0x7FFFF, kSlot, {1, 2, 6}},         // the slot mask limits
        {0x00046, 0x7FFFF, 2, {1}},                   // another current slot: the score test
        {0x0FFFF, 0x7FFF0, kSlot, {4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15}},
        {0x00000, 0x7FFFF, kSlot, {}},
        {0x40001, 0x40001, 2, {0, 18}},
    };
    for (const Case& c : cases) {
        offer(c.slot_mask, c.level_mask);
        gSaveSlot.set(rdram(), c.current_slot);
        set_up();
        EXPECT_EQ(listed(), c.types) << std::hex << c.slot_mask << " " << c.level_mask;
        EXPECT_EQ(loaded_types(), std::vector<uint32_t>(c.types.begin(), c.types.end()));
    }
}

TEST_F(VehicleSelectionTest, TypeTwelveIsNeverOfferedForItHasNoModelSection) {
    offer(0x1FFFF, 0x1FFFF);
    set_up();
    EXPECT_EQ(listed(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16}));
    for (uint32_t type : loaded_types()) EXPECT_NE(type, 12u);
    offer(1u << 12, 1u << 12);
    EXPECT_EQ(set_up(), 0u);
    EXPECT_EQ(gVehicleSelCount.get(rdram()), 0);
}

TEST_F(VehicleSelectionTest, DefaultEntryResultAndPositionsByCount) {
    struct Case {
        uint32_t mask;
        int16_t cursor;
        uint32_t result;
    };
    const Case cases[] = {{0x0, 0, 0}, {0x8, 0, 0}, {0x18, 0, 1}, {0x78, 1, 1}, {0xF8, 2, 1}};
    for (const Case& c : cases) {
        offer(c.mask, c.mask);
        EXPECT_EQ(set_up(), c.result) << c.mask;
        EXPECT_EQ(gVehicleSelCursor.get(rdram()), c.cursor) << c.mask;
    }
    // Five entries on the row, 80.5 apart with the running x truncated.
    const float x[] = {0.0f, 80.0f, 160.0f, 240.0f, 320.0f};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(qv::read_f32(rdram(), gVehicleSelPosX.at(3 + i)), x[i]) << i;
    EXPECT_EQ(gSelectedVehicleType.get(rdram()), 5);
    EXPECT_EQ(gVehicleSelCamXTarget.get(rdram()), 160.0f);
}

TEST_F(VehicleSelectionTest, NoEntryStillSelectsEntryZeroWithItsOldType) {
    offer(0, 0);
    qv::write_u8(rdram(), gVehicleSelTypes.at(0), 9);
    EXPECT_EQ(set_up(), 0u);
    EXPECT_EQ(gVehicleSelCount.get(rdram()), 0);
    EXPECT_EQ(gVehicleSelCursor.get(rdram()), 0);
    EXPECT_EQ(gSelectedVehicleType.get(rdram()), 9);
}

TEST_F(VehicleSelectionTest, ThePreferredEntryByTheStateLeft) {
    offer(0xF8, 0xF8);  // types 3..7, the middle entry 2
    const uint32_t record = SaveSlotRecord::at(kSlot) + SaveSlotRecord::kRecordVehicle + kLevel;
    struct Case {
        GameState left;
        uint8_t start_type;
        uint8_t recorded;
        int16_t cursor;
        bool debug_line;
    };
    const Case cases[] = {
        {state_lo(0x4), 6, 0, 3, false},        {state_lo(0x100), 3, 0, 0, false},
        {state_lo(0x8000000), 7, 0, 4, false},  {state_lo(0x80), 7, 4, 1, false},
        {state_lo(0x4000), 7, 4, 2, false},     {state_lo(0x10), 7, 4, 2, true},
        {state_hi(0x4), 3, 3, 2, true},         {state_lo(0x4), 12, 0, 2, false},  // not listed: the middle
        {state_lo(0x4), 200, 0, 2, false},      {state_lo(0x80), 0, 40, 2, false},
    };
    for (const Case& c : cases) {
        gGameState.set(rdram(), c.left);
        gSelectedVehicleType.set(rdram(), c.start_type);
        qv::write_u8(rdram(), record, c.recorded);
        set_up();
        EXPECT_EQ(gVehicleSelCursor.get(rdram()), c.cursor) << c.left.hi << " " << c.left.lo << " " << int(c.start_type);
        EXPECT_EQ(gVehicleSelSavedType.get(rdram()), c.start_type);
        const std::string debug = call_line("func_8029A7E4", {0x8020E450, 0x8020E47C, 0x8020E484, 139});
        const Lines lines = calls.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), debug), c.debug_line ? 1 : 0) << c.left.lo;
        const int32_t preferred = c.cursor == 2 && c.start_type != 5 ? -1 : c.cursor;
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             call_line("func_8029A7E4", {0x8020E494, 2, static_cast<uint32_t>(preferred)})),
                  1)
            << c.left.lo;
    }
}

TEST_F(VehicleSelectionTest, TheCameraSnapsAndTheAccumulatorsClear) {
    offer(0x18, 0x18);
    gVehicleSelLeftHold.set(rdram(), 700);
    gVehicleSelRightHold.set(rdram(), 900);
    gVehicleSelCamX.set(rdram(), -50.0f);
    set_up();
    EXPECT_EQ(gVehicleSelCamX.get(rdram()), 0.0f);  // entry 0, type 3, at x 0
    EXPECT_EQ(gVehicleSelCamDist.get(rdram()), 412.0f);
    EXPECT_EQ(gVehicleSelLeftHold.get(rdram()), 0);
    EXPECT_EQ(gVehicleSelRightHold.get(rdram()), 0);
}

}  // namespace

}  // namespace frontend_vehicle_selection_test
