// The game loop, the body of the game's main thread. It never returns.
//
// Every state change goes through here: other code writes the requested
// state into the pending pair. A transition pass runs the entry work of the
// pending state and makes it current, again while entry work queues a further
// state; then the frame loop runs one frame of the current state's class
// (a front-end screen or the gameplay step), waits for the frame's graphics
// tasks and repeats until a state is requested.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/game_hooks.h"
#include "core/hooks/guest_traces.h"
#include "core/hooks/runtime_waits.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

// Globals only the game loop uses.
constexpr qv::GuestVar<uint32_t> gWord_80364AC4{0x80364AC4};  // counts the redirects from lo 0x2
constexpr qv::GuestVar<uint64_t> gFrameStartTime{0x80364AD0};
constexpr qv::GuestVar<uint32_t> gFrameLag{0x80364ACC};
constexpr qv::GuestVar<uint32_t> gFrameWorkTime{0x80364AC8};
constexpr qv::GuestVar<uint8_t> gByte_80364A60{0x80364A60};  // result-screen flag
constexpr qv::GuestVar<uint8_t> gByte_80365065{0x80365065};
constexpr qv::GuestVar<uint8_t> gByte_80315438{0x80315438};  // the result screen chosen

constexpr uint32_t kSavedCourse = 0x8039C4F8;  // its copy

// Request words to the save thread are (reply << 24) | (slot << 16) | (argument << 8) | code.
using qv::os_mesg::kBlock;

// Window tables of the front end.
constexpr uint32_t kOptionFlags = 0x8020C038;   // u16 per option row of 28 bytes
constexpr uint32_t kOptionRowSize = 28;
constexpr uint32_t kMessageText = 0x8020C178;  // the message window's text and second address
constexpr uint32_t kMessageData = 0x8020C17C;
constexpr uint32_t kMessageCount = 0x8020C174;
constexpr uint32_t kMessageCount2 = 0x8020C172;
constexpr uint32_t kMenuFlagsA = 0x802F5AA4;
constexpr uint32_t kMenuFlagsB = 0x802F5A88;
constexpr uint32_t kMenuFlagsC = 0x802F59E0;
constexpr uint32_t kWindow6Count = 0x802F8C9C;
constexpr uint32_t kWindow7Count = 0x802F8CB8;
constexpr uint32_t kSaveOptionFlags = 0x8020C39C;

// Units of the frame timing words: count units of the guest clock per step.
constexpr uint64_t kTimingDivisor = 7825;
constexpr uint32_t kRetraceWait = 15;

// Graphics-task wait ids.
constexpr uint32_t kWaitFrame = 0x4D2;
constexpr uint32_t kWaitKind1 = 0x61F;
constexpr uint32_t kWaitKind2 = 0x54D;

// The game loop's frame: outgoing arguments (up to eight, from sp + 16 on the
// stack), then two reply words.
constexpr uint32_t kGameLoopFrameSize = 0x30;
constexpr uint32_t kReplyWord = 0x20;
constexpr uint32_t kReplyWord2 = 0x24;

enum class FrameClass { LevelSelect, Menu, FullScreen, Animated, Gameplay };

FrameClass frame_class(GameState state) {
    if (state.lo_has(0x4000)) return FrameClass::LevelSelect;
    if (state.hi_has(0xC9FD8FE7) || state.lo_has(0xDBFF8080)) return FrameClass::Menu;
    if (state.lo_has(0x20000000)) return FrameClass::FullScreen;
    if (state.lo_has(0x30)) return FrameClass::Animated;
    return FrameClass::Gameplay;
}

class GameLoop {
public:
    GameLoop(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kGameLoopFrameSize) {}

    [[noreturn]] void run();

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t result() const { return qv::result_u32(ctx_); }

    void transition_pass();
    void run_frame();
    void timed(GuestFunction* handler);
    void pre_transition();
    void entry_work(GameState pending, GameState left);
    void low_entry_work(uint32_t lo, GameState pending, GameState left);
    void high_entry_work(uint32_t hi, GameState pending, GameState left);

    // The steps the entry work is made of.
    void window_request(uint32_t request) { call(func_8026AF6C, request); }
    void mode_switch() { call(func_80255DC8); }
    void level_start(uint32_t course) { call(func_80256A34, course); }
    void music_for(GameState state) {
        call(func_80261A44, state.hi, state.lo);
        gTransitionMusic.set(rdram_, static_cast<uint8_t>(result()));
    }
    void send(uint32_t request) { call(osSendMesg, SaveThread::kRequestQueue, request, kBlock); }
    void ask(uint32_t request, uint32_t reply) {
        send(request);
        call(osRecvMesg, SaveThread::kReplyQueue, reply, kBlock);
    }
    void take_reply() { call(osRecvMesg, SaveThread::kReplyQueue, 0u, kBlock); }
    void wait_retraces();
    void per_level_model_step();
    void message_window(uint32_t text, uint32_t data, uint16_t count);
    void copy_tally(uint32_t source, uint32_t destination) { call(func_80285A78, source, destination); }
    struct KindWindow {
        uint32_t id;      // the window of the level kind
        uint32_t record;  // its WindowRecord
        uint32_t row;     // its first option plus its option count
        uint32_t flags;   // that option row's flags halfword
    };
    // The level kind's window, from the kind's bit index (taken again at every use).
    KindWindow kind_window();
    bool level_recorded() const { return SaveSlotRecord::current_level_recorded(rdram_); }
    // "The level kind": the current level's kind in the level table.
    uint8_t level_table_kind() const {
        return qv::read_u8(rdram_, LevelMission::at(gCurrentLevel.get(rdram_)) + LevelMission::kKind);
    }
    uint32_t slot_record() const { return SaveSlotRecord::at(gSaveSlot.get(rdram_)); }

    void sequence_step(GameState left);
    void enter_play(GameState pending, GameState left);
    void play_from_menu(GameState left);
    void result_from_play(GameState pending, GameState left);
    void level_begin();
    void level_select();
    void result_step(GameState pending, GameState left);
    void level_end_bookkeeping();
    void store_level_time();
    void save_device_step();
    void window_step_a();
    void window_step_b();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
};

void GameLoop::run() {
    qv::write_u32(rdram_, frame_.at(kGameLoopFrameSize), ctx_->u32(qv::reg::a0));  // the caller's home word; not read
    call(func_80255AD0);
    for (;;) {
        transition_pass();
        do {
            run_frame();
        } while (gGameStatePending.get(rdram_).none());
        pre_transition();
    }
}

void GameLoop::transition_pass() {
    gTransitionMusic.set(rdram_, 0);
    do {
        const GameState left = gGameState.get(rdram_);
        const GameState pending = gGameStatePending.get(rdram_);
        call(func_8026F92C, left.hi, left.lo);
        const uint32_t left_bit = result();
        call(func_8026F92C, pending.hi, pending.lo);
        call(func_8029A7E4, 0x80307B90u, left_bit, result());
        gGameStateQueued.set(rdram_, {});
        entry_work(pending, left);
        gGameStatePrev.set(rdram_, left);
        gGameState.set(rdram_, gGameStatePending.get(rdram_));  // entry work may have replaced it
        gGameStatePending.set(rdram_, gGameStateQueued.get(rdram_));
    } while (!gGameStatePending.get(rdram_).none());
    if (const uint8_t track = gTransitionMusic.get(rdram_); track != 0) call(func_80261FB0, uint32_t{track});
}

void GameLoop::timed(GuestFunction* handler) {
    call(osGetTime);
    const uint64_t now = qv::result_u64(ctx_);
    call(__ull_div, now - gDword_8036BF38.get(rdram_), kTimingDivisor);
    gFrameLag.set(rdram_, static_cast<uint32_t>(qv::result_u64(ctx_)));
    call(handler);
    call(osGetTime);
    const uint64_t after = qv::result_u64(ctx_);
    call(__ull_div, after - gFrameStartTime.get(rdram_), kTimingDivisor);
    gFrameWorkTime.set(rdram_, static_cast<uint32_t>(qv::result_u64(ctx_)));
}

void GameLoop::run_frame() {
    call(osGetTime);
    gFrameStartTime.set(rdram_, qv::result_u64(ctx_));
    call(func_8025B2B8);
    const FrameClass kind = frame_class(gGameState.get(rdram_));
    switch (kind) {
        case FrameClass::LevelSelect:
            timed(func_801F8980);
            break;
        case FrameClass::Menu:
            timed(func_801FE990);
            break;
        case FrameClass::FullScreen:
            call(func_801E7598);
            break;
        case FrameClass::Animated:
            call(func_801EF4AC);
            break;
        case FrameClass::Gameplay:
            timed(func_802475D8);
            break;
    }
    switch (kind) {
        case FrameClass::Gameplay:
            if (qv::read_u8(rdram_, gByte_8036E68C.at(1)) != 0) call(func_80285110, kWaitKind1);
            if (qv::read_u8(rdram_, gByte_8036E68C.at(2)) != 0) call(func_80285110, kWaitKind2);
            call(func_80285110, kWaitFrame);
            break;
        case FrameClass::LevelSelect:
            if (qv::read_u8(rdram_, gByte_8036E68C.at(2)) != 0) call(func_80285110, kWaitFrame);
            if (qv::read_u8(rdram_, gByte_8036E68C.at(0)) != 0) call(func_80285110, kWaitFrame);
            call(func_80285110, kWaitFrame);
            break;
        default:
            call(func_80285110, kWaitFrame);
            break;
    }
    qv::trace_guest_state(rdram_);
    qv::trace_guest_window_state(rdram_);
    call(func_80255D34);
    gModeFrames.set(rdram_, gModeFrames.get(rdram_) + 1);
    gPlayFrames.set(rdram_, gPlayFrames.get(rdram_) + 1);
    if (gPaused.get(rdram_) == 0) gUnpausedFrames.set(rdram_, gUnpausedFrames.get(rdram_) + 1);
}

// Work done only when a request arrives from a frame, not between chained transitions.
void GameLoop::pre_transition() {
    const GameState current = gGameState.get(rdram_);
    if (current.lo_has(0x104) && (gLevelFailed.get(rdram_) != 0 || gLevelComplete.get(rdram_) != 0)) {
        call(func_8025BBE8, 0u, 0u, 0u);  // an input entry with no buttons and the stick at rest
    }
    call(func_802753C0);  // a fade still running
    if (result() != 0) debug_check(rdram_, ctx_, 0x80307F6C, 0x80307F98, 0x80307FA8, 627);
    const GameState pending = gGameStatePending.get(rdram_);
    if (pending == state_hi(0x2000)) {
        call(func_80299E10, 0u);
    } else if (pending == state_hi(0x4000)) {
        call(func_80299E10, 1u);
    } else if (pending == state_hi(0x20000)) {
        call(func_80286330);
    }
    if (gSaveSlot.get(rdram_) == gPlaySlot.get(rdram_) && gGameStatePending.get(rdram_) == state_lo(0x4000)) {
        call(func_8028653C);
        if (result() != 0) call(func_802860F0);
    }
}

void GameLoop::entry_work(GameState pending, GameState left) {
    if (pending.hi == 0) {
        low_entry_work(pending.lo, pending, left);
    } else if (pending.lo == 0) {
        high_entry_work(pending.hi, pending, left);
    }
    // A value with bits in both words has no entry work.
}

void GameLoop::wait_retraces() {
    const uint32_t start = Scheduler::retrace_count(rdram_);
    do {
        guestos::wait_for_message_briefly(rdram_);
    } while (Scheduler::retrace_count(rdram_) - start < kRetraceWait);
}

void GameLoop::per_level_model_step() {
    call(func_801EF1E0);
    const auto count = static_cast<int8_t>(result());
    gMessageDigit.set(rdram_, count);
    if (count != -1) call(func_801F55D8);
}

void GameLoop::message_window(uint32_t text, uint32_t data, uint16_t count) {
    qv::write_u32(rdram_, kMessageText, text);
    qv::write_u32(rdram_, kMessageData, data);
    qv::write_u16(rdram_, kMessageCount, count);
    qv::write_u16(rdram_, kMessageCount2, count);
    window_request(0x800C);
}

void GameLoop::low_entry_work(uint32_t lo, GameState pending, GameState left) {
    // States lo 0x2 to lo 0x20 go through the game's jump table (31 entries,
    // values 2 to 32); the values in between have no entry work.
    if (lo >= 2 && lo <= 32) {
        switch (lo - 2) {
            case 0x2 - 2:
                sequence_step(left);
                return;
            case 0x4 - 2:
                enter_play(pending, left);
                return;
            case 0x8 - 2:
                gPauseRequest.set(rdram_, 1);
                call(func_80260E80);  // restart the level's music
                return;
            case 0x10 - 2:
                mode_switch();
                call(func_801EF380, 1u);
                wait_retraces();
                return;
            case 0x20 - 2:
                mode_switch();
                call(func_801EF380, 2u);
                return;
            case 1:
            case 3:
            case 4:
            case 5:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12:
            case 13:
            case 15:
            case 16:
            case 17:
            case 18:
            case 19:
            case 20:
            case 21:
            case 22:
            case 23:
            case 24:
            case 25:
            case 26:
            case 27:
            case 28:
            case 29:
                return;
            default:
                qv::jump_table_error("func_80244930", 0x80244CA0, 0x80308478);
        }
    }
    switch (lo) {
        case 0x40:
            play_from_menu(left);
            break;
        case 0x80:
            result_from_play(pending, left);
            break;
        case 0x100:
            gByte_80364411.set(rdram_, 1);
            break;
        case 0x800:
            mode_switch();
            if (left == state_lo(0x4000)) take_reply();
            call(osViBlack, 1u);
            level_start(0);
            call(func_802661EC);  // refresh the tracker target
            if (gCurrentLevel.get(rdram_) == 50) window_request(0x8024);
            break;
        case 0x2000:
            level_begin();
            break;
        case 0x4000:
            level_select();
            break;
        case 0x10000:
            music_for(pending);
            call(func_8025D184);
            call(func_801EA4B8);
            qv::reset_main_menu(rdram_);
            call(func_801E8DCC, uint32_t{gSaveSlot.get(rdram_)});
            window_request(0x800A);
            break;
        case 0x40000:
            ask(0x01000014 | uint32_t{gSaveSlot.get(rdram_)} << 16, frame_.at(kReplyWord));  // the reply is dropped
            call(func_801EA93C, 0x80307F28u, 0x803047A0u, 7u, 30u, slot_record());
            window_request(0x800B);
            call(func_8025D184);
            music_for(pending);
            break;
        case 0x400000:
            call(func_801EA6E8);
            window_request(0x800A);
            break;
        case 0x8000000:
            result_step(pending, left);
            break;
        case 0x10000000:
            send(0x01000001);  // its reply stays in the reply queue
            call(func_801E8DCC, 4u);
            window_request(0x8011);
            break;
        case 0x20000000:
            mode_switch();
            if (left == state_lo(0x4000)) take_reply();
            call(osViBlack, 1u);
            call(func_802A0700);  // set up the ROM streaming buffer
            call(func_801E7000);
            if (result() == 0) {
                gGameStateQueued.set(rdram_, state_lo(0x2000));
            } else {
                call(func_80200714, 2u);
            }
            break;
        case 0x40000000:
            mode_switch();
            wait_retraces();
            call(func_801ED790);
            call(func_80200714, 3u);
            per_level_model_step();
            call(func_801E8C40, uint32_t{gSaveSlot.get(rdram_)});
            call(func_801EC30C, uint32_t{gByte_80315438.get(rdram_)});
            break;
        default:
            break;
    }
}

void GameLoop::high_entry_work(uint32_t hi, GameState pending, GameState left) {
    switch (hi) {
        case 0x1:
            call(func_801F6F18);  // list the Controller Pak notes
            window_request(0x8012);
            music_for(pending);
            break;
        case 0x4:
            window_request(0x8013);
            break;
        case 0x10:
            call(func_80260EE0, 24u);
            call(func_80260B40, 0u, 0u);
            call(func_80297ECC);
            window_request(0x8015);
            gPauseRequest.set(rdram_, 1);
            break;
        case 0x400:
            mode_switch();
            call(func_80200714, 3u);
            call(func_801E8C40, uint32_t{gSaveSlot.get(rdram_)});
            call(func_8025D184);
            gReturnStateHi.set(rdram_, left.hi);
            gReturnStateLo.set(rdram_, left.lo);
            window_request(0x8016);
            break;
        case 0x800:
            mode_switch();
            call(func_8025D184);
            call(func_80200714, 1u);
            send(0x01000001);
            window_request(0x8011);
            break;
        case 0x1000:
            call(func_80299C0C);
            music_for(pending);
            mode_switch();
            call(func_80299C20);
            if (left == state_lo(0x4000) || gCurrentLevel.get(rdram_) == 47) take_reply();
            call(osViBlack, 1u);
            level_start(0);
            break;
        case 0x8000:
            music_for(pending);
            break;
        case 0x40000:
            mode_switch();
            call(func_802A0700);
            call(func_8025D184);
            call(func_80200714, 4u);
            call(func_801E8C40, 4u);
            window_request(0x8038);
            break;
        case 0x200000:
            save_device_step();
            break;
        case 0x400000:
            mode_switch();
            ask(0x01000010, gEepromPresent.address);
            if (gEepromPresent.get(rdram_) == 0) {
                gGameStateQueued.set(rdram_, state_lo(0x10));
            } else {
                call(func_8025D184);
                call(func_80200714, 1u);
                message_window(0x80307F40, 0x803047B4, 20);
            }
            break;
        case 0x1000000:
            message_window(0x80307F54, 0x803047DC, 20);
            break;
        case 0x2000000:
            call(func_801E8EB8, uint32_t{gSaveSlot.get(rdram_)}, 1u);
            call(func_801F8228);
            window_request(0x8016);
            gGameStatePending.set(rdram_, state_hi(0x400));  // becomes current without its own entry work
            break;
        case 0x4000000:
            gWord_802E8BEC.set(rdram_, -1);
            gByte_802E8BF0.set(rdram_, 1);
            gByte_80365065.set(rdram_, 0);
            gGameStateQueued.set(rdram_, state_lo(0x2));
            gByte_8039C541.set(rdram_, 0);
            call(func_801ECE9C);
            break;
        case 0x8000000:
            mode_switch();
            call(func_80200714, 1u);
            call(func_8025D184);
            window_request(0x8059);
            break;
        case 0x40000000:
            mode_switch();
            call(func_80200714, 1u);
            message_window(0x80307F34, 0x803047CC, 22);
            break;
        default:
            break;
    }
}

// Entering lo 0x2: the title sequence moves on, or a picture screen is shown.
void GameLoop::sequence_step(GameState left) {
    int32_t index = gWord_802E8BEC.get(rdram_);
    if ((index == 1 || index == 3 || index == 4 || index == 6) && left == state_lo(0x2)) {
        gGameStatePending.set(rdram_, state_hi(0x10000));
        mode_switch();
        call(func_80200714, 7u);
        call(func_80201240, gWord_80364AC4.get(rdram_) & 3);
        window_request(0x8035);
        call(func_801E8C40, gWord_80364AC4.get(rdram_) & 3);
        gWord_80364AC4.set(rdram_, gWord_80364AC4.get(rdram_) + 1);
        return;
    }
    index += 1;
    if (index == 9) {
        index = 0;
        gByte_802E8BF0.set(rdram_, 0);
    } else {
        gByte_802E8BF0.set(rdram_, gByte_802E8BF0.get(rdram_) ^ 1);
    }
    gWord_802E8BEC.set(rdram_, index);
    gHalf_8039CAA0.set(rdram_, 0);
    mode_switch();
    call(func_8025D184);
    call(func_80295E50);  // load the 2D overlay module
    call(func_8025B9D0, static_cast<uint32_t>(index), static_cast<uint32_t>(gCurrentLevel.address));
    if (index == 0) call(func_8029A130);
    level_start(0);
}

// Entering lo 0x4 (play), by the state left.
void GameLoop::enter_play(GameState pending, GameState left) {
    if (left == state_lo(0x100)) {
        gByte_80364411.set(rdram_, 1);
    } else if (left == state_lo(0x2000)) {
        if (level_table_kind() != 1) music_for(pending);
        // The resume request stays 1 only when none of the three messages was shown.
        gResumeRequest.set(rdram_, 1);
        const uint32_t last = level_recorded() && level_table_kind() == 1 ? 0x55 : 0x57;
        for (uint32_t message : {0x52u, 0x56u, last}) {
            call(func_8026AD30, message);
            gResumeRequest.set(rdram_, gResumeRequest.get(rdram_) & (result() == 0 ? 1 : 0));
        }
        gPauseRequest.set(rdram_, gResumeRequest.get(rdram_) == 0 ? 1 : 0);
        call(func_8029A7E4, 0x80307C0Cu, uint32_t{gResumeRequest.get(rdram_)});
        gLevelStartTick.set(rdram_, Scheduler::unpaused_retraces(rdram_));
        gPlayFrames.set(rdram_, 0);
        call(func_8025BB38);
        const uint32_t formats[] = {0x80307C24, 0x80307C6C, 0x80307CB4, 0x80307CFC};
        const uint32_t tallies[] = {Tally::kCurrent, Tally::kAtStart, Tally::kCopyA, Tally::kCopyB};
        for (int i = 0; i < 4; ++i) {
            const uint32_t t = tallies[i];
            call(func_8029A7E4, formats[i], qv::read_u32(rdram_, t + Tally::kMoney),
                 qv::read_u32(rdram_, t + Tally::kTime), uint32_t{qv::read_u8(rdram_, t + Tally::kBuildingsDestroyed)},
                 uint32_t{qv::read_u8(rdram_, t + Tally::kTargets)}, uint32_t{qv::read_u8(rdram_, t + Tally::kGrade)},
                 uint32_t{qv::read_u8(rdram_, t + Tally::kRecordVehicle)},
                 uint32_t{qv::read_u16(rdram_, t + Tally::kRdusFound)});
        }
    } else if (left == state_hi(0x10)) {
        call(func_8026101C);  // back to the previous music
        call(func_80261E9C, pending.hi, pending.lo);
        gResumeRequest.set(rdram_, 1);
    }
}

// Entering lo 0x40: play again from a menu.
void GameLoop::play_from_menu(GameState left) {
    if (left.lo_has(0x04000200)) {
        call(func_8028B3E0);  // load the front-end segment
        call(func_8028604C, gLevelEndTicks.get(rdram_));
        qv::write_u32(rdram_, Tally::kCurrent + Tally::kTime, result());
        copy_tally(Tally::kCurrent, Tally::kAtStart);
        call(func_801EE800, 0x80364A60u, 0u, 1u);
    }
    for (uint32_t flags : {kMenuFlagsA, kMenuFlagsB}) {
        qv::write_u16(rdram_, flags, static_cast<uint16_t>((qv::read_u16(rdram_, flags) | 0x1) & ~0x800));
    }
    qv::write_u16(rdram_, kMenuFlagsC, static_cast<uint16_t>((qv::read_u16(rdram_, kMenuFlagsC) & ~0x1) | 0x800));
    const bool recorded = level_recorded();
    qv::write_u16(rdram_, kWindow6Count, recorded ? 24 : 23);
    qv::write_u16(rdram_, kWindow7Count, recorded ? 34 : 33);
    gByte_80364A50.set(rdram_, 0);
    gWord_80364A54.set(rdram_, Scheduler::retrace_count(rdram_));
    mode_switch();
    const bool saved_course = level_table_kind() == 1 && level_recorded() && gByte_803643D5.get(rdram_) == 0;
    level_start(saved_course ? kSavedCourse : 0);
    call(func_8026B8F8);
    call(func_8025BB50);
}

// Entering lo 0x80: the result screen after play.
void GameLoop::result_from_play(GameState pending, GameState left) {
    uint8_t flag = 0;
    if (left == state_lo(0x4000)) {
        call(func_80285814);
        flag = static_cast<uint8_t>(result());
    } else if (left == state_hi(0x1000)) {
        call(func_8028B3E0);
        music_for(pending);
        call(func_80285814);
        flag = static_cast<uint8_t>(result());
    } else if (left == state_hi(0x400) || left == state_hi(0x800000) || left == state_hi(0x1000000)) {
        if (gSaveSlot.get(rdram_) != gLoadedSaveSlot.get(rdram_)) {
            gLoadedSaveSlot.set(rdram_, gSaveSlot.get(rdram_));
            call(func_8029A7E4, 0x80307D44u);
            call(func_80285814);
        }
    }
    mode_switch();
    if (flag != 0) {
        send(uint32_t{gSaveSlot.get(rdram_)} << 16 | static_cast<uint32_t>(gCurrentLevel.get(rdram_)) << 8 | 13);
    }
    window_step_a();
    copy_tally(Tally::kCurrent, Tally::kAtStart);
    call(func_801EE800, 0x80364A60u, 1u, 0u);
    gByte_80315438.set(rdram_, static_cast<uint8_t>(result()));
    call(func_801E8C40, uint32_t{gSaveSlot.get(rdram_)});
    call(func_801EC30C, uint32_t{gByte_80315438.get(rdram_)});
    call(func_801EC288, uint32_t{gByte_80315438.get(rdram_)});
    call(func_80200714, 1u);
    per_level_model_step();
}

// Entering lo 0x2000: a level is set up.
void GameLoop::level_begin() {
    mode_switch();
    if (level_table_kind() != 1) {
        level_start(0);
        copy_tally(Tally::kCurrent, Tally::kAtStart);
        copy_tally(Tally::kAtStart, Tally::kCopyA);
        gPauseRequest.set(rdram_, 1);
    } else {
        level_start(level_recorded() ? CourseRecord::kInstance : 0);
        copy_tally(Tally::kCurrent, Tally::kAtStart);
        copy_tally(Tally::kAtStart, Tally::kCopyA);
        gGameStateQueued.set(rdram_, state_lo(0x4));
    }
}

// Entering lo 0x4000: the level select.
void GameLoop::level_select() {
    if (gSaveSlot.get(rdram_) != gPlaySlot.get(rdram_)) {
        gLoadedSaveSlot.set(rdram_, gPlaySlot.get(rdram_));
        gSaveSlot.set(rdram_, gPlaySlot.get(rdram_));
    }
    call(func_8028B3E0);
    call(func_8029A7E4, 0x80307BD4u, static_cast<uint32_t>(gCurrentLevel.get(rdram_)));
    gSaveSlot.set(rdram_, gPlaySlot.get(rdram_));
    call(func_801ECE9C);
    if (gByte_80365065.get(rdram_) == 0) {
        gByte_80365065.set(rdram_, 1);
        gSaveFlags.set(rdram_, 0);
        gByte_803643D5.set(rdram_, 0);
        call(func_801FE018, 8u);
        gCurrentLevel.set(rdram_, qv::read_u8(rdram_, slot_record() + SaveSlotRecord::kLastLevel));
        call(func_8029A7E4, 0x80307BF8u, static_cast<uint32_t>(gCurrentLevel.get(rdram_)));
    }
    gByte_8039CA60.set(rdram_, 0);
    const int32_t level = gCurrentLevel.get(rdram_);
    if (level_recorded() && level >= 43 && level <= 45 &&
        !SaveSlotRecord::level_recorded(rdram_, gSaveSlot.get(rdram_), level + 1)) {
        gCurrentLevel.set(rdram_, level + 1);
    }
    mode_switch();
    call(func_801ECC8C);
    call(osViBlack, 1u);
    call(func_802A0700);
    call(func_801F8530, static_cast<uint32_t>(gCurrentLevel.get(rdram_)));
}

// Entering lo 0x8000000: the result screens, by the state left.
void GameLoop::result_step(GameState pending, GameState left) {
    if (left == state_lo(0x40) || left == state_lo(0x400) || left == state_lo(0x20000000)) {
        mode_switch();
        call(func_80200714, 1u);
        per_level_model_step();
        call(func_801E8C40, uint32_t{gSaveSlot.get(rdram_)});
        copy_tally(Tally::kCopyB, Tally::kCurrent);
        call(func_801EE800, 0x80364A60u, 1u, 0u);
        gByte_80315438.set(rdram_, static_cast<uint8_t>(result()));
        call(func_801EC30C, uint32_t{gByte_80315438.get(rdram_)});
        call(func_801EC288, uint32_t{gByte_80315438.get(rdram_)});
    } else if (left == state_hi(0x400) || left == state_hi(0x800000) || left == state_hi(0x1000000)) {
        if (gSaveSlot.get(rdram_) != gLoadedSaveSlot.get(rdram_)) {
            call(func_8029A7E4, 0x80307D6Cu);
            gLoadedSaveSlot.set(rdram_, gSaveSlot.get(rdram_));
            gByte_803643D5.set(rdram_, 0);
            call(func_80285814);
        }
        mode_switch();
        per_level_model_step();
        call(func_801E8C40, uint32_t{gSaveSlot.get(rdram_)});
        call(func_801EE800, 0x80364A60u, 1u, 0u);
        gByte_80315438.set(rdram_, static_cast<uint8_t>(result()));
        call(func_80200714, 1u);
        call(func_801EC30C, uint32_t{gByte_80315438.get(rdram_)});
        call(func_801EC288, uint32_t{gByte_80315438.get(rdram_)});
    } else if (left == state_lo(0x40000000)) {
        music_for(pending);
    } else {
        level_end_bookkeeping();
    }
    window_step_b();
}

// A level has just been played: its result is kept and the result screen set up.
void GameLoop::level_end_bookkeeping() {
    const uint32_t next = static_cast<uint32_t>(gCurrentLevel.get(rdram_)) + 1;
    const uint32_t slot_level = gByte_8039C53C.at(gSaveSlot.get(rdram_));
    const uint8_t before = qv::read_u8(rdram_, slot_level);
    if (before != 0 && before != static_cast<uint8_t>(next)) {
        debug_check(rdram_, ctx_, 0x80307D94, 0x80307DC0, 0x80307DFC, 488);
    }
    qv::write_u8(rdram_, slot_level, static_cast<uint8_t>(next));
    if (gLevelComplete.get(rdram_) != 0) {
        const uint8_t kind = level_table_kind();
        call(func_802C1DD0, kind == 0x20 || kind == 0x80 ? 1u : 0u);  // recount the buildings
    }
    gByte_803643D5.set(rdram_, level_recorded() ? 0 : 1);
    if (gSaveSlot.get(rdram_) == gPlaySlot.get(rdram_)) {
        gSaveFlags.set(rdram_, gSaveFlags.get(rdram_) | gByte_803643D5.get(rdram_));
    }
    if (gLevelKind.get(rdram_) == 1 && gByte_803643D5.get(rdram_) == 0) {
        qv::copy_guest_bytes(rdram_, kSavedCourse, CourseRecord::kInstance, CourseRecord::kSize);
    }
    call(func_802CF5B0);  // record the collected pickups
    call(func_80297960);
    store_level_time();
    mode_switch();
    if (gByte_80365066.get(rdram_) != 0) {
        qv::write_u8(rdram_, Tally::kCurrent + Tally::kBuildingsDestroyed, gBuildingsTotal.get(rdram_));
        gByte_80365066.set(rdram_, 0);
    }
    copy_tally(gByte_803643D5.get(rdram_) != 0 ? Tally::kCurrent : Tally::kCopyA, Tally::kAtStart);
    call(func_801EE800, 0x80364A60u, 1u, 1u);
    gByte_80315438.set(rdram_, static_cast<uint8_t>(result()));
    copy_tally(Tally::kCurrent, Tally::kCopyB);
    if (gByte_80364A60.get(rdram_) == 0) {
        call(func_801EC30C, uint32_t{gByte_80315438.get(rdram_)});
        call(func_80200714, 1u);
        per_level_model_step();
        call(func_801E8C40, uint32_t{gSaveSlot.get(rdram_)});
    } else {
        gGameStateQueued.set(rdram_, state_lo(0x40000000));
        gMessageDelay.set(rdram_, 220);
        gTransitionMusic.set(rdram_, 0);
    }
    uint32_t flags = kind_window().flags;
    qv::write_u16(rdram_, flags, static_cast<uint16_t>(qv::read_u16(rdram_, flags) | 0x1));
    flags = kind_window().flags;
    qv::write_u16(rdram_, flags, static_cast<uint16_t>(qv::read_u16(rdram_, flags) & ~0x800));
}

// The level time in the current tally: the play time for a level of kind 1
// (capped at 59999), 0xFFFF for an unfinished level, else the time left.
void GameLoop::store_level_time() {
    const uint32_t time = Tally::kCurrent + Tally::kTime;
    const uint32_t next = static_cast<uint32_t>(gCurrentLevel.get(rdram_)) + 1;
    if (gLevelKind.get(rdram_) == 1) {
        call(func_802C4A40, CourseRecord::kInstance);  // pack the building damage
        if (qv::result_s32(ctx_) > 60) debug_check(rdram_, ctx_, 0x80307E10, 0x80307E3C, 0x80307E68, 513);
        const uint8_t before = gPendingRecordLevel.get(rdram_);
        if (before != 0 && before != static_cast<uint8_t>(next)) {
            debug_check(rdram_, ctx_, 0x80307E7C, 0x80307EA8, 0x80307ECC, 515);
        }
        gPendingRecordLevel.set(rdram_, static_cast<uint8_t>(next));
        call(func_8028604C, gLevelEndTicks.get(rdram_));
        const uint32_t sum = result() + qv::read_u32(rdram_, time);
        qv::write_u32(rdram_, time, sum >= 60000 ? 59999 : sum);
    } else if (gLevelComplete.get(rdram_) == 0) {
        qv::write_u32(rdram_, time, 0xFFFF);
    } else {
        call(func_80264AEC);
        const uint32_t reference =
            qv::read_u16(rdram_, LevelMission::at(gCurrentLevel.get(rdram_)) + LevelMission::kReferenceTime);
        qv::write_u32(rdram_, time, reference - gTimeLeft.get(rdram_));
    }
    if (qv::read_u32(rdram_, time) == 0) {
        debug_check(rdram_, ctx_, 0x80307EE0, 0x80307F0C, 0x80307F14, 530);
        qv::write_u32(rdram_, time, 1);
    }
}

// Entering hi 0x200000: the save device is chosen and the slots are read.
void GameLoop::save_device_step() {
    call(func_802609D0);
    mode_switch();
    call(func_802A0700);
    call(func_8025D184);
    call(func_80200714, 1u);
    const uint32_t reply = frame_.at(kReplyWord);
    ask(0x0100000F, reply);
    gSaveToEeprom.set(rdram_, qv::read_u32(rdram_, reply) != 0 || gByte_8039C541.get(rdram_) != 0 ? 1 : 0);
    gByte_8039C541.set(rdram_, 0);
    if (gSaveToEeprom.get(rdram_) == 0) {
        call(func_801E8C40, 4u);
        gGameStateQueued.set(rdram_, state_lo(0x10000000));
        return;
    }
    gSaveSlot.set(rdram_, 0);
    gLoadedSaveSlot.set(rdram_, 0);
    gPlaySlot.set(rdram_, 0);
    ask(0x01000010, gEepromPresent.address);
    if (gEepromPresent.get(rdram_) == 0) call(func_8029A7E4, 0x80307BB0u);
    const uint32_t reply2 = frame_.at(kReplyWord2);
    ask(0x01000006, reply2);
    uint32_t slots = qv::read_u32(rdram_, reply2);
    if (slots == 0) {
        call(func_80201E80);  // the front end's save request at game start
        slots = result();
    }
    if (slots == 0) {
        qv::write_u8(rdram_, gSlotStatus.at(gSaveSlot.get(rdram_)), 1);
        gGameStateQueued.set(rdram_, state_lo(0x4000));
    } else {
        call(func_801EA108, uint32_t{gSaveSlot.get(rdram_)}, 1u, 1u);
        gGameStateQueued.set(rdram_, state_lo(0x40000));
    }
}

GameLoop::KindWindow GameLoop::kind_window() {
    call(func_8026F92C, 0u, gLevelKind.get(rdram_));
    KindWindow window;
    window.id = qv::read_u8(rdram_, LevelKindTables::kWindowOutsidePlay + result());
    window.record = WindowRecord::at(window.id);
    window.row = static_cast<uint32_t>(qv::read_u16(rdram_, window.record + WindowRecord::kOptionCount)) +
                 qv::read_u16(rdram_, window.record + WindowRecord::kFirstOption);
    window.flags = kOptionFlags + kOptionRowSize * window.row;
    return window;
}

// The level kind's result window after a level, as it is first shown.
void GameLoop::window_step_a() {
    uint32_t flags = kind_window().flags;
    qv::write_u16(rdram_, flags, static_cast<uint16_t>(qv::read_u16(rdram_, flags) & ~0x1));
    flags = kind_window().flags;
    qv::write_u16(rdram_, flags, static_cast<uint16_t>(qv::read_u16(rdram_, flags) | 0x800));
    call(func_8026B8F8);
    window_request(kind_window().id | 0x8000);
    KindWindow window = kind_window();
    qv::write_u16(rdram_, window.record + WindowRecord::kCursor, static_cast<uint16_t>(window.row - 3));
    window = kind_window();
    const uint32_t flags_word = window.record + WindowRecord::kFlags;
    qv::write_u32(rdram_, flags_word, qv::read_u32(rdram_, flags_word) & ~0x8u);
}

// The same window on the result screens.
void GameLoop::window_step_b() {
    KindWindow window = kind_window();
    const bool new_record = gByte_803643D5.get(rdram_) != 0 && gSaveSlot.get(rdram_) == gPlaySlot.get(rdram_);
    qv::write_u16(rdram_, window.record + WindowRecord::kCursor,
                  static_cast<uint16_t>(window.row - (new_record ? 1 : 3)));
    window = kind_window();
    const uint32_t flags_word = window.record + WindowRecord::kFlags;
    qv::write_u32(rdram_, flags_word, qv::read_u32(rdram_, flags_word) | 0x8u);
    call(func_8026B8F8);
    if (gSaveToEeprom.get(rdram_) != 0) {
        qv::write_u16(rdram_, kSaveOptionFlags, static_cast<uint16_t>(qv::read_u16(rdram_, kSaveOptionFlags) & ~0x1));
    }
    window_request(kind_window().id | 0x8000);
}

}  // namespace

QV_GUEST_FUNCTION(0x80244930, func_80244930) {
    GameLoop loop(rdram, ctx);
    loop.run();
}
