#include <gtest/gtest.h>

#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using al::ALFilter;
using al::ALLink;
using al::ALParam;
using al::ALSynth;

constexpr uint32_t kGlobals = 0x803682A8;  // the synthesizer is its first member
constexpr uint32_t kRecords = 0x80200000;

uint32_t record(int i) { return kRecords + static_cast<uint32_t>(i) * ALParam::kSize; }

class FilterProtocolTest : public test::GuestTest {
protected:
    FilterProtocolTest() { al::alGlobals.set(rdram(), kGlobals); }

    // A pool built as the synthesizer builds it: each record in front of the one before.
    void build_pool(int count) {
        uint32_t head = 0;
        for (int i = 0; i < count; ++i) {
            write_u32(rdram(), record(i) + ALParam::next, head);
            head = record(i);
        }
        write_u32(rdram(), pool(), head);
    }
    uint32_t pool() const { return kGlobals + ALSynth::paramList; }
    uint32_t alloc() {
        call_guest(rdram(), ctx(), __allocParam);
        return result_u32(ctx());
    }
};

TEST_F(FilterProtocolTest, NewFilterSetsTheHeader) {
    constexpr uint32_t filter = 0x80210000;
    fill_guest(rdram(), filter, 0xEE, ALFilter::kSize);
    call_guest(rdram(), ctx(), alFilterNew, filter, 0x802DAE20u, 0x802DB000u, al::AL_ENVMIX);
    EXPECT_EQ(guest_words(filter, 5), (std::vector<uint32_t>{0, 0x802DAE20, 0x802DB000, 0, 4}));
}

TEST_F(FilterProtocolTest, PoolGivesRecordsFromTheLastBuiltAndTakesFreedOnesFirst) {
    build_pool(3);
    const uint32_t first = alloc();
    EXPECT_EQ(first, record(2));
    EXPECT_EQ(read_u32(rdram(), first + ALParam::next), 0u);
    EXPECT_EQ(alloc(), record(1));

    write_u32(rdram(), record(2) + ALParam::next, 0xDEAD);
    call_guest(rdram(), ctx(), __freeParam, record(2));
    EXPECT_EQ(read_u32(rdram(), record(2) + ALParam::next), record(0));
    EXPECT_EQ(alloc(), record(2));
    EXPECT_EQ(alloc(), record(0));
}

TEST_F(FilterProtocolTest, EmptyPoolGivesZeroAndChangesNothing) {
    build_pool(0);
    EXPECT_EQ(alloc(), 0u);
    EXPECT_EQ(read_u32(rdram(), pool()), 0u);
}

// A freed physical voice leaves its list and goes to the front of the lame list.
TEST_F(FilterProtocolTest, FreedVoiceGoesToTheFrontOfTheLameList) {
    constexpr uint32_t voice_a = 0x80220000, voice_b = 0x80220100, lame_voice = 0x80220200;
    const uint32_t alloc_list = kGlobals + ALSynth::pAllocList, lame_list = kGlobals + ALSynth::pLameList;
    call_guest(rdram(), ctx(), alLink, voice_a, alloc_list);
    call_guest(rdram(), ctx(), alLink, voice_b, alloc_list);  // allocated: b, a
    call_guest(rdram(), ctx(), alLink, lame_voice, lame_list);

    call_guest(rdram(), ctx(), _freePVoice, kGlobals, voice_a);
    EXPECT_EQ(read_u32(rdram(), alloc_list + ALLink::next), voice_b);
    EXPECT_EQ(read_u32(rdram(), voice_b + ALLink::next), 0u);
    EXPECT_EQ(read_u32(rdram(), lame_list + ALLink::next), voice_a);
    EXPECT_EQ(guest_words(voice_a, 2), (std::vector<uint32_t>{lame_voice, lame_list}));
    EXPECT_EQ(read_u32(rdram(), lame_voice + ALLink::prev), voice_a);
}

using FilterProtocolDeathTest = FilterProtocolTest;

TEST_F(FilterProtocolDeathTest, PoolOfAClosedLibraryIsAtAddressZero) {
    al::alGlobals.set(rdram(), 0);
    EXPECT_EXIT(alloc(), testing::ExitedWithCode(71), test::fatal_line("guest_bounds", ALSynth::paramList));
}

}  // namespace
}  // namespace qv
