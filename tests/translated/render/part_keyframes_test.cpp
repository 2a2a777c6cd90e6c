#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/part_animation_fixture.h"
#include "tests/support/register_contract.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace qv {
namespace {

constexpr uint32_t kChannel = 0x80400000;
constexpr uint32_t kMatrix = 0x80410000;
constexpr uint32_t kKeys = 0x80420000;

class PartKeyframesTest : public test::GuestTest {
protected:
    test::ExactSine sine;

    PartKeyframesTest() { test::seed_angle_turn(rdram()); }

    int32_t angle(int16_t a, int16_t b, float t) {
        ctx()->set_s32(reg::a0, a);
        ctx()->set_s32(reg::a1, b);
        ctx()->set_f32(30, t);
        func_8029F6B0(rdram(), ctx());
        return ctx()->s32(reg::t4);
    }

    void basis(float tension) {
        write_f32(rdram(), kChannel + AnimChannel::kTension, tension);
        ctx()->set_u32(reg::t0, kChannel);
        ctx()->set_u32(reg::fp, 1);
        func_8029F110(rdram(), ctx());
    }

    void spline_set_up(float t, uint32_t k, uint32_t keys) {
        ctx()->set_f32(30, t);
        ctx()->set_u32(reg::t2, k);
        ctx()->set_u32(reg::t6, keys);
        func_8029F060(rdram(), ctx());
    }

    float cubic(float p0, float p1, float p2, float p3, float t) {
        ctx()->set_f32(0, p0);
        ctx()->set_f32(2, p1);
        ctx()->set_f32(4, p2);
        ctx()->set_f32(6, p3);
        ctx()->set_f32(30, t);
        func_8029E878(rdram(), ctx());
        return ctx()->f32(10);
    }
};

TEST_F(PartKeyframesTest, LinearAnglesTakeTheShortWayRound) {
    EXPECT_EQ(angle(static_cast<int16_t>(0xF000), 0x1000, 0.5f), 0);  // -4096 to 4096 through 0
    EXPECT_EQ(angle(30000, -30000, 0.5f), 32768);                     // through 32768, not 0
    EXPECT_EQ(angle(0, 0x4000, 0.25f), 0x1000);
    EXPECT_EQ(angle(0x1000, 0x2000, 0.0f), 0x1000);
    EXPECT_EQ(angle(0x1000, 0x2000, 1.0f), 0x2000);
}

TEST_F(PartKeyframesTest, AZeroAngleBuildsNoRotationMatrix) {
    for (uint32_t k = 0; k < 16; ++k) write_s32(rdram(), gPartScratchMatrix.at(k), 0x1234);
    ctx()->set_s32(reg::a0, static_cast<int16_t>(0xF000));
    ctx()->set_s32(reg::a1, 0x1000);
    ctx()->set_f32(30, 0.5f);
    func_8029F608(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a0), 0u);
    EXPECT_EQ(read_s32(rdram(), gPartScratchMatrix.at(0)), 0x1234);

    ctx()->set_s32(reg::a0, 0);
    ctx()->set_s32(reg::a1, 0x8000);
    ctx()->set_f32(30, 0.5f);
    func_8029F608(rdram(), ctx());  // a quarter turn about Z
    EXPECT_NE(ctx()->u32(reg::a0), 0u);
    const int32_t expected[16] = {0, 0x10000, 0, 0, -0x10000, 0, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000};
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(read_s32(rdram(), gPartScratchMatrix.at(k)), expected[k]) << k;
}

TEST_F(PartKeyframesTest, TensionOneHalfIsTheCatmullRomCurve) {
    basis(0.5f);
    const float p[4] = {0.0f, 10.0f, 30.0f, 70.0f};
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        spline_set_up(t, 1, 5);
        const float catmull_rom =
            0.5f * ((2 * p[1]) + (-p[0] + p[2]) * t + (2 * p[0] - 5 * p[1] + 4 * p[2] - p[3]) * t * t +
                    (-p[0] + 3 * p[1] - 3 * p[2] + p[3]) * t * t * t);
        EXPECT_NEAR(cubic(p[0], p[1], p[2], p[3], t), catmull_rom, 1e-4f) << t;
    }
    spline_set_up(0.0f, 1, 5);
    EXPECT_EQ(cubic(p[0], p[1], p[2], p[3], 0.0f), p[1]);
}

TEST_F(PartKeyframesTest, SplineKeyIndicesWrapOverTheRepeatedKey) {
    struct {
        uint32_t k;
        std::vector<uint8_t> indices;
    } cases[] = {{0, {3, 0, 1, 2}}, {1, {0, 1, 2, 3}}, {2, {1, 2, 3, 0}}, {3, {2, 3, 0, 1}}};
    for (const auto& c : cases) {
        spline_set_up(0.5f, c.k, 5);
        EXPECT_EQ(guest_bytes(gSplineKeyIndex.address, 4), c.indices) << c.k;
    }
    EXPECT_EQ(read_f32(rdram(), 0x803B37B8), 0.25f);
    EXPECT_EQ(read_f32(rdram(), 0x803B37BC), 0.125f);
}

// D := base x pose for one part, keys at kKeys.
class PartTransformTest : public PartKeyframesTest {
protected:
    void linear(const test::PartKeyValues& k0, const test::PartKeyValues& k1, float t) {
        test::write_part_key(rdram(), kKeys, k0);
        test::write_part_key(rdram(), kKeys + PartKey::kSize, k1);
        test::write_fixed_identity(rdram(), kMatrix);
        ctx()->set_u32(reg::s3, kKeys);
        ctx()->set_u32(reg::s2, kMatrix);
        ctx()->set_f32(30, t);
        func_8029EF80(rdram(), ctx());
    }
    int32_t element(uint32_t k) { return read_s32(rdram(), kMatrix + 4 * k); }
};

TEST_F(PartTransformTest, TheRestKeyLeavesTheMatrixAsItWas) {
    for (uint32_t k = 0; k < 16; ++k) write_s32(rdram(), gPartScratchMatrix.at(k), 0x1234);
    linear({}, {}, 0.5f);
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(element(k), k % 5 == 0 ? 0x10000 : 0) << k;
    EXPECT_EQ(read_s32(rdram(), gPartScratchMatrix.at(0)), 0x1234);  // nothing was built
}

TEST_F(PartTransformTest, ScaleThenRotationThenTranslation) {
    test::PartKeyValues k0, k1;
    k0.scale[0] = 256, k1.scale[0] = 768;          // x scale 2.0 at t 0.5
    k0.rotation_z = k1.rotation_z = 0x4000;        // a quarter turn
    k0.translation[0] = 2, k1.translation[0] = 4;  // 3 at t 0.5
    k0.translation[2] = k1.translation[2] = -1;
    linear(k0, k1, 0.5f);
    // diag(2, 1, 1) x Rz(90) = rows (0, 2, 0), (-1, 0, 0), (0, 0, 1); then the translation row.
    const int32_t expected[16] = {0, 0x20000, 0, 0, -0x10000, 0, 0, 0, 0, 0, 0x10000, 0, 0x30000, 0, -0x10000, 0x10000};
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(element(k), expected[k]) << k;
}

TEST_F(PartTransformTest, TheSplineTransformPassesThroughKeyKAtZero) {
    // Four keys of a cyclic part; at t = 0 the pose is key k's.
    const uint32_t record = kKeys;
    for (uint32_t i = 0; i < 5; ++i) {
        test::PartKeyValues k;
        k.translation[1] = static_cast<int16_t>(10 * (i + 1));
        test::write_part_key(rdram(), PartAnimRecord::key(record, i), k);
    }
    basis(0.5f);
    spline_set_up(0.0f, 2, 5);
    test::write_fixed_identity(rdram(), kMatrix);
    ctx()->set_u32(reg::s1, record);
    ctx()->set_u32(reg::s2, kMatrix);
    ctx()->set_f32(30, 0.0f);
    func_8029E730(rdram(), ctx());
    EXPECT_EQ(element(13), 30 << 16);
    EXPECT_EQ(element(12), 0);
}

// With every callee running its own body the transforms make the callees'
// reads and writes of guest memory themselves; with a fake in place (here one
// that passes each call on) they call them. Both ways leave the same guest
// memory, the frame isin12 writes below sp included, and the same registers.
class PoseInMemoryTest : public test::GuestTest {
protected:
    static constexpr uint32_t kRecord = 0x80420000;

    struct Outcome {
        std::vector<uint8_t> ram;
        GuestCpuContext ctx;
    };

    PoseInMemoryTest() {
        test::code_segment::seed_sine_constants(rdram());
        test::seed_angle_turn(rdram());
        const int32_t d[16] = {0x12345, -0x8000, 0x3000, 0, 0x400,   0x11111, -0x2222, 0,
                               -0x777,  0x9000,  0xF000, 0, 0x50000, -0x6000, 0x7000,  0x10000};
        test::write_fixed_matrix(rdram(), kMatrix, d);
        test::fill_canaries(ctx(), kStackTop);
        ctx()->set_u32(reg::s2, kMatrix);
    }

    // Runs the transform from the state as it is now, once with every callee's
    // own body and once with a pass-on fake for each callee named, and checks
    // that the outcomes agree. Returns whether the transform changed D (at s2).
    bool expect_same_outcome(GuestFunction* transform, std::initializer_list<const char*> callees) {
        const std::vector<uint8_t> start(rdram(), rdram() + kRdramSize);
        const GuestCpuContext start_ctx = *ctx();
        const Outcome direct = run(transform, nullptr, start, start_ctx);
        for (const char* callee : callees) {
            SCOPED_TRACE(callee);
            expect_same(direct, run(transform, callee, start, start_ctx));
        }
        const uint32_t d = start_ctx.u32(reg::s2) - kGuestBase;
        return std::memcmp(direct.ram.data() + d, start.data() + d, 64) != 0;
    }

private:
    Outcome run(GuestFunction* transform, const char* faked, const std::vector<uint8_t>& ram,
                const GuestCpuContext& registers) {
        std::memcpy(rdram(), ram.data(), kRdramSize);
        *ctx() = registers;
        std::optional<GuestFake> fake;
        if (faked != nullptr) fake.emplace(faked, [&fake](uint8_t* r, GuestCpuContext* c) { fake->call_real(r, c); });
        transform(rdram(), ctx());
        return {std::vector<uint8_t>(rdram(), rdram() + kRdramSize), *ctx()};
    }

    static void expect_same(const Outcome& direct, const Outcome& called) {
        for (uint32_t offset = 0; offset < kRdramSize; ++offset) {
            if (direct.ram[offset] == called.ram[offset]) continue;
            ADD_FAILURE() << "first differing guest word 0x" << std::hex << (kGuestBase + (offset & ~3u));
            break;
        }
        for (int n = 0; n < 32; ++n) {
            EXPECT_EQ(direct.ctx.gpr[n], called.ctx.gpr[n]) << "r" << n;
            EXPECT_EQ(direct.ctx.fpr[n], called.ctx.fpr[n]) << "fpr slot " << n;
        }
        EXPECT_EQ(direct.ctx.status, called.ctx.status);
    }
};

test::PartKeyValues pose(std::initializer_list<int16_t> halves) {
    test::PartKeyValues k;
    int16_t* fields[9] = {&k.scale[0],   &k.scale[1],       &k.scale[2],       &k.rotation_x,    &k.rotation_y,
                          &k.rotation_z, &k.translation[0], &k.translation[1], &k.translation[2]};
    uint32_t i = 0;
    for (int16_t h : halves) *fields[i++] = h;
    return k;
}

TEST_F(PoseInMemoryTest, TheLinearTransformLeavesWhatItsCalleesWould) {
    struct Case {
        const char* what;
        test::PartKeyValues k0, k1;
        float t;
        bool moves;
    } cases[] = {
        {"every component moves", pose({300, 200, 256, 0x1234, -0x2000, 0x7000, 5, -3, 0}),
         pose({256, 512, 100, 0x4321, 0x3000, -0x7000, -2, 4, 9}), 0.3f, true},
        {"one rotation only", pose({256, 256, 256, 0, 0x2000, 0}), pose({256, 256, 256, 0, 0x6000, 0}), 1.0f, true},
        {"a zero angle between turns", pose({256, 256, 256, 0, 0, static_cast<int16_t>(0xF000), 1, 2, 3}),
         pose({256, 256, 256, 0, 0, 0x1000, 1, 2, 3}), 0.5f, true},
        {"the rest pose", {}, {}, 0.75f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_part_key(rdram(), kRecord, c.k0);
        test::write_part_key(rdram(), kRecord + PartKey::kSize, c.k1);
        ctx()->set_u32(reg::s3, kRecord);
        ctx()->set_f32(30, c.t);
        EXPECT_EQ(
            expect_same_outcome(func_8029EF80, {"func_802ACCCC", "fsin", "icos12", "func_8029F608", "func_8029F3D0"}),
            c.moves);
    }
}

// D over the builders' scratch matrix or isin12's frame is rewritten between
// the products: each product then starts from what D holds in guest memory,
// as the callees' own reads of D would find it.
TEST_F(PoseInMemoryTest, DOverTheScratchOrTheSineFrameIsReadBackForEachProduct) {
    const struct {
        const char* what;
        uint32_t matrix;
    } places[] = {
        {"D is the scratch matrix", gPartScratchMatrix.address},
        {"D overlaps the scratch matrix", gPartScratchMatrix.address + 24},
        {"D overlaps isin12's frame", kStackTop - kFixedSineFrameSize - 40},
        {"D lies just below isin12's frame", kStackTop - kFixedSineFrameSize - 64},
    };
    test::write_part_key(rdram(), kRecord, pose({300, 200, 256, 0x1234, -0x2000, 0x7000, 5, -3, 0}));
    test::write_part_key(rdram(), kRecord + PartKey::kSize, pose({256, 512, 100, 0x4321, 0x3000, -0x7000, -2, 4, 9}));
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        const int32_t d[16] = {0x8000, 0x1000, 0, 0, -0x3000, 0x20000, 0x500, 0, 0, 0, 0x10000, 0, 7, 8, 9, 0x10000};
        test::write_fixed_matrix(rdram(), place.matrix, d);
        ctx()->set_u32(reg::s2, place.matrix);
        ctx()->set_u32(reg::s3, kRecord);
        ctx()->set_f32(30, 0.4f);
        EXPECT_TRUE(expect_same_outcome(func_8029EF80, {"func_802ACCCC", "icos12"}));
    }
}

TEST_F(PoseInMemoryTest, TheSplineTransformLeavesWhatItsCalleesWould) {
    for (uint32_t i = 0; i < 5; ++i) {
        const int16_t n = static_cast<int16_t>(i);
        test::write_part_key(rdram(), PartAnimRecord::key(kRecord, i),
                             pose({static_cast<int16_t>(200 + 40 * n), 256, static_cast<int16_t>(300 - 30 * n),
                                   static_cast<int16_t>(-0x3000 + 0x1800 * n), static_cast<int16_t>(0x500 * n),
                                   static_cast<int16_t>(0x7000 - 0x2800 * n), static_cast<int16_t>(3 * n), -7,
                                   static_cast<int16_t>(n * n)}));
    }
    write_f32(rdram(), kChannel + AnimChannel::kTension, 0.5f);
    for (float t : {0.0f, 0.7f}) {
        SCOPED_TRACE(t);
        ctx()->set_u32(reg::t0, kChannel);
        ctx()->set_u32(reg::fp, 1);
        func_8029F110(rdram(), ctx());
        ctx()->set_f32(30, t);
        ctx()->set_u32(reg::t2, 0);
        ctx()->set_u32(reg::t6, 5);
        func_8029F060(rdram(), ctx());
        test::fill_canaries(ctx(), kStackTop);
        ctx()->set_u32(reg::s1, kRecord);
        ctx()->set_u32(reg::s2, kMatrix);
        ctx()->set_f32(30, t);
        EXPECT_TRUE(
            expect_same_outcome(func_8029E730, {"func_802ACCCC", "isin12", "fcos", "func_8029EB58", "func_8029EDEC"}));
    }
}

}  // namespace
}  // namespace qv
