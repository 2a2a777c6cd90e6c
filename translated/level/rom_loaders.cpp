// The ROM item store's loaders: the one-time copy of the item index, the
// synchronous loads that copy an item by cartridge DMA, wait for it and
// decode it on the level heap, the texture resolver with its map of loaded
// items, the deferred loads whose decoding waits for the end of the frame,
// the deferred-decode queue, the heap alignment and the status read.
//
// These routines take their inputs in registers of their own (t6, s1, fp)
// and change only the registers each one names; their callers rely on that.
// The fixed tables they fill (the 250-entry item map, the frame's 144 I/O
// blocks and decode descriptors) end the program with a fatal event where
// one more entry would overwrite the global that follows them.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::RegisterSet;
namespace reg = qv::reg;

constexpr uint32_t kIoMessageSize = 20;
constexpr uint32_t kFrameLoads = 144;  // I/O blocks and decode descriptors per frame
constexpr uint32_t kItemMapEnd = gLoadedItemMap.address + 8 * 250;
constexpr uint32_t kDecodeQueueEnd = gDecodeQueue.address + DecodeDescriptor::kSize * kFrameLoads;
static_assert(kItemMapEnd == gLoadedItemMapEnd.address, "the map's end word follows its 250th entry");
static_assert(gRomAsyncIoMessages.address + kIoMessageSize * kFrameLoads == gRomIndexLoaded.address);
static_assert(kDecodeQueueEnd == gDecodeQueueWrite.address);

// What a store through a global's address leaves in at: its upper half, plus
// one when the lower half reads as negative.
constexpr uint32_t high_half(uint32_t address) { return (address + 0x8000) & 0xFFFF0000; }

struct IndexEntry {
    uint32_t start;
    uint32_t next_start;
    uint16_t packed_length;
    uint16_t method;

    uint32_t device_address() const { return RomIndexEntry::kStoreBase + start; }
    // The bytes between this item and the next; lengths come from the ROM as they are.
    uint32_t dma_size() const { return next_start - start; }
};

IndexEntry index_entry(const uint8_t* rdram, uint32_t item) {
    const uint32_t entry = gRomIndexBuffer.get(rdram) + item * RomIndexEntry::kSize;
    return {qv::read_u32(rdram, entry + RomIndexEntry::kStart),
            qv::read_u32(rdram, entry + RomIndexEntry::kSize + RomIndexEntry::kStart),
            qv::read_u16(rdram, entry + RomIndexEntry::kPackedLength),
            qv::read_u16(rdram, entry + RomIndexEntry::kMethod)};
}

// Starts one cartridge transfer into `destination`, its completion message
// going to GameQueues::kRomStream, after the cache maintenance for the destination.
void start_transfer(uint8_t* rdram, GuestCpuContext* ctx, uint32_t io_message, uint32_t device, uint32_t destination,
                    uint32_t size) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // the argument homes and the three stack arguments
    qv::call_guest(rdram, ctx, guest_empty_function, destination, size);
    qv::call_guest(rdram, ctx, osPiStartDma, io_message, 0u, 0u, device, destination, size, GameQueues::kRomStream);
}

void wait_for_transfer(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kRomStream, 0u, 1u);
}

// The synchronous load: the item's bytes to gHeapTop, decoded there through
// gLoadDescriptor, gHeapTop advanced by the decoded length (no rounding). The
// resolver keeps the descriptor's colour table as it was.
void load_synchronously(uint8_t* rdram, GuestCpuContext* ctx, uint32_t item, const uint32_t* colour_table) {
    const IndexEntry entry = index_entry(rdram, item);
    const uint32_t destination = gHeapTop.get(rdram);
    const uint32_t descriptor = gLoadDescriptor.address;
    qv::write_u32(rdram, descriptor + DecodeDescriptor::kPackedLength, entry.packed_length);
    qv::write_u32(rdram, descriptor + DecodeDescriptor::kMethod, entry.method);
    qv::write_u32(rdram, descriptor + DecodeDescriptor::kAddress, destination);
    if (colour_table != nullptr) qv::write_u32(rdram, descriptor + DecodeDescriptor::kColourTable, *colour_table);
    start_transfer(rdram, ctx, gRomSyncIoMessage.address, entry.device_address(), destination, entry.dma_size());
    wait_for_transfer(rdram, ctx);
    qv::call_guest(rdram, ctx, func_802A57DC, descriptor);
    gHeapTop.set(rdram, gHeapTop.get(rdram) + qv::result_u32(ctx));
}

// The map entry of an item, 0 when it is not there.
uint32_t find_loaded_item(const uint8_t* rdram, uint32_t item, uint32_t map_end) {
    for (uint32_t entry = gLoadedItemMap.address; entry < map_end; entry += 8) {
        if (qv::read_u32(rdram, entry) == item) return entry;
    }
    return 0;
}

// Appends {item, physical} at the map's end and returns the new end.
uint32_t add_loaded_item(uint8_t* rdram, uint32_t map_end, uint32_t item, uint32_t physical) {
    if (map_end >= kItemMapEnd) qv::fatal_event("rom_item_map_overflow", map_end);
    qv::write_u32(rdram, map_end, item);
    qv::write_u32(rdram, map_end + 4, physical);
    return map_end + 8;
}

// The next deferred load of the frame: its number n, which names its I/O block.
uint32_t take_frame_load(uint8_t* rdram) {
    const uint32_t n = static_cast<uint32_t>(gPendingLoads.get(rdram));
    if (n >= kFrameLoads) qv::fatal_event("rom_queue_overflow", gRomAsyncIoMessages.address + n * kIoMessageSize);
    return n;
}

}  // namespace

// The item index, once per mode: 0x8000 bytes from the heap, read from the
// store's base, and an empty item map.
QV_GUEST_FUNCTION(0x802A0700, func_802A0700) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    if (gRomIndexLoaded.get(rdram) != 0) return;
    const uint32_t buffer = gHeapTop.get(rdram);
    gRomIndexBuffer.set(rdram, buffer);
    gHeapTop.set(rdram, buffer + RomIndexEntry::kIndexSize);
    start_transfer(rdram, ctx, gRomSyncIoMessage.address, RomIndexEntry::kStoreBase, buffer, RomIndexEntry::kIndexSize);
    wait_for_transfer(rdram, ctx);
    gLoadedItemMapEnd.set(rdram, gLoadedItemMap.address);
    gRomIndexLoaded.set(rdram, 1);
}

// The texture resolver over the display list [s0, s1): the second word of each
// set-texture-image command is an item index, replaced by the physical
// address of the item's decoded bytes, the item loaded to the heap on its
// first use. Leaves s2 = the map's end, s3 = the index buffer, s4 = the last
// command looked at, s5 and s6 = the last item and its map entry (0 for a new one).
QV_GUEST_FUNCTION(0x802A08E4, func_802A08E4) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::at, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6}));
    const uint32_t first = ctx->u32(reg::s0);
    const uint32_t end = ctx->u32(reg::s1);
    uint32_t map_end = gLoadedItemMapEnd.get(rdram);
    ctx->set_u32(reg::s2, map_end);
    ctx->set_u32(reg::s3, gRomIndexBuffer.get(rdram));
    for (uint32_t command = first; command < end; command += 8) {
        ctx->set_u32(reg::s4, command);
        if (qv::read_u8(rdram, command) != 0xFD) continue;
        const uint32_t item = qv::read_u32(rdram, command + 4);
        const uint32_t entry = find_loaded_item(rdram, item, map_end);
        ctx->set_u32(reg::s5, item);
        ctx->set_u32(reg::s6, entry);
        if (entry != 0) {
            qv::write_u32(rdram, command + 4, qv::read_u32(rdram, entry + 4));
            continue;
        }
        const uint32_t physical = qv::physical_address(gHeapTop.get(rdram));
        map_end = add_loaded_item(rdram, map_end, item, physical);
        ctx->set_u32(reg::s2, map_end);
        qv::write_u32(rdram, command + 4, physical);
        load_synchronously(rdram, ctx, item, nullptr);
    }
    gLoadedItemMapEnd.set(rdram, map_end);
    ctx->set_u32(reg::at, high_half(gLoadedItemMapEnd.address));
}

// a0 = first command, a1 = end.
QV_GUEST_FUNCTION(0x802A08B4, func_802A08B4) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::at, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6}));
    ctx->set_u32(reg::s0, ctx->u32(reg::a0));
    ctx->set_u32(reg::s1, ctx->u32(reg::a1));
    func_802A08E4(rdram, ctx);
}

// Load item t6 to gHeapTop with the colour table fp, whether it was loaded before or not.
QV_GUEST_FUNCTION(0x802A0B34, func_802A0B34) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t colour_table = ctx->u32(reg::fp);
    load_synchronously(rdram, ctx, ctx->u32(reg::t6), &colour_table);
}

// a0 = item, a1 = colour table; v0 = the caller's own s0, t6 = a0.
QV_GUEST_FUNCTION(0x802A0B00, func_802A0B00) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::t6, reg::v0}));
    ctx->set_u32(reg::t6, ctx->u32(reg::a0));
    ctx->set_u32(reg::fp, ctx->u32(reg::a1));
    func_802A0B34(rdram, ctx);
    ctx->set_u32(reg::v0, ctx->u32(reg::s0));
}

// Find or load item t6 (colour table fp): s0 = the physical address of its
// decoded bytes, read and decoded on its first use only.
QV_GUEST_FUNCTION(0x802A0CFC, func_802A0CFC) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::s0}));
    const uint32_t item = ctx->u32(reg::t6);
    const uint32_t colour_table = ctx->u32(reg::fp);
    const uint32_t map_end = gLoadedItemMapEnd.get(rdram);
    if (const uint32_t entry = find_loaded_item(rdram, item, map_end); entry != 0) {
        ctx->set_u32(reg::s0, qv::read_u32(rdram, entry + 4));
        return;
    }
    const uint32_t physical = qv::physical_address(gHeapTop.get(rdram));
    gLoadedItemMapEnd.set(rdram, add_loaded_item(rdram, map_end, item, physical));
    load_synchronously(rdram, ctx, item, &colour_table);
    ctx->set_u32(reg::s0, physical);
}

// a0 = item, a1 = colour table; v0 = the physical address, t6 = a0.
QV_GUEST_FUNCTION(0x802A0CC8, func_802A0CC8) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::t6, reg::v0}));
    ctx->set_u32(reg::t6, ctx->u32(reg::a0));
    ctx->set_u32(reg::fp, ctx->u32(reg::a1));
    func_802A0CFC(rdram, ctx);
    ctx->set_u32(reg::v0, ctx->u32(reg::s0));
}

// Copy item t6's bytes (its whole DMA size, undecoded) to s1 and wait.
QV_GUEST_FUNCTION(0x802A0F0C, func_802A0F0C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const IndexEntry entry = index_entry(rdram, ctx->u32(reg::t6));
    start_transfer(rdram, ctx, gRomSyncIoMessage.address, entry.device_address(), ctx->u32(reg::s1), entry.dma_size());
    wait_for_transfer(rdram, ctx);
}

// a0 = item, a1 = destination; t6 = a0.
QV_GUEST_FUNCTION(0x802A0EE0, func_802A0EE0) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::t6}));
    ctx->set_u32(reg::t6, ctx->u32(reg::a0));
    ctx->set_u32(reg::s1, ctx->u32(reg::a1));
    func_802A0F0C(rdram, ctx);
}

// Deferred load of item t6 to s1 with the colour table fp: the transfer
// starts now on the frame's next I/O block and the decode is queued for the
// end of the frame.
QV_GUEST_FUNCTION(0x802A1074, func_802A1074) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t n = take_frame_load(rdram);
    gPendingLoads.set(rdram, static_cast<int32_t>(n + 1));
    const IndexEntry entry = index_entry(rdram, ctx->u32(reg::t6));
    const uint32_t destination = ctx->u32(reg::s1);
    start_transfer(rdram, ctx, gRomAsyncIoMessages.at(n * kIoMessageSize), entry.device_address(), destination,
                   entry.dma_size());
    ctx->set_u32(reg::s2, entry.packed_length);
    ctx->set_u32(reg::s3, entry.method);
    func_802A5764(rdram, ctx);
}

// a0 = item, a1 = destination, a2 = colour table; t6 = a0.
QV_GUEST_FUNCTION(0x802A1040, func_802A1040) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::t6}));
    ctx->set_u32(reg::t6, ctx->u32(reg::a0));
    ctx->set_u32(reg::s1, ctx->u32(reg::a1));
    ctx->set_u32(reg::fp, ctx->u32(reg::a2));
    func_802A1074(rdram, ctx);
}

// Deferred raw copy of item t6 to s1: counted among the frame's loads and
// among those that decode nothing.
QV_GUEST_FUNCTION(0x802A11C4, func_802A11C4) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t n = take_frame_load(rdram);
    gPendingRawLoads.set(rdram, gPendingRawLoads.get(rdram) + 1);
    gPendingLoads.set(rdram, static_cast<int32_t>(n + 1));
    const IndexEntry entry = index_entry(rdram, ctx->u32(reg::t6));
    start_transfer(rdram, ctx, gRomAsyncIoMessages.at(n * kIoMessageSize), entry.device_address(), ctx->u32(reg::s1),
                   entry.dma_size());
}

// Empties the deferred-decode queue.
QV_GUEST_FUNCTION(0x802A5720, func_802A5720) {
    gDecodeQueueWrite.set(rdram, gDecodeQueue.address);
    gDecodeQueueRead.set(rdram, gDecodeQueue.address);
}

// Queues the descriptor {s1, s2, s3, fp}.
QV_GUEST_FUNCTION(0x802A5764, func_802A5764) {
    const uint32_t slot = gDecodeQueueWrite.get(rdram);
    if (slot >= kDecodeQueueEnd) qv::fatal_event("rom_queue_overflow", slot);
    qv::write_u32(rdram, slot + DecodeDescriptor::kAddress, ctx->u32(reg::s1));
    qv::write_u32(rdram, slot + DecodeDescriptor::kPackedLength, ctx->u32(reg::s2));
    qv::write_u32(rdram, slot + DecodeDescriptor::kMethod, ctx->u32(reg::s3));
    qv::write_u32(rdram, slot + DecodeDescriptor::kColourTable, ctx->u32(reg::fp));
    gDecodeQueueWrite.set(rdram, slot + DecodeDescriptor::kSize);
}

// a1 = an address: one that is not a multiple of 4 moves on to the next
// multiple of 8; v0 = a1 = the result.
QV_GUEST_FUNCTION(0x802A44E4, func_802A44E4) {
    uint32_t address = ctx->u32(reg::a1);
    if (address % 4 != 0) address = (address & ~7u) + 8;
    ctx->set_u32(reg::a1, address);
    ctx->set_u32(reg::v0, address);
}

// v0 = the guest CPU's status register.
QV_GUEST_FUNCTION(0x802A1320, func_802A1320) { ctx->gpr[reg::v0] = qv::cop0_status_read(ctx); }
