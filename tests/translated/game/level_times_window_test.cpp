#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kItems = 0x80100000;
constexpr uint32_t kWindow22 = 0x802F8BDC + 22 * 28;
constexpr uint32_t kCellSlots = 0x8021A7E8;
constexpr uint32_t kRowEntries = 0x8021A7D0;
constexpr uint32_t kLevel = 6;

uint32_t item(uint32_t i) { return kItems + 28 * i; }

// Four save slots named A to D; the front end's sort and comparison as the
// window system defines them, the time text as the number, the medal as
// time / 100.
class LevelTimesWindowTest : public qv::test::GuestTest {
protected:
    LevelTimesWindowTest() {
        gHeapTop.set(rdram(), kItems);
        gCurrentLevel.set(rdram(), kLevel);
        for (uint32_t e = 0; e < 16; ++e) qv::write_u8(rdram(), gTimeSlotTable.at(e), static_cast<uint8_t>(e));
        for (uint32_t s = 0; s < 4; ++s) {
            seed_string(SaveSlotRecord::at(s), std::string(1, static_cast<char>('A' + s)));
            qv::write_u8(rdram(), SaveSlotRecord::at(s) + SaveSlotRecord::kStoryStep, 12);
        }
        seed_string(0x8020FF20, "%s %s");
        seed_string(0x8020FF2C, "%s%s");
        for (uint32_t p = 0; p < 4; ++p) seed_string(0x8020D800 + 4 * p, std::to_string(p + 1) + ".");
        calls.on({{"osSendMesg", 3}, {"osRecvMesg", 3}, {"func_801F8354", 1}, {"func_801F8228"}, {"func_801FDE50"}});
        calls.on("sprintf", 4).real();
        calls.on("bcopy", 3).real();
        calls.on("func_801F7F74", 1).real();
        calls.on("func_80264A34", 3).effect([](uint8_t* r, GuestCpuContext* c) {
            const std::string text = std::to_string(c->u32(qv::reg::a1));
            for (size_t i = 0; i <= text.size(); ++i) qv::write_u8(r, c->u32(qv::reg::a0) + static_cast<uint32_t>(i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        });
        calls.on("func_801EF2BC", 3).effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) / 100); });
        calls.on("func_8025B300", 1).effect([](uint8_t* r, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, static_cast<uint32_t>(qv::read_guest_string(r, c->u32(qv::reg::a0)).size()));
        });
        calls.on("func_802595E0", 4).effect([](uint8_t* r, GuestCpuContext* c) {
            const uint32_t base = c->u32(qv::reg::a0), count = c->u32(qv::reg::a1), size = c->u32(qv::reg::a2);
            std::vector<std::vector<uint8_t>> elements(count, std::vector<uint8_t>(size));
            for (uint32_t i = 0; i < count; ++i) qv::copy_from_guest(r, base + i * size, elements[i]);
            auto text = [](const std::vector<uint8_t>& e) { return (e[12] | e[13] | e[14] | e[15]) != 0; };
            auto time = [](const std::vector<uint8_t>& e) { return e[0x16] << 8 | e[0x17]; };
            std::stable_sort(elements.begin(), elements.end(), [&](const auto& a, const auto& b) {
                if (text(a) && text(b)) return time(a) < time(b);
                return text(a) && !text(b);
            });
            for (uint32_t i = 0; i < count; ++i) qv::copy_to_guest(r, base + i * size, elements[i]);
        });
    }

    void slot(uint32_t s, bool in_use, uint8_t grade) {
        qv::write_u8(rdram(), gSlotStatus.at(s), in_use ? 1 : 0);
        qv::write_u8(rdram(), SaveSlotRecord::at(s) + SaveSlotRecord::kLevelGrade + kLevel, grade);
    }
    void time(uint32_t s, uint32_t entry, uint16_t t) { qv::write_u16(rdram(), LevelTimes::at(s) + 2 * entry, t); }
    std::string cell_text(uint32_t i) {
        const uint32_t text = qv::read_u32(rdram(), item(i) + 12);
        return text == 0 ? "" : guest_string(text);
    }

    CallRecorder calls;
};

// Rows are the viewed slot's entries with a time; cells rank within a row,
// rows by their best time; a slot not in use gets no cell whatever its times.
TEST_F(LevelTimesWindowTest, RowsAndCellsAreRankedByTime) {
    slot(0, true, 2);
    slot(1, true, 3);
    slot(2, false, 2);
    slot(3, true, 0);
    gPlaySlot.set(rdram(), 0);
    qv::write_u32(rdram(), SaveSlotRecord::at(0) + 0x10, 0b101);  // entries 0 and 2
    time(0, 0, 500), time(1, 0, 300), time(2, 0, 100);
    time(0, 1, 700);  // entry 1 is not enabled
    time(0, 2, 200), time(3, 2, 150);
    func_801F7850(rdram(), ctx());

    EXPECT_EQ(qv::read_u32(rdram(), 0x8036BB24), kItems);
    EXPECT_EQ(gHeapTop.get(rdram()), kItems + 0x71C);
    const Lines lines = calls.lines();
    const Lines loads(lines.begin(), lines.begin() + 7);
    EXPECT_TRUE(same_calls(loads, {"osSendMesg(0x80219EF8, 0x1000608, 1)", "osRecvMesg(0x80219F50, 0x807EFFB0, 1)",
                                   "osSendMesg(0x80219EF8, 0x1010608, 1)", "osRecvMesg(0x80219F50, 0x807EFFB0, 1)",
                                   "func_801F8354(2)", "func_801F8354(3)", "func_801F7F74(0)"}));
    EXPECT_EQ(lines.back(), "func_801FDE50()");

    const std::vector<std::string> texts = {cell_text(0), cell_text(1), cell_text(2), cell_text(3),
                                            cell_text(4), cell_text(5), cell_text(6), cell_text(7)};
    EXPECT_EQ(texts, (std::vector<std::string>{"1.D 150", "2.A 200", "", "", "1.B 300", "2.A 500", "", ""}));
    EXPECT_EQ(guest_bytes(kCellSlots, 8), (std::vector<uint8_t>{3, 0, 4, 4, 1, 0, 4, 4}));
    EXPECT_EQ(guest_bytes(kRowEntries, 2), (std::vector<uint8_t>{2, 0}));
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(qv::read_u16(rdram(), item(i) + 4), 17 * (i % 4) + 100 * (i / 4));
        EXPECT_EQ(qv::read_u16(rdram(), item(i)), i % 4 == 2 ? 0x1401 : 0x1400);
        EXPECT_EQ(qv::read_u16(rdram(), item(i) + 0x16), 30);
    }
    EXPECT_EQ(qv::read_u8(rdram(), item(0) + 0x14), 19);  // medal 1
    EXPECT_EQ(qv::read_u8(rdram(), item(1) + 0x14), 20);
    EXPECT_EQ(qv::read_u8(rdram(), item(2) + 0x14), 0);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow22 + 0x10), 8);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow22 + 0x18), 2);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8021A828), 8u);
}

// A level of kind 0x80 has entry 0 only, shows no cell of a slot before
// story step 11, and always ends in the extra item.
TEST_F(LevelTimesWindowTest, SingleEntryLevelHasOneRowAndTheExtraItem) {
    qv::write_u8(rdram(), LevelMission::at(kLevel), 0x80);
    for (uint32_t s = 0; s < 4; ++s) slot(s, true, 1);
    gPlaySlot.set(rdram(), 1);
    qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kStoryStep, 10);
    time(0, 0, 300), time(1, 0, 400);
    time(1, 1, 250);
    func_801F7850(rdram(), ctx());
    EXPECT_EQ(cell_text(0), "1.B 400");
    EXPECT_EQ(cell_text(1), "");
    EXPECT_EQ(qv::read_u16(rdram(), kWindow22 + 0x10), 5);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8021A828), 4u);
    const uint32_t extra = item(4);
    EXPECT_EQ(qv::read_u16(rdram(), extra), 0x400);
    EXPECT_EQ(qv::read_s16(rdram(), extra + 2), -32);
    EXPECT_EQ(qv::read_u16(rdram(), extra + 4), 40);
    EXPECT_EQ(qv::read_u8(rdram(), extra + 0x14), 13);
    EXPECT_EQ(qv::read_u32(rdram(), extra + 12), 0u);

    // Without a time of the viewed slot there is no row, only the extra item.
    time(1, 0, 0);
    gHeapTop.set(rdram(), kItems);
    func_801F7850(rdram(), ctx());
    EXPECT_EQ(qv::read_u16(rdram(), kWindow22 + 0x10), 1);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8021A828), 0u);
}

}  // namespace
