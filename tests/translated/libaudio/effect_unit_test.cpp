#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/audio_command_encoder.h"
#include "tests/support/synth_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;
using test::AudioCommand;

class EffectUnitTest : public test::SynthTest {
protected:
    static constexpr uint32_t kPosition = 0x80201F00;

    // One section (input, output, feedback, feed-forward, gain, rate, depth, cutoff) on a line.
    void build_effect(uint32_t length, std::vector<int32_t> section) {
        std::vector<uint32_t> words{1, length};
        for (int32_t w : section) words.push_back(static_cast<uint32_t>(w));
        for (size_t i = 0; i < words.size(); ++i) write_u32(rdram(), kEffectTable + 4 * static_cast<uint32_t>(i), words[i]);
        build(1, 128, 6);
    }
    uint32_t aux() { return read_u32(rdram(), synth() + ALSynth::auxBus); }
    uint32_t fx() { return aux() + ALAuxBus::fx; }
    uint32_t base() { return read_u32(rdram(), fx() + ALFx::base); }
    uint32_t section() { return read_u32(rdram(), fx() + ALFx::delay); }
    uint32_t phys(uint32_t address) { return address & 0x1FFFFFFF; }
    std::vector<AudioCommand> commands_to(uint32_t end) {
        return test::read_audio_commands(rdram(), kCommands, (end - kCommands) / 8);
    }
    std::vector<AudioCommand> pull_fx(int32_t n) {
        call_guest(rdram(), ctx(), alFxPull, fx(), kPosition, n, 0, kCommands);
        return commands_to(result_u32(ctx()));
    }
};

TEST_F(EffectUnitTest, WithoutAnEffectTheMainBusPullsTheAuxBus) {
    build(1);
    const uint32_t main = read_u32(rdram(), synth() + ALSynth::mainBus);
    EXPECT_EQ(read_s32(rdram(), main + ALMainBus::sourceCount), 1);
    EXPECT_EQ(read_u32(rdram(), read_u32(rdram(), main + ALMainBus::sources)), aux());
}

// A section whose coefficients are all 0 still loads both taps and saves its output tap.
TEST_F(EffectUnitTest, SilentSectionStillMovesItsTaps) {
    build_effect(400, {100, 200, 0, 0, 0, 0, 0, 0});
    const uint32_t main = read_u32(rdram(), synth() + ALSynth::mainBus);
    EXPECT_EQ(read_u32(rdram(), read_u32(rdram(), main + ALMainBus::sources)), fx());
    const uint32_t line = base();
    const std::vector<AudioCommand> golden = {
        test::a_clearbuff(0x6C0, 320), test::a_clearbuff(0x800, 320),  // the aux bus, its voice stopped
        test::a_setbuff(0, 0, 0, 320), test::a_mixer(0, 0xDA83, 0x6C0, 0x6C0), test::a_mixer(0, 0x5A82, 0x800, 0x6C0),
        test::a_setbuff(0, 0, 0x6C0, 320), test::a_savebuff(phys(line)),  // the mono send into the line
        test::a_clearbuff(0x800, 320),
        // input tap 100 behind, split at the line's end
        test::a_setbuff(0, 0, 0, 200), test::a_loadbuff(phys(line + 600)), test::a_setbuff(0, 200, 0, 120),
        test::a_loadbuff(phys(line)), test::a_setbuff(0, 0, 0, 320),
        // output tap 200 behind
        test::a_setbuff(0, 0x140, 0, 320), test::a_loadbuff(phys(line + 400)), test::a_setbuff(0, 0, 0, 320),
        test::a_setbuff(0, 0, 0x140, 320), test::a_savebuff(phys(line + 400)),
        test::a_dmemmove(0x800, 0x6C0, 320)};
    EXPECT_EQ(pull_fx(160), golden);
    EXPECT_EQ(read_u32(rdram(), fx() + ALFx::input), line + 320);
}

TEST_F(EffectUnitTest, SaveAcrossTheLineEndIsSplit) {
    build_effect(400, {100, 200, 0, 0, 0, 0, 0, 0});
    const uint32_t line = base();
    call_guest(rdram(), ctx(), _saveBuffer, fx(), line + 2 * 300, 0x140u, 160, kCommands);
    EXPECT_EQ(commands_to(result_u32(ctx())),
              (std::vector<AudioCommand>{test::a_setbuff(0, 0, 0x140, 200), test::a_savebuff(phys(line + 600)),
                                         test::a_setbuff(0, 0, 0x140 + 200, 120), test::a_savebuff(phys(line)),
                                         test::a_setbuff(0, 0, 0, 320)}));
}

TEST_F(EffectUnitTest, LowPassCoefficients) {
    build(1);
    constexpr uint32_t lp = 0x80201E00;
    struct Case {
        int16_t fc;
        int16_t gain;
        std::vector<uint16_t> coefficients;
    };
    for (const Case& c : std::vector<Case>{
             {8192, 12288, {0, 0, 0, 0, 0, 0, 0, 0, 4096, 1024, 256, 64, 16, 4, 1, 0}},
             {0, 16384, std::vector<uint16_t>(16, 0)}}) {
        fill_guest(rdram(), lp, 0x55, ALLowPass::kSize);
        write_s16(rdram(), lp + ALLowPass::fc, c.fc);
        call_guest(rdram(), ctx(), _init_lpfilter, lp);
        EXPECT_EQ(read_s16(rdram(), lp + ALLowPass::fgain), c.gain);
        EXPECT_EQ(read_s32(rdram(), lp + ALLowPass::first), 1);
        std::vector<uint16_t> coefficients;
        for (uint32_t i = 0; i < 16; ++i) coefficients.push_back(read_u16(rdram(), lp + ALLowPass::fccoef + 2 * i));
        EXPECT_EQ(coefficients, c.coefficients) << c.fc;
    }
}

// A modulated tap of depth 0 reads n samples at ratio 1.0.
TEST_F(EffectUnitTest, ModulationOfDepthZeroResamplesAtUnity) {
    build_effect(800, {100, 200, 0, 0, 0x4000, 1000, 0, 0});
    const uint32_t rs = read_u32(rdram(), section() + ALDelay::rs);
    ASSERT_NE(rs, 0u);
    const std::vector<AudioCommand> commands = pull_fx(160);
    std::vector<AudioCommand> resamples;
    for (const AudioCommand& c : commands) {
        if (c.w0 >> 24 == 5) resamples.push_back(c);
    }
    EXPECT_EQ(resamples, (std::vector<AudioCommand>{test::a_resample(
                             1, 0x8000, phys(read_u32(rdram(), rs + ALResampler::state)))}));
    EXPECT_EQ(read_s32(rdram(), section() + ALDelay::rsdelta), 0);
    EXPECT_EQ(read_s32(rdram(), rs + ALResampler::first), 0);
}

// Mend: a modulated section whose output tap is its input tap (a zero-length delay)
// reads its tap unmodulated, chunk after chunk: both taps load the same 160 samples,
// nothing is resampled and the modulation's state stays as alFxNew left it.
TEST_F(EffectUnitTest, ModulatedZeroLengthDelayReadsItsTapUnmodulated) {
    build_effect(800, {200, 200, 0, 0x1000, 0x4000, 1000, 20, 0});
    const uint32_t rs = read_u32(rdram(), section() + ALDelay::rs);
    ASSERT_NE(rs, 0u);
    for (uint32_t chunk = 0; chunk < 4; ++chunk) {
        const uint32_t tap = base() + (read_u32(rdram(), fx() + ALFx::input) - base() + 2 * 800 - 2 * 200) % (2 * 800);
        std::vector<AudioCommand> loads;
        for (const AudioCommand& c : pull_fx(160)) {
            EXPECT_NE(c.w0 >> 24, 5u) << chunk;  // no A_RESAMPLE
            if (c.w0 >> 24 == 4) loads.push_back(c);
        }
        // the input tap's loads, then the output tap's, the same (split at the line's end or not)
        ASSERT_TRUE(loads.size() == 2 || loads.size() == 4) << chunk;
        const auto half = loads.begin() + static_cast<std::ptrdiff_t>(loads.size() / 2);
        EXPECT_EQ(std::vector<AudioCommand>(loads.begin(), half), std::vector<AudioCommand>(half, loads.end())) << chunk;
        EXPECT_EQ(loads.front(), test::a_loadbuff(phys(tap))) << chunk;
        EXPECT_EQ(read_s32(rdram(), rs + ALResampler::first), 1);
        EXPECT_EQ(read_s32(rdram(), section() + ALDelay::rsdelta), 0);
        EXPECT_EQ(read_f32(rdram(), section() + ALDelay::rsval), 1.0f);
    }
}

// Mend: a line longer than 65535 samples is cleared whole.
TEST_F(EffectUnitTest, LongDelayLineIsClearedWhole) {
    fill_guest(rdram(), kHeapBase, 0xFF, kHeapBytes);
    build_effect(70000, {100, 200, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(read_u32(rdram(), fx() + ALFx::length), 70000u);
    for (uint32_t sample : {0u, 65535u, 65536u, 69999u}) {
        EXPECT_EQ(read_s16(rdram(), base() + 2 * sample), 0) << sample;
    }
}

// Mend: a table without a delay line keeps its unit, with one warning, but sends
// nothing: the source is pulled, the wet output is silent, the write position
// stays put (frame after frame it used to walk through the heap behind the line).
class EffectWithoutLineTest : public EffectUnitTest {
protected:
    void expect_silent_unit(const std::vector<uint32_t>& table, uint32_t sections) {
        for (size_t i = 0; i < table.size(); ++i) write_u32(rdram(), kEffectTable + 4 * static_cast<uint32_t>(i), table[i]);
        testing::internal::CaptureStderr();
        build(1, 128, 6);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "{\"event\":\"audio_effect_without_delay_line\",\"table\":\"0x80200100\",\"sections\":" +
                      std::to_string(sections) + "}\n");
        const uint32_t main = read_u32(rdram(), synth() + ALSynth::mainBus);
        EXPECT_EQ(read_u32(rdram(), read_u32(rdram(), main + ALMainBus::sources)), fx());
        EXPECT_EQ(read_u8(rdram(), fx() + ALFx::section_count), sections);
        const std::vector<AudioCommand> golden = {
            test::a_clearbuff(0x6C0, 320), test::a_clearbuff(0x800, 320),  // the aux bus, its voice stopped
            test::a_clearbuff(0x6C0, 320), test::a_clearbuff(0x800, 320)};  // the silent wet output
        for (int chunk = 0; chunk < 3; ++chunk) {
            EXPECT_EQ(pull_fx(160), golden) << chunk;
            EXPECT_EQ(read_u32(rdram(), fx() + ALFx::input), base()) << chunk;
        }
    }
};

TEST_F(EffectWithoutLineTest, AllZeroCustomTable) { expect_silent_unit(std::vector<uint32_t>(66, 0), 0); }

// Sections on a line of length 0 are kept (their parameters can still be set) and skipped.
TEST_F(EffectWithoutLineTest, SectionsOnAZeroLengthLine) {
    expect_silent_unit({2, 0, 100, 200, 0x2000, 0x1000, 0x2400, 1000, 20, 0, 50, 300, 0, 0x1000, 0x2400, 0, 0, 4096},
                       2);
    const uint32_t value = 0x80201E00;
    write_s32(rdram(), value, 120);
    call_guest(rdram(), ctx(), alFxParamHdl, fx(), 2 + 8, value);
    EXPECT_EQ(read_u32(rdram(), section() + ALDelay::kSize + ALDelay::input), 120u);
    EXPECT_EQ(pull_fx(160).size(), 4u);
}

TEST_F(EffectUnitTest, RunTimeParametersChangeOneSectionField) {
    build_effect(800, {100, 200, 0, 0, 0, 0, 0, 4096});
    constexpr uint32_t value = 0x80201E00;
    struct Case {
        int32_t id;
        int32_t value;
        uint32_t offset;
        uint32_t expected;  // the field's bits after the change
    };
    for (const Case& c : std::vector<Case>{{2, 50, ALDelay::input, 50},
                                           {3, 300, ALDelay::output, 300},
                                           {4, 0x12345, ALDelay::fbcoef, 0x2345},
                                           {6, -2, ALDelay::gain, 0xFFFE}}) {
        write_s32(rdram(), value, c.value);
        call_guest(rdram(), ctx(), alFxParamHdl, fx(), c.id, value);
        const uint32_t bits = c.offset >= ALDelay::ffcoef && c.offset <= ALDelay::gain
                                  ? read_u16(rdram(), section() + c.offset)
                                  : read_u32(rdram(), section() + c.offset);
        EXPECT_EQ(bits, c.expected) << c.id;
    }
    write_s32(rdram(), value, 8192);
    call_guest(rdram(), ctx(), alFxParamHdl, fx(), 9, value);
    const uint32_t lp = read_u32(rdram(), section() + ALDelay::lp);
    EXPECT_EQ(read_s16(rdram(), lp + ALLowPass::fgain), 12288);
}

}  // namespace
}  // namespace qv
