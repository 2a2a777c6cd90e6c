#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_data_builder.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::fatal_line;
using qv::test::LevelBytes;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kPlacements = 0x80210001;  // entries need no alignment
constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kModelSize = 0x220;
constexpr uint32_t kPlacedSize = kModelSize + 2 * 96;  // a model and its two part faces
constexpr uint32_t kFloorItemAddress = 0x00123450;

// A building model of two parts, laid out from its own start.
LevelBytes model_bytes(uint32_t parts) {
    LevelBytes m;
    m.u16({parts, 5}).u8({0x09, 0, 0, 0}).zeros(6);  // to +0x0E
    m.u16({0});                                      // +0x0E vertex mode
    m.u32({0x200, 0x210, 0, 0x80, 0xA0, 0xB0, 0xC4, 0xC4, 0xCC, 0x104, 0x13C, 0, 0x13C, 0x140, 0x140, 0x172});
    for (int v = 0; v < 3; ++v) m.s16({1, 2, 3}).zeros(6).u8({0x11, 0x22, 0x33, 0x44});  // 0x50: display vertices
    m.s16({-10, 0, -20, 30, 0, -20, -10, 0, 40, 30, 0, 40}).zeros(8);                    // 0x80: corners
    m.s16({-1, -2, 3, 4}).zeros(8);                                                      // 0xA0: rectangle
    m.face({1, 1, 1, 2, 2, 2, 3, 3, 3});                                                 // 0xB0: one triangle
    m.s16({1, 2, 3, 0});                                                                 // 0xC4: one point
    for (int b = 0; b < 2; ++b) {                                                        // 0xCC: one box of each kind
        m.u32({1, 2, 3}).zeros(0x28 - 12).u32({4}).zeros(5).u8({2}).zeros(56 - 0x32);
    }
    m.s16({5, -7});  // 0x13C: heights
    // 0x140: two part faces; the second is revealed by part 4.
    m.face({0, 0, 0, 1, 0, 0, 0, 0, 1}, 0x0123).u8({0xA1, 0xA2, 0xA3, 0, 0xA5});
    m.face({0, 0, 0, 0, 1, 0, 1, 0, 0}, 0x0456).u8({0xB1, 0xB2, 0xB3, 4, 0xB5});
    m.zeros(0x200 - m.size()).zeros(0x20);
    return m;
}

struct PlacementEntry {
    uint32_t x, y, z, model, target, count, vertex_mode, word;
};

class BuildingPlacementTest : public qv::test::GuestTest {
protected:
    BuildingPlacementTest() {
        gHeapTop.set(rdram(), kHeap);
        gCurrentLevel.set(rdram(), 7);
        // Grid A: 10 cells a row of 64 x 50 world units.
        qv::write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellX, 64 * 32);
        qv::write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellZ, 50 * 32);
        qv::write_u16(rdram(), GridInfo::at(0) + GridInfo::kWidth, 10);
        qv::write_u8(rdram(), 0x8030631F + 2, 0x77);  // the class table
        calls.on("func_802A2BB0");
        calls.on("func_802A2A98").effect([this](uint8_t* r, GuestCpuContext* c) {
            const uint32_t model = gHeapTop.get(r);
            qv::copy_to_guest(r, model, model_bytes(parts).bytes());
            gHeapTop.set(r, model + kModelSize);
            c->set_u32(reg::s0, model);
            calls.note(call_line("model", {c->u32(reg::t3), model}));
        });
        calls.on("func_802A08E4").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("range", {c->u32(reg::s0), c->u32(reg::s1)}));
        });
        calls.on("func_802A2608").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("items", {c->u32(reg::t4)}));
        });
        calls.on("func_802A0CFC").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("item", {c->u32(reg::t6)}));
            c->set_u32(reg::s0, kFloorItemAddress);
        });
        calls.on("func_802CE6F8", 3).returns(0x555);
        ctx()->set_u32(reg::t0, kBlock);
    }

    void place(const std::vector<PlacementEntry>& entries) {
        LevelBytes list;
        for (const PlacementEntry& e : entries) {
            list.u16({e.x, e.y, e.z, e.model}).u8({e.target, e.count}).u16({e.vertex_mode, e.word});
        }
        seed_words(kBlock + 0x5C, {kPlacements - kBlock, kPlacements - kBlock + list.size()});
        seed_bytes(kPlacements, list.bytes());
        calls.clear();
        const GuestCpuContext before = *ctx();
        func_802A1D54(rdram(), ctx());
        EXPECT_EQ(qv::changed_registers(before, *ctx()).gpr_mask(), 0u);
    }
    static uint32_t model(uint32_t n) { return kHeap + n * kPlacedSize; }
    uint32_t word(uint32_t address) { return qv::read_u32(rdram(), address); }
    int16_t half(uint32_t address) { return qv::read_s16(rdram(), address); }
    uint8_t byte(uint32_t address) { return qv::read_u8(rdram(), address); }

    CallRecorder calls;
    uint32_t parts = 2;
};

const PlacementEntry kPlain{100, 7, 200, 5, 1, 3, 0, 0x1234};

TEST_F(BuildingPlacementTest, EachPlacementLoadsMovesAndRecordsItsModel) {
    place({kPlain, {0xFFFF, 0, 0, 0xBA, 0, 2, 1, 0}});
    const uint32_t first = model(0), second = model(1);
    const Lines golden = {"func_802A2BB0()",
                          "func_802A2A98()",
                          call_line("model", {5, first}),
                          "func_802A08E4()",
                          call_line("range", {first + 0x200, first + 0x210}),
                          "func_802A2608()",
                          call_line("items", {first}),
                          "func_802A2A98()",
                          call_line("model", {0xBA, second}),
                          "func_802A08E4()",
                          call_line("range", {second + 0x200, second + 0x210}),
                          "func_802A2608()",
                          call_line("items", {second}),
                          "func_802A0CFC()",
                          call_line("item", {0xF81}),
                          call_line("func_802CE6F8", {0x1FFFE0, 0, 0})};
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(word(0x803F7654), BuildingRecord::at(2));
    EXPECT_EQ(byte(0x8036EB93), 5);  // target counts 3 + 2
    EXPECT_EQ(byte(first + 6), 3);

    // The geometry moved by (100, 7, 200); s16 additions wrap.
    EXPECT_EQ(half(first + 0x13C), 12);
    EXPECT_EQ(half(first + 0x13E), 0);
    EXPECT_EQ((std::vector<int16_t>{half(first + 0xA0), half(first + 0xA2), half(first + 0xA4), half(first + 0xA6)}),
              (std::vector<int16_t>{99, 198, 103, 204}));
    EXPECT_EQ((std::vector<int16_t>{half(first + 0xB0), half(first + 0xB2), half(first + 0xB4), half(first + 0xC0)}),
              (std::vector<int16_t>{101, 8, 201, 203}));
    EXPECT_EQ((std::vector<int16_t>{half(first + 0x50), half(first + 0x52), half(first + 0x54)}),
              (std::vector<int16_t>{101, 9, 203}));
    EXPECT_EQ((std::vector<int16_t>{half(first + 0xC4), half(first + 0xC6), half(first + 0xC8)}),
              (std::vector<int16_t>{101, 9, 203}));
    EXPECT_EQ(guest_words(first + 0xCC, 3), (std::vector<uint32_t>{101u << 16, 9u << 16, 203u << 16}));
    EXPECT_EQ(word(first + 0xCC + 0x28), 11u << 16);
    EXPECT_EQ(byte(first + 0xCC + 0x31), 0x77);  // the class through the table
    EXPECT_EQ(byte(first + 0x104 + 0x31), 0x77);
    // The second model keeps its display vertices (vertex mode 1); 0xFFFF is 65535.
    EXPECT_EQ(half(second + 0x50), 1);
    EXPECT_EQ(half(second + 0x80), static_cast<int16_t>(0xFFFF - 10));

    const uint32_t record = BuildingRecord::at(0);
    EXPECT_EQ(guest_words(record, 4), (std::vector<uint32_t>{first, first + kModelSize, second, 160}));
    EXPECT_EQ(guest_words(record + 0x10, 6), (std::vector<uint32_t>{3200, 224, 6400, 3200, 224, 6400}));
    EXPECT_EQ(guest_words(record + 0x28, 7), (std::vector<uint32_t>{3520, 6720, 5, 0x1234, 0, 0, 0}));
    EXPECT_EQ(guest_bytes(record + 0xE8, 6), (std::vector<uint8_t>{41, 2, 0, 1, 0, 0}));
    EXPECT_EQ(word(BuildingRecord::at(1) + 0x10), 65535u * 32);
    EXPECT_EQ(byte(BuildingRecord::at(1) + 0xE8), 0xFF & (0 * 10 + 65535 / 64));
    EXPECT_EQ(word(BuildingRecord::at(1) + 0x44), 0x555u);
    EXPECT_EQ(word(0x80365330), kFloorItemAddress);
    EXPECT_EQ(gHeapTop.get(rdram()), model(2));
}

TEST_F(BuildingPlacementTest, PartFacesTakeTheirItemBytes) {
    place({kPlain});
    const uint32_t face = kHeap + kModelSize;
    // +0x4F the placement's word, +0x50 0x54, +0x51 active, +0x52 item +0x15,
    // +0x55 item +0x18, +0x56 item +0x14, +0x57 item +0x17, +0x58 item +0x16.
    EXPECT_EQ(guest_bytes(face + 0x4C, 14),
              (std::vector<uint8_t>{0x01, 0x23, 1, 0x34, 0x54, 1, 0, 0xA2, 0, 0xA5, 0xA1, 0, 0xA3, 0}));
    EXPECT_EQ(guest_bytes(face + 96 + 0x51, 8), (std::vector<uint8_t>{0, 0, 0xB2, 0, 0xB5, 0xB1, 4, 0xB3}));
    // Face points moved with the model: (100, 7, 200) x 8.
    EXPECT_EQ(guest_words(face + 0x28, 3), (std::vector<uint32_t>{800, 56, 1600}));
}

TEST_F(BuildingPlacementTest, Model36OnLevel49IsOfClass2) {
    struct Case {
        int32_t level;
        uint32_t model;
        uint8_t expected;
    };
    for (const Case& c : {Case{49, 36, 2}, Case{48, 36, 9}, Case{49, 35, 9}}) {
        gHeapTop.set(rdram(), kHeap);
        gCurrentLevel.set(rdram(), c.level);
        place({{1, 1, 1, c.model, 0, 0, 0, 0}});
        EXPECT_EQ(byte(model(0) + 4), c.expected) << c.level << " " << c.model;
    }
}

TEST_F(BuildingPlacementTest, OnlyATargetPlacedForNextState0x800IsTintedRed) {
    struct Case {
        GameState next;
        uint32_t target;
        std::vector<uint8_t> colour;
    };
    const Case cases[] = {{{0, 0x800}, 1, {0xFF, 0, 0, 0x44}},
                          {{0, 0x800}, 0, {0x11, 0x22, 0x33, 0x44}},
                          {{0, 0x400}, 1, {0x11, 0x22, 0x33, 0x44}},
                          {{0x800, 0}, 1, {0x11, 0x22, 0x33, 0x44}}};
    for (const Case& c : cases) {
        gHeapTop.set(rdram(), kHeap);
        gGameStatePending.set(rdram(), c.next);
        place({{1, 1, 1, 5, c.target, 0, 0, 0}});
        for (uint32_t v = 0; v < 3; ++v) EXPECT_EQ(guest_bytes(model(0) + 0x50 + 16 * v + 12, 4), c.colour);
    }
}

TEST_F(BuildingPlacementTest, TargetsFillTheLevelsTableInPlacementOrder) {
    gCurrentLevel.set(rdram(), 3);
    place({{1, 1, 1, 5, 1, 0, 0, 0}, {1, 1, 1, 5, 0, 0, 0, 0}, {1, 1, 1, 5, 2, 0, 0, 0}});
    EXPECT_EQ(gTargetTable.get(rdram()), 0x802D331Cu);
    EXPECT_EQ(gTargetTableCursor.get(rdram()), 0x802D331Cu + 4 + 2 * 24);
    EXPECT_EQ(word(0x802D331C + 4), BuildingRecord::at(0));
    EXPECT_EQ(word(0x802D331C + 4 + 24), BuildingRecord::at(2));

    // A level without a table registers none and leaves the data alone.
    gCurrentLevel.set(rdram(), 6);
    gHeapTop.set(rdram(), kHeap);
    place({{1, 1, 1, 5, 1, 0, 0, 0}});
    EXPECT_EQ(gTargetTable.get(rdram()), 0u);
    EXPECT_EQ(gTargetTableCursor.get(rdram()), 0u);
    EXPECT_EQ(byte(BuildingRecord::at(0) + 0xEB), 1);
}

TEST_F(BuildingPlacementTest, TheLevelTablesAndModel56) {
    const std::pair<int32_t, uint32_t> tables[] = {
        {0, 0x802D30D0},  {1, 0x802D3194},  {2, 0x802D32A0},  {3, 0x802D331C},  {4, 0x802D33C8},  {5, 0x802D3444},
        {9, 0x802D3538},  {10, 0x802D3614}, {12, 0x802D36C0}, {13, 0x802D3784}, {14, 0x802D3890}, {15, 0x802D393C},
        {16, 0x802D3A00}, {17, 0x802D3A4C}, {18, 0x802D3BA0}, {26, 0x802D3BD4}, {29, 0x802D3CE0}, {33, 0x802D3DD4},
        {57, 0x802D3EB0}, {58, 0x802D3F74}, {6, 0},           {49, 0},          {59, 0}};
    for (const auto& [level, table] : tables) {
        gCurrentLevel.set(rdram(), level);
        func_802A1EC8(rdram(), ctx());
        EXPECT_EQ(gTargetTable.get(rdram()), table) << level;
        EXPECT_EQ(gTargetTableCursor.get(rdram()), table == 0 ? 0 : table + 4) << level;
    }
    gCurrentLevel.set(rdram(), 7);
    place({{0x8001, 2, 3, 56, 0, 0, 0, 0}});
    EXPECT_EQ(guest_bytes(0x803F767C, 6), (std::vector<uint8_t>{0x80, 0x01, 0, 2, 0, 3}));
}

TEST_F(BuildingPlacementTest, OneModelPlacedTwiceIsTwoMovedCopies) {
    place({{10, 0, 0, 5, 0, 0, 0, 0}, {20, 0, 0, 5, 0, 0, 0, 0}});
    EXPECT_EQ(word(BuildingRecord::at(0)), model(0));
    EXPECT_EQ(word(BuildingRecord::at(1)), model(1));
    EXPECT_EQ(half(model(0) + 0x80), 0);   // -10 + 10
    EXPECT_EQ(half(model(1) + 0x80), 10);  // -10 + 20
}

using BuildingPlacementDeathTest = BuildingPlacementTest;

TEST_F(BuildingPlacementDeathTest, AZeroCellSizeTrapsAndTablesHaveTheirRoom) {
    qv::write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellZ, 0);
    EXPECT_EXIT(place({kPlain}), testing::ExitedWithCode(71), fatal_line("mips_break", 0x802A21AC));
    qv::write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellZ, 50 * 32);
    qv::write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellX, 31);  // less than one unit
    EXPECT_EXIT(place({kPlain}), testing::ExitedWithCode(71), fatal_line("mips_break", 0x802A21AC));
    qv::write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellX, 64 * 32);

    parts = 17;
    EXPECT_EXIT(place({kPlain}), testing::ExitedWithCode(71), fatal_line("building_parts_overflow", model(0)));
    parts = 0;
    std::vector<PlacementEntry> many(56, PlacementEntry{1, 1, 1, 5, 0, 0, 0, 0});
    gHeapTop.set(rdram(), 0x80080000);
    EXPECT_EXIT(place(many), testing::ExitedWithCode(71), fatal_line("building_records_overflow", 0x803F7654));
}

}  // namespace
