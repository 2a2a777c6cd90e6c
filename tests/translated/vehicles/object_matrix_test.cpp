#include <gtest/gtest.h>

#include <array>

#include "tests/support/call_recorder.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv {
namespace {

using Matrix = std::array<int32_t, 16>;
constexpr int32_t kOne = 0x10000;
constexpr uint32_t kDestination = 0x80460000;

class ObjectMatrixTest : public test::GuestTest {
protected:
    Matrix result() {
        Matrix m;
        for (uint32_t k = 0; k < 16; ++k) {
            m[k] = static_cast<int32_t>(uint32_t{read_u16(rdram(), kDestination + 2 * k)} << 16 |
                                        read_u16(rdram(), kDestination + 32 + 2 * k));
        }
        return m;
    }
    void set_angles(int16_t pitch, int16_t yaw, int16_t roll) {
        gBodyPitch.set(rdram(), pitch);
        gBodyYaw.set(rdram(), yaw);
        gBodyRoll.set(rdram(), roll);
    }
    void build(int32_t x, int32_t y, int32_t z, int32_t scale) {
        ctx()->set_s32(reg::s4, x);
        ctx()->set_s32(reg::s5, y);
        ctx()->set_s32(reg::s6, z);
        ctx()->set_s32(reg::s7, scale);
        ctx()->set_u32(reg::t8, kDestination);
        func_802AA764(rdram(), ctx());
    }
};

TEST_F(ObjectMatrixTest, ZeroAnglesAndUnitScaleGiveATranslationByThePositionTimes2048) {
    test::ExactSine exact;
    set_angles(0, 0, 0);
    build(3, -2, 0x1000, kOne);
    EXPECT_EQ(result(), (Matrix{kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 3 * 2048, -2 * 2048, 0x1000 * 2048, kOne}));
    EXPECT_EQ(ctx()->u32(reg::s2), kDestination);
    // A position of 2^20 or more loses its high bits in the shift.
    build(0x100001, 0, 0, kOne);
    EXPECT_EQ(result()[12], static_cast<int32_t>(0x80000800u));
}

TEST_F(ObjectMatrixTest, ScalesPitchesRollsTurnsAndMovesInThatOrder) {
    test::CallRecorder calls;
    for (const char* factor : {"func_802ACC68", "func_802ACBDC", "func_802ACB50", "func_802ACAC4", "func_802ACA60",
                               "func_802ACCCC", "func_802AC8CC"}) {
        calls.on(factor).real();
    }
    test::ExactSine exact;
    // Quarter turns: pitch about X, roll about Z, yaw about Y.
    set_angles(1024, 1024, 1024);
    build(1, 2, 3, 2 * kOne);
    EXPECT_TRUE(test::same_calls(
        calls.lines(), {"func_802ACC68()", "func_802ACBDC()", "func_802ACCCC()", "func_802ACB50()", "func_802ACCCC()",
                        "func_802ACAC4()", "func_802ACCCC()", "func_802ACA60()", "func_802ACCCC()", "func_802AC8CC()"}));
    // Row vectors: x = (1, 0, 0) x S(2) = (2, 0, 0); pitch keeps it; roll turns it to (0, 2, 0); yaw keeps it.
    // y: (0, 2, 0) -> pitch (0, 0, 2) -> roll keeps it -> yaw (2, 0, 0). z: (0, 0, 2) -> (0, -2, 0) -> (2, 0, 0)
    // -> (0, 0, -2).
    EXPECT_EQ(result(), (Matrix{0, 2 * kOne, 0, 0, 2 * kOne, 0, 0, 0, 0, 0, -2 * kOne, 0, 2048, 4096, 6144, kOne}));
    // gWorkMatrix is left holding the translation factor.
    EXPECT_EQ(read_s32(rdram(), gWorkMatrix.at(13)), 4096);
}

TEST_F(ObjectMatrixTest, WrapperSetsTheAnglesAndKeepsTheSavedRegisters) {
    test::ExactSine exact;
    for (int n = 16; n <= 23; ++n) ctx()->set_u32(n, 0x51000000u + static_cast<uint32_t>(n));
    ctx()->set_s32(reg::a0, 5);
    ctx()->set_s32(reg::a1, 6);
    ctx()->set_s32(reg::a2, 7);
    ctx()->set_u32(reg::a3, 0x12340000);  // only the low half is the pitch: 0
    seed_words(stack_arg_address(4), {0xFFFF0000, 0x00010000, kOne, kDestination});
    func_802AA6D0(rdram(), ctx());
    EXPECT_EQ(gBodyPitch.get(rdram()), 0);
    EXPECT_EQ(gBodyYaw.get(rdram()), 0);
    EXPECT_EQ(gBodyRoll.get(rdram()), 0);
    EXPECT_EQ(result(), (Matrix{kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 5 * 2048, 6 * 2048, 7 * 2048, kOne}));
    EXPECT_EQ(ctx()->u32(reg::t8), kDestination);
    for (int n = 16; n <= 23; ++n) EXPECT_EQ(ctx()->u32(n), 0x51000000u + static_cast<uint32_t>(n)) << n;

    // The angles stay for a direct call of the builder.
    seed_words(stack_arg_address(4), {1024, 0, kOne, kDestination});
    func_802AA6D0(rdram(), ctx());
    EXPECT_EQ(gBodyYaw.get(rdram()), 1024);
    build(0, 0, 0, kOne);
    EXPECT_EQ(result()[2], -kOne);  // turned a quarter about Y
}

}  // namespace
}  // namespace qv
