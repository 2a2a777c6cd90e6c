#include "host/rsp/audio_microcode.h"

#include <algorithm>
#include <cstdio>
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
    uint32_t mixer();
    uint32_t adpcm();
    uint32_t adpcm_decode();
    template <int Half>
    void adpcm_half(uint32_t out, bool shift);
    uint32_t polef();
    uint32_t polef_filter();
    uint32_t resample();
    uint32_t resample_run();
    void resample_addresses();
    void resample_filter(uint32_t out);
    uint32_t envmixer();
    uint32_t envmixer_mix();
    void mix_into(uint32_t buffer, unsigned gains);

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
        store_interleaved(vu_, out, std::make_index_sequence<8>());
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

// out = out x K6 + in x gain, 32 bytes per step.
uint32_t AudioRsp::mixer() {
    const uint32_t count = rsp::lhu(kParamCount, 0);
    if (count == 0) return next();
    uint32_t in = buffer(w1() >> 16);
    uint32_t out = buffer(w1() & 0xFFFF);
    rsp::lqv<0>(vu_, kVConstants, kConstants, 0);
    rsp::mtc2<0>(vu_, kVScalars, w0());
    for (int32_t left = static_cast<int32_t>(count); left > 0; left -= 32, in += 32, out += 32) {
        rsp::lqv<0>(vu_, kVWork, out, 0);
        rsp::lqv<0>(vu_, kVWork2, out, 1);
        rsp::lqv<0>(vu_, kVSumHigh, in, 0);
        rsp::lqv<0>(vu_, kVSumLow, in, 1);
        // VMULF then VMACF by their result alone, as in the envelope mixer.
        const __m128i keep = rsp::select<14>(vu_.vr[kVConstants]);
        const __m128i gain = rsp::select<8>(vu_.vr[kVScalars]);
        vu_.vr[kVWork] = rsp::mulf_macf_result(vu_.vr[kVWork], keep, vu_.vr[kVSumHigh], gain);
        vu_.vr[kVWork2] = rsp::mulf_macf_result(vu_.vr[kVWork2], keep, vu_.vr[kVSumLow], gain);
        rsp::sqv<0>(vu_, kVWork, out, 0);
        rsp::sqv<0>(vu_, kVWork2, out, 1);
    }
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
uint32_t AudioRsp::adpcm_decode() {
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
    // changes (the VXORs' accumulator writes are replaced by the VAND that follows).
    const uint32_t frames = count > 0 ? (static_cast<uint32_t>(count) + 31) / 32 : 0;
    const bool codebook_kept = written >= kBufferBase && written + 32 * frames <= kRspDmemSize;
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
        }
        // Data halfwords 0 and 1 to elements 0 and 4, 2 and 3 to elements 1 and 5.
        rsp::lsv<0>(vu_, kVData, in + 1, 0);
        rsp::lsv<8>(vu_, kVData, in + 3, 0);
        rsp::lsv<2>(vu_, kVData, in + 5, 0);
        rsp::lsv<10>(vu_, kVData, in + 7, 0);
        const bool shift = scale < 12;
        if (shift) rsp::mtc2<0>(vu_, kVScalars, 0x8000u >> (11 - scale));
        adpcm_half<4>(written, shift);
        adpcm_half<5>(written + 16, shift);
        written += 32;
    }
    dma_dmem_to_rdram(rdram_, written - 32, segmented(w1()), 31);
    return dma_return(kAdpcmDone);
}

// Eight samples from the residuals of one half frame (selector 4: halfwords 0, 1; 5: 2, 3).
template <int Half>
void AudioRsp::adpcm_half(uint32_t out, bool shift) {
    rsp::vand<Half>(vu_, kVResidual, kVMasks, kVData);
    rsp::vmudn<0>(vu_, kVResidual, kVResidual, kVMultipliers);
    if (shift) rsp::vmudm<8>(vu_, kVResidual, kVResidual, kVScalars);
    rsp::vmudh<14>(vu_, kVWork, kVFirstCoefficients, kVOutput);
    rsp::vmadh<15>(vu_, kVWork, kVSecondCoefficients, kVOutput);
    rsp::vmadh<13>(vu_, kVWork, kVResidual, kVConstants);
    accumulate_triangle(vu_, kVWork, kVTriangle, kVResidual, std::make_index_sequence<7>());
    rsp::vsar<8>(vu_, kVSumHigh);
    rsp::vsar<9>(vu_, kVSumLow);
    rsp::vmudn<12>(vu_, kVOutput, kVSumLow, kVConstants);
    rsp::vmadh<12>(vu_, kVOutput, kVSumHigh, kVConstants);
    rsp::sqv<0>(vu_, kVOutput, out, 0);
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

uint32_t AudioRsp::resample_run() {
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

    do {
        resample_addresses();
        // The next group's positions, from lane 7 of this one, while this one is filtered.
        rsp::vmudm<15>(vu_, kVWork, kVC60, kVFraction);
        rsp::vmadh<15>(vu_, kVWork, kVC60, kVInteger);
        rsp::vmadm<9>(vu_, kVInteger, kVC50, kVScalars);
        rsp::vmadn<8>(vu_, kVFraction, kVC60, kVC70);
        resample_filter(out);
        out += 16;
        count -= 16;
    } while (count > 0);

    // The state: where the group after the last would start.
    resample_addresses();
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

// Each lane's first tap address and coefficient-set address, stored for the scalar unit.
void AudioRsp::resample_addresses() {
    rsp::vmudn<10>(vu_, kVAddress, kVC60, kVScalars);
    rsp::vmadn<10>(vu_, kVAddress, kVInteger, kVC70);
    rsp::vmudl<11>(vu_, kVCoefficient, kVFraction, kVScalars);
    rsp::vmudn<12>(vu_, kVCoefficient, kVCoefficient, kVC70);
    rsp::vmadn<12>(vu_, kVCoefficient, kVC60, kVScalars);
    rsp::sqv<0>(vu_, kVAddress, kResamplePositions, 0);
    rsp::sqv<0>(vu_, kVCoefficient, kResampleCoefficientSets, 0);
}

// Four taps times four weights per output; outputs k and k + 4 share a register. The
// addresses are the lanes just stored at 0xFB0 and 0xFC0 (aligned, so the register holds
// exactly what the scalar loads would read back). Each register is built from its two
// LDV halves at once, and the products and pair sums are taken without the accumulator
// and carry bookkeeping of VMULF and VADD: the VMUDN below replaces the accumulator, and
// the carry flags are clear here (the VSUBs at the run's start cleared them and nothing
// in the loop sets them), so VADD is a saturating add. The registers end as the
// instructions leave them.
void AudioRsp::resample_filter(uint32_t out) {
    const __m128i addresses = vu_.vr[kVAddress];
    const __m128i sets = vu_.vr[kVCoefficient];
    auto halves = [](__m128i lanes, uint32_t k) {
        const uint64_t first = rsp::dmem_doubleword(rsp::element(lanes, k) & (kRspDmemSize - 1));
        const uint64_t second = rsp::dmem_doubleword(rsp::element(lanes, k + 4) & (kRspDmemSize - 1));
        return _mm_set_epi64x(static_cast<long long>(first), static_cast<long long>(second));
    };
    for (uint32_t m = 0; m < 4; ++m) {
        const __m128i weights = halves(sets, m);
        __m128i sum = rsp::mulf_result(halves(addresses, m), weights);
        sum = _mm_adds_epi16(sum, rsp::select<3>(sum));
        sum = _mm_adds_epi16(sum, rsp::select<6>(sum));
        vu_.vr[kVTapWeights + m] = weights;
        vu_.vr[kVTaps + m] = sum;
    }
    rsp::vmudn<4>(vu_, kVWork, kVC80, kVTaps);
    rsp::vmadn<4>(vu_, kVWork, kVC90, kVTaps + 1);
    rsp::vmadn<4>(vu_, kVWork, kVCA0, kVTaps + 2);
    rsp::vmadn<4>(vu_, kVWork, kVCB0, kVTaps + 3);
    rsp::sqv<0>(vu_, kVWork, out, 0);
}

// ---- A_ENVMIXER ------------------------------------------------------------------------------

uint32_t AudioRsp::envmixer() {
    if (flags() & A_INIT) return kEnvmixerMix;
    dma_rdram_to_dmem(rdram_, kStateScratch, segmented(w1()), 79);
    return dma_return(kEnvmixerMix);
}

uint32_t AudioRsp::envmixer_mix() {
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
    bool again;
    do {
        if (left_rises) {
            rsp::vcl<8>(vu_, kVLeftHigh, kVLeftHigh, kVRamp);
        } else {
            rsp::vge<8>(vu_, kVLeftHigh, kVLeftHigh, kVRamp);
        }
        if (advance_right) {
            rsp::vaddc<13>(vu_, kVRightLow, kVRightLow, kVRamp);
            rsp::vadd<12>(vu_, kVRightHigh, kVRightHigh, kVRamp);
        }
        if (right_rises) {
            rsp::vcl<11>(vu_, kVRightHigh, kVRightHigh, kVRamp);
        } else {
            rsp::vge<11>(vu_, kVRightHigh, kVRightHigh, kVRamp);
        }
        // The gains by VMULF's result alone (the accumulator is replaced before it is read).
        const __m128i dry = rsp::select<14>(vu_.vr[kVRamp]);
        const __m128i wet = rsp::select<15>(vu_.vr[kVRamp]);
        vu_.vr[kVDryLeft] = rsp::mulf_result(vu_.vr[kVLeftHigh], dry);
        vu_.vr[kVWetLeft] = rsp::mulf_result(vu_.vr[kVLeftHigh], wet);
        vu_.vr[kVDryRight] = rsp::mulf_result(vu_.vr[kVRightHigh], dry);
        vu_.vr[kVWetRight] = rsp::mulf_result(vu_.vr[kVRightHigh], wet);
        rsp::lqv<0>(vu_, kVInput, in, 0);
        mix_into(dry_left, kVDryLeft);
        mix_into(wet_left, kVWetLeft);
        mix_into(dry_right, kVDryRight);
        mix_into(wet_right, kVWetRight);
        rsp::sqv<0>(vu_, kVLeftHigh, kStateScratch, 0);
        rsp::sqv<0>(vu_, kVLeftLow, kStateScratch, 1);
        rsp::vaddc<10>(vu_, kVLeftLow, kVLeftLow, kVRamp);
        rsp::vadd<9>(vu_, kVLeftHigh, kVLeftHigh, kVRamp);

        in += 16;
        dry_left += 16;
        dry_right += 16;
        wet_left += wet_step;
        wet_right += wet_step;
        count -= 16;
        again = count > 0 || more;
        more = false;
        advance_right = true;
    } while (again);

    rsp::sqv<0>(vu_, kVRightHigh, kStateScratch, 2);
    rsp::sqv<0>(vu_, kVRightLow, kStateScratch, 3);
    dma_dmem_to_rdram(rdram_, kStateScratch, segmented(w1()), 79);
    return dma_return(kEnvmixerDone);
}

// buffer = buffer x K6 + input x gains, eight samples.
// VMULF then VMACF by their result alone: no command reads the accumulator before an
// operation that replaces it, so the bookkeeping of its three slices is skipped.
void AudioRsp::mix_into(uint32_t buffer, unsigned gains) {
    rsp::lqv<0>(vu_, kVMix, buffer, 0);
    vu_.vr[kVMix] = rsp::mulf_macf_result(vu_.vr[kVMix], rsp::select<14>(vu_.vr[kVConstants]), vu_.vr[kVInput],
                                          vu_.vr[gains]);
    rsp::sqv<0>(vu_, kVMix, buffer, 0);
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
