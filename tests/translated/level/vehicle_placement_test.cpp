#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_data_builder.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace level_vehicle_placement_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::fatal_line;
using qv::test::LevelBytes;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kList = 0x80210003;  // entries need no alignment
constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kSections = 0x80400000;  // the section fake's answer: kSections + 0x1000 x key
constexpr uint8_t kSelected = 7;

// The init entry of each vehicle type.
const char* const kInits[] = {"func_802AE370", "func_802AFC60", "func_802B0DA0", "func_802B29C0", "func_802B4100",
                              "func_802B5900", "func_802BAD80", "func_802BBA60", "func_802B7340", "func_802C5120",
                              "func_802C9B90", "func_802C80D0", nullptr,         "func_802CB720", "func_802CC920",
                              "func_802CF6A0", "func_802D07E0", "func_802C80D0", "func_802C80D0"};

struct Entry {
    uint32_t type;
    int32_t x, y, z, heading;
};

uint32_t section_of(uint32_t key) { return kSections + 0x1000 * key; }

class VehiclePlacementTest : public qv::test::GuestTest {
protected:
    VehiclePlacementTest() {
        gHeapTop.set(rdram(), kHeap);
        gCurrentLevel.set(rdram(), 12);
        gLevelKind.set(rdram(), 2);
        gSelectedVehicleType.set(rdram(), kSelected);
        gStartVehicleType.set(rdram(), 0xEE);
        calls.on("func_802A396C").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("section", {c->u32(reg::t3)}));
            c->set_u32(reg::s2, section_of(c->u32(reg::t3)));
        });
        calls.on("func_802A32CC").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("rider", {c->u32(reg::t3)}));
            c->set_u32(reg::s2, section_of(c->u32(reg::t3)));
        });
        for (const char* init : kInits) {
            if (init == nullptr) continue;
            calls.on(init).effect([this](uint8_t*, GuestCpuContext* c) {
                calls.note(call_line("vehicle", {c->u32(reg::t3), c->u32(reg::t7), c->u32(reg::s3), c->u32(reg::s0),
                                                 c->u32(reg::s1), c->u32(reg::s2), c->u32(reg::t0), c->u32(reg::t1)}));
            });
        }
        calls.on("func_802B9C50").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("object_b", {c->u32(reg::s1), c->u32(reg::t4), c->u32(reg::t5), c->u32(reg::t6),
                                              c->u32(reg::t7), c->u32(reg::s2), c->u32(reg::t0)}));
        });
        for (const char* init : {"func_802B8480", "func_802D2570"}) {
            calls.on(init).effect([this](uint8_t*, GuestCpuContext* c) {
                calls.note(call_line("object", {c->u32(reg::s2), c->u32(reg::t0)}));
            });
        }
        calls.on("func_80268EE8", 1);
        calls.on("func_80295AE0", 2);
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
        ctx()->set_u32(reg::t0, kBlock);
        seed_words(kBlock + 0x54, {0x100});  // the level object record
    }

    void list(const std::vector<Entry>& entries) {
        LevelBytes bytes;
        for (const Entry& e : entries) bytes.u8({e.type}).s16({e.x, e.y, e.z, e.heading});
        seed_words(kBlock + 0x50, {kList - kBlock, kList - kBlock + bytes.size()});
        seed_bytes(kList, bytes.bytes());
    }
    void level_objects(uint8_t flag) {
        seed_bytes(kBlock + 0x100, LevelBytes{}.u8({flag}).s16({-1, 2, -3, 4}).bytes());
    }
    // Runs a step and requires that it keeps every register.
    void run(GuestFunction* step) {
        calls.clear();
        const GuestCpuContext before = *ctx();
        step(rdram(), ctx());
        EXPECT_EQ(qv::changed_registers(before, *ctx()).gpr_mask(), 0u);
    }
    static std::string vehicle(uint32_t type, int32_t x, int32_t y, int32_t z, int32_t heading, uint32_t key,
                               uint32_t next) {
        return call_line(
            "vehicle", {type, static_cast<uint32_t>(32 * x), static_cast<uint32_t>(32 * y),
                        static_cast<uint32_t>(32 * z), static_cast<uint32_t>(heading), section_of(key), kBlock, next});
    }
    static Lines creation(uint32_t type, int32_t x, int32_t y, int32_t z, int32_t heading, uint32_t entry) {
        return {"func_802A396C()", call_line("section", {type}), std::string(kInits[type]) + "()",
                vehicle(type, x, y, z, heading, type, kList + 9 * (entry + 1))};
    }

    CallRecorder calls;
};

TEST_F(VehiclePlacementTest, EveryPlacementLoadsItsSectionAndCallsItsInit) {
    list({{0, 10, 20, 30, 5}, {3, -1, 2, -3, -100}, {16, 1000, -1000, 0, 0x7FF}});
    run(func_802A350C);
    Lines golden;
    for (const Lines& lines :
         {creation(0, 10, 20, 30, 5, 0), creation(3, -1, 2, -3, -100, 1), creation(16, 1000, -1000, 0, 0x7FF, 2)}) {
        golden.insert(golden.end(), lines.begin(), lines.end());
    }
    EXPECT_TRUE(same_calls(calls.lines(), golden));

    // Every type with a module reaches its own init.
    for (uint32_t type = 0; type <= 18; ++type) {
        if (type == 12) continue;
        list({{type, 0, 0, 0, 0}});
        gLevelKind.set(rdram(), 1);
        run(func_802A350C);
        EXPECT_TRUE(same_calls(calls.lines(), creation(type, 0, 0, 0, 0, 0))) << type;
    }
}

TEST_F(VehiclePlacementTest, TypeOneTakesTheSelectedTypeUnlessTheLevelKindIs1Or0x80) {
    for (uint32_t kind : {0u, 1u, 2u, 0x40u, 0x80u, 0x81u}) {
        gLevelKind.set(rdram(), kind);
        list({{1, 4, 5, 6, 7}});
        run(func_802A350C);
        const uint32_t type = kind == 1 || kind == 0x80 ? 1 : kSelected;
        Lines golden = {"func_802A396C()", call_line("section", {type}), std::string(kInits[type]) + "()",
                        vehicle(type, 4, 5, 6, 7, type, kList + 9)};
        EXPECT_TRUE(same_calls(calls.lines(), golden)) << kind;
    }
}

TEST_F(VehiclePlacementTest, SlowTypesSetTheSupportRefreshFlag) {
    struct Case {
        uint32_t type, kind, selected;
        uint8_t flag;
    };
    const Case cases[] = {{6, 2, 7, 1}, {7, 2, 7, 1},  {11, 2, 7, 1}, {17, 2, 7, 1}, {18, 2, 7, 1},
                          {5, 2, 7, 0}, {1, 2, 11, 1}, {1, 2, 18, 1}, {1, 1, 18, 0}, {1, 2, 5, 0}};
    for (const Case& c : cases) {
        gLevelKind.set(rdram(), c.kind);
        gSelectedVehicleType.set(rdram(), static_cast<uint8_t>(c.selected));
        gSupportRefreshOn.set(rdram(), 0xAA);
        gRiderUpdate.set(rdram(), 0xAA);
        list({{c.type, 0, 0, 0, 0}});
        run(func_802A350C);
        EXPECT_EQ(gSupportRefreshOn.get(rdram()), c.flag) << c.type << " " << c.selected;
        EXPECT_EQ(gRiderUpdate.get(rdram()), 0);
    }
}

TEST_F(VehiclePlacementTest, TheIntroStartCreatesOnlyItsOneType) {
    gGameStatePending.set(rdram(), {0, 2});
    gDword_8030D888.set(rdram(), 2);
    gByte_8036698C.set(rdram(), 3);
    list({{0, 0, 0, 0, 0}, {3, 1, 1, 1, 0}, {4, 2, 2, 2, 0}});
    run(func_802A350C);
    EXPECT_TRUE(same_calls(calls.lines(), creation(3, 1, 1, 1, 0, 1)));

    gDword_8030D888.set(rdram(), 1);
    run(func_802A350C);
    EXPECT_EQ(calls.lines().size(), 12u);
}

TEST_F(VehiclePlacementTest, TheStartVehicleStandsExactlyAtTheDriversEntry) {
    struct Case {
        std::vector<Entry> entries;
        uint32_t kind;
        uint8_t start;
    };
    const Case cases[] = {
        {{{0, 10, 20, 30, 0}, {3, 10, 20, 30, 0}}, 1, 3},
        {{{0, 10, 20, 30, 0}, {3, 10, 20, 30, 0}}, 2, kSelected},
        {{{0, 10, 20, 30, 0}, {3, 10, 20, 30, 0}}, 0x80, 3},
        {{{0, 10, 20, 30, 0}, {3, 11, 20, 30, 0}}, 1, 0xEE},
        {{{0, 10, 20, 30, 0}, {3, 10, 21, 30, 0}}, 1, 0xEE},
        {{{0, 10, 20, 30, 0}, {3, 10, 20, 29, 0}}, 1, 0xEE},
        {{{4, 10, 20, 30, 0}, {0, 10, 20, 30, 0}, {3, 10, 20, 30, 9}, {5, 1, 2, 3, 0}}, 1, 3},  // the last match wins
        {{{0, -5, 0, 0, 0}, {0, 7, 7, 7, 0}, {6, 7, 7, 7, 0}, {8, -5, 0, 0, 0}}, 1, 8},  // the first driver counts
        {{{3, 10, 20, 30, 0}, {4, 10, 20, 30, 0}}, 1, 0xEE},                             // no driver entry
    };
    for (const Case& c : cases) {
        gStartVehicleType.set(rdram(), 0xEE);
        gLevelKind.set(rdram(), c.kind);
        list(c.entries);
        run(func_802A3824);
        EXPECT_EQ(gStartVehicleType.get(rdram()), c.start) << &c - cases;
        EXPECT_TRUE(calls.lines().empty());
    }
}

TEST_F(VehiclePlacementTest, LevelObjectsAAndBNeedTheFlagAndCOnlyTheRoute) {
    for (uint32_t kind : {1u, 0x80u}) {
        gLevelKind.set(rdram(), kind);
        level_objects(0);
        run(func_802A303C);
        EXPECT_TRUE(calls.lines().empty());
        run(func_802A3134);
        EXPECT_TRUE(calls.lines().empty());
    }
    EXPECT_EQ(gTrackedObjectMode.get(rdram()), 0);
    EXPECT_EQ(gHasLevelObjectA.get(rdram()), 0);

    level_objects(5);
    gLevelKind.set(rdram(), 2);
    run(func_802A303C);
    EXPECT_TRUE(
        same_calls(calls.lines(), {"func_802A396C()", call_line("section", {255}), "func_802B9C50()",
                                   call_line("object_b", {5, static_cast<uint32_t>(-32), 64, static_cast<uint32_t>(-3),
                                                          128, section_of(255), kBlock})}));
    EXPECT_EQ(gTrackedObjectMode.get(rdram()), 1);
    run(func_802A3134);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A396C()", call_line("section", {254}), "func_802B8480()",
                                           call_line("object", {section_of(254), kBlock})}));
    EXPECT_EQ(gHasLevelObjectA.get(rdram()), 1);
    gHasLevelObjectA.set(rdram(), 0);
    gLevelKind.set(rdram(), 0x80);
    run(func_802A3134);
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(gHasLevelObjectA.get(rdram()), 0);

    // C asks only the route query, whatever the flag.
    for (uint8_t flag : {0, 5}) {
        level_objects(flag);
        calls.on("func_80268EE8", 1).returns(0);
        run(func_802A30DC);
        EXPECT_TRUE(same_calls(calls.lines(), {"func_80268EE8(0xC)"}));
        EXPECT_EQ(gFocusPointMode.get(rdram()), 0);
        calls.on("func_80268EE8", 1).returns(1);
        run(func_802A30DC);
        EXPECT_TRUE(same_calls(calls.lines(), {"func_80268EE8(0xC)", "func_802A396C()", call_line("section", {253}),
                                               "func_802D2570()", call_line("object", {section_of(253), kBlock})}));
        EXPECT_EQ(gFocusPointMode.get(rdram()), 1);
        gFocusPointMode.set(rdram(), 0);
    }
}

TEST_F(VehiclePlacementTest, TheRiderSectionCopiesItsWordsAndFillsIdentityMatrices) {
    run(func_802A3198);
    EXPECT_TRUE(calls.lines().empty());

    gByte_8039CA61.set(rdram(), 1);
    gByte_8039CA7E.set(rdram(), 4);
    const uint32_t section = section_of(4);
    seed_words(section + 0x14, {0x40, 0x80, 0, 0, 0x60, 0x70});
    seed_words(section + 0x80, {64 + 128, 64});
    seed_words(section + 0x88, {1, 2, 3, 4});
    qv::fill_guest(rdram(), kHeap, 0xCC, 0x100);
    run(func_802A3198);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A32CC()", call_line("rider", {4}),
                                           call_line("func_80295AE0", {section + 0x60, section + 0x70})}));
    EXPECT_EQ(guest_words(0x803BDAFC, 4), (std::vector<uint32_t>{section, kHeap, section + 0x40, section + 0x60}));
    EXPECT_EQ(guest_words(kHeap, 4), (std::vector<uint32_t>{1, 2, 3, 4}));
    for (uint32_t matrix = kHeap + 64; matrix < kHeap + 192; matrix += 64) {
        EXPECT_EQ(guest_words(matrix, 8), (std::vector<uint32_t>{0x10000, 0, 1, 0, 0, 0x10000, 0, 1})) << matrix;
        EXPECT_EQ(guest_words(matrix + 32, 8), std::vector<uint32_t>(8, 0));
    }
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 192);
    EXPECT_EQ(qv::read_u32(rdram(), kHeap + 192), 0xCCCCCCCCu);
}

TEST_F(VehiclePlacementTest, TheOverlayModelsVerticesMoveByTheModulesOffsets) {
    run(func_802A19F4);
    EXPECT_TRUE(calls.lines().empty());

    gByte_8039CAB7.set(rdram(), 1);
    seed_halves(0x8039CAB0, {1, static_cast<uint16_t>(-2), 0x7FFF});
    const uint32_t section = section_of(152);
    seed_words(section + 0x14, {0x40, 0x60, 0, 0, 0x90});
    seed_halves(section + 0x40, {10, 20, 30, 0xAAAA, 0, 0, 0, 0, static_cast<uint16_t>(-10), 0, 1, 0xBBBB});
    seed_halves(section + 0x60, {5, 5, 5});
    run(func_802A19F4);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A396C()", call_line("section", {152})}));
    EXPECT_EQ(guest_words(section + 0x40, 2), (std::vector<uint32_t>{0x000B0012, 0x801D0000 | 0xAAAA}));
    EXPECT_EQ(guest_words(section + 0x50, 2), (std::vector<uint32_t>{0xFFF7FFFE, 0x80000000 | 0xBBBB}));
    EXPECT_EQ(guest_words(section + 0x60, 1), (std::vector<uint32_t>{0x00050005}));
    EXPECT_EQ(qv::read_u32(rdram(), 0x8039CAC0), section + 0x40);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8039CABC), section + 0x90);
}

using VehiclePlacementDeathTest = VehiclePlacementTest;

TEST_F(VehiclePlacementDeathTest, ATypeWithoutAModuleTraps) {
    for (uint32_t type : {19u, 150u, 255u}) {
        list({{type, 0, 0, 0, 0}});
        EXPECT_EXIT(func_802A350C(rdram(), ctx()), testing::ExitedWithCode(71), fatal_line("mips_syscall", 0x802A350C))
            << type;
    }
}

}  // namespace

}  // namespace level_vehicle_placement_test
