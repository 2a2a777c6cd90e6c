#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace frontend_item_markers_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// Save slot 2; the item table names levels per item; the placement is recorded only.
class ItemMarkersTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kHeap = 0x80100000;
    static constexpr uint32_t kSlot = 2;

    ItemMarkersTest() {
        gHeapTop.set(rdram(), kHeap);
        gSaveSlot.set(rdram(), kSlot);
        calls.on("func_801FCE74", 8);
        calls.on("guest_empty_function", 2);
    }
    void items(std::vector<uint8_t> levels, uint8_t collected) {
        for (uint32_t k = 0; k < 6; ++k) qv::write_u8(rdram(), HiddenItemRecord::at(k), levels[k]);
        qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kOverlayFlags, collected);
    }
    uint32_t build() {
        qv::call_guest(rdram(), ctx(), func_801F2000);
        return qv::result_u32(ctx());
    }
    Lines placements() {
        Lines lines = calls.lines();
        lines.pop_back();  // the write-back
        return lines;
    }
    static std::string badge(uint32_t square, uint32_t level, uint32_t pass) {
        return call_line("func_801FCE74", {kHeap + 64 * square, level, bits(static_cast<float>(2.5 + 1.5 * pass)),
                                           bits(static_cast<float>(4.0 + 1.5 * pass)), 32, 32, bits(2.25f), 1});
    }

    CallRecorder calls;
};

TEST_F(ItemMarkersTest, TwoPassesOfBadgesForTheCollectedItemsLevels) {
    // Items 1 and 4 collected; item 3 names the same level as item 1 and is
    // not collected, but only the first entry of a level counts.
    items({7, 12, 30, 12, 3, 40}, 0x12);
    const uint32_t list = build();
    EXPECT_EQ(list, kHeap + 768);
    const Lines golden = {badge(0, 3, 0), badge(1, 12, 0), badge(2, 3, 1), badge(3, 12, 1)};
    EXPECT_TRUE(qv::test::same_calls(placements(), golden));
    EXPECT_EQ(calls.lines().back(), call_line("guest_empty_function", {kHeap, 768}));

    auto square = [](uint32_t n) {
        return GfxRows{{0x04300040, kHeap + 64 * n}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x00141E00}};
    };
    const GfxRows expected =
        GfxRows{{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x2204},     {0xBB002801, 0x80008000},
                {0xBA001001, 0x10000},    {0xBA001402, 0x100000},   {0xB900031D, 0x0C184240},
                {0xE7000000, 0},          {0x06000000, 0x8020BC88}, {0xFC26A1FF, 0x1F1492FF}} +
        square(0) + square(1) + GfxRows{{0xE7000000, 0}, {0xFC26A00A, 0x1F0C93FF}} + square(2) + square(3) +
        GfxRows{{0xE7000000, 0}, {0xB8000000, 0}};
    EXPECT_TRUE(qv::test::same_list(rdram(), list, gHeapTop.get(rdram()), expected));
}

TEST_F(ItemMarkersTest, AllSixCollectedGiveTwelveSquaresAndAnUnknownLevelNone) {
    items({0, 10, 20, 30, 40, 59}, 0x3F);
    build();
    EXPECT_EQ(placements().size(), 12u);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 768 + 8 * (6 + 2 + 12 * 3 + 1 + 2 + 2));

    calls.clear();
    gHeapTop.set(rdram(), kHeap);
    items({0, 10, 20, 30, 40, 60}, 0x20);  // item 5's level is no level of the globe
    build();
    EXPECT_TRUE(placements().empty());

    calls.clear();
    gHeapTop.set(rdram(), kHeap);
    items({7, 12, 30, 12, 3, 40}, 0x08);  // item 3 shares level 12 with item 1, which is not collected
    build();
    EXPECT_TRUE(placements().empty());
}

}  // namespace

}  // namespace frontend_item_markers_test
