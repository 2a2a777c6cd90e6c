// The text printer's 80 glyph images (32x32 texels of 4-bit intensity-alpha,
// 512 bytes each), loaded from ROM assets by key. A slot handed out is held
// for three passes of the game loop, which ages every slot once per pass.
// Slot order decides every search.
#include "core/guest/guest_toolkit.h"
#include "translated/game/debug_check.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kSlots = 80;
constexpr uint32_t kImageBytes = 512;
constexpr uint8_t kHeldAge = 3;
// The debug report of a cache with no slot free (texts of the game's data).
constexpr uint32_t kFullFormat = 0x80308EE0, kFullFile = 0x80308F0C, kFullText = 0x80308F14, kFullLine = 81;

uint32_t image(uint32_t slot) { return gGlyphCacheImages.at(kImageBytes * slot); }
uint16_t key_of(const uint8_t* rdram, uint32_t slot) { return qv::read_u16(rdram, gGlyphCacheKeys.at(slot)); }
uint8_t age_of(const uint8_t* rdram, uint32_t slot) { return qv::read_u8(rdram, gGlyphCacheAges.at(slot)); }

// The first slot whose key or age passes the test, or kSlots.
template <class Test>
uint32_t first_slot(Test test) {
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        if (test(slot)) return slot;
    }
    return kSlots;
}

}  // namespace

// Empties every slot (the printer's set-up at a mode switch).
QV_GUEST_FUNCTION(0x8025B070, func_8025B070) {
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        qv::write_u8(rdram, gGlyphCacheAges.at(slot), 0);
        qv::write_u16(rdram, gGlyphCacheKeys.at(slot), 0);
    }
}

// a0 = key (low 16 bits): v0 = the address of the slot image holding it,
// loading it into the first never-filled slot, else the first expired one.
// With every slot held, the report is printed and slot 0's image comes back
// as it is, so that the glyph draws something from inside the cache.
QV_GUEST_FUNCTION(0x8025B0B8, func_8025B0B8) {
    const uint16_t key = static_cast<uint16_t>(ctx->u32(qv::reg::a0));
    uint32_t slot = first_slot([&](uint32_t s) { return key_of(rdram, s) == key; });
    if (slot == kSlots) {
        slot = first_slot([&](uint32_t s) { return key_of(rdram, s) == 0; });
        if (slot == kSlots) slot = first_slot([&](uint32_t s) { return age_of(rdram, s) == 0; });
        if (slot == kSlots) {
            debug_check(rdram, ctx, kFullFormat, kFullFile, kFullText, kFullLine);
            qv::return_u32(ctx, image(0));
            return;
        }
        qv::call_guest(rdram, ctx, func_802A1040, static_cast<uint32_t>(key), image(slot), 0u);
        qv::write_u16(rdram, gGlyphCacheKeys.at(slot), key);
    }
    qv::write_u8(rdram, gGlyphCacheAges.at(slot), kHeldAge);
    qv::return_u32(ctx, image(slot));
}

// One pass of the game loop: every held slot ages by one.
QV_GUEST_FUNCTION(0x8025B2B8, func_8025B2B8) {
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        const uint8_t age = age_of(rdram, slot);
        if (age != 0) qv::write_u8(rdram, gGlyphCacheAges.at(slot), static_cast<uint8_t>(age - 1));
    }
}
