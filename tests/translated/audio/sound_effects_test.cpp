// The sound-effect calls over the real pool and event queue of the game's
// sound player: chains and their start times, refused ids, stops by mask and
// group, handle words, group volumes, cues and the list counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sound_fixture.h"
#include "translated/audio/sound_effects.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

using test::SoundTest;
using Q = SoundTest::Queued;

class SoundEffectsTest : public SoundTest {
protected:
    SoundEffectsTest() {
        build();
        gModeFrames.set(rdram(), 5);
        gCurrentLevel.set(rdram(), 1);
    }
    std::vector<uint32_t> stopped() {
        std::vector<uint32_t> out;
        for (const Queued& q : queued()) {
            if (q.type == SND_STOP_EVT) out.push_back(q.inst);
        }
        return out;
    }
};

TEST_F(SoundEffectsTest, AChainStartsEachSoundAfterItsOwnDelayAndReturnsItsLastInstance) {
    add_sound(1, {.next = 2, .delay = 0});
    add_sound(2, {.next = 3, .delay = 2});
    add_sound(3, {.delay = 4});
    const uint32_t handle = play(1, kHandle);
    EXPECT_EQ(handle, inst(2));
    EXPECT_EQ(read_u32(rdram(), kHandle), inst(2));
    EXPECT_EQ(read_u32(rdram(), inst(2) + SoundInstance::kHandleWord), kHandle);
    EXPECT_EQ(flags(2), SoundInstance::kHandle);
    EXPECT_EQ(flags(0), 0);
    EXPECT_EQ(read_u32(rdram(), kPlayer + SoundPlayer::kLastInstance), inst(2));
    EXPECT_EQ(queued(), (std::vector<Q>{{SND_PLAY_EVT, 1, inst(0), 0},
                                        {SND_PLAY_EVT, 2 * 33333 + 1, inst(1), 0},
                                        {SND_PLAY_EVT, 4 * 33333 + 1, inst(2), 0}}));
    // Newest first: the handle, then the earlier sounds.
    EXPECT_EQ(gSoundActiveHead.get(rdram()), inst(2));
    EXPECT_EQ(gSoundActiveTail.get(rdram()), inst(0));
    EXPECT_EQ(read_u32(rdram(), inst(2) + SoundInstance::kNext), inst(1));
    EXPECT_EQ(read_u32(rdram(), inst(0) + SoundInstance::kPrev), inst(1));
    EXPECT_EQ(gSoundFreeHead.get(rdram()), inst(3));
}

TEST_F(SoundEffectsTest, ANewInstanceTakesItsSettingsFromTheSound) {
    add_sound(1, {.decay = -1, .key_max = 0x9A, .key_base = 72, .detune = 5});
    add_sound(2, {.key_max = 0x20, .key_base = 48, .detune = 5});
    play(1);
    play(2);
    // Sustained: priority 65 and flag 0x02; keyMax's top bits become flags.
    EXPECT_EQ(read_u8(rdram(), inst(0) + SoundInstance::kPriority), 65);
    EXPECT_EQ(flags(0), 0x90 | SoundInstance::kSustained | SoundInstance::kHandle);
    EXPECT_EQ(state(0), SoundInstance::kAllocated);
    EXPECT_EQ(read_s32(rdram(), inst(0) + SoundInstance::kRetries), 2);
    EXPECT_EQ(read_s16(rdram(), inst(0) + SoundInstance::kVolume), 0x7FFF);
    EXPECT_EQ(read_u8(rdram(), inst(0) + SoundInstance::kPanOffset), 64);
    EXPECT_EQ(read_f32(rdram(), inst(0) + SoundInstance::kPitch), 1.0f);
    call_guest(rdram(), ctx(), alCents2Ratio, 1205);
    EXPECT_EQ(read_f32(rdram(), inst(0) + SoundInstance::kBasePitch), result_f32(ctx()));
    // A glide leaves the detune out of the base pitch.
    EXPECT_EQ(read_u8(rdram(), inst(1) + SoundInstance::kPriority), 64);
    call_guest(rdram(), ctx(), alCents2Ratio, -1200);
    EXPECT_EQ(read_f32(rdram(), inst(1) + SoundInstance::kBasePitch), result_f32(ctx()));
}

TEST_F(SoundEffectsTest, IdsAreRefusedOnlyWhereTheGameRefusesThem) {
    for (int id : {12, 20, 21, 30}) add_sound(id, {});
    struct Case {
        int id;
        uint32_t frames;
        int32_t level;
        bool plays;
    };
    for (Case c : {Case{0, 5, 1, false}, Case{12, 0, 1, false}, Case{12, 1, 1, true}, Case{20, 5, 38, false},
                   Case{21, 5, 49, false}, Case{20, 5, 37, true}, Case{21, 5, 1, true}, Case{30, 0, 38, true}}) {
        SCOPED_TRACE(c.id);
        gModeFrames.set(rdram(), c.frames);
        gCurrentLevel.set(rdram(), c.level);
        EXPECT_EQ(play(c.id) != 0, c.plays);
    }
}

TEST_F(SoundEffectsTest, AnIdPastTheBanksSoundsEndsTheChainAsAFullPoolDoes) {
    add_sound(1, {.next = 2});
    add_sound(2, {.next = 9});  // 9 is past the instrument's sounds
    EXPECT_EQ(play(1), inst(1));
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029A7E4(0x80309124, 9)"}));
    EXPECT_EQ(queued().size(), 2u);
    EXPECT_EQ(flags(1), SoundInstance::kHandle);
}

class SmallPoolTest : public SoundTest {};

TEST_F(SmallPoolTest, WithThePoolEmptyTheChainEndsAtTheLastInstanceItGot) {
    build(2);
    gModeFrames.set(rdram(), 5);
    add_sound(1, {.next = 2});
    add_sound(2, {.next = 3});
    add_sound(3, {});
    EXPECT_EQ(play(1, kHandle), inst(1));
    EXPECT_EQ(read_u32(rdram(), kHandle), inst(1));
    EXPECT_EQ(play(3, kHandle), 0u);
    EXPECT_EQ(read_u32(rdram(), kHandle), 0u);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029A7E4(0x80309124, 3)", "func_8029A7E4(0x80309124, 3)"}));
}

TEST_F(SoundEffectsTest, ARepeatPointMakesThePlayCallPostTheRepeatOnItsHandle) {
    add_sound(1, {.next = 2, .delay = 1});
    add_sound(2, {.next = 3, .delay = 3, .key_max = 0x10});  // the repeat point
    add_sound(3, {.delay = 2});
    const uint32_t handle = play(1, kHandle);
    ASSERT_EQ(handle, inst(2));
    EXPECT_EQ(flags(1), 0);  // the repeat point's own flag is cleared
    EXPECT_EQ(flags(2), SoundInstance::kHandle | SoundInstance::kRepeat);
    // The repeat point starts after the delays before it; the repeat comes after its own delay.
    EXPECT_EQ(queued(), (std::vector<Q>{{SND_PLAY_EVT, 33333 + 1, inst(0), 0},
                                        {SND_PLAY_EVT, 33333 + 1, inst(1), 0},
                                        {SND_PLAY_EVT, 2 * 33333 + 1, inst(2), 0},
                                        {SND_REPEAT_EVT, 3 * 33333 + 1, inst(2), 2}}));
    const uint32_t items = read_u32(rdram(), kPlayer + SoundPlayer::kQueue + 8);
    uint32_t last = items;
    for (uint32_t i = items; i != 0; i = read_u32(rdram(), i)) last = i;
    EXPECT_EQ(read_u32(rdram(), last + 0xC + SoundEvent::kBank), kBank);
}

TEST_F(SoundEffectsTest, StopsByMaskMatchEveryBitOfTheMask) {
    for (int id = 1; id <= 4; ++id) add_sound(id, {});
    for (int id = 1; id <= 4; ++id) play(id);
    // Instance 0: plain handle; 1: repeat-pending handle; 2: sustained handle; 3: not a handle.
    write_u8(rdram(), inst(1) + SoundInstance::kFlags, 0x11);
    write_u8(rdram(), inst(2) + SoundInstance::kFlags, 0x03);
    write_u8(rdram(), inst(3) + SoundInstance::kFlags, 0x12);
    struct Case {
        GuestFunction* stop;
        std::vector<int> stopped;  // newest first
    };
    size_t before = 0;
    for (const Case& c : {Case{func_80260A10, {2}}, Case{func_802609F0, {1}}, Case{func_802609D0, {2, 1, 0}}}) {
        call_guest(rdram(), ctx(), c.stop);
        const std::vector<uint32_t> all = stopped();
        std::vector<uint32_t> expected;
        for (int i : c.stopped) expected.push_back(inst(i));
        EXPECT_EQ(std::vector<uint32_t>(all.begin() + static_cast<long>(before), all.end()), expected);
        before = all.size();
    }
    EXPECT_EQ(flags(1), 0x01);  // the stop cleared the pending repeat
}

TEST_F(SoundEffectsTest, AStopClearsTheRepeatAndAGroupStopReachesEveryMemberOfTheGroup) {
    add_sound(1, {.group = 5});
    add_sound(2, {.group = 3});
    add_sound(3, {.group = 5, .key_max = 0x10});
    play(1);
    play(2);
    play(3);
    EXPECT_EQ(flags(2) & SoundInstance::kRepeat, SoundInstance::kRepeat);
    call_guest(rdram(), ctx(), func_80260A30, 0x105u);  // the low byte is the group
    EXPECT_EQ(stopped(), (std::vector<uint32_t>{inst(2), inst(0)}));
    EXPECT_EQ(flags(2) & SoundInstance::kRepeat, 0);
}

TEST_F(SoundEffectsTest, CallsOnNoInstancePrintAndPostNothing) {
    call_guest(rdram(), ctx(), func_802608C8, 0u);
    call_guest(rdram(), ctx(), func_80260AB8, 0u, 8u, 100u);
    call_guest(rdram(), ctx(), func_80260634, 0u);
    EXPECT_EQ(result_u32(ctx()), 0u);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029A7E4(0x8030914C)", "func_8029A7E4(0x8030917C)"}));
    EXPECT_TRUE(queued().empty());
}

TEST_F(SoundEffectsTest, ControlCallsPostTheirEventNow) {
    add_sound(1, {});
    const uint32_t i = play(1);
    call_guest(rdram(), ctx(), func_80260AB8, i, 16u, 0x3F000000u);
    call_guest(rdram(), ctx(), func_80260AB8, i, 0x10004u, 40u);  // the type is a halfword
    call_guest(rdram(), ctx(), func_80260618, i, 0x1F3u);
    EXPECT_EQ(queued(), (std::vector<Q>{{SND_PITCH_EVT, 0, i, 0x3F000000}, {SND_PAN_EVT, 0, i, 40}, {SND_PLAY_EVT, 1, i, 0}}));
    EXPECT_EQ(read_u8(rdram(), i + SoundInstance::kPriority), 0xF3);
    call_guest(rdram(), ctx(), func_80260634, i);
    EXPECT_EQ(result_u32(ctx()), SoundInstance::kAllocated);
}

TEST_F(SoundEffectsTest, FreeingAnInstanceClearsTheHandleWordOnlyWhileItStillNamesIt) {
    add_sound(1, {});
    struct Case {
        uint32_t word;  // what the caller's word holds when the instance is freed
        uint32_t after;
    };
    for (Case c : {Case{1, 0}, Case{0x80555550, 0x80555550}}) {
        const uint32_t i = play(1, kHandle);
        const uint32_t word = c.word == 1 ? i : c.word;
        write_u32(rdram(), kHandle, word);
        call_guest(rdram(), ctx(), func_802604FC, i);
        EXPECT_EQ(read_u32(rdram(), kHandle), c.after == 0 ? 0u : word);
        EXPECT_EQ(read_u32(rdram(), i + SoundInstance::kHandleWord), 0u);
        EXPECT_EQ(read_u8(rdram(), i + SoundInstance::kState), SoundInstance::kFree);
        EXPECT_EQ(gSoundFreeHead.get(rdram()), i);
        EXPECT_EQ(gSoundActiveHead.get(rdram()), 0u);
    }
}

TEST_F(SoundEffectsTest, GroupVolumesAreKeptForEightGroupsAndTheRestReadFull) {
    add_sound(1, {.group = 2});
    add_sound(2, {.group = 9});
    play(1);
    play(2);
    call_guest(rdram(), ctx(), func_80260B40, 2u, 20000u);
    call_guest(rdram(), ctx(), func_80260B40, 9u, 1000u);
    const uint32_t table = gSoundGroupVolumes.get(rdram());
    EXPECT_EQ(read_s16(rdram(), table + 4), 20000);
    EXPECT_EQ(read_u32(rdram(), table + 16), 0u);  // nothing written past the table's 8 entries
    for (auto [group, volume] : {std::pair{2u, 20000u}, {9u, 0x7FFFu}, {0u, 0x7FFFu}, {63u, 0x7FFFu}}) {
        call_guest(rdram(), ctx(), func_80260B24, group);
        EXPECT_EQ(result_u32(ctx()), volume) << group;
    }
    std::vector<uint32_t> posted;
    for (const Q& q : queued()) {
        if (q.type == SND_GROUP_VOL_EVT) posted.push_back(q.inst);
    }
    EXPECT_EQ(posted, (std::vector<uint32_t>{inst(0), inst(1)}));
}

TEST_F(SoundEffectsTest, ACuePlaysItsSoundAndACueOf28OrMorePrintsAndPlaysNothing) {
    add_sound(7, {});
    gSfxBank.set(rdram(), kBank);
    write_u16(rdram(), kSoundCueTable + 2 * 27, 7);
    write_u16(rdram(), kSoundCueTable + 2 * 3, 0);
    call_guest(rdram(), ctx(), func_802619D0, 27u);
    EXPECT_EQ(gSoundActiveHead.get(rdram()), inst(0));
    call_guest(rdram(), ctx(), func_802619D0, 3u);
    call_guest(rdram(), ctx(), func_802619D0, 28u);
    call_guest(rdram(), ctx(), func_802619D0, 0xFFFFFFFFu);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029A7E4(0x80309280, 0x1C)", "func_8029A7E4(0x80309280, 0xFFFFFFFF)"}));
    EXPECT_EQ(gSoundFreeHead.get(rdram()), inst(1));
}

TEST_F(SoundEffectsTest, TheListCountsWalkBothListsAndTheActiveOneBackwards) {
    add_sound(1, {.next = 2});
    add_sound(2, {});
    play(1);
    play(2);
    const uint32_t a = 0x80207000, b = 0x80207004;
    write_u32(rdram(), a, 0xAAAAAAAA);
    call_guest(rdram(), ctx(), func_80260210, a, b);
    EXPECT_EQ(result_u32(ctx()), 3u);
    EXPECT_EQ(read_u16(rdram(), a), 29);
    EXPECT_EQ(read_u16(rdram(), a + 2), 0xAAAA);
    EXPECT_EQ(read_u32(rdram(), b), 3u);
}

}  // namespace
}  // namespace qv
