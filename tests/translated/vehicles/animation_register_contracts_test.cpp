// The register contracts of the animation channel accessors, the advance
// and the support-list walks: one row per routine.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/vehicle_registers.h"

namespace qv {
namespace {

using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kBlock = 0x80400000;
constexpr uint32_t kKey = 0x80410000;

Rs gprs(std::initializer_list<int> numbers) { return Rs::gprs(numbers); }

const Rs kStateRead = gprs({reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1}) | Rs::fprs({0});
const Rs kEveryGprButRa = gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1,
                                reg::t2, reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::s0, reg::s1, reg::s2,
                                reg::s3, reg::s4, reg::s5, reg::s6, reg::s7, reg::t8, reg::t9, reg::fp}) |
                          Rs::fpr_range(0, 31);

void indexed(uint8_t* rdram, GuestCpuContext* ctx) {
    ctx->set_u32(reg::v0, 3);
    ctx->set_u32(reg::v1, 2);
    ctx->set_u32(reg::a0, kBlock);
    ctx->set_f32(0, 0.5f);
    write_u8(rdram, AnimChannel::in_block(kBlock, 3) + AnimChannel::kRunning, 1);
}

void indexed_in_v1(uint8_t* rdram, GuestCpuContext* ctx) {
    indexed(rdram, ctx);
    ctx->set_u32(reg::v1, kBlock);
}

void keyed(uint8_t* rdram, GuestCpuContext* ctx) {
    write_u32(rdram, AnimChannel::kKeyedTable, 0x80420000);
    write_u32(rdram, AnimChannel::kKeyedTable + AnimChannel::kSize, kKey);
    write_u8(rdram, AnimChannel::kKeyedTable + AnimChannel::kSize + AnimChannel::kRunning, 1);
    write_u32(rdram, AnimChannel::kKeyedTable + 2 * AnimChannel::kSize, 0xFFFFFFFF);
    ctx->set_u32(reg::v0, kKey);
    ctx->set_u32(reg::v1, 2);
    ctx->set_f32(0, 0.5f);
}

void advance(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t c = AnimChannel::in_block(kBlock, 0);
    write_u8(rdram, c + AnimChannel::kRunning, 1);
    write_u8(rdram, c + AnimChannel::kSpeed, 8);
    ctx->set_u32(reg::t0, c);
    ctx->set_f32(30, 0.75f);
    ctx->set_f32(6, 0.0625f);
    ctx->set_u32(reg::t6, 5);
    ctx->set_u32(reg::t2, 1);
}

// Riders 3 on 2 and 4 on 3, so the walks call hooks and recurse.
void riders(uint8_t* rdram, GuestCpuContext* ctx) {
    fill_guest(rdram, gSupportList.address, 0xFF, SupportLink::kEntries * SupportLink::kSize);
    write_u32(rdram, gSupportList.at(0), 0x03020202);
    write_u32(rdram, gSupportList.at(1), 0x04030300);
    ctx->set_u32(reg::a0, 2);
    ctx->set_u32(reg::s2, 2);
    ctx->set_u32(reg::a3, 2);
    ctx->set_u32(reg::t4, 4);
    ctx->set_u32(reg::t8, 3);
}

const std::vector<const char*> kHooks = {"func_802B30F4", "func_802B4818", "func_802B3180", "func_802B48A4"};
const Rs kAttachKeeps =
    gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::t8, reg::t9}) |
    Rs::fpr_range(0, 19);

const RegisterContract kContracts[] = {
    {"func_802A0290", 0x802A0290, {}, indexed},
    {"func_802A02E4", 0x802A02E4, {}, indexed_in_v1},
    {"func_802A0320", 0x802A0320, Rs::fprs({0}), indexed_in_v1},
    {"func_802A0360", 0x802A0360, {}, indexed},
    {"func_802A039C", 0x802A039C, {}, indexed},
    {"func_802A03D4", 0x802A03D4, {}, indexed},
    {"func_802A040C", 0x802A040C, {}, indexed},
    {"func_802A0444", 0x802A0444, {}, indexed},
    {"func_802A0480", 0x802A0480, {}, indexed},
    {"func_802A04BC", 0x802A04BC, kStateRead, indexed_in_v1},
    {"func_802A0508", 0x802A0508, {}, keyed},
    {"func_802A0540", 0x802A0540, {}, keyed},
    {"func_802A0570", 0x802A0570, Rs::fprs({0}), keyed},
    {"func_802A05A4", 0x802A05A4, {}, keyed},
    {"func_802A05D0", 0x802A05D0, {}, keyed},
    {"func_802A05F8", 0x802A05F8, {}, keyed},
    {"func_802A0620", 0x802A0620, {}, keyed},
    {"func_802A0648", 0x802A0648, {}, keyed},
    {"func_802A0674", 0x802A0674, kStateRead, keyed},
    {"func_802A06B4", 0x802A06B4, gprs({reg::v0}), keyed},
    {"func_8029F1BC", 0x8029F1BC, gprs({reg::t2}) | Rs::fprs({30}), advance},

    // Support-list walks.
    {"func_802AB3C0", 0x802AB3C0, gprs({reg::v0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         riders(rdram, ctx);
         ctx->set_u32(reg::a0, 3);
     }},
    {"func_802AB41C", 0x802AB41C, gprs({reg::a2}), riders},
    {"func_802AB478", 0x802AB478, {}, riders, vehicles::kStandardChanges, kHooks},
    {"func_802AB50C", 0x802AB50C, {}, riders, kAttachKeeps, kHooks},
    {"func_802AB670", 0x802AB670, {}, riders, vehicles::kStandardChanges, kHooks},
    {"func_802AB714", 0x802AB714, {}, riders, kAttachKeeps | gprs({reg::a2}), kHooks},
    {"func_802AB878", 0x802AB878, gprs({reg::v0, reg::t0}), riders},
    {"func_802AB8D8", 0x802AB8D8, gprs({reg::t0}), riders},
    {"func_802AB9A4",
     0x802AB9A4,
     gprs({reg::t0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u16(rdram, 0x80400800, 1000);
         ctx->set_u32(reg::a2, 0x80400800);
     },
     kEveryGprButRa,
     {"func_802AAE54", "func_802A94A4"}},
    {"func_802ABB1C", 0x802ABB1C, gprs({reg::s6}),
     [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_s32(reg::t7, 0);
         ctx->set_s32(reg::s0, 0);
         ctx->set_s32(reg::t3, 0);
         ctx->set_s32(reg::t4, 100);
         ctx->set_s32(reg::t5, 100);
         ctx->set_s32(reg::t6, 0);
     },
     Rs::fpr_range(0, 19)},
};

class AnimationRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    AnimationRegisterContract() { test::code_segment::seed_arcsin_tables(rdram()); }
};

TEST_P(AnimationRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(AnimationChannelsAndWalks, AnimationRegisterContract, ::testing::ValuesIn(kContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
