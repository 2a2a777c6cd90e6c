#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/render/vehicle_part_pivots.h"
#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/part_animation_fixture.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace qv {
namespace {

using test::call_line;
using test::CallRecorder;
using test::same_calls;

constexpr uint32_t kBlock = 0x80400000;
constexpr uint32_t kBufferA = 0x80410000;  // the buffer of the current parity in most cases
constexpr uint32_t kBufferB = 0x80411000;
constexpr uint32_t kDescriptor = 0x80420000;
constexpr uint32_t kHeader = 0x80430000;
constexpr uint32_t kPart = 0x40;   // the part's matrix in a buffer
constexpr uint32_t kBase = 0x100;  // its base matrix, the post matrix at 0x140

CallRecorder* pivot_recorder = nullptr;
void record_pivots(uint8_t*, uint32_t model_base, uint32_t matrix_base, uint32_t part_table) {
    pivot_recorder->note(call_line("register_vehicle_part_pivots", {model_base, matrix_base, part_table}));
}

class PartTransformsTest : public test::GuestTest {
protected:
    test::ExactSine sine;
    CallRecorder calls;

    PartTransformsTest() {
        pivot_recorder = &calls;
        set_vehicle_part_pivots_fake(record_pivots);
        test::seed_angle_turn(rdram());
        gMatrixCopyMark.set(rdram(), MatrixCopySlot::kFirst);
        for (uint32_t buffer : {kBufferA, kBufferB}) {
            test::write_fixed_identity(rdram(), buffer + kBase);
            test::write_fixed_identity(rdram(), buffer + kBase + 64);
        }
    }
    ~PartTransformsTest() override { set_vehicle_part_pivots_fake(nullptr); }

    uint32_t channel(uint32_t i) const { return AnimChannel::in_block(kBlock, i); }

    // Channel 0 plays one part over two keys: key 0 turned a quarter about Z
    // and moved by (1, 2, 3), key 1 at rest.
    void one_part_channel(uint8_t speed, int16_t limit) {
        test::PartKeyValues pose;
        pose.rotation_z = 0x4000;
        pose.translation[0] = 1, pose.translation[1] = 2, pose.translation[2] = 3;
        test::write_part_descriptor(rdram(), kDescriptor, {3, 3}, {{kPart, kBase, {pose, {}}}});
        const uint32_t c = channel(0);
        write_u32(rdram(), c + AnimChannel::kDescriptor, kDescriptor);
        seed_bytes(c + AnimChannel::kRunning, {1, 0, 0, 0, speed, 0});
        write_s16(rdram(), c + AnimChannel::kPassLimit, limit);
    }

    void pass(uint32_t current, uint32_t other) {
        ctx()->set_u32(reg::v0, current);
        ctx()->set_u32(reg::v1, other);
        ctx()->set_u32(reg::t0, kBlock);
        func_8029E558(rdram(), ctx());
    }

    void frame_step(uint8_t parity) {
        gFrameIndex.set(rdram(), parity);
        func_8029DDC8(rdram(), ctx());
    }

    std::vector<uint32_t> slot(uint32_t n) { return guest_words(MatrixCopySlot::at(n), 3); }
};

TEST_F(PartTransformsTest, SetUpPointsTheChannelsAndFillsBothBuffers) {
    // Descriptor list at +0x40 (offsets 0x100 + 8 i), image record at +0x200: T 0x100, L 8.
    seed_words(kHeader + 0x10, {0x40});
    seed_words(kHeader + 0x18, {0x200});
    for (uint32_t i = 0; i < 32; ++i) write_u16(rdram(), kHeader + 0x40 + 2 * i, static_cast<uint16_t>(0x100 + 8 * i));
    seed_words(kHeader + 0x200, {0x108, 8, 0x11112222, 0x33334444});
    for (uint32_t i = 0; i < 32; ++i) {
        std::vector<uint8_t> dirty(24, 0xEE);
        seed_bytes(channel(i), dirty);
    }
    ctx()->set_u32(reg::t1, kHeader);
    ctx()->set_u32(reg::t0, kBlock);
    ctx()->set_u32(reg::v1, kBufferA);
    ctx()->set_u32(reg::a0, kBufferB);
    func_8029F85C(rdram(), ctx());

    for (uint32_t i : {0u, 31u}) {
        EXPECT_EQ(read_u32(rdram(), channel(i)), kHeader + 0x40 + 0x100 + 8 * i);
        EXPECT_EQ(read_f32(rdram(), channel(i) + AnimChannel::kPhase), 0.0f);
        EXPECT_EQ(read_u32(rdram(), channel(i) + AnimChannel::kTension), 0xEEEEEEEEu);  // kept
        EXPECT_EQ(guest_bytes(channel(i) + 12, 10), std::vector<uint8_t>(10, 0));
        EXPECT_EQ(guest_bytes(channel(i) + 22, 2), std::vector<uint8_t>(2, 0xEE));
    }
    for (uint32_t buffer : {kBufferA, kBufferB}) {
        EXPECT_EQ(guest_words(buffer, 2), (std::vector<uint32_t>{0x11112222, 0x33334444}));
        for (uint32_t m = 0; m < 4; ++m) {
            for (uint32_t k = 0; k < 16; ++k) {
                EXPECT_EQ(test::layout_element(rdram(), buffer + 8 + 64 * m, k), k % 5 == 0 ? 0x10000 : 0);
            }
        }
    }
    EXPECT_EQ(ctx()->u32(reg::t0), kBlock + 768);
    EXPECT_EQ(ctx()->u32(reg::v1), kBufferA + 0x108);
    EXPECT_EQ(ctx()->u32(reg::a0), kBufferB + 0x108);
}

TEST_F(PartTransformsTest, AnObjectWithEveryChannelStoppedOnlyReportsItself) {
    one_part_channel(100, -1);
    write_u8(rdram(), channel(0) + AnimChannel::kRunning, 0);
    const std::vector<uint8_t> before = guest_bytes(kBufferA, 0x200);
    pass(kBufferA, kBufferB);
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("register_vehicle_part_pivots", {kBufferA, kBufferB, kBlock})}));
    EXPECT_EQ(gPartOtherBuffer.get(rdram()), kBufferB);
    EXPECT_EQ(guest_bytes(kBufferA, 0x200), before);
    EXPECT_EQ(slot(0), (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(PartTransformsTest, ARunningChannelWritesThePartInTheDisplayListLayout) {
    one_part_channel(0, -1);  // stays at key 0
    pass(kBufferA, kBufferB);
    const int32_t expected[16] = {0, 0x10000, 0,       0, -0x10000, 0,       0,       0,
                                  0, 0,       0x10000, 0, 0x10000,  0x20000, 0x30000, 0x10000};
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(test::layout_element(rdram(), kBufferA + kPart, k), expected[k]) << k;
    EXPECT_EQ(slot(0), (std::vector<uint32_t>{0, 0, 0}));  // nothing queued while it goes on
}

// The pass makes the post-matrix product itself while func_802ACCCC runs its
// own body; with a fake in place (one that passes the call on) it calls it.
// Both leave the same guest memory and the same registers.
TEST_F(PartTransformsTest, ThePassLeavesWhatItWouldWithTheProductCalled) {
    one_part_channel(100, -1);
    const int32_t post[16] = {0x12000, 0x300,  -0x40000, 0, 0x5,     0x10000,  0x777,  0,
                              -0x2000, 0x1234, 0xF000,   0, 0x30000, -0x10000, 0x8000, 0x10000};
    test::write_fixed_matrix(rdram(), kBufferA + kBase + 64, post);
    const std::vector<uint8_t> ram(rdram(), rdram() + kRdramSize);
    const GuestCpuContext registers = *ctx();
    pass(kBufferA, kBufferB);
    const std::vector<uint8_t> direct(rdram(), rdram() + kRdramSize);
    const GuestCpuContext direct_registers = *ctx();

    std::memcpy(rdram(), ram.data(), kRdramSize);
    *ctx() = registers;
    std::optional<GuestFake> product;
    product.emplace("func_802ACCCC", [&product](uint8_t* r, GuestCpuContext* c) { product->call_real(r, c); });
    pass(kBufferA, kBufferB);
    EXPECT_TRUE(std::equal(direct.begin(), direct.end(), rdram()));
    EXPECT_EQ(std::memcmp(direct_registers.gpr, ctx()->gpr, sizeof ctx()->gpr), 0);
    EXPECT_EQ(std::memcmp(direct_registers.fpr, ctx()->fpr, sizeof ctx()->fpr), 0);
    EXPECT_EQ(direct_registers.status, ctx()->status);
}

TEST_F(PartTransformsTest, AStopQueuesTheFinalPoseForTheOtherBufferAtTheNextParity) {
    one_part_channel(100, 1);
    gFrameIndex.set(rdram(), 0);
    pass(kBufferA, kBufferB);
    ASSERT_EQ(read_u8(rdram(), channel(0) + AnimChannel::kRunning), 0);
    // Stopped at segment 0, phase 1.0: key 1, the rest pose.
    for (uint32_t k = 0; k < 16; ++k) {
        EXPECT_EQ(test::layout_element(rdram(), kBufferA + kPart, k), k % 5 == 0 ? 0x10000 : 0) << k;
    }
    EXPECT_EQ(slot(0), (std::vector<uint32_t>{kBufferA + kPart, kBufferB + kPart, 1}));
    EXPECT_EQ(gMatrixCopyMark.get(rdram()), MatrixCopySlot::at(0));

    frame_step(0);  // not due yet
    EXPECT_EQ(slot(0), (std::vector<uint32_t>{kBufferA + kPart, kBufferB + kPart, 1}));
    EXPECT_EQ(guest_bytes(kBufferB + kPart, 64), std::vector<uint8_t>(64, 0));
    frame_step(1);
    EXPECT_EQ(guest_bytes(kBufferB + kPart, 64), guest_bytes(kBufferA + kPart, 64));
    EXPECT_EQ(slot(0), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(gMatrixCopyMark.get(rdram()), MatrixCopySlot::kFirst);
}

TEST_F(PartTransformsTest, ARestartCancelsTheCopyQueuedIntoTheMatrixItRewrites) {
    one_part_channel(100, 1);
    gFrameIndex.set(rdram(), 0);
    pass(kBufferA, kBufferB);
    // Another object's copy is queued behind it.
    write_u32(rdram(), MatrixCopySlot::at(1), 0x80500000);
    write_u32(rdram(), MatrixCopySlot::at(1) + 4, 0x80500100);
    gMatrixCopyMark.set(rdram(), MatrixCopySlot::at(1));

    // Restarted in the next frame, its pass runs over the other buffer.
    write_u8(rdram(), channel(0) + AnimChannel::kSpeed, 0);
    ctx()->set_u32(reg::v0, 0);
    ctx()->set_u32(reg::v1, kBlock);
    func_802A0320(rdram(), ctx());  // back to key 0
    ctx()->set_u32(reg::a0, kBlock);
    ctx()->set_u32(reg::v1, 0xFFFF);
    func_802A0290(rdram(), ctx());
    gFrameIndex.set(rdram(), 1);
    pass(kBufferB, kBufferA);
    EXPECT_EQ(slot(0), (std::vector<uint32_t>{0, 0, 1}));  // the copy into B's part is gone
    EXPECT_EQ(slot(1)[0], 0x80500000u);
    EXPECT_EQ(gMatrixCopyMark.get(rdram()), MatrixCopySlot::at(1));
    frame_step(1);
    EXPECT_EQ(test::layout_element(rdram(), kBufferB + kPart, 13), 0x20000);  // the new pose stays
    EXPECT_EQ(gMatrixCopyMark.get(rdram()), MatrixCopySlot::at(1));           // the other object's copy waits
    frame_step(0);
    EXPECT_EQ(slot(1)[0], 0u);
    EXPECT_EQ(gMatrixCopyMark.get(rdram()), MatrixCopySlot::kFirst);
}

TEST_F(PartTransformsTest, QueuedCopiesFillFreeSlotsInOrderAndAFullQueueDropsTheCopy) {
    for (uint32_t n = 0; n < MatrixCopySlot::kCount; ++n) {
        ctx()->set_u32(reg::s2, 0x80500000 + 64 * n);
        ctx()->set_u32(reg::t5, 0x80600000 + 64 * n);
        func_8029DCD4(rdram(), ctx());
    }
    EXPECT_EQ(gMatrixCopyMark.get(rdram()), MatrixCopySlot::at(119));
    EXPECT_EQ(slot(119), (std::vector<uint32_t>{0x80500000 + 64 * 119, 0x80600000 + 64 * 119, 1}));
    const std::vector<uint32_t> full = guest_words(MatrixCopySlot::kFirst, 360);
    ctx()->set_u32(reg::s2, 0x80700000);
    func_8029DCD4(rdram(), ctx());
    EXPECT_EQ(guest_words(MatrixCopySlot::kFirst, 360), full);
    EXPECT_EQ(read_u32(rdram(), gMatrixCopyMark.address + 4), 0u);  // nothing past the slots
}

TEST_F(PartTransformsTest, AnInterpolationByteOtherThanZeroOrOneTraps) {
    one_part_channel(100, -1);
    write_u8(rdram(), channel(0) + AnimChannel::kInterpolation, 2);
    EXPECT_EXIT(pass(kBufferA, kBufferB), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x8029E5AC));
}

}  // namespace
}  // namespace qv
