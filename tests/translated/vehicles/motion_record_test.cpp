#include <gtest/gtest.h>

#include <vector>

#include "tests/support/vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

class MotionRecordTest : public test::VehicleTest {
protected:
    // Bytes 1, 2, 3, ... from the address on.
    void pattern(uint32_t address, uint32_t count, uint8_t first) {
        std::vector<uint8_t> bytes(count);
        for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
        seed_bytes(address, bytes);
    }
};

TEST_F(MotionRecordTest, ResetClearsTheMotionAndKeepsTheModulesFields) {
    pattern(kMotion, VehicleMotion::kSize, 0x40);
    write_u8(rdram(), field(VehicleMotion::kSurfaceClass), 0);
    write_u8(rdram(), field(VehicleMotion::kHitStrength), 0);
    const std::vector<uint8_t> before = guest_bytes(kMotion, VehicleMotion::kSize);
    ctx()->set_f32(0, 3.0f);
    func_802A754C(rdram(), ctx());

    std::vector<uint8_t> expected = before;
    auto set = [&](uint32_t offset, uint32_t count, uint8_t value) {
        for (uint32_t i = 0; i < count; ++i) expected[offset + i] = value;
    };
    set(VehicleMotion::kClimbRatio, 4, 0);  // 0.0
    set(VehicleMotion::kFallSpeed, 36, 0);  // the nine fall words
    set(VehicleMotion::kSurfaceClass, 1, 1);
    set(VehicleMotion::kSpeed, 2, 0);
    set(VehicleMotion::kContactState, 3, 0);
    set(VehicleMotion::kSkidLatch, 1, 0);
    set(VehicleMotion::kPlacedSurface, 4, 0);  // +155 .. +158
    set(VehicleMotion::kHitStrength, 1, 1);
    set(VehicleMotion::kModuleBytes161, 5, 0);  // +161 .. +165
    EXPECT_EQ(guest_bytes(kMotion, VehicleMotion::kSize), expected);
    EXPECT_EQ(expected[154], before[154]);
    EXPECT_EQ(expected[159], before[159]);
    EXPECT_EQ(ctx()->f32_bits(0), 0u);
}

TEST_F(MotionRecordTest, ScratchSaveAndRestoreBringBackAllBytes) {
    constexpr uint32_t kX = kPosition, kY = kPosition + 4, kZ = kPosition + 8;
    pattern(kBlock, AnimChannel::kBlockSize, 1);
    pattern(kMotion, VehicleMotion::kSize, 0x80);
    seed_words(kPosition, {0x11223344, 0x8899AABB, 0xFFFFFFFE});
    const std::vector<uint8_t> vehicle = guest_bytes(kBlock, AnimChannel::kBlockSize + VehicleMotion::kSize);
    ctx()->set_u32(reg::v0, kBlock);
    ctx()->set_u32(reg::v1, kX);
    ctx()->set_u32(reg::a0, kY);
    ctx()->set_u32(reg::a1, kZ);
    func_802A75DC(rdram(), ctx());

    const uint32_t scratch = gVehicleScratch.address;
    EXPECT_EQ(guest_bytes(scratch, 768 + 166), vehicle);
    // The position words as big-endian bytes at 0x803EBB46, which is not word-aligned.
    EXPECT_EQ(scratch + VehicleScratch::kPosition, 0x803EBB46u);
    EXPECT_EQ(guest_bytes(0x803EBB46, 12), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x88, 0x99, 0xAA, 0xBB,
                                                                 0xFF, 0xFF, 0xFF, 0xFE}));

    pattern(kBlock, AnimChannel::kBlockSize + VehicleMotion::kSize, 0x33);
    seed_words(kPosition, {0, 0, 0});
    ctx()->set_u32(reg::t0, 0);
    ctx()->set_u32(reg::a2, 0x80430000);
    ctx()->set_u32(reg::a3, 0x80430100);
    func_802A768C(rdram(), ctx());
    EXPECT_EQ(guest_bytes(kBlock, 768 + 166), vehicle);
    EXPECT_EQ(guest_words(kPosition, 3), (std::vector<uint32_t>{0x11223344, 0x8899AABB, 0xFFFFFFFE}));
    EXPECT_EQ(ctx()->u32(reg::a2), 0x80430000u);
    EXPECT_EQ(ctx()->u32(reg::a3), 0x80430100u);
}

TEST_F(MotionRecordTest, RestoreCopiesExactlyItsCountFirst) {
    constexpr uint32_t kSource = 0x80430000, kDestination = 0x80430100;
    for (uint32_t count : {16u, 12u, 5u}) {
        SCOPED_TRACE(count);
        pattern(kSource, 32, 1);
        fill_guest(rdram(), kDestination, 0xEE, 32);
        ctx()->set_u32(reg::v0, kBlock);
        ctx()->set_u32(reg::v1, kPosition);
        ctx()->set_u32(reg::a0, kPosition + 4);
        ctx()->set_u32(reg::a1, kPosition + 8);
        ctx()->set_u32(reg::t0, count);
        ctx()->set_u32(reg::a2, kSource);
        ctx()->set_u32(reg::a3, kDestination);
        func_802A768C(rdram(), ctx());
        std::vector<uint8_t> expected = guest_bytes(kSource, count);
        expected.resize(32, 0xEE);
        EXPECT_EQ(guest_bytes(kDestination, 32), expected);
        EXPECT_EQ(ctx()->u32(reg::a2), kSource + count);
        EXPECT_EQ(ctx()->u32(reg::a3), kDestination + count);
    }
}

TEST_F(MotionRecordTest, BlockCopiesFollowTheFrameIndexAndTheirCounts) {
    constexpr uint32_t kFirst = 0x80440000, kSecond = 0x80450000;
    struct Case {
        uint8_t frame_index;
        uint32_t count;
        uint32_t from, to;
    };
    for (const Case& c : {Case{0, 2048, kFirst, kSecond}, Case{1, 2048, kSecond, kFirst}, Case{0, 20, kFirst, kSecond}}) {
        SCOPED_TRACE(c.count);
        pattern(c.from, c.count + 8, 7);
        fill_guest(rdram(), c.to, 0xEE, c.count + 8);
        gFrameIndex.set(rdram(), c.frame_index);
        ctx()->set_u32(reg::a0, kFirst);
        ctx()->set_u32(reg::a1, kSecond);
        ctx()->set_u32(reg::a2, c.count);
        func_802A7764(rdram(), ctx());
        std::vector<uint8_t> expected = guest_bytes(c.from, c.count);
        expected.resize(c.count + 8, 0xEE);
        EXPECT_EQ(guest_bytes(c.to, c.count + 8), expected);
    }

    // One 64-byte matrix at the same offset in two bases, whatever t3 holds.
    pattern(kFirst + 0x100, 72, 9);
    fill_guest(rdram(), kSecond + 0x100, 0xEE, 72);
    ctx()->set_u32(reg::t0, kFirst);
    ctx()->set_u32(reg::t1, kSecond);
    ctx()->set_u32(reg::t2, 0x100);
    ctx()->set_u32(reg::t3, 4096);
    func_802AA838(rdram(), ctx());
    std::vector<uint8_t> expected = guest_bytes(kFirst + 0x100, 64);
    expected.resize(72, 0xEE);
    EXPECT_EQ(guest_bytes(kSecond + 0x100, 72), expected);
}

}  // namespace
}  // namespace qv
