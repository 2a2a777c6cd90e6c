// The hidden items: the lookup, the set-up at a mode switch, the touch test
// with its two distances and the hint request, the draw, the end of a level
// and the slot's found queries, over a synthetic item table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;
using Lines = std::vector<std::string>;

constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kItemOut = 0x80200000;
constexpr uint8_t kItemLevels[6] = {3, 7, 12, 20, 31, 44};
constexpr uint32_t kSlot = 2;
constexpr uint32_t kSlotFound = SaveSlotRecord::kFirst + kSlot * SaveSlotRecord::kSize + SaveSlotRecord::kOverlayFlags;
constexpr uint32_t kSlotStage = SaveSlotRecord::kFirst + kSlot * SaveSlotRecord::kSize + SaveSlotRecord::kStoryStep;

class HiddenItemsTest : public qv::test::GuestTest {
protected:
    HiddenItemsTest() {
        for (uint32_t k = 0; k < 6; ++k) {
            const uint32_t record = HiddenItemRecord::at(k);
            qv::write_u8(rdram(), record, kItemLevels[k]);
            qv::write_s16(rdram(), record + 2, static_cast<int16_t>(100 * k + 1));
            qv::write_s16(rdram(), record + 4, static_cast<int16_t>(-20 * static_cast<int>(k) - 2));
            qv::write_s16(rdram(), record + 6, static_cast<int16_t>(1000 + k));
        }
        gSaveSlot.set(rdram(), kSlot);
        gHeapTop.set(rdram(), kHeap);
    }

    uint32_t lookup(uint32_t level, uint32_t out) {
        qv::call_guest(rdram(), ctx(), func_8029766C, level, out);
        return qv::result_u32(ctx());
    }
    uint32_t result_of(GuestFunction* function, uint32_t a0 = 0) {
        qv::call_guest(rdram(), ctx(), function, a0);
        return qv::result_u32(ctx());
    }
    // The item of this level, placed as the mode switch leaves it.
    void active_item(uint8_t item) {
        gByte_8039CAB7.set(rdram(), 1);
        gHiddenItemIndex.set(rdram(), item);
        for (uint32_t i = 0; i < 3; ++i)
            qv::write_s16(rdram(), gHalf_8039CAB0.at(i), static_cast<int16_t>(10 * (i + 1)));
    }

    CallRecorder calls;
};

TEST_F(HiddenItemsTest, LookupTheFirstMatchingRecordWinsAndItsNumberIsStored) {
    qv::write_u8(rdram(), HiddenItemRecord::at(4), 12);  // a second record of level 12
    struct Case {
        uint32_t level;
        uint32_t result;
        uint8_t item;
    };
    for (const Case& c :
         {Case{3, 1, 0}, Case{12, 1, 2}, Case{0x10C, 1, 2}, Case{44, 1, 5}, Case{31, 0, 6}, Case{0, 0, 6}}) {
        SCOPED_TRACE(c.level);
        qv::write_u8(rdram(), kItemOut, 0xAA);
        EXPECT_EQ(lookup(c.level, kItemOut), c.result);
        EXPECT_EQ(qv::read_u8(rdram(), kItemOut), c.item);
    }
    EXPECT_EQ(lookup(20, 0), 1u);  // no address: nothing is stored
    EXPECT_EQ(lookup(21, 0), 0u);
}

TEST_F(HiddenItemsTest, SetUpPlacesTheItemOnlyForPlayInALevelThatHoldsOne) {
    calls.on("func_8029766C", 2).real();
    calls.on("guTranslate", 4).real();
    struct Case {
        GameState pending;
        uint32_t level;
        bool looked_up, active;
    };
    for (const Case& c : {Case{state_lo(0x2000), 20, true, true}, Case{state_lo(0x2000), 21, true, false},
                          Case{state_lo(0x4), 20, false, false}, Case{state_hi(0x1000), 20, false, false}}) {
        SCOPED_TRACE(c.level);
        calls.clear();
        gHeapTop.set(rdram(), kHeap);
        qv::fill_guest(rdram(), kHeap, 0xEE, 0x80);
        gGameStatePending.set(rdram(), c.pending);
        qv::write_u8(rdram(), kSlotFound, 0x2D);
        gHiddenItemsFound.set(rdram(), 0);
        gByte_8039CAB7.set(rdram(), 1);
        gHiddenItemTouched.set(rdram(), 1);
        qv::call_guest(rdram(), ctx(), func_80297530, c.level);

        EXPECT_EQ(calls.lines_of("func_8029766C").size(), c.looked_up ? 1u : 0u);
        EXPECT_EQ(gHiddenItemsFound.get(rdram()), 0x2D);           // copied from the slot in every case
        EXPECT_EQ(gByte_8039CAB7.get(rdram()), c.active ? 1 : 0);  // also for item 3, found before
        if (!c.active) {
            EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
            EXPECT_TRUE(calls.lines_of("guTranslate").empty());
            continue;
        }
        EXPECT_EQ(qv::read_s16(rdram(), gHalf_8039CAB0.at(0)), 301);
        EXPECT_EQ(qv::read_s16(rdram(), gHalf_8039CAB0.at(1)), -62);
        EXPECT_EQ(qv::read_s16(rdram(), gHalf_8039CAB0.at(2)), 1003);
        EXPECT_EQ(gHiddenItemIndex.get(rdram()), 3);
        EXPECT_EQ(gHiddenItemTouched.get(rdram()), 0);
        EXPECT_EQ(gHiddenItemMatrices.get(rdram()), kHeap);
        EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x80);
        EXPECT_TRUE(same_calls(calls.lines_of("guTranslate"), {call_line("guTranslate", {kHeap, 0, 0, 0}),
                                                               call_line("guTranslate", {kHeap + 0x40, 0, 0, 0})}));
        // Two translations by nothing: identity matrices in the 16.16 layout.
        const std::vector<uint32_t> identity = {0x00010000, 0, 1, 0, 0, 0x00010000, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(guest_words(kHeap, 16), identity);
        EXPECT_EQ(guest_words(kHeap + 0x40, 16), identity);
    }
}

TEST_F(HiddenItemsTest, TouchTestFindsBelow80AndRearmsAbove140) {
    calls.on("func_8026A6F0", 6);
    struct Case {
        uint8_t touched;
        uint32_t distance;
        uint8_t touched_after;
        bool found;
    };
    for (const Case& c : {Case{0, 79, 1, true}, Case{0, 80, 0, false}, Case{0, 0, 1, true}, Case{0, 200, 0, false},
                          Case{1, 140, 1, false}, Case{1, 141, 0, false}, Case{1, 10, 1, false}}) {
        SCOPED_TRACE(testing::Message() << int{c.touched} << " at " << c.distance);
        calls.clear();
        calls.on("func_8026A6F0").returns(c.distance);
        active_item(4);
        gHiddenItemTouched.set(rdram(), c.touched);
        gHiddenItemsFound.set(rdram(), 0x01);
        gGameStatePending.set(rdram(), GameState{});
        qv::call_guest(rdram(), ctx(), func_80297804, -100, 64, 0x7FFFFFFF);

        // The player's place in item units (arithmetic shifts), then the item's.
        EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8026A6F0", {0xFFFFFFFC, 2, 0x03FFFFFF, 10, 20, 30})}));
        EXPECT_EQ(gHiddenItemTouched.get(rdram()), c.touched_after);
        EXPECT_EQ(gHiddenItemsFound.get(rdram()), c.found ? 0x11 : 0x01);
        EXPECT_EQ(gGameStatePending.get(rdram()), c.found ? state_hi(0x10) : GameState{});
    }
}

TEST_F(HiddenItemsTest, AFoundItemCountsAgainAtEachNewTouch) {
    calls.on("func_8026A6F0", 6).returns({50, 141, 50});
    active_item(2);
    gHiddenItemsFound.set(rdram(), 0x04);  // found before, in this slot
    std::vector<GameState> requests;
    for (int frame = 0; frame < 3; ++frame) {
        gGameStatePending.set(rdram(), GameState{});
        qv::call_guest(rdram(), ctx(), func_80297804, 0, 0, 0);
        requests.push_back(gGameStatePending.get(rdram()));
    }
    EXPECT_EQ(requests, (std::vector<GameState>{state_hi(0x10), GameState{}, state_hi(0x10)}));
    EXPECT_EQ(gHiddenItemsFound.get(rdram()), 0x04);
}

TEST_F(HiddenItemsTest, NothingIsFoundFromStageFiveOnOrWithoutAnItem) {
    calls.on("func_8026A6F0", 6);
    for (uint8_t stage : {0, 4, 5, 13}) {
        SCOPED_TRACE(int{stage});
        calls.clear();
        active_item(1);
        gHiddenItemTouched.set(rdram(), 0);
        gHiddenItemsFound.set(rdram(), 0);
        qv::write_u8(rdram(), kSlotStage, stage);
        qv::call_guest(rdram(), ctx(), func_80297804, 0, 0, 0);
        EXPECT_EQ(calls.lines().size(), stage < 5 ? 1u : 0u);
        EXPECT_EQ(gHiddenItemsFound.get(rdram()), stage < 5 ? 0x02 : 0);
    }
    calls.clear();
    qv::write_u8(rdram(), kSlotStage, 0);
    gByte_8039CAB7.set(rdram(), 0);
    gHiddenItemsFound.set(rdram(), 0);
    qv::call_guest(rdram(), ctx(), func_80297804, 0, 0, 0);
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(gHiddenItemsFound.get(rdram()), 0);
}

TEST_F(HiddenItemsTest, TheDrawBindsTheModelAndItsMatricesWhileAnItemIsActive) {
    constexpr uint32_t kPointer = 0x80300000, kList = 0x80310000;
    calls.on("osVirtualToPhysical", 1).real();
    gWord_8039CAC0.set(rdram(), 0x80123450);
    gHiddenItemMatrices.set(rdram(), 0x80100000);
    gWord_8039CABC.set(rdram(), 0x80123800);

    gByte_8039CAB7.set(rdram(), 0);
    qv::write_u32(rdram(), kPointer, kList);
    qv::call_guest(rdram(), ctx(), func_802976E8, kPointer);
    EXPECT_EQ(qv::read_u32(rdram(), kPointer), kList);
    EXPECT_EQ(guest_words(kList, 2), (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(calls.lines().empty());

    gByte_8039CAB7.set(rdram(), 1);
    qv::call_guest(rdram(), ctx(), func_802976E8, kPointer);
    EXPECT_TRUE(same_list(rdram(), kList, qv::read_u32(rdram(), kPointer),
                          GfxRows{{0xBC001806, 0x00123450},
                                  {0xBC001C06, 0x00100000},
                                  {0xB6000000, 0xFFFFFFFF},
                                  {0x06000000, 0x00123800},
                                  {0xE7000000, 0}}));
    EXPECT_TRUE(same_calls(calls.lines(), {"osVirtualToPhysical(0x80123450)", "osVirtualToPhysical(0x80100000)",
                                           "osVirtualToPhysical(0x80123800)"}));
}

TEST_F(HiddenItemsTest, EndOfLevelZWithTheDebugKeysMarksTheItemAndTheSlotByteIsAlwaysWritten) {
    constexpr uint32_t kButtons = InputState::kInstance + InputState::kPadButtons;
    struct Case {
        uint32_t debug_keys;
        uint16_t buttons;
        uint8_t active;
        uint8_t slot_after;
    };
    for (const Case& c : {Case{1, 0x2000, 1, 0x29}, Case{1, 0xA010, 1, 0x29}, Case{0, 0x2000, 1, 0x21},
                          Case{1, 0x8000, 1, 0x21}, Case{1, 0x2000, 0, 0x21}}) {
        SCOPED_TRACE(testing::Message() << c.debug_keys << " " << c.buttons << " " << int{c.active});
        gDebugKeys.set(rdram(), c.debug_keys);
        qv::write_u16(rdram(), kButtons, c.buttons);
        gByte_8039CAB7.set(rdram(), c.active);
        gHiddenItemIndex.set(rdram(), 3);
        gHiddenItemsFound.set(rdram(), 0x21);
        qv::write_u8(rdram(), kSlotFound, 0xFF);
        qv::call_guest(rdram(), ctx(), func_80297960);
        EXPECT_EQ(qv::read_u8(rdram(), kSlotFound), c.slot_after);
        EXPECT_EQ(gHiddenItemsFound.get(rdram()), c.slot_after);
    }
}

TEST_F(HiddenItemsTest, TheSlotsFoundBitsAnswerTheLevelQueryAndTheCountLeft) {
    struct Case {
        uint8_t found;
        uint32_t left;
    };
    for (const Case& c : {Case{0x00, 6}, Case{0x3F, 0}, Case{0x15, 3}, Case{0xC0, 6}, Case{0xFE, 1}}) {
        SCOPED_TRACE(int{c.found});
        qv::write_u8(rdram(), kSlotFound, c.found);
        gHiddenItemsFound.set(rdram(), static_cast<uint8_t>(~c.found));  // the run's bits are not the slot's
        EXPECT_EQ(result_of(func_80297F74), c.left);
        for (uint32_t k = 0; k < 6; ++k) {
            EXPECT_EQ(result_of(func_80297EF8, 0x100u | kItemLevels[k]), (c.found >> k) & 1u) << k;
        }
        EXPECT_EQ(result_of(func_80297EF8, 21), 0u);  // a level without an item
    }
}

}  // namespace
