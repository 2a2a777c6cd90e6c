// The game's music layer over recorded player calls and a fake ROM loader:
// the audio start-up, track starts, the push and return of the music stack
// through every state, the volume ramp, and the reaction to coming game states.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/audio/audio_manager.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

using test::call_line;
using Lines = std::vector<std::string>;

constexpr uint32_t kPlayer = 0x80208000;
constexpr uint32_t kChannels = 0x80209000;  // the player's channel-state array
constexpr uint32_t kFile = 0x8020A000;      // the sequence file
constexpr uint32_t kBuffer = 0x8020B000;    // the sequence buffer
constexpr uint32_t kBaseRecord = 0x80366C30;
constexpr uint32_t kPushedRecord = 0x80366E24;
constexpr uint32_t kSeqRecord0 = 0x80367518;
constexpr uint32_t kSeqRecord1 = 0x80367610;
constexpr uint32_t kLengths = 0x80367408;
constexpr uint32_t kVolumes = 0x802E8D00;

std::vector<uint32_t> guest_words_of(const uint8_t* rdram, uint32_t address, uint32_t count) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < count; ++i) words.push_back(read_u32(rdram, address + 4 * i));
    return words;
}

class MusicTest : public test::GuestTest {
protected:
    MusicTest() {
        gMusicPlayer.set(rdram(), kPlayer);
        write_u32(rdram(), kPlayer + 0x60, kChannels);
        write_u32(rdram(), 0x80367514, kFile);
        write_u32(rdram(), 0x80367510, kBuffer);
        write_u32(rdram(), 0x80367400, kBaseRecord);
        write_f32(rdram(), 0x802E8D88, 1.0f);  // the volume factor
        for (uint32_t t = 0; t < 66; ++t) {
            write_u32(rdram(), kFile + 4 + 8 * t, 0x00500000 + 0x1000 * t);
            write_u32(rdram(), kLengths + 4 * t, 200 + 2 * t);
            write_s16(rdram(), kVolumes + 2 * t, static_cast<int16_t>(10000 + 100 * t));
        }
        gMusicAtBase.set(rdram(), 1);
        calls.on({{"alCSPStop", 1}, {"alCSeqNew", 2}, {"alCSPSetSeq", 2}, {"alCSPPlay", 1}, {"alCSPSetVol", 2},
                  {"alCSPSetTempo", 2}, {"alCSeqSetLoc", 2}, {"func_8028B4C4", 6}});
        calls.on("alCSPGetState", 1).effect([this](uint8_t*, GuestCpuContext* c) { return_u32(c, player_state); });
        calls.on("alCSPGetTempo", 1).returns(480000);
        calls.on("alCSPGetVol", 1).effect([this](uint8_t*, GuestCpuContext* c) { return_u32(c, static_cast<uint32_t>(volume)); });
        calls.on("alCSeqGetLoc", 2).effect([this](uint8_t* r, GuestCpuContext* c) {
            write_u32(r, c->u32(reg::a1) + 4, marker_ticks);
        });
        calls.on("func_8029A7E4").arguments([](const uint8_t*, const GuestCpuContext* c) {
            const uint32_t format = c->u32(reg::a0);
            return format == 0x80309224 || format == 0x80309240 || format == 0x80309260 ? 2 : 1;
        });
    }
    uint8_t track() { return read_u8(rdram(), 0x80367708); }
    uint32_t top() { return read_u32(rdram(), 0x80367400); }
    float target() { return read_f32(rdram(), 0x8036770C); }
    // The starts themselves are recorded, not run.
    void fake_starts() {
        calls.on("func_80260C20", 2);
        calls.on("func_80261570", 0, true);
    }

    test::CallRecorder calls;
    uint32_t player_state = 0;
    uint32_t marker_ticks = 0;
    int32_t volume = 0;
};

TEST_F(MusicTest, TheStartUpLoadsTheBanksAndTheSequencesAndBuildsBothPlayers) {
    uint32_t sizes = 0, synth = 0, csp = 0, sound = 0;
    calls.on("func_8028B4C4", 6).effect([&](uint8_t* r, GuestCpuContext* c) {
        const uint32_t rom = c->u32(reg::a0), dest = c->u32(reg::a1), size = c->u32(reg::a2);
        if (sizes == 0) sizes = size;
        if (c->u32(reg::a3) == 13) {  // a bank file, decoded
            write_u32(r, size, rom == 0x350950 ? 0x5000 : 0x4000);
            if (dest != 0x8004B400) write_u32(r, dest + 4, rom == 0x350950 ? 0x80600000 : 0x80610000);
        } else if (read_u32(r, size) == 4) {  // the sequence file's head
            write_u32(r, dest, 66);
        } else {
            for (uint32_t t = 0; t < 66; ++t) {
                write_u32(r, dest + 4 + 8 * t, 0x100 * t);
                write_u32(r, dest + 8 + 8 * t, t == 5 ? 101 : 200 + t);
            }
        }
    });
    calls.on("func_802676A0", 2).effect([&](uint8_t* r, GuestCpuContext* c) {
        synth = c->u32(reg::a0);
        EXPECT_EQ(guest_words_of(r, synth, 4), (std::vector<uint32_t>{0, 24, 128, 1}));
        EXPECT_EQ(read_u32(r, synth + 0x14), 0x80367718u);
        EXPECT_EQ(read_u8(r, synth + 0x1C), 6);
    });
    calls.on("alCSPNew", 2).effect([&](uint8_t* r, GuestCpuContext* c) {
        csp = c->u32(reg::a1);
        EXPECT_EQ(guest_words_of(r, csp, 2), (std::vector<uint32_t>{24, 32}));
        EXPECT_EQ(read_u8(r, csp + 8), 16);
        EXPECT_EQ(read_u32(r, csp + 0xC), 0x80367718u);
    });
    calls.on("func_8025EDF0", 1).effect([&](uint8_t* r, GuestCpuContext* c) {
        sound = c->u32(reg::a0);
        EXPECT_EQ(guest_words_of(r, sound, 4), (std::vector<uint32_t>{32, 64, 8, 0x80367718}));
        EXPECT_EQ(read_u16(r, sound + 0x10), 8);
    });
    calls.on({{"alBnkfNew", 2}, {"alSeqFileNew", 2}, {"alCSPSetBank", 2}, {"func_80267A74"}});
    gMusicPushState.set(rdram(), 7);
    call_guest(rdram(), ctx(), func_80261588);

    // The music bank's 0x5000 bytes would cover the graphics task table
    // (0x80374A98..0x80374D98, inside the heap's block), so the first block
    // starts after it; the rest follow it in 16-byte steps.
    const uint32_t music = 0x80374DA0;
    const uint32_t effects = music + 0x5000;
    const uint32_t head = effects + 0x4000;
    const uint32_t file = head + 16;
    const uint32_t buffer = file + 544;  // 8 x 66 + 4 bytes, rounded up
    const uint32_t player = buffer + 0x21B0;
    EXPECT_TRUE(test::same_calls(calls.lines(), {
        call_line("func_8028B4C4", {0x350950, 0x8004B400, sizes, 13, 0, 2}),
        call_line("func_8028B4C4", {0x350950, music, sizes + 4, 13, 0, 2}), call_line("alBnkfNew", {music, 0x3539A0}),
        call_line("func_8028B4C4", {0x3A1920, 0x8004B400, sizes, 13, 0, 2}),
        call_line("func_8028B4C4", {0x3A1920, effects, sizes + 4, 13, 0, 2}), call_line("alBnkfNew", {effects, 0x3A48C0}),
        call_line("func_8028B4C4", {0x44F5C0, head, sizes, 0, 0, 0}),
        call_line("func_8028B4C4", {0x44F5C0, file, sizes, 0, 0, 0}), call_line("alSeqFileNew", {file, 0x44F5C0}),
        call_line("func_802676A0", {synth, 12}), call_line("alCSPNew", {player, csp}),
        call_line("alCSPSetBank", {player, 0x80600000}), call_line("func_8025EDF0", {sound}),
        call_line("func_8029A7E4", {0x80309260, 0x2A280 - (player + 128 - 0x80370C80)}), "func_80267A74()"}));
    EXPECT_EQ(read_u32(rdram(), 0x8036773C), 0x80600000u);
    EXPECT_EQ(gSfxBank.get(rdram()), 0x80610000u);
    EXPECT_EQ(gMusicPlayer.get(rdram()), player);
    EXPECT_EQ(read_u32(rdram(), 0x80367514), file);
    EXPECT_EQ(read_u32(rdram(), 0x80367510), buffer);
    EXPECT_EQ(read_u32(rdram(), kLengths + 4 * 5), 102u);  // an odd length copies one byte more
    EXPECT_EQ(read_u32(rdram(), kLengths + 4 * 6), 206u);
    EXPECT_EQ(read_u32(rdram(), kLengths + 4 * 7), 208u);
    EXPECT_EQ(top(), kBaseRecord);
    EXPECT_EQ(target(), 1.0f);
    EXPECT_EQ(read_f32(rdram(), 0x80367710), 1.0f);
    EXPECT_EQ(gMusicAtBase.get(rdram()), 1);
    EXPECT_EQ(gMusicRampActive.get(rdram()), 0);
    EXPECT_EQ(gMusicReturnState.get(rdram()), 0);
    EXPECT_EQ(gMusicPushState.get(rdram()), 7);  // not set by the start-up
}

TEST_F(MusicTest, StartingATrackStopsTheOldOneAndUsesTheOtherReaderRecord) {
    calls.on("func_8028B4C4", 6).effect([](uint8_t* r, GuestCpuContext* c) { EXPECT_EQ(read_u32(r, c->u32(reg::a2)), 210u); });
    call_guest(rdram(), ctx(), func_80260C20, 5u, 0.5f);
    call_guest(rdram(), ctx(), func_80260C20, 5u, 1.0f);
    EXPECT_TRUE(test::same_calls(calls.lines(), {
        call_line("alCSPStop", {kPlayer}), call_line("func_8028B4C4", {0x505000, kBuffer, kLengths + 20, 0, 0, 0}),
        call_line("alCSeqNew", {kSeqRecord1, kBuffer}), call_line("alCSPSetSeq", {kPlayer, kSeqRecord1}),
        call_line("alCSPPlay", {kPlayer}), call_line("alCSPSetVol", {kPlayer, 5250}),
        call_line("alCSPStop", {kPlayer}), call_line("func_8028B4C4", {0x505000, kBuffer, kLengths + 20, 0, 0, 0}),
        call_line("alCSeqNew", {kSeqRecord0, kBuffer}), call_line("alCSPSetSeq", {kPlayer, kSeqRecord0}),
        call_line("alCSPPlay", {kPlayer}), call_line("alCSPSetVol", {kPlayer, 10500})}));
    EXPECT_EQ(track(), 5);
    EXPECT_EQ(target(), 1.0f);
}

TEST_F(MusicTest, ATrackLongerThanTheBufferIsNotStarted) {
    write_u32(rdram(), kLengths + 4 * 3, 8624);
    write_u8(rdram(), 0x80367708, 7);
    testing::internal::CaptureStderr();
    call_guest(rdram(), ctx(), func_80260C20, 3u, 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"music_track_too_long\",\"track\":3,\"bytes\":8624,\"buffer\":8622}\n");
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(track(), 7);
    write_u32(rdram(), kLengths + 4 * 3, 8622);  // the buffer's size itself fits
    call_guest(rdram(), ctx(), func_80260C20, 3u, 1.0f);
    EXPECT_EQ(track(), 3);
}

TEST_F(MusicTest, APushAndItsReturnRestorePositionTempoAndChannels) {
    fake_starts();
    for (uint32_t w = 0; w < 64; ++w) write_u32(rdram(), kChannels + 4 * w, 0x1000 + w);
    write_u8(rdram(), 0x80367708, 7);
    call_guest(rdram(), ctx(), func_80260EE0, 0x109u);  // the low byte is the track
    EXPECT_EQ(track(), 9);
    EXPECT_EQ(read_u8(rdram(), kBaseRecord + 0x1F0), 7);
    EXPECT_EQ(gMusicAtBase.get(rdram()), 0);
    EXPECT_EQ(gMusicPushState.get(rdram()), 1);

    player_state = 0;  // not playing yet: the push waits
    call_guest(rdram(), ctx(), func_80261284);
    player_state = 1;
    call_guest(rdram(), ctx(), func_80261284);
    EXPECT_EQ(top(), kPushedRecord);
    EXPECT_EQ(read_s32(rdram(), kBaseRecord + 0x1EC), 480000);
    EXPECT_EQ(read_u32(rdram(), kBaseRecord + 4 * 63), 0x103Fu);
    call_guest(rdram(), ctx(), func_80261284);  // still playing: the stop has not shown
    player_state = 0;
    call_guest(rdram(), ctx(), func_80261284);
    EXPECT_EQ(gMusicPushState.get(rdram()), 0);
    for (uint32_t w = 0; w < 64; ++w) write_u32(rdram(), kChannels + 4 * w, 0);

    call_guest(rdram(), ctx(), func_80260F60, 0.5f);
    EXPECT_EQ(top(), kBaseRecord);
    EXPECT_EQ(gMusicAtBase.get(rdram()), 1);
    EXPECT_EQ(track(), 7);
    player_state = 1;
    call_guest(rdram(), ctx(), func_80261068);  // the old track still plays
    player_state = 0;
    call_guest(rdram(), ctx(), func_80261068);
    EXPECT_EQ(gMusicReturnState.get(rdram()), 1);
    player_state = 1;
    marker_ticks = 0;  // playing, not past its start
    call_guest(rdram(), ctx(), func_80261068);
    marker_ticks = 12;
    call_guest(rdram(), ctx(), func_80261068);
    EXPECT_EQ(gMusicReturnState.get(rdram()), 0);
    EXPECT_EQ(read_u32(rdram(), kChannels + 4 * 63), 0x103Fu);

    const uint32_t seq = kSeqRecord0;  // the slot never moved: the starts were recorded, not run
    EXPECT_TRUE(test::same_calls(calls.lines(), {
        "func_8029A7E4(0x80309224, 9)", call_line("alCSPGetState", {kPlayer}), call_line("alCSPGetState", {kPlayer}),
        call_line("alCSeqGetLoc", {seq, kBaseRecord + 0x100}), call_line("alCSPGetTempo", {kPlayer}),
        call_line("alCSPStop", {kPlayer}), call_line("alCSPGetState", {kPlayer}), call_line("alCSPGetState", {kPlayer}),
        "func_80260C20(9, 0x3F800000)",
        "func_8029A7E4(0x80309240, 7)", call_line("alCSPStop", {kPlayer}), call_line("alCSPGetState", {kPlayer}),
        call_line("alCSPGetState", {kPlayer}), "func_80260C20(7, 0x3F000000)",
        call_line("alCSeqGetLoc", {seq, 0x807EFF10}), call_line("alCSPGetState", {kPlayer}),
        call_line("alCSeqGetLoc", {seq, 0x807EFF10}), call_line("alCSPGetState", {kPlayer}),
        call_line("alCSeqSetLoc", {seq, kBaseRecord + 0x100}), call_line("alCSPSetTempo", {kPlayer, 480000}),
        "func_80261570(f12=1.0)"}));
}

TEST_F(MusicTest, AReturnAtFullVolumeStartsNoRampAndAReturnAtTheBaseDoesNothing) {
    fake_starts();
    call_guest(rdram(), ctx(), func_80261040);
    EXPECT_EQ(gMusicReturnState.get(rdram()), 0);
    write_u32(rdram(), 0x80367400, kPushedRecord);
    write_u8(rdram(), kBaseRecord + 0x1F0, 4);
    call_guest(rdram(), ctx(), func_80261040);
    player_state = 0;
    call_guest(rdram(), ctx(), func_80261068);
    player_state = 1;
    marker_ticks = 3;
    call_guest(rdram(), ctx(), func_80261068);
    EXPECT_EQ(gMusicReturnState.get(rdram()), 0);
    const Lines lines = calls.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_80261570(f12=1.0)"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_80260C20(4, 0x3F800000)"), 1);
}

TEST_F(MusicTest, APushWhileATrackIsPushedOrAReturnRunsIsRefused) {
    struct Case {
        uint8_t at_base, return_state;
    };
    for (Case c : {Case{0, 0}, Case{1, 2}, Case{0, 1}}) {
        calls.clear();
        gMusicAtBase.set(rdram(), c.at_base);
        gMusicReturnState.set(rdram(), c.return_state);
        gMusicPushState.set(rdram(), 0);
        write_u8(rdram(), 0x80367708, 7);
        call_guest(rdram(), ctx(), func_80260EE0, 9u);
        EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029A7E4(0x803091F0)"}));
        EXPECT_EQ(track(), 7);
        EXPECT_EQ(gMusicPushState.get(rdram()), 0);
    }
}

TEST_F(MusicTest, APushedTrackThatEndsReturnsSilentlyToTheInterruptedOne) {
    fake_starts();
    calls.on("func_80260F60", 0, true).real();
    write_u32(rdram(), 0x80367400, kPushedRecord);
    write_u8(rdram(), kBaseRecord + 0x1F0, 4);
    gMusicAtBase.set(rdram(), 0);
    struct Case {
        uint8_t push, ret;
        uint32_t state, ticks;
        bool returns;
    };
    for (Case c : {Case{1, 0, 0, 5, false}, Case{0, 2, 0, 5, false}, Case{0, 0, 1, 5, false}, Case{0, 0, 0, 0, false},
                   Case{0, 0, 0, 5, true}}) {
        gMusicPushState.set(rdram(), c.push);
        gMusicReturnState.set(rdram(), c.ret);
        player_state = c.state;
        marker_ticks = c.ticks;
        calls.clear();
        call_guest(rdram(), ctx(), func_802611F0);
        const Lines lines = calls.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_80260F60(f12=0.0)"), c.returns ? 1 : 0);
    }
    EXPECT_EQ(gMusicReturnState.get(rdram()), 2);
    EXPECT_EQ(read_f32(rdram(), 0x80367714), 0.0f);
    player_state = 0;
    call_guest(rdram(), ctx(), func_80261068);
    player_state = 1;
    call_guest(rdram(), ctx(), func_80261068);
    const Lines lines = calls.lines();
    EXPECT_EQ(lines[lines.size() - 3], call_line("alCSeqSetLoc", {kSeqRecord0, kBaseRecord + 0x100}));
    EXPECT_EQ(lines.back(), "func_80261570(f12=1.0)");  // silent at first, then the ramp up
    EXPECT_NE(std::find(lines.begin(), lines.end(), "func_80260C20(4, 0)"), lines.end());
}

TEST_F(MusicTest, TheRampMovesTowardsTheGoalAndSnapsWithinTen) {
    write_f64(rdram(), 0x803092A0, 0.25);
    write_u8(rdram(), 0x80367708, 0);
    write_s16(rdram(), kVolumes, 20000);
    write_f32(rdram(), 0x8036770C, 0.5f);
    struct Case {
        int32_t current, next;
        bool ramping;
    };
    for (Case c : {Case{0, 2500, true}, Case{9960, 9970, true}, Case{9990, 10000, false}, Case{10008, 10000, false},
                   Case{20000, 17500, true}}) {
        SCOPED_TRACE(c.current);
        gMusicRampActive.set(rdram(), 1);
        volume = c.current;
        calls.clear();
        call_guest(rdram(), ctx(), func_802613C8);
        EXPECT_TRUE(test::same_calls(calls.lines(), {call_line("alCSPGetVol", {kPlayer}),
                                                     call_line("alCSPSetVol", {kPlayer, static_cast<uint32_t>(c.next)})}));
        EXPECT_EQ(gMusicRampActive.get(rdram()) != 0, c.ramping);
    }
}

TEST_F(MusicTest, TheGameStateReactionPicksTheNextTrack) {
    fake_starts();
    calls.on({{"func_80260A10"}, {"func_802609F0"}, {"func_80261E9C", 2}, {"func_80260A30", 1}});
    calls.on("func_80264BA4", 1).returns({3, 2});
    gCurrentLevel.set(rdram(), 38);
    write_u8(rdram(), 0x802E8D8C + 38, 44);
    write_f32(rdram(), 0x803092A8, 0.25f);
    struct Case {
        uint32_t hi, lo;
        uint8_t kind;  // the level record's byte
        uint32_t track;
        bool fades;
        float start = 1.0f;
    };
    const std::vector<Case> cases{
        {0, 2, 0, 17, true}, {0, 4, 0, 44, true}, {0, 64, 0, 10, true}, {0, 128, 0, 12, true}, {0, 0x4000, 0, 19, true},
        {0, 2048, 0, 3, true}, {0, 4096, 0, 3, true}, {0, 8192, 1, 44, true}, {0, 8192, 0, 0, true},
        {0, 0x10000, 0, 33, true}, {0, 0x20000, 0, 33, true}, {0, 0x40000, 0, 33, true}, {0, 0x8000000, 0, 14, true},
        {0, 0x20000000, 0, 29, true}, {0, 0x40000000, 0, 15, true}, {0, 0x80000000, 0, 0, true}, {1, 0, 0, 33, true},
        {2, 0, 0, 33, true}, {0x1000, 0, 0, 44, true, 0.25f}, {0x8000, 0, 0, 0, true}, {0x40000, 0, 0, 0, true},
        {0x100000, 0, 0, 40, true}, {0x400000, 0, 0, 33, true}, {0, 1, 0, 0, false}, {3, 5, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hi << ", " << c.lo);
        write_u8(rdram(), 0x80367708, 50);
        write_u8(rdram(), LevelMission::at(38) + LevelMission::kKind, c.kind);
        calls.clear();
        call_guest(rdram(), ctx(), func_80261A44, c.hi, c.lo);
        EXPECT_EQ(result_u32(ctx()), c.track);
        const Lines lines = calls.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_80261570(f12=0.0)"), c.fades ? 1 : 0);
        EXPECT_EQ(read_f32(rdram(), 0x80367710), c.start);
        EXPECT_EQ(lines[0], c.hi == 0 && c.lo == 4 ? "func_802609F0()" : "func_80260A10()");
    }
    // A pair asking for the track already playing leaves the music alone.
    write_u8(rdram(), 0x80367708, 17);
    calls.clear();
    call_guest(rdram(), ctx(), func_80261A44, 0u, 2u);
    EXPECT_EQ(result_u32(ctx()), 0u);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80260A10()", "func_802609F0()", "func_80261E9C(0, 2)"}));
    // While the current state is one of the masked ones, groups 0 and 5 stop too.
    gGameStateLo.set(rdram(), 0x10);
    calls.clear();
    call_guest(rdram(), ctx(), func_80261A44, 0u, 2u);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80260A10()", "func_802609F0()", "func_80261E9C(0, 2)",
                                                 "func_80260A30(0)", "func_80260A30(5)"}));
}

TEST_F(MusicTest, TheSoundGroupVolumesFollowTheComingState) {
    calls.on("func_80260B40", 2);
    struct Case {
        uint32_t hi, lo;
        Lines calls;
    };
    const std::vector<Case> cases{
        {0, 2, {"func_80260B40(0, 0x5DC0)", "func_80260B40(5, 0x5DC0)"}},
        {0, 64, {"func_80260B40(0, 0x4E20)", "func_80260B40(5, 0x4E20)"}},
        {0, 2048, {"func_80260B40(0, 0x6D60)", "func_80260B40(5, 0x6D60)"}},
        {0, 4096, {"func_80260B40(0, 0x6D60)", "func_80260B40(5, 0x6D60)"}},
        {0, 0x20000000, {"func_80260B40(0, 0x61A8)"}},
        {2, 0, {"func_80260B40(0, 0x7FFF)", "func_80260B40(5, 0x7FFF)"}}};
    for (const Case& c : cases) {
        calls.clear();
        call_guest(rdram(), ctx(), func_80261E9C, c.hi, c.lo);
        EXPECT_TRUE(test::same_calls(calls.lines(), c.calls));
    }
}

TEST_F(MusicTest, LevelRestartsNoteTheRetraceCountAndOneKeepsTheTempoUntilTheTrackPlays) {
    fake_starts();
    gCurrentLevel.set(rdram(), 2);
    write_u8(rdram(), 0x802E8E40 + 2, 21);
    write_u8(rdram(), 0x802E8E04 + 2, 22);
    write_u32(rdram(), Scheduler::kInstance + Scheduler::kRetraceCount, 777);
    write_f32(rdram(), 0x80367710, 0.75f);
    gMusicPushState.set(rdram(), 1);
    call_guest(rdram(), ctx(), func_80260E80);
    EXPECT_EQ(gMusicRestartTime.get(rdram()), 777u);
    EXPECT_EQ(gMusicPushState.get(rdram()), 0);
    write_u32(rdram(), Scheduler::kInstance + Scheduler::kRetraceCount, 900);
    call_guest(rdram(), ctx(), func_80260E2C);
    EXPECT_EQ(gMusicRestartTime.get(rdram()), 900u);
    EXPECT_EQ(gMusicSavedTempo.get(rdram()), 480000);
    call_guest(rdram(), ctx(), func_80261528);  // not playing yet
    write_s32(rdram(), kPlayer + 0x2C, 1);
    call_guest(rdram(), ctx(), func_80261528);
    EXPECT_EQ(gMusicSavedTempo.get(rdram()), 0);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80260C20(0x15, 0x3F400000)", call_line("alCSPGetTempo", {kPlayer}),
                                                 "func_80260C20(0x16, 0x3F400000)",
                                                 call_line("alCSPSetTempo", {kPlayer, 480000})}));
}

}  // namespace
}  // namespace qv
