// The signal-processing commands against their instructions run one at a time on the
// vector unit, for what the plain-integer models leave out: buffers at any address
// (partial LQV and SQV), constants whose sums of products leave 32 bits, K6 = -32768,
// outputs written over the command's own input and reads that run past the end of DMEM.
// Each case runs one command both ways from the same DMEM and guest memory and compares
// all of DMEM and the command's state record.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/rsp/audio_microcode.h"
#include "host/rsp/rsp_dmem.h"
#include "host/rsp/rsp_vector_unit.h"
#include "tests/host/rsp/audio_microcode_fixture.h"

namespace qv {
namespace {

using test::a_adpcm;
using test::a_envmixer;
using test::a_interleave;
using test::a_mixer;
using test::a_resample;
using test::AudioCommandList;
using test::kBufferBase;
using namespace audio_command;

// Deterministic bytes.
struct Bytes {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525 + 1013904223;
        return state >> 8;
    }
    uint16_t half() { return static_cast<uint16_t>(next()); }
};

// The vector registers the commands use, by number.
constexpr unsigned kZero = 0, kConstants = 1, kScalars = 2, kWork = 3, kWork2 = 4, kSumHigh = 5, kSumLow = 6;

template <size_t... J>
void triangle(RspVectorUnit& vu, unsigned acc, unsigned moved, unsigned samples, std::index_sequence<J...>) {
    (rsp::vmadh<8 + static_cast<int>(J)>(vu, acc, moved + static_cast<unsigned>(J), samples), ...);
}
template <size_t... K>
void interleave_pairs(RspVectorUnit& vu, uint32_t out, std::index_sequence<K...>) {
    ((rsp::ssv<2 * static_cast<int>(K)>(vu, kWork, out + 4 * K, 0),
      rsp::ssv<2 * static_cast<int>(K)>(vu, kWork2, out + 4 * K + 2, 0)),
     ...);
}

class AudioSequenceTest : public test::AudioMicrocodeTest {
protected:
    static constexpr uint32_t kState = 0x80280000;
    static constexpr uint32_t kStateBytes = 0x100;

    // Random DMEM above the data segment and a random state record.
    void SetUp() override {
        test::AudioMicrocodeTest::SetUp();
        fill(0x5C0, 0xFF0, 1);
        std::vector<uint8_t> state(kStateBytes);
        Bytes b{2};
        for (uint8_t& byte : state) byte = static_cast<uint8_t>(b.next());
        seed_bytes(kState, state);
    }
    static void fill(uint32_t from, uint32_t to, uint32_t seed) {
        Bytes b{seed};
        for (uint32_t a = from; a < to; ++a) rsp::dmem_byte(a) = static_cast<uint8_t>(b.next());
    }
    // The microcode data with changed constants, loaded as the task start loads it, and
    // random bytes above it again.
    void load(const test::AudioMicrocodeData& changed) {
        data = changed;
        data.load_dmem();
        fill(0x5C0, 0xFF0, 1);
    }

    // Runs the command through the microcode and `instructions` from the same start;
    // expects the same DMEM and state record from both.
    void expect_same(test::AudioCommand command, const std::function<void(uint32_t w0, uint32_t w1)>& instructions) {
        AudioCommandList list;
        list << command;
        list.write(rdram(), kList);
        const auto start = dmem_image();
        const std::vector<uint8_t> state = guest_bytes(kState, kStateBytes);

        // The task start: the first block of the list in DMEM, segment word 0 cleared.
        rsp::sw(0xFF0, 0, kList & 0x1FFFFFFF);
        rsp::sw(0xFF4, 0, list.bytes());
        dma_rdram_to_dmem(rdram(), 0x380, kList & 0x1FFFFFFF, list.bytes() - 1);
        rsp::sw(0x320, 0, 0);
        rsp::reset(vu);
        instructions(command.w0, command.w1);
        const auto expected = dmem_image();
        const std::vector<uint8_t> expected_state = guest_bytes(kState, kStateBytes);

        for (uint32_t a = 0; a < kRspDmemSize; ++a) rsp::dmem_byte(a) = start[a];
        seed_bytes(kState, state);
        ASSERT_EQ(run_list(kList, list.bytes()), kAudioRspFinished);
        const auto after = dmem_image();
        for (uint32_t a = 0; a < kRspDmemSize; ++a) ASSERT_EQ(after[a], expected[a]) << "DMEM " << a;
        EXPECT_EQ(guest_bytes(kState, kStateBytes), expected_state);
    }

    static uint32_t state_address() { return kState & 0xFFFFFF; }

    // ---- The commands, instruction by instruction ----

    void adpcm(uint32_t w0, uint32_t w1) {
        const uint32_t flags = (w0 >> 16) & 0xFF;
        const uint32_t out = rsp::lhu(0x362, 0);
        for (int32_t k = 0; k < 4; ++k) rsp::sdv<0>(vu, kZero, out, k);
        if (!(flags & A_INIT)) {
            dma_rdram_to_dmem(rdram(), out, (flags & A_LOOP) ? rsp::lw(0x370, 0) : w1 & 0xFFFFFF, 31);
        }
        uint32_t in = rsp::lhu(0x360, 0);
        int32_t count = static_cast<int32_t>(rsp::lh(0x364, 0));
        constexpr unsigned kMasks = 7, kMultipliers = 8, kData = 9, kResidual = 10, kOutput = 11, kFirst = 12,
                           kSecond = 13, kMoved = 14;
        rsp::lqv<0>(vu, kConstants, 0x000, 0);
        rsp::ldv<0>(vu, kMasks, 0x030, 0);
        rsp::ldv<8>(vu, kMasks, 0x030, 0);
        rsp::ldv<0>(vu, kMultipliers, 0x038, 0);
        rsp::ldv<8>(vu, kMultipliers, 0x038, 0);
        rsp::lqv<0>(vu, kOutput, out, 1);
        uint32_t written = out + 32;
        auto half = [&](auto selector, uint32_t at, bool shift) {
            rsp::vand<decltype(selector)::value>(vu, kResidual, kMasks, kData);
            rsp::vmudn<0>(vu, kResidual, kResidual, kMultipliers);
            if (shift) rsp::vmudm<8>(vu, kResidual, kResidual, kScalars);
            rsp::vmudh<14>(vu, kWork, kFirst, kOutput);
            rsp::vmadh<15>(vu, kWork, kSecond, kOutput);
            rsp::vmadh<13>(vu, kWork, kResidual, kConstants);
            triangle(vu, kWork, kMoved, kResidual, std::make_index_sequence<7>());
            rsp::vsar<8>(vu, kSumHigh);
            rsp::vsar<9>(vu, kSumLow);
            rsp::vmudn<12>(vu, kOutput, kSumLow, kConstants);
            rsp::vmadh<12>(vu, kOutput, kSumHigh, kConstants);
            rsp::sqv<0>(vu, kOutput, at, 0);
        };
        for (; count > 0; count -= 32, in += 9) {
            const uint32_t header = rsp::lbu(in, 0);
            const uint32_t scale = header >> 4;
            const uint32_t entry = 0x4C0 + ((header & 0xF) << 5);
            rsp::lqv<0>(vu, kFirst, entry, 0);
            rsp::lqv<0>(vu, kSecond, entry, 1);
            for (uint32_t j = 0; j < 7; ++j) {
                rsp::vxor<0>(vu, kMoved + j, kMoved + j, kMoved + j);
                rsp::lrv<0>(vu, kMoved + j, entry + 16 + 14 - 2 * j, 0);
            }
            rsp::lsv<0>(vu, kData, in + 1, 0);
            rsp::lsv<8>(vu, kData, in + 3, 0);
            rsp::lsv<2>(vu, kData, in + 5, 0);
            rsp::lsv<10>(vu, kData, in + 7, 0);
            const bool shift = scale < 12;
            if (shift) rsp::mtc2<0>(vu, kScalars, 0x8000u >> (11 - scale));
            half(std::integral_constant<int, 4>{}, written, shift);
            half(std::integral_constant<int, 5>{}, written + 16, shift);
            written += 32;
        }
        dma_dmem_to_rdram(rdram(), written - 32, w1 & 0xFFFFFF, 31);
    }

    void resample(uint32_t w0, uint32_t w1) {
        const uint32_t flags = (w0 >> 16) & 0xFF;
        constexpr unsigned kC50 = 7, kC60 = 8, kC70 = 9, kC80 = 10, kStep = 14, kInteger = 15, kFraction = 16,
                           kAddress = 17, kCoefficient = 18, kTaps = 20, kWeights = 24;
        const uint32_t state = w1 & 0xFFFFFF;
        rsp::sw(0xFD0, 0, state);
        if (flags & A_INIT) {
            rsp::sh(0xF98, 0, 0);
            rsp::sdv<0>(vu, kZero, 0xF90, 0);
        } else {
            dma_rdram_to_dmem(rdram(), 0xF90, state, 31);
        }
        const uint32_t in = rsp::lhu(0x360, 0);
        uint32_t out = rsp::lhu(0x362, 0);
        int32_t count = static_cast<int32_t>(rsp::lh(0x364, 0));
        uint32_t start = in;
        if (flags & A_LOOP) {
            rsp::lqv<0>(vu, kWork, 0xFA0, 0);
            rsp::sdv<0>(vu, kWork, in - 16, 0);
            rsp::sdv<8>(vu, kWork, in - 16, 1);
            start = in - rsp::lhu(0xF9A, 0);
        }
        rsp::ldv<0>(vu, kWork, 0xF90, 0);
        rsp::sdv<0>(vu, kWork, start - 8, 0);
        for (uint32_t i = 0; i < 7; ++i) rsp::lqv<0>(vu, kC50 + i, 0x050 + 16 * i, 0);
        rsp::mtc2<0>(vu, kScalars, rsp::lhu(0xF98, 0));
        rsp::mtc2<2>(vu, kScalars, w0);
        rsp::mtc2<4>(vu, kScalars, start - 8);
        rsp::mtc2<6>(vu, kScalars, 64);
        rsp::mtc2<8>(vu, kScalars, 0x0D0);
        rsp::vsub<0>(vu, kStep, kC50, kC60);
        rsp::vsub<0>(vu, kStep, kStep, kC60);
        rsp::vmudm<8>(vu, kInteger, kC60, kScalars);
        rsp::vmadm<9>(vu, kInteger, kStep, kScalars);
        rsp::vmadn<8>(vu, kFraction, kC60, kC70);
        auto addresses = [&] {
            rsp::vmudn<10>(vu, kAddress, kC60, kScalars);
            rsp::vmadn<10>(vu, kAddress, kInteger, kC70);
            rsp::vmudl<11>(vu, kCoefficient, kFraction, kScalars);
            rsp::vmudn<12>(vu, kCoefficient, kCoefficient, kC70);
            rsp::vmadn<12>(vu, kCoefficient, kC60, kScalars);
            rsp::sqv<0>(vu, kAddress, 0xFB0, 0);
            rsp::sqv<0>(vu, kCoefficient, 0xFC0, 0);
        };
        do {
            addresses();
            rsp::vmudm<15>(vu, kWork, kC60, kFraction);
            rsp::vmadh<15>(vu, kWork, kC60, kInteger);
            rsp::vmadm<9>(vu, kInteger, kC50, kScalars);
            rsp::vmadn<8>(vu, kFraction, kC60, kC70);
            for (uint32_t m = 0; m < 4; ++m) {
                rsp::ldv<0>(vu, kTaps + m, rsp::lhu(0xFB0 + 2 * m, 0), 0);
                rsp::ldv<8>(vu, kTaps + m, rsp::lhu(0xFB8 + 2 * m, 0), 0);
                rsp::ldv<0>(vu, kWeights + m, rsp::lhu(0xFC0 + 2 * m, 0), 0);
                rsp::ldv<8>(vu, kWeights + m, rsp::lhu(0xFC8 + 2 * m, 0), 0);
                rsp::vmulf<0>(vu, kTaps + m, kTaps + m, kWeights + m);
                rsp::vadd<3>(vu, kTaps + m, kTaps + m, kTaps + m);
                rsp::vadd<6>(vu, kTaps + m, kTaps + m, kTaps + m);
            }
            rsp::vmudn<4>(vu, kWork, kC80, kTaps);
            rsp::vmadn<4>(vu, kWork, kC80 + 1, kTaps + 1);
            rsp::vmadn<4>(vu, kWork, kC80 + 2, kTaps + 2);
            rsp::vmadn<4>(vu, kWork, kC80 + 3, kTaps + 3);
            rsp::sqv<0>(vu, kWork, out, 0);
            out += 16;
            count -= 16;
        } while (count > 0);
        addresses();
        rsp::ssv<0>(vu, kFraction, 0xF98, 0);
        const uint32_t first = rsp::lhu(0xFB0, 0);
        rsp::ldv<0>(vu, kWork, first, 0);
        rsp::sdv<0>(vu, kWork, 0xF90, 0);
        const uint32_t next = first + 8;
        const uint32_t misalignment = (next - in) & 15;
        rsp::sh(0xF9A, 0, misalignment != 0 ? 16 - misalignment : 0);
        rsp::ldv<0>(vu, kWork, next - misalignment, 0);
        rsp::ldv<8>(vu, kWork, next - misalignment, 1);
        rsp::sdv<0>(vu, kWork, 0xFA0, 0);
        rsp::sdv<8>(vu, kWork, 0xFA0, 1);
        dma_dmem_to_rdram(rdram(), 0xF90, rsp::lw(0xFD0, 0), 31);
    }

    void envmixer(uint32_t w0, uint32_t w1) {
        const uint32_t flags = (w0 >> 16) & 0xFF;
        constexpr unsigned kCC0 = 7, kC60 = 8, kRamp = 9, kLeftHigh = 10, kLeftLow = 11, kRightHigh = 12,
                           kRightLow = 13, kInput = 14, kDryLeft = 15, kMix = 19, kLeftVolume = 20, kRightVolume = 21;
        if (!(flags & A_INIT)) dma_rdram_to_dmem(rdram(), 0xF90, w1 & 0xFFFFFF, 79);
        const bool aux = (flags & A_AUX) != 0;
        uint32_t in = rsp::lhu(0x360, 0), dry_left = rsp::lhu(0x362, 0), dry_right = rsp::lhu(0x36A, 0);
        uint32_t wet_left = aux ? rsp::lhu(0x36C, 0) : 0xFE0, wet_right = aux ? rsp::lhu(0x36E, 0) : 0xFE0;
        int32_t count = static_cast<int32_t>(rsp::lh(0x364, 0));
        rsp::lqv<0>(vu, kConstants, 0x000, 0);
        rsp::lqv<0>(vu, kC60, 0x060, 0);
        rsp::lqv<0>(vu, kCC0, 0x0C0, 0);
        const bool init = (flags & A_INIT) != 0;
        if (init) {
            rsp::lqv<0>(vu, kRamp, 0x370, 0);
            rsp::lsv<14>(vu, kLeftVolume, 0x366, 0);
            rsp::lsv<14>(vu, kRightVolume, 0x368, 0);
            rsp::vmudl<10>(vu, kLeftLow, kCC0, kRamp);
            rsp::vmadn<9>(vu, kLeftLow, kCC0, kRamp);
            rsp::vmadh<15>(vu, kLeftHigh, kC60, kLeftVolume);
            rsp::vmadn<0>(vu, kLeftLow, kZero, kZero);
            rsp::vmudl<13>(vu, kRightLow, kCC0, kRamp);
            rsp::vmadn<12>(vu, kRightLow, kCC0, kRamp);
            rsp::vmadh<15>(vu, kRightHigh, kC60, kRightVolume);
            rsp::vmadn<0>(vu, kRightLow, kZero, kZero);
            rsp::sqv<0>(vu, kRamp, 0xFD0, 0);
        } else {
            for (int32_t k = 0; k < 4; ++k) rsp::lqv<0>(vu, kLeftHigh + static_cast<unsigned>(k), 0xF90, k);
            rsp::lqv<0>(vu, kRamp, 0xFD0, 0);
            rsp::vaddc<10>(vu, kLeftLow, kLeftLow, kRamp);
            rsp::vadd<9>(vu, kLeftHigh, kLeftHigh, kRamp);
        }
        const bool left_rises = static_cast<int32_t>(rsp::mfc2<2>(vu, kRamp)) >= 1;
        const bool right_rises = static_cast<int32_t>(rsp::mfc2<8>(vu, kRamp)) >= 1;
        auto mix = [&](uint32_t buffer, unsigned gains) {
            rsp::lqv<0>(vu, kMix, buffer, 0);
            rsp::vmulf<14>(vu, kMix, kMix, kConstants);
            rsp::vmacf<0>(vu, kMix, kInput, gains);
            rsp::sqv<0>(vu, kMix, buffer, 0);
        };
        bool advance_right = !init, more = init, again;
        do {
            if (left_rises) {
                rsp::vcl<8>(vu, kLeftHigh, kLeftHigh, kRamp);
            } else {
                rsp::vge<8>(vu, kLeftHigh, kLeftHigh, kRamp);
            }
            if (advance_right) {
                rsp::vaddc<13>(vu, kRightLow, kRightLow, kRamp);
                rsp::vadd<12>(vu, kRightHigh, kRightHigh, kRamp);
            }
            if (right_rises) {
                rsp::vcl<11>(vu, kRightHigh, kRightHigh, kRamp);
            } else {
                rsp::vge<11>(vu, kRightHigh, kRightHigh, kRamp);
            }
            rsp::vmulf<14>(vu, kDryLeft, kLeftHigh, kRamp);
            rsp::vmulf<15>(vu, kDryLeft + 1, kLeftHigh, kRamp);
            rsp::vmulf<14>(vu, kDryLeft + 2, kRightHigh, kRamp);
            rsp::vmulf<15>(vu, kDryLeft + 3, kRightHigh, kRamp);
            rsp::lqv<0>(vu, kInput, in, 0);
            mix(dry_left, kDryLeft);
            mix(wet_left, kDryLeft + 1);
            mix(dry_right, kDryLeft + 2);
            mix(wet_right, kDryLeft + 3);
            rsp::sqv<0>(vu, kLeftHigh, 0xF90, 0);
            rsp::sqv<0>(vu, kLeftLow, 0xF90, 1);
            rsp::vaddc<10>(vu, kLeftLow, kLeftLow, kRamp);
            rsp::vadd<9>(vu, kLeftHigh, kLeftHigh, kRamp);
            in += 16;
            dry_left += 16;
            dry_right += 16;
            wet_left += aux ? 16 : 0;
            wet_right += aux ? 16 : 0;
            count -= 16;
            again = count > 0 || more;
            more = false;
            advance_right = true;
        } while (again);
        rsp::sqv<0>(vu, kRightHigh, 0xF90, 2);
        rsp::sqv<0>(vu, kRightLow, 0xF90, 3);
        dma_dmem_to_rdram(rdram(), 0xF90, w1 & 0xFFFFFF, 79);
    }

    void mixer(uint32_t w0, uint32_t w1) {
        const uint32_t count = rsp::lhu(0x364, 0);
        if (count == 0) return;
        uint32_t in = kBufferBase + (w1 >> 16), out = kBufferBase + (w1 & 0xFFFF);
        rsp::lqv<0>(vu, kConstants, 0x000, 0);
        rsp::mtc2<0>(vu, kScalars, w0);
        for (int32_t left = static_cast<int32_t>(count); left > 0; left -= 32, in += 32, out += 32) {
            rsp::lqv<0>(vu, kWork, out, 0);
            rsp::lqv<0>(vu, kWork2, out, 1);
            rsp::lqv<0>(vu, kSumHigh, in, 0);
            rsp::lqv<0>(vu, kSumLow, in, 1);
            rsp::vmulf<14>(vu, kWork, kWork, kConstants);
            rsp::vmacf<8>(vu, kWork, kSumHigh, kScalars);
            rsp::vmulf<14>(vu, kWork2, kWork2, kConstants);
            rsp::vmacf<8>(vu, kWork2, kSumLow, kScalars);
            rsp::sqv<0>(vu, kWork, out, 0);
            rsp::sqv<0>(vu, kWork2, out, 1);
        }
    }

    void interleave(uint32_t, uint32_t w1) {
        const uint32_t count = rsp::lhu(0x364, 0);
        uint32_t out = rsp::lhu(0x362, 0), left = kBufferBase + (w1 >> 16), right = kBufferBase + (w1 & 0xFFFF);
        for (int32_t n = static_cast<int32_t>(count); n > 0; n -= 16, left += 16, right += 16, out += 32) {
            rsp::lqv<0>(vu, kWork, left, 0);
            rsp::lqv<0>(vu, kWork2, right, 0);
            interleave_pairs(vu, out, std::make_index_sequence<8>());
        }
    }

    RspVectorUnit vu{};
};

// The parameter area as A_SETBUFF and A_SETVOL leave it, in DMEM addresses.
void set_area(uint32_t in, uint32_t out, uint32_t count) {
    rsp::sh(0x360, 0, in);
    rsp::sh(0x362, 0, out);
    rsp::sh(0x364, 0, count);
}

TEST_F(AudioSequenceTest, AdpcmAtAnyAddressAndWithAnyConstants) {
    struct Case {
        const char* name;
        uint32_t flags, in, out, count;
        std::array<uint16_t, 8> constants;
    };
    const Case cases[] = {
        {"the data's constants", 0, 0x5C0, 0x700, 160, test::AudioMicrocodeData{}.constants},
        {"the largest scale factors", A_INIT, 0x5C3, 0x740, 96, {0, 0, 0, 0, 0x7FFF, 0x8000, 0x7FFF, 0}},
        {"negative K4, an odd output address", 0, 0x600, 0x707, 64, {0, 0, 0, 0, 0x8000, 0x7FFF, 0, 0}},
        {"input running past the end of DMEM", A_INIT, 0xFE9, 0x800, 128, {0, 0, 0, 0, 0x0100, 0x1234, 0, 0}},
        {"output over the codebook", A_INIT, 0x5C0, 0x4A0, 96, {0, 0, 0, 0, 0x0020, 0x0800, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test::AudioMicrocodeData changed;
        changed.constants = c.constants;
        changed.nibble_masks = {0xF00F, 0x0FF0, 0xFFFF, 0x8001};
        changed.nibble_multipliers = {0x0001, 0x8000, 0x7FFF, 0x0010};
        load(changed);
        fill(0x4C0, 0x6C0, 3);  // codebook entries of any value
        if (c.out < 0x5C0) {
            // Every frame on entry 0, which the first frame's output overwrites.
            for (uint32_t f = 0; f < c.count / 32; ++f) rsp::dmem_byte(c.in + 9 * f) = 0x50;
        }
        set_area(c.in, c.out, c.count);
        expect_same(a_adpcm(c.flags, state_address()), [this](uint32_t w0, uint32_t w1) { adpcm(w0, w1); });
    }
}

TEST_F(AudioSequenceTest, ResampleWithAnyConstantsAndBuffers) {
    using Constants = std::array<std::array<uint16_t, 8>, 8>;
    const Constants standard = test::AudioMicrocodeData{}.resample_constants;
    Constants wide_picks = standard;  // the pick sums leave 32 bits
    for (unsigned m = 3; m < 7; ++m) wide_picks[m] = {0xFFFF, 0xFFFF, 0x8000, 0xFFFF, 0xFFFF, 0x7FFF, 0xFFFF, 0xC000};
    // C60 = -1 and no step make the integer positions -1 and back: as an unsigned factor
    // of the largest stride, -1 takes the tap address sums past 32 bits.
    Constants far_addresses = standard;
    far_addresses[0] = {};
    far_addresses[1] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    far_addresses[2] = {0x0123, 0, 0x7FFF, 0, 0x8001, 0, 0, 0};
    Constants big_steps = standard;  // C60 and C50 take the positions past 32 bits
    big_steps[0] = {0x7FFF, 0x8000, 0x4000, 0xC000, 0x1234, 0xFFFF, 0x0100, 0x7000};
    big_steps[1] = {0x4000, 0x8000, 0x7FFF, 1, 0xC000, 0x2000, 0xFFFF, 3};
    struct Case {
        const char* name;
        const Constants& constants;
        uint32_t flags;
        uint16_t pitch;
        uint32_t in, out, count;
    };
    const Case cases[] = {
        {"the data's constants", standard, A_INIT, 0x9ABC, 0x700, 0x5C0, 160},
        {"continued from the loop tail", standard, A_LOOP, 0x7123, 0x702, 0x5C0, 96},
        {"output over the input", standard, A_INIT, 0x6000, 0x700, 0x700, 128},
        {"output over the input, unaligned", standard, A_INIT, 0x6000, 0x700, 0x70A, 128},
        {"taps running past the end of DMEM", standard, A_INIT, 0xFFFF, 0xFC0, 0x800, 64},
        {"pick sums beyond 32 bits", wide_picks, A_INIT, 0xC000, 0x700, 0x5C0, 160},
        {"address sums beyond 32 bits", far_addresses, 0, 0, 0xF00, 0x5C0, 64},
        {"positions beyond 32 bits", big_steps, 0, 0xF123, 0x700, 0x5C0, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test::AudioMicrocodeData changed;
        changed.resample_constants = c.constants;
        load(changed);
        set_area(c.in, c.out, c.count);
        expect_same(a_resample(c.flags, c.pitch, state_address()),
                    [this](uint32_t w0, uint32_t w1) { resample(w0, w1); });
    }
}

TEST_F(AudioSequenceTest, EnvmixerWithAnyRampsBuffersAndK6) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t in, dry_left, dry_right, wet_left, wet_right, count;
        std::array<uint16_t, 8> ramp;  // target, rate high, low (left), the same right, dry, wet gains
        std::array<uint16_t, 2> volumes;
        uint16_t k6;
    };
    const Case cases[] = {
        {"rising and falling ramps",
         A_INIT | A_AUX,
         0x5C0,
         0xA00,
         0xB40,
         0xC80,
         0xDC0,
         160,
         {0x7000, 0x0002, 0x8000, 0x1000, 0xFFFF, 0x4000, 0x6000, 0x2800},
         {0x1000, 0x6000},
         0x7FFF},
        {"continued, unaligned buffers",
         A_AUX,
         0x5C6,
         0xA02,
         0xB4A,
         0xC8E,
         0xDC4,
         96,
         {0x2000, 0x0000, 0x8000, 0x9000, 0x0100, 0x0000, 0x7FFF, 0x8000},
         {0, 0},
         0x7FFF},
        {"ramps at both limits with carries",
         A_INIT | A_AUX,
         0x5C0,
         0xA00,
         0xB40,
         0xC80,
         0xDC0,
         128,
         {0x7FFF, 0x7FFF, 0xC000, 0x8000, 0xFFFF, 0xC000, 0x4000, 0x7FFF},
         {0x7FF0, 0x8002},
         0x7FFF},
        {"K6 = -32768 and the most negative gains",
         A_INIT | A_AUX,
         0x5C0,
         0xA00,
         0xB40,
         0xC80,
         0xDC0,
         64,
         {0x8000, 0xFFFF, 0x0000, 0x8000, 0x8000, 0x0000, 0x8000, 0x8000},
         {0x8000, 0x8000},
         0x8000},
        {"without aux, a count of 16",
         A_INIT,
         0x5C0,
         0xA08,
         0xB40,
         0,
         0,
         16,
         {0x4000, 0x0001, 0x0000, 0x4000, 0x0000, 0x0000, 0x4000, 0x1000},
         {0x3000, 0x5000},
         0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test::AudioMicrocodeData changed;
        changed.constants[6] = c.k6;
        load(changed);
        if (c.k6 == 0x8000) {
            for (uint32_t a = 0x5C0; a < 0xF00; a += 2) rsp::sh(a, 0, 0x8000);
        }
        set_area(c.in, c.dry_left, c.count);
        rsp::sh(0x366, 0, c.volumes[0]);
        rsp::sh(0x368, 0, c.volumes[1]);
        rsp::sh(0x36A, 0, c.dry_right);
        rsp::sh(0x36C, 0, c.wet_left);
        rsp::sh(0x36E, 0, c.wet_right);
        for (uint32_t i = 0; i < 8; ++i) rsp::sh(0x370 + 2 * i, 0, c.ramp[i]);
        if (!(c.flags & A_INIT)) {
            std::vector<uint8_t> saved = guest_bytes(kState, 80);  // the ramp words of a saved state
            for (uint32_t i = 0; i < 8; ++i) {
                saved[64 + 2 * i] = static_cast<uint8_t>(c.ramp[i] >> 8);
                saved[65 + 2 * i] = static_cast<uint8_t>(c.ramp[i]);
            }
            seed_bytes(kState, saved);
        }
        expect_same(a_envmixer(c.flags, state_address()), [this](uint32_t w0, uint32_t w1) { envmixer(w0, w1); });
    }
}

TEST_F(AudioSequenceTest, MixerAndInterleaveAtAnyAddress) {
    struct Case {
        const char* name;
        test::AudioCommand command;
        uint32_t out, count;
        uint16_t k6;
        bool most_negative;  // every sample and the gain -32768
    };
    const Case cases[] = {
        {"mixer, aligned", a_mixer(0, 0x7FFF, 0x000, 0x140), 0, 320, 0x7FFF, false},
        {"mixer, unaligned", a_mixer(0, 0x9123, 0x00A, 0x146), 0, 96, 0x7000, false},
        {"mixer, K6 = -32768 with the most negative samples", a_mixer(0, 0x8000, 0x000, 0x140), 0, 64, 0x8000, true},
        {"interleave, word-aligned", a_interleave(0x440, 0x580), 0x5C4, 160, 0x7FFF, false},
        {"interleave, halfword-aligned", a_interleave(0x442, 0x586), 0x5C2, 64, 0x7FFF, false},
        {"interleave, past the end of DMEM", a_interleave(0x440, 0x580), 0xFE0, 32, 0x7FFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test::AudioMicrocodeData changed;
        changed.constants[6] = c.k6;
        load(changed);
        if (c.most_negative) {
            for (uint32_t a = 0x5C0; a < 0x800; a += 2) rsp::sh(a, 0, 0x8000);
        }
        set_area(0, c.out, c.count);
        const bool mixing = (c.command.w0 >> 24) == A_MIXER;
        expect_same(c.command, [this, mixing](uint32_t w0, uint32_t w1) {
            if (mixing) {
                mixer(w0, w1);
            } else {
                interleave(w0, w1);
            }
        });
    }
}

}  // namespace
}  // namespace qv
