#include <gtest/gtest.h>

#include <vector>

#include "host/render/vehicle_part_pivots.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/part_animation_fixture.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace qv {
namespace {

using test::PartKeyValues;

constexpr uint32_t kBlock = 0x80400000;
constexpr uint32_t kOtherBlock = 0x80400400;
constexpr uint32_t kDescriptorA = 0x80420000;
constexpr uint32_t kDescriptorB = 0x80421000;
constexpr uint32_t kBuffer = 0x80430000;

void no_pivots(uint8_t*, uint32_t, uint32_t, uint32_t) {}

PartKeyValues moved(int16_t x, int16_t angle = 0) {
    PartKeyValues k;
    k.translation[0] = x;
    k.rotation_y = angle;
    return k;
}

class PoseBlendingTest : public test::GuestTest {
protected:
    test::ExactSine sine;

    PoseBlendingTest() {
        set_vehicle_part_pivots_fake(no_pivots);
        test::seed_angle_turn(rdram());
        gMatrixCopyMark.set(rdram(), MatrixCopySlot::kFirst);
    }
    ~PoseBlendingTest() override { set_vehicle_part_pivots_fake(nullptr); }

    uint32_t channel(uint32_t block, uint32_t i) const { return AnimChannel::in_block(block, i); }

    void play(uint32_t block, uint32_t i, uint32_t descriptor, uint32_t key, float phase, uint8_t interpolation) {
        const uint32_t c = channel(block, i);
        write_u32(rdram(), c + AnimChannel::kDescriptor, descriptor);
        write_u8(rdram(), c + AnimChannel::kKeyPosition, static_cast<uint8_t>(key));
        write_f32(rdram(), c + AnimChannel::kPhase, phase);
        write_u8(rdram(), c + AnimChannel::kInterpolation, interpolation);
        write_f32(rdram(), c + AnimChannel::kTension, 0.5f);
    }

    void build(GuestFunction* builder, uint32_t block, uint32_t a, uint32_t b) {
        ctx()->set_u32(reg::a0, block);
        ctx()->set_u32(reg::v0, a);
        ctx()->set_u32(reg::v1, b);
        builder(rdram(), ctx());
    }

    uint32_t committed_parts(uint32_t area) { return read_u8(rdram(), area + PoseDescriptor::kPartCount); }
    uint32_t record(uint32_t area, uint32_t n) {
        return area + PoseDescriptor::kRecords + PoseDescriptor::kRecordSize * n;
    }
    PartKeyValues key(uint32_t area, uint32_t n, uint32_t k) {
        return test::read_part_key(rdram(), PartAnimRecord::key(record(area, n), k));
    }
};

TEST_F(PoseBlendingTest, ABlendOfChannelsWithNoPartInCommonHasNoParts) {
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1}, {{0x40, 0x100, {moved(1), moved(2)}}});
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1}, {{0x80, 0x100, {moved(5), moved(6)}}});
    play(kBlock, 2, kDescriptorA, 0, 0.0f, 0);
    play(kBlock, 3, kDescriptorB, 0, 0.0f, 0);
    const uint32_t c = channel(kBlock, 31);
    seed_bytes(c + AnimChannel::kRunning, {1, 1, 1, 3, 100, 1});
    build(func_8029F9D4, kBlock, 2, 3);
    EXPECT_EQ(guest_bytes(gPoseBlend.address, 4), (std::vector<uint8_t>{2, 1, 1, 0}));
    EXPECT_EQ(read_u32(rdram(), c + AnimChannel::kDescriptor), gPoseBlend.address);
    EXPECT_EQ(guest_bytes(c + AnimChannel::kRunning, 6), (std::vector<uint8_t>{0, 0, 0, 0, 100, 0}));
}

TEST_F(PoseBlendingTest, ABlendGoesFromAsPoseToBsForTheCommonParts) {
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1, 1},
                                {{0x40, 0x100, {moved(0, 0), moved(10, 0x1000), moved(20, 0x2000)}},
                                 {0x80, 0x140, {moved(1), moved(1), moved(1)}}});
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1},
                                {{0x80, 0x180, {moved(30), moved(40)}}, {0x40, 0x1C0, {moved(50), moved(60)}}});
    play(kBlock, 0, kDescriptorA, 1, 1.0f, 0);  // linear at phase 1.0: key k + 1
    play(kBlock, 1, kDescriptorB, 0, 0.0f, 0);  // linear at phase 0.0: key k
    build(func_8029F9D4, kBlock, 0, 1);
    ASSERT_EQ(committed_parts(gPoseBlend.address), 2u);
    EXPECT_EQ(guest_words(record(gPoseBlend.address, 0), 2), (std::vector<uint32_t>{0x40, 0x100}));
    EXPECT_EQ(key(gPoseBlend.address, 0, 0), moved(20, 0x2000));
    EXPECT_EQ(key(gPoseBlend.address, 0, 1), moved(50));
    EXPECT_EQ(guest_words(record(gPoseBlend.address, 1), 2), (std::vector<uint32_t>{0x80, 0x140}));
    EXPECT_EQ(key(gPoseBlend.address, 1, 0), moved(1));
    EXPECT_EQ(key(gPoseBlend.address, 1, 1), moved(30));
}

TEST_F(PoseBlendingTest, ASplineCaptureAtPhaseZeroIsKeyK) {
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1, 1, 1, 1},
                                {{0x40, 0x100, {moved(0), moved(10), moved(20), moved(35), moved(0)}}});
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1}, {{0x40, 0x100, {moved(50), moved(60)}}});
    play(kBlock, 0, kDescriptorA, 2, 0.0f, 1);
    play(kBlock, 1, kDescriptorB, 0, 1.0f, 0);
    build(func_8029F9D4, kBlock, 0, 1);
    EXPECT_EQ(key(gPoseBlend.address, 0, 0), moved(20));
    EXPECT_EQ(key(gPoseBlend.address, 0, 1), moved(60));
}

TEST_F(PoseBlendingTest, AMergeHoldsAsPartsThenBsStill) {
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1}, {{0x40, 0x100, {moved(1), moved(3)}}});
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1},
                                {{0x40, 0x140, {moved(7), moved(9)}}, {0x80, 0x180, {moved(11), moved(13)}}});
    play(kBlock, 4, kDescriptorA, 0, 0.5f, 0);
    play(kBlock, 5, kDescriptorB, 0, 0.5f, 0);
    build(func_8029FC74, kBlock, 4, 5);
    ASSERT_EQ(committed_parts(gPoseMerge.address), 3u);
    const PartKeyValues expected[3] = {moved(2), moved(8), moved(12)};
    for (uint32_t n = 0; n < 3; ++n) {
        EXPECT_EQ(key(gPoseMerge.address, n, 0), expected[n]) << n;
        EXPECT_EQ(key(gPoseMerge.address, n, 1), expected[n]) << n;
    }
    EXPECT_EQ(read_u32(rdram(), channel(kBlock, 30)), gPoseMerge.address);
}

TEST_F(PoseBlendingTest, ABlendPlayedAtSpeedOneHundredReachesBAfterThreeEvaluations) {
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1}, {{0x40, 0x100, {moved(0), moved(0)}}});
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1}, {{0x40, 0x100, {moved(30), moved(30)}}});
    play(kBlock, 0, kDescriptorA, 0, 0.0f, 0);
    play(kBlock, 1, kDescriptorB, 0, 0.0f, 0);
    build(func_8029F9D4, kBlock, 0, 1);
    test::write_fixed_identity(rdram(), kBuffer + 0x100);
    test::write_fixed_identity(rdram(), kBuffer + 0x140);
    const uint32_t c = channel(kBlock, 31);
    write_u8(rdram(), c + AnimChannel::kSpeed, 100);
    ctx()->set_u32(reg::v0, 31);
    ctx()->set_u32(reg::a0, kBlock);
    ctx()->set_u32(reg::v1, 1);
    func_802A0290(rdram(), ctx());
    const int32_t x_after[3] = {10, 20, 30};
    for (uint32_t n = 0; n < 3; ++n) {
        ctx()->set_u32(reg::t0, c);
        ctx()->set_u32(reg::v0, kBuffer);
        func_8029E5AC(rdram(), ctx());
        EXPECT_EQ(test::layout_element(rdram(), kBuffer + 0x40, 12), x_after[n] << 16) << n;
    }
    EXPECT_EQ(read_u8(rdram(), c + AnimChannel::kRunning), 0);
    EXPECT_EQ(read_f32(rdram(), c + AnimChannel::kPhase), 1.0f);
}

TEST_F(PoseBlendingTest, TheLastBlendBuiltWinsForEveryObject) {
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1}, {{0x40, 0x100, {moved(1), moved(1)}}});
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1}, {{0x40, 0x100, {moved(2), moved(2)}}});
    play(kBlock, 0, kDescriptorA, 0, 0.0f, 0);
    play(kBlock, 1, kDescriptorB, 0, 0.0f, 0);
    play(kOtherBlock, 0, kDescriptorB, 0, 0.0f, 0);
    play(kOtherBlock, 1, kDescriptorA, 0, 0.0f, 0);
    build(func_8029F9D4, kBlock, 0, 1);
    build(func_8029F9D4, kOtherBlock, 0, 1);
    EXPECT_EQ(read_u32(rdram(), channel(kBlock, 31)), gPoseBlend.address);
    EXPECT_EQ(key(gPoseBlend.address, 0, 0), moved(2));  // the second object's blend, from B to A
    EXPECT_EQ(key(gPoseBlend.address, 0, 1), moved(1));
}

TEST_F(PoseBlendingTest, ABlendPastTheAreaIsFatalBeforeAnyWrite) {
    std::vector<test::AnimatedPart> parts;
    for (uint32_t n = 0; n < 128; ++n) parts.push_back({0x40 + 64 * n, 0x100, {moved(1), moved(2)}});
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1}, parts);
    test::write_part_descriptor(rdram(), 0x80480000, {1, 1}, parts);
    play(kBlock, 0, kDescriptorA, 0, 0.0f, 0);
    play(kBlock, 1, 0x80480000, 0, 0.0f, 0);
    EXPECT_EXIT(build(func_8029F9D4, kBlock, 0, 1), testing::ExitedWithCode(71),
                test::fatal_line("pose_blend_overflow", 128));
    parts.resize(64);
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1}, parts);
    play(kBlock, 2, kDescriptorB, 0, 0.0f, 0);
    EXPECT_EXIT(build(func_8029FC74, kBlock, 2, 2), testing::ExitedWithCode(71),
                test::fatal_line("pose_blend_overflow", 128));
    parts.resize(63);
    test::write_part_descriptor(rdram(), kDescriptorB, {1, 1}, parts);
    build(func_8029FC74, kBlock, 2, 2);  // 126 parts fit
    EXPECT_EQ(committed_parts(gPoseMerge.address), 126u);
}

TEST_F(PoseBlendingTest, AnInterpolationByteOtherThanZeroOrOneTraps) {
    test::write_part_descriptor(rdram(), kDescriptorA, {1, 1}, {{0x40, 0x100, {moved(1), moved(1)}}});
    play(kBlock, 0, kDescriptorA, 0, 0.0f, 3);
    play(kBlock, 1, kDescriptorA, 0, 0.0f, 0);
    EXPECT_EXIT(build(func_8029F9D4, kBlock, 0, 1), testing::ExitedWithCode(71),
                test::fatal_line("mips_break", 0x8029F9D4));
}

}  // namespace
}  // namespace qv
