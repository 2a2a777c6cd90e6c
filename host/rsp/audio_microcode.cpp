#include "host/rsp/audio_microcode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "core/events/event_text.h"
#include "core/guest/guest_memory.h"
#include "host/rsp/rsp_dmem.h"
#include "host/rsp/rsp_vector_unit.h"

namespace qv {
namespace {

using namespace audio_command;

// ---- DMEM layout ---------------------------------------------------------------------------

constexpr uint32_t kConstants = 0x000;            // K: eight 16-bit constants
constexpr uint32_t kJumpTable = 0x010;            // signed 16-bit target per opcode
constexpr uint32_t kNibbleMasks = 0x030;          // M0..M3
constexpr uint32_t kNibbleMultipliers = 0x038;    // D0..D3
constexpr uint32_t kResampleConstants = 0x050;    // C50, C60, ..., CC0, 16 bytes apart
constexpr uint32_t kResampleCoefficients = 0xD0;  // 64 sets of four taps
constexpr uint32_t kSegmentTable = 0x320;
constexpr uint32_t kCommandBlock = 0x380;
constexpr int32_t kCommandBlockBytes = 320;
constexpr uint32_t kCodebook = 0x4C0;  // also the pole filter's coefficients
constexpr uint32_t kPoleSecondHalf = 0x4D0;
constexpr uint32_t kBufferBase = 0x5C0;
constexpr uint32_t kStateScratch = 0xF90;
constexpr uint32_t kResampleFraction = 0xF98;
constexpr uint32_t kResampleTailOffset = 0xF9A;
constexpr uint32_t kResampleTail = 0xFA0;
constexpr uint32_t kResamplePositions = 0xFB0;
constexpr uint32_t kResampleCoefficientSets = 0xFC0;
constexpr uint32_t kResampleStateAddress = 0xFD0;
constexpr uint32_t kEnvmixerParameters = 0xFD0;
constexpr uint32_t kDiscardedWet = 0xFE0;
constexpr uint32_t kTaskDataPointer = 0xFF0;
constexpr uint32_t kTaskDataSize = 0xFF4;

// The parameter area; buffer fields already hold the 0x5C0 base.
constexpr uint32_t kParamIn = 0x360;
constexpr uint32_t kParamOut = 0x362;
constexpr uint32_t kParamCount = 0x364;
constexpr uint32_t kParamLeftVolume = 0x366;
constexpr uint32_t kParamRightVolume = 0x368;
constexpr uint32_t kParamDryRight = 0x36A;
constexpr uint32_t kParamWetLeft = 0x36C;
constexpr uint32_t kParamWetRight = 0x36E;
constexpr uint32_t kParamLeftTarget = 0x370;
constexpr uint32_t kParamLoopState = 0x370;  // u32, over the left target and rate
constexpr uint32_t kParamLeftRate = 0x372;
constexpr uint32_t kParamRightTarget = 0x376;
constexpr uint32_t kParamRightRate = 0x378;
constexpr uint32_t kParamDryGain = 0x37C;
constexpr uint32_t kParamWetGain = 0x37E;
constexpr uint32_t kParamRamp = 0x370;  // the 16 bytes an envelope starts from

// ---- Code addresses ------------------------------------------------------------------------

enum Target : uint32_t {
    kTaskStart = 0x0C0,
    kNoOp = 0x118,
    kBlockStart = 0x130,
    kAfterBlockDma = 0x188,
    kClearBuff = 0x1EC,
    kLoadBuff = 0x23C,
    kLoadBuffDone = 0x268,
    kSaveBuff = 0x270,
    kSaveBuffDone = 0x29C,
    kLoadAdpcm = 0x2A4,
    kLoadAdpcmDone = 0x2CC,
    kSegment = 0x2D4,
    kSetBuff = 0x2F0,
    kSetVol = 0x32C,
    kInterleave = 0x390,
    kDmemMove = 0x428,
    kSetLoop = 0x480,
    kAdpcm = 0x4A4,
    kAdpcmDecode = 0x530,
    kAdpcmDone = 0x744,
    kPolef = 0x758,
    kPolefFilter = 0x7DC,
    kPolefDone = 0x8CC,
    kResample = 0x8D4,
    kResampleRun = 0x920,
    kResampleDone = 0xB98,
    kEnvmixer = 0xBA0,
    kEnvmixerMix = 0xBF4,
    kEnvmixerDone = 0xE34,
    kMixer = 0xE3C,
};

// Scalar registers that carry the run (the rest stay 0).
enum Reg : unsigned {
    kRegJumpTarget = 1,
    kRegW0 = 24,
    kRegW1 = 25,
    kRegCommand = 26,
    kRegBlockLeft = 27,
    kRegListAddress = 28,
    kRegListLeft = 29,
    kRegBlockReturn = 30,
    kRegReturn = 31,
};

// Vector registers. v0 is never written, so it stays 0 for the whole task.
enum VReg : unsigned {
    kVZero = 0,
    kVConstants = 1,
    kVScalars = 2,  // scalar operands moved into lanes for broadcasting
    kVWork = 3,
    kVWork2 = 4,
    kVSumHigh = 5,
    kVSumLow = 6,
    // A_ADPCM
    kVMasks = 7,
    kVMultipliers = 8,
    kVData = 9,
    kVResidual = 10,
    kVOutput = 11,  // the previous eight samples, then each new eight
    kVFirstCoefficients = 12,
    kVSecondCoefficients = 13,
    kVTriangle = 14,  // 14..20: coefficients moved 1..7 lanes later
    // A_POLEF (with kVFirstCoefficients, kVSecondCoefficients, kVTriangle, kVOutput)
    kVPoleInput = 7,
    kVPoleState = 9,
    kVScaledSecond = 10,
    // A_RESAMPLE
    kVC50 = 7,
    kVC60 = 8,
    kVC70 = 9,
    kVC80 = 10,
    kVC90 = 11,
    kVCA0 = 12,
    kVCB0 = 13,
    kVStep = 14,  // K25
    kVInteger = 15,
    kVFraction = 16,
    kVAddress = 17,
    kVCoefficient = 18,
    kVTaps = 20,        // 20..23: the taps of outputs k and k + 4
    kVTapWeights = 24,  // 24..27
    // A_ENVMIXER
    kVCC0 = 7,
    kVRamp = 9,  // left target, left rate high, low, right target, right rate high, low, dry, wet
    kVLeftHigh = 10,
    kVLeftLow = 11,
    kVRightHigh = 12,
    kVRightLow = 13,
    kVInput = 14,
    kVDryLeft = 15,
    kVWetLeft = 16,
    kVDryRight = 17,
    kVWetRight = 18,
    kVMix = 19,
    kVLeftVolume = 20,
    kVRightVolume = 21,
};

// The source path the unknown-target message names.
constexpr const char* kSourcePath = "host/.local/audio-rsp";

// Lane helpers whose selector is a template parameter, unrolled over lanes.
template <size_t... J>
void accumulate_triangle(RspVectorUnit& vu, unsigned acc, unsigned shifted, unsigned samples,
                         std::index_sequence<J...>) {
    // acc += shifted[j] x sample j, for the samples j = 0..6 (sample 7 reaches no later lane).
    (rsp::vmadh<8 + static_cast<int>(J)>(vu, acc, shifted + static_cast<unsigned>(J), samples), ...);
}

template <size_t... K>
void store_interleaved(RspVectorUnit& vu, uint32_t out, std::index_sequence<K...>) {
    ((rsp::ssv<2 * static_cast<int>(K)>(vu, kVWork, out + 4 * K, 0),
      rsp::ssv<2 * static_cast<int>(K)>(vu, kVWork2, out + 4 * K + 2, 0)),
     ...);
}

// A_ADPCM's half frames by the results of their instructions, with the registers they
// write kept in locals and written back once the frames are done. A half frame's
// prediction, VMUDH and nine VMADHs, sums ten products into hi:mid with lo 0: a 32-bit
// sum S that wraps, which PMADDWD forms two products at a time (its one overflow, two
// products of -32768 squared, wraps as hi:mid does). VSAR takes S's halves H and L, and
// VMUDN then VMADH give sat16(K4 x S >> 16) = sat16(K4 x H + (K4 x L unsigned) >> 16),
// again one PMADDWD.
class AdpcmPredictor {
public:
    __m128i output;

    explicit AdpcmPredictor(const RspVectorUnit& vu)
        : output(vu.vr[kVOutput]),
          masks_(vu.vr[kVMasks]),
          multipliers_(vu.vr[kVMultipliers]),
          k4_low_(_mm_and_si128(rsp::select<12>(vu.vr[kVConstants]), _mm_set1_epi32(0xFFFF))),
          k4_high_(_mm_or_si128(_mm_slli_epi32(rsp::select<12>(vu.vr[kVConstants]), 16), _mm_set1_epi32(1))),
          k5_(rsp::select<13>(vu.vr[kVConstants])),
          residual_(vu.vr[kVResidual]) {}

    // The coefficient registers of a codebook entry, paired for PMADDWD: the second and
    // first coefficients against the previous samples 7 and 6, the moved coefficients
    // 1 and 0, 3 and 2, 5 and 4 against the residuals of the same numbers.
    void take_coefficients(const RspVectorUnit& vu) {
        const __m128i first = vu.vr[kVFirstCoefficients];
        const __m128i second = vu.vr[kVSecondCoefficients];
        previous_[0] = _mm_unpacklo_epi16(second, first);
        previous_[1] = _mm_unpackhi_epi16(second, first);
        for (unsigned p = 0; p < 3; ++p) {
            const __m128i later = vu.vr[kVTriangle + 2 * p + 1];
            const __m128i earlier = vu.vr[kVTriangle + 2 * p];
            moved_[p][0] = _mm_unpacklo_epi16(later, earlier);
            moved_[p][1] = _mm_unpackhi_epi16(later, earlier);
        }
        last_moved_ = vu.vr[kVTriangle + 6];
    }

    // The frame's four data halfwords, big-endian in `data`: the LSVs put halfwords 0 and
    // 1 in elements 0 and 4, 2 and 3 in elements 1 and 5, which the two halves select.
    void take_data(uint64_t data) {
        data_bits_ = data;
        const __m128i halfwords = _mm_cvtsi64_si128(static_cast<long long>(data));  // lanes 3..0: halfwords 0..3
        halves_[0] = _mm_unpacklo_epi32(_mm_shufflelo_epi16(halfwords, _MM_SHUFFLE(3, 3, 2, 2)),
                                        _mm_shufflelo_epi16(halfwords, _MM_SHUFFLE(3, 3, 2, 2)));
        halves_[1] = _mm_unpacklo_epi32(_mm_shufflelo_epi16(halfwords, _MM_SHUFFLE(1, 1, 0, 0)),
                                        _mm_shufflelo_epi16(halfwords, _MM_SHUFFLE(1, 1, 0, 0)));
    }

    // The residual scale, element 0 of the scalar register (MTC2).
    void take_scale(uint32_t scale) {
        scale_ = scale;
        scaled_ = true;
        scale_lanes_ = _mm_set1_epi16(static_cast<int16_t>(scale));
    }

    // Eight samples from the residuals of one half frame (0: halfwords 0, 1; 1: 2, 3) and
    // the previous eight.
    void decode(unsigned half, bool shift) {
        // VAND, VMUDN and (below scale 12) VMUDM: each nibble moved to the top, then scaled.
        residual_ = _mm_mullo_epi16(_mm_and_si128(masks_, halves_[half]), multipliers_);
        if (shift) residual_ = rsp::lanes::mulhi_su(residual_, scale_lanes_);
        // Host dwords 3, 2, 1 hold residuals (1, 0), (3, 2), (5, 4); dword 0 of the
        // previous output its samples (7, 6).
        const __m128i previous = _mm_shuffle_epi32(output, 0x00);
        const __m128i pairs[3] = {_mm_shuffle_epi32(residual_, 0xFF), _mm_shuffle_epi32(residual_, 0xAA),
                                  _mm_shuffle_epi32(residual_, 0x55)};
        // Each residual times K5, beside the last moved coefficients times residual 6.
        const __m128i own = _mm_shuffle_epi32(_mm_unpacklo_epi16(k5_, residual_), 0x55);
        const __m128i own_lanes[2] = {_mm_unpacklo_epi16(residual_, last_moved_),
                                      _mm_unpackhi_epi16(residual_, last_moved_)};
        __m128i scaled[2];
        for (unsigned h = 0; h < 2; ++h) {
            __m128i sum = _mm_add_epi32(_mm_madd_epi16(previous_[h], previous), _mm_madd_epi16(own_lanes[h], own));
            for (unsigned p = 0; p < 3; ++p) sum = _mm_add_epi32(sum, _mm_madd_epi16(moved_[p][h], pairs[p]));
            sums_[h] = sum;
            // L's lane takes (K4 x L unsigned) >> 16, H's stays: one PMADDWD by (1, K4).
            const __m128i low_part = rsp::lanes::mulhi_su(k4_low_, sum);
            const __m128i parts = _mm_or_si128(_mm_andnot_si128(_mm_set1_epi32(0xFFFF), sum), low_part);
            scaled[h] = _mm_madd_epi16(parts, k4_high_);
        }
        output = _mm_packs_epi32(scaled[0], scaled[1]);
    }

    // The registers as the instructions leave them, the last half frame's sum in VSAR's
    // halves and the last VMADH's result.
    void write_back(RspVectorUnit& vu) const {
        vu.vr[kVOutput] = output;
        vu.vr[kVResidual] = residual_;
        if (decoded_) {
            rsp::set_reg_bytes<0>(vu.vr[kVData], static_cast<uint32_t>(data_bits_ >> 48));
            rsp::set_reg_bytes<8>(vu.vr[kVData], static_cast<uint32_t>(data_bits_ >> 32));
            rsp::set_reg_bytes<2>(vu.vr[kVData], static_cast<uint32_t>(data_bits_ >> 16));
            rsp::set_reg_bytes<10>(vu.vr[kVData], static_cast<uint32_t>(data_bits_));
            vu.vr[kVWork] = _mm_packs_epi32(sums_[0], sums_[1]);
            vu.vr[kVSumHigh] = _mm_packs_epi32(_mm_srai_epi32(sums_[0], 16), _mm_srai_epi32(sums_[1], 16));
            vu.vr[kVSumLow] = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(sums_[0], 16), 16),
                                              _mm_srai_epi32(_mm_slli_epi32(sums_[1], 16), 16));
        }
        if (scaled_) rsp::set_reg_bytes<0>(vu.vr[kVScalars], scale_);
    }

    void decoded() { decoded_ = true; }

private:
    const __m128i masks_, multipliers_;
    const __m128i k4_low_;   // K4 in the low lane of each dword, 0 in the high
    const __m128i k4_high_;  // (1, K4) in each dword
    const __m128i k5_;
    __m128i residual_;
    __m128i previous_[2]{}, moved_[3][2]{}, last_moved_{};
    __m128i halves_[2]{}, scale_lanes_{}, sums_[2]{};
    uint64_t data_bits_ = 0;
    uint32_t scale_ = 0;
    bool scaled_ = false, decoded_ = false;
};

// DMEM in reverse byte order, for reads of eight bytes at any address: reversed, RSP
// bytes a..a+7 are one little-endian load, the value LDV puts in a register half. Built
// for one A_RESAMPLE loop; the loop's own stores are mirrored as they are made. Byte b
// sits at mirror index 0x1007 - b, and the eight indexes below 8 repeat bytes 7..0, so a
// read that runs past 0xFFF continues at 0x000.
class ReversedDmem {
public:
    ReversedDmem() {
        for (uint32_t block = 0; block < kRspDmemSize; block += 64) {
            for (uint32_t k = 0; k < 64; k += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes_ + kTop - 15 - block - k),
                                 rsp::dmem_block(block + k));
            }
        }
        std::memcpy(bytes_, bytes_ + kRspDmemSize, 8);
    }

    // The mirror index of each lane's address (taken modulo 0x1000).
    static __m128i indexes(__m128i addresses) {
        return _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(kRspDmemSize)),
                             _mm_and_si128(addresses, _mm_set1_epi16(static_cast<int16_t>(kRspDmemSize - 1))));
    }
    // The eight bytes from the address whose mirror index is `index`, in a register's low half.
    __m128i doubleword(uint32_t index) const {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes_ + index));
    }

    // After a store of `reg` at the 16-byte-aligned `block`.
    void stored_block(uint32_t block, __m128i reg) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes_ + kTop - 15 - block), reg);
        if (block == 0) std::memcpy(bytes_, bytes_ + kRspDmemSize, 8);
    }
    // After an SQV at `a`, which stays inside a's block.
    void stored(uint32_t a) { mirror(a & ~15u); }

private:
    static constexpr uint32_t kTop = kRspDmemSize + 7;  // the index of byte 0

    // A register holds RSP byte i at host byte 15 - i: a block is mirrored as it loads.
    void mirror(uint32_t block) { stored_block(block, rsp::dmem_block(block)); }

    alignas(16) uint8_t bytes_[kRspDmemSize + 8];
};

// A_RESAMPLE's groups of eight outputs by the results of their instructions, with the
// registers they write kept in locals and written back once the groups are done. The
// products of the constant registers and the scalar lanes are taken once, and so is
// whether a sum of products can leave 32 signed bits: where it cannot, VMADN's result is
// the low 16 bits of the sum, which 16-bit products and sums give alone.
class ResampleGroups {
public:
    explicit ResampleGroups(const RspVectorUnit& vu)
        : c60_(vu.vr[kVC60]),
          c70_address_(rsp::select<10>(vu.vr[kVC70])),
          c70_coefficient_(rsp::select<12>(vu.vr[kVC70])),
          set_scale_(rsp::select<11>(vu.vr[kVScalars])),
          first_tap_(rsp::product_us(vu.vr[kVC60], rsp::select<10>(vu.vr[kVScalars]))),
          table_(rsp::product_us(vu.vr[kVC60], rsp::select<12>(vu.vr[kVScalars]))),
          pitch_step_(rsp::product_su(vu.vr[kVC50], rsp::select<9>(vu.vr[kVScalars]))),
          fraction_offset_(rsp::product_us(vu.vr[kVC60], rsp::select<8>(vu.vr[kVC70]))),
          pickers_{vu.vr[kVC80], vu.vr[kVC90], vu.vr[kVCA0], vu.vr[kVCB0]},
          addresses_fit_(fits(vu.vr[kVC60], rsp::element(vu.vr[kVScalars], 2), rsp::element(vu.vr[kVC70], 2))),
          coefficients_fit_(fits(vu.vr[kVC60], rsp::element(vu.vr[kVScalars], 4), rsp::element(vu.vr[kVC70], 4))),
          picks_fit_(picks_fit(pickers_)),
          c60_reach_(rsp::lanes::largest_magnitude(vu.vr[kVC60])),
          step_reach_(step_reach(vu)),
          integer_(vu.vr[kVInteger]),
          fraction_(vu.vr[kVFraction]),
          address_(vu.vr[kVAddress]),
          coefficient_(vu.vr[kVCoefficient]),
          work_(vu.vr[kVWork]),
          taps_{vu.vr[kVTaps], vu.vr[kVTaps + 1], vu.vr[kVTaps + 2], vu.vr[kVTaps + 3]},
          weights_{vu.vr[kVTapWeights], vu.vr[kVTapWeights + 1], vu.vr[kVTapWeights + 2], vu.vr[kVTapWeights + 3]} {}

    // Each lane's first tap address (VMUDN, VMADN) and coefficient-set address (VMUDL,
    // VMUDN, VMADN), stored at 0xFB0 and 0xFC0 for the scalar unit.
    void addresses(ReversedDmem& mirror) {
        address_ = addresses_fit_ ? _mm_add_epi16(first_tap_.lo, _mm_mullo_epi16(integer_, c70_address_))
                                  : rsp::clamp_low(rsp::wide_sum(first_tap_, rsp::product_us(integer_, c70_address_)));
        const __m128i set = _mm_mulhi_epu16(fraction_, set_scale_);
        coefficient_ = coefficients_fit_
                           ? _mm_add_epi16(table_.lo, _mm_mullo_epi16(set, c70_coefficient_))
                           : rsp::clamp_low(rsp::wide_sum(rsp::product_us(set, c70_coefficient_), table_));
        rsp::set_dmem_block(kResamplePositions, address_);
        mirror.stored_block(kResamplePositions, address_);
        rsp::set_dmem_block(kResampleCoefficientSets, coefficient_);
        mirror.stored_block(kResampleCoefficientSets, coefficient_);
    }

    // The next group's positions from lane 7 of this one: C60 x fraction 7 (VMUDM),
    // + C60 x integer 7 << 16 (VMADH), + C50 x pitch (VMADM: the integers), + C60 x C70
    // (VMADN: the fractions). Lane 7's position integer:fraction is one 32-bit value; while
    // C60 times it plus the two constant products stays within 32 signed bits, the
    // integers are the sums' high halves and the fractions their low halves.
    void advance() {
        const __m128i integer = rsp::select<15>(integer_);
        const __m128i fraction = rsp::select<15>(fraction_);
        const int64_t position =
            int64_t{static_cast<int16_t>(_mm_extract_epi16(integer_, 0))} * 0x10000 + _mm_extract_epi16(fraction_, 0);
        if (c60_reach_ * std::abs(position) + step_reach_ <= INT32_MAX) {
            const __m128i low = _mm_add_epi16(_mm_mullo_epi16(c60_, fraction), pitch_step_.lo);
            const __m128i carry = rsp::lanes::ult(low, pitch_step_.lo);
            const __m128i high = _mm_add_epi16(_mm_mullo_epi16(c60_, integer), rsp::lanes::mulhi_su(c60_, fraction));
            integer_ = _mm_sub_epi16(_mm_add_epi16(high, pitch_step_.mid), carry);
            fraction_ = _mm_add_epi16(low, fraction_offset_.lo);
            return;
        }
        const rsp::Wide from_last = rsp::wide_sum_high(rsp::product_su(c60_, fraction), _mm_mulhi_epi16(c60_, integer),
                                                       _mm_mullo_epi16(c60_, integer));
        const rsp::Wide stepped = rsp::wide_sum(from_last, pitch_step_);
        integer_ = rsp::clamp_high(stepped);
        fraction_ = rsp::clamp_low(rsp::wide_sum(stepped, fraction_offset_));
    }

    // Four taps times four weights per output; outputs k and k + 4 share a register. The
    // addresses are the lanes just stored at 0xFB0 and 0xFC0 (aligned, so the register
    // holds exactly what the scalar loads would read back). Each register is built from
    // its two LDV halves at once, and the products and pair sums are taken without the
    // accumulator and carry bookkeeping of VMULF and VADD: the VMUDN below replaces the
    // accumulator, and the carry flags are clear here (the VSUBs at the run's start
    // cleared them and nothing in the loop sets them), so VADD is a saturating add. Then
    // VMUDN and three VMADNs pick the sums into the lanes of the output.
    [[gnu::always_inline]] void filter(ReversedDmem& mirror, uint32_t out) {
        const __m128i tap_indexes = ReversedDmem::indexes(address_);
        const __m128i set_indexes = ReversedDmem::indexes(coefficient_);
        tap_pair<0>(mirror, tap_indexes, set_indexes);
        tap_pair<1>(mirror, tap_indexes, set_indexes);
        tap_pair<2>(mirror, tap_indexes, set_indexes);
        tap_pair<3>(mirror, tap_indexes, set_indexes);
        if (picks_fit_) {
            work_ = _mm_mullo_epi16(pickers_[0], rsp::select<4>(taps_[0]));
            for (unsigned m = 1; m < 4; ++m) {
                work_ = _mm_add_epi16(work_, _mm_mullo_epi16(pickers_[m], rsp::select<4>(taps_[m])));
            }
        } else {
            rsp::Wide picked = rsp::product_us(pickers_[0], rsp::select<4>(taps_[0]));
            for (unsigned m = 1; m < 4; ++m) {
                picked = rsp::wide_sum(picked, rsp::product_us(pickers_[m], rsp::select<4>(taps_[m])));
            }
            work_ = rsp::clamp_low(picked);
        }
        const uint32_t at = out & (kRspDmemSize - 1);
        rsp::store_quad(at, work_);
        if ((at & 15) == 0) {
            mirror.stored_block(at, work_);
        } else {
            mirror.stored(at);
        }
    }

    // The registers as the instructions leave them.
    void write_back(RspVectorUnit& vu) const {
        vu.vr[kVInteger] = integer_;
        vu.vr[kVFraction] = fraction_;
        vu.vr[kVAddress] = address_;
        vu.vr[kVCoefficient] = coefficient_;
        vu.vr[kVWork] = work_;
        for (unsigned m = 0; m < 4; ++m) {
            vu.vr[kVTaps + m] = taps_[m];
            vu.vr[kVTapWeights + m] = weights_[m];
        }
    }

private:
    // The bounds below hold for every lane at once, from each register's largest lane.
    // Whether C60 x scalar (unsigned by signed) + any unsigned 16-bit value x c stays
    // within 32 signed bits.
    static bool fits(__m128i c60, uint16_t scalar, uint16_t c) {
        const int64_t base = rsp::lanes::largest_unsigned(c60) * std::abs(int64_t{static_cast<int16_t>(scalar)});
        return base + 0xFFFF * std::abs(int64_t{static_cast<int16_t>(c)}) <= INT32_MAX;
    }
    // |C50 x pitch| + |C60 x C70[0]|: what the position steps add to C60 x the last position.
    static int64_t step_reach(const RspVectorUnit& vu) {
        const int64_t pitch = rsp::element(vu.vr[kVScalars], 1);
        const int64_t offset = static_cast<int16_t>(rsp::element(vu.vr[kVC70], 0));
        return rsp::lanes::largest_magnitude(vu.vr[kVC50]) * pitch +
               rsp::lanes::largest_unsigned(vu.vr[kVC60]) * std::abs(offset);
    }
    // Whether the four unsigned pickers times any signed 16-bit values stay within 32
    // signed bits: their sum is at most 65536.
    static bool picks_fit(const __m128i (&pickers)[4]) {
        uint32_t sum = 0;
        for (const __m128i& picker : pickers) sum += rsp::lanes::largest_unsigned(picker);
        return sum <= 0x10000;
    }

    // The eight DMEM bytes at lane M's address in the high half, lane M + 4's in the low.
    template <int M>
    static __m128i halves(const ReversedDmem& mirror, __m128i indexes) {
        const __m128i first = mirror.doubleword(static_cast<uint32_t>(_mm_extract_epi16(indexes, 7 - M)));
        const __m128i second = mirror.doubleword(static_cast<uint32_t>(_mm_extract_epi16(indexes, 3 - M)));
        return _mm_unpacklo_epi64(second, first);
    }

    template <int M>
    void tap_pair(const ReversedDmem& mirror, __m128i tap_indexes, __m128i set_indexes) {
        weights_[M] = halves<M>(mirror, set_indexes);
        __m128i sum = rsp::mulf_result(halves<M>(mirror, tap_indexes), weights_[M]);
        sum = _mm_adds_epi16(sum, rsp::select<3>(sum));
        taps_[M] = _mm_adds_epi16(sum, rsp::select<6>(sum));
    }

    const __m128i c60_, c70_address_, c70_coefficient_, set_scale_;
    const rsp::Wide first_tap_, table_, pitch_step_, fraction_offset_;
    const __m128i pickers_[4];
    const bool addresses_fit_, coefficients_fit_, picks_fit_;
    const int64_t c60_reach_, step_reach_;
    __m128i integer_, fraction_, address_, coefficient_, work_;
    __m128i taps_[4], weights_[4];
};

// out x K6 + in x gain by VMULF then VMACF's result alone. The one case in which their
// sum wraps needs K6 = -32768, so any other K6 leaves out its test.
[[gnu::always_inline]] inline __m128i mixed(__m128i out, __m128i keep, __m128i in, __m128i gain) {
    if (rsp::element(keep, 0) == 0x8000) return rsp::mulf_macf_result(out, keep, in, gain);
    return rsp::mulf_macf_unwrapped(out, keep, in, gain);
}

// A_ENVMIXER's groups of eight samples by the results of their instructions, with the
// registers they write kept in locals and written back once the groups are done. Each
// clamp follows a VADD, so VCO is clear: VCL is the unsigned minimum and VGE the signed
// maximum. The gains and mixes are taken by VMULF's and VMULF-VMACF's results alone:
// no command reads the accumulator before an operation that replaces it, so the
// bookkeeping of its three slices is skipped.
class EnvelopeGroups {
public:
    EnvelopeGroups(const RspVectorUnit& vu, bool left_rises, bool right_rises)
        : left_rises_(left_rises),
          right_rises_(right_rises),
          left_target_(rsp::select<8>(vu.vr[kVRamp])),
          left_rate_high_(rsp::select<9>(vu.vr[kVRamp])),
          left_rate_low_(rsp::select<10>(vu.vr[kVRamp])),
          right_target_(rsp::select<11>(vu.vr[kVRamp])),
          right_rate_high_(rsp::select<12>(vu.vr[kVRamp])),
          right_rate_low_(rsp::select<13>(vu.vr[kVRamp])),
          dry_(rsp::mulf_factor(rsp::select<14>(vu.vr[kVRamp]))),
          wet_(rsp::mulf_factor(rsp::select<15>(vu.vr[kVRamp]))),
          keep_(rsp::select<14>(vu.vr[kVConstants])),
          left_high_(vu.vr[kVLeftHigh]),
          left_low_(vu.vr[kVLeftLow]),
          right_high_(vu.vr[kVRightHigh]),
          right_low_(vu.vr[kVRightLow]),
          input_(vu.vr[kVInput]),
          mix_(vu.vr[kVMix]),
          gains_{vu.vr[kVDryLeft], vu.vr[kVWetLeft], vu.vr[kVDryRight], vu.vr[kVWetRight]},
          vcc_hi_(vu.vcc_hi),
          vcc_lo_(vu.vcc_lo),
          vce_(vu.vce) {}

    // VCL or VGE of a side against its target.
    void clamp_left() { clamp(left_high_, left_target_, left_rises_); }
    void clamp_right() { clamp(right_high_, right_target_, right_rises_); }

    // VADDC of the low half and VADD of the high half of a side's volume.
    void advance_left() { advance(left_high_, left_low_, left_rate_high_, left_rate_low_); }
    void advance_right() { advance(right_high_, right_low_, right_rate_high_, right_rate_low_); }

    // The gains of both sides, the input's eight samples mixed into the four outputs
    // (each = output x K6 + input x gain), and the left volume saved before its advance.
    // Aligned: every buffer address is a multiple of 16, so each LQV and SQV moves one
    // whole block.
    template <bool Aligned>
    void mix(uint32_t in, uint32_t dry_left, uint32_t wet_left, uint32_t dry_right, uint32_t wet_right) {
        gains(left_high_, gained_[0], gains_[0], gains_[1]);
        gains(right_high_, gained_[1], gains_[2], gains_[3]);
        input_ = load<Aligned>(input_, in);
        mix_into<Aligned>(dry_left, gains_[0]);
        mix_into<Aligned>(wet_left, gains_[1]);
        mix_into<Aligned>(dry_right, gains_[2]);
        mix_into<Aligned>(wet_right, gains_[3]);
        rsp::set_dmem_block(kStateScratch, left_high_);
        rsp::set_dmem_block(kStateScratch + 16, left_low_);
    }

    // The registers and flags as the instructions leave them (a VADD last, so VCO clear).
    void write_back(RspVectorUnit& vu) const {
        vu.vr[kVLeftHigh] = left_high_;
        vu.vr[kVLeftLow] = left_low_;
        vu.vr[kVRightHigh] = right_high_;
        vu.vr[kVRightLow] = right_low_;
        vu.vr[kVInput] = input_;
        vu.vr[kVMix] = mix_;
        vu.vr[kVDryLeft] = gains_[0];
        vu.vr[kVWetLeft] = gains_[1];
        vu.vr[kVDryRight] = gains_[2];
        vu.vr[kVWetRight] = gains_[3];
        vu.vcc_hi = vcc_hi_;
        vu.vcc_lo = vcc_lo_;
        vu.vce = vce_;
        vu.vco_hi = _mm_setzero_si128();
        vu.vco_lo = _mm_setzero_si128();
    }

private:
    void clamp(__m128i& high, __m128i target, bool rises) {
        if (rises) {
            const rsp::Clip clip = rsp::clip_below_unsigned(high, target);
            high = clip.result;
            vcc_hi_ = clip.flag;
            vce_ = _mm_setzero_si128();
        } else {
            const rsp::Clip clip = rsp::clip_above_signed(high, target);
            high = clip.result;
            vcc_lo_ = clip.flag;
            vcc_hi_ = _mm_setzero_si128();
        }
    }

    // The volume a side's gains were last taken from.
    struct Gained {
        __m128i volume{};
        bool taken = false;
    };

    // A side's dry and wet gains (VMULF), taken again only when its volume changed: once
    // a ramp has reached its target the volume stays, and so do the gains.
    void gains(__m128i volume, Gained& gained, __m128i& dry, __m128i& wet) const {
        if (gained.taken && _mm_movemask_epi8(_mm_cmpeq_epi16(volume, gained.volume)) == 0xFFFF) return;
        const rsp::MulfPairs pairs = rsp::mulf_operand(volume);
        dry = rsp::mulf_result(pairs, dry_);
        wet = rsp::mulf_result(pairs, wet_);
        gained = {volume, true};
    }

    static void advance(__m128i& high, __m128i& low, __m128i rate_high, __m128i rate_low) {
        const __m128i sum = _mm_add_epi16(low, rate_low);
        const __m128i carry = rsp::lanes::ult(sum, low);
        low = sum;
        high = rsp::add_with_carry_uniform(high, rate_high, carry);
    }

    template <bool Aligned>
    static __m128i load(__m128i previous, uint32_t a) {
        a &= kRspDmemSize - 1;
        return Aligned ? rsp::dmem_block(a) : rsp::load_quad(previous, a);
    }

    template <bool Aligned>
    void mix_into(uint32_t buffer, __m128i gain) {
        mix_ = mixed(load<Aligned>(mix_, buffer), keep_, input_, gain);
        if (Aligned) {
            rsp::set_dmem_block(buffer & (kRspDmemSize - 1), mix_);
        } else {
            rsp::store_quad(buffer & (kRspDmemSize - 1), mix_);
        }
    }

    const bool left_rises_, right_rises_;
    const __m128i left_target_, left_rate_high_, left_rate_low_, right_target_, right_rate_high_, right_rate_low_;
    const rsp::MulfPairs dry_, wet_;
    const __m128i keep_;
    __m128i left_high_, left_low_, right_high_, right_low_, input_, mix_;
    __m128i gains_[4];
    Gained gained_[2];  // left, right
    __m128i vcc_hi_, vcc_lo_, vce_;
};

class AudioRsp {
public:
    explicit AudioRsp(uint8_t* rdram) : rdram_(rdram) { rsp::reset(vu_); }

    uint32_t run();

private:
    // ---- Run control ----
    uint32_t load_block();
    uint32_t fetch();
    uint32_t next();
    uint32_t dma_return(uint32_t target);
    uint32_t unknown_target(uint32_t target) const;

    uint32_t w0() const { return r_[kRegW0]; }
    uint32_t w1() const { return r_[kRegW1]; }
    uint32_t flags() const { return (w0() >> 16) & 0xFF; }
    uint32_t segmented(uint32_t word) const {
        return rsp::lw(kSegmentTable, static_cast<int32_t>((word >> 24) << 2)) + (word & 0xFFFFFF);
    }
    static uint32_t buffer(uint32_t offset) { return offset + kBufferBase; }

    // ---- Commands ----
    // The four loops that take most of a frame are built twice, for any x86-64 processor
    // and with AVX2, whose three-operand forms save most of the register copies of the
    // SSE2 code (the same operations, so the same results); the loader picks one once.
    // The helpers they call are inlined into each build.
    uint32_t clear_buff();
    uint32_t load_buff();
    uint32_t save_buff();
    uint32_t load_adpcm();
    uint32_t segment();
    uint32_t set_buff();
    uint32_t set_vol();
    uint32_t interleave();
    uint32_t dmem_move();
    uint32_t set_loop();
    [[gnu::target_clones("avx2", "default")]] uint32_t mixer();
    uint32_t adpcm();
    [[gnu::target_clones("avx2", "default")]] uint32_t adpcm_decode();
    uint32_t polef();
    uint32_t polef_filter();
    uint32_t resample();
    [[gnu::target_clones("avx2", "default")]] uint32_t resample_run();
    uint32_t envmixer();
    [[gnu::target_clones("avx2", "default")]] uint32_t envmixer_mix();

    uint8_t* rdram_;
    uint32_t r_[32] = {};
    RspVectorUnit vu_;
    bool finished_ = false;
    int jump_line_ = 0;
};

uint32_t AudioRsp::run() {
    r_[kRegListAddress] = rsp::lw(kTaskDataPointer, 0);
    r_[kRegListLeft] = rsp::lw(kTaskDataSize, 0);
    r_[kRegBlockReturn] = kTaskStart;
    uint32_t target = load_block();
    for (;;) {
        switch (target & 0xFFF) {
            case kTaskStart:
                rsp::sw(kSegmentTable, 0, 0);
                target = kBlockStart;
                break;
            case kNoOp:
                target = next();
                break;
            case kBlockStart:
                r_[kRegCommand] = kCommandBlock;
                target = fetch();
                break;
            case kAfterBlockDma:
                r_[kRegJumpTarget] = r_[kRegBlockReturn];
                jump_line_ = __LINE__;  // the jump to where the block continues
                target = r_[kRegJumpTarget];
                break;
            case kClearBuff:
                target = clear_buff();
                break;
            case kLoadBuff:
                target = load_buff();
                break;
            case kSaveBuff:
                target = save_buff();
                break;
            case kLoadAdpcm:
                target = load_adpcm();
                break;
            case kSegment:
                target = segment();
                break;
            case kSetBuff:
                target = set_buff();
                break;
            case kSetVol:
                target = set_vol();
                break;
            case kInterleave:
                target = interleave();
                break;
            case kDmemMove:
                target = dmem_move();
                break;
            case kSetLoop:
                target = set_loop();
                break;
            case kAdpcm:
                target = adpcm();
                break;
            case kAdpcmDecode:
                target = adpcm_decode();
                break;
            case kPolef:
                target = polef();
                break;
            case kPolefFilter:
                target = polef_filter();
                break;
            case kResample:
                target = resample();
                break;
            case kResampleRun:
                target = resample_run();
                break;
            case kEnvmixer:
                target = envmixer();
                break;
            case kEnvmixerMix:
                target = envmixer_mix();
                break;
            case kMixer:
                target = mixer();
                break;
            case kLoadBuffDone:
            case kSaveBuffDone:
            case kLoadAdpcmDone:
            case kAdpcmDone:
            case kPolefDone:
            case kResampleDone:
            case kEnvmixerDone:
                target = next();
                break;
            default:
                return unknown_target(target);
        }
        if (finished_) return kAudioRspFinished;
    }
}

// Copies the next block of the list (at most 320 bytes) to the command block.
uint32_t AudioRsp::load_block() {
    const int32_t left = static_cast<int32_t>(r_[kRegListLeft]);
    const int32_t block = left > kCommandBlockBytes ? kCommandBlockBytes : left;
    dma_rdram_to_dmem(rdram_, kCommandBlock, r_[kRegListAddress], static_cast<uint32_t>(block - 1));
    r_[kRegBlockLeft] = static_cast<uint32_t>(block);
    return dma_return(kAfterBlockDma);
}

// Reads the next command and jumps to its handler through the jump table. The
// unknown-target message names the line of the function's first statement.
constexpr int kCommandJumpLine = __LINE__ + 2;
uint32_t AudioRsp::fetch() {
    jump_line_ = kCommandJumpLine;
    const uint32_t at = r_[kRegCommand];
    r_[kRegW0] = rsp::lw(at, 0);
    r_[kRegW1] = rsp::lw(at, 4);
    r_[kRegCommand] = at + 8;
    r_[kRegListAddress] += 8;
    r_[kRegListLeft] -= 8;
    r_[kRegBlockLeft] -= 8;
    r_[kRegJumpTarget] = rsp::lh(kJumpTable, static_cast<int32_t>((r_[kRegW0] >> 23) & 0xFE));
    return r_[kRegJumpTarget];
}

// A command is done: the next one in the block, the next block, or the end of the list.
uint32_t AudioRsp::next() {
    if (static_cast<int32_t>(r_[kRegBlockLeft]) > 0) return fetch();
    if (static_cast<int32_t>(r_[kRegListLeft]) < 1) {
        finished_ = true;
        return 0;
    }
    r_[kRegBlockReturn] = kBlockStart;
    return load_block();
}

// The shared DMA code returns through the return-address register.
uint32_t AudioRsp::dma_return(uint32_t target) {
    r_[kRegReturn] = target;
    r_[kRegJumpTarget] = target;
    jump_line_ = __LINE__;  // the DMA code's return
    return target;
}

uint32_t AudioRsp::unknown_target(uint32_t target) const {
    std::string text = format_text("Unhandled jump target 0x%04X in microcode quarvak_audio_rsp, coming from [%s:%d]\n",
                                   target, kSourcePath, jump_line_);
    const uint32_t* r = r_;
    text += format_text(
        "Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n"
        "               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n"
        "               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n"
        "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
        0u, r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15], r[16],
        r[17], r[18], r[19], r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29], r[30], r[31]);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return kAudioRspUnknownTarget;
}

// ---- Data movement ---------------------------------------------------------------------------

// Zeroes whole 16-byte steps (two 8-byte stores each) from the buffer offset in w0.
uint32_t AudioRsp::clear_buff() {
    const uint32_t count = w1() & 0xFFFF;
    uint32_t at = buffer(w0() & 0xFFFF);
    for (int32_t left = static_cast<int32_t>(count); left > 0; left -= 16, at += 16) {
        rsp::sdv<0>(vu_, kVZero, at, 0);
        rsp::sdv<0>(vu_, kVZero, at, 1);
    }
    return next();
}

uint32_t AudioRsp::load_buff() {
    const uint32_t count = rsp::lhu(kParamCount, 0);
    if (count == 0) return next();
    dma_rdram_to_dmem(rdram_, rsp::lhu(kParamIn, 0), segmented(w1()), count - 1);
    return dma_return(kLoadBuffDone);
}

uint32_t AudioRsp::save_buff() {
    const uint32_t count = rsp::lhu(kParamCount, 0);
    if (count == 0) return next();
    dma_dmem_to_rdram(rdram_, rsp::lhu(kParamOut, 0), segmented(w1()), count - 1);
    return dma_return(kSaveBuffDone);
}

uint32_t AudioRsp::load_adpcm() {
    const uint32_t count = w0() & 0xFFFF;
    dma_rdram_to_dmem(rdram_, kCodebook, segmented(w1()), count - 1);
    return dma_return(kLoadAdpcmDone);
}

// The segment number is not masked: a large one writes further words of DMEM.
uint32_t AudioRsp::segment() {
    rsp::sw(kSegmentTable, static_cast<int32_t>((w1() >> 24) << 2), w1() & 0xFFFFFF);
    return next();
}

uint32_t AudioRsp::set_buff() {
    if (flags() & A_AUX) {
        rsp::sh(kParamDryRight, 0, buffer(w0() & 0xFFFF));
        rsp::sh(kParamWetLeft, 0, buffer(w1() >> 16));
        rsp::sh(kParamWetRight, 0, buffer(w1() & 0xFFFF));
    } else {
        rsp::sh(kParamIn, 0, buffer(w0() & 0xFFFF));
        rsp::sh(kParamOut, 0, buffer(w1() >> 16));
        rsp::sh(kParamCount, 0, w1() & 0xFFFF);
    }
    return next();
}

uint32_t AudioRsp::set_vol() {
    const uint32_t f = flags();
    const uint32_t value = w0() & 0xFFFF;
    if (f & A_AUX) {
        rsp::sh(kParamDryGain, 0, value);
        rsp::sh(kParamWetGain, 0, w1() & 0xFFFF);
    } else if (f & A_VOL) {
        rsp::sh((f & A_LEFT) ? kParamLeftVolume : kParamRightVolume, 0, value);
    } else if (f & A_LEFT) {
        rsp::sh(kParamLeftTarget, 0, value);
        rsp::sw(kParamLeftRate, 0, w1());
    } else {
        rsp::sh(kParamRightTarget, 0, value);
        rsp::sw(kParamRightRate, 0, w1());
    }
    return next();
}

// Eight samples from each side per step, written left, right, left, right.
uint32_t AudioRsp::interleave() {
    const uint32_t count = rsp::lhu(kParamCount, 0);
    uint32_t out = rsp::lhu(kParamOut, 0);
    uint32_t left = buffer(w1() >> 16);
    uint32_t right = buffer(w1() & 0xFFFF);
    for (int32_t n = static_cast<int32_t>(count); n > 0; n -= 16) {
        rsp::lqv<0>(vu_, kVWork, left, 0);
        rsp::lqv<0>(vu_, kVWork2, right, 0);
        const uint32_t at = out & (kRspDmemSize - 1);
        if ((at & 3) == 0 && at <= kRspDmemSize - 32) {
            // Each left, right pair is one whole word, (left << 16) | right: the SSVs'
            // bytes, written as native words.
            const __m128i later = _mm_unpacklo_epi16(vu_.vr[kVWork2], vu_.vr[kVWork]);    // samples 7..4
            const __m128i earlier = _mm_unpackhi_epi16(vu_.vr[kVWork2], vu_.vr[kVWork]);  // samples 3..0
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rsp_dmem + at), _mm_shuffle_epi32(earlier, 0x1B));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rsp_dmem + at + 16), _mm_shuffle_epi32(later, 0x1B));
        } else {
            store_interleaved(vu_, out, std::make_index_sequence<8>());
        }
        left += 16;
        right += 16;
        out += 32;
    }
    return next();
}

// 16-byte steps in ascending order, each read whole before it is written.
uint32_t AudioRsp::dmem_move() {
    const uint32_t count = w1() & 0xFFFF;
    uint32_t from = buffer(w0() & 0xFFFF);
    uint32_t to = buffer(w1() >> 16);
    for (int32_t left = static_cast<int32_t>(count); left > 0; left -= 16, from += 16, to += 16) {
        rsp::ldv<0>(vu_, kVWork, from, 0);
        rsp::ldv<8>(vu_, kVWork, from, 1);
        rsp::sdv<0>(vu_, kVWork, to, 0);
        rsp::sdv<8>(vu_, kVWork, to, 1);
    }
    return next();
}

uint32_t AudioRsp::set_loop() {
    rsp::sw(kParamLoopState, 0, segmented(w1()));
    return next();
}

// out = out x K6 + in x gain, 32 bytes per step, by VMULF then VMACF's result alone (as in
// the envelope mixer), with the registers in locals until the steps are done.
[[gnu::target_clones("avx2", "default")]] uint32_t AudioRsp::mixer() {
    const uint32_t count = rsp::lhu(kParamCount, 0);
    if (count == 0) return next();
    uint32_t in = buffer(w1() >> 16);
    uint32_t out = buffer(w1() & 0xFFFF);
    rsp::lqv<0>(vu_, kVConstants, kConstants, 0);
    rsp::mtc2<0>(vu_, kVScalars, w0());
    const __m128i keep = rsp::select<14>(vu_.vr[kVConstants]);
    const __m128i gain = rsp::select<8>(vu_.vr[kVScalars]);
    __m128i outputs[2] = {vu_.vr[kVWork], vu_.vr[kVWork2]};
    __m128i inputs[2] = {vu_.vr[kVSumHigh], vu_.vr[kVSumLow]};
    for (int32_t left = static_cast<int32_t>(count); left > 0; left -= 32, in += 32, out += 32) {
        for (uint32_t k = 0; k < 2; ++k) outputs[k] = rsp::load_quad(outputs[k], (out + 16 * k) & (kRspDmemSize - 1));
        for (uint32_t k = 0; k < 2; ++k) inputs[k] = rsp::load_quad(inputs[k], (in + 16 * k) & (kRspDmemSize - 1));
        for (uint32_t k = 0; k < 2; ++k) {
            outputs[k] = mixed(outputs[k], keep, inputs[k], gain);
            rsp::store_quad((out + 16 * k) & (kRspDmemSize - 1), outputs[k]);
        }
    }
    vu_.vr[kVWork] = outputs[0];
    vu_.vr[kVWork2] = outputs[1];
    vu_.vr[kVSumHigh] = inputs[0];
    vu_.vr[kVSumLow] = inputs[1];
    return next();
}

// ---- A_ADPCM ---------------------------------------------------------------------------------

// The 32 bytes at out hold the 16 samples before the output: zero, or the saved state.
uint32_t AudioRsp::adpcm() {
    const uint32_t out = rsp::lhu(kParamOut, 0);
    for (int32_t k = 0; k < 4; ++k) rsp::sdv<0>(vu_, kVZero, out, k);
    if (flags() & A_INIT) return kAdpcmDecode;
    const uint32_t state = (flags() & A_LOOP) ? rsp::lw(kParamLoopState, 0) : segmented(w1());
    dma_rdram_to_dmem(rdram_, out, state, 31);
    return dma_return(kAdpcmDecode);
}

// Decodes 9-byte frames of 16 samples from in to out + 32 while output remains, then
// saves the last 32 bytes written as the state.
[[gnu::target_clones("avx2", "default")]] uint32_t AudioRsp::adpcm_decode() {
    uint32_t in = rsp::lhu(kParamIn, 0);
    const uint32_t out = rsp::lhu(kParamOut, 0);
    int32_t count = static_cast<int32_t>(rsp::lh(kParamCount, 0));

    rsp::lqv<0>(vu_, kVConstants, kConstants, 0);
    rsp::ldv<0>(vu_, kVMasks, kNibbleMasks, 0);
    rsp::ldv<8>(vu_, kVMasks, kNibbleMasks, 0);
    rsp::ldv<0>(vu_, kVMultipliers, kNibbleMultipliers, 0);
    rsp::ldv<8>(vu_, kVMultipliers, kNibbleMultipliers, 0);
    rsp::lqv<0>(vu_, kVOutput, out, 1);  // state samples 8..15: the first half predicts from 14 and 15

    uint32_t written = out + 32;
    // The coefficient registers depend only on the frame's codebook entry: while the
    // output stays clear of the codebook they are loaded again only when the entry
    // changes (the VXORs' accumulator writes are replaced by the VMUDH that follows).
    const uint32_t frames = count > 0 ? (static_cast<uint32_t>(count) + 31) / 32 : 0;
    const bool codebook_kept = written >= kBufferBase && written + 32 * frames <= kRspDmemSize;
    AdpcmPredictor predictor(vu_);
    uint32_t loaded_entry = ~0u;
    for (; count > 0; count -= 32, in += 9) {
        const uint32_t header = rsp::lbu(in, 0);
        const uint32_t scale = header >> 4;
        const uint32_t entry = kCodebook + ((header & 0xF) << 5);
        if (entry != loaded_entry || !codebook_kept) {
            loaded_entry = entry;
            rsp::lqv<0>(vu_, kVFirstCoefficients, entry, 0);
            rsp::lqv<0>(vu_, kVSecondCoefficients, entry, 1);
            // The second coefficients moved j + 1 lanes later, zeros before them.
            for (uint32_t j = 0; j < 7; ++j) {
                rsp::vxor<0>(vu_, kVTriangle + j, kVTriangle + j, kVTriangle + j);
                rsp::lrv<0>(vu_, kVTriangle + j, entry + 16 + 14 - 2 * j, 0);
            }
            predictor.take_coefficients(vu_);
        }
        // Data halfwords 0 and 1 to elements 0 and 4, 2 and 3 to elements 1 and 5 (the
        // LSVs of in + 1, 3, 5 and 7).
        const uint64_t data = rsp::dmem_doubleword((in + 1) & (kRspDmemSize - 1));
        predictor.take_data(data);
        const bool shift = scale < 12;
        if (shift) predictor.take_scale(0x8000u >> (11 - scale));
        predictor.decode(0, shift);
        rsp::store_quad(written & (kRspDmemSize - 1), predictor.output);
        predictor.decode(1, shift);
        rsp::store_quad((written + 16) & (kRspDmemSize - 1), predictor.output);
        predictor.decoded();
        written += 32;
    }
    predictor.write_back(vu_);
    dma_dmem_to_rdram(rdram_, written - 32, segmented(w1()), 31);
    return dma_return(kAdpcmDone);
}

// ---- A_POLEF ---------------------------------------------------------------------------------

uint32_t AudioRsp::polef() {
    if (rsp::lh(kParamCount, 0) == 0) return next();
    if (flags() & A_INIT) {
        rsp::sdv<0>(vu_, kVZero, kStateScratch, 0);
        return kPolefFilter;
    }
    dma_rdram_to_dmem(rdram_, kStateScratch, segmented(w1()), 7);
    return dma_return(kPolefFilter);
}

// Eight outputs per block from the two previous outputs and the block's inputs.
uint32_t AudioRsp::polef_filter() {
    uint32_t in = rsp::lhu(kParamIn, 0);
    uint32_t out = rsp::lhu(kParamOut, 0);
    int32_t count = static_cast<int32_t>(rsp::lh(kParamCount, 0));
    const uint32_t gain = w0() & 0xFFFF;

    // Lanes: 0 the gain, 1 four times the gain (16 bits), 2 the output scale 4.
    rsp::mtc2<0>(vu_, kVScalars, gain);
    rsp::mtc2<2>(vu_, kVScalars, gain << 2);
    rsp::mtc2<4>(vu_, kVScalars, 4);
    rsp::ldv<0>(vu_, kVPoleState, kStateScratch, 0);  // the last four outputs: l1, l2 in elements 2, 3
    rsp::lqv<0>(vu_, kVFirstCoefficients, kCodebook, 0);
    rsp::lqv<0>(vu_, kVSecondCoefficients, kPoleSecondHalf, 0);
    // The gain-scaled second half replaces the unscaled one in DMEM.
    rsp::vmudm<9>(vu_, kVScaledSecond, kVSecondCoefficients, kVScalars);
    rsp::sqv<0>(vu_, kVScaledSecond, kPoleSecondHalf, 0);
    for (uint32_t j = 0; j < 7; ++j) {
        rsp::vxor<0>(vu_, kVTriangle + j, kVTriangle + j, kVTriangle + j);
        rsp::lrv<0>(vu_, kVTriangle + j, kPoleSecondHalf + 14 - 2 * j, 0);
    }

    bool first = true;
    do {
        rsp::lqv<0>(vu_, kVPoleInput, in, 0);
        if (first) {
            rsp::vmudh<10>(vu_, kVWork, kVFirstCoefficients, kVPoleState);
            rsp::vmadh<11>(vu_, kVWork, kVSecondCoefficients, kVPoleState);
        } else {
            rsp::vmudh<14>(vu_, kVWork, kVFirstCoefficients, kVOutput);
            rsp::vmadh<15>(vu_, kVWork, kVSecondCoefficients, kVOutput);
        }
        rsp::vmadh<8>(vu_, kVWork, kVPoleInput, kVScalars);
        accumulate_triangle(vu_, kVWork, kVTriangle, kVPoleInput, std::make_index_sequence<7>());
        rsp::vsar<8>(vu_, kVSumHigh);
        rsp::vsar<9>(vu_, kVSumLow);
        rsp::vmudn<10>(vu_, kVOutput, kVSumLow, kVScalars);
        rsp::vmadh<10>(vu_, kVOutput, kVSumHigh, kVScalars);
        rsp::sqv<0>(vu_, kVOutput, out, 0);
        first = false;
        in += 16;
        out += 16;
        count -= 16;
    } while (count > 0);

    rsp::sdv<8>(vu_, kVOutput, kStateScratch, 0);
    dma_dmem_to_rdram(rdram_, kStateScratch, segmented(w1()), 7);
    return dma_return(kPolefDone);
}

// ---- A_RESAMPLE ------------------------------------------------------------------------------

uint32_t AudioRsp::resample() {
    const uint32_t state = segmented(w1());
    rsp::sw(kResampleStateAddress, 0, state);
    if (flags() & A_INIT) {
        rsp::sh(kResampleFraction, 0, 0);
        rsp::sdv<0>(vu_, kVZero, kStateScratch, 0);
        return kResampleRun;
    }
    dma_rdram_to_dmem(rdram_, kStateScratch, state, 31);
    return dma_return(kResampleRun);
}

[[gnu::target_clones("avx2", "default")]] uint32_t AudioRsp::resample_run() {
    const uint32_t in = rsp::lhu(kParamIn, 0);
    uint32_t out = rsp::lhu(kParamOut, 0);
    int32_t count = static_cast<int32_t>(rsp::lh(kParamCount, 0));

    uint32_t start = in;
    if (flags() & A_LOOP) {
        rsp::lqv<0>(vu_, kVWork, kResampleTail, 0);
        rsp::sdv<0>(vu_, kVWork, in - 16, 0);
        rsp::sdv<8>(vu_, kVWork, in - 16, 1);
        start = in - rsp::lhu(kResampleTailOffset, 0);
    }
    rsp::ldv<0>(vu_, kVWork, kStateScratch, 0);
    rsp::sdv<0>(vu_, kVWork, start - 8, 0);

    for (uint32_t i = 0; i < 7; ++i) rsp::lqv<0>(vu_, kVC50 + i, kResampleConstants + 16 * i, 0);
    // Lanes: 0 the fraction, 1 the pitch, 2 the first tap's address, 3 the coefficient-set
    // scale 64, 4 the coefficient table's address.
    rsp::mtc2<0>(vu_, kVScalars, rsp::lhu(kResampleFraction, 0));
    rsp::mtc2<2>(vu_, kVScalars, w0());
    rsp::mtc2<4>(vu_, kVScalars, start - 8);
    rsp::mtc2<6>(vu_, kVScalars, 64);
    rsp::mtc2<8>(vu_, kVScalars, kResampleCoefficients);

    // The first group's positions: C60 x fraction + K25 x pitch, K25 = C50 - C60 - C60.
    rsp::vsub<0>(vu_, kVStep, kVC50, kVC60);
    rsp::vsub<0>(vu_, kVStep, kVStep, kVC60);
    rsp::vmudm<8>(vu_, kVInteger, kVC60, kVScalars);
    rsp::vmadm<9>(vu_, kVInteger, kVStep, kVScalars);
    rsp::vmadn<8>(vu_, kVFraction, kVC60, kVC70);

    ResampleGroups groups(vu_);
    ReversedDmem mirror;
    do {
        groups.addresses(mirror);
        groups.advance();  // the next group's positions, while this one is filtered
        groups.filter(mirror, out);
        out += 16;
        count -= 16;
    } while (count > 0);

    // The state: where the group after the last would start.
    groups.addresses(mirror);
    groups.write_back(vu_);
    rsp::ssv<0>(vu_, kVFraction, kResampleFraction, 0);
    const uint32_t first_tap = rsp::lhu(kResamplePositions, 0);
    rsp::ldv<0>(vu_, kVWork, first_tap, 0);
    rsp::sdv<0>(vu_, kVWork, kStateScratch, 0);
    const uint32_t next_sample = first_tap + 8;
    const uint32_t misalignment = (next_sample - in) & 15;
    rsp::sh(kResampleTailOffset, 0, misalignment != 0 ? 16 - misalignment : 0);
    rsp::ldv<0>(vu_, kVWork, next_sample - misalignment, 0);
    rsp::ldv<8>(vu_, kVWork, next_sample - misalignment, 1);
    rsp::sdv<0>(vu_, kVWork, kResampleTail, 0);
    rsp::sdv<8>(vu_, kVWork, kResampleTail, 1);
    dma_dmem_to_rdram(rdram_, kStateScratch, rsp::lw(kResampleStateAddress, 0), 31);
    return dma_return(kResampleDone);
}

// ---- A_ENVMIXER ------------------------------------------------------------------------------

uint32_t AudioRsp::envmixer() {
    if (flags() & A_INIT) return kEnvmixerMix;
    dma_rdram_to_dmem(rdram_, kStateScratch, segmented(w1()), 79);
    return dma_return(kEnvmixerMix);
}

[[gnu::target_clones("avx2", "default")]] uint32_t AudioRsp::envmixer_mix() {
    const uint32_t f = flags();
    const bool aux = (f & A_AUX) != 0;
    uint32_t in = rsp::lhu(kParamIn, 0);
    uint32_t dry_left = rsp::lhu(kParamOut, 0);
    uint32_t dry_right = rsp::lhu(kParamDryRight, 0);
    uint32_t wet_left = aux ? rsp::lhu(kParamWetLeft, 0) : kDiscardedWet;
    uint32_t wet_right = aux ? rsp::lhu(kParamWetRight, 0) : kDiscardedWet;
    const uint32_t wet_step = aux ? 16 : 0;
    int32_t count = static_cast<int32_t>(rsp::lh(kParamCount, 0));

    rsp::lqv<0>(vu_, kVConstants, kConstants, 0);
    rsp::lqv<0>(vu_, kVC60, kResampleConstants + 0x10, 0);
    rsp::lqv<0>(vu_, kVCC0, kResampleConstants + 0x70, 0);
    const bool init = (f & A_INIT) != 0;
    if (init) {
        // Volumes per lane: volume + CC0 x rate / 2^32, as 16.16 values.
        rsp::lqv<0>(vu_, kVRamp, kParamRamp, 0);
        rsp::lsv<14>(vu_, kVLeftVolume, kParamLeftVolume, 0);
        rsp::lsv<14>(vu_, kVRightVolume, kParamRightVolume, 0);
        rsp::vmudl<10>(vu_, kVLeftLow, kVCC0, kVRamp);
        rsp::vmadn<9>(vu_, kVLeftLow, kVCC0, kVRamp);
        rsp::vmadh<15>(vu_, kVLeftHigh, kVC60, kVLeftVolume);
        rsp::vmadn<0>(vu_, kVLeftLow, kVZero, kVZero);
        rsp::vmudl<13>(vu_, kVRightLow, kVCC0, kVRamp);
        rsp::vmadn<12>(vu_, kVRightLow, kVCC0, kVRamp);
        rsp::vmadh<15>(vu_, kVRightHigh, kVC60, kVRightVolume);
        rsp::vmadn<0>(vu_, kVRightLow, kVZero, kVZero);
        rsp::sqv<0>(vu_, kVRamp, kEnvmixerParameters, 0);
    } else {
        rsp::lqv<0>(vu_, kVLeftHigh, kStateScratch, 0);
        rsp::lqv<0>(vu_, kVLeftLow, kStateScratch, 1);
        rsp::lqv<0>(vu_, kVRightHigh, kStateScratch, 2);
        rsp::lqv<0>(vu_, kVRightLow, kStateScratch, 3);
        rsp::lqv<0>(vu_, kVRamp, kEnvmixerParameters, 0);
        // The saved left side is that of the last group, before its advance.
        rsp::vaddc<10>(vu_, kVLeftLow, kVLeftLow, kVRamp);
        rsp::vadd<9>(vu_, kVLeftHigh, kVLeftHigh, kVRamp);
    }
    // A rising ramp (rate at least 1.0) stops at its target from below, any other from above.
    const bool left_rises = static_cast<int32_t>(rsp::mfc2<2>(vu_, kVRamp)) >= 1;
    const bool right_rises = static_cast<int32_t>(rsp::mfc2<8>(vu_, kVRamp)) >= 1;

    bool advance_right = !init;
    bool more = init;  // the first group after A_INIT is always followed by another
    // The first group's left clamp reads the flags the command found; every later
    // clamp follows a VADD, which clears VCO.
    if (left_rises) {
        rsp::vcl<8>(vu_, kVLeftHigh, kVLeftHigh, kVRamp);
    } else {
        rsp::vge<8>(vu_, kVLeftHigh, kVLeftHigh, kVRamp);
    }
    EnvelopeGroups groups(vu_, left_rises, right_rises);
    const bool aligned = ((in | dry_left | dry_right | wet_left | wet_right) & 15) == 0;
    for (;;) {
        if (advance_right) groups.advance_right();
        groups.clamp_right();
        if (aligned) {
            groups.mix<true>(in, dry_left, wet_left, dry_right, wet_right);
        } else {
            groups.mix<false>(in, dry_left, wet_left, dry_right, wet_right);
        }
        groups.advance_left();

        in += 16;
        dry_left += 16;
        dry_right += 16;
        wet_left += wet_step;
        wet_right += wet_step;
        count -= 16;
        const bool again = count > 0 || more;
        more = false;
        advance_right = true;
        if (!again) break;
        groups.clamp_left();
    }
    groups.write_back(vu_);

    rsp::sqv<0>(vu_, kVRightHigh, kStateScratch, 2);
    rsp::sqv<0>(vu_, kVRightLow, kStateScratch, 3);
    dma_dmem_to_rdram(rdram_, kStateScratch, segmented(w1()), 79);
    return dma_return(kEnvmixerDone);
}

// ---- DMA -------------------------------------------------------------------------------------

// The offset in the guest memory block of a transfer of `length` bytes.
uint32_t dma_offset(uint32_t guest_address, uint32_t length) {
    const uint32_t physical = guest_address & 0xFFFFF8;
    if (length > kRdramSize || physical > kRdramSize - length) guest_bounds_fault(kGuestBase + physical);
    return physical;
}

// Copies `length` bytes between DMEM (from `dmem`, wrapping) and the block at `offset`;
// where both sides are word-aligned whole words move at once (the layouts agree on them).
template <class Byte>
void dma_copy(Byte* block, uint32_t dmem, uint32_t offset, uint32_t length) {
    constexpr bool ToDmem = std::is_const_v<Byte>;
    dmem &= kRspDmemSize - 1;
    while (length > 0) {
        const uint32_t chunk = std::min(length, kRspDmemSize - dmem);
        uint32_t i = 0;
        if (((dmem | offset) & 3) == 0) {
            i = chunk & ~3u;
            if constexpr (ToDmem) {
                std::memcpy(rsp_dmem + dmem, block + offset, i);
            } else {
                std::memcpy(block + offset, rsp_dmem + dmem, i);
            }
        }
        for (; i < chunk; ++i) {
            if constexpr (ToDmem) {
                rsp_dmem[(dmem + i) ^ 3] = block[(offset + i) ^ 3];
            } else {
                block[(offset + i) ^ 3] = rsp_dmem[(dmem + i) ^ 3];
            }
        }
        length -= chunk;
        offset += chunk;
        dmem = 0;
    }
}

}  // namespace

void dma_rdram_to_dmem(const uint8_t* rdram, uint32_t dmem_address, uint32_t guest_address, uint32_t length_minus_one) {
    const uint32_t length = length_minus_one + 1;
    if (length == 0) return;
    const uint32_t offset = dma_offset(guest_address, length);
    dma_copy(rdram, dmem_address, offset, length);
}

void dma_dmem_to_rdram(uint8_t* rdram, uint32_t dmem_address, uint32_t guest_address, uint32_t length_minus_one) {
    const uint32_t length = length_minus_one + 1;
    if (length == 0) return;
    const uint32_t offset = dma_offset(guest_address, length);
    dma_copy(rdram, dmem_address, offset, length);
}

int audio_rsp_command_jump_line() { return kCommandJumpLine; }

uint32_t quarvak_audio_rsp(uint8_t* rdram, uint32_t) {
    AudioRsp microcode(rdram);
    return microcode.run();
}

}  // namespace qv
