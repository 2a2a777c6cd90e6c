// The game's one ROM loader: it copies a range of the cartridge into guest
// memory by DMA in 16 KiB pieces and, for compressed data, first into the
// staging buffer from which one or two compressed members are decoded to the
// destination. Beside it its first user, the front-end segment load, which
// brings the front end in once and starts the save thread.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

constexpr uint32_t gRomStaging = kHeapLimit;    // where the front-end area ends
constexpr uint32_t kStagingEnd = kCodeSegment;  // the staging buffer's room ends at the code segment
constexpr uint32_t gDecodeWork = kHeapBase;     // the decoders' work area
constexpr uint32_t kPiece = 0x4000;
constexpr uint32_t kDmaRead = 0;

constexpr uint8_t kMethodGzip = 1;
constexpr uint8_t kMethodBlocks = 2;

// The front-end segment: its compressed range in the ROM (code-segment data) and its area.
constexpr qv::GuestVar<uint32_t> gFrontEndRomStart{0x802FDB30};
constexpr qv::GuestVar<uint32_t> gFrontEndRomEnd{0x802FDB34};
constexpr uint32_t kFrontEnd = 0x801E7000;
constexpr uint32_t kFrontEndSize = gRomStaging - kFrontEnd;
static_assert(kFrontEndSize == 0x37D00);

// The loader's frame: outgoing arguments (seven, three on the stack), then
// the decoders' source and destination pointers.
constexpr uint32_t kLoadFrameSize = 0x28;
constexpr uint32_t kSource = 0x20;
constexpr uint32_t kDestination = 0x24;

// The segment load's frame: outgoing arguments (six), then the size word.
constexpr uint32_t kSegmentFrameSize = 0x20;
constexpr uint32_t kSegmentSize = 0x18;

}  // namespace

// a0 = ROM offset, a1 = destination, a2 = address of the size word (in: the
// ROM bytes; out: the decoded bytes when a member is present), a3 = c1,
// stack: c2 and the method. c1 and c2 say which members are present and give
// each one's parameter; method 1 is gzip, 2 the block decoder, any other value
// no decoding.
QV_GUEST_FUNCTION(0x8028B4C4, func_8028B4C4) {
    uint32_t rom = ctx->u32(qv::reg::a0);
    const uint32_t destination = ctx->u32(qv::reg::a1);
    const uint32_t size_word = ctx->u32(qv::reg::a2);
    const uint8_t c1 = static_cast<uint8_t>(ctx->u32(qv::reg::a3));
    const uint8_t c2 = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const uint8_t method = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 5));
    qv::GuestStackFrame frame(rdram, ctx, kLoadFrameSize);

    const bool compressed = c1 != 0 || c2 != 0;
    uint32_t target = compressed ? gRomStaging : destination;
    // Compressed data larger than the staging buffer would run into the code segment.
    if (compressed && qv::read_u32(rdram, size_word) > kStagingEnd - gRomStaging) {
        qv::fatal_event("rom_staging_bounds", rom);
    }
    qv::call_guest(rdram, ctx, guest_empty_function, target, qv::read_u32(rdram, size_word));
    for (uint32_t piece = 0; piece < (qv::read_u32(rdram, size_word) >> 14); ++piece) {
        qv::call_guest(rdram, ctx, osPiStartDma, gRomSyncIoMessage.address, 0u, kDmaRead, rom, target, kPiece, GameQueues::kRomDma);
        qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kRomDma, 0u, 1u);
        rom += kPiece;
        target += kPiece;
    }
    if (const uint32_t rest = qv::read_u32(rdram, size_word) & (kPiece - 1); rest != 0) {
        qv::call_guest(rdram, ctx, osPiStartDma, gRomSyncIoMessage.address, 0u, kDmaRead, rom, target, rest, GameQueues::kRomDma);
        qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kRomDma, 0u, 1u);
    }

    // Each decoder advances both pointers, so a second member follows the first.
    const uint32_t source = frame.at(kSource);
    const uint32_t decoded = frame.at(kDestination);
    qv::write_u32(rdram, source, gRomStaging);
    qv::write_u32(rdram, decoded, destination);
    if (method == kMethodGzip) {
        if (c1 != 0) qv::call_guest(rdram, ctx, func_8025C230, source, decoded, gDecodeWork);
        if (c2 != 0) qv::call_guest(rdram, ctx, func_8025C230, source, decoded, gDecodeWork);
    } else if (method == kMethodBlocks) {
        if (c1 != 0) qv::call_guest(rdram, ctx, func_802C4070, source, decoded, gDecodeWork, uint32_t{c1});
        if (c2 != 0) qv::call_guest(rdram, ctx, func_802C4070, source, decoded, gDecodeWork, uint32_t{c2});
    }
    if (compressed) qv::write_u32(rdram, size_word, qv::read_u32(rdram, decoded) - destination);
}

// Loads the front-end segment unless it is loaded: both gzip members are
// inflated into the front-end area, the rest of the area (the front end's
// zero-initialised data) is cleared and the save thread is started.
QV_GUEST_FUNCTION(0x8028B3E0, func_8028B3E0) {
    qv::GuestStackFrame frame(rdram, ctx, kSegmentFrameSize);
    const uint32_t size_word = frame.at(kSegmentSize);
    qv::write_u32(rdram, size_word, gFrontEndRomEnd.get(rdram) - gFrontEndRomStart.get(rdram));
    qv::call_guest(rdram, ctx, osViBlack, 1u);
    if (gFrontEndLoaded.get(rdram) != 0) return;
    qv::call_guest(rdram, ctx, guest_empty_function, kFrontEnd, kFrontEndSize);
    qv::call_guest(rdram, ctx, guest_empty_function, kFrontEnd, kFrontEndSize);
    qv::call_guest(rdram, ctx, func_8028B4C4, gFrontEndRomStart.get(rdram), kFrontEnd, size_word, 13u, 10u,
                   uint32_t{kMethodGzip});
    const uint32_t inflated = qv::read_u32(rdram, size_word);
    if (inflated > kFrontEndSize) qv::fatal_event("frontend_bounds", inflated);
    qv::call_guest(rdram, ctx, bzero, kFrontEnd + inflated, kFrontEndSize - inflated);
    gFrontEndLoaded.set(rdram, 1);
    qv::call_guest(rdram, ctx, func_801F57B0);  // start the save thread
    qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030CCA0u);
}
