// The sample loader, first stage of every physical voice: it brings sample
// data into DMEM through the game's DMA routine and decodes it (4-bit ADPCM in
// 9-byte frames of 16 samples, or raw 16-bit samples), keeps the position in
// the wave, repeats loops with the decoder state of the loop point and answers
// with zeros once the data has ended.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"

using namespace qv::al;

QV_GUEST_DECLARE(0x802E0C4C, alAdpcmPull);
QV_GUEST_DECLARE(0x802E0774, alRaw16Pull);
QV_GUEST_DECLARE(0x802E0B20, _decodeChunk);

namespace {

constexpr uint32_t kAdpcmPull = 0x802E0C4C;
constexpr uint32_t kRaw16Pull = 0x802E0774;
constexpr uint32_t kLoadParam = 0x802E05A0;
constexpr uint32_t kLoopForever = 0xFFFFFFFF;
constexpr int32_t kFrameBytes = 9;
constexpr int32_t kFrameSamples = 16;

// A loader's fields, read once and written back by name.
struct Loader {
    uint8_t* rdram;
    uint32_t at;

    uint32_t u32(uint32_t field) const { return qv::read_u32(rdram, at + field); }
    int32_t s32(uint32_t field) const { return qv::read_s32(rdram, at + field); }
    void set(uint32_t field, uint32_t value) const { qv::write_u32(rdram, at + field, value); }
    void set_s32(uint32_t field, int32_t value) const { qv::write_s32(rdram, at + field, value); }

    // The DMA routine: where the bytes at `address` can be loaded from.
    uint32_t dma(GuestCpuContext* ctx, uint32_t address, int32_t bytes) const {
        qv::call_guest_indirect(rdram, ctx, u32(ALLoadFilter::dma), address, bytes, u32(ALLoadFilter::dmaState));
        return qv::result_u32(ctx);
    }
    // The loop count runs down at each jump back, unless it loops forever or is used up.
    void count_loop() const {
        const uint32_t count = u32(ALLoadFilter::loopCount);
        if (count != kLoopForever && count != 0) set(ALLoadFilter::loopCount, count - 1);
    }
};

int32_t frames_for(int32_t samples) { return (samples + 15) >> 4; }

// A loader that never got a wave table has no data to load: its voice was
// bound but its start was lost (sent while the update pool was empty), and a
// later update still pulls it. It answers with n silent samples at the
// consumer's position.
uint32_t silence(uint8_t* rdram, uint32_t outp, int32_t n, uint32_t ptr) {
    return a_clearbuff(rdram, ptr, qv::read_u16(rdram, outp), 2 * static_cast<uint32_t>(n));
}

}  // namespace

// (loader, DMA-new callback, heap).
QV_GUEST_FUNCTION(0x802DFDA4, alLoadNew) {
    const uint32_t loader = ctx->u32(qv::reg::a0);
    const uint32_t dma_new = ctx->u32(qv::reg::a1);
    const uint32_t heap = ctx->u32(qv::reg::a2);
    qv::call_guest(rdram, ctx, alFilterNew, loader, kAdpcmPull, kLoadParam, AL_ADPCM);
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, 1, 32);
    qv::write_u32(rdram, loader + ALLoadFilter::state, qv::result_u32(ctx));
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, 1, 32);
    qv::write_u32(rdram, loader + ALLoadFilter::lstate, qv::result_u32(ctx));
    qv::call_guest_indirect(rdram, ctx, dma_new, loader + ALLoadFilter::dmaState);
    qv::write_u32(rdram, loader + ALLoadFilter::dma, qv::result_u32(ctx));
    qv::write_s32(rdram, loader + ALLoadFilter::lastsam, 0);
    qv::write_s32(rdram, loader + ALLoadFilter::first, 1);
    qv::write_u32(rdram, loader + ALLoadFilter::memin, 0);
}

// (loader, parameter, word): reset and set wave table; others are ignored.
QV_GUEST_FUNCTION(0x802E05A0, alLoadParam) {
    const Loader f{rdram, ctx->u32(qv::reg::a0)};
    const int32_t param = ctx->s32(qv::reg::a1);
    const uint32_t word = ctx->u32(qv::reg::a2);
    if (param == AL_FILTER_RESET) {
        f.set_s32(ALLoadFilter::lastsam, 0);
        f.set_s32(ALLoadFilter::first, 1);
        f.set_s32(ALLoadFilter::sample, 0);
        const uint32_t table = f.u32(ALLoadFilter::table);
        if (table != 0) {
            f.set(ALLoadFilter::memin, qv::read_u32(rdram, table + ALWaveTable::base));
            const uint32_t loop = qv::read_u32(rdram, table + ALWaveTable::loop);
            if (loop != 0) f.set(ALLoadFilter::loopCount, qv::read_u32(rdram, loop + ALADPCMloop::count));
        }
    } else if (param == AL_FILTER_SET_WAVETABLE) {
        const uint32_t table = word;
        f.set(ALLoadFilter::table, table);
        f.set(ALLoadFilter::memin, qv::read_u32(rdram, table + ALWaveTable::base));
        f.set_s32(ALLoadFilter::sample, 0);
        const uint8_t type = qv::read_u8(rdram, table + ALWaveTable::type);
        const uint32_t loop = qv::read_u32(rdram, table + ALWaveTable::loop);
        if (type == ALWaveTable::kADPCM) {
            f.set(ALFilter::handler, kAdpcmPull);
            const int32_t len = qv::read_s32(rdram, table + ALWaveTable::len);
            qv::write_s32(rdram, table + ALWaveTable::len, len / kFrameBytes * kFrameBytes);
            const uint32_t book = qv::read_u32(rdram, table + ALWaveTable::book);
            const int32_t order = qv::read_s32(rdram, book + ALADPCMBook::order);
            const int32_t predictors = qv::read_s32(rdram, book + ALADPCMBook::npredictors);
            f.set_s32(ALLoadFilter::bookSize, qv::mul32(qv::mul32(order, predictors), 16));
            if (loop != 0) {
                f.set(ALLoadFilter::loopStart, qv::read_u32(rdram, loop + ALADPCMloop::start));
                f.set(ALLoadFilter::loopEnd, qv::read_u32(rdram, loop + ALADPCMloop::end));
                f.set(ALLoadFilter::loopCount, qv::read_u32(rdram, loop + ALADPCMloop::count));
                qv::call_guest(rdram, ctx, alCopy, loop + ALADPCMloop::state, f.u32(ALLoadFilter::lstate), 32);
            } else {
                f.set(ALLoadFilter::loopStart, 0);
                f.set(ALLoadFilter::loopEnd, 0);
                f.set(ALLoadFilter::loopCount, 0);
            }
        } else if (type == ALWaveTable::kRaw16) {
            f.set(ALFilter::handler, kRaw16Pull);
            f.set(ALLoadFilter::loopStart, loop != 0 ? qv::read_u32(rdram, loop + ALRawLoop::start) : 0);
            f.set(ALLoadFilter::loopEnd, loop != 0 ? qv::read_u32(rdram, loop + ALRawLoop::end) : 0);
            f.set(ALLoadFilter::loopCount, loop != 0 ? qv::read_u32(rdram, loop + ALRawLoop::count) : 0);
        }
    }
    qv::return_u32(ctx, 0);
}

// (command pointer, samples to decode, bytes to load, DMEM output, flags, loader):
// one load of ADPCM frames from memin and their decode into DMEM.
QV_GUEST_FUNCTION(0x802E0B20, _decodeChunk) {
    uint32_t ptr = ctx->u32(qv::reg::a0);
    const int32_t tsam = ctx->s32(qv::reg::a1);
    int32_t nbytes = ctx->s32(qv::reg::a2);
    const uint32_t out = ctx->u32(qv::reg::a3);
    const uint32_t flags = qv::guest_arg_u32(rdram, ctx, 4);
    const Loader f{rdram, qv::guest_arg_u32(rdram, ctx, 5)};

    uint32_t dram_align = 0;
    if (nbytes > 0) {
        const uint32_t a = f.dma(ctx, f.u32(ALLoadFilter::memin), nbytes);
        dram_align = a & 7;
        nbytes = qv::add32(nbytes, static_cast<int32_t>(dram_align));
        ptr = a_setbuff(rdram, ptr, 0, AL_DECODER_IN, 0, static_cast<uint32_t>(nbytes + 8 - (nbytes & 7)));
        ptr = a_loadbuff(rdram, ptr, a - dram_align);
    }
    if ((flags & A_LOOP) != 0) ptr = a_setloop(rdram, ptr, f.u32(ALLoadFilter::lstate) & 0x1FFFFFFF);
    ptr = a_setbuff(rdram, ptr, 0, AL_DECODER_IN + dram_align, out, static_cast<uint32_t>(2 * tsam));
    ptr = a_adpcm(rdram, ptr, flags & 0xFF, f.u32(ALLoadFilter::state) & 0x1FFFFFFF);
    f.set_s32(ALLoadFilter::first, 0);
    qv::return_u32(ctx, ptr);
}

namespace {

uint32_t decode(uint8_t* rdram, GuestCpuContext* ctx, uint32_t ptr, int32_t tsam, int32_t nbytes, uint32_t out,
                uint32_t flags, uint32_t loader) {
    qv::call_guest(rdram, ctx, _decodeChunk, ptr, tsam, nbytes, out, flags, loader);
    return qv::result_u32(ctx);
}

// Moves the consumer's position past the samples of the last decoded frame
// already used (the whole frame when none of it is left).
void skip_used(uint8_t* rdram, uint32_t outp, int32_t lastsam) {
    qv::write_u16(rdram, outp, static_cast<uint16_t>(qv::read_u16(rdram, outp) + (lastsam != 0 ? 2 * lastsam : 32)));
}

}  // namespace

// (loader, address of the 16-bit DMEM output position, samples, offset, command pointer).
QV_GUEST_FUNCTION(0x802E0C4C, alAdpcmPull) {
    const Loader f{rdram, ctx->u32(qv::reg::a0)};
    const uint32_t outp = ctx->u32(qv::reg::a1);
    int32_t n = ctx->s32(qv::reg::a2);
    uint32_t ptr = qv::guest_arg_u32(rdram, ctx, 4);
    if (n == 0) {
        qv::return_u32(ctx, ptr);
        return;
    }
    const uint32_t table = f.u32(ALLoadFilter::table);
    if (table == 0) {
        qv::return_u32(ctx, silence(rdram, outp, n, ptr));
        return;
    }
    ptr = a_loadadpcm(rdram, ptr, f.u32(ALLoadFilter::bookSize),
                      (qv::read_u32(rdram, table + ALWaveTable::book) + 8) & 0x1FFFFFFF);

    const uint32_t loop_start = f.u32(ALLoadFilter::loopStart);
    const uint32_t loop_end = f.u32(ALLoadFilter::loopEnd);
    int32_t sample = f.s32(ALLoadFilter::sample);
    int32_t lastsam = f.s32(ALLoadFilter::lastsam);
    const bool looped =
        loop_end < static_cast<uint32_t>(qv::add32(sample, n)) && f.u32(ALLoadFilter::loopCount) != 0;

    int32_t nsam = looped ? qv::sub32(static_cast<int32_t>(loop_end), sample) : n;
    const int32_t nleft = lastsam != 0 ? kFrameSamples - lastsam : 0;
    int32_t tsam = std::max(nsam - nleft, 0);
    int32_t nframes = frames_for(tsam);
    int32_t nbytes = kFrameBytes * nframes;

    if (looped) {
        ptr = decode(rdram, ctx, ptr, tsam, nbytes, qv::read_u16(rdram, outp), f.u32(ALLoadFilter::first), f.at);
        skip_used(rdram, outp, lastsam);
        lastsam = static_cast<int32_t>(loop_start & 15);
        const uint32_t memin = qv::read_u32(rdram, table + ALWaveTable::base) + kFrameBytes * ((loop_start >> 4) + 1);
        f.set(ALLoadFilter::memin, memin);  // every repeat decodes from the frame after the loop start's
        sample = static_cast<int32_t>(loop_start);
        uint32_t bend = qv::read_u16(rdram, outp);
        while (n > nsam) {
            const uint32_t op = (bend + 32 * static_cast<uint32_t>(nframes + 1)) & ~31u;
            bend += 2 * static_cast<uint32_t>(nsam);
            n -= nsam;
            f.count_loop();
            nsam = static_cast<int32_t>(std::min(static_cast<uint32_t>(n), loop_end - loop_start));
            tsam = std::max(nsam + lastsam - kFrameSamples, 0);
            nframes = frames_for(tsam);
            nbytes = kFrameBytes * nframes;
            ptr = decode(rdram, ctx, ptr, tsam, nbytes, op, f.u32(ALLoadFilter::first) | A_LOOP, f.at);
            ptr = a_dmemmove(rdram, ptr, op + 2 * static_cast<uint32_t>(lastsam), bend, 2 * static_cast<uint32_t>(nsam));
        }
        f.set_s32(ALLoadFilter::lastsam, (n + lastsam) & 15);
        f.set_s32(ALLoadFilter::sample, sample + n);
        f.set(ALLoadFilter::memin, memin + static_cast<uint32_t>(nbytes));
        qv::return_u32(ctx, ptr);
        return;
    }

    nsam = kFrameSamples * nframes;
    const uint32_t memin = f.u32(ALLoadFilter::memin);
    const uint32_t data_end =
        qv::read_u32(rdram, table + ALWaveTable::base) + qv::read_u32(rdram, table + ALWaveTable::len);
    const int32_t overflow = std::max(static_cast<int32_t>(memin + static_cast<uint32_t>(nbytes) - data_end), 0);
    const int32_t nover = std::min(overflow / kFrameBytes * kFrameSamples, nsam + nleft);
    const bool decoded = nover - (nover & 15) < n;
    if (decoded) {
        ptr = decode(rdram, ctx, ptr, nsam - nover, nbytes - overflow, qv::read_u16(rdram, outp),
                     f.u32(ALLoadFilter::first), f.at);
        skip_used(rdram, outp, lastsam);
        f.set_s32(ALLoadFilter::lastsam, (n + lastsam) & 15);
        f.set_s32(ALLoadFilter::sample, sample + n);
    } else {
        f.set_s32(ALLoadFilter::lastsam, 0);
    }
    f.set(ALLoadFilter::memin, memin + static_cast<uint32_t>(nbytes));
    if (nover != 0) {
        f.set_s32(ALLoadFilter::lastsam, 0);
        const uint32_t z = decoded ? 2 * static_cast<uint32_t>(nleft + nsam - nover) : 0;
        ptr = a_clearbuff(rdram, ptr, qv::read_u16(rdram, outp) + z, 2 * static_cast<uint32_t>(nover));
    }
    qv::return_u32(ctx, ptr);
}

// (loader, address of the 16-bit DMEM output position, samples, offset, command pointer).
QV_GUEST_FUNCTION(0x802E0774, alRaw16Pull) {
    const Loader f{rdram, ctx->u32(qv::reg::a0)};
    const uint32_t outp = ctx->u32(qv::reg::a1);
    int32_t n = ctx->s32(qv::reg::a2);
    uint32_t ptr = qv::guest_arg_u32(rdram, ctx, 4);
    if (n == 0) {
        qv::return_u32(ctx, ptr);
        return;
    }
    const uint32_t table = f.u32(ALLoadFilter::table);
    if (table == 0) {
        qv::return_u32(ctx, silence(rdram, outp, n, ptr));
        return;
    }
    const uint32_t base = qv::read_u32(rdram, table + ALWaveTable::base);
    const uint32_t loop_start = f.u32(ALLoadFilter::loopStart);
    const uint32_t loop_end = f.u32(ALLoadFilter::loopEnd);
    const int32_t sample = f.s32(ALLoadFilter::sample);
    const bool looped =
        loop_end < static_cast<uint32_t>(qv::add32(sample, n)) && f.u32(ALLoadFilter::loopCount) != 0;

    // Loads nbytes from memin to DMEM `at` and returns the misalignment in RAM.
    auto load = [&](uint32_t at, int32_t nbytes) {
        const uint32_t a = f.dma(ctx, f.u32(ALLoadFilter::memin), nbytes);
        const uint32_t dram_align = a & 7;
        const int32_t m = nbytes + static_cast<int32_t>(dram_align);
        ptr = a_setbuff(rdram, ptr, 0, at, 0, static_cast<uint32_t>(m + 8 - (m & 7)));
        ptr = a_loadbuff(rdram, ptr, a - dram_align);
        return dram_align;
    };

    if (looped) {
        int32_t nsam = qv::sub32(static_cast<int32_t>(loop_end), sample);
        const uint32_t dram_align = nsam > 0 ? load(qv::read_u16(rdram, outp), 2 * nsam) : 0;
        qv::write_u16(rdram, outp, static_cast<uint16_t>(qv::read_u16(rdram, outp) + dram_align));
        f.set(ALLoadFilter::memin, base + 2 * loop_start);
        int32_t position = static_cast<int32_t>(loop_start);
        uint32_t op = qv::read_u16(rdram, outp);
        while (n > nsam) {
            op += 2 * static_cast<uint32_t>(nsam);
            n -= nsam;
            f.count_loop();
            nsam = static_cast<int32_t>(std::min(static_cast<uint32_t>(n), loop_end - loop_start));
            const uint32_t dmem_align = (op & 7) != 0 ? 8 - (op & 7) : 0;
            const uint32_t align = load(op + dmem_align, 2 * nsam);
            if (align != 0 || dmem_align != 0) {
                ptr = a_dmemmove(rdram, ptr, op + align + dmem_align, op, 2 * static_cast<uint32_t>(nsam));
            }
        }
        position += n;
        f.set_s32(ALLoadFilter::sample, position);
        f.set(ALLoadFilter::memin, f.u32(ALLoadFilter::memin) + 2 * static_cast<uint32_t>(n));
        qv::return_u32(ctx, ptr);
        return;
    }

    const int32_t nbytes = 2 * n;
    const uint32_t memin = f.u32(ALLoadFilter::memin);
    const uint32_t data_end = base + qv::read_u32(rdram, table + ALWaveTable::len);
    const int32_t overflow =
        std::clamp(static_cast<int32_t>(memin + static_cast<uint32_t>(nbytes) - data_end), 0, nbytes);
    if (overflow < nbytes) {
        uint32_t dram_align = 0;
        if (n > 0) dram_align = load(qv::read_u16(rdram, outp), nbytes - overflow);
        qv::write_u16(rdram, outp, static_cast<uint16_t>(qv::read_u16(rdram, outp) + dram_align));
        f.set_s32(ALLoadFilter::sample, sample + n);
    }
    f.set(ALLoadFilter::memin, memin + static_cast<uint32_t>(nbytes));
    if (overflow != 0) {
        const uint32_t z = static_cast<uint32_t>(std::max(2 * n - overflow, 0));
        ptr = a_clearbuff(rdram, ptr, qv::read_u16(rdram, outp) + z, static_cast<uint32_t>(overflow));
    }
    qv::return_u32(ctx, ptr);
}
