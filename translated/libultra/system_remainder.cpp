// The pieces of the system library that stayed guest code: the task yield
// test, bcopy, the task address translation, the raw cartridge DMA, the PI
// command-queue accessor and the serial debug link to a development host.
//
// The raw DMA and the debug link address hardware registers (PI registers at
// 0xA4600000, the link's port at 0xC0000000) that lie outside guest RAM.
// Nothing in the program calls them; their accesses go through the
// bounds-checked guest memory routines, so reaching one ends the program with
// "guest_bounds" at the register's address and never touches host memory.
#include "core/guest/guest_toolkit.h"
#include "core/guest/os_records.h"

QV_GUEST_DECLARE(0x802E2330, __osSpGetStatus);
QV_GUEST_DECLARE(0x802D4E20, osVirtualToPhysical);
QV_GUEST_DECLARE(0x802E51F0, __osGetCause);

namespace {

// OSTask.
namespace os_task = qv::os_task;
constexpr uint32_t kTaskFlagYielded = 0x1;
constexpr uint32_t kTaskFlagDpWait = 0x2;
// The pointer words: microcode, microcode data, DRAM stack, output buffer,
// output-buffer size, data, yield data.
constexpr uint32_t kTaskPointerWords[] = {os_task::kUcode,           os_task::kUcodeData,        os_task::kDramStack,
                                          os_task::kOutputBuffer,    os_task::kOutputBufferSize, os_task::kDataPointer,
                                          os_task::kYieldDataPointer};

// Signal-processor status bits.
constexpr uint32_t kSpStatusSignal0 = 0x080;  // yield requested
constexpr uint32_t kSpStatusSignal1 = 0x100;  // yielded

constexpr uint32_t kTranslatedTask = 0x803FF200;  // _VirtualToPhysicalTask's static task

// PI registers and the boot word of the ROM base.
constexpr uint32_t kPiDramAddress = 0xA4600000;
constexpr uint32_t kPiCartAddress = 0xA4600004;
constexpr uint32_t kPiReadLength = 0xA4600008;
constexpr uint32_t kPiWriteLength = 0xA460000C;
constexpr uint32_t kPiStatus = 0xA4600010;
constexpr uint32_t kPiStatusBusy = 0x3;  // DMA busy, I/O busy
constexpr qv::GuestVar<uint32_t> gRomBase{0x80000308};

// The PI manager record: active word and command-queue pointer.
constexpr qv::GuestVar<uint32_t> gPiManagerActive{0x803065A0};
constexpr qv::GuestVar<uint32_t> gPiManagerCmdQueue{0x803065A8};

// The debug link.
constexpr uint32_t kLinkDataPort = 0xC0000000;
constexpr uint32_t kLinkAcknowledge = 0xC000000C;
constexpr uint32_t kCauseLinkReady = 0x2000;
constexpr uint32_t kPacketTag = 0x80;  // binary 10 in the top bits of the first byte
constexpr uint32_t kPacketPayload = 3;
constexpr qv::GuestVar<uint32_t> gLinkReceiveState{0x80307B30};  // 0 idle, 1 collecting a command
constexpr qv::GuestVar<uint32_t> gLinkReceiveIndex{0x80307B34};
constexpr qv::GuestVar<int32_t> gLinkReceiveExpected{0x80307B38};
constexpr qv::GuestVar<uint32_t> gLinkReady{0x80307B44};
constexpr uint32_t kLinkReceiveBuffer = 0x803FF350;  // command byte, then address and length
constexpr uint32_t kLinkCommandLength = 9;
constexpr uint8_t kLinkCommandSendRange = 1;
constexpr uint8_t kLinkCommandSendBlock = 2;
constexpr uint32_t kLinkBlock = 0x803FF470;
constexpr uint32_t kLinkBlockSize = 400;

// Waits until the processor's cause register shows the link ready.
void wait_for_link(uint8_t* rdram, GuestCpuContext* ctx) {
    do {
        qv::call_guest(rdram, ctx, __osGetCause);
    } while ((qv::result_u32(ctx) & kCauseLinkReady) == 0);
}

}  // namespace

// a0 OSTask; returns 1 when the signal processor reports the task yielded.
QV_GUEST_FUNCTION(0x802DAC80, osSpTaskYielded) {
    uint32_t task = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, __osSpGetStatus);
    uint32_t status = qv::result_u32(ctx);
    uint32_t yielded = (status & kSpStatusSignal1) != 0 ? kTaskFlagYielded : 0;
    if ((status & kSpStatusSignal0) != 0) {
        uint32_t flags = qv::read_u32(rdram, task + os_task::kFlags);
        qv::write_u32(rdram, task + os_task::kFlags, (flags | yielded) & ~kTaskFlagDpWait);
    }
    qv::return_u32(ctx, yielded);
}

// a0 source, a1 destination, a2 length: a memory move (overlapping ranges keep
// the source's bytes); returns the destination.
QV_GUEST_FUNCTION(0x802E2340, bcopy) {
    uint32_t source = ctx->u32(qv::reg::a0);
    uint32_t destination = ctx->u32(qv::reg::a1);
    uint32_t length = ctx->u32(qv::reg::a2);
    if (length != 0 && source != destination) {
        if (destination > source && destination - source < length) {
            for (uint32_t i = length; i-- > 0;) {
                qv::write_u8(rdram, destination + i, qv::read_u8(rdram, source + i));
            }
        } else {
            for (uint32_t i = 0; i < length; ++i) {
                qv::write_u8(rdram, destination + i, qv::read_u8(rdram, source + i));
            }
        }
    }
    qv::return_u32(ctx, destination);
}

// a0 OSTask; copies it to the static task with its pointers made physical.
QV_GUEST_FUNCTION(0x802DAD00, _VirtualToPhysicalTask) {
    uint32_t task = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, bcopy, task, kTranslatedTask, os_task::kSize);
    for (uint32_t offset : kTaskPointerWords) {
        uint32_t pointer = qv::read_u32(rdram, kTranslatedTask + offset);
        if (pointer == 0) continue;
        qv::call_guest(rdram, ctx, osVirtualToPhysical, pointer);
        qv::write_u32(rdram, kTranslatedTask + offset, qv::result_u32(ctx));
    }
    qv::return_u32(ctx, kTranslatedTask);
}

// a0 direction (0 read, 1 write), a1 cartridge address, a2 RAM address, a3 length.
QV_GUEST_FUNCTION(0x802DC490, __osPiRawStartDma) {
    uint32_t direction = ctx->u32(qv::reg::a0);
    uint32_t cart_address = ctx->u32(qv::reg::a1);
    uint32_t ram_address = ctx->u32(qv::reg::a2);
    uint32_t length = ctx->u32(qv::reg::a3);
    while ((qv::read_u32(rdram, kPiStatus) & kPiStatusBusy) != 0) {}
    qv::call_guest(rdram, ctx, osVirtualToPhysical, ram_address);
    qv::write_u32(rdram, kPiDramAddress, qv::result_u32(ctx));
    qv::write_u32(rdram, kPiCartAddress, (gRomBase.get(rdram) | cart_address) & 0x1FFFFFFF);
    if (direction == 0) {
        qv::write_u32(rdram, kPiWriteLength, length - 1);
    } else if (direction == 1) {
        qv::write_u32(rdram, kPiReadLength, length - 1);
    } else {
        qv::return_s32(ctx, -1);
        return;
    }
    qv::return_s32(ctx, 0);
}

QV_GUEST_FUNCTION(0x802E22F0, osPiGetCmdQueue) {
    qv::return_u32(ctx, gPiManagerActive.get(rdram) != 0 ? gPiManagerCmdQueue.get(rdram) : 0);
}

// a0 word, a1 address: the word's four bytes, most significant first.
QV_GUEST_FUNCTION(0x802E2900, func_802E2900) {
    uint32_t word = ctx->u32(qv::reg::a0);
    uint32_t address = ctx->u32(qv::reg::a1);
    for (uint32_t i = 0; i < 4; ++i) qv::write_u8(rdram, address + i, static_cast<uint8_t>(word >> (24 - 8 * i)));
}

// a0 address: the four bytes there as a big-endian word (any alignment).
QV_GUEST_FUNCTION(0x802E2930, func_802E2930) {
    uint32_t address = ctx->u32(qv::reg::a0);
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; ++i) word = (word << 8) | qv::read_u8(rdram, address + i);
    qv::return_u32(ctx, word);
}

// a0 buffer, a1 count (1-3): sends one packet on the debug link.
QV_GUEST_FUNCTION(0x802E2988, func_802E2988) {
    uint32_t buffer = ctx->u32(qv::reg::a0);
    uint32_t count = ctx->u32(qv::reg::a1);
    uint32_t packet = (kPacketTag | (count & 3)) << 24;
    for (uint32_t i = 0; i < count && i < kPacketPayload; ++i) {
        packet |= static_cast<uint32_t>(qv::read_u8(rdram, buffer + i)) << (16 - 8 * i);
    }
    qv::write_u32(rdram, kLinkDataPort, packet);
    wait_for_link(rdram, ctx);
    qv::write_u32(rdram, kLinkAcknowledge, 0);
}

// a0 buffer, a1 length: sends it in packets of three bytes and one last shorter packet.
QV_GUEST_FUNCTION(0x802E2A48, func_802E2A48) {
    uint32_t buffer = ctx->u32(qv::reg::a0);
    uint32_t length = ctx->u32(qv::reg::a1);
    if (gLinkReady.get(rdram) == 0) {
        wait_for_link(rdram, ctx);
        qv::write_u32(rdram, kLinkAcknowledge, 0);
        gLinkReady.set(rdram, 1);
    }
    uint32_t rest = length % kPacketPayload;
    uint32_t whole = length - rest;
    for (uint32_t sent = 0; sent < whole; sent += kPacketPayload) {
        qv::call_guest(rdram, ctx, func_802E2988, buffer + sent, kPacketPayload);
    }
    if (rest != 0) qv::call_guest(rdram, ctx, func_802E2988, buffer + whole, rest);
}

// Sends the memory range named in the received command (address at +1, length at +5).
QV_GUEST_FUNCTION(0x802E2B20, func_802E2B20) {
    qv::call_guest(rdram, ctx, func_802E2930, kLinkReceiveBuffer + 1);
    uint32_t address = qv::result_u32(ctx);
    qv::call_guest(rdram, ctx, func_802E2930, kLinkReceiveBuffer + 5);
    uint32_t length = qv::result_u32(ctx);
    qv::call_guest(rdram, ctx, func_802E2A48, address, length);
}

QV_GUEST_FUNCTION(0x802E2B6C, func_802E2B6C) { qv::call_guest(rdram, ctx, func_802E2A48, kLinkBlock, kLinkBlockSize); }

// a0 a received packet word: collects a command and answers it.
QV_GUEST_FUNCTION(0x802E2B98, func_802E2B98) {
    uint32_t packet = ctx->u32(qv::reg::a0);
    uint32_t count = (packet >> 24) & 3;
    uint8_t first = static_cast<uint8_t>(packet >> 16);

    if (gLinkReceiveState.get(rdram) == 0) {
        if (first == kLinkCommandSendRange) {
            gLinkReceiveState.set(rdram, 1);
            gLinkReceiveIndex.set(rdram, 0);
            gLinkReceiveExpected.set(rdram, static_cast<int32_t>(kLinkCommandLength));
        } else {
            if (first == kLinkCommandSendBlock) qv::call_guest(rdram, ctx, func_802E2B6C);
            return;
        }
    }

    // Collecting: append the payload and lower the count still expected.
    uint32_t index = gLinkReceiveIndex.get(rdram);
    for (uint32_t i = 0; i < count; ++i) {
        qv::write_u8(rdram, kLinkReceiveBuffer + index++, static_cast<uint8_t>(packet >> (16 - 8 * i)));
    }
    gLinkReceiveIndex.set(rdram, index);
    int32_t expected = gLinkReceiveExpected.get(rdram) - static_cast<int32_t>(count);
    gLinkReceiveExpected.set(rdram, expected);
    if (expected > 0) return;

    if (qv::read_u8(rdram, kLinkReceiveBuffer) == kLinkCommandSendRange) qv::call_guest(rdram, ctx, func_802E2B20);
    gLinkReceiveState.set(rdram, 0);
    gLinkReceiveIndex.set(rdram, 0);
    gLinkReceiveExpected.set(rdram, 0);
}
