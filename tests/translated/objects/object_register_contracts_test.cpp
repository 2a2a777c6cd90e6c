// The register contracts of the level object routines that take their inputs
// in registers of their own: one row per routine, each preserving every
// register it does not return.
#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::RegisterContract;

const RegisterContract kObjectContracts[] = {
    // The culling box of pickup 1 around t4, t5, t6.
    {"func_802CEE14", 0x802CEE14, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         gPickupCount.set(rdram, 1);
         ctx->set_s32(reg::t4, 100);
         ctx->set_s32(reg::t5, -20);
         ctx->set_s32(reg::t6, 300);
     }},
    // The 24 pick-up effects and the sound for the record in t1.
    {"func_802CF3E0", 0x802CF3E0, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_s32(rdram, PickupRecord::at(0) + PickupRecord::kX, 3200);
         write_s32(rdram, PickupRecord::at(0) + PickupRecord::kY, 64);
         write_s32(rdram, PickupRecord::at(0) + PickupRecord::kZ, -640);
         ctx->set_u32(reg::t1, PickupRecord::at(0));
     }, {}, {"func_802A5E60", "func_802C049C", "func_802C04F0", "func_80260650"}},
};

class ObjectRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {};

TEST_P(ObjectRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(LevelObjects, ObjectRegisterContract, ::testing::ValuesIn(kObjectContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
