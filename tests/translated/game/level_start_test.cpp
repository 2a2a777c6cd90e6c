#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_path_callees.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr int32_t kLevel = 12;
constexpr uint32_t kCourse = 0x8039C4B8;
constexpr uint32_t kTable = ObjectTypeRecord::kRoomFirst;
constexpr uint32_t kLevelDataSize = 0x1234;
constexpr uint32_t kLoaderHeap = 0x300;

int debug_print_arguments(const uint8_t*, const GuestCpuContext* ctx) {
    switch (ctx->u32(qv::reg::a0)) {
        case 0x80308358:
        case 0x80308398:
            return 4;  // the save thread's checks
        case 0x80308440:
            return 5;
        default:
            return 3;
    }
}

// Writes an object-type record of `type` at table index i, as a vehicle type's set-up does.
void register_type(uint8_t* rdram, uint32_t i, uint8_t type) {
    const uint32_t record = ObjectTypeRecord::at(kTable, i);
    qv::write_u8(rdram, record + ObjectTypeRecord::kType, type);
    qv::write_u32(rdram, record + ObjectTypeRecord::kX, 0x100 + i);
    qv::write_u32(rdram, record + ObjectTypeRecord::kObjectHeight, 0x200 + i);
    qv::write_u32(rdram, record + ObjectTypeRecord::kZ, 0x300 + i);
    qv::write_f32(rdram, record + ObjectTypeRecord::kSizeValue, 2.0f);
    qv::write_u32(rdram, gWord_803643CC.address, record + ObjectTypeRecord::kSize);
}

// A vehicle of `type` at list index i.
void add_vehicle(uint8_t* rdram, uint32_t i, uint32_t type) {
    const uint32_t vehicle = VehicleRecord::at(i);
    qv::write_u32(rdram, vehicle + VehicleRecord::kType, type);
    qv::write_u32(rdram, vehicle + VehicleRecord::kWord54, 0x5400 + i);
    qv::write_u32(rdram, vehicle + VehicleRecord::kModelSegment, 0x80400000 + i);
    qv::write_u32(rdram, vehicle + VehicleRecord::kBufferOdd, 0x80410000 + i);
    gVehicleRecordsEnd.set(rdram, VehicleRecord::at(i + 1));
}

// The picture call for the record at table index i drawn from vehicle v.
std::string picture_line(uint32_t i, uint32_t v) {
    char text[200];
    std::snprintf(text, sizeof text, "func_80258544(0x%X, 0x%X, 0x%X, 0x%X, 0x40000000, 0x%X, 0x%X, 0x%X)",
                  ObjectTypeRecord::at(kTable, i), 0x100 + i, 0x200 + i, 0x300 + i, 0x5400 + v, 0x80400000 + v,
                  0x80410000 + v);
    return text;
}

class LevelStartTest : public qv::test::GuestTest {
protected:
    LevelStartTest() {
        gCurrentLevel.set(rdram(), kLevel);
        gWord_803643C8.set(rdram(), kTable);
        gWord_803643CC.set(rdram(), kTable + 5 * ObjectTypeRecord::kSize);  // the last level's records
        gHeapTop.set(rdram(), 0x80070004);
        calls_.on(qv::test::level_start_callees());
        calls_.on("func_8029A7E4").arguments(debug_print_arguments);
        calls_.on("func_80257490", 2).real();
        calls_.on("func_8025615C", 3).effect([](uint8_t* r, GuestCpuContext* c) {
            qv::write_u32(r, c->u32(qv::reg::a2), kLevelDataSize);
        });
    }

    void set_table_kind(uint8_t kind) { qv::write_u8(rdram(), LevelMission::at(kLevel) + LevelMission::kKind, kind); }
    void run(uint32_t course) { qv::call_guest(rdram(), ctx(), func_80256A34, course); }

    CallRecorder calls_;
};

TEST_F(LevelStartTest, ARecordedLevelWithTheFrontEndLoadedRunsEveryStep) {
    set_table_kind(1);
    gGameState.set(rdram(), state_lo(0x4000));
    gGameStatePending.set(rdram(), state_lo(0x800));
    gFrontEndLoaded.set(rdram(), 1);
    gSaveBusy.set(rdram(), 1);
    qv::write_u32(rdram(), 0x80219F58, 1);  // a reply still queued
    gSaveSlot.set(rdram(), 1);
    qv::write_u8(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kLevelGrade + kLevel, 3);
    qv::write_u32(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kMoneyTarget, 75000);
    gCameraFixedMode.set(rdram(), 1);
    gWord_803669B4.set(rdram(), 0x80250000);
    qv::write_u8(rdram(), 0x8039CAB7, 1);
    gVehicleType.set(rdram(), 4);
    gCameraYaw.set(rdram(), 10.0f);
    qv::write_u32(rdram(), 0x80364420, 7);
    qv::write_u16(rdram(), 0x80364452, 1);
    qv::write_u32(rdram(), 0x80364A40, 9);
    calls_.on("func_8026F92C").returns({5, 11});
    calls_.on("func_80272C5C").returns(4);
    // The level loader registers types 3 and 6, lists one vehicle of type 6,
    // sets model B's flag and the start position, and takes heap.
    calls_.on("func_802A1674", 2).effect([](uint8_t* r, GuestCpuContext*) {
        register_type(r, 0, 3);
        register_type(r, 1, 6);
        add_vehicle(r, 0, 1);
        add_vehicle(r, 1, 6);
        qv::write_u8(r, 0x80364A6B, 1);
        qv::write_s32(r, 0x803ED808, 111);
        qv::write_s32(r, 0x803ED80C, -222);
        qv::write_s32(r, 0x803ED810, 333);
        gFrontEndLoaded.set(r, 0);
        gHeapTop.set(r, gHeapTop.get(r) + kLoaderHeap);
    });
    run(kCourse);

    // 0x80070004 + 0x1234 rounds to 0x80071250 (a signed remainder); the loader adds 0x300.
    const Lines golden = {
        "func_8029A7E4(0x80308358, 0x80308384, 0x80308390, 0x1042)",
        "func_8029A7E4(0x80308398, 0x803083C4, 0x803083E4, 0x1043)",
        "func_80270ECC(0x80315440, 0x80218EE0)",
        "osDestroyThread(0x80218D30)",
        "func_8025615C(0xC, 0x80070004, 0x807EFFF8)",
        "func_80257490(0x80358070, 0x10)",
        "func_80285190()",
        "func_80275430()",
        "func_802621DC(0xC)",
        "func_80262238(0xC)",
        "func_80262150(0xC)",
        "func_802CE840()",
        "func_8026F92C(0, 0x4000)",
        "func_8026F92C(0, 0x800)",
        "func_8029A7E4(0x803083EC, 5, 0xB)",
        "func_802A1674(0x80070004, 0x8039C4B8)",
        "func_8029A7E4(0x80308418, 0x300, 0x80071550)",
        "func_80257234()",
        "func_802CF628()",
        "func_802C1DD0(0)",
        "func_80262320(0xC)",
        "func_80272C5C(0x802E8BF4, 0, 1, 1, 1, 0x3F800000)",
        "func_802775C0()",
        "func_802873AC()",
        "func_802821D0()",
        "func_80282728()",
        "func_80281A70(0xC)",
        "func_80264C20(0x8039C4B8)",
        "func_80288220()",
        "func_8027BE4C()",
        "func_80292240()",
        "func_8027E344(0xC)",
        "func_802807D8(0xC)",
        "func_80268664(0xC)",
        "func_8026A988()",
        // Type 3 has no vehicle in the list: no picture and no wait.
        picture_line(1, 1),
        "func_80285110(0x61F)",
        "func_802729F0(0x800, 0xC)",
        "func_8025BD98()",
        "func_8029A7E4(0x80308440, 0xC, 0x80071550, 0x1AD7B0, 0x802447C0)",
        "func_802979E0(0xC)",
        "func_802A56C4()",
        "func_802A5FA8()",
    };
    EXPECT_TRUE(same_calls(calls_.lines(), golden));

    EXPECT_EQ(gLevelData.get(rdram()), 0x80070004u);
    EXPECT_EQ(gLevelKind.get(rdram()), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x80364A86), 4);
    EXPECT_EQ(guest_words(0x803643E0, 3), (std::vector<uint32_t>{111, static_cast<uint32_t>(-222), 333}));
    EXPECT_EQ(gVehicleType.get(rdram()), 0);
    EXPECT_EQ(gCameraYaw.get(rdram()), 135.0f);
    EXPECT_EQ(qv::read_f32(rdram(), 0x80364418), 135.0f);
    EXPECT_EQ(qv::read_u32(rdram(), 0x80364420), 3000u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x80364434), 1);
    EXPECT_EQ(qv::read_u16(rdram(), 0x80364452), 0x2000);
    EXPECT_EQ(qv::read_u16(rdram(), 0x80364454), 0x2000);
    EXPECT_EQ(qv::read_f32(rdram(), 0x803649F8), 1.0f);
    EXPECT_EQ(qv::read_f32(rdram(), 0x80364AB8), 1.0f);
    EXPECT_EQ(qv::read_u32(rdram(), 0x80364A40), 0u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x80364A6B), 1);  // set by the loader, after the reset
    EXPECT_EQ(qv::read_u32(rdram(), 0x803649F0), 75000u);
}

TEST_F(LevelStartTest, TheMoneyTargetComesFromTheProgressRecordWhenSavingToEeprom) {
    gSaveToEeprom.set(rdram(), 1);
    qv::write_u32(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kMoneyTarget, 1);
    qv::write_u32(rdram(), Tally::kCurrent + Tally::kMoney, 4321);
    run(0);
    EXPECT_EQ(qv::read_u32(rdram(), 0x803649F0), 4321u);
    // Without the front end, the save thread is left alone; the write pointer went back to the table.
    EXPECT_EQ(calls_.on("osDestroyThread").calls(), 0);
    EXPECT_EQ(gWord_803643CC.get(rdram()), kTable);
    EXPECT_EQ(calls_.on("func_80258544").calls(), 0);
}

// The module of 0x8039CA61 is set up only on a kind-2 level entered as state lo 0x2000.
TEST_F(LevelStartTest, TheKindTwoModuleSetUpRunsOnlyForLo2000) {
    struct Case {
        uint8_t kind;
        GameState pending;
        uint8_t set_up_before;
        Lines calls;
    };
    const Case cases[] = {
        {2, state_lo(0x2000), 0, {"func_80294E30()", "func_80294E88()", "func_80294EB8()"}},
        {2, state_lo(0x2000), 1, {"func_80294E88()", "func_80294EB8()"}},
        {2, state_lo(0x800), 0, {}},
        {1, state_lo(0x2000), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " " << c.pending.lo << " " << int{c.set_up_before});
        set_table_kind(c.kind);
        gGameStatePending.set(rdram(), c.pending);
        qv::write_u8(rdram(), 0x8039CA60, c.set_up_before);
        qv::write_u8(rdram(), 0x8039CA61, 7);
        CallRecorder module;
        module.on({{"func_80294E30"}, {"func_80294E88"}, {"func_80294EB8"}});
        run(0);
        EXPECT_TRUE(same_calls(module.lines(), c.calls));
        EXPECT_EQ(qv::read_u8(rdram(), 0x8039CA61), 0);
    }
}

// Pictures go to the first vehicle of each registered type, the search stopping at the list's end.
TEST_F(LevelStartTest, EachTypeWithAVehicleGetsOnePictureAndOneWait) {
    calls_.on("func_802A1674", 2).effect([](uint8_t* r, GuestCpuContext*) {
        register_type(r, 0, 2);
        register_type(r, 1, 5);
        register_type(r, 2, 9);
        add_vehicle(r, 0, 5);
        add_vehicle(r, 1, 2);
        add_vehicle(r, 2, 2);
        qv::write_u32(r, VehicleRecord::at(3) + VehicleRecord::kType, 9);  // past the list's end
    });
    run(0);
    Lines pictures;
    for (const std::string& line : calls_.lines()) {
        if (line.rfind("func_80258544", 0) == 0 || line.rfind("func_80285110", 0) == 0) pictures.push_back(line);
    }
    EXPECT_TRUE(same_calls(
        pictures, Lines{picture_line(0, 1), "func_80285110(0x61F)", picture_line(1, 0), "func_80285110(0x61F)"}));
}

// The level start prints the heap top after the level loader and at its end:
// a heap the level took over the limit is one event for the mode.
TEST_F(LevelStartTest, AHeapOverTheLimitIsReportedOnceForTheLevel) {
    calls_.on("func_802A1674", 2).effect([](uint8_t* r, GuestCpuContext*) { gHeapTop.set(r, 0x80220000); });
    reset_heap_report();  // a new mode
    testing::internal::CaptureStderr();
    run(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"heap_over_limit\",\"heap_top\":\"0x80220000\",\"over\":4864}\n");
}

// No vehicle of a registered type, even one past the list's end: no picture and no wait.
TEST_F(LevelStartTest, ATypeWithoutAVehicleInTheListGetsNoPicture) {
    calls_.on("func_802A1674", 2).effect([](uint8_t* r, GuestCpuContext*) {
        register_type(r, 0, 9);
        gVehicleRecordsEnd.set(r, VehicleRecord::kFirst);
        qv::write_u32(r, VehicleRecord::at(0) + VehicleRecord::kType, 9);
    });
    run(0);
    EXPECT_EQ(calls_.on("func_80258544").calls(), 0);
    EXPECT_EQ(calls_.on("func_80285110").calls(), 0);
}

class LevelDataTest : public qv::test::GuestTest {};

TEST_F(LevelDataTest, LevelRangesLieBackToBackInTheRom) {
    struct Case {
        uint32_t level, start, end;
    };
    const Case cases[] = {{0, 0x4ACC10, 0x4B8960},  {1, 0x4A5660, 0x4ACC10},  {2, 0x4B8960, 0x4BFD60},
                          {29, 0x58BE80, 0x597B80}, {58, 0x660950, 0x665F80}, {59, 0x665F80, 0x66C900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CallRecorder load;
        load.on("func_8028B4C4", 6);
        qv::write_u32(rdram(), 0x80100000, 0xFFFFFFFF);
        qv::call_guest(rdram(), ctx(), func_8025615C, c.level, 0x80200000u, 0x80100000u);
        char line[96];
        std::snprintf(line, sizeof line, "func_8028B4C4(0x%X, 0x80200000, 0x80100000, 0xC, 0xA, 1)", c.start);
        EXPECT_TRUE(same_calls(load.lines(), Lines{line}));
        EXPECT_EQ(qv::read_u32(rdram(), 0x80100000), c.end - c.start);
    }
}

TEST_F(LevelDataTest, LevelsWithoutARangeLoadNothing) {
    for (uint32_t level : {60u, 61u, 0xFFFFFFFFu}) {
        CallRecorder load;
        load.on("func_8028B4C4", 6);
        qv::write_u32(rdram(), 0x80100000, 0x1234);
        qv::call_guest(rdram(), ctx(), func_8025615C, level, 0x80200000u, 0x80100000u);
        EXPECT_TRUE(load.lines().empty());
        EXPECT_EQ(qv::read_u32(rdram(), 0x80100000), 0u);
    }
}

TEST_F(LevelDataTest, DisplayListBuffersAreCarvedByLevelThenByTheLevelDataKind) {
    struct Case {
        int32_t level;
        uint8_t data_kind;
        uint32_t a, b, c, d;
    };
    const Case cases[] = {
        {10, 1, 50, 50, 50, 2000},     {11, 0, 3000, 50, 50, 200},    {16, 0, 50, 50, 50, 200},
        {29, 1, 50, 50, 50, 200},      {17, 0, 50, 50, 50, 50},       {3, 0, 6000, 5000, 100, 2000},
        {3, 1, 1000, 1000, 100, 2000}, {3, 7, 6000, 5000, 100, 2000},  // an unlisted kind takes kind 0's sizes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << int{c.data_kind});
        gCurrentLevel.set(rdram(), c.level);
        qv::write_u8(rdram(), 0x803BE739, c.data_kind);
        const uint32_t base = 0x80100000;
        gHeapTop.set(rdram(), base);
        func_80257234(rdram(), ctx());
        const uint32_t frame = 8 * (c.a + c.b + c.c + c.d);
        EXPECT_EQ(guest_words(0x80358030, 8),
                  (std::vector<uint32_t>{base, base + frame, base + 8 * c.a, base + frame + 8 * c.a,
                                         base + 8 * (c.a + c.b), base + frame + 8 * (c.a + c.b),
                                         base + 8 * (c.a + c.b + c.c), base + frame + 8 * (c.a + c.b + c.c)}));
        EXPECT_EQ(gHeapTop.get(rdram()), base + 2 * frame);
    }
}

}  // namespace
