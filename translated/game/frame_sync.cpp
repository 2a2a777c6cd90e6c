// The game's side of every graphics task: the microcode tables, the task
// record filled for a display list and sent to the scheduler, and the wait
// for a task's done message on the graphics client's queue.
#include "core/guest/guest_toolkit.h"
#include "core/guest/os_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/scheduler_diagnostic.h"

namespace {

// Microcode code and data addresses per task kind; kinds 1 to 3 share one.
constexpr qv::GuestVar<uint32_t> gUcodeTable{0x8036E660};
constexpr qv::GuestVar<uint32_t> gUcodeDataTable{0x8036E678};
constexpr uint32_t kUcode[GfxTask::kKinds] = {0x80207090, 0x802E53F0, 0x802E53F0, 0x802E53F0};
constexpr uint32_t kUcodeData[GfxTask::kKinds] = {0x80210690, 0x8030E390, 0x8030E390, 0x8030E390};

constexpr uint32_t kUcodeBoot = 0x802E6820;
constexpr uint32_t kUcodeBootSize = 0xD0;
constexpr uint32_t kUcodeSize = 0x1000;
constexpr uint32_t kUcodeDataSize = 0x800;
constexpr uint32_t kDramStack = 0x80367750;
constexpr uint32_t kDramStackSize = 0x400;
constexpr uint32_t kOutputSize = 0xA000;
constexpr uint32_t kYieldBuffer = 0x8036AFB0;
constexpr uint32_t kYieldBufferSize = 0x900;

constexpr uint32_t kFramebuffer = 0x80000400;
constexpr uint32_t kFramebufferSize = 320 * 240 * 2;
constexpr uint32_t kFrameBlock = 0x80315AF8;  // the frame's display-list buffer, written back with the task
constexpr uint32_t kFrameBlockSize = 136344;

// The wait's frame: outgoing arguments, then the received message.
constexpr uint32_t kWaitFrameSize = 0x20;
constexpr uint32_t kFrameSyncMessage = 0x18;

}  // namespace

QV_GUEST_FUNCTION(0x80284DB0, func_80284DB0) {
    for (uint32_t kind = 0; kind < GfxTask::kKinds; ++kind) {
        qv::write_u32(rdram, gUcodeTable.at(kind), kUcode[kind]);
        qv::write_u32(rdram, gUcodeDataTable.at(kind), kUcodeData[kind]);
    }
}

// a0 = display list, a1 = its commands, a2 = kind, a3 = swap, stack: id and
// skip write-back. Fills the task record of (kind, frame index) and sends it
// to the scheduler; its done message is (kind << 16) | id.
QV_GUEST_FUNCTION(0x80284E54, func_80284E54) {
    namespace os_task = qv::os_task;
    const uint32_t list = ctx->u32(qv::reg::a0);
    const uint32_t commands = ctx->u32(qv::reg::a1);
    const uint32_t kind = ctx->u32(qv::reg::a2) & 0xFF;
    const bool swap = (ctx->u32(qv::reg::a3) & 0xFF) != 0;
    const uint32_t id = qv::guest_arg_u32(rdram, ctx, 4) & 0xFFFF;
    const bool skip_write_back = (qv::guest_arg_u32(rdram, ctx, 5) & 0xFF) != 0;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t index = gFrameIndex.get(rdram);
    const uint32_t task = GfxTask::at(kind, index);

    qv::write_u8(rdram, gByte_8036E68C.at(kind), 1);
    const uint32_t console = task + GfxTask::kTask;
    const uint32_t output = gWord_8036E694.get(rdram);
    qv::write_u32(rdram, console + os_task::kType, os_task::kTypeGraphics);
    qv::write_u32(rdram, console + os_task::kFlags, 0);
    qv::write_u32(rdram, console + os_task::kUcodeBoot, kUcodeBoot);
    qv::write_u32(rdram, console + os_task::kUcodeBootSize, kUcodeBootSize);
    qv::write_u32(rdram, console + os_task::kUcode, qv::read_u32(rdram, gUcodeTable.at(kind)));
    qv::write_u32(rdram, console + os_task::kUcodeSize, kUcodeSize);
    qv::write_u32(rdram, console + os_task::kUcodeData, qv::read_u32(rdram, gUcodeDataTable.at(kind)));
    qv::write_u32(rdram, console + os_task::kUcodeDataSize, kUcodeDataSize);
    qv::write_u32(rdram, console + os_task::kDramStack, kDramStack);
    qv::write_u32(rdram, console + os_task::kDramStackSize, kDramStackSize);
    qv::write_u32(rdram, console + os_task::kOutputBuffer, output);
    qv::write_u32(rdram, console + os_task::kOutputBufferSize, output + kOutputSize);
    qv::write_u32(rdram, console + os_task::kDataPointer, list);
    qv::write_u32(rdram, console + os_task::kDataSize, commands * 8);
    qv::write_u32(rdram, console + os_task::kYieldDataPointer, kYieldBuffer);
    qv::write_u32(rdram, console + os_task::kYieldDataSize, kYieldBufferSize);

    qv::write_u32(rdram, task + GfxTask::kNext, 0);
    qv::write_u32(rdram, task + GfxTask::kDoneMessage, id | kind << 16);
    qv::write_u32(rdram, task + GfxTask::kFlags,
                  GfxTask::kFlagNeedsSp | GfxTask::kFlagNeedsDp | (swap ? GfxTask::kFlagSwap : 0));
    qv::write_u32(rdram, task + GfxTask::kFramebuffer, kFramebuffer + index * kFramebufferSize);
    qv::write_u32(rdram, task + GfxTask::kClient, SchedulerClient::kGraphics);
    qv::write_u32(rdram, task + GfxTask::kDoneQueue, SchedulerClient::kGraphicsQueue);

    if (!skip_write_back) {  // the data-cache write-backs have no effect here
        qv::call_guest(rdram, ctx, guest_empty_function, task, GfxTask::kSize);
        qv::call_guest(rdram, ctx, guest_empty_function, list, commands * 8);
        qv::call_guest(rdram, ctx, guest_empty_function, kFrameBlock + index * kFrameBlockSize, kFrameBlockSize);
    }
    qv::call_guest(rdram, ctx, osSendMesg, Scheduler::kInstance, task, 1u);
}

// a0 = id: takes done messages until one whose low half is id arrives; each
// clears its kind's pending byte, each other one is reported.
QV_GUEST_FUNCTION(0x80285110, func_80285110) {
    const uint32_t id = ctx->u32(qv::reg::a0) & 0xFFFF;
    qv::GuestStackFrame frame(rdram, ctx, kWaitFrameSize);
    const uint32_t message_word = frame.at(kFrameSyncMessage);
    for (;;) {
        qv::call_guest(rdram, ctx, osRecvMesg, SchedulerClient::kGraphicsQueue, message_word, 1u);
        const uint32_t message = qv::read_u32(rdram, message_word);
        qv::write_u8(rdram, gByte_8036E68C.address + (message >> 16), 0);
        if ((message & 0xFFFF) == id) return;
        scheduler_diagnostic("unexpected_done_message", message);
    }
}
