#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/vehicle_fixture.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

class EffectSpawnTest : public test::GuestTest {
protected:
    // The registers the asset-slot set-up sees.
    std::optional<GuestCpuContext> seen;
    GuestFake slot_setup{"func_802A6274", [this](uint8_t*, GuestCpuContext* ctx) {
                             seen = *ctx;
                             ctx->set_u32(reg::s0, 0xBAD);  // what the callee does to s0 is undone by the wrapper
                             ctx->set_u32(reg::v0, 0x600D);
                         }};
};

TEST_F(EffectSpawnTest, SpawnsHandTheSlotSetUpItsDescriptorStartAndMode) {
    seed_words(0x802C3FFC, {0x802C5000, 0x802C5100, 0x802C5200});
    struct Case {
        GuestFunction* routine;
        uint32_t effect;
        uint32_t descriptor, parameter, shift, mode;
    };
    const Case cases[] = {
        {func_802AC544, 2, 0x802C2A5C, 0x28488, 16, 0},
        {func_802AC61C, 2, 0x802C5200, 0x55, 11, 0},
        {func_802AC6FC, 1, 0x802C5100, 0x55, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.shift);
        for (int n = 16; n <= 23; ++n) ctx()->set_u32(n, 0x5E000000u + static_cast<uint32_t>(n));
        ctx()->set_u32(reg::fp, 0xF0F0);
        ctx()->set_u32(reg::ra, 0x80300000);
        ctx()->set_s32(reg::a0, 10);
        ctx()->set_s32(reg::a1, -20);
        ctx()->set_s32(reg::a2, 30);
        ctx()->set_u32(reg::a3, c.effect);
        write_u32(rdram(), stack_arg_address(4), 0x55);
        seen.reset();
        c.routine(rdram(), ctx());
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->u32(reg::t0), c.descriptor);
        EXPECT_EQ(seen->u32(reg::t1), c.parameter);
        EXPECT_EQ(seen->u32(reg::t2), 0u);
        EXPECT_EQ(seen->s32(reg::t3), 10 << c.shift);
        EXPECT_EQ(seen->s32(reg::t4), -20 * (1 << c.shift));
        EXPECT_EQ(seen->s32(reg::t5), 30 << c.shift);
        for (int r = reg::t6; r <= reg::s5; ++r) EXPECT_EQ(seen->u32(r), 0u) << r;
        EXPECT_EQ(seen->u32(reg::a3), c.mode);
        for (int n = 16; n <= 23; ++n) EXPECT_EQ(ctx()->u32(n), 0x5E000000u + static_cast<uint32_t>(n)) << n;
        EXPECT_EQ(ctx()->u32(reg::fp), 0xF0F0u);
        EXPECT_EQ(ctx()->u32(reg::ra), 0x80300000u);
        EXPECT_EQ(ctx()->u32(reg::v0), 0x600Du);  // the standard convention passes the callee's v0 on
    }
}

class SnapshotTest : public test::VehicleTest {};

TEST_F(SnapshotTest, RoundTripAtAnyAlignment) {
    std::vector<uint8_t> motion(VehicleMotion::kSize);
    for (uint32_t i = 0; i < motion.size(); ++i) motion[i] = static_cast<uint8_t>(0xA0 + 3 * i);
    const std::vector<uint32_t> position = {0x01020304, 0xFFFFFF80, 0x7FFF0001};
    for (uint32_t misalignment : {2u, 1u, 3u, 0u}) {
        SCOPED_TRACE(misalignment);
        const uint32_t snapshot = 0x80470000 + misalignment;
        seed_bytes(kMotion, motion);
        seed_words(kPosition, {position[0], position[1], position[2]});
        ctx()->set_u32(reg::a0, snapshot);
        ctx()->set_u32(reg::a1, kMotion);
        ctx()->set_u32(reg::a2, kPosition);
        func_802AC7DC(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), 178u);
        EXPECT_EQ(ctx()->u32(reg::a0), snapshot + 178);
        EXPECT_EQ(guest_bytes(snapshot, 166), motion);
        EXPECT_EQ(guest_bytes(snapshot + 166, 12), (std::vector<uint8_t>{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0x80, 0x7F,
                                                                         0xFF, 0, 1}));

        fill_guest(rdram(), kMotion, 0, VehicleMotion::kSize);
        seed_words(kPosition, {0, 0, 0});
        ctx()->set_u32(reg::a0, snapshot);
        func_802AC85C(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::a0), snapshot + 178);
        EXPECT_EQ(guest_bytes(kMotion, 166), motion);
        EXPECT_EQ(guest_words(kPosition, 3), position);
    }
}

}  // namespace
}  // namespace qv
