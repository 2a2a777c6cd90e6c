// What every module entry of types 0 and 1 keeps, and their snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/module_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kSnapshot = 0x80470002;  // not word-aligned

class ModuleEntriesTest : public test::ModuleTest {
protected:
    ModuleEntriesTest() {
        for (uint8_t type : {0, 1}) write_u32(rdram(), VehicleInstance::of_type(type)->model, kModel);
        write_s8(rdram(), 0x80305CB1, -1);
        // The shared routines may leave any register changed.
        for (const char* name : {"func_802A8768", "func_802A9A60", "func_8029E558", "func_802ABD54", "func_8029C454"}) {
            calls_.on(name).effect([](uint8_t*, GuestCpuContext* c) {
                for (int r = 1; r < 32; ++r) {
                    if (r != reg::sp) c->gpr[r] = 0x5A5A5A5A00000000ull | static_cast<uint64_t>(r);
                }
            });
        }
    }
};

struct Entry {
    const char* name;
    GuestFunction* function;
    bool init;
};

class EntryContract : public ModuleEntriesTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(EntryContract, KeepsGpAndTheSavedRegisters) {
    const Entry& entry = GetParam();
    for (int r = 1; r < 32; ++r) {
        if (r != reg::sp) ctx()->gpr[r] = 0x0123456700000000ull + static_cast<uint64_t>(r) * 0x0101;
    }
    ctx()->set_u32(reg::a0, kSnapshot);
    ctx()->set_u32(reg::s2, kModel);
    const GuestCpuContext before = *ctx();
    entry.function(rdram(), ctx());
    std::vector<int> kept = {reg::gp, reg::sp, reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6, reg::s7,
                             reg::fp, reg::ra};
    if (entry.init) kept.insert(kept.end(), {reg::t0, reg::t1, reg::t2, reg::t3, reg::t4, reg::t5});
    for (int r : kept) EXPECT_EQ(ctx()->gpr[r], before.gpr[r]) << entry.name << " r" << r;
}

INSTANTIATE_TEST_SUITE_P(
    TypesZeroAndOne, EntryContract,
    ::testing::Values(Entry{"init0", func_802AE370, true}, Entry{"boardhook0", func_802AE860, false},
                      Entry{"getout0", func_802AE888, false}, Entry{"spottest0", func_802AEC3C, false},
                      Entry{"update0", func_802AEEC8, false},
                      Entry{"draw0", func_802AFA64, false}, Entry{"save0", func_802AFBFC, false},
                      Entry{"restore0", func_802AFC28, false}, Entry{"init1", func_802AFC60, true},
                      Entry{"enter1", func_802AFFD4, false}, Entry{"exitcheck1", func_802B01DC, false},
                      Entry{"exit1", func_802B0254, false}, Entry{"parked1", func_802B02A0, false},
                      Entry{"driven1", func_802B03F4, false}, Entry{"draw1", func_802B0B3C, false},
                      Entry{"save1", func_802B0D44, false}, Entry{"restore1", func_802B0D70, false}),
    [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

TEST_F(ModuleEntriesTest, SnapshotsOfTypesZeroAndOneHold178BytesWithABigEndianPosition) {
    struct Case {
        uint8_t type;
        GuestFunction* save;
        GuestFunction* restore;
    };
    for (const Case& c : {Case{0, func_802AFBFC, func_802AFC28}, Case{1, func_802B0D44, func_802B0D70}}) {
        const VehicleInstance::Layout layout = *VehicleInstance::of_type(c.type);
        for (uint32_t i = 0; i < VehicleMotion::kSize; ++i) write_u8(rdram(), layout.motion + i, static_cast<uint8_t>(i + c.type));
        seed_words(layout.position, {0x01020304, 0xFFFFFFFE, 0x7F000001});
        ctx()->set_u32(reg::a0, kSnapshot);
        c.save(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), 178u);
        EXPECT_EQ(guest_bytes(kSnapshot + 166, 12),
                  (std::vector<uint8_t>{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F, 0, 0, 1}));
        EXPECT_EQ(guest_bytes(kSnapshot, 166), guest_bytes(layout.motion, 166));

        for (uint32_t i = 0; i < VehicleMotion::kSize; ++i) write_u8(rdram(), layout.motion + i, 0);
        seed_words(layout.position, {0, 0, 0});
        ctx()->set_u32(reg::a0, kSnapshot);
        c.restore(rdram(), ctx());
        EXPECT_EQ(guest_words(layout.position, 3), (std::vector<uint32_t>{0x01020304, 0xFFFFFFFE, 0x7F000001}));
        EXPECT_EQ(read_u8(rdram(), layout.motion + 165), static_cast<uint8_t>(165 + c.type));
    }
}

}  // namespace
}  // namespace qv
