// The hint window built at level start: the hint chosen from the items left,
// its rows and selectable rows, the item's picture, window 21's count and
// cursor and the digit written into the texts; and the hint cursor query.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace frontend_hint_window_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::FrontEndData;
using qv::test::ImageSpec;
using qv::test::same_calls;

constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kSlot = 1;
constexpr uint32_t kSlotFound = SaveSlotRecord::kFirst + kSlot * SaveSlotRecord::kSize + SaveSlotRecord::kOverlayFlags;
constexpr uint8_t kItemLevels[6] = {3, 7, 12, 20, 31, 44};
// Hint j talks about the item of this level.
constexpr uint8_t kHintLevels[6] = {44, 12, 7, 3, 20, 31};
constexpr uint32_t kHere = 20;  // holds item 3
constexpr uint32_t kWindow21 = WindowRecord::kFirst + 21 * WindowRecord::kSize;

class HintWindowTest : public qv::test::GuestTest {
protected:
    HintWindowTest() : data(rdram()) {
        for (uint32_t k = 0; k < 6; ++k) {
            qv::write_u8(rdram(), HiddenItemRecord::at(k), kItemLevels[k]);
            qv::write_u8(rdram(), HintTable::kOrder + k, kHintLevels[k]);
        }
        for (uint32_t hint = 0; hint <= 6; ++hint) {
            const std::string name = "Hint " + std::to_string(hint);
            rows(hint, {name + " 9 to 7", name + " find 3 more, 4 here", "5 left"});
            selectable(hint, {1, 2, 0xFF, 0xFF, 0xFF});
        }
        data.image(24, ImageSpec{.slot_count = 3, .rom_range = {0x12, 0x34}, .per_slot = 2, .load_flags = 0x01});
        gSaveSlot.set(rdram(), kSlot);
        gHiddenItemIndex.set(rdram(), 3);
        gHeapTop.set(rdram(), kHeap);
        qv::fill_guest(rdram(), kHeap, 0xEE, 0x300);
        calls.on("func_80272C5C", 6).returns(17);
        calls.on("func_8025B300", 1).real();
    }

    // Rows of a hint, then its end entry.
    void rows(uint32_t hint, const std::vector<std::string>& texts) {
        uint32_t row = 0;
        for (const std::string& text : texts) {
            qv::write_u32(rdram(), HintTable::row(hint, row) + HintTable::kText, data.text(text));
            qv::write_u32(rdram(), HintTable::row(hint, row) + HintTable::kWideText, data.wide_text(text));
            ++row;
        }
        if (row < HintTable::kRows) qv::write_u32(rdram(), HintTable::row(hint, row), 0);
    }
    void selectable(uint32_t hint, std::initializer_list<uint8_t> rows) {
        uint32_t i = 0;
        for (uint8_t row : rows) qv::write_u8(rdram(), HintTable::selectable(hint) + i++, row);
    }
    void build(uint8_t found) {
        qv::write_u8(rdram(), kSlotFound, found);
        gHeapTop.set(rdram(), kHeap);
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_802979E0, kHere);
    }
    uint32_t option(uint32_t index) { return WindowOption::at(kHeap, index); }
    std::string option_text(uint32_t index) {
        return guest_string(qv::read_u32(rdram(), option(index) + WindowOption::kText));
    }
    uint16_t flags(uint32_t index) { return qv::read_u16(rdram(), option(index) + WindowOption::kFlags); }

    FrontEndData data;
    CallRecorder calls;
};

TEST_F(HintWindowTest, TheHintAndDigitFollowTheItemsLeftElsewhere) {
    struct Case {
        const char* what;
        uint8_t found;
        uint8_t hint;
        char digit;
    };
    for (const Case& c : {Case{"all six found", 0x3F, 6, '0'}, Case{"the last one is here", 0x37, 6, '0'},
                          Case{"three left, one here: past a found item and this level", 0x07, 5, '2'},
                          Case{"two left, one here: round to hint 0", 0x17, 0, '1'},
                          Case{"none found: the hint at this item's number", 0x00, 3, '5'},
                          Case{"this one found, three left elsewhere", 0x0E, 3, '3'}}) {
        SCOPED_TRACE(c.what);
        HintWindowTest::rows(c.hint, {"Hint 9 to 7", "Hint find 3 more, 4 here", "5 left"});
        build(c.found);
        EXPECT_EQ(gHintItem.get(rdram()), c.hint);
        EXPECT_EQ(option_text(0), "Hint 9 to 7");  // no digit from 0 to 5
        EXPECT_EQ(option_text(1), std::string("Hint find ") + c.digit + " more, 4 here");
        EXPECT_EQ(option_text(2), "5 left");
        // The scan stops at the replaced digit.
        EXPECT_EQ(calls.lines_of("func_8025B300").size(), 2u);
    }
}

TEST_F(HintWindowTest, RowsAndThePictureFillTheOptionsOnTheHeap) {
    selectable(5, {1, 3, 2, 5, 9});  // 2 comes after 3, so it never matches
    rows(5, {"a", "b", "c", "d", "e", "f"});
    qv::write_u32(rdram(), HintTable::row(5, 7), data.text("after the end"));
    build(0x07);
    ASSERT_EQ(gHintItem.get(rdram()), 5);
    EXPECT_EQ(gWindowDynamicOptions.get(rdram()), kHeap);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 21 * 28);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow21 + WindowRecord::kOptionCount), 7);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow21 + WindowRecord::kCursor), 1);

    const std::vector<uint16_t> want_flags = {0x1020, 0x1021, 0x1020, 0x1021, 0x1020, 0x1020};
    for (uint32_t row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const uint32_t o = option(row);
        EXPECT_EQ(flags(row), want_flags[row]);
        EXPECT_EQ(qv::read_s16(rdram(), o + WindowOption::kX), 0);
        EXPECT_EQ(qv::read_s16(rdram(), o + WindowOption::kY), static_cast<int16_t>(16 * row));
        EXPECT_EQ(qv::read_u16(rdram(), o + WindowOption::kTextWidth), 16);
        EXPECT_EQ(qv::read_u16(rdram(), o + WindowOption::kRowHeight), 16);
        EXPECT_EQ(qv::read_u32(rdram(), o + WindowOption::kText), qv::read_u32(rdram(), HintTable::row(5, row)));
        EXPECT_EQ(qv::read_u32(rdram(), o + WindowOption::kWideText),
                  qv::read_u32(rdram(), HintTable::row(5, row) + 4));
        EXPECT_EQ(qv::read_u8(rdram(), o + WindowOption::kImage), 0);
        EXPECT_EQ(qv::read_u16(rdram(), o + WindowOption::kConfirmSound), 0);
        EXPECT_EQ(qv::read_u8(rdram(), o + WindowOption::kColour), 7);
        EXPECT_EQ(qv::read_u8(rdram(), o + WindowOption::kCursorColour), 7);
        EXPECT_EQ(qv::read_u8(rdram(), o + WindowOption::kFirstImage), 0);
    }
    const uint32_t picture = option(6);
    EXPECT_EQ(flags(6), 0x0400);
    EXPECT_EQ(qv::read_u32(rdram(), picture + WindowOption::kText), 0u);
    EXPECT_EQ(qv::read_u32(rdram(), picture + WindowOption::kWideText), 0u);
    EXPECT_EQ(qv::read_s16(rdram(), picture + WindowOption::kX), -32);
    EXPECT_EQ(qv::read_s16(rdram(), picture + WindowOption::kY), 38);
    EXPECT_EQ(qv::read_u8(rdram(), picture + WindowOption::kImage), 24);
    EXPECT_EQ(qv::read_u16(rdram(), picture + WindowOption::kConfirmSound), 0);
    EXPECT_EQ(qv::read_u8(rdram(), picture + WindowOption::kFirstImage), 17);
    EXPECT_TRUE(same_calls(calls.lines_of("func_80272C5C"),
                           {call_line("func_80272C5C", {WindowImage::at(24) + 6, 0, 3, 2, 0x05, 0x3F800000})}));
    // The room of the unused options is cleared, not left as the heap was.
    EXPECT_EQ(guest_bytes(option(7), 14 * 28), std::vector<uint8_t>(14 * 28, 0));
}

TEST_F(HintWindowTest, TwentyRowsFillTheWindowWithoutAnEndEntry) {
    std::vector<std::string> texts;
    for (int row = 0; row < 20; ++row) texts.push_back("row " + std::to_string(row + 10));
    rows(6, texts);  // hint 6's rows run up to the selectable bytes
    selectable(6, {0, 19, 0xFF, 0xFF, 0xFF});
    build(0x3F);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow21 + WindowRecord::kOptionCount), 21);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow21 + WindowRecord::kCursor), 0);
    EXPECT_EQ(flags(0), 0x1021);
    EXPECT_EQ(flags(19), 0x1021);
    EXPECT_EQ(flags(20), 0x0400);
    EXPECT_EQ(option_text(0), "row 00");  // the first digit 0..5 of all the texts: '1' of row 0
    EXPECT_EQ(option_text(1), "row 11");
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 21 * 28);
}

TEST_F(HintWindowTest, TheHintCursorIsTheHintsFirstSelectableRow) {
    selectable(4, {3, 5, 0xFF, 0xFF, 0xFF});
    gHintItem.set(rdram(), 4);
    qv::write_u16(rdram(), kWindow21 + WindowRecord::kCursor, 9);
    qv::call_guest(rdram(), ctx(), func_80297ECC);
    EXPECT_EQ(qv::result_u32(ctx()), 3u);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow21 + WindowRecord::kCursor), 3);
}

}  // namespace

}  // namespace frontend_hint_window_test
