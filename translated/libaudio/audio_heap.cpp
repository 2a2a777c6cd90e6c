// The audio heap: a bump allocator over one block, from which every audio
// record is carved once at start-up. It never frees.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/libaudio/audio_records.h"

using qv::al::ALHeap;

namespace {

// The scheduler's graphics task table lies inside the game's audio heap block
// (0x80370C80, 0x2A280 bytes) and is rewritten every frame: a block that would
// overlap it starts after it instead, so no audio record (a DMA buffer above
// all, which the sample DMA fills) shares its bytes.
constexpr uint32_t kReservedStart = GfxTask::kTable;
constexpr uint32_t kReservedEnd = GfxTask::kTable + GfxTask::kKinds * 2 * GfxTask::kSize;

}  // namespace

QV_GUEST_FUNCTION(0x802D8320, alHeapInit) {
    const uint32_t heap = ctx->u32(qv::reg::a0);
    uint32_t base = ctx->u32(qv::reg::a1);
    const int32_t len = ctx->s32(qv::reg::a2);

    // An unaligned base is raised to the next multiple of 16; the length stays as given.
    const uint32_t misalignment = base % ALHeap::kAlignment;
    if (misalignment != 0) base += ALHeap::kAlignment - misalignment;
    qv::write_u32(rdram, heap + ALHeap::base, base);
    qv::write_u32(rdram, heap + ALHeap::cur, base);
    qv::write_s32(rdram, heap + ALHeap::len, len);
    qv::write_s32(rdram, heap + ALHeap::count, 0);
}

// (file, line, heap, count, size): the first two words are ignored.
QV_GUEST_FUNCTION(0x802D6B10, alHeapDBAlloc) {
    const uint32_t heap = ctx->u32(qv::reg::a2);
    const int32_t count = ctx->s32(qv::reg::a3);
    const int32_t size = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4));

    // The request, its rounding to 16 and the end of the block are formed in
    // 64 bits: a product or sum that would wrap in 32 bits is a request that
    // does not fit, not a small block.
    const int64_t requested = static_cast<int64_t>(count) * size;
    const uint32_t base = qv::read_u32(rdram, heap + ALHeap::base);
    const uint32_t cur = qv::read_u32(rdram, heap + ALHeap::cur);
    const int64_t limit = static_cast<int64_t>(base) + qv::read_s32(rdram, heap + ALHeap::len);
    const int64_t n = (requested + (ALHeap::kAlignment - 1)) & ~static_cast<int64_t>(ALHeap::kAlignment - 1);
    int64_t start = cur;
    if (n > 0 && start < kReservedEnd && start + n > kReservedStart) {
        start = (static_cast<int64_t>(kReservedEnd) + (ALHeap::kAlignment - 1)) &
                ~static_cast<int64_t>(ALHeap::kAlignment - 1);
    }
    if (requested < 0 || start + n > limit) {
        qv::return_u32(ctx, 0);
        return;
    }
    qv::write_u32(rdram, heap + ALHeap::cur, static_cast<uint32_t>(start + n));
    qv::return_u32(ctx, static_cast<uint32_t>(start));
}
