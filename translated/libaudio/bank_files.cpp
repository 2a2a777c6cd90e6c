// Instrument bank files and the sequence directory, patched in place after
// loading: file-relative offsets become guest addresses, sample offsets ROM
// addresses. A record shared by several owners is patched once, by its flags
// byte. Counts and offsets are trusted.
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

using qv::al::ALBank;
using qv::al::ALBankFile;
using qv::al::ALInstrument;
using qv::al::ALSeqFile;
using qv::al::ALSound;
using qv::al::ALWaveTable;

namespace {

// Adds `base` to the pointer word at `address` and returns the new value.
uint32_t relocate(uint8_t* rdram, uint32_t address, uint32_t base) {
    const uint32_t value = qv::read_u32(rdram, address) + base;
    qv::write_u32(rdram, address, value);
    return value;
}

// Claims a record for patching: false when its flags byte says it is done.
bool claim(uint8_t* rdram, uint32_t flags_address) {
    if (qv::read_u8(rdram, flags_address) != 0) return false;
    qv::write_u8(rdram, flags_address, 1);
    return true;
}

void patch_wavetable(uint8_t* rdram, uint32_t wavetable, uint32_t file, uint32_t table) {
    if (!claim(rdram, wavetable + ALWaveTable::flags)) return;
    relocate(rdram, wavetable + ALWaveTable::base, table);
    const uint8_t type = qv::read_u8(rdram, wavetable + ALWaveTable::type);
    if (type == ALWaveTable::kADPCM) {
        relocate(rdram, wavetable + ALWaveTable::book, file);
        if (qv::read_u32(rdram, wavetable + ALWaveTable::loop) != 0)
            relocate(rdram, wavetable + ALWaveTable::loop, file);
    } else if (type == ALWaveTable::kRaw16) {
        if (qv::read_u32(rdram, wavetable + ALWaveTable::loop) != 0)
            relocate(rdram, wavetable + ALWaveTable::loop, file);
    }
}

void patch_sound(uint8_t* rdram, uint32_t sound, uint32_t file, uint32_t table) {
    if (!claim(rdram, sound + ALSound::flags)) return;
    relocate(rdram, sound + ALSound::envelope, file);
    relocate(rdram, sound + ALSound::keyMap, file);
    const uint32_t wavetable = relocate(rdram, sound + ALSound::wavetable, file);
    patch_wavetable(rdram, wavetable, file, table);
}

}  // namespace

// (instrument, file, unused, sample table).
QV_GUEST_FUNCTION(0x802D8370, _bnkfPatchInst) {
    const uint32_t instrument = ctx->u32(qv::reg::a0);
    const uint32_t file = ctx->u32(qv::reg::a1);
    const uint32_t table = ctx->u32(qv::reg::a3);

    if (!claim(rdram, instrument + ALInstrument::flags)) return;
    for (int32_t k = 0; k < qv::read_s16(rdram, instrument + ALInstrument::soundCount); ++k) {
        const uint32_t entry = instrument + ALInstrument::soundArray + 4 * static_cast<uint32_t>(k);
        patch_sound(rdram, relocate(rdram, entry, file), file, table);
    }
}

// (bank file, sample table): a file of another revision is left as loaded.
// Bank and instrument entries are tested after the file address is added,
// the percussion entry before.
QV_GUEST_FUNCTION(0x802D8464, alBnkfNew) {
    const uint32_t file = ctx->u32(qv::reg::a0);
    const uint32_t table = ctx->u32(qv::reg::a1);

    if (qv::read_s16(rdram, file + ALBankFile::revision) != ALBankFile::kRevision) return;
    for (int32_t i = 0; i < qv::read_s16(rdram, file + ALBankFile::bankCount); ++i) {
        const uint32_t bank = relocate(rdram, file + ALBankFile::bankArray + 4 * static_cast<uint32_t>(i), file);
        if (bank == 0 || !claim(rdram, bank + ALBank::flags)) continue;
        if (qv::read_u32(rdram, bank + ALBank::percussion) != 0) {
            const uint32_t percussion = relocate(rdram, bank + ALBank::percussion, file);
            qv::call_guest(rdram, ctx, _bnkfPatchInst, percussion, file, 0u, table);
        }
        for (int32_t j = 0; j < qv::read_s16(rdram, bank + ALBank::instCount); ++j) {
            const uint32_t instrument = relocate(rdram, bank + ALBank::instArray + 4 * static_cast<uint32_t>(j), file);
            if (instrument != 0) qv::call_guest(rdram, ctx, _bnkfPatchInst, instrument, file, 0u, table);
        }
    }
}

// (sequence directory, base): every sequence offset becomes base + offset.
QV_GUEST_FUNCTION(0x802D8568, alSeqFileNew) {
    const uint32_t directory = ctx->u32(qv::reg::a0);
    const uint32_t base = ctx->u32(qv::reg::a1);
    for (int32_t i = 0; i < qv::read_s16(rdram, directory + ALSeqFile::seqCount); ++i) {
        const uint32_t entry = directory + ALSeqFile::seqArray + ALSeqFile::kEntrySize * static_cast<uint32_t>(i);
        relocate(rdram, entry + ALSeqFile::kEntryOffset, base);
    }
}
