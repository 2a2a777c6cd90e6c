#include "host/rsp/audio_microcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/events/event_counters.h"
#include "host/rsp/rsp_task_runner.h"
#include "host/rsp/sp_task_status.h"
#include "tests/host/rsp/audio_microcode_fixture.h"
#include "tests/support/exact_line.h"

namespace qv {
namespace {

using test::a_clearbuff;
using test::a_dmemmove;
using test::a_interleave;
using test::a_loadadpcm;
using test::a_loadbuff;
using test::a_mixer;
using test::a_savebuff;
using test::a_segment;
using test::a_setbuff;
using test::a_setloop;
using test::a_setvol;
using test::AudioCommand;
using test::AudioCommandList;
using test::kBufferBase;
using test::mix;
using namespace audio_command;

class AudioMicrocodeRunTest : public test::AudioMicrocodeTest {
protected:
    // Fills `count` bytes of DMEM from `dmem` with 0xFF.
    static void fill(uint32_t dmem, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) rsp::dmem_byte(dmem + i) = 0xFF;
    }
    // The number of 16-byte steps from `dmem` that are zero, up to `limit`.
    static uint32_t cleared_steps(uint32_t dmem, uint32_t limit) {
        uint32_t steps = 0;
        while (steps < limit) {
            const std::vector<uint8_t> bytes = dmem_bytes(dmem + 16 * steps, 16);
            if (std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; })) break;
            ++steps;
        }
        return steps;
    }
};

// ---- Blocks, dispatch and the end of the list ------------------------------------------------

TEST_F(AudioMicrocodeRunTest, A328ByteListRunsAsTwoBlocksOf40And1Commands) {
    fill(kBufferBase, 0x300);
    AudioCommandList list;
    for (uint32_t k = 0; k < 41; ++k) list << a_clearbuff(16 * k, 16);
    EXPECT_EQ(run(list), kAudioRspFinished);
    EXPECT_EQ(cleared_steps(kBufferBase, 48), 41u);
    // The second block put its one command over the first command of the first block.
    EXPECT_EQ(rsp::lw(0x380, 0), list.commands()[40].w0);
    EXPECT_EQ(rsp::lw(0x388, 0), list.commands()[1].w0);
}

TEST_F(AudioMicrocodeRunTest, TheFirstCommandOfABlockRunsWithoutLookingAtTheBytesLeft) {
    // An empty list still runs the one command the block buffer holds.
    fill(kBufferBase, 0x40);
    const AudioCommand stale = a_clearbuff(0x10, 16);
    rsp::sw(0x380, 0, stale.w0);
    rsp::sw(0x384, 0, stale.w1);
    EXPECT_EQ(run_list(kList, 0), kAudioRspFinished);
    EXPECT_EQ(cleared_steps(kBufferBase, 4), 0u);
    EXPECT_EQ(cleared_steps(kBufferBase + 0x10, 4), 1u);
}

TEST_F(AudioMicrocodeRunTest, TheSegmentWordZeroIsClearedAtTaskStart) {
    rsp::sw(0x320, 0, 0x00123450);
    rsp::sw(0x324, 0, 0x00200000);
    EXPECT_EQ(run({a_clearbuff(0, 0)}), kAudioRspFinished);
    EXPECT_EQ(rsp::lw(0x320, 0), 0u);
    EXPECT_EQ(rsp::lw(0x324, 0), 0x00200000u);
}

TEST_F(AudioMicrocodeRunTest, ATargetOfTheNoOpOnlyAdvances) {
    for (const uint16_t target : {uint16_t{0x1118}, uint16_t{0x0118}, uint16_t{0xF118}}) {
        SCOPED_TRACE(target);
        SetUp();
        rsp::sh(0x10 + 2 * A_CLEARBUFF, 0, target);  // A_CLEARBUFF now reaches the no-op
        fill(kBufferBase, 0x40);
        const auto before = dmem_image();
        AudioCommandList list;
        list << a_clearbuff(0, 16) << a_setloop(0x00123456);
        EXPECT_EQ(run(list), kAudioRspFinished);
        const auto after = dmem_image();
        for (uint32_t a = 0; a < kRspDmemSize; ++a) {
            if (a >= 0x370 && a < 0x374) continue;  // the A_SETLOOP after it ran
            if (a >= 0x380 && a < 0x390) continue;  // the command block
            if (a >= 0xFF0 && a < 0xFF8) continue;  // the list's address and length
            ASSERT_EQ(after[a], before[a]) << "DMEM " << a;
        }
        EXPECT_EQ(rsp::lw(0x370, 0), 0x00123456u);
    }
}

// The two lines an unknown target prints, for a target and the carried registers.
std::string unknown_target_text(uint32_t target, uint32_t w0, uint32_t w1, uint32_t command, uint32_t block_left,
                                uint32_t list_address, uint32_t list_left, uint32_t block_return, uint32_t dma_return) {
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "Unhandled jump target 0x%04X in microcode quarvak_audio_rsp, coming from [host/.local/audio-rsp:%d]\n"
        "Register dump: r0  = 00000000 r1  = %08X r2  = 00000000 r3  = 00000000 r4  = 00000000 r5  = "
        "00000000 r6  = 00000000 r7  = 00000000\n"
        "               r8  = 00000000 r9  = 00000000 r10 = 00000000 r11 = 00000000 r12 = 00000000 r13 = "
        "00000000 r14 = 00000000 r15 = 00000000\n"
        "               r16 = 00000000 r17 = 00000000 r18 = 00000000 r19 = 00000000 r20 = 00000000 r21 = "
        "00000000 r22 = 00000000 r23 = 00000000\n"
        "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = "
        "%08X\n",
        target, audio_rsp_command_jump_line(), target, w0, w1, command, block_left, list_address, list_left,
        block_return, dma_return);
    return text;
}

TEST_F(AudioMicrocodeRunTest, AnUnknownTargetPrintsBothLinesAndReturns3) {
    struct Case {
        uint16_t entry;
        uint32_t target;  // as the jump sees it, sign-extended
    };
    for (const Case c : {Case{0x1234, 0x1234}, Case{0x8000, 0xFFFF8000}, Case{0x1FFF, 0x1FFF}}) {
        SCOPED_TRACE(c.entry);
        SetUp();
        rsp::sh(0x10 + 2 * A_ENVMIXER, 0, c.entry);
        AudioCommandList list;
        list << a_setbuff(0, 0, 0x140, 320) << test::a_envmixer(A_AUX, 0x00123450) << a_clearbuff(0, 16);
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(list), kAudioRspUnknownTarget);
        const AudioCommand& bad = list.commands()[1];
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  unknown_target_text(c.target, bad.w0, bad.w1, 0x390, 8, (kList & 0x1FFFFFFF) + 16, 8, 0x0C0, 0x188));
    }
}

TEST_F(AudioMicrocodeRunTest, AnUnknownTargetFailsTheTaskThroughTheRunner) {
    constexpr uint32_t kTask = 0x80310000;
    constexpr uint32_t kData = 0x80320000;
    data.jump_table[A_MIXER] = 0x1FF0;
    data.install(rdram(), kData);
    AudioCommandList list;
    list << a_mixer(0, 0x7FFF, 0, 0x140);
    const uint32_t bytes = list.write(rdram(), kList);
    const uint8_t* task = test::seed_audio_task(rdram(), kTask, kData, kList, bytes);
    rsp_callbacks_init();
    audio_task_count = 10;  // past the traced tasks
    set_sp_status_word(0);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rsp_callbacks_run_task(rdram(), task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RSP ucode 2 exited unexpectedly. exit_reason: 3\n");
    const AudioCommand& bad = list.commands()[0];
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              unknown_target_text(0x1FF0, bad.w0, bad.w1, 0x388, 0, (kList & 0x1FFFFFFF) + 8, 0, 0x0C0, 0x188));
    EXPECT_EQ(sp_status_word(), kSpStatusTaskDone);
}

TEST_F(AudioMicrocodeRunTest, ATaskThroughTheRunnerFinishes) {
    constexpr uint32_t kData = 0x80320000;
    constexpr uint32_t kOut = 0x80340000;
    data.install(rdram(), kData);
    seed_samples(kOut, std::vector<int16_t>(8, 0x1234));
    AudioCommandList list;
    list << a_setbuff(0, 0, 0, 16) << a_clearbuff(0, 16) << a_savebuff(kOut);
    const uint32_t bytes = list.write(rdram(), kList);
    rsp_callbacks_init();
    audio_task_count = 10;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(rsp_callbacks_run_task(rdram(), test::seed_audio_task(rdram(), 0x80310000, kData, kList, bytes)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(guest_samples(kOut, 8), std::vector<int16_t>(8, 0));
}

// ---- Segments and DMA --------------------------------------------------------------------------

TEST_F(AudioMicrocodeRunTest, SegmentedAddressesReadTheirBaseFromTheUnmaskedTable) {
    struct Case {
        uint32_t segment;
        uint32_t table_word;  // DMEM address of its base
    };
    for (const Case c : {Case{2, 0x328}, Case{0x80, 0x520}, Case{15, 0x35C}}) {
        SCOPED_TRACE(c.segment);
        SetUp();
        const uint32_t base = 0x00200000 + 0x1000 * c.segment;
        rsp::sw(c.table_word, 0, base);
        seed_samples(kGuestBase + base + 0x48, {1, 2, 3, 4, 5, 6, 7, 8});
        AudioCommandList list;
        list << a_setbuff(0, 0x20, 0, 16) << a_loadbuff((c.segment << 24) | 0x48);
        EXPECT_EQ(run(list), kAudioRspFinished);
        EXPECT_EQ(samples(kBufferBase + 0x20, 8), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
    // A_SEGMENT writes the word of its segment number, again unmasked.
    SetUp();
    EXPECT_EQ(run({a_segment(5, 0x123456), a_segment(0x90, 0xABCDEF)}), kAudioRspFinished);
    EXPECT_EQ(rsp::lw(0x334, 0), 0x123456u);
    EXPECT_EQ(rsp::lw(0x560, 0), 0xABCDEFu);
}

TEST_F(AudioMicrocodeRunTest, DmaMovesBytesThroughBothLayouts) {
    struct Case {
        const char* name;
        uint32_t dmem;
        uint32_t guest;   // as passed; the copy uses guest & 0xFFFFF8
        uint32_t length;  // bytes (passed as length - 1)
    };
    const Case cases[] = {
        {"aligned", 0x600, 0x80200000, 64},
        {"unaligned DMEM", 0x603, 0x00200000, 21},
        {"guest address rounded down to 8", 0x610, 0xA0200007, 16},
        {"upper bits dropped", 0x620, 0xFF200000, 8},
        {"DMEM wraps at 0x1000", 0xFF6, 0x80200000, 20},
        {"one byte", 0x701, 0x80200008, 1},
        {"nothing", 0x700, 0x80200000, 0},
    };
    std::vector<uint8_t> source(0x80);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(0x40 + i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t a = 0; a < kRspDmemSize; ++a) rsp::dmem_byte(a) = 0;
        seed_bytes(0x80200000, source);
        dma_rdram_to_dmem(rdram(), c.dmem, c.guest, c.length - 1);
        const uint32_t from = (c.guest & 0xFFFFF8) - 0x200000;
        for (uint32_t i = 0; i < 0x20; ++i) {
            const uint32_t a = (c.dmem + i) & 0xFFF;
            const uint8_t expected = i < c.length ? source[from + i] : 0;
            ASSERT_EQ(rsp::dmem_byte(a), expected) << "DMEM " << a;
        }
        EXPECT_EQ(rsp::dmem_byte(c.dmem - 1), 0);

        // And back, to a cleared guest range.
        fill_guest(rdram(), 0x80200000, 0, 0x80);
        dma_dmem_to_rdram(rdram(), c.dmem, c.guest, c.length - 1);
        const std::vector<uint8_t> back = guest_bytes(0x80200000, 0x80);
        for (uint32_t i = 0; i < 0x80; ++i) {
            const uint8_t expected = i >= from && i < from + c.length ? source[i] : 0;
            ASSERT_EQ(back[i], expected) << "guest byte " << i;
        }
    }
}

TEST_F(AudioMicrocodeRunTest, CountsOfZeroMoveNothing) {
    seed_samples(0x80200000, std::vector<int16_t>(32, 0x5555));
    set_buffers(0, 0x40, 0);
    const auto before = dmem_image();
    EXPECT_EQ(run({a_loadbuff(0x200000), a_savebuff(0x200000), a_loadadpcm(0, 0x200000)}), kAudioRspFinished);
    const auto after = dmem_image();
    for (uint32_t a = 0; a < kRspDmemSize; ++a) {
        if (a >= 0x380 && a < 0x398) continue;  // the command block
        if (a >= 0xFF0 && a < 0xFF8) continue;  // the list's address and length
        ASSERT_EQ(after[a], before[a]) << "DMEM " << a;
    }
    EXPECT_EQ(guest_samples(0x80200000, 32), std::vector<int16_t>(32, 0x5555));
}

TEST_F(AudioMicrocodeRunTest, LoadAndSaveBuffersAndTheCodebook) {
    std::vector<int16_t> values(40);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(1000 * i - 7000);
    seed_samples(0x80200000, values);
    AudioCommandList list;
    list << a_segment(3, 0x200000) << a_setbuff(0, 0x100, 0x100, 80) << a_loadbuff(0x03000000)
         << a_loadadpcm(32, 0x03000010) << a_setbuff(0, 0, 0x100, 60) << a_savebuff(0x03000400);
    EXPECT_EQ(run(list), kAudioRspFinished);
    EXPECT_EQ(samples(kBufferBase + 0x100, 40), values);
    EXPECT_EQ(samples(0x4C0, 16), std::vector<int16_t>(values.begin() + 8, values.begin() + 24));
    EXPECT_EQ(guest_samples(0x80200400, 31), [&] {
        std::vector<int16_t> expected(values.begin(), values.begin() + 30);
        expected.push_back(0);  // 60 bytes, no more
        return expected;
    }());
}

using AudioMicrocodeDeathTest = AudioMicrocodeRunTest;

TEST_F(AudioMicrocodeDeathTest, ATransferThatWouldLeaveGuestMemoryIsFatal) {
    // A load ending one byte past the 9 MiB block, and a save near the 16 MiB a 24-bit address reaches.
    EXPECT_EXIT(
        {
            audio_task_count = 0;
            set_buffers(0, 0, 17);
            run({a_loadbuff(0x8FFFF1)});
        },
        testing::ExitedWithCode(71), test::fatal_line("guest_bounds", 0x808FFFF0));
    EXPECT_EXIT(
        {
            audio_task_count = 0;
            set_buffers(0, 0, 16);
            run({a_savebuff(0xFFFFF0)});
        },
        testing::ExitedWithCode(71), test::fatal_line("guest_bounds", 0x80FFFFF0));
    // The list itself is fetched by the same DMA.
    EXPECT_EXIT(
        {
            audio_task_count = 0;
            run_list(0x8FFFF8, 16);
        },
        testing::ExitedWithCode(71), test::fatal_line("guest_bounds", 0x808FFFF8));
}

// ---- Parameters ---------------------------------------------------------------------------------

TEST_F(AudioMicrocodeRunTest, SetBuffAndSetVolFillTheParameterArea) {
    struct Case {
        const char* name;
        AudioCommand command;
        uint32_t dmem;
        std::vector<uint16_t> halves;
    };
    const Case cases[] = {
        {"buffers", a_setbuff(0, 0x010, 0x150, 0x140), 0x360, {0x5D0, 0x710, 0x140}},
        {"buffers wrap at 16 bits", a_setbuff(0, 0xFA50, 0, 2), 0x360, {0x0010, 0x5C0, 2}},
        {"aux buffers", a_setbuff(A_AUX, 0x580, 0x6C0, 0x800), 0x36A, {0xB40, 0xC80, 0xDC0}},
        {"left start volume", a_setvol(A_VOL | A_LEFT, 0x1234, 0), 0x366, {0x1234, 0}},
        {"right start volume", a_setvol(A_VOL, 0x4321, 0), 0x366, {0, 0x4321}},
        {"left ramp", a_setvol(A_LEFT, 0x7000, 0x0003C000), 0x370, {0x7000, 0x0003, 0xC000, 0, 0, 0}},
        {"right ramp", a_setvol(0, 0x2000, 0xFFFE8000), 0x370, {0, 0, 0, 0x2000, 0xFFFE, 0x8000}},
        {"gains", a_setvol(A_AUX | A_VOL | A_LEFT, 0x5000, 0xABCD2000), 0x37C, {0x5000, 0x2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_EQ(run({c.command}), kAudioRspFinished);
        for (size_t i = 0; i < c.halves.size(); ++i)
            EXPECT_EQ(rsp::lhu(c.dmem + 2 * static_cast<uint32_t>(i), 0), c.halves[i]) << i;
    }
}

TEST_F(AudioMicrocodeRunTest, SetLoopAndTheLeftRampShareTheirWords) {
    rsp::sw(0x32C, 0, 0x00250000);  // segment 3
    EXPECT_EQ(run({a_setloop(0x03000120)}), kAudioRspFinished);
    EXPECT_EQ(rsp::lw(0x370, 0), 0x00250120u);
    EXPECT_EQ(run({a_setvol(A_LEFT, 0x6000, 0x00018000)}), kAudioRspFinished);
    EXPECT_EQ(rsp::lw(0x370, 0), 0x60000001u);
    EXPECT_EQ(rsp::lhu(0x374, 0), 0x8000u);
}

// ---- Buffer commands ----------------------------------------------------------------------------

TEST_F(AudioMicrocodeRunTest, ClearBuffClearsWhole16ByteSteps) {
    struct Case {
        uint32_t count;
        uint32_t cleared;
    };
    for (const Case c : {Case{0, 0}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{0x140, 0x140}}) {
        SCOPED_TRACE(c.count);
        SetUp();
        fill(kBufferBase + 0x40, 0x180);
        EXPECT_EQ(run({a_clearbuff(0x50, c.count)}), kAudioRspFinished);
        EXPECT_EQ(cleared_steps(kBufferBase + 0x40, 0x18), 0u);
        EXPECT_EQ(16 * cleared_steps(kBufferBase + 0x50, 0x17), c.cleared);
    }
}

TEST_F(AudioMicrocodeRunTest, DmemMoveReadsEach16BytesBeforeWritingThem) {
    struct Case {
        const char* name;
        uint32_t from, to, count;
    };
    const Case cases[] = {
        {"apart", 0x000, 0x100, 20},
        {"overlapping forward by 8", 0x000, 0x008, 32},
        {"overlapping backward by 4", 0x044, 0x040, 17},
        {"unaligned", 0x013, 0x0A5, 16},
        {"nothing", 0x000, 0x100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (uint32_t i = 0; i < 0x200; ++i) rsp::dmem_byte(kBufferBase + i) = static_cast<uint8_t>(i * 5 + 1);
        std::array<uint8_t, kRspDmemSize> expected = dmem_image();
        for (uint32_t step = 0; 16 * step < c.count; ++step) {
            uint8_t chunk[16];
            for (uint32_t i = 0; i < 16; ++i) chunk[i] = expected[kBufferBase + c.from + 16 * step + i];
            for (uint32_t i = 0; i < 16; ++i) expected[kBufferBase + c.to + 16 * step + i] = chunk[i];
        }
        EXPECT_EQ(run({a_dmemmove(c.from, c.to, c.count)}), kAudioRspFinished);
        const auto after = dmem_image();
        for (uint32_t a = kBufferBase; a < kBufferBase + 0x200; ++a) ASSERT_EQ(after[a], expected[a]) << "DMEM " << a;
    }
}

TEST_F(AudioMicrocodeRunTest, MixerMixesWhole32ByteSteps) {
    struct Case {
        uint32_t count;
        uint32_t mixed;  // bytes
    };
    for (const Case c : {Case{48, 64}, Case{16, 32}, Case{32, 32}, Case{0, 0}}) {
        SCOPED_TRACE(c.count);
        SetUp();
        std::vector<int16_t> in(48), out(48);
        for (int i = 0; i < 48; ++i) {
            in[i] = static_cast<int16_t>(701 * i - 9000);
            out[i] = static_cast<int16_t>(-313 * i + 4000);
        }
        put_samples(kBufferBase + 0x000, in);
        put_samples(kBufferBase + 0x140, out);
        rsp::sh(0x364, 0, c.count);
        EXPECT_EQ(run({a_mixer(0, 0x5000, 0x000, 0x140)}), kAudioRspFinished);
        std::vector<int16_t> expected = out;
        for (uint32_t i = 0; i < c.mixed / 2; ++i) expected[i] = mix(out[i], in[i], 0x5000, 0x7FFF);
        EXPECT_EQ(samples(kBufferBase + 0x140, 48), expected);
    }
}

TEST_F(AudioMicrocodeRunTest, MixAtBothClampsAndWithTheMostNegativeProduct) {
    struct Case {
        const char* name;
        int16_t out, in, gain, k6;
    };
    const Case cases[] = {
        {"clamps high", 32767, 32767, 32767, 0x7FFF},
        {"clamps low", -32768, -32768, 32767, 0x7FFF},
        {"negative gain clamps high", -32768, -32768, -32768, 0x7FFF},
        {"-32768 x -32768 in the old output", -32768, 0, 0, -32768},
        {"-32768 x -32768 twice", -32768, -32768, -32768, -32768},
        {"rounds half up", 1, 1, 0x4000, 0x4000},
        {"rounds toward minus infinity below half", -1, 0, 0, 0x3FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        rsp::sh(0x00C, 0, static_cast<uint16_t>(c.k6));
        put_samples(kBufferBase, std::vector<int16_t>(16, c.in));
        put_samples(kBufferBase + 0x40, std::vector<int16_t>(16, c.out));
        rsp::sh(0x364, 0, 32);
        EXPECT_EQ(run({a_mixer(0, static_cast<uint16_t>(c.gain), 0, 0x40)}), kAudioRspFinished);
        EXPECT_EQ(samples(kBufferBase + 0x40, 16), std::vector<int16_t>(16, mix(c.out, c.in, c.gain, c.k6)));
    }
}

TEST_F(AudioMicrocodeRunTest, InterleaveAlternatesLeftAndRight) {
    std::vector<int16_t> left(24), right(24);
    for (int i = 0; i < 24; ++i) {
        left[i] = static_cast<int16_t>(100 + i);
        right[i] = static_cast<int16_t>(-200 - i);
    }
    put_samples(kBufferBase + 0x440, left);
    put_samples(kBufferBase + 0x580, right);
    set_buffers(0, 0, 20);  // two steps of 8 samples a side
    EXPECT_EQ(run({a_interleave(0x440, 0x580)}), kAudioRspFinished);
    std::vector<int16_t> expected;
    for (int i = 0; i < 16; ++i) {
        expected.push_back(left[i]);
        expected.push_back(right[i]);
    }
    expected.push_back(0);
    EXPECT_EQ(samples(kBufferBase, 33), expected);
}

}  // namespace
}  // namespace qv
