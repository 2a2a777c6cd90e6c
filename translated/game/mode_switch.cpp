// The mode switch, run in the entry work of most game states: it blanks the
// screen, resets the frame counters and every subsystem's per-mode state and
// rebuilds the game heap from its base, giving up everything the previous
// mode allocated. Beside it the two frame display-list builders: the fill
// list that clears the colour image, and the close list that ends every frame
// list and counts its commands.
#include "core/guest/guest_toolkit.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

// Globals only the mode switch uses.

// The common display-list block: one member of decoding method 2 at ROM 0x787F40.
constexpr uint32_t kCommonBlock = 0x803FF600;
constexpr uint32_t kCommonBlockRom = 0x787F40;
constexpr uint32_t kCommonBlockSize = 0xC0;
constexpr uint32_t kMethodParameter = 10;
constexpr uint32_t kMethodBlocks = 2;

constexpr uint32_t kFirstModeBlock = 0xA000;  // the signal processor's output area
constexpr uint32_t kKindTwoBlock = 0x20000;
constexpr uint8_t kModeSwitchLevelKindTwo = 2;

// Pending states whose frame handler is a front-end screen: every class of
// the game loop's frame dispatch but gameplay.
constexpr uint32_t kFrontEndHi = 0xC9FD8FE7;
constexpr uint32_t kFrontEndLo = 0xFBFFC0B0;

// The frame: outgoing arguments (six, two of them on the stack), then the size word.
constexpr uint32_t kModeSwitchFrameSize = 0x28;
constexpr uint32_t kModeSwitchSizeWord = 0x20;

// The display-list commands of the two builders.
constexpr uint32_t kPipeSync = 0xE7000000;
constexpr uint32_t kFullSync = 0xE9000000;
constexpr uint32_t kEndList = 0xB8000000;
constexpr uint32_t kCloseCheckLine = 3665;
constexpr uint32_t kCommandWarning = 2910;

}  // namespace

QV_GUEST_FUNCTION(0x80255DC8, func_80255DC8) {
    qv::GuestStackFrame frame(rdram, ctx, kModeSwitchFrameSize);
    const uint32_t size_word = frame.at(kModeSwitchSizeWord);
    qv::write_u32(rdram, size_word, kCommonBlockSize);
    qv::call_guest(rdram, ctx, osViBlack, 1u);

    const GameState entering = gGameStatePending.get(rdram);
    qv::call_guest(rdram, ctx, func_80261A44, entering.hi, entering.lo);  // the audio reaction to the new state
    gTransitionMusic.set(rdram, static_cast<uint8_t>(qv::result_u32(ctx)));

    gMoneyShown.set(rdram, 0);
    gPlayFrames.set(rdram, 0);
    gUnpausedFrames.set(rdram, 0);
    gModeFrames.set(rdram, 0);
    gFrameIndex.set(rdram, 0);
    gHudAlpha.set(rdram, 0);
    qv::call_guest(rdram, ctx, func_8026A8BC);  // reseed the two random generators
    qv::call_guest(rdram, ctx, func_8026A974);
    qv::call_guest(rdram, ctx, func_8028AE88);  // clear the controller input state
    qv::call_guest(rdram, ctx, func_8028B720);

    gStaticListBlock.set(rdram, kCommonBlock);
    qv::call_guest(rdram, ctx, func_8028B4C4, kCommonBlockRom, kCommonBlock, size_word, kMethodParameter, 0u,
                   kMethodBlocks);
    qv::call_guest(rdram, ctx, func_8029A7E4, 0x803082E4u);

    // Frame record 0's list becomes a full sync and an end command: the fill
    // list's first two commands are overwritten by the close list.
    gDisplayListLength.set(rdram, 0);
    const uint32_t list = FrameRecord::at(0) + FrameRecord::kMainDisplayList;
    qv::call_guest(rdram, ctx, func_802558C8, list, gDisplayListLength.address);
    qv::call_guest(rdram, ctx, func_802559F8, list, gDisplayListLength.address);

    gHeapTop.set(rdram, kHeapBase);
    reset_heap_report();
    qv::call_guest(rdram, ctx, func_80257490, gHeapTop.address, 16u);
    gWord_8036E694.set(rdram, gHeapTop.get(rdram));
    gHeapTop.set(rdram, gHeapTop.get(rdram) + kFirstModeBlock);
    const uint8_t table_kind = qv::read_u8(rdram, LevelMission::at(gCurrentLevel.get(rdram)) + LevelMission::kKind);
    if (table_kind == kModeSwitchLevelKindTwo && !entering.hi_has(0x1000) && !entering.lo_has(0x2)) {
        qv::call_guest(rdram, ctx, func_8029A7E4, 0x80308310u);
        gHeapTop.set(rdram, gHeapTop.get(rdram) + kKindTwoBlock);
    }
    gRomIndexLoaded.set(rdram, 0);
    qv::call_guest(rdram, ctx, func_802A0700);  // the ROM streaming buffer, from the heap again
    gWord_803643C8.set(rdram, ObjectTypeRecord::kRoomFirst);
    qv::call_guest(rdram, ctx, func_80278E3C);  // render core reset

    gFailRequest.set(rdram, 0);
    gCompleteRequest.set(rdram, 0);
    gLevelFailedCopy.set(rdram, 0);
    gLevelFailed.set(rdram, 0);
    gLevelComplete.set(rdram, 0);
    gPauseRequest.set(rdram, 0);
    gResumeRequest.set(rdram, 0);
    gPaused.set(rdram, 0);
    gPickupFinish.set(rdram, 0);
    gWord_803669B4.set(rdram, 0);

    if (entering.hi_has(kFrontEndHi) || entering.lo_has(kFrontEndLo)) qv::call_guest(rdram, ctx, func_8028B3E0);
    qv::call_guest(rdram, ctx, func_80297530, gCurrentLevel.get(rdram));         // 2D overlay module reset
    qv::call_guest(rdram, ctx, func_80272C50);                                   // image loader reset
    if (entering == state_hi(0x400)) qv::call_guest(rdram, ctx, func_801F7850);  // the level-times table

    const uint32_t before = gHeapTop.get(rdram);
    qv::call_guest(rdram, ctx, func_8026B118, 0u);  // window system reset for the new state
    qv::call_guest(rdram, ctx, func_8029A7E4, 0x80308330u, gHeapTop.get(rdram) - before, gHeapTop.get(rdram));
    check_heap_top(rdram);

    gVehicleRecordsEnd.set(rdram, VehicleRecord::kFirst);
    qv::call_guest(rdram, ctx, func_8028A42C);  // complete any pending controller read
    qv::call_guest(rdram, ctx, func_802592F0);  // text system reset
    gByte_8039CAA2.set(rdram, 0);
}

// a0 = display list, a1 = command counter: six commands that fill the
// current colour image with black; the counter grows by 6, the caller's
// pointer is not advanced.
QV_GUEST_FUNCTION(0x802558C8, func_802558C8) {
    const uint32_t counter = ctx->u32(qv::reg::a1);
    qv::GfxCursor list(rdram, ctx->u32(qv::reg::a0));
    list.push(kPipeSync, 0);
    list.push(0xBA001402, 0x00300000);                                                      // cycle type fill
    list.push(0xFF10013F, qv::read_u32(rdram, gColorImages.at(gFrameIndex.get(rdram))));  // 16-bit, 320 wide
    list.push(0xF7000000, 0x00010001);  // black with the coverage bit, twice
    list.push(kPipeSync, 0);
    list.push(0xF64FC3BC, 0x00000000);  // (0, 0) to (319, 239)
    qv::write_u32(rdram, counter, qv::read_u32(rdram, counter) + 6);
}

// a0 = display list, a1 = command counter: a full sync and the end command;
// the counter becomes the number of commands from the start of the current
// frame record's main list up to the end command.
QV_GUEST_FUNCTION(0x802559F8, func_802559F8) {
    const uint32_t counter = ctx->u32(qv::reg::a1);
    qv::GfxCursor list(rdram, ctx->u32(qv::reg::a0));
    list.push(kFullSync, 0);
    list.push(kEndList, 0);
    const uint32_t start = FrameRecord::at(gFrameIndex.get(rdram)) + FrameRecord::kMainDisplayList;
    const int32_t commands = qv::shift_right_arith(static_cast<int32_t>(list.address() - start), 3);
    qv::write_s32(rdram, counter, commands);
    if (commands >= static_cast<int32_t>(kCommandWarning)) {
        debug_check(rdram, ctx, 0x80308274, 0x803082A0, 0x803082BC, kCloseCheckLine);
    }
}
