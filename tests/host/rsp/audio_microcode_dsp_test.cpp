// The signal-processing commands against plain-integer models of their formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host/rsp/audio_microcode.h"
#include "tests/host/rsp/audio_microcode_fixture.h"

namespace qv {
namespace {

using test::a_adpcm;
using test::a_envmixer;
using test::a_polef;
using test::a_resample;
using test::a_segment;
using test::a_setloop;
using test::a_setvol;
using test::AudioCommandList;
using test::kBufferBase;
using test::mix;
using test::sat16;
using namespace audio_command;

// ---- Arithmetic of the models ------------------------------------------------------------------

int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int16_t vmulf(int16_t a, int16_t b) {
    if (a == -32768 && b == -32768) return 32767;
    return sat16((2 * int64_t{a} * b + 0x8000) >> 16);
}
// The low 16 bits of an accumulator, or 0 / 0xFFFF when it left the signed 32-bit range.
uint16_t low_clamped(int64_t acc) {
    if (acc < INT32_MIN) return 0;
    if (acc > INT32_MAX) return 0xFFFF;
    return static_cast<uint16_t>(acc);
}
int16_t s16(uint16_t v) { return static_cast<int16_t>(v); }

// Deterministic sample and byte patterns.
struct Pattern {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525 + 1013904223;
        return state >> 8;
    }
    int16_t sample(int range = 30000) {
        return static_cast<int16_t>(static_cast<int>(next() % (2 * range + 1)) - range);
    }
    uint8_t byte() { return static_cast<uint8_t>(next()); }
};

// A DMEM image with big-endian samples, for models that read and write DMEM as the command does.
struct Dmem {
    std::array<uint8_t, kRspDmemSize> b{};
    uint8_t& byte(uint32_t a) { return b[a & 0xFFF]; }
    uint16_t u16(uint32_t a) { return static_cast<uint16_t>((byte(a) << 8) | byte(a + 1)); }
    int16_t s(uint32_t a) { return s16(u16(a)); }
    void put(uint32_t a, uint16_t v) {
        byte(a) = static_cast<uint8_t>(v >> 8);
        byte(a + 1) = static_cast<uint8_t>(v);
    }
    void copy(uint32_t to, uint32_t from, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) byte(to + i) = byte(from + i);
    }
};

class AudioDspTest : public test::AudioMicrocodeTest {
protected:
    static constexpr uint32_t kState = 0x80280000;  // state records
    static constexpr uint32_t kInput = 0x80290000;

    Dmem image() const {
        Dmem d;
        d.b = dmem_image();
        return d;
    }
    int16_t k(unsigned i) const { return s16(data.constants[i]); }
};

// ---- A_ADPCM -------------------------------------------------------------------------------------

struct AdpcmModel {
    int16_t k4, k5;
    std::array<uint16_t, 4> masks;
    std::array<int16_t, 4> multipliers;
    int16_t book[16][16];  // per predictor: B0[0..7], B1[0..7]

    // 16 samples of one 9-byte frame after the two samples p6, p7.
    std::array<int16_t, 16> frame(const uint8_t* f, int16_t& p6, int16_t& p7) const {
        const unsigned scale = f[0] >> 4;
        const int16_t* b0 = book[f[0] & 0xF];
        const int16_t* b1 = b0 + 8;
        std::array<int16_t, 16> out{};
        for (int h = 0; h < 2; ++h) {
            int16_t r[8];
            for (int i = 0; i < 8; ++i) {
                const int word = 2 * h + (i >= 4 ? 1 : 0);
                const uint16_t halfword = static_cast<uint16_t>((f[1 + 2 * word] << 8) | f[2 + 2 * word]);
                r[i] = s16(static_cast<uint16_t>((halfword & masks[i % 4]) * multipliers[i % 4]));
                if (scale < 12) r[i] = static_cast<int16_t>(r[i] >> (12 - scale));
            }
            for (int i = 0; i < 8; ++i) {
                int64_t sum = int64_t{b0[i]} * p6 + int64_t{b1[i]} * p7 + int64_t{k5} * r[i];
                for (int j = 0; j < i; ++j) sum += int64_t{b1[i - 1 - j]} * r[j];
                out[8 * h + i] = sat16((int64_t{wrap32(sum)} * k4) >> 16);
            }
            p6 = out[8 * h + 6];
            p7 = out[8 * h + 7];
        }
        return out;
    }
};

class AdpcmTest : public AudioDspTest {
protected:
    static constexpr uint32_t kIn = 0x000;
    static constexpr uint32_t kOut = 0x200;

    void SetUp() override {
        AudioDspTest::SetUp();
        Pattern p{7};
        for (int pred = 0; pred < 16; ++pred) {
            for (int i = 0; i < 16; ++i) model.book[pred][i] = p.sample(4096);
        }
        for (int pred = 0; pred < 16; ++pred) {
            for (int i = 0; i < 16; ++i)
                rsp::sh(0x4C0 + 32 * pred + 2 * i, 0, static_cast<uint16_t>(model.book[pred][i]));
        }
    }
    // Frames with the given headers and patterned data bytes, into DMEM at the input buffer.
    std::vector<uint8_t> put_frames(const std::vector<uint8_t>& headers) {
        Pattern p{99};
        std::vector<uint8_t> bytes;
        for (uint8_t header : headers) {
            bytes.push_back(header);
            for (int i = 0; i < 8; ++i) bytes.push_back(p.byte());
        }
        for (size_t i = 0; i < bytes.size(); ++i)
            rsp::dmem_byte(kBufferBase + kIn + static_cast<uint32_t>(i)) = bytes[i];
        return bytes;
    }
    std::vector<int16_t> decode(const std::vector<uint8_t>& frames, std::vector<int16_t> state) {
        int16_t p6 = state[14], p7 = state[15];
        for (size_t f = 0; f < frames.size() / 9; ++f) {
            const auto out = model.frame(frames.data() + 9 * f, p6, p7);
            state.insert(state.end(), out.begin(), out.end());
        }
        return state;
    }

    AdpcmModel model{k(4),
                     k(5),
                     data.nibble_masks,
                     {s16(data.nibble_multipliers[0]), s16(data.nibble_multipliers[1]), s16(data.nibble_multipliers[2]),
                      s16(data.nibble_multipliers[3])},
                     {}};
};

TEST_F(AdpcmTest, DecodesFramesFromTheSavedStateAndSavesTheLast32Bytes) {
    std::vector<int16_t> state(16);
    Pattern p{3};
    for (int16_t& s : state) s = p.sample();
    seed_samples(kState, state);
    // Every scale, several predictors; 80 bytes of output take three frames.
    const std::vector<uint8_t> frames = put_frames({0x00, 0x5A, 0xB3, 0xC1, 0xD7, 0xFF});
    for (uint32_t count : {80u, 192u}) {
        SCOPED_TRACE(count);
        seed_samples(kState, state);
        set_buffers(kIn, kOut, count);
        EXPECT_EQ(run({a_adpcm(0, kState & 0xFFFFFF)}), kAudioRspFinished);
        const uint32_t used = (count + 31) / 32;
        const std::vector<int16_t> expected =
            decode(std::vector<uint8_t>(frames.begin(), frames.begin() + 9 * used), state);
        EXPECT_EQ(samples(kBufferBase + kOut, 16 + 16 * used), expected);
        EXPECT_EQ(guest_samples(kState, 16), std::vector<int16_t>(expected.end() - 16, expected.end()));
    }
}

TEST_F(AdpcmTest, ScalesAbove12GiveTheResidualsOfScale12) {
    const std::vector<uint8_t> frames = put_frames({0xC4, 0xD4, 0xF4});
    // The same data bytes under each header.
    for (int f = 1; f < 3; ++f) {
        for (int i = 1; i < 9; ++i) rsp::dmem_byte(kBufferBase + kIn + 9 * f + i) = frames[i];
    }
    set_buffers(kIn, kOut, 96);
    EXPECT_EQ(run({a_adpcm(A_INIT, kState & 0xFFFFFF)}), kAudioRspFinished);
    // Each frame starts from the history the one before left, so compare with a decode of
    // three frames that all carry scale 12.
    std::vector<uint8_t> twelve = put_frames({0xC4, 0xC4, 0xC4});
    for (int f = 1; f < 3; ++f) std::copy(frames.begin() + 1, frames.begin() + 9, twelve.begin() + 9 * f + 1);
    const std::vector<int16_t> expected = decode(twelve, std::vector<int16_t>(16));
    EXPECT_EQ(samples(kBufferBase + kOut + 32, 48), std::vector<int16_t>(expected.begin() + 16, expected.end()));
}

TEST_F(AdpcmTest, TheStateComesFromInitTheLoopAddressOrW1) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t count;
    };
    const Case cases[] = {
        {"A_INIT, count 0", A_INIT, 0},    {"saved state, count 0", 0, 0},        {"loop state, count 0", A_LOOP, 0},
        {"A_INIT, one frame", A_INIT, 32}, {"loop state, one frame", A_LOOP, 32},
    };
    constexpr uint32_t kLoopState = 0x80281000;
    std::vector<int16_t> saved(16), loop(16);
    Pattern p{11};
    for (int i = 0; i < 16; ++i) {
        saved[i] = p.sample();
        loop[i] = p.sample();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::vector<uint8_t> frames = put_frames({0x92});
        seed_samples(kState, saved);
        seed_samples(kLoopState, loop);
        // Samples already at out are replaced by the state.
        put_samples(kBufferBase + kOut, std::vector<int16_t>(16, 0x7777));
        set_buffers(kIn, kOut, c.count);
        EXPECT_EQ(run({a_setloop(kLoopState & 0xFFFFFF), a_adpcm(c.flags, kState & 0xFFFFFF)}), kAudioRspFinished);
        const std::vector<int16_t> start = c.flags & A_INIT   ? std::vector<int16_t>(16)
                                           : c.flags & A_LOOP ? loop
                                                              : saved;
        const std::vector<int16_t> expected = decode(c.count ? frames : std::vector<uint8_t>{}, start);
        EXPECT_EQ(samples(kBufferBase + kOut, static_cast<uint32_t>(expected.size())), expected);
        EXPECT_EQ(guest_samples(kState, 16), std::vector<int16_t>(expected.end() - 16, expected.end()));
        EXPECT_EQ(guest_samples(kLoopState, 16), loop);
    }
}

// ---- A_POLEF -------------------------------------------------------------------------------------

struct PolefModel {
    int16_t h1[8], h2[8];
    // Filters `in` (whole blocks of 8) from the two previous outputs; h2 becomes the scaled copy.
    std::vector<int16_t> run(const std::vector<int16_t>& in, int16_t gain, int16_t l1, int16_t l2) {
        const uint32_t u = static_cast<uint16_t>(4 * gain);
        int16_t h2s[8];
        for (int k = 0; k < 8; ++k) h2s[k] = static_cast<int16_t>((int64_t{h2[k]} * u) >> 16);
        std::vector<int16_t> out;
        for (size_t b = 0; b < in.size(); b += 8) {
            const int16_t* x = in.data() + b;
            int16_t y[8];
            for (int i = 0; i < 8; ++i) {
                int64_t sum = int64_t{h1[i]} * l1 + int64_t{h2[i]} * l2 + int64_t{gain} * x[i];
                for (int k = 1; k <= i; ++k) sum += int64_t{h2s[i - k]} * x[k - 1];
                y[i] = sat16((int64_t{wrap32(sum)} * 4) >> 16);
            }
            out.insert(out.end(), y, y + 8);
            l1 = y[6];
            l2 = y[7];
        }
        std::copy(h2s, h2s + 8, h2);
        return out;
    }
};

class PolefTest : public AudioDspTest {
protected:
    static constexpr uint32_t kIn = 0x000;
    static constexpr uint32_t kOut = 0x100;

    void SetUp() override {
        AudioDspTest::SetUp();
        Pattern p{21};
        for (int i = 0; i < 8; ++i) {
            model.h1[i] = p.sample(12000);
            model.h2[i] = p.sample(12000);
            rsp::sh(0x4C0 + 2 * i, 0, static_cast<uint16_t>(model.h1[i]));
            rsp::sh(0x4D0 + 2 * i, 0, static_cast<uint16_t>(model.h2[i]));
        }
        input.resize(48);
        for (int16_t& s : input) s = p.sample(12000);
        put_samples(kBufferBase + kIn, input);
    }
    PolefModel model{};
    std::vector<int16_t> input;
};

TEST_F(PolefTest, FiltersBlocksAndRewritesTheSecondCoefficients) {
    const std::vector<int16_t> state = {111, -222, 3333, -4444};
    seed_samples(kState, state);
    set_buffers(kIn, kOut, 40);  // three blocks
    EXPECT_EQ(run({a_polef(0, 0x3000, kState & 0xFFFFFF)}), kAudioRspFinished);
    const std::vector<int16_t> expected =
        model.run(std::vector<int16_t>(input.begin(), input.begin() + 24), 0x3000, state[2], state[3]);
    EXPECT_EQ(samples(kBufferBase + kOut, 24), expected);
    EXPECT_EQ(samples(0x4D0, 8), std::vector<int16_t>(model.h2, model.h2 + 8));
    EXPECT_EQ(guest_samples(kState, 4), std::vector<int16_t>(expected.end() - 4, expected.end()));

    // A second filter without a new codebook scales the scaled half again.
    set_buffers(kIn, kOut, 16);
    EXPECT_EQ(run({a_polef(A_INIT, static_cast<uint16_t>(-0x2000), kState & 0xFFFFFF)}), kAudioRspFinished);
    const std::vector<int16_t> again = model.run(std::vector<int16_t>(input.begin(), input.begin() + 8), -0x2000, 0, 0);
    EXPECT_EQ(samples(kBufferBase + kOut, 8), again);
    EXPECT_EQ(samples(0x4D0, 8), std::vector<int16_t>(model.h2, model.h2 + 8));
    EXPECT_EQ(guest_samples(kState, 4), std::vector<int16_t>(again.end() - 4, again.end()));
}

TEST_F(PolefTest, ACountOfZeroMovesNoState) {
    seed_samples(kState, {1, 2, 3, 4});
    rsp::sw(0xF90, 0, 0x12345678);
    set_buffers(kIn, kOut, 0);
    const auto before = dmem_image();
    EXPECT_EQ(run({a_polef(0, 0x4000, kState & 0xFFFFFF), a_polef(A_INIT, 0x4000, kState & 0xFFFFFF)}),
              kAudioRspFinished);
    const auto after = dmem_image();
    for (uint32_t a = 0; a < kRspDmemSize; ++a) {
        if (a >= 0x380 && a < 0x390) continue;  // the command block
        if (a >= 0xFF0 && a < 0xFF8) continue;  // the list's address and length
        ASSERT_EQ(after[a], before[a]) << "DMEM " << a;
    }
    EXPECT_EQ(guest_samples(kState, 4), (std::vector<int16_t>{1, 2, 3, 4}));
}

// ---- A_RESAMPLE ----------------------------------------------------------------------------------

// The resampler on a DMEM image: positions, tap and coefficient addresses, outputs and
// the saved state, step by step as the formulas give them.
struct ResampleModel {
    const test::AudioMicrocodeData& data;
    int16_t c(unsigned vector, unsigned lane) const { return s16(data.resample_constants[vector][lane]); }
    uint16_t cu(unsigned vector, unsigned lane) const { return data.resample_constants[vector][lane]; }

    // Returns the 32-byte state the command saves; `d` is DMEM before the command (state loaded).
    std::array<uint8_t, 32> run(Dmem& d, uint32_t flags, uint16_t pitch) const {
        const uint32_t in = d.u16(0x360);
        uint32_t out = d.u16(0x362);
        int32_t count = s16(d.u16(0x364));
        if (flags & A_INIT) {
            d.put(0xF98, 0);
            for (uint32_t i = 0; i < 8; ++i) d.byte(0xF90 + i) = 0;
        }
        uint32_t a = in;
        if (flags & A_LOOP) {
            d.copy(in - 16, 0xFA0, 16);
            a = in - d.u16(0xF9A);
        }
        d.copy(a - 8, 0xF90, 8);

        int16_t integer[8];
        uint16_t fraction[8];
        const uint16_t frac0 = d.u16(0xF98);
        for (unsigned k = 0; k < 8; ++k) {
            const int16_t k25 = sat16(sat16(int64_t{c(0, k)} - c(1, k)) - c(1, k));
            int64_t acc = int64_t{c(1, k)} * frac0 + int64_t{k25} * pitch;
            integer[k] = sat16(acc >> 16);
            acc += int64_t{cu(1, k)} * c(2, 0);
            fraction[k] = low_clamped(acc);
        }
        auto tap_address = [&](unsigned k) {
            return low_clamped(int64_t{cu(1, k)} * static_cast<int16_t>(a - 8) +
                               int64_t{static_cast<uint16_t>(integer[k])} * c(2, 2));
        };
        auto set_address = [&](unsigned k) {
            const uint16_t set = static_cast<uint16_t>((uint32_t{fraction[k]} * 64) >> 16);
            return low_clamped(int64_t{set} * c(2, 4) + int64_t{cu(1, k)} * 0xD0);
        };
        do {
            int16_t sums[8];
            for (unsigned k = 0; k < 8; ++k) {
                const uint16_t taps = tap_address(k), weights = set_address(k);
                int16_t p[4];
                for (uint32_t t = 0; t < 4; ++t) p[t] = vmulf(d.s(taps + 2 * t), d.s(weights + 2 * t));
                sums[k] = sat16(int64_t{sat16(p[0] + p[1])} + sat16(p[2] + p[3]));
            }
            // The next group's positions, from lane 7.
            const uint16_t frac7 = fraction[7];
            const int16_t int7 = integer[7];
            for (unsigned k = 0; k < 8; ++k) {
                int64_t acc = int64_t{c(1, k)} * frac7 + (int64_t{c(1, k)} * int7) * 65536 + int64_t{c(0, k)} * pitch;
                integer[k] = sat16(acc >> 16);
                acc += int64_t{cu(1, k)} * c(2, 0);
                fraction[k] = low_clamped(acc);
            }
            for (unsigned j = 0; j < 8; ++j) {
                const unsigned g = j < 4 ? 0 : 4;
                int64_t acc = 0;
                for (unsigned m = 0; m < 4; ++m) acc += int64_t{cu(3 + m, j)} * sums[g + m];
                d.put(out + 2 * j, low_clamped(acc));
            }
            out += 16;
            count -= 16;
        } while (count > 0);

        std::array<uint8_t, 32> state{};
        for (uint32_t i = 0; i < 32; ++i) state[i] = d.byte(0xF90 + i);  // bytes 12..15 as DMEM held them
        state[8] = static_cast<uint8_t>(fraction[0] >> 8);
        state[9] = static_cast<uint8_t>(fraction[0]);
        const uint16_t first = tap_address(0);
        for (uint32_t i = 0; i < 8; ++i) state[i] = d.byte(first + i);
        const uint32_t next = first + 8u;
        const uint32_t b = (next - in) & 15;
        const uint16_t offset = static_cast<uint16_t>(b ? 16 - b : 0);
        state[10] = static_cast<uint8_t>(offset >> 8);
        state[11] = static_cast<uint8_t>(offset);
        for (uint32_t i = 0; i < 16; ++i) state[16 + i] = d.byte(next - b + i);
        return state;
    }
};

class ResampleTest : public AudioDspTest {
protected:
    static constexpr uint32_t kIn = 0x150;  // DMEM offsets from the buffer base
    static constexpr uint32_t kOut = 0x000;

    void SetUp() override {
        AudioDspTest::SetUp();
        Pattern p{5};
        input.resize(0x180);
        for (int16_t& s : input) s = p.sample(20000);
        put_samples(kBufferBase + kIn, input);
        // Whatever precedes the input (a loop tail lands there).
        put_samples(kBufferBase + kIn - 32, std::vector<int16_t>(16, 0x0F0F));
    }
    std::vector<uint8_t> state_bytes() { return guest_bytes(kState, 32); }

    std::vector<int16_t> input;
};

TEST_F(ResampleTest, InitStartsAtFractionZeroAfterFourZeroSamples) {
    for (uint16_t pitch : {uint16_t{0x8000}, uint16_t{0xC000}, uint16_t{0x5555}, uint16_t{0xFFFF}, uint16_t{0x0100}}) {
        SCOPED_TRACE(pitch);
        SetUp();
        rsp::sw(0xF90, 0, 0x11112222);  // a previous voice's samples and fraction
        rsp::sw(0xF98, 0, 0x33334444);
        rsp::sw(0xF9C, 0, 0x55556666);  // bytes 12..15 of the state: kept
        set_buffers(kIn, kOut, 160);
        Dmem model = image();
        const std::array<uint8_t, 32> state = ResampleModel{data}.run(model, A_INIT, pitch);
        EXPECT_EQ(run({a_resample(A_INIT, pitch, kState & 0xFFFFFF)}), kAudioRspFinished);
        EXPECT_EQ(samples(kBufferBase + kIn - 8, 4), std::vector<int16_t>(4, 0));
        for (uint32_t a = kBufferBase + kOut; a < kBufferBase + kOut + 160; ++a)
            ASSERT_EQ(rsp::dmem_byte(a), model.byte(a)) << "DMEM " << a;
        EXPECT_EQ(state_bytes(), std::vector<uint8_t>(state.begin(), state.end()));
    }
}

TEST_F(ResampleTest, AtUnityPitchTheOutputFollowsTheInput) {
    // With the synthetic linear coefficients, unity pitch (0x8000) and fraction 0, output n
    // is tap 1 of position n: input sample n - 3, times 0x7FFF.
    set_buffers(kIn, kOut, 32);
    EXPECT_EQ(run({a_resample(A_INIT, 0x8000, kState & 0xFFFFFF)}), kAudioRspFinished);
    const std::vector<int16_t> out = samples(kBufferBase + kOut, 16);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(out[n], n < 3 ? 0 : vmulf(input[n - 3], 0x7FFF)) << n;
}

TEST_F(ResampleTest, TheSavedStateContinuesWithAndWithoutTheLoopTail) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint16_t pitch;
        uint32_t count;
    };
    const Case cases[] = {
        {"continued", 0, 0xA000, 64},
        {"continued, count not a multiple of 16", 0, 0x6123, 40},
        {"from the loop tail", A_LOOP, 0x9000, 48},
        {"from the loop tail, fast", A_LOOP, 0xF000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A first run leaves a state whose tail offset and fraction are not zero.
        set_buffers(kIn, kOut, 48);
        EXPECT_EQ(run({a_resample(A_INIT, 0x7777, kState & 0xFFFFFF)}), kAudioRspFinished);
        const std::vector<uint8_t> first = state_bytes();
        EXPECT_NE((first[10] << 8) | first[11], 0);

        set_buffers(kIn, kOut, c.count);
        Dmem model = image();
        for (uint32_t i = 0; i < 32; ++i) model.byte(0xF90 + i) = first[i];  // the state load
        const std::array<uint8_t, 32> state = ResampleModel{data}.run(model, c.flags, c.pitch);
        EXPECT_EQ(run({a_resample(c.flags, c.pitch, kState & 0xFFFFFF)}), kAudioRspFinished);
        const uint32_t groups = (c.count + 15) / 16;
        for (uint32_t a = kBufferBase + kOut; a < kBufferBase + kOut + 16 * groups; ++a)
            ASSERT_EQ(rsp::dmem_byte(a), model.byte(a)) << "DMEM " << a;
        for (uint32_t a = kBufferBase + kIn - 32; a < kBufferBase + kIn; ++a)
            ASSERT_EQ(rsp::dmem_byte(a), model.byte(a)) << "DMEM " << a;
        EXPECT_EQ(state_bytes(), std::vector<uint8_t>(state.begin(), state.end()));
    }
}

TEST_F(ResampleTest, ChosenConstantsReachTheFormulas) {
    // A fraction offset in C70[0], another sample stride and coefficient-set size, and uneven
    // gather vectors: the model follows whatever the microcode data holds.
    data.resample_constants[2] = {0x0123, 0, 4, 0, 8, 0, 0, 0};
    data.resample_constants[3] = {2, 0, 0, 0, 1, 1, 0, 0};
    data.resample_constants[0] = {1, 3, 5, 7, 9, 11, 13, 15};
    for (uint32_t set = 0; set < 64; ++set) {
        data.resample_coefficients[set] = {static_cast<uint16_t>(0x100 * set), 0x2000, 0xE000,
                                           static_cast<uint16_t>(0x7FFF - 0x80 * set)};
    }
    SetUp();
    set_buffers(kIn, kOut, 64);
    Dmem model = image();
    for (uint32_t i = 0; i < 32; ++i) model.byte(0xF90 + i) = 0;
    seed_bytes(kState, std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00, 0xFD, 0x00, 0xFC, 0x00, 0xF0, 0x00});
    for (uint32_t i = 0; i < 10; ++i) model.byte(0xF90 + i) = guest_bytes(kState, 10)[i];
    const std::array<uint8_t, 32> state = ResampleModel{data}.run(model, 0, 0x9ABC);
    EXPECT_EQ(run({a_resample(0, 0x9ABC, kState & 0xFFFFFF)}), kAudioRspFinished);
    for (uint32_t a = kBufferBase + kOut; a < kBufferBase + kOut + 64; ++a)
        ASSERT_EQ(rsp::dmem_byte(a), model.byte(a)) << "DMEM " << a;
    EXPECT_EQ(state_bytes(), std::vector<uint8_t>(state.begin(), state.end()));
}

// ---- A_ENVMIXER ----------------------------------------------------------------------------------

// The envelope mixer's volumes, ramps and mixes on a DMEM image; returns the 80-byte state.
struct EnvmixerModel {
    const test::AudioMicrocodeData& data;

    struct Side {
        int16_t high[8];
        uint16_t low[8];
    };

    static void advance(Side& side, int16_t rate_high, uint16_t rate_low) {
        for (int k = 0; k < 8; ++k) {
            const uint32_t sum = uint32_t{side.low[k]} + rate_low;
            side.low[k] = static_cast<uint16_t>(sum);
            side.high[k] = sat16(int64_t{side.high[k]} + rate_high + (sum >> 16));
        }
    }
    static void clamp(Side& side, int16_t rate_high, int16_t target) {
        for (int k = 0; k < 8; ++k) {
            if (rate_high >= 1) {
                side.high[k] = static_cast<int16_t>(
                    std::min<uint16_t>(static_cast<uint16_t>(side.high[k]), static_cast<uint16_t>(target)));
            } else {
                side.high[k] = std::max(side.high[k], target);
            }
        }
    }

    std::array<uint8_t, 80> run(Dmem& d, uint32_t flags, const std::array<uint8_t, 80>& saved) const {
        const bool aux = flags & A_AUX, init = flags & A_INIT;
        uint32_t in = d.u16(0x360), dry_left = d.u16(0x362), dry_right = d.u16(0x36A);
        uint32_t wet_left = aux ? d.u16(0x36C) : 0xFE0, wet_right = aux ? d.u16(0x36E) : 0xFE0;
        int32_t count = s16(d.u16(0x364));
        const int16_t k6 = s16(data.constants[6]);

        uint16_t v[8];
        Side left{}, right{};
        if (init) {
            for (int i = 0; i < 8; ++i) v[i] = d.u16(0x370 + 2 * i);
            auto start = [&](Side& side, int16_t volume, int16_t rate_high, uint16_t rate_low) {
                for (int k = 0; k < 8; ++k) {
                    const uint16_t cc0 = data.resample_constants[7][k];
                    const int16_t c60 = s16(data.resample_constants[1][k]);
                    const int64_t acc =
                        ((int64_t{cc0} * rate_low) >> 16) + int64_t{cc0} * rate_high + (int64_t{c60} * volume) * 65536;
                    side.high[k] = sat16(acc >> 16);
                    side.low[k] = low_clamped(acc);
                }
            };
            start(left, d.s(0x366), s16(v[1]), v[2]);
            start(right, d.s(0x368), s16(v[4]), v[5]);
        } else {
            auto get = [&](int at) { return static_cast<uint16_t>((saved[at] << 8) | saved[at + 1]); };
            for (int k = 0; k < 8; ++k) {
                left.high[k] = s16(get(2 * k));
                left.low[k] = get(16 + 2 * k);
                right.high[k] = s16(get(32 + 2 * k));
                right.low[k] = get(48 + 2 * k);
                v[k] = get(64 + 2 * k);
            }
            advance(left, s16(v[1]), v[2]);
        }
        auto mix_into = [&](uint32_t buffer, const int16_t* x, const int16_t* gains) {
            for (uint32_t k = 0; k < 8; ++k)
                d.put(buffer + 2 * k, static_cast<uint16_t>(mix(d.s(buffer + 2 * k), x[k], gains[k], k6)));
        };
        bool first = true;
        Side stored = left;
        do {
            clamp(left, s16(v[1]), s16(v[0]));
            if (!(first && init)) advance(right, s16(v[4]), v[5]);
            clamp(right, s16(v[4]), s16(v[3]));
            int16_t x[8], dl[8], wl[8], dr[8], wr[8];
            for (int k = 0; k < 8; ++k) {
                x[k] = d.s(in + 2 * k);
                dl[k] = vmulf(left.high[k], s16(v[6]));
                wl[k] = vmulf(left.high[k], s16(v[7]));
                dr[k] = vmulf(right.high[k], s16(v[6]));
                wr[k] = vmulf(right.high[k], s16(v[7]));
            }
            mix_into(dry_left, x, dl);
            mix_into(wet_left, x, wl);
            mix_into(dry_right, x, dr);
            mix_into(wet_right, x, wr);
            stored = left;
            advance(left, s16(v[1]), v[2]);
            in += 16;
            dry_left += 16;
            dry_right += 16;
            if (aux) {
                wet_left += 16;
                wet_right += 16;
            }
            count -= 16;
            const bool again = count > 0 || (first && init);
            first = false;
            if (!again) break;
        } while (true);

        std::array<uint8_t, 80> state{};
        auto put = [&](int at, uint16_t value) {
            state[at] = static_cast<uint8_t>(value >> 8);
            state[at + 1] = static_cast<uint8_t>(value);
        };
        for (int k = 0; k < 8; ++k) {
            put(2 * k, static_cast<uint16_t>(stored.high[k]));
            put(16 + 2 * k, stored.low[k]);
            put(32 + 2 * k, static_cast<uint16_t>(right.high[k]));
            put(48 + 2 * k, right.low[k]);
            put(64 + 2 * k, v[k]);
        }
        return state;
    }
};

class EnvmixerTest : public AudioDspTest {
protected:
    static constexpr uint32_t kIn = 0x000;
    static constexpr uint32_t kDryLeft = 0x440, kDryRight = 0x580, kWetLeft = 0x6C0, kWetRight = 0x800;

    void SetUp() override {
        AudioDspTest::SetUp();
        Pattern p{17};
        std::vector<int16_t> in(80);
        for (int16_t& s : in) s = p.sample();
        put_samples(kBufferBase + kIn, in);
        for (uint32_t bus : {kDryLeft, kDryRight, kWetLeft, kWetRight}) {
            std::vector<int16_t> old(96);
            for (int16_t& s : old) s = p.sample(8000);
            put_samples(kBufferBase + bus, old);
        }
        for (uint32_t i = 0; i < 16; ++i) rsp::dmem_byte(0xFE0 + i) = 0x5A;
    }
    // The commands that set up a voice: buffers, both start volumes, both ramps, the gains.
    static AudioCommandList voice(uint32_t count, uint16_t left, uint16_t right, uint16_t left_target,
                                  uint32_t left_rate, uint16_t right_target, uint32_t right_rate) {
        AudioCommandList list;
        list << test::a_setbuff(0, kIn, kDryLeft, count) << test::a_setbuff(A_AUX, kDryRight, kWetLeft, kWetRight)
             << a_setvol(A_VOL | A_LEFT, left, 0) << a_setvol(A_VOL, right, 0)
             << a_setvol(A_LEFT, left_target, left_rate) << a_setvol(0, right_target, right_rate)
             << a_setvol(A_AUX, 0x6000, 0x2800);
        return list;
    }
    // Runs the setup commands, then the mixer against the model; returns the model's state.
    std::array<uint8_t, 80> mix_checked(AudioCommandList setup, uint32_t flags, const std::array<uint8_t, 80>& saved) {
        EXPECT_EQ(run(setup), kAudioRspFinished);
        Dmem model = image();
        const std::array<uint8_t, 80> state = EnvmixerModel{data}.run(model, flags, saved);
        EXPECT_EQ(run({a_envmixer(flags, kState & 0xFFFFFF)}), kAudioRspFinished);
        for (uint32_t bus : {kDryLeft, kDryRight, kWetLeft, kWetRight}) {
            for (uint32_t a = kBufferBase + bus; a < kBufferBase + bus + 192; ++a) {
                EXPECT_EQ(rsp::dmem_byte(a), model.byte(a)) << "DMEM " << a;
                if (rsp::dmem_byte(a) != model.byte(a)) return state;
            }
        }
        EXPECT_EQ(guest_bytes(kState, 80), std::vector<uint8_t>(state.begin(), state.end()));
        return state;
    }
};

TEST_F(EnvmixerTest, InitWithCount16WritesTwoGroupsToEachOutput) {
    const auto before = dmem_image();
    mix_checked(voice(16, 0x2000, 0x3000, 0x7000, 0x00020000, 0x1000, 0xFFFF0000), A_INIT | A_AUX, {});
    const auto after = dmem_image();
    for (uint32_t bus : {kDryLeft, kDryRight, kWetLeft, kWetRight}) {
        const uint32_t at = kBufferBase + bus;
        EXPECT_NE(std::vector<uint8_t>(after.begin() + at + 16, after.begin() + at + 32),
                  std::vector<uint8_t>(before.begin() + at + 16, before.begin() + at + 32));
        EXPECT_EQ(std::vector<uint8_t>(after.begin() + at + 32, after.begin() + at + 64),
                  std::vector<uint8_t>(before.begin() + at + 32, before.begin() + at + 64));
    }
}

TEST_F(EnvmixerTest, RampsStopAtTheirTargetsByTheClampRule) {
    struct Case {
        const char* name;
        uint16_t left, right;
        uint16_t left_target;
        uint32_t left_rate;
        uint16_t right_target;
        uint32_t right_rate;
    };
    const Case cases[] = {
        {"rising left, falling right", 0x1000, 0x6000, 0x1800, 0x00400000, 0x5000, 0xFFC00000},
        {"rising to a target above 0x7FFF, unsigned", 0x7000, 0x0100, 0x9000, 0x01000000, 0x0200, 0x00010000},
        {"a rate below 1.0 keeps the target as a floor", 0x1000, 0x2000, 0x4000, 0x00008000, 0x1000, 0x0000C000},
        {"falling below zero stops at a negative target", 0x0100, 0x0100, 0xFF00, 0xFFF00000, 0x0000, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto voice_list = voice(80, c.left, c.right, c.left_target, c.left_rate, c.right_target, c.right_rate);
        const std::array<uint8_t, 80> state = mix_checked(voice_list, A_INIT | A_AUX, {});
        // Continued for another chunk from the saved state, the parameter area changed meanwhile.
        mix_checked(voice(48, 1, 1, 1, 0, 1, 0), A_AUX, state);
    }
}

TEST_F(EnvmixerTest, WithoutAuxTheWetBuffersStayUntouched) {
    const auto before = dmem_image();
    const std::array<uint8_t, 80> state = mix_checked(voice(32, 0x4000, 0x2000, 0x4000, 0, 0x2000, 0), A_INIT, {});
    mix_checked(voice(32, 0, 0, 0, 0, 0, 0), 0, state);
    const auto after = dmem_image();
    for (uint32_t bus : {kWetLeft, kWetRight}) {
        const uint32_t at = kBufferBase + bus;
        EXPECT_EQ(std::vector<uint8_t>(after.begin() + at, after.begin() + at + 192),
                  std::vector<uint8_t>(before.begin() + at, before.begin() + at + 192));
    }
    for (uint32_t bus : {kDryLeft, kDryRight}) {
        const uint32_t at = kBufferBase + bus;
        EXPECT_NE(std::vector<uint8_t>(after.begin() + at, after.begin() + at + 32),
                  std::vector<uint8_t>(before.begin() + at, before.begin() + at + 32));
    }
}

}  // namespace
}  // namespace qv
