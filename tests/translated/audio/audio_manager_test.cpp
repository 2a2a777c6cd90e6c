// The audio manager over the fake scheduler, messages and cartridge DMA: the
// creation and its frame sizes, the frame build and its task, the sample
// cache, and the audio thread's loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/audio_scheduler_fake.h"
#include "tests/support/call_recorder.h"
#include "tests/support/synth_fixture.h"
#include "tests/support/sync_message_fakes.h"
#include "translated/audio/audio_manager.h"
#include "translated/game/game_records.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;
using test::CallRecorder;
using Lines = std::vector<std::string>;

constexpr uint32_t kDmaStateWord = 0x80202000;
constexpr uint32_t kDoneQueue = 0x80368270;
constexpr uint32_t kFrameQueue = 0x80368238;
constexpr uint32_t kGlobals = 0x803682A8;

std::string hex_line(const char* format, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

std::vector<uint8_t> rom_pattern() {
    std::vector<uint8_t> rom(0x10000);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return rom;
}

// The two reports that name a place in the source carry a file, a text and a line.
int debug_print_arguments(const uint8_t*, const GuestCpuContext* ctx) {
    const uint32_t format = ctx->u32(reg::a0);
    return format == 0x80309714 || format == 0x80309760 ? 4 : 1;
}

class AudioManagerTest : public test::SynthTest {
protected:
    AudioManagerTest() : scheduler(messages) {
        test::AudioSchedulerFake::install_rom(rom_pattern());
        gMusicAtBase.set(rdram(), 1);  // no music housekeeping is due
        calls.on("func_8029A7E4").arguments(debug_print_arguments);
    }

    // The creation as the audio start-up calls it, over the synthesizer configuration.
    void create(uint32_t rate = 22050, uint8_t fx_type = 0) {
        call_guest(rdram(), ctx(), alHeapInit, kHeap, kHeapBase, kHeapBytes);
        write_s32(rdram(), kConfig + ALSynConfig::maxPVoices, 24);
        write_s32(rdram(), kConfig + ALSynConfig::maxUpdates, 128);
        write_s32(rdram(), kConfig + ALSynConfig::maxFXbusses, 1);
        write_u32(rdram(), kConfig + ALSynConfig::heap, kHeap);
        write_u8(rdram(), kConfig + ALSynConfig::fxType, fx_type);
        calls.on("osAiSetFrequency", 1).returns(rate);
        calls.on("osCreateMesgQueue", 3);
        calls.on("osCreateThread", 6);
        call_guest(rdram(), ctx(), func_802676A0, kConfig, 12u);
    }
    uint32_t info(uint32_t i) { return read_u32(rdram(), AudioManager::at(AudioManager::kInfos) + 4 * i); }
    uint32_t list(uint32_t i) { return read_u32(rdram(), AudioManager::at(AudioManager::kCmdLists) + 4 * i); }
    uint32_t task_word(uint32_t i, uint32_t offset) { return read_u32(rdram(), info(i) + AudioInfo::kTask + offset); }
    uint32_t first_used() { return read_u32(rdram(), AudioDmaState::kInstance + AudioDmaState::kFirstUsed); }
    uint32_t first_free() { return read_u32(rdram(), AudioDmaState::kInstance + AudioDmaState::kFirstFree); }
    uint32_t start_of(uint32_t buffer) { return read_u32(rdram(), buffer + AudioDmaBuffer::kStart); }
    uint32_t data_of(uint32_t buffer) { return read_u32(rdram(), buffer + AudioDmaBuffer::kData); }
    uint32_t request(uint32_t address, int32_t length) {
        call_guest(rdram(), ctx(), func_80267FE0, address, length, kDmaStateWord);
        return result_u32(ctx());
    }
    void housekeeping() { call_guest(rdram(), ctx(), func_802682A4); }
    std::vector<uint32_t> used_starts() {
        std::vector<uint32_t> starts;
        for (uint32_t b = first_used(); b != 0; b = read_u32(rdram(), b)) starts.push_back(start_of(b));
        return starts;
    }
    void dma_new() {
        call_guest(rdram(), ctx(), func_80268254, kDmaStateWord);
        ASSERT_EQ(result_u32(ctx()), 0x80267FE0u);
    }

    CallRecorder calls;
    test::SyncMessageFakes messages{&calls};
    test::AudioSchedulerFake scheduler;
};

TEST_F(AudioManagerTest, FrameSizesFollowTheOutputRate) {
    struct Case {
        uint32_t rate;
        int32_t size, min, max;
    };
    for (Case c : {Case{22050, 736, 720, 789}, Case{32000, 1072, 1056, 1125}, Case{44100, 1472, 1456, 1525}}) {
        SCOPED_TRACE(c.rate);
        alGlobals.set(rdram(), 0);
        create(c.rate);
        EXPECT_EQ(gAudioFrameSize.get(rdram()), c.size);
        EXPECT_EQ(gAudioMinFrameSize.get(rdram()), c.min);
        EXPECT_EQ(gAudioMaxFrameSize.get(rdram()), c.max);
        EXPECT_EQ(read_s32(rdram(), kConfig + ALSynConfig::outputRate), static_cast<int32_t>(c.rate));
    }
}

TEST_F(AudioManagerTest, CreationBuildsTheLibraryCacheListsFramesQueuesAndThread) {
    create();
    EXPECT_EQ(read_u32(rdram(), kConfig + ALSynConfig::dmaproc), 0x80268254u);
    EXPECT_EQ(alGlobals.get(rdram()), kGlobals);
    // Each voice's loader asked for the DMA callback, which set the one cache up.
    EXPECT_EQ(first_free(), AudioDmaBuffer::at(0));
    EXPECT_EQ(read_u8(rdram(), AudioDmaState::kInstance), 1);

    // Each buffer follows the one before, but for the one that would cover the
    // graphics task table inside the heap's block: it starts after the table.
    constexpr uint32_t kTaskTable = 0x80374A98, kAfterTaskTable = 0x80374DA0;
    uint32_t moved = 0;
    for (uint32_t i = 0; i < AudioDmaBuffer::kCount; ++i) {
        const uint32_t b = AudioDmaBuffer::at(i);
        EXPECT_EQ(read_u32(rdram(), b + AudioDmaBuffer::kNext), i + 1 < AudioDmaBuffer::kCount ? AudioDmaBuffer::at(i + 1) : 0);
        EXPECT_EQ(read_u32(rdram(), b + AudioDmaBuffer::kPrev), i > 0 ? AudioDmaBuffer::at(i - 1) : 0);
        EXPECT_EQ(data_of(b) % 16, 0u);
        EXPECT_TRUE(data_of(b) + 512 <= kTaskTable || data_of(b) >= kAfterTaskTable) << i;
        if (i > 0) {
            const uint32_t follows = data_of(AudioDmaBuffer::at(i - 1)) + 512;
            if (follows + 512 > kTaskTable && follows < kAfterTaskTable) {
                EXPECT_EQ(data_of(b), kAfterTaskTable) << i;
                ++moved;
            } else {
                EXPECT_EQ(data_of(b), follows) << i;
            }
        }
    }
    EXPECT_EQ(moved, 1u);  // the cache's buffers span the table
    EXPECT_EQ(list(0), data_of(AudioDmaBuffer::at(71)) + 512);
    EXPECT_EQ(list(1), list(0) + 22000);
    EXPECT_EQ(audio_command_list_capacity(list(0)), 2750u);
    EXPECT_EQ(audio_command_list_capacity(list(1)), 2750u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read_u32(rdram(), info(i) + AudioInfo::kOutput), info(i) + 112);  // 104 rounded up to 16
        if (i > 0) {
            EXPECT_EQ(info(i), info(i - 1) + 112 + 3168);  // 3156 bytes of output, rounded up
        }
    }
    EXPECT_TRUE(test::same_calls(
        calls.lines(), {"osAiSetFrequency(0x5622)", "osCreateMesgQueue(0x80368270, 0x80368288, 8)",
                        "osCreateMesgQueue(0x80368238, 0x80368250, 8)", "osCreateMesgQueue(0x8036AE68, 0x8036AE80, 0x48)",
                        "osCreateThread(0x80368088, 4, 0x80267A9C, 0, 0x8036A308, 0xC)"}));
}

TEST_F(AudioManagerTest, ACustomEffectGetsACopyOfTheGamesParameters) {
    for (uint32_t i = 0; i < kAudioEffectParamCount; ++i) write_u32(rdram(), kAudioEffectParams + 4 * i, 0x100 + i);
    std::vector<uint32_t> seen;
    calls.on("alInit", 2).effect([&](uint8_t* r, GuestCpuContext* c) {
        const uint32_t params = read_u32(r, c->u32(reg::a1) + ALSynConfig::params);
        for (uint32_t i = 0; i < kAudioEffectParamCount; ++i) seen.push_back(read_u32(r, params + 4 * i));
    });
    create(22050, 6);
    ASSERT_EQ(seen.size(), kAudioEffectParamCount);
    for (uint32_t i = 0; i < kAudioEffectParamCount; ++i) EXPECT_EQ(seen[i], 0x100 + i);
    EXPECT_NE(read_u32(rdram(), kConfig + ALSynConfig::params), kAudioEffectParams);
}

TEST_F(AudioManagerTest, TheFrameSampleCountFollowsWhatIsStillQueued) {
    create();
    struct Case {
        uint32_t queued_bytes;
        int16_t samples;
    };
    for (Case c : {Case{0, 784}, Case{400, 720}, Case{4 * 40, 736}, Case{4 * 2000, 720}}) {
        calls.on("osAiGetLength").returns(c.queued_bytes);
        call_guest(rdram(), ctx(), func_80267CDC, info(0), 0u);
        EXPECT_EQ(read_s16(rdram(), info(0) + AudioInfo::kFrameSamples), c.samples) << c.queued_bytes;
        scheduler.run_audio_tasks(rdram());
    }
}

TEST_F(AudioManagerTest, TheFirstBuildSubmitsItsTaskAndLaterOnesHandOnEarlierOutput) {
    create();
    calls.clear();
    calls.on("osAiSetNextBuffer", 2);
    calls.on("osAiGetLength");
    calls.on("alAudioFrame", 4).returns(list(0));
    call_guest(rdram(), ctx(), func_80267CDC, info(0), 0u);
    const uint32_t out0 = read_u32(rdram(), info(0) + AudioInfo::kOutput);
    EXPECT_TRUE(test::same_calls(
        calls.lines(), {"osAiGetLength()", hex_line("alAudioFrame(0x%X, 0x8036A8C4, 0x%X, 0x310)", list(0), out0 & 0x1FFFFFFF),
                        hex_line("osSendMesg(0x80315498, 0x%X, 0)", info(0) + AudioInfo::kTask)}));

    // The task record.
    struct Field {
        uint32_t offset, value;
    };
    const Field fields[] = {{0x00, 0},          {0x08, 1},          {0x10, 2},       {0x14, 0},
                            {0x18, 0x802E6820}, {0x1C, 208},        {0x20, 0x802E68F0}, {0x28, 0x8030EB90},
                            {0x2C, 0x800},      {0x40, list(0)},    {0x44, 0},       {0x48, 0},
                            {0x4C, 0},          {0x50, 0x803682F8}, {0x54, kDoneQueue}, {0x58, info(0)}};
    for (const Field& f : fields) EXPECT_EQ(task_word(0, f.offset), f.value) << f.offset;
    EXPECT_EQ(gAudioCmdListIndex.get(rdram()), 1u);

    // The next build writes into the other list and hands the first frame's output on.
    calls.clear();
    calls.on("alAudioFrame", 4).returns(list(1) + 0x1F);
    call_guest(rdram(), ctx(), func_80267CDC, info(1), info(0));
    EXPECT_EQ(calls.lines().at(0), hex_line("osAiSetNextBuffer(0x%X, 0xC40)", out0));
    EXPECT_EQ(task_word(1, 0x40), list(1));
    EXPECT_EQ(task_word(1, 0x44), 0x18u);  // rounded down to whole commands
    EXPECT_EQ(gAudioCmdListIndex.get(rdram()), 0u);
}

TEST_F(AudioManagerTest, AFullAudioQueueDropsTheTaskWithADiagnostic) {
    create();
    for (uint32_t i = 0; i < test::AudioSchedulerFake::kAudioQueueSlots; ++i) messages.push(test::AudioSchedulerFake::kAudioQueue, i);
    calls.clear();
    call_guest(rdram(), ctx(), func_80267CDC, info(0), 0u);
    EXPECT_EQ(calls.lines().back(), "func_8029A7E4(0x80309760, 0x8030978C, 0x803097CC, 0x169)");
    EXPECT_EQ(scheduler.waiting_tasks(), 16u);
    EXPECT_EQ(gAudioCmdListIndex.get(rdram()), 1u);
}

TEST_F(AudioManagerTest, TheCacheHitsWithinABlockAndReadsWholeBlocksOnAMiss) {
    create();
    const uint32_t first = request(0x1000, 16);
    const uint32_t b0 = AudioDmaBuffer::at(0);
    EXPECT_EQ(first, data_of(b0) & 0x1FFFFFFF);
    EXPECT_EQ(start_of(b0), 0x1000u);
    const std::vector<uint8_t> rom = rom_pattern();
    const std::vector<uint8_t> expected(rom.begin() + 0x1000, rom.begin() + 0x1200);
    EXPECT_EQ(guest_bytes(data_of(b0), 512), expected);

    // Ending exactly at the block's end is a hit; one byte more is a miss from its own even address.
    EXPECT_EQ(request(0x11F0, 16), (data_of(b0) + 0x1F0) & 0x1FFFFFFF);
    const uint32_t b1 = AudioDmaBuffer::at(1);
    EXPECT_EQ(request(0x11F1, 16), (data_of(b1) & 0x1FFFFFFF) + 1);
    EXPECT_EQ(start_of(b1), 0x11F0u);
    // An odd address below every block goes to the head of the sorted list.
    EXPECT_EQ(request(0x0801, 8), (data_of(AudioDmaBuffer::at(2)) & 0x1FFFFFFF) + 1);
    EXPECT_EQ(used_starts(), (std::vector<uint32_t>{0x800, 0x1000, 0x11F0}));
    EXPECT_EQ(gAudioDmaCount.get(rdram()), 3u);
    EXPECT_EQ(messages.lines().at(0), hex_line("osPiStartDma(0x8036A8C8, 0, 0, 0x1000, 0x%X, 0x200, 0x8036AE68)", data_of(b0)));
    EXPECT_EQ(messages.lines().at(2), hex_line("osPiStartDma(0x8036A8F0, 0, 0, 0x800, 0x%X, 0x200, 0x8036AE68)",
                                               data_of(AudioDmaBuffer::at(2))));

    // Housekeeping takes the three completions.
    housekeeping();
    EXPECT_EQ(messages.pending(0x8036AE68), 0u);
    EXPECT_EQ(gAudioDmaCount.get(rdram()), 0u);
    EXPECT_EQ(gAudioFrameCounter.get(rdram()), 1u);
}

TEST_F(AudioManagerTest, ABlockIsFreedByTheThirdHousekeepingAfterItsUse) {
    create();
    request(0x3000, 32);
    housekeeping();
    housekeeping();
    EXPECT_EQ(used_starts(), std::vector<uint32_t>{0x3000});
    housekeeping();
    EXPECT_EQ(used_starts(), std::vector<uint32_t>{});
    EXPECT_EQ(first_free(), AudioDmaBuffer::at(1));
    EXPECT_EQ(read_u32(rdram(), AudioDmaBuffer::at(1) + AudioDmaBuffer::kNext), AudioDmaBuffer::at(0));
    // A hit renews its life.
    request(0x4000, 32);
    housekeeping();
    request(0x4010, 32);
    housekeeping();
    housekeeping();
    EXPECT_EQ(used_starts(), std::vector<uint32_t>{0x4000});
}

TEST_F(AudioManagerTest, WithNoFreeBlockTheLowestCachedBytesAreReturned) {
    create();
    for (uint32_t i = 0; i < 72; ++i) request(0x100 + 0x200 * i, 16);
    calls.clear();
    EXPECT_EQ(request(0xF000, 16), data_of(AudioDmaBuffer::at(0)) & 0x1FFFFFFF);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029A7E4(0x803097F0)"}));
    EXPECT_EQ(gAudioDmaCount.get(rdram()), 72u);
    // A missing completion message is reported and the housekeeping goes on.
    messages.take(0x8036AE68);
    calls.clear();
    housekeeping();
    const Lines lines = calls.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "osRecvMesg(0x8036AE68, 0x807EFFF8, 0)"), 72);
    EXPECT_EQ(lines.back(), "func_8029A7E4(0x80309818)");
    EXPECT_EQ(gAudioFrameCounter.get(rdram()), 1u);
}

TEST_F(AudioManagerTest, TheThreadBuildsFramesWaitsForTheEarlierTaskAndEndsOnMessageTen) {
    create();
    calls.clear();
    calls.on("osGetTime").returns_u64(0x1234);
    calls.on("func_80267F88", 1);
    int builds = 0;
    calls.on("func_80267CDC", 2).effect([&](uint8_t* r, GuestCpuContext* c) {
        messages.push(kDoneQueue, c->u32(reg::a0));  // the scheduler ran the task
        gAudioFrameCounter.set(r, gAudioFrameCounter.get(r) + 1);
        if (++builds == 1) {
            messages.push(kFrameQueue, 5);
        } else {
            for (uint32_t m : {4u, 6u, 10u, 5u}) messages.push(kFrameQueue, m);
        }
    });
    call_guest(rdram(), ctx(), func_80267A9C, 0u);
    const uint32_t message = ctx()->u32(reg::sp) - 0x28 + 0x20;
    const std::string receive_frame = hex_line("osRecvMesg(0x80368238, 0x%X, 1)", message);
    EXPECT_TRUE(test::same_calls(
        calls.lines(),
        {"osSendMesg(0x80368238, 5, 0)", receive_frame,
         "osGetTime()", hex_line("func_80267CDC(0x%X, 0)", info(0)), "osGetTime()", receive_frame, "osGetTime()",
         hex_line("func_80267CDC(0x%X, 0)", info(1)), "osGetTime()", hex_line("osRecvMesg(0x80368270, 0x%X, 1)", message),
         hex_line("func_80267F88(0x%X)", info(0)), receive_frame, receive_frame, "func_8029A7E4(0x80309700)",
         receive_frame}));
    EXPECT_EQ(scheduler.client(), 0x803682F8u);
    EXPECT_EQ(scheduler.client_queue(), kFrameQueue);
    EXPECT_EQ(scheduler.client_value(), 2u);
    EXPECT_EQ(scheduler.client_kind(), 2u);
    EXPECT_EQ(alGlobals.get(rdram()), 0u);
    EXPECT_EQ(messages.pending(kFrameQueue), 1u);  // the frame after message 10 is never built
    EXPECT_EQ(gAudioBuildStart.get(rdram()), 0x1234u);
    EXPECT_EQ(gAudioLastBuildStart.get(rdram()), 0x1234u);
}

TEST_F(AudioManagerTest, TheDoneHandlerReportsAStarvedOutputOnce) {
    create();
    calls.clear();
    calls.on("osAiGetLength").returns({0, 8});
    call_guest(rdram(), ctx(), func_80267F88, info(0));
    call_guest(rdram(), ctx(), func_80267F88, info(0));
    EXPECT_TRUE(test::same_calls(calls.lines(), {"osAiGetLength()", "func_8029A7E4(0x803097D4)", "osAiGetLength()"}));
}

}  // namespace
}  // namespace qv
