// The game's boot function and its idle thread. The boot function reads the
// boot option string and starts the idle thread; the idle thread starts the
// main thread, whose entry is the game loop, and then idles at priority 0.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/runtime_waits.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

// Each thread record lies directly below its own stack.
constexpr uint32_t gIdleThread = 0x80310820;  // stack 0x803109D0 .. 0x80310BD0
constexpr uint32_t kIdleThreadId = 1;
constexpr uint32_t kIdleStackTop = 0x80310BD0;
constexpr uint32_t gMainThread = GameThreads::kMain;  // stack 0x80310D80 .. 0x80312D80
constexpr uint32_t kMainThreadId = 3;
constexpr uint32_t kMainStackTop = 0x80312D80;
constexpr int32_t kThreadPriority = 10;

// The boot option string: 16 words read through the PI bus.
constexpr uint32_t kBootOptionsDevice = 0xFFB000;
constexpr uint32_t kBootOptionsWords = 16;

// The PI manager's arguments: priority, command queue, message buffer, messages.
constexpr uint32_t kPiManagerPriority = 150;
constexpr uint32_t kPiCommandQueue = 0x80314D80;
constexpr uint32_t kPiMessages = 0x80314D98;
constexpr uint32_t kPiMessageCount = 194;

constexpr uint32_t kDpClearFreeze = 4;

// The boot function's frame: outgoing arguments (stack pointer and priority
// of the thread it creates), then the option block.
constexpr uint32_t kBootFrameSize = 0x60;
constexpr uint32_t kBootOptionsBlock = 0x18;
constexpr uint32_t kIdleFrameSize = 0x20;

}  // namespace

QV_GUEST_FUNCTION(0x802447C0, func_802447C0) {
    qv::GuestStackFrame frame(rdram, ctx, kBootFrameSize);
    const uint32_t block = frame.at(kBootOptionsBlock);
    qv::call_guest(rdram, ctx, osInitialize);
    for (uint32_t i = 0; i < kBootOptionsWords; ++i) {
        qv::call_guest(rdram, ctx, osPiReadIo, kBootOptionsDevice + 4 * i, block + 4 * i);
    }
    qv::call_guest(rdram, ctx, func_80270AE0, block);
    qv::call_guest(rdram, ctx, osCreateThread, gIdleThread, kIdleThreadId, 0x80244870u, 0u, kIdleStackTop,
                   kThreadPriority);
    qv::call_guest(rdram, ctx, osStartThread, gIdleThread);
}

QV_GUEST_FUNCTION(0x80244870, func_80244870) {
    const uint32_t argument = ctx->u32(qv::reg::a0);
    qv::GuestStackFrame frame(rdram, ctx, kIdleFrameSize);
    qv::call_guest(rdram, ctx, osDpSetStatus, kDpClearFreeze);
    qv::call_guest(rdram, ctx, func_802D4560, kPiManagerPriority, kPiCommandQueue, kPiMessages, kPiMessageCount);
    qv::call_guest(rdram, ctx, osCreateThread, gMainThread, kMainThreadId, 0x80244930u, argument, kMainStackTop,
                   kThreadPriority);
    qv::call_guest(rdram, ctx, osStartThread, gMainThread);
    // Without the -d option the main thread is started once more; a thread
    // already started stays as it is.
    if (gWord_802FA254.get(rdram) == 0) qv::call_guest(rdram, ctx, osStartThread, gMainThread);
    qv::call_guest(rdram, ctx, osSetThreadPri, 0u, 0);  // thread 0: the idle thread itself
    guestos::run_idle_loop(rdram);
}
