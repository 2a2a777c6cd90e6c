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
using qv::test::FrontEndData;
using qv::test::ImageSpec;
using qv::test::OptionSpec;
using qv::test::same_calls;
using qv::test::WindowSpec;
using Lines = std::vector<std::string>;

constexpr uint32_t kPictureRecords = 0x802F9934;
constexpr uint32_t kLevelDataCode = 0x803F7684;

std::string preload(uint32_t window) {
    return qv::test::call_line("func_8026BA7C", {WindowRecord::at(window)});
}

class WindowResetTest : public qv::test::GuestTest {
protected:
    WindowResetTest() : data(rdram()) {
        calls.on("func_8029A7E4", 2);
        calls.on("func_80297EF8", 1);
        calls.on("func_80272C5C", 6);
    }
    void reset(uint32_t keep) { qv::call_guest(rdram(), ctx(), func_8026B118, keep); }
    uint8_t main_picture(uint32_t option) {
        return qv::read_u8(rdram(), WindowOption::at(WindowOption::kMainTable, option) + WindowOption::kImage);
    }
    uint8_t front_picture(uint32_t option) {
        return qv::read_u8(rdram(), WindowOption::at(WindowOption::kFrontEndTable, option) + WindowOption::kImage);
    }
    uint16_t front_flags(uint32_t option) {
        return qv::read_u16(rdram(), WindowOption::at(WindowOption::kFrontEndTable, option) + WindowOption::kFlags);
    }

    FrontEndData data;
    CallRecorder calls;
};

TEST_F(WindowResetTest, TheResetLeavesTheSystemIdleAndKeepFlagZeroRearmsReveals) {
    for (uint32_t keep : {0u, 0x100u, 1u}) {
        SCOPED_TRACE(keep);
        gWindowState.set(rdram(), 2);
        gWindowPendingId.set(rdram(), 0x8003);
        gWindowResult.set(rdram(), 4);
        gWindowCurrentId.set(rdram(), 3);
        gWindowNextId.set(rdram(), 5);
        gWindowPulse.set(rdram(), 99);
        gWindowPulseStep.set(rdram(), -1);
        data.window(4, {.flags = 0x100}).window(9, {.flags = 0x180}).window(12, {.flags = 0x80});
        data.window(6, {.close_seconds = 9});
        qv::write_u8(rdram(), WindowImage::at(0) + WindowImage::kLoadedSlot, 3);
        qv::write_u8(rdram(), WindowImage::at(74) + WindowImage::kLoadedSlot, 7);
        reset(keep);
        EXPECT_EQ(gWindowState.get(rdram()), 1);
        EXPECT_EQ(qv::read_u32(rdram(), 0x8036BB14), 0u);  // no request, no result
        EXPECT_EQ(gWindowCurrentId.get(rdram()), -1);
        EXPECT_EQ(gWindowNextId.get(rdram()), -1);
        EXPECT_EQ(gWindowPulse.get(rdram()), 0);
        EXPECT_EQ(gWindowPulseStep.get(rdram()), 1);
        const bool rearmed = (keep & 0xFF) == 0;  // only the low byte counts
        EXPECT_EQ(qv::read_u32(rdram(), WindowRecord::at(4) + WindowRecord::kFlags), rearmed ? 0x180u : 0x100u);
        EXPECT_EQ(qv::read_u32(rdram(), WindowRecord::at(9) + WindowRecord::kFlags), 0x180u);
        EXPECT_EQ(qv::read_u32(rdram(), WindowRecord::at(12) + WindowRecord::kFlags), 0x80u);
        EXPECT_EQ(qv::read_u16(rdram(), WindowRecord::at(6) + WindowRecord::kCloseSeconds), 3);
        EXPECT_EQ(qv::read_u8(rdram(), WindowImage::at(0) + WindowImage::kLoadedSlot), 255);
        EXPECT_EQ(qv::read_u8(rdram(), WindowImage::at(74) + WindowImage::kLoadedSlot), 255);
    }
}

TEST_F(WindowResetTest, PicturesLoadOnceAfterEachResetAndAgainAfterTheNext) {
    // Window 22 shows two sprite options of picture 5 and a text option.
    data.window(22, {.flags = 0x800, .first = 40, .count = 3});
    data.option(WindowOption::kFrontEndTable, 40, {.flags = 0x0400, .image = 5});
    data.option(WindowOption::kFrontEndTable, 41, {.flags = 0x0001});
    data.option(WindowOption::kFrontEndTable, 42, {.flags = 0x0401, .image = 5});
    data.image(5, {.slot_count = 2, .per_slot = 1, .load_flags = 0x10});
    qv::write_u8(rdram(), gWindowImageFrame.at(5), 3);
    calls.on("func_80272C5C", 6).returns({9, 12});
    gGameStatePending.set(rdram(), state_hi(1024));
    reset(0);
    const uint32_t range = WindowImage::at(5) + WindowImage::kRomRange;
    const std::string load = qv::test::call_line("func_80272C5C", {range, 0, 2, 1, 0x14, 0x3F800000});
    EXPECT_TRUE(same_calls(calls.lines(), {load}));  // the second option finds the picture loaded
    auto first_image = [&](uint32_t option) {
        return qv::read_u8(rdram(), WindowOption::at(WindowOption::kFrontEndTable, option) + WindowOption::kFirstImage);
    };
    EXPECT_EQ(first_image(40), 9);
    EXPECT_EQ(first_image(42), 9);
    EXPECT_EQ(qv::read_u8(rdram(), gWindowImageFrame.at(5)), 0);
    EXPECT_EQ(qv::read_u8(rdram(), WindowImage::at(5) + WindowImage::kLoadedSlot), 9);
    calls.clear();
    reset(0);  // the next mode loads the picture again
    EXPECT_TRUE(same_calls(calls.lines(), {load}));
    EXPECT_EQ(first_image(40), 12);
    // A window whose record has flag 0x20000 loads with flag 0.
    data.window(22, {.flags = 0x20800, .first = 40, .count = 1});
    calls.clear();
    reset(0);
    EXPECT_TRUE(same_calls(calls.lines(), {qv::test::call_line("func_80272C5C", {range, 0, 2, 1, 0x10, 0x3F800000})}));
}

TEST_F(WindowResetTest, TheRequestedStateChoosesTheWindowToPreload) {
    calls.on("func_8026BA7C", 1);
    data.bytes(LevelKindTables::kWindowInPlay, {40, 41, 42, 43, 44, 45});
    data.bytes(LevelKindTables::kWindowOutsidePlay, {50, 51, 52, 53, 54, 55});
    data.bytes(LevelKindTables::kPicture, {60, 61, 62, 63, 64, 65});
    struct Case {
        const char* what;
        GameState next;
        int32_t level;
        uint8_t kind;
        uint8_t slot_state;
        Lines calls;
    };
    const std::vector<Case> cases = {
        {"in play, kind 4", state_lo(0x40), 3, 4, 0, {preload(42)}},
        {"play start, ranked kind 1", state_lo(0x2000), 3, 1, 5, {preload(6)}},
        {"play start, rank 1", state_lo(0x2000), 3, 1, 1, {preload(6)}},
        {"play start, unranked", state_lo(0x2000), 3, 1, 0, {}},
        {"play start, state 6 counts as no rank", state_lo(0x2000), 3, 1, 6, {}},
        {"play start, kind 2", state_lo(0x2000), 3, 2, 3, {}},
        {"result, kind 8", state_lo(0x80), 3, 8, 0, {preload(53)}},
        {"message, kind 16", state_lo(0x08000000), 3, 16, 0, {preload(54)}},
        {"award, kind 2", state_lo(0x40000000), 3, 2, 0, {preload(51)}},
        {"slot screen", state_hi(1024), 3, 1, 0, {preload(22)}},
        {"state 0x40000", state_hi(0x40000), 3, 1, 0, {preload(56)}},
        {"another state", state_lo(0x4000), 3, 1, 0, {}},
        {"(4096, 0) level 7", state_hi(4096), 7, 1, 0, {preload(68)}},
        {"(4096, 0) level 19", state_hi(4096), 19, 1, 0, {preload(69)}},
        {"(4096, 0) level 28", state_hi(4096), 28, 1, 0, {preload(66)}},
        {"(4096, 0) level 53", state_hi(4096), 53, 1, 0, {preload(67)}},
        {"(4096, 0) level 55", state_hi(4096), 55, 1, 0, {preload(65)}},
        {"(4096, 0) level 8", state_hi(4096), 8, 1, 0, {}},
        {"(4096, 0) level 54", state_hi(4096), 54, 1, 0, {}},
        {"(4096, 0) level 6", state_hi(4096), 6, 1, 0, {}},
        {"(4096, 0) level 56", state_hi(4096), 56, 1, 0, {}},
    };
    gSaveSlot.set(rdram(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gGameStatePending.set(rdram(), c.next);
        gCurrentLevel.set(rdram(), c.level);
        data.level_kind(c.level, c.kind).slot_level(2, c.level, c.slot_state);
        calls.clear();
        reset(1);
        EXPECT_TRUE(same_calls(calls.lines(), c.calls));
    }
}

TEST_F(WindowResetTest, PlayStatesPreloadTheLevelsMessageWindows) {
    calls.on("func_8026BA7C", 1);
    auto row = [&](uint32_t index, uint8_t level, std::initializer_list<int16_t> windows) {
        qv::write_u8(rdram(), LevelMessageRow::at(index) + LevelMessageRow::kLevel, level);
        uint32_t i = 0;
        for (int16_t w : windows) qv::write_s16(rdram(), LevelMessageRow::at(index) + LevelMessageRow::kIds + 2 * i++, w);
    };
    row(1, 9, {70, 71, -1, 72});
    row(4, 3, {73, -1});
    row(6, 9, {74, -1});
    row(7, 9, {75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90});  // sixteen, no end mark
    gCurrentLevel.set(rdram(), 9);
    data.level_kind(9, 2);
    Lines all = {preload(70), preload(71), preload(74)};
    for (uint32_t w = 75; w <= 90; ++w) all.push_back(preload(w));
    for (uint32_t lo : {0x2000u, 0x4u}) {
        gGameStatePending.set(rdram(), state_lo(lo));
        calls.clear();
        reset(1);
        EXPECT_TRUE(same_calls(calls.lines(), all)) << lo;
    }
    gGameStatePending.set(rdram(), state_hi(1024));  // not a play state: its own window only
    calls.clear();
    reset(1);
    EXPECT_TRUE(same_calls(calls.lines(), {preload(22)}));
}

TEST_F(WindowResetTest, LevelPictureOptionsFollowTheLevelKind) {
    calls.on("func_8026BA7C", 1);
    data.bytes(LevelKindTables::kPicture, {60, 61, 62, 63, 64, 65});
    const uint32_t main27 = WindowOption::at(WindowOption::kMainTable, 27);
    // In play: a kind with bit number 3 shows picture 63; kind 32 makes them plain options.
    data.option(WindowOption::kMainTable, 27, {.flags = 0x0401}).option(WindowOption::kMainTable, 29, {.image = 7});
    gGameStatePending.set(rdram(), state_lo(0x40));
    gCurrentLevel.set(rdram(), 4);
    data.level_kind(4, 8);
    reset(1);
    EXPECT_EQ(main_picture(27), 63);
    EXPECT_EQ(main_picture(28), 63);
    EXPECT_EQ(main_picture(29), 0);
    data.level_kind(4, 32);
    reset(1);
    EXPECT_EQ(qv::read_u16(rdram(), main27 + WindowOption::kFlags), 0x0001);
    EXPECT_EQ(main_picture(27), 63);  // unchanged
    // After a level: front-end options 23 and 26, and the hidden-item picture of kind 1.
    gGameStatePending.set(rdram(), state_lo(0x80));
    data.option(WindowOption::kFrontEndTable, 25, {.image = 9}).option(WindowOption::kFrontEndTable, 29, {.flags = 0x81, .image = 3});
    data.level_kind(4, 4);
    reset(1);
    EXPECT_EQ(front_picture(23), 62);
    EXPECT_EQ(front_picture(26), 62);
    EXPECT_EQ(front_picture(27), 0);
    EXPECT_EQ(front_picture(25), 0);
    EXPECT_EQ(front_picture(29), 3);  // with the byte 0x802E8BF8 clear option 29 stays
    gSaveToEeprom.set(rdram(), 1);
    data.level_kind(4, 1);
    calls.on("func_80297EF8", 1).returns({1, 0});
    reset(1);
    EXPECT_EQ(front_picture(18), 24);
    EXPECT_EQ(front_flags(29), 0x80);
    EXPECT_EQ(front_picture(29), 11);
    gGameStatePending.set(rdram(), state_lo(0x40000000));
    reset(1);
    EXPECT_EQ(front_picture(18), 0);  // the item was not found
    EXPECT_TRUE(same_calls(calls.lines(), {preload(0), preload(0), preload(0), "func_80297EF8(4)", preload(0),
                                           "func_80297EF8(4)", preload(0)}));
}

TEST_F(WindowResetTest, TheLevelPictureIsTheFirstRecordMatchingTheLevelData) {
    for (uint32_t i = 0; i < 7; ++i) {
        qv::write_u8(rdram(), kPictureRecords + 20 * i, static_cast<uint8_t>(10 + i));
        qv::write_u32(rdram(), kPictureRecords + 20 * i + 16, 0x100 + i);
    }
    qv::write_u8(rdram(), kPictureRecords + 20 * 5, 12);  // a second record with code 12
    const uint32_t data_out = 0x80700000, value_out = 0x80700004;
    struct Case {
        uint32_t code;
        uint32_t picture, record;
    };
    for (const Case& c : {Case{10, 26, 0}, Case{12, 28, 2}, Case{16, 32, 6}, Case{99, 26, 0}, Case{0x10C, 26, 0}}) {
        SCOPED_TRACE(c.code);
        qv::write_u32(rdram(), kLevelDataCode, c.code);
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_8026FA38, data_out, value_out);
        EXPECT_EQ(qv::result_u32(ctx()), c.picture);
        EXPECT_EQ(qv::read_u32(rdram(), data_out), kPictureRecords + 20 * c.record + 1);
        EXPECT_EQ(qv::read_u32(rdram(), value_out), 0x100 + c.record);
        EXPECT_TRUE(same_calls(calls.lines(), {qv::test::call_line("func_8029A7E4", {0x8030BE9C, c.code})}));
    }
    qv::write_u32(rdram(), data_out, 0);
    qv::call_guest(rdram(), ctx(), func_8026FA38, 0u, 0u);  // nothing wanted: nothing written
    EXPECT_EQ(qv::read_u32(rdram(), data_out), 0u);
}

TEST_F(WindowResetTest, TheLevelSetUpTurnsTheFourOptionsIntoTheLevelPicture) {
    calls.on("func_8026BA7C", 1);
    data.bytes(LevelKindTables::kWindowInPlay, {40, 41, 42, 43, 44, 45, 46});
    data.bytes(LevelKindTables::kWindowOutsidePlay, {50, 51, 52, 53, 54, 55, 56});
    qv::write_u32(rdram(), kLevelDataCode, 0);
    for (uint32_t i = 0; i < 7; ++i) qv::write_u8(rdram(), kPictureRecords + 20 * i, static_cast<uint8_t>(i == 3 ? 0 : 1));
    // Record 3 matches: picture 29.
    gLevelKind.set(rdram(), 0x20);
    gGameStatePending.set(rdram(), state_lo(0x40));
    qv::call_guest(rdram(), ctx(), func_8026B8F8);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x8030BE9C, 0)", preload(45)}));
    EXPECT_EQ(front_flags(23), 0x0400);
    EXPECT_EQ(qv::read_u16(rdram(), WindowOption::at(WindowOption::kMainTable, 28) + WindowOption::kFlags), 0x0400);
    EXPECT_EQ(front_picture(26), 29);
    EXPECT_EQ(main_picture(27), 29);
    gGameStatePending.set(rdram(), state_lo(0x80));
    calls.clear();
    qv::call_guest(rdram(), ctx(), func_8026B8F8);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x8030BE9C, 0)", preload(55)}));
    gLevelKind.set(rdram(), 0x10);  // without bit 0x20 nothing happens
    calls.clear();
    qv::call_guest(rdram(), ctx(), func_8026B8F8);
    EXPECT_TRUE(same_calls(calls.lines(), {}));
}

}  // namespace
