#include <gtest/gtest.h>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles_animation_channels_test {
namespace {

constexpr uint32_t kBlock = 0x80400000;
constexpr uint32_t kDescriptorA = 0x80410000;
constexpr uint32_t kDescriptorB = 0x80410100;

class AnimationChannelsTest : public test::GuestTest {
protected:
    uint32_t channel(uint32_t i) const { return AnimChannel::in_block(kBlock, i); }

    void index_call(GuestFunction* routine, uint32_t index, uint32_t value, bool block_in_v1 = false) {
        ctx()->set_u32(reg::v0, index);
        ctx()->set_u32(block_in_v1 ? reg::v1 : reg::a0, kBlock);
        if (!block_in_v1) ctx()->set_u32(reg::v1, value);
        routine(rdram(), ctx());
    }

    void keyed_table() {
        write_u32(rdram(), AnimChannel::kKeyedTable, kDescriptorA);
        write_u32(rdram(), AnimChannel::kKeyedTable + AnimChannel::kSize, kDescriptorB);
        write_u32(rdram(), AnimChannel::kKeyedTable + 2 * AnimChannel::kSize, 0xFFFFFFFF);
    }

    void key_call(GuestFunction* routine, uint32_t key, uint32_t value) {
        ctx()->set_u32(reg::v0, key);
        ctx()->set_u32(reg::v1, value);
        routine(rdram(), ctx());
    }

    uint8_t byte(uint32_t at, uint32_t field) { return read_u8(rdram(), at + field); }
};

TEST_F(AnimationChannelsTest, IndexAccessorsWriteTheirFieldsOfTheAddressedChannel) {
    const uint32_t c = channel(5);
    ctx()->set_f32(0, 0.25f);
    index_call(func_802A0360, 5, 0x103);  // key position, phase
    EXPECT_EQ(byte(c, AnimChannel::kKeyPosition), 3);
    EXPECT_EQ(read_f32(rdram(), c + AnimChannel::kPhase), 0.25f);
    index_call(func_802A039C, 5, 200);
    index_call(func_802A03D4, 5, 1);
    index_call(func_802A040C, 5, 1);
    ctx()->set_f32(0, 0.5f);
    index_call(func_802A0480, 5, 1);
    EXPECT_EQ(byte(c, AnimChannel::kSpeed), 200);
    EXPECT_EQ(byte(c, AnimChannel::kDirection), 1);
    EXPECT_EQ(byte(c, AnimChannel::kEndMode), 1);
    EXPECT_EQ(byte(c, AnimChannel::kInterpolation), 1);
    EXPECT_EQ(read_f32(rdram(), c + AnimChannel::kTension), 0.5f);

    write_u16(rdram(), c + AnimChannel::kPassCount, 7);
    index_call(func_802A0290, 5, 0xFFFFFFFF);  // start, endless
    EXPECT_EQ(byte(c, AnimChannel::kRunning), 1);
    EXPECT_EQ(read_s16(rdram(), c + AnimChannel::kPassLimit), -1);
    EXPECT_EQ(read_u16(rdram(), c + AnimChannel::kPassCount), 0);
    write_u16(rdram(), c + AnimChannel::kPassCount, 7);
    index_call(func_802A0444, 5, 2);  // passes only: running stays
    EXPECT_EQ(read_u16(rdram(), c + AnimChannel::kPassCount), 0);
    EXPECT_EQ(read_s16(rdram(), c + AnimChannel::kPassLimit), 2);
    EXPECT_EQ(byte(c, AnimChannel::kRunning), 1);

    index_call(func_802A02E4, 5, 0, true);  // stop, block in v1
    EXPECT_EQ(byte(c, AnimChannel::kRunning), 0);
    ctx()->set_f32(0, 0.75f);
    index_call(func_802A0320, 5, 0, true);  // rewind leaves f0 = 0.0
    EXPECT_EQ(byte(c, AnimChannel::kKeyPosition), 0);
    EXPECT_EQ(ctx()->f32(0), 0.0f);
    write_u8(rdram(), c + AnimChannel::kKeyPosition, 2);
    index_call(func_802A0360, 5, 2);  // with f0 as the rewind left it
    EXPECT_EQ(read_f32(rdram(), c + AnimChannel::kPhase), 0.0f);
    EXPECT_EQ(guest_bytes(channel(4), 24), std::vector<uint8_t>(24, 0));  // the neighbours are untouched
    EXPECT_EQ(guest_bytes(channel(6), 24), std::vector<uint8_t>(24, 0));
}

TEST_F(AnimationChannelsTest, StateReadSignExtendsTheByteFieldsButNotSpeedOrPasses) {
    const uint32_t c = channel(2);
    seed_bytes(c + AnimChannel::kRunning, {1, 0xFF, 0x80, 9, 200});
    write_u16(rdram(), c + AnimChannel::kPassCount, 0x8001);
    write_u16(rdram(), c + AnimChannel::kPassLimit, 0xFFFF);
    write_f32(rdram(), c + AnimChannel::kPhase, 0.625f);
    index_call(func_802A04BC, 2, 0, true);
    EXPECT_EQ(ctx()->s32(reg::v1), 1);
    EXPECT_EQ(ctx()->s32(reg::a0), -1);
    EXPECT_EQ(ctx()->s32(reg::a1), -128);
    EXPECT_EQ(ctx()->u32(reg::a2), 200u);
    EXPECT_EQ(ctx()->u32(reg::a3), 0x8001u);
    EXPECT_EQ(ctx()->u32(reg::t0), 0xFFFFu);
    EXPECT_EQ(ctx()->s32(reg::t1), 9);
    EXPECT_EQ(ctx()->f32(0), 0.625f);
}

TEST_F(AnimationChannelsTest, KeyAccessorsFindTheChannelByItsDescriptor) {
    keyed_table();
    const uint32_t b = AnimChannel::kKeyedTable + AnimChannel::kSize;
    key_call(func_802A06B4, kDescriptorB, 0);
    EXPECT_EQ(ctx()->u32(reg::v0), b);
    key_call(func_802A05D0, kDescriptorB, 100);
    key_call(func_802A05F8, kDescriptorB, 1);
    key_call(func_802A0620, kDescriptorB, 1);
    key_call(func_802A0508, kDescriptorB, 3);
    EXPECT_EQ(byte(b, AnimChannel::kSpeed), 100);
    EXPECT_EQ(byte(b, AnimChannel::kDirection), 1);
    EXPECT_EQ(byte(b, AnimChannel::kEndMode), 1);
    EXPECT_EQ(byte(b, AnimChannel::kRunning), 1);
    EXPECT_EQ(read_s16(rdram(), b + AnimChannel::kPassLimit), 3);
    ctx()->set_f32(0, 0.5f);
    key_call(func_802A05A4, kDescriptorB, 2);
    EXPECT_EQ(byte(b, AnimChannel::kKeyPosition), 2);
    write_u16(rdram(), b + AnimChannel::kPassCount, 4);
    key_call(func_802A0648, kDescriptorB, 9);
    EXPECT_EQ(read_u16(rdram(), b + AnimChannel::kPassCount), 0);
    EXPECT_EQ(read_s16(rdram(), b + AnimChannel::kPassLimit), 9);
    key_call(func_802A0674, kDescriptorB, 0);
    EXPECT_EQ(ctx()->u32(reg::a2), 100u);
    EXPECT_EQ(ctx()->s32(reg::t1), 2);
    EXPECT_EQ(ctx()->f32(0), 0.5f);
    key_call(func_802A0540, kDescriptorB, 0);
    EXPECT_EQ(byte(b, AnimChannel::kRunning), 0);
    key_call(func_802A0570, kDescriptorB, 0);
    EXPECT_EQ(byte(b, AnimChannel::kKeyPosition), 0);
    EXPECT_EQ(read_f32(rdram(), b + AnimChannel::kPhase), 0.0f);
    EXPECT_EQ(guest_bytes(AnimChannel::kKeyedTable + 4, 20), std::vector<uint8_t>(20, 0));  // channel A untouched
}

TEST_F(AnimationChannelsTest, AKeyMissingFromTheTableIsFatalRatherThanAWalkPastIt) {
    keyed_table();
    write_u32(rdram(), AnimChannel::kKeyedTable + 3 * AnimChannel::kSize, 0x80420000);  // beyond the end word
    ctx()->set_u32(reg::v0, 0x80420000);
    EXPECT_EXIT(func_802A06B4(rdram(), ctx()), testing::ExitedWithCode(71),
                test::fatal_line("anim_key_missing", 0x80420000));
}

// One advance of a channel and what it leaves.
struct AdvanceCase {
    const char* name;
    int32_t keys;
    int8_t direction;
    uint8_t end_mode;
    int16_t limit;
    int16_t passes;
    uint32_t key;
    float phase;
    uint8_t speed;
    // Expected.
    uint32_t key_after;
    float phase_after;
    int8_t direction_after;
    uint8_t running_after;
    int16_t passes_after;
};

class AnimationAdvanceTest : public AnimationChannelsTest, public testing::WithParamInterface<AdvanceCase> {
protected:
    static constexpr float kRateOver300 = 0.0625f;  // with speed 8, a step of 0.5

    void advance(uint32_t c, int32_t keys, uint32_t key, float phase) {
        ctx()->set_u32(reg::t0, c);
        ctx()->set_f32(30, phase);
        ctx()->set_f32(6, kRateOver300);
        ctx()->set_s32(reg::t6, keys);
        ctx()->set_u32(reg::t2, key);
        func_8029F1BC(rdram(), ctx());
    }

    void seed(uint32_t c, const AdvanceCase& a) {
        seed_bytes(c + AnimChannel::kRunning,
                   {1, static_cast<uint8_t>(a.direction), a.end_mode, static_cast<uint8_t>(a.key), a.speed});
        write_s16(rdram(), c + AnimChannel::kPassLimit, a.limit);
        write_s16(rdram(), c + AnimChannel::kPassCount, a.passes);
        write_f32(rdram(), c + AnimChannel::kPhase, a.phase);
    }
};

TEST_P(AnimationAdvanceTest, MovesAlongTheKeysAndHandlesTheEnds) {
    const AdvanceCase& a = GetParam();
    const uint32_t c = channel(0);
    seed(c, a);
    advance(c, a.keys, a.key, a.phase);
    EXPECT_EQ(byte(c, AnimChannel::kKeyPosition), a.key_after);
    EXPECT_EQ(read_f32(rdram(), c + AnimChannel::kPhase), a.phase_after);
    EXPECT_EQ(read_s8(rdram(), c + AnimChannel::kDirection), a.direction_after);
    EXPECT_EQ(byte(c, AnimChannel::kRunning), a.running_after);
    EXPECT_EQ(read_s16(rdram(), c + AnimChannel::kPassCount), a.passes_after);
    if (a.keys >= 2) {
        EXPECT_EQ(ctx()->u32(reg::t2), a.key_after);
        EXPECT_EQ(ctx()->f32(30), a.phase_after);
    }
}

const AdvanceCase kAdvanceCases[] = {
    {"WithinASegment", 5, 0, 0, -1, 0, 1, 0.25f, 8, 1, 0.75f, 0, 1, 0},
    {"AcrossSegments", 5, 0, 0, -1, 0, 1, 0.75f, 8, 2, 0.25f, 0, 1, 0},
    {"WrapKeepsThePhase", 5, 0, 0, -1, 2, 3, 0.75f, 8, 0, 0.25f, 0, 1, 3},
    {"BounceAtTheLastSegment", 5, 0, 1, -1, 0, 3, 0.75f, 8, 3, 1.0f, 1, 1, 1},
    {"BackwardWithinASegment", 5, 1, 0, -1, 0, 2, 0.75f, 8, 2, 0.25f, 1, 1, 0},
    {"BackwardPastTheStartWraps", 5, 1, 0, -1, 0, 0, 0.3f, 8, 3, 0.8f, 1, 1, 1},
    {"BackwardBounce", 5, 1, 1, -1, 0, 0, 0.3f, 8, 0, 0.0f, 0, 1, 1},
    {"LimitOneStopsAtTheEnd", 5, 0, 0, 1, 0, 3, 0.75f, 8, 3, 1.0f, 0, 0, 1},
    {"LimitReachedInBounceModeTurnsBack", 5, 0, 1, 1, 0, 3, 0.75f, 8, 3, 1.0f, 1, 0, 1},
    {"BackwardLimitStopsAtTheStart", 5, 1, 0, 1, 0, 0, 0.3f, 8, 0, 0.0f, 1, 0, 1},
    {"SpeedZeroStaysStillAndRunning", 5, 0, 0, -1, 0, 2, 0.4f, 0, 2, 0.4f, 0, 1, 0},
    {"OneKeyStopsInsteadOfDividingByZero", 1, 0, 0, -1, 0, 0, 0.75f, 8, 0, 0.75f, 0, 0, 0},
    {"NoKeysStopsToo", 0, 1, 0, -1, 0, 0, 0.75f, 8, 0, 0.75f, 1, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnimationAdvanceTest, testing::ValuesIn(kAdvanceCases),
                         [](const testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

TEST_F(AnimationAdvanceTest, ARestartAfterTheLimitPlaysAgain) {
    const uint32_t c = channel(3);
    seed(c, {"", 5, 0, 0, 1, 0, 3, 0.75f, 8, 0, 0, 0, 0, 0});
    advance(c, 5, 3, 0.75f);
    ASSERT_EQ(byte(c, AnimChannel::kRunning), 0);
    index_call(func_802A0320, 3, 0, true);
    index_call(func_802A0290, 3, 1);
    EXPECT_EQ(read_s16(rdram(), c + AnimChannel::kPassCount), 0);
    advance(c, 5, 0, 0.0f);
    EXPECT_EQ(byte(c, AnimChannel::kRunning), 1);
    EXPECT_EQ(read_f32(rdram(), c + AnimChannel::kPhase), 0.5f);
}

TEST_F(AnimationAdvanceTest, AnEndModeOtherThanWrapOrBounceTrapsAtTheWrap) {
    const uint32_t c = channel(0);
    seed(c, {"", 5, 0, 2, -1, 0, 3, 0.75f, 8, 0, 0, 0, 0, 0});
    advance(c, 5, 1, 0.25f);  // no wrap: no trap
    EXPECT_EQ(byte(c, AnimChannel::kKeyPosition), 1);
    EXPECT_EXIT(advance(c, 5, 3, 0.75f), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x8029F1BC));
}

}  // namespace
}  // namespace qv::vehicles_animation_channels_test