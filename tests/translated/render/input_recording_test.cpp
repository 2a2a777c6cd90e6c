#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/inflate_tables.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr uint32_t kPlayedButtons = InputState::field(InputState::kRecordedButtons);
constexpr uint32_t kPlayedX = InputState::field(InputState::kRecordedX);
constexpr uint32_t kPlayedY = InputState::field(InputState::kRecordedY);

struct Record {
    uint16_t buttons;
    uint8_t repeat;
    int8_t x;
    int8_t y;
    bool operator==(const Record&) const = default;
};

class InputRecordingTest : public qv::test::GuestTest {
protected:
    InputRecordingTest() {
        calls.on("func_8029A7E4").arguments([](const uint8_t*, const GuestCpuContext* c) {
            return c->u32(qv::reg::a0) == 0x80308F90 ? 1 : 4;
        });
        calls.on({{"func_802753C0"}, {"func_80275390", 2}, {"func_80257490", 2}});
        calls.on("func_80275270", 3);
        calls.on("func_80272C5C", 6).returns(23);
    }
    void record(uint16_t buttons, int8_t x, int8_t y) {
        qv::call_guest(rdram(), ctx(), func_8025BBE8, uint32_t{buttons}, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    Record recorded(uint32_t index) {
        const Bytes b = guest_bytes(gInputRecords.at(5 * index), 5);
        return {static_cast<uint16_t>(b[0] << 8 | b[1]), b[2], static_cast<int8_t>(b[3]), static_cast<int8_t>(b[4])};
    }
    void seed_record(uint32_t address, Record r) {
        seed_bytes(address, Bytes{static_cast<uint8_t>(r.buttons >> 8), static_cast<uint8_t>(r.buttons), r.repeat,
                                  static_cast<uint8_t>(r.x), static_cast<uint8_t>(r.y)});
    }
    void step() { qv::call_guest(rdram(), ctx(), func_8025BEF8); }
    uint16_t played() { return qv::read_u16(rdram(), kPlayedButtons); }
    CallRecorder calls;
};

TEST_F(InputRecordingTest, RunsCloseWhenTheInputChangesRepeats255TimesOrAStateChangeIsPending) {
    qv::call_guest(rdram(), ctx(), func_8025BB38);
    for (int i = 0; i < 10; ++i) record(0x8000, 5, -3);
    EXPECT_EQ(gInputRecordCount.get(rdram()), 0);
    record(0x0010, 0, 0);
    ASSERT_EQ(gInputRecordCount.get(rdram()), 1);
    EXPECT_EQ(recorded(0), (Record{0x8000, 9, 5, -3}));

    // 300 equal frames: one run of 256 frames (repeat 255), then a new run.
    qv::call_guest(rdram(), ctx(), func_8025BB38);
    for (int i = 0; i < 300; ++i) record(0x0200, 80, 80);
    ASSERT_EQ(gInputRecordCount.get(rdram()), 1);
    EXPECT_EQ(recorded(0), (Record{0x0200, 255, 80, 80}));
    EXPECT_EQ(gInputRepeat.get(rdram()), 43);

    // A pending state change closes the run even with the input unchanged.
    qv::call_guest(rdram(), ctx(), func_8025BB38);
    for (int i = 0; i < 3; ++i) record(0x40, 0, 0);
    gGameStatePending.set(rdram(), state_lo(0x4));
    record(0x40, 0, 0);
    ASSERT_EQ(gInputRecordCount.get(rdram()), 1);
    EXPECT_EQ(recorded(0), (Record{0x40, 2, 0, 0}));
    EXPECT_EQ(gInputRepeat.get(rdram()), 0);
}

TEST_F(InputRecordingTest, AFullListTakesNoMoreRecordsAndKeepsTheRepeat) {
    gInputRecordCount.set(rdram(), 1024);
    gLastButtons.set(rdram(), 0x8000);
    gInputRepeat.set(rdram(), 7);
    qv::write_u32(rdram(), 0x80366988, 0xA5A5A5A5);  // just past the list
    record(0x4000, 1, 1);
    EXPECT_EQ(gInputRecordCount.get(rdram()), 1024);
    EXPECT_EQ(gInputRepeat.get(rdram()), 7);
    EXPECT_EQ(gLastButtons.get(rdram()), 0x4000);
    EXPECT_EQ(qv::read_u32(rdram(), 0x80366988), 0xA5A5A5A5u);
}

// A replay of n records plays records 0..n, each for 1 + its repeat count
// frames; then the end of data asks for the pause.
TEST_F(InputRecordingTest, AReplayPlaysRecordsZeroToNThenReachesTheEndOfData) {
    const Record records[] = {{0x0001, 2, 10, -10}, {0x0002, 0, 20, -20}, {0x0004, 1, 30, -30}, {0x0008, 0, 40, -40}};
    for (uint32_t i = 0; i < 4; ++i) seed_record(gInputRecords.at(5 * i), records[i]);
    gInputRecordCount.set(rdram(), 3);
    gGameState.set(rdram(), state_lo(0x4));
    qv::call_guest(rdram(), ctx(), func_8025BB50);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_80272C5C(0x802E8CB0, 0, 1, 1, 1, 0x3F800000)"}));
    EXPECT_EQ(gByte_80365580.get(rdram()), 23);
    EXPECT_EQ(gPlaybackRepeatLeft.get(rdram()), 2);
    const uint16_t expected[] = {1, 1, 1, 2, 4, 4, 8};
    for (uint16_t buttons : expected) {
        step();
        EXPECT_EQ(played(), buttons);
    }
    EXPECT_EQ(static_cast<int8_t>(qv::read_u8(rdram(), kPlayedX)), 40);
    EXPECT_EQ(static_cast<int8_t>(qv::read_u8(rdram(), kPlayedY)), -40);
    EXPECT_EQ(gPauseRequest.get(rdram()), 0);
    step();
    EXPECT_EQ(gPauseRequest.get(rdram()), 1);
    EXPECT_EQ(played(), 8);  // the last played frame stays
}

// Index 1024 lies past a full list: it ends the data there instead of
// playing the bytes that follow the list.
TEST_F(InputRecordingTest, AFullRecordingStopsAtIndex1024) {
    for (uint32_t i = 0; i < 1024; ++i) seed_record(gInputRecords.at(5 * i), {static_cast<uint16_t>(i & 0xFF), 0, 0, 0});
    seed_record(0x80366988, {0x1234, 0, 0, 0});
    gInputRecordCount.set(rdram(), 1024);
    qv::call_guest(rdram(), ctx(), func_8025BB50);
    for (int i = 0; i < 1024; ++i) step();
    EXPECT_EQ(played(), 1023 & 0xFF);
    EXPECT_EQ(gPlaybackIndex.get(rdram()), 1024);
    EXPECT_EQ(gPauseRequest.get(rdram()), 0);
    step();
    EXPECT_EQ(played(), 1023 & 0xFF);
    EXPECT_EQ(gPauseRequest.get(rdram()), 1);
}

TEST_F(InputRecordingTest, InTheDemoStateBAloneBecomesA) {
    struct Case {
        GameState state;
        uint8_t vehicle;
        uint16_t recorded;
        uint16_t played;
    };
    const Case cases[] = {
        {state_lo(0x2), 0, 0x4000, 0x8000}, {state_lo(0x2), 0, 0x8000, 0x8000}, {state_lo(0x2), 0, 0xC000, 0xC000},
        {state_lo(0x2), 0, 0x4010, 0x8010}, {state_hi(0x1000), 3, 0x4000, 0x8000}, {state_lo(0x2), 9, 0x4000, 0x4000},
        {state_lo(0x4), 0, 0x4000, 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        gGameState.set(rdram(), c.state);
        gByte_8036698C.set(rdram(), c.vehicle);
        seed_record(gInputRecords.address, {c.recorded, 0, 0, 0});
        gPlaybackRecords.set(rdram(), gInputRecords.address);
        gPlaybackIndex.set(rdram(), 0);
        gPlaybackLength.set(rdram(), 0);
        step();
        EXPECT_EQ(played(), c.played);
    }
}

TEST_F(InputRecordingTest, TheEndOfDataActsByState) {
    struct Case {
        const char* what;
        GameState state;
        int16_t window_phase;
        uint8_t opening_window;
        uint8_t paused;
        uint32_t fade_running;
        Lines golden;
        uint8_t pause_request;
    };
    const Case cases[] = {
        {"demo", state_lo(0x2), 1, 0, 0, 0, {"func_802753C0()", "func_80275270(0, 2, 0x3E800000)"}, 0},
        {"level", state_lo(0x40), 1, 1, 0, 0, {"func_802753C0()", "func_80275270(0, 0x40, 0x3F000000)"}, 1},
        {"replay", state_lo(0x400), 1, 1, 0, 0, {"func_802753C0()", "func_80275270(0, 0x40, 0x3FA00000)"}, 1},
        {"free run", state_hi(0x1000), 1, 0, 0, 0,
         {"func_802753C0()", "func_8029A7E4(0x80308F90)", "func_80275390(0x2000, 0)"}, 0},
        {"other", state_lo(0x4), 1, 0, 0, 0,
         {"func_802753C0()", "func_8029A7E4(0x80308FA8, 0x80308FD4, 0x80308FDC, 0x184)"}, 0},
        {"fade running", state_lo(0x2), 1, 0, 0, 1, {"func_802753C0()"}, 0},
        {"window busy", state_lo(0x2), 8, 0, 0, 0, {}, 1},
        {"window busy, paused", state_lo(0x2), 8, 0, 1, 0, {}, 0},
        {"level opening", state_lo(0x40), 1, 0, 0, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        calls.on("func_802753C0").returns(c.fade_running);
        gGameState.set(rdram(), c.state);
        gWindowState.set(rdram(), c.window_phase);
        gByte_80364A50.set(rdram(), c.opening_window);
        gPaused.set(rdram(), c.paused);
        gPauseRequest.set(rdram(), 0);
        gPlaybackIndex.set(rdram(), 5);
        gPlaybackLength.set(rdram(), 4);
        step();
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(gPauseRequest.get(rdram()), c.pause_request);
    }
}

// A failed level with level object B ends the data early in the level states.
TEST_F(InputRecordingTest, AFailedLevelWithTheTrackedObjectEndsTheData) {
    gPlaybackRecords.set(rdram(), gInputRecords.address);
    gPlaybackLength.set(rdram(), 10);
    seed_record(gInputRecords.address, {0x0100, 0, 0, 0});
    gGameState.set(rdram(), state_lo(0x40));
    gTrackedObjectMode.set(rdram(), 1);
    gLevelFailed.set(rdram(), 1);
    step();
    EXPECT_EQ(played(), 0);
    EXPECT_EQ(gPauseRequest.get(rdram()), 1);
    gLevelFailed.set(rdram(), 0);
    step();
    EXPECT_EQ(played(), 0x0100);
}

TEST_F(InputRecordingTest, TheDemoVehicleIsRestoredAndBoardedByType) {
    struct Case {
        uint8_t type;
        Lines golden;
    };
    const std::string s = "(0x80250002)";
    const Case cases[] = {
        {0, {"func_802AFC28" + s}},
        {1, {"func_802B0D70" + s, "func_802AFFD4()"}},
        {5, {"func_802B7308" + s, "func_802B5CD8()"}},
        {9, {"func_802C80A0" + s, "func_802C5714()"}},
        {16, {"func_802D2524" + s, "func_802D0C68()"}},
        {7, {}},
        {17, {}},
    };
    for (const char* name : {"func_802AFC28", "func_802B0D70", "func_802B7308", "func_802C80A0", "func_802D2524"}) {
        calls.on(name, 1);
    }
    calls.on({{"func_802AFFD4"}, {"func_802B5CD8"}, {"func_802C5714"}, {"func_802D0C68"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        calls.clear();
        gByte_8036698C.set(rdram(), c.type);
        gDemoSnapshot.set(rdram(), 0x80250002);
        gDriverAboard.set(rdram(), 0);
        gWord_803669B4.set(rdram(), 1);
        qv::call_guest(rdram(), ctx(), func_8025BD98);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(gVehicleType.get(rdram()), c.type);
        EXPECT_EQ(gDriverAboard.get(rdram()), c.type != 0 ? 1u : 0u);
        EXPECT_EQ(gWord_803669B4.get(rdram()), 0u);
    }
}

// The demo bank comes from the ROM as a gzip member, through the ROM loader
// and the member wrapper, and is unpacked at the heap pointer.
class DemoBankTest : public InputRecordingTest {
protected:
    static constexpr uint32_t kBank = 0x80300000;
    static constexpr uint32_t kLevelWord = 0x80100000;
    static constexpr uint16_t kExtraLengths[3] = {7, 200, 178};

    DemoBankTest() {
        qv::test::seed_inflate_tables(rdram());
        for (uint32_t demo = 0; demo < 3; ++demo) {
            Bytes d(0x140E + kExtraLengths[demo], 0);
            d[0] = 0x01, d[1] = static_cast<uint8_t>(0x10 + demo);  // end frame
            d[8] = 0x00, d[9] = static_cast<uint8_t>(30 + demo);    // playback length
            d[10] = static_cast<uint8_t>(40 + demo);                // level
            d[11] = static_cast<uint8_t>(demo + 3);                 // vehicle type
            d[12 + 2] = static_cast<uint8_t>(demo + 1);             // record 0's repeat
            d[0x140C] = 0, d[0x140D] = static_cast<uint8_t>(kExtraLengths[demo]);
            bank_.insert(bank_.end(), d.begin(), d.end());
        }
        member_ = qv::test::zlib_gzip_member(bank_, 9);
        packed_ = member_.size();
        member_.resize(0x34E0);  // the loader reads the bank's whole ROM size
        calls.on("osPiStartDma", 7).effect([this](uint8_t* r, GuestCpuContext* c) {
            const uint32_t offset = c->u32(qv::reg::a3) - 0x6A9F10;
            qv::copy_to_guest(r, qv::guest_arg_u32(r, c, 4),
                              std::span<const uint8_t>(member_).subspan(offset, qv::guest_arg_u32(r, c, 5)));
        });
        calls.on({{"osRecvMesg", 3}, {"guest_empty_function", 2}});
        calls.on("func_80257490", 2).real();
        gHeapTop.set(rdram(), kBank);
    }
    void load(uint32_t demo) { qv::call_guest(rdram(), ctx(), func_8025B9D0, demo, kLevelWord); }

    Bytes bank_;
    Bytes member_;
    size_t packed_ = 0;
};

TEST_F(DemoBankTest, DemoTwoOfAThreeDemoBankGivesItsFieldsAndAnEvenSnapshot) {
    ASSERT_LT(packed_, 0x34E0u);
    load(2);
    const uint32_t demo2 = kBank + 2 * 0x140E + 7 + 200;
    EXPECT_EQ(gCameraCloseInStart.get(rdram()), 0x0112);
    EXPECT_EQ(gPlaybackLength.get(rdram()), 32);
    EXPECT_EQ(qv::read_u32(rdram(), kLevelWord), 42u);
    EXPECT_EQ(gByte_8036698C.get(rdram()), 5);
    EXPECT_EQ(gPlaybackRecords.get(rdram()), demo2 + 12);
    EXPECT_EQ(gDemoSnapshot.get(rdram()), demo2 + 0x140E + 1);  // demo2 + 0x140E is odd
    EXPECT_EQ(gDemoSnapshot.get(rdram()) % 2, 0u);
    EXPECT_EQ(gPlaybackIndex.get(rdram()), 0);
    EXPECT_EQ(gPlaybackRepeatLeft.get(rdram()), 3);
    EXPECT_EQ(gWord_803669B4.get(rdram()), 1u);
    EXPECT_EQ(guest_bytes(kBank, static_cast<uint32_t>(bank_.size())), bank_);
    // The rounding takes the signed remainder: 0x80303DAB leaves -5, so 21 is added.
    ASSERT_EQ(kBank + bank_.size(), 0x80303DABu);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80303DC0u);
}

TEST_F(DemoBankTest, ADemoNumberPastTheBankIsFatal) {
    load(0);
    EXPECT_EQ(gDemoSnapshot.get(rdram()), kBank + 0x140E);
    gHeapTop.set(rdram(), kBank);
    EXPECT_EXIT(load(3), testing::ExitedWithCode(71), qv::test::fatal_line("demo_bank_bounds", 3));
}

}  // namespace
