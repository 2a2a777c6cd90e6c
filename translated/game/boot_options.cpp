// The boot option string: the 64 bytes read from the cartridge at boot, split
// into words at spaces; leading words of the form "-x" set the flag words of
// their option to 1. Only the second character of an option counts.
#include <array>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

namespace {

// The walk never reads past the 64 bytes of the block, whether or not they hold a zero byte.
constexpr uint32_t kBlockSize = 64;
// The word list has 32 slots; slot 0 is left for a program name, so 31 words
// fit and later ones are dropped.
constexpr uint32_t kWordSlots = 32;

// A byte of the block; the bytes after it read as the end of the string.
uint8_t block_byte(const uint8_t* rdram, uint32_t block, uint32_t address) {
    return address - block < kBlockSize ? qv::read_u8(rdram, address) : 0;
}

// The flag word of an option character from 'c' to 'v'; 0 for one that has none.
uint32_t option_flag(uint8_t option) {
    switch (option) {
        case 'c':
            return gDebugKeys.address;
        case 'd':
            return gWord_802FA254.address;
        case 'j':
            return gWord_802FA25C.address;
        case 'l':
            return gDebugControlsEnabled.address;
        case 'm':
            return gWord_802FA260.address;
        case 's':
            return gWord_802FA258.address;
        case 'v':
            return gWord_802FA250.address;
        default:
            return 0;
    }
}

}  // namespace

QV_GUEST_FUNCTION(0x80270AE0, func_80270AE0) {
    const uint32_t block = ctx->u32(qv::reg::a0);
    if (block == 0) return;

    // Split: every space becomes a zero byte; each other run of characters is a word.
    std::array<uint32_t, kWordSlots> words{};
    uint32_t count = 1;
    bool in_word = false;
    for (uint32_t address = block; address - block < kBlockSize; ++address) {
        const uint8_t c = qv::read_u8(rdram, address);
        if (c == 0) break;
        if (c == ' ') {
            qv::write_u8(rdram, address, 0);
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            if (count < kWordSlots) words[count++] = address;
        }
    }

    // Options: leading words that begin with '-'; the first other word ends them.
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t word = words[i];
        if (block_byte(rdram, block, word) != '-') break;
        const uint8_t option = block_byte(rdram, block, word + 1);
        if (option == 'C') {
            gWord_802FA26C.set(rdram, 1);
            gDebugKeys.set(rdram, 1);
        } else if (const uint32_t flag = option_flag(option); flag != 0) {
            qv::write_u32(rdram, flag, 1);
        }
    }
}
