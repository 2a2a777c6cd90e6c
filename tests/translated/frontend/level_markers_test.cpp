#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kHeap = 0x80100000;  // the vertex pool, the list after it

constexpr uint32_t kCombineDark = 0xFC26A1FF, kDark1 = 0x1F14933F;  // kinds 8 and 0
constexpr uint32_t kCombineLit = 0xFC26A1FF, kLit1 = 0x1F0C933F;    // kinds 7, 6, 5
constexpr uint32_t kCombineRank = 0xFC26A00A, kRank1 = 0x1F0C93FF;  // kinds 1 to 4

// Save slot 1 with results written per level; the open test answers from a
// set of open levels; the marker placement is recorded only.
class LevelMarkersTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kList = kHeap + 7680;
    static constexpr uint32_t kSlot = 1;
    static constexpr double kExtra = 0.5;

    LevelMarkersTest() {
        gHeapTop.set(rdram(), kHeap);
        gSaveSlot.set(rdram(), kSlot);
        qv::write_f64(rdram(), 0x8020F078, kExtra);
        // Kinds 7 and 6 share their texture list.
        const uint32_t lists[9] = {0x80200000, 0x80200100, 0x80200200, 0x80200300, 0x80200400,
                                   0x80200500, 0x80200700, 0x80200700, 0x80200800};
        for (uint32_t k = 0; k < 9; ++k) qv::write_u32(rdram(), 0x8020BD08 + 4 * k, lists[k]);
        for (uint32_t n = 0; n < 60; ++n) bonuses(n, {});
        calls.on("func_801F1DA8", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, open.count(c->u32(qv::reg::a0)) ? 1 : 0);
        });
        calls.on("func_801FCE74", 8);
        calls.on("guest_empty_function", 2);
    }
    void result(uint32_t level, uint8_t r) {
        qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kLevelGrade + level, r);
    }
    void bonuses(uint32_t level, std::vector<uint8_t> targets, uint8_t collected = 0) {
        targets.resize(4, 0xFF);
        for (uint32_t b = 0; b < 4; ++b) {
            qv::write_u8(rdram(), LevelMenuRecord::at(level) + LevelMenuRecord::kBonusLevels + b, targets[b]);
        }
        qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kPickups + level, collected);
    }
    uint32_t build() {
        qv::call_guest(rdram(), ctx(), func_801F2428);
        return qv::result_u32(ctx());
    }
    // The placements: level and size of each square, in order.
    Lines placements() {
        Lines lines;
        for (const std::string& line : calls.lines()) {
            if (line.rfind("func_801FCE74", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    static std::string placed(uint32_t square, uint32_t level, float size) {
        return call_line("func_801FCE74", {kHeap + 64 * square, level, 0, 0, 32, 32, bits(size), 0});
    }

    CallRecorder calls;
    std::set<uint32_t> open;
};

// Rows of the list as the steps write them.
GfxRows squares_drawn(uint32_t first_vertex, uint32_t squares) {
    GfxRows rows = {{0x04000000 | (4 * squares - 1) << 20 | 64 * squares, kHeap + 16 * first_vertex}};
    for (uint32_t q = 0; q < squares; ++q) {
        rows.push_back({0xBF000000, (40 * q) << 16 | (40 * q + 10) << 8 | (40 * q + 20)});
        rows.push_back({0xBF000000, (40 * q + 20) << 16 | (40 * q + 30) << 8 | (40 * q)});
    }
    return rows;
}

TEST_F(LevelMarkersTest, KindsFromEightDownWithTheirSquaresInLoadsOfFour) {
    result(2, 1);                       // finished, no bonuses listed: all collected
    result(3, 4);                       // rank 4: never the larger marker
    result(5, 2), bonuses(5, {10, 11}, 0x01);  // the second bonus missing
    result(9, 3), bonuses(9, {12}, 0x01);      // all collected
    qv::write_u8(rdram(), LevelInfoRecord::at(9), 0x01);  // a larger marker
    result(20, 1);                      // locked
    result(40, 5);                      // outside the main region
    open = {2, 3, 5, 9, 30, 31, 32, 33, 34};
    const uint32_t list = build();
    EXPECT_EQ(list, kList);

    const GfxRows prologue = {{0xE7000000, 0}, {0xBA001001, 0x10000}, {0xBA001402, 0x100000},
                              {0xB900031D, 0x0C184240}, {0xBB002801, 0x80008000}};
    auto kind = [](uint32_t texture_list, uint32_t c0, uint32_t c1) {
        GfxRows rows;
        if (texture_list != 0) rows.push_back({0x06000000, texture_list});
        rows.push_back({0xE7000000, 0});
        rows.push_back({0xFC000000 | (c0 & 0xFFFFFF), c1});
        return rows;
    };
    const GfxRows expected = prologue + kind(0x80200800, kCombineDark, kDark1) +          // 8: no squares
                             kind(0x80200700, kCombineLit, kLit1) + squares_drawn(0, 1) +  // 7: level 5
                             kind(0, kCombineLit, kLit1) + squares_drawn(4, 2) +          // 6: levels 2, 9
                             kind(0x80200500, kCombineLit, kLit1) +                         // 5: none
                             kind(0x80200400, kCombineRank, kRank1) + squares_drawn(12, 1) +  // 4: level 3
                             kind(0x80200300, kCombineRank, kRank1) + squares_drawn(16, 1) +  // 3: level 9
                             kind(0x80200200, kCombineRank, kRank1) + squares_drawn(20, 1) +  // 2: level 5
                             kind(0x80200100, kCombineRank, kRank1) + squares_drawn(24, 1) +  // 1: level 2
                             kind(0x80200000, kCombineDark, kDark1) + squares_drawn(28, 4) +  // 0: levels 30..33
                             squares_drawn(44, 1) +                                            // and 34
                             GfxRows{{0xE7000000, 0}, {0xB8000000, 0}};
    const uint32_t end = gHeapTop.get(rdram());
    EXPECT_TRUE(qv::test::same_list(rdram(), list, end, expected));

    const Lines golden = {placed(0, 5, 1.5f), placed(1, 2, 1.5f),  placed(2, 9, 2.25f), placed(3, 3, 1.0f),
                          placed(4, 9, 1.75f), placed(5, 5, 1.0f), placed(6, 2, 1.0f),  placed(7, 30, 1.0f),
                          placed(8, 31, 1.0f), placed(9, 32, 1.0f), placed(10, 33, 1.0f), placed(11, 34, 1.0f)};
    EXPECT_TRUE(qv::test::same_calls(placements(), golden));
    EXPECT_EQ(calls.lines().back(), call_line("guest_empty_function", {kHeap, 7680}));
}

TEST_F(LevelMarkersTest, EachSquareTakesItsKindsColour) {
    result(5, 2), bonuses(5, {10, 11}, 0x01);  // kinds 7 (green) and 2
    result(2, 1);                               // kinds 6 (red) and 1
    result(7, 5);                               // kinds 6 and 5 (grey)
    open = {2, 5, 7, 8};                        // level 8: no result, kind 0
    build();
    const std::vector<std::vector<uint8_t>> colours = {
        {0, 255, 0, 255},  {255, 0, 0, 255}, {255, 0, 0, 255}, {80, 80, 80, 255},
        {0, 0, 0, 255},    {0, 0, 0, 255},   {0, 0, 0, 255}};
    for (uint32_t square = 0; square < colours.size(); ++square) {
        for (uint32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(guest_bytes(kHeap + 64 * square + 16 * v + 12, 4), colours[square]) << square << " " << v;
        }
    }
    EXPECT_EQ(placements().size(), colours.size());
}

TEST_F(LevelMarkersTest, BonusListsDecideBetweenTheTwoLargerMarkers) {
    struct Case {
        std::vector<uint8_t> targets;
        uint8_t collected;
        uint32_t larger_kind;  // 6 all collected, 7 one missing
    };
    const Case cases[] = {
        {{}, 0x00, 6},
        {{4}, 0x01, 6},
        {{4}, 0x00, 7},
        {{4, 6, 8, 9}, 0x0F, 6},
        {{4, 6, 8, 9}, 0x07, 7},
        {{4, 6}, 0x03, 6},
        {{4, 6}, 0x01, 7},
    };
    for (const Case& c : cases) {
        calls.clear();
        gHeapTop.set(rdram(), kHeap);
        result(11, 3);
        bonuses(11, c.targets, c.collected);
        open = {11};
        build();
        // The larger marker comes first (kinds 7 and 6 before 3); its kind shows in the colour.
        ASSERT_EQ(placements().size(), 2u);
        EXPECT_EQ(qv::read_u8(rdram(), kHeap + 12), c.larger_kind == 6 ? 255 : 0) << int(c.collected);
        EXPECT_EQ(qv::read_u8(rdram(), kHeap + 13), c.larger_kind == 7 ? 255 : 0) << int(c.collected);
    }
}

}  // namespace
