// The front end's three resource packs (a model with its display list and
// data table, stored compressed in the ROM) and the set-ups of the two screens
// that show them: the award screen loads pack 0, the intro screens pack 1 or 2
// with their two images.
#include <iterator>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

struct RomBlock {
    uint32_t rom;
    uint32_t stored_length;
};

constexpr RomBlock kResourcePacks[] = {{0x006E8980, 0x1ED0}, {0x006EA850, 0x340}, {0x006EAB90, 0x1930}};
constexpr RomBlock kIntroLogoBlock{0x0048F5A0, 0x3D0};
constexpr RomBlock kIntroMarkBlock{0x0048F970, 0x100};

// Offsets of a loaded pack's header words (offsets from the pack's start).
constexpr uint32_t kPackTableOffset = 0x14;
constexpr uint32_t kPackListOffset = 0x1C;
constexpr uint32_t kPackListEndOffset = 0x20;

// The ROM loader's arguments for a deflate block; the pack holds two streams.
constexpr uint32_t kCompressed = 12;
constexpr uint32_t kTwoStreams = 10;
constexpr uint32_t kDeflate = 1;

constexpr uint32_t kLoaderFrame = 0x20;  // outgoing arguments up to sp + 0x14, the length word above
constexpr uint32_t kLengthWord = 0x18;

constexpr uint16_t kIntroSpinOfPack2 = 90;
constexpr float kIntroSpinSpeed = 3.0f;

// Loads one deflate block of the intro to the heap top; returns its address.
uint32_t load_intro_block(uint8_t* rdram, GuestCpuContext* ctx, uint32_t length_word, RomBlock block,
                          const char* allocation) {
    const uint32_t address = gHeapTop.get(rdram);
    qv::write_u32(rdram, length_word, block.stored_length);
    qv::call_guest(rdram, ctx, func_8028B4C4, block.rom, address, length_word, kCompressed, 0u, kDeflate);
    frontend_heap::take(rdram, qv::read_u32(rdram, length_word), allocation, frontend_heap::kFrontEndSegment);
    return address;
}

}  // namespace

// Loads resource pack a0 (low byte: 0, 1 or 2) to the heap top and points its
// display list's textures at their loaded images.
QV_GUEST_FUNCTION(0x801F4E70, func_801F4E70) {
    const uint8_t pack = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    qv::GuestStackFrame frame(rdram, ctx, kLoaderFrame);
    qv::call_guest(rdram, ctx, func_802A0700);
    if (pack >= std::size(kResourcePacks)) qv::fatal_event("resource_pack_number", pack);
    gPackRomAddress.set(rdram, kResourcePacks[pack].rom);
    gPackLength.set(rdram, kResourcePacks[pack].stored_length);
    const uint32_t base = gHeapTop.get(rdram);
    qv::call_guest(rdram, ctx, func_8028B4C4, gPackRomAddress.get(rdram), base, gPackLength.address, kCompressed,
                   kTwoStreams, kDeflate);
    frontend_heap::take(rdram, gPackLength.get(rdram), "resource pack", frontend_heap::kFrontEndSegment);
    const uint32_t list = base + qv::read_u32(rdram, base + kPackListOffset);
    gPackDisplayList.set(rdram, list);
    gPackTable.set(rdram, base + qv::read_u32(rdram, base + kPackTableOffset));
    qv::call_guest(rdram, ctx, func_802A08B4, list, base + qv::read_u32(rdram, base + kPackListEndOffset));
}

// The award screen's set-up: pack 0, the screen's state cleared, and the
// current slot's award count as the award to show.
QV_GUEST_FUNCTION(0x801ED790, func_801ED790) {
    qv::call_guest(rdram, ctx, func_801F4E70, 0u);
    gAwardMotion.set(rdram, 0);
    gAwardTextState.set(rdram, 0);
    gAwardSpin.set(rdram, 0.0f);
    gAwardSize.set(rdram, 0.0f);
    gAwardTitleAlpha.set(rdram, 0);
    gAwardNameAlpha.set(rdram, 0);
    gAwardIndex.set(rdram, qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kRank));
}

// The intro screen's set-up for pack a0 (1 or 2): the pack, the logo and the
// mark image, and the screen's state.
QV_GUEST_FUNCTION(0x801EF380, func_801EF380) {
    const uint32_t pack = ctx->u32(qv::reg::a0);
    qv::GuestStackFrame frame(rdram, ctx, kLoaderFrame);
    qv::call_guest(rdram, ctx, func_801F4E70, pack);
    gIntroSpin.set(rdram, pack == 2 ? kIntroSpinOfPack2 : 0);
    const uint32_t length_word = frame.at(kLengthWord);
    gIntroLogoImage.set(rdram, load_intro_block(rdram, ctx, length_word, kIntroLogoBlock, "intro logo"));
    gIntroMarkImage.set(rdram, load_intro_block(rdram, ctx, length_word, kIntroMarkBlock, "intro mark"));
    gIntroPack.set(rdram, static_cast<uint16_t>(pack));
    gIntroZoom.set(rdram, 0.0f);
    gIntroSpinSpeed.set(rdram, kIntroSpinSpeed);
}
