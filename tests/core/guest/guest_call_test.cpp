#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class GuestCallTest : public test::GuestTest {};

TEST_F(GuestCallTest, IntegersFillArgumentRegistersThenTheStack) {
    set_guest_args(rdram(), ctx(), 1u, -2, 3u, 4u, 5u, 0x80001234u);
    EXPECT_EQ(ctx()->gpr[reg::a0], 1u);
    EXPECT_EQ(ctx()->gpr[reg::a1], 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(ctx()->u32(reg::a3), 4u);
    EXPECT_EQ(read_u32(rdram(), stack_arg_address(4)), 5u);
    EXPECT_EQ(read_u32(rdram(), stack_arg_address(5)), 0x80001234u);
    EXPECT_EQ(guest_arg_u32(rdram(), ctx(), 5), 0x80001234u);
    EXPECT_EQ(guest_arg_u32(rdram(), ctx(), 2), 3u);
}

TEST_F(GuestCallTest, LeadingFloatsGoToF12AndF14AndLaterOnesTravelAsBits) {
    set_guest_args(rdram(), ctx(), 1.5f, 2.5f);
    EXPECT_EQ(ctx()->f32(12), 1.5f);
    EXPECT_EQ(ctx()->f32(14), 2.5f);

    set_guest_args(rdram(), ctx(), 0x80001000u, 1.0f, 2.0f);
    EXPECT_EQ(ctx()->u32(reg::a1), 0x3F800000u);
    EXPECT_EQ(ctx()->u32(reg::a2), 0x40000000u);

    set_guest_args(rdram(), ctx(), 2.0f, 7u);
    EXPECT_EQ(ctx()->f32(12), 2.0f);
    EXPECT_EQ(ctx()->u32(reg::a1), 7u);
}

TEST_F(GuestCallTest, SixtyFourBitValuesTakeAnAlignedPairHighWordFirst) {
    set_guest_args(rdram(), ctx(), 1u, 0x1122334455667788ull);
    EXPECT_EQ(ctx()->u32(reg::a2), 0x11223344u);
    EXPECT_EQ(ctx()->u32(reg::a3), 0x55667788u);
    set_guest_args(rdram(), ctx(), 1u, 2u, 3u, -1.0);
    EXPECT_EQ(read_u32(rdram(), stack_arg_address(4)), 0xBFF00000u);
    EXPECT_EQ(read_u32(rdram(), stack_arg_address(5)), 0u);
    set_guest_args(rdram(), ctx(), 0.5, 0.25);
    EXPECT_EQ(ctx()->f64(12), 0.5);
    EXPECT_EQ(ctx()->f64(14), 0.25);
}

TEST_F(GuestCallTest, IndirectCallsPassTheContextThrough) {
    uint32_t seen = 0;
    GuestFake fake("guest_empty_function", [&](uint8_t*, GuestCpuContext* c) {
        seen = c->u32(reg::a0);
        return_s32(c, -4);
    });
    call_guest_indirect(rdram(), ctx(), 0x802DC330, 0xABCDu);
    EXPECT_EQ(seen, 0xABCDu);
    EXPECT_EQ(result_s32(ctx()), -4);
    EXPECT_EQ(result_u32(ctx()), 0xFFFFFFFCu);
}

TEST_F(GuestCallTest, KeepRegistersRestoresAllButTheNamedResults) {
    for (int r = 1; r < 32; ++r) ctx()->set_u32(r, 0x100 + r);
    for (int f = 0; f < 32; ++f) ctx()->set_f32_bits(f, 0x200 + f);
    const GuestCpuContext before = *ctx();
    const RegisterSet results = RegisterSet::gprs({reg::fp}) | RegisterSet::fprs({0});
    {
        KeepRegisters keep(ctx(), results);
        for (int r = 1; r < 32; ++r) ctx()->set_u32(r, 0xDEAD);
        for (int f = 0; f < 32; ++f) ctx()->set_f32_bits(f, 0xBEEF);
        ctx()->fpr[3] = 0x0123456789ABCDEFull;  // an odd slot, which holds no single
    }
    EXPECT_EQ(changed_registers(before, *ctx()), results);
    EXPECT_EQ(ctx()->fpr[3], 0x0123456789ABCDEFull);  // left as the routine left it
    EXPECT_EQ(ctx()->u32(reg::fp), 0xDEADu);
    EXPECT_EQ(ctx()->f32_bits(0), 0xBEEFu);
    EXPECT_EQ(ctx()->f32_bits(1), 0x201u);
    EXPECT_TRUE(RegisterSet::fpr_range(4, 16).has_fpr(9));
    EXPECT_FALSE(RegisterSet::fpr_range(4, 16).has_fpr(17));
}

// Sets that differ only at run time, and single registers that share a slot:
// each named single keeps the routine's value, its slot partner comes back.
TEST_F(GuestCallTest, KeepRegistersTakesEachSingleHalfOnItsOwn) {
    volatile int odd = 7;  // the sets are not known to the compiler
    const RegisterSet cases[] = {
        RegisterSet::fprs({odd}),
        RegisterSet::fprs({odd - 1}),
        RegisterSet::fpr_range(odd - 3, odd + 8) | RegisterSet::gprs({odd, 31}),
        RegisterSet(),
    };
    for (const RegisterSet& results : cases) {
        for (int r = 1; r < 32; ++r) ctx()->set_u32(r, 0x100 + r);
        for (int f = 0; f < 32; ++f) ctx()->set_f32_bits(f, 0x200 + f);
        const GuestCpuContext before = *ctx();
        {
            KeepRegisters keep(ctx(), results);
            for (int r = 1; r < 32; ++r) ctx()->set_u32(r, 0xD00 + r);
            for (int f = 0; f < 32; ++f) ctx()->set_f32_bits(f, 0xB00 + f);
        }
        EXPECT_EQ(changed_registers(before, *ctx()), results);
        for (int f = 0; f < 32; ++f) {
            EXPECT_EQ(ctx()->f32_bits(f), results.has_fpr(f) ? 0xB00u + f : 0x200u + f) << "f" << f;
        }
    }
}

TEST_F(GuestCallTest, StackFramesMoveSpAndHoldSavedRegisters) {
    const uint32_t sp = ctx()->u32(reg::sp);
    ctx()->gpr[reg::ra] = 0xFFFFFFFF80244A00ull;
    {
        GuestStackFrame frame(rdram(), ctx(), 0x18);
        EXPECT_EQ(ctx()->u32(reg::sp), sp - 0x18);
        EXPECT_EQ(frame.at(0x10), sp - 8);
        frame.save_register(reg::ra, 0x10);
        EXPECT_EQ(read_u32(rdram(), frame.at(0x10)), 0xFFFFFFFFu);
        EXPECT_EQ(read_u32(rdram(), frame.at(0x14)), 0x80244A00u);
        ctx()->gpr[reg::ra] = 0;
        frame.restore_register(reg::ra, 0x10);
    }
    EXPECT_EQ(ctx()->u32(reg::sp), sp);
    EXPECT_EQ(ctx()->gpr[reg::ra], 0xFFFFFFFF80244A00ull);
}

TEST_F(GuestCallTest, DisplayListCursorsAppendTwoWordCommands) {
    GfxCursor cursor(rdram(), 0x80100000);
    cursor.push(0xE7000000, 0);
    cursor.push(0x06000000, segmented_address(2, 0x48B0));
    EXPECT_EQ(cursor.address(), 0x80100010u);
    EXPECT_EQ(guest_words(0x80100000, 4), (std::vector<uint32_t>{0xE7000000, 0, 0x06000000, 0x020048B0}));
    EXPECT_EQ(physical_address(0x80100000), 0x00100000u);
}

}  // namespace
}  // namespace qv
