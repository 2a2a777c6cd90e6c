// What every entry and internal routine of the modules of types 6, 7 and 11,
// 17, 18 keeps: gp, the saved registers, and for the inits t0..t5 too, while
// the shared routines they call leave any register changed. The exit checks
// answer in v0, the turn rate in s3, the tool test in v0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/module_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

struct Entry {
    const char* name;
    GuestFunction* function;
    bool init;
};

class CarrierEntryContract : public test::ModuleTest, public ::testing::WithParamInterface<Entry> {
protected:
    CarrierEntryContract() {
        for (uint8_t type : {6, 7, 11, 17, 18}) write_u32(rdram(), VehicleInstance::of_type(type)->model, kModel);
        for (const char* name : {"func_802A8768", "func_802A92C8", "func_8029E558", "func_802ABD54", "func_8029C454",
                                 "func_802AABE4", "func_8029D040", "func_8029DC14", "func_802A785C", "func_802A75DC",
                                 "func_802A768C", "func_8029C5EC", "func_8029C6E4", "func_802AC0BC"}) {
            calls_.on(name).effect([](uint8_t*, GuestCpuContext* c) {
                for (int r = 1; r < 32; ++r) {
                    if (r != reg::sp) c->gpr[r] = 0x5A5A5A5A00000000ull | static_cast<uint64_t>(r);
                }
            });
        }
        gCurrentLevel.set(rdram(), 17);
        write_u8(rdram(), 0x803A7424, 1);  // a touch: the rebound path
    }
};

TEST_P(CarrierEntryContract, KeepsGpAndTheSavedRegisters) {
    const Entry& entry = GetParam();
    for (int r = 1; r < 32; ++r) {
        if (r != reg::sp) ctx()->gpr[r] = 0x0123456700000000ull + static_cast<uint64_t>(r) * 0x0101;
    }
    ctx()->set_u32(reg::s2, kModel);
    ctx()->set_u32(reg::gp, 0x803F8550);  // the rebound and the turn rate read the motion in gp
    const GuestCpuContext before = *ctx();
    entry.function(rdram(), ctx());
    std::vector<int> kept = {reg::gp, reg::sp, reg::s0, reg::s1, reg::s2, reg::s4, reg::s5, reg::s6, reg::s7,
                             reg::fp, reg::ra, reg::a0, reg::a1, reg::a2, reg::a3, reg::t6, reg::t7, reg::t8, reg::t9};
    if (std::string(entry.name) != "turnrate13") kept.push_back(reg::s3);
    if (entry.init) kept.insert(kept.end(), {reg::t0, reg::t1, reg::t2, reg::t3, reg::t4, reg::t5});
    for (int r : kept) EXPECT_EQ(ctx()->gpr[r], before.gpr[r]) << entry.name << " r" << r;
}

INSTANTIATE_TEST_SUITE_P(
    CarrierModules, CarrierEntryContract,
    ::testing::Values(Entry{"init6", func_802BAD80, true}, Entry{"enter6", func_802BB054, false},
                      Entry{"exitcheck6", func_802BB170, false}, Entry{"exit6", func_802BB1A0, false},
                      Entry{"triggers6", func_802BB230, false}, Entry{"driven6", func_802BB274, false},
                      Entry{"control6", func_802BB4C0, false}, Entry{"tooltest6", func_802BB868, false},
                      Entry{"draw6", func_802BB8B8, false}, Entry{"init7", func_802BBA60, true},
                      Entry{"enter7", func_802BBDC8, false}, Entry{"exitcheck7", func_802BBE10, false},
                      Entry{"exit7", func_802BBE2C, false}, Entry{"triggers7", func_802BBE74, false},
                      Entry{"driven7", func_802BBEB8, false}, Entry{"control7", func_802BC2C8, false},
                      Entry{"ground7", func_802BC578, false}, Entry{"draw7", func_802BC3D0, false},
                      Entry{"init13", func_802C80D0, true}, Entry{"init11", func_802C8150, true},
                      Entry{"init17", func_802C8470, true}, Entry{"init18", func_802C8790, true},
                      Entry{"enter13", func_802C8AB0, false}, Entry{"exit13", func_802C8B0C, false},
                      Entry{"driven13", func_802C8BB8, false}, Entry{"driven11", func_802C8C90, false},
                      Entry{"driven17", func_802C8FA8, false}, Entry{"driven18", func_802C92C0, false},
                      Entry{"rebound13", func_802C95D8, false}, Entry{"draw11", func_802C9624, false},
                      Entry{"draw17", func_802C97C0, false}, Entry{"draw18", func_802C995C, false},
                      Entry{"turnrate13", func_802C9AF8, false}),
    [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
