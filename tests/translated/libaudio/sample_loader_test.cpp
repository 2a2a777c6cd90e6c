#include <gtest/gtest.h>

#include <vector>

#include "tests/support/audio_command_encoder.h"
#include "tests/support/synth_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;
using test::AudioCommand;

class SampleLoaderTest : public test::SynthTest {
protected:
    static constexpr uint32_t kPosition = 0x80201F00;  // the consumer's 16-bit DMEM position

    SampleLoaderTest() { build(1); }

    void set_table(uint32_t table) { call_guest(rdram(), ctx(), alLoadParam, loader(0), 5, table); }
    std::vector<AudioCommand> pull(GuestFunction* routine, int32_t n, uint16_t position = 0x140) {
        write_u16(rdram(), kPosition, position);
        call_guest(rdram(), ctx(), routine, loader(0), kPosition, n, 0, kCommands);
        return test::read_audio_commands(rdram(), kCommands, (result_u32(ctx()) - kCommands) / 8);
    }
    int32_t field(uint32_t offset) { return read_s32(rdram(), loader(0) + offset); }
    uint32_t state() { return read_u32(rdram(), loader(0) + ALLoadFilter::state) & 0x1FFFFFFF; }
    uint32_t book(uint32_t table) { return (read_u32(rdram(), table + ALWaveTable::book) + 8) & 0x1FFFFFFF; }
};

TEST_F(SampleLoaderTest, AdpcmTableIsCutToWholeFrames) {
    const uint32_t table = adpcm_table(0, kSamples, 100);
    set_table(table);
    EXPECT_EQ(read_s32(rdram(), table + ALWaveTable::len), 99);
    EXPECT_EQ(field(ALLoadFilter::bookSize), 32);
    EXPECT_EQ(read_u32(rdram(), loader(0) + ALFilter::handler), 0x802E0C4Cu);
    set_table(raw_table(1, kSamples, 100));
    EXPECT_EQ(read_u32(rdram(), loader(0) + ALFilter::handler), 0x802E0774u);
}

// A loader that was never given a wave table (its voice's start was lost)
// answers with silence where its consumer reads, and loads nothing.
TEST_F(SampleLoaderTest, ALoaderWithoutAWaveTableAnswersWithSilence) {
    for (GuestFunction* routine : {&alAdpcmPull, &alRaw16Pull}) {
        ASSERT_EQ(read_u32(rdram(), loader(0) + ALLoadFilter::table), 0u);
        EXPECT_EQ(pull(routine, 40, 0x140), (std::vector<AudioCommand>{test::a_clearbuff(0x140, 80)}));
        EXPECT_TRUE(dma_requests.empty());
        EXPECT_EQ(read_u16(rdram(), kPosition), 0x140);
        EXPECT_EQ(field(ALLoadFilter::sample), 0);
    }
}

// 12 samples of the last frame are left: nothing is loaded, 0 samples decoded.
TEST_F(SampleLoaderTest, PullWithinTheLastFrameLoadsNothing) {
    const uint32_t table = adpcm_table(0, kSamples, 900);
    set_table(table);
    write_s32(rdram(), loader(0) + ALLoadFilter::lastsam, 4);
    EXPECT_EQ(pull(alAdpcmPull, 5, 0x140), (std::vector<AudioCommand>{test::a_loadadpcm(32, book(table)),
                                                                      test::a_setbuff(0, 0, 0x140, 0),
                                                                      test::a_adpcm(1, state())}));
    EXPECT_TRUE(dma_requests.empty());
    EXPECT_EQ(field(ALLoadFilter::lastsam), 9);
    EXPECT_EQ(read_u16(rdram(), kPosition), 0x148);
}

// A one-shot of 2 frames pulled for 40 samples: 3 frames asked for, 2 decoded, 16 zeros.
TEST_F(SampleLoaderTest, OneShotPastItsEndEndsInZeros) {
    const uint32_t table = adpcm_table(0, kSamples, 18);
    set_table(table);
    EXPECT_EQ(pull(alAdpcmPull, 40),
              (std::vector<AudioCommand>{test::a_loadadpcm(32, book(table)), test::a_setbuff(0, 0, 0, 24),
                                         test::a_loadbuff(kSamples & 0x1FFFFFFF), test::a_setbuff(0, 0, 0x140, 64),
                                         test::a_adpcm(1, state()), test::a_clearbuff(0x160 + 64, 32)}));
    EXPECT_EQ(dma_requests, (std::vector<DmaRequest>{{kSamples, 18}}));
    EXPECT_EQ(field(ALLoadFilter::lastsam), 0);
    EXPECT_EQ(read_u32(rdram(), loader(0) + ALLoadFilter::memin), kSamples + 27);
}

// Loop count 2: the loop region [16, 48) plays three times, then playback runs on.
TEST_F(SampleLoaderTest, LoopCountTwoPlaysTheRegionThreeTimes) {
    set_table(raw_table(0, kSamples, 0x400, 16, 48, 2));
    struct Step {
        int32_t sample;
        uint32_t count;
    };
    for (const Step& step : std::vector<Step>{{32, 2}, {32, 1}, {32, 0}, {64, 0}}) {
        pull(alRaw16Pull, 32);
        EXPECT_EQ(field(ALLoadFilter::sample), step.sample);
        EXPECT_EQ(read_u32(rdram(), loader(0) + ALLoadFilter::loopCount), step.count);
    }
}

TEST_F(SampleLoaderTest, ForeverLoopNeverStops) {
    set_table(raw_table(0, kSamples, 0x400, 16, 48, 0xFFFFFFFF));
    for (int i = 0; i < 5; ++i) pull(alRaw16Pull, 32);
    EXPECT_EQ(read_u32(rdram(), loader(0) + ALLoadFilter::loopCount), 0xFFFFFFFFu);
    EXPECT_LE(field(ALLoadFilter::sample), 48);
}

// The DMA answer ends in 6: the load starts 6 bytes lower, covers 6 more, the position moves on 6.
TEST_F(SampleLoaderTest, MisalignedDmaResult) {
    set_table(raw_table(0, kSamples, 0x400));
    dma = [](uint32_t, int32_t) { return 0x00300006u; };
    EXPECT_EQ(pull(alRaw16Pull, 10, 0x140),
              (std::vector<AudioCommand>{test::a_setbuff(0, 0x140, 0, 32), test::a_loadbuff(0x00300000)}));
    EXPECT_EQ(read_u16(rdram(), kPosition), 0x146);
    EXPECT_EQ(field(ALLoadFilter::sample), 10);
}

TEST_F(SampleLoaderTest, ResetRewindsAndReloadsTheLoopCount) {
    set_table(raw_table(0, kSamples, 0x400, 16, 48, 2));
    pull(alRaw16Pull, 32);
    pull(alRaw16Pull, 32);
    call_guest(rdram(), ctx(), alLoadParam, loader(0), 4, 0);
    EXPECT_EQ(field(ALLoadFilter::sample), 0);
    EXPECT_EQ(field(ALLoadFilter::first), 1);
    EXPECT_EQ(read_u32(rdram(), loader(0) + ALLoadFilter::memin), kSamples);
    EXPECT_EQ(read_u32(rdram(), loader(0) + ALLoadFilter::loopCount), 2u);
}

}  // namespace
}  // namespace qv
