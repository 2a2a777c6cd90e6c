// The game's sound player over its real pool and event queue, with the
// synthesizer calls recorded: construction and the tick, the play step and its
// envelope, the voice limit with retries and stealing, releases, chains that
// pass events on, repeats and the events of freed instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sound_fixture.h"
#include "translated/audio/sound_effects.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

using test::call_line;
using test::SoundTest;
using Q = SoundTest::Queued;
using Lines = std::vector<std::string>;

constexpr uint32_t kPool = 0x80370C80;  // the first heap block

class SoundPlayerTest : public SoundTest {
protected:
    SoundPlayerTest() { gModeFrames.set(rdram(), 5); }

    // The recorded lines with alSynAllocVoice's configuration (a frame address) left out.
    Lines lines() {
        Lines out;
        for (std::string line : calls.lines()) {
            if (line.starts_with("alSynAllocVoice(")) line = line.substr(0, line.rfind(',')) + ")";
            out.push_back(line);
        }
        return out;
    }
    std::string alloc(int i) { return "alSynAllocVoice(" + hex(kSynth) + ", " + hex(voice(i)) + ")"; }
    static std::string hex(uint32_t v) { return call_line("", {v}).substr(1, call_line("", {v}).size() - 2); }
    // Plays one sound per id and runs the player until each has started.
    void start_all(std::initializer_list<int> ids) {
        for (int id : ids) play(id);
        run_to(now() + 2);
    }
    uint32_t queued_count(int16_t type, uint32_t instance) {
        uint32_t n = 0;
        for (const Q& q : queued()) n += q.type == type && q.inst == instance;
        return n;
    }
};

TEST_F(SoundPlayerTest, TheConstructorBuildsThePoolTheGroupsAndTheTick) {
    SoundTest::build(32, 64, 8);
    EXPECT_EQ(read_u32(rdram(), kPlayer + SoundPlayer::kPool), kPool);
    EXPECT_EQ(gSoundFreeHead.get(rdram()), kPool);
    for (int i = 0; i + 1 < 32; ++i) EXPECT_EQ(read_u32(rdram(), inst(i)), inst(i + 1)) << i;
    EXPECT_EQ(read_u32(rdram(), inst(31) + 4), inst(30));
    const uint32_t table = gSoundGroupVolumes.get(rdram());
    EXPECT_EQ(table, kPool + 32 * 64 + 64 * 28);  // after the pool and the event items
    for (uint32_t g = 0; g < 8; ++g) EXPECT_EQ(read_s16(rdram(), table + 2 * g), 0x7FFF);
    EXPECT_EQ(read_u32(rdram(), kPlayer + 0x04), kPlayer);
    EXPECT_EQ(read_u32(rdram(), kPlayer + 0x08), 0x8025F044u);
    EXPECT_EQ(read_u32(rdram(), kPlayer + SoundPlayer::kSynth), kSynth);
    EXPECT_EQ(read_s32(rdram(), kPlayer + SoundPlayer::kVoiceLimit), 8);
    EXPECT_EQ(read_s16(rdram(), kPlayer + SoundPlayer::kNextEvent), SND_TICK_EVT);
    EXPECT_EQ(read_s32(rdram(), kPlayer + SoundPlayer::kNextDelta), 33000);
    EXPECT_TRUE(queued().empty());
}

TEST_F(SoundPlayerTest, TheConstructorAddsThePlayerToTheSynthesizer) {
    write_s32(rdram(), kConfig + 0x0, 4);
    write_s32(rdram(), kConfig + 0x4, 8);
    write_s32(rdram(), kConfig + 0x8, 2);
    write_u32(rdram(), kConfig + 0xC, kHeap);
    write_u16(rdram(), kConfig + 0x10, 8);
    call_guest(rdram(), ctx(), func_8025EDF0, kConfig);
    EXPECT_TRUE(test::same_calls(calls.lines(), {call_line("alSynAddPlayer", {kSynth, kPlayer})}));
}

TEST_F(SoundPlayerTest, TheHandlerRepostsItsTickEvery33000Microseconds) {
    build();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), 33000);
    EXPECT_TRUE(queued().empty());  // the tick just posted is the next event
    EXPECT_EQ(read_s16(rdram(), kPlayer + SoundPlayer::kNextEvent), SND_TICK_EVT);
    EXPECT_EQ(read_s32(rdram(), kPlayer + SoundPlayer::kElapsed), 99000);
}

TEST_F(SoundPlayerTest, ThePlayStepStartsTheVoiceWithTheEnvelopeDividedByThePitch) {
    build();
    add_sound(1, {.attack = 10000, .key_max = 0x03, .pan = 70});
    const uint32_t i = play(1);
    write_f32(rdram(), i + SoundInstance::kBasePitch, 2.0f);
    calls.on("alSynAllocVoice", 3).effect([this](uint8_t* r, GuestCpuContext* c) {
        EXPECT_EQ(read_s16(r, c->u32(reg::a2)), 64);  // the instance's priority
    });
    step();
    EXPECT_EQ(step(), 5000);  // to the decay
    EXPECT_TRUE(test::same_calls(lines(), {"at 0", "at 1", alloc(0), call_line("alSynStartVoice", {kSynth, voice(0), kWaves}),
                                           call_line("alSynSetVol", {kSynth, voice(0), 0, 0}),
                                           // levels 127, volume and group 0x7FFF: one below full
                                           call_line("alSynSetVol", {kSynth, voice(0), 0x7FFE, 5000}),
                                           call_line("alSynSetPan", {kSynth, voice(0), 70}),
                                           call_line("alSynSetPitch", {kSynth, voice(0), 0x40000000}),
                                           call_line("alSynSetFXMix", {kSynth, voice(0), 24})}));
    EXPECT_EQ(state(0), SoundInstance::kPlaying);
    EXPECT_EQ(flags(0), SoundInstance::kHandle | SoundInstance::kHasVoice);
    EXPECT_EQ(voice_count(), 1);
    EXPECT_EQ(read_s16(rdram(), kPlayer + SoundPlayer::kNextEvent), SND_DECAY_EVT);
    EXPECT_EQ(read_u32(rdram(), kPlayer + SoundPlayer::kNextEvent + SoundEvent::kInstance), i);
}

TEST_F(SoundPlayerTest, TheEnvelopeDecaysReleasesAndFreesTheInstance) {
    build();
    add_sound(1, {.attack = 1000, .decay = 2000, .release = 3000, .decay_volume = 64, .group = 1});
    call_guest(rdram(), ctx(), func_80260B40, 1u, 16384u);
    const uint32_t i = play(1, kHandle);
    run_to(2);  // started
    calls.clear();
    run_to(1 + 1000 + 2000 + 3000 + 1);
    // 64 x 0x7FFF x 127 / 16129 = 16512; x 16384 / 32767 = 8256; one less.
    EXPECT_TRUE(test::same_calls(lines(), {"at 1001", call_line("alSynSetVol", {kSynth, voice(0), 8255, 2000}),
                                           "at 3001", call_line("alSynSetVol", {kSynth, voice(0), 0, 3000}),
                                           "at 6001", call_line("alSynStopVoice", {kSynth, voice(0)}),
                                           call_line("alSynFreeVoice", {kSynth, voice(0)})}));
    EXPECT_EQ(state(0), SoundInstance::kFree);
    EXPECT_EQ(read_u32(rdram(), kHandle), 0u);
    EXPECT_EQ(voice_count(), 0);
    EXPECT_EQ(queued_count(SND_END_EVT, i), 0u);
}

TEST_F(SoundPlayerTest, AReleaseTimeOfZeroFreesAtOnce) {
    build();
    add_sound(1, {.release = 0});
    play(1);
    run_to(2);
    calls.clear();
    run_to(3002);
    EXPECT_TRUE(test::same_calls(lines(), {"at 1001", call_line("alSynSetVol", {kSynth, voice(0), 0x64C7, 2000}),
                                           "at 3001", call_line("alSynSetVol", {kSynth, voice(0), 0, 0}),
                                           call_line("alSynStopVoice", {kSynth, voice(0)}),
                                           call_line("alSynFreeVoice", {kSynth, voice(0)})}));
    EXPECT_EQ(state(0), SoundInstance::kFree);
}

TEST_F(SoundPlayerTest, AtTheLimitANewSoundRetriesTwiceThenStealsTheOldestEligibleInstance) {
    build();
    add_sound(1, {.decay = 100000000});                  // ordinary, holds its voice
    add_sound(2, {.decay = -1});                          // sustained: never stolen
    add_sound(3, {.decay = 100000000, .key_max = 0x40});  // privileged: never stolen
    start_all({2, 3, 1, 1, 1, 1, 1, 1});                  // instances 0..7; the oldest ordinary one is 2
    run_to(33000);                                        // their decays done, the tick next
    ASSERT_EQ(voice_count(), 8);
    const uint32_t fresh = play(1);
    ASSERT_EQ(fresh, inst(8));
    calls.clear();
    run_to(33001 + 2 * 33333 + 1);
    // Two retries 33333 apart; the third attempt steals instance 2, which fades
    // over 1000 and ends; the new sound starts 1001 after the steal.
    EXPECT_EQ(state(2), SoundInstance::kStolen);
    EXPECT_EQ(state(8), SoundInstance::kWaiting);
    EXPECT_EQ(read_s32(rdram(), fresh + SoundInstance::kRetries), 2);
    run_to(99667 + 1001 + 1);
    EXPECT_TRUE(test::same_calls(lines(), {
        "at 33000", "at 33001", "at 66000", "at 66334", "at 99000", "at 99667",
        call_line("alSynSetVol", {kSynth, voice(2), 0, 1000}), "at 100667", call_line("alSynStopVoice", {kSynth, voice(2)}),
        call_line("alSynFreeVoice", {kSynth, voice(2)}), "at 100668", alloc(8),
        call_line("alSynStartVoice", {kSynth, voice(8), kWaves}), call_line("alSynSetVol", {kSynth, voice(8), 0, 0}),
        call_line("alSynSetVol", {kSynth, voice(8), 0x7FFE, 1000}), call_line("alSynSetPan", {kSynth, voice(8), 64}),
        call_line("alSynSetPitch", {kSynth, voice(8), 0x3F800000}), call_line("alSynSetFXMix", {kSynth, voice(8), 0})}));
    EXPECT_EQ(state(2), SoundInstance::kFree);
    EXPECT_EQ(state(8), SoundInstance::kPlaying);
    EXPECT_EQ(voice_count(), 8);
}

TEST_F(SoundPlayerTest, WithNothingToStealANewSoundIsFreed) {
    build(32, 64, 1);
    add_sound(1, {.decay = -1});
    add_sound(2, {});
    start_all({1});
    const uint32_t fresh = play(2, kHandle);
    run_to(now() + 1 + 2 * 33333 + 1);
    EXPECT_EQ(read_u8(rdram(), fresh + SoundInstance::kState), SoundInstance::kFree);
    EXPECT_EQ(read_u32(rdram(), kHandle), 0u);
    EXPECT_EQ(state(0), SoundInstance::kPlaying);
}

TEST_F(SoundPlayerTest, APrivilegedSoundStartsBeyondTheLimitOrWaitsForEver) {
    build(32, 64, 1);
    add_sound(1, {.decay = -1});
    add_sound(2, {.decay = -1, .key_max = 0x40});
    start_all({1, 2});
    EXPECT_EQ(state(1), SoundInstance::kPlaying);
    EXPECT_EQ(voice_count(), 2);
    calls.on("alSynAllocVoice", 3).returns(0);  // the synthesizer has no voice left
    play(2);
    run_to(now() + 10 * 33333 + 2);
    EXPECT_EQ(state(2), SoundInstance::kWaiting);
    EXPECT_LT(read_s32(rdram(), inst(2) + SoundInstance::kRetries), 0);
    EXPECT_EQ(queued_count(SND_PLAY_EVT, inst(2)), 1u);
}

TEST_F(SoundPlayerTest, AStopOnAHandleReleasesThePlayingMembersAndFreesTheWaitingOnes) {
    build();
    add_sound(1, {.decay = -1, .next = 2});
    add_sound(2, {.decay = -1, .next = 3, .delay = 5});
    add_sound(3, {.decay = -1});
    add_sound(4, {.decay = -1});
    start_all({4});  // an older chain behind this one
    const uint32_t handle = play(1);
    ASSERT_EQ(handle, inst(3));
    run_to(now() + 2);  // instances 1 and 3 play, 2 waits for its delay
    ASSERT_EQ(state(1), SoundInstance::kPlaying);
    ASSERT_EQ(state(2), SoundInstance::kAllocated);
    call_guest(rdram(), ctx(), func_802608C8, handle);
    step();
    EXPECT_EQ(state(3), SoundInstance::kReleasing);
    EXPECT_EQ(state(2), SoundInstance::kFree);
    EXPECT_EQ(state(1), SoundInstance::kReleasing);
    EXPECT_EQ(state(0), SoundInstance::kPlaying);  // the other chain's handle ends the walk
    EXPECT_EQ(queued_count(SND_PLAY_EVT, inst(2)), 0u);
}

TEST_F(SoundPlayerTest, AStopOnAMemberStopsItAndTheOlderMembers) {
    build();
    add_sound(1, {.decay = -1, .next = 2});
    add_sound(2, {.decay = -1, .next = 3});
    add_sound(3, {.decay = -1});
    play(1);
    run_to(now() + 2);
    call_guest(rdram(), ctx(), func_802608C8, inst(1));
    step();
    EXPECT_EQ(state(2), SoundInstance::kPlaying);
    EXPECT_EQ(state(1), SoundInstance::kReleasing);
    EXPECT_EQ(state(0), SoundInstance::kReleasing);
}

TEST_F(SoundPlayerTest, TheEndOfADecayReleasesTheSustainedMembersBehindIt) {
    build();
    add_sound(1, {.decay = 50000, .next = 2});  // instance 0: still decaying
    add_sound(2, {.decay = -1, .next = 3});     // instance 1: sustained
    add_sound(3, {.decay = 2000});              // instance 2: the handle
    play(1);
    run_to(1 + 1000 + 2000 + 1);
    EXPECT_EQ(state(2), SoundInstance::kReleasing);
    EXPECT_EQ(state(1), SoundInstance::kReleasing);
    EXPECT_EQ(state(0), SoundInstance::kPlaying);
    EXPECT_EQ(queued_count(SND_END_EVT, inst(1)), 1u);
}

TEST_F(SoundPlayerTest, ARepeatChainReplaysUntilItsHandleIsStopped) {
    build();
    add_sound(1, {.decay = -1, .delay = 1, .key_max = 0x10});
    const uint32_t first = play(1, kHandle);
    EXPECT_EQ(queued(), (std::vector<Q>{{SND_PLAY_EVT, 1, first, 0}, {SND_REPEAT_EVT, 33334, first, 1}}));
    call_guest(rdram(), ctx(), func_80260AB8, first, 8u, 0x4000u);
    run_to(33335);  // the repeat replays the chain and passes the settings on
    const uint32_t second = read_u32(rdram(), kHandle);
    EXPECT_EQ(second, inst(1));
    EXPECT_EQ(flags(1) & (SoundInstance::kHandle | SoundInstance::kRepeat), SoundInstance::kHandle | SoundInstance::kRepeat);
    EXPECT_EQ(read_s16(rdram(), second + SoundInstance::kVolume), 0x4000);
    EXPECT_EQ(queued_count(SND_REPEAT_EVT, second), 1u);
    run_to(2 * 33334 + 1);
    const uint32_t third = read_u32(rdram(), kHandle);
    EXPECT_EQ(third, inst(2));
    EXPECT_EQ(read_s16(rdram(), third + SoundInstance::kVolume), 0x4000);
    call_guest(rdram(), ctx(), func_802608C8, third);
    run_to(4 * 33334);
    EXPECT_EQ(read_u32(rdram(), kHandle), 0u);  // released and freed, and no fourth
    EXPECT_EQ(gSoundActiveHead.get(rdram()), inst(1));
    EXPECT_EQ(state(2), SoundInstance::kFree);
}

TEST_F(SoundPlayerTest, ControlEventsReachAPlayingVoice) {
    build();
    add_sound(1, {.decay = -1, .group = 2, .key_max = 0x01, .pan = 100});
    const uint32_t i = play(1);
    run_to(2);
    calls.clear();
    call_guest(rdram(), ctx(), func_80260AB8, i, 4u, 0xFF90u);   // pan offset 0x90: 100 + 144 - 64, clamped
    call_guest(rdram(), ctx(), func_80260AB8, i, 256u, 20u);     // effect offset: 8 x 21, clamped
    call_guest(rdram(), ctx(), func_80260AB8, i, 8u, 0x2000u);   // volume
    call_guest(rdram(), ctx(), func_80260AB8, i, 16u, 0x3F000000u);
    call_guest(rdram(), ctx(), func_80260B40, 2u, 0x4000u);
    call_guest(rdram(), ctx(), func_80260AB8, i, 0x4000u, 0u);  // a type the player does not know
    step();
    EXPECT_TRUE(test::same_calls(lines(), {"at 1001", call_line("alSynSetPan", {kSynth, voice(0), 127}),
                                           call_line("alSynSetFXMix", {kSynth, voice(0), 127}),
                                           call_line("alSynSetVol", {kSynth, voice(0), 0xC98, 1000}),
                                           call_line("alSynSetPitch", {kSynth, voice(0), 0x3F000000}),
                                           call_line("alSynSetVol", {kSynth, voice(0), 0xC98, 6000}),  // the release time at pitch 0.5
                                           "func_8029A7E4(0x8030910C)"}));
}

TEST_F(SoundPlayerTest, AnEventForAFreedInstancePrintsTheListCounts) {
    build();
    add_sound(1, {});
    add_sound(2, {});
    play(1);
    play(2);
    call_guest(rdram(), ctx(), func_80260AB8, inst(5), 8u, 77u);  // a free instance
    step();
    EXPECT_TRUE(test::same_calls(lines(), {"at 0", "func_8029A7E4(0x803090A0, 0, 0x1E, 2, 8, 0x4D)"}));
}

}  // namespace
}  // namespace qv
