#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/render/vehicle_part_pivots.h"
#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace level_vehicle_record_routines_test {

namespace {

using qv::RegisterSet;
using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::fatal_line;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kModel = 0x80180000;
constexpr uint32_t kFirstRecord = 0x80364460;

CallRecorder* pivot_calls = nullptr;
void pivots_fake(uint8_t*, uint32_t model_base, uint32_t matrix_base, uint32_t part_table) {
    pivot_calls->note(call_line("register_vehicle_part_pivots", {model_base, matrix_base, part_table}));
}

class VehicleRecordRoutinesTest : public qv::test::GuestTest {
protected:
    VehicleRecordRoutinesTest() {
        pivot_calls = &calls;
        qv::set_vehicle_part_pivots_fake(pivots_fake);
        calls.on("func_80278BF0", 3);
        gHeapTop.set(rdram(), kHeap);
        gVehicleRecordsEnd.set(rdram(), kFirstRecord);
        gLevelKind.set(rdram(), 2);
        // The model block: its model at +0x40; 24 bytes of lists from +0x100,
        // which the nine table offsets from +0x24 point into; +0x48 at +0x200.
        seed_words(kModel + 0x14,
                   {0x40, 0, 0x100, 0x118, 0x100, 0x104, 0x108, 0x10C, 0x110, 0x114, 0x118, 0x11C, 0x120, 0x200});
        for (uint32_t i = 0; i < 6; ++i) qv::write_u32(rdram(), kModel + 0x100 + 4 * i, 0xA0 + i);
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
    }
    ~VehicleRecordRoutinesTest() override { qv::set_vehicle_part_pivots_fake(nullptr); }

    void run(GuestFunction* routine, RegisterSet allowed = {}) {
        calls.clear();
        const GuestCpuContext before = *ctx();
        routine(rdram(), ctx());
        EXPECT_EQ(qv::changed_registers(before, *ctx()).gpr_mask() & ~allowed.gpr_mask(), 0u);
    }
    void create(uint32_t first_buffer, uint32_t second_buffer, uint32_t type, uint32_t flag) {
        ctx()->set_u32(reg::v0, first_buffer);
        ctx()->set_u32(reg::v1, second_buffer);
        ctx()->set_u32(reg::a0, type);
        ctx()->set_u32(reg::a1, flag);
        ctx()->set_u32(reg::s2, kModel);
        run(func_802A1388, RegisterSet::gprs({reg::at}));
    }

    CallRecorder calls;
};

TEST_F(VehicleRecordRoutinesTest, TwoCreationsMakeConsecutiveRecordsAndCopies) {
    create(0x80120000, 0x80120800, 4, 0);
    const uint32_t first = kFirstRecord;
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("register_vehicle_part_pivots", {0, 0x80120000, 0}),
                                           call_line("register_vehicle_part_pivots", {0, 0x80120800, 0}),
                                           "func_80278BF0(0x80180100, 0x8018010C, 0x803644B8)"}));
    EXPECT_EQ(guest_words(first, 3), (std::vector<uint32_t>{kModel + 0x40, 0x80120000, 0x80120800}));
    std::vector<uint32_t> tables, copies;
    for (uint32_t k = 0; k < 9; ++k) {
        tables.push_back(kModel + 0x100 + 4 * k);
        copies.push_back(kHeap + 4 * k);
    }
    EXPECT_EQ(guest_words(first + 0x0C, 9), tables);
    EXPECT_EQ(guest_words(first + 0x30, 9), copies);
    EXPECT_EQ(qv::read_u32(rdram(), first + 0x54), kModel + 0x200);
    EXPECT_EQ(qv::read_u32(rdram(), first + 0x5C), 4u);
    EXPECT_EQ(qv::read_u32(rdram(), first + 0x70), 0u);
    EXPECT_EQ(guest_words(kHeap, 6), (std::vector<uint32_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 24);

    create(0x80130000, 0x80130800, 9, 0);
    const uint32_t second = kFirstRecord + 0x74;
    EXPECT_EQ(gVehicleRecordsEnd.get(rdram()), second + 0x74);
    EXPECT_EQ(qv::read_u32(rdram(), second + 0x5C), 9u);
    EXPECT_EQ(qv::read_u32(rdram(), second + 0x30), kHeap + 24);
    EXPECT_EQ(guest_words(kHeap + 24, 6), (std::vector<uint32_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 48);
}

TEST_F(VehicleRecordRoutinesTest, TheRenderModeCallDependsOnTheLevelKindAndTheFlag) {
    struct Case {
        uint32_t kind, flag;
        bool called;
    };
    for (const Case& c : {Case{1, 0, false}, Case{1, 1, true}, Case{2, 0, true}, Case{0, 0, true}}) {
        gVehicleRecordsEnd.set(rdram(), kFirstRecord);
        gLevelKind.set(rdram(), c.kind);
        create(0x80120000, 0x80120800, 2, c.flag);
        Lines golden = {call_line("register_vehicle_part_pivots", {0, 0x80120000, 0}),
                        call_line("register_vehicle_part_pivots", {0, 0x80120800, 0})};
        if (c.called) golden.push_back(call_line("func_80278BF0", {0x80180100, 0x8018010C, 0x803644B8}));
        EXPECT_TRUE(same_calls(calls.lines(), golden)) << c.kind << " " << c.flag;
    }

    // The call itself keeps every register.
    ctx()->set_u32(reg::t2, 1);
    ctx()->set_u32(reg::t3, 2);
    ctx()->set_u32(reg::t4, 3);
    calls.on("func_80278BF0", 3).returns(0x99);
    run(func_802A1558);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_80278BF0(1, 2, 3)"}));
}

TEST_F(VehicleRecordRoutinesTest, TheUpdateRefreshesTheRecordOfItsType) {
    create(0x80120000, 0x80120800, 4, 0);
    create(0x80130000, 0x80130800, 9, 0);
    const uint32_t block = 0x80140000;
    qv::write_u8(rdram(), block + 0x9B, 1);
    ctx()->set_u32(reg::v0, 100);
    ctx()->set_u32(reg::v1, static_cast<uint32_t>(-200));
    ctx()->set_u32(reg::a0, 300);
    ctx()->set_u32(reg::a1, 9);
    ctx()->set_u32(reg::gp, block);
    run(func_802A133C);
    const uint32_t second = kFirstRecord + 0x74;
    EXPECT_EQ(guest_words(second + 0x64, 4), (std::vector<uint32_t>{100, static_cast<uint32_t>(-200), 300, 1}));
    EXPECT_EQ(guest_words(kFirstRecord + 0x64, 4), std::vector<uint32_t>(4, 0));
}

TEST_F(VehicleRecordRoutinesTest, WideViewDoublesTheFirstTwoValuesOfFiveEntries) {
    const uint32_t block = 0x80140000;
    for (uint32_t i = 0; i < 18; ++i) qv::write_u16(rdram(), block + 0x78 + 2 * i, static_cast<uint16_t>(0x4001 + i));
    const std::vector<uint8_t> before = guest_bytes(block + 0x70, 0x30);
    ctx()->set_u32(reg::gp, block);
    run(func_802A6F00);
    EXPECT_EQ(guest_bytes(block + 0x70, 0x30), before);

    gWideView.set(rdram(), 1);
    run(func_802A6F00);
    for (uint32_t entry = 0; entry < 5; ++entry) {
        const uint32_t at = block + 0x78 + 6 * entry;
        const uint16_t first = static_cast<uint16_t>(0x4001 + 3 * entry);
        EXPECT_EQ(qv::read_u16(rdram(), at), static_cast<uint16_t>(2 * first)) << entry;
        EXPECT_EQ(qv::read_u16(rdram(), at + 2), static_cast<uint16_t>(2 * (first + 1))) << entry;
        EXPECT_EQ(qv::read_u16(rdram(), at + 4), static_cast<uint16_t>(first + 2)) << entry;
    }
    EXPECT_EQ(qv::read_u16(rdram(), block + 0x78 + 30), 0x4001 + 15);  // past the fifth entry
}

using VehicleRecordRoutinesDeathTest = VehicleRecordRoutinesTest;

TEST_F(VehicleRecordRoutinesDeathTest, TheTableHasTwelveRecordsAndAnUpdateNeedsItsRecord) {
    for (uint32_t i = 0; i < 12; ++i) create(0x80120000, 0x80120800, i, 0);
    EXPECT_EQ(gVehicleRecordsEnd.get(rdram()), 0x803649D0u);
    EXPECT_EXIT(create(0x80120000, 0x80120800, 12, 0), testing::ExitedWithCode(71),
                fatal_line("vehicle_records_overflow", 0x803649D0));

    gVehicleRecordsEnd.set(rdram(), kFirstRecord + 2 * 0x74);
    qv::write_u32(rdram(), kFirstRecord + 2 * 0x74 + 0x5C, 13);  // beyond the end word
    ctx()->set_u32(reg::a1, 13);
    EXPECT_EXIT(run(func_802A133C), testing::ExitedWithCode(71), fatal_line("vehicle_record_missing", 13));

}

}  // namespace

}  // namespace level_vehicle_record_routines_test
