// The frame routine of the front end's menu states (title picture, main menu,
// slot choice and check, the states that wait for the save thread, the
// message states). One call lets the host main menu act, finishes a save
// request whose window is up, acts on the window answer just given, submits
// the previous list and builds the next one from the draw routines of the
// current state, reads the controller, drains the frame's ROM transfers and,
// when nothing else is going on, moves the screen on by itself. It changes
// screens only by requesting a state pair or starting a fade.
#include <span>

#include "core/guest/guest_toolkit.h"
#include "core/guest/os_records.h"
#include "core/hooks/game_hooks.h"
#include "translated/frontend/front_end_frame_steps.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/level_record_requests.h"
#include "translated/frontend/list_slot_routine.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

constexpr qv::GuestVar<uint32_t> gSaveWaitSound{0x8021AB7C};  // handle of sound 115 while a reply is awaited
constexpr uint32_t kDigitText = 0x8021AB72;                    // gDigitText: the message digit, char[2]

// Game data: debug formats and texts, and the digit's format.
constexpr uint32_t kExtraReplyFormat = 0x80210550, kExtraReplyFile = 0x8021057C, kExtraReplyText = 0x8021059C;
constexpr uint32_t kExtraReplyLine = 62;
constexpr uint32_t kAnswerFormat = 0x802105A8, kUnknownAnswerFormat = 0x802105D0;
constexpr uint32_t kDigitFormat = 0x802105F4, kUnknownStateFormat = 0x802105F8;

// The routine's stack frame: outgoing arguments up to sp + 0x4C, the list pointer and the reply word above them.
constexpr uint32_t kFrameSize = 0x58, kListSlot = 0x50, kReplyWord = 0x54;

constexpr uint16_t kCancelled = 0xFFFF;
constexpr uint16_t kAnswerYes = 12;
constexpr uint8_t kNoSlot = 4;
constexpr uint32_t kMenuWindow = 10, kNameWindow = 11, kSlotFixWindow = 56;
constexpr uint32_t kSlotRowOffset = 2;  // slot s is option s + 2 of the menu window
constexpr uint32_t kQuestionOption = 9;  // the front-end option a question window shows
constexpr uint32_t kCloseWindow = 0x4000, kQuestionWindow = 0x800C;
constexpr uint32_t kSoundSaveWait = 115, kSoundMessageClose = 28;
constexpr uint32_t kTickerSpeed = 194;
constexpr int16_t kWindowIdle = 1, kWindowOpen = 2;
constexpr int16_t kRevealing = 2;
constexpr int16_t kNoWindow = -1;
constexpr uint32_t kRequestFileAction = 5;

// State masks of the routine's parts.
constexpr uint32_t kSaveReplyHi = 0x800, kSaveReplyLo = 0x10000000;
constexpr uint32_t kMessageLo = 0x88000080;    // the message states: rank panel, digit, partial depth clear
constexpr uint32_t kAwardLo = 0x40000000;      // the award screen: full depth clear
constexpr uint32_t kWindowsFirstHi = 0xC0000;  // windows drawn below the screen
constexpr uint32_t kTickerHi = 0x818D0400, kTickerLo = 0x1AFB8080;
constexpr uint32_t kHudHi = 0x898C0FE3, kHudLo = 0x13F78002;
constexpr uint32_t kSlotFollowsCursorLo = 0x410000;
constexpr uint32_t kSlotScreenHi = 0x400;
constexpr uint32_t kAutomaticHi = 0x81D98365, kAutomaticLo = 0x83B28000;

constexpr GameState kSlotScreen = state_hi(0x400), kTitle = state_hi(0x10000), kSlotFixScreen = state_hi(0x40000);
constexpr GameState kSlotCheck = state_hi(0x80000), kChosenSlot = state_hi(0x400000);
constexpr GameState kNamedSlot = state_hi(0x1000000), kLeaveQuestion = state_hi(0x40000000), kDemoEnd = state_hi(0x80000000);
constexpr GameState kFileMenu = state_hi(1), kFileQuestion = state_hi(0x40), kFileAction = state_hi(0x80);
constexpr GameState kFileDone = state_hi(0x100), kFileSaved = state_hi(0x20), kFileFailed = state_hi(0x800);
constexpr GameState kSaveMusic = state_hi(0x8000), kSlotAnswer = state_hi(0x800000);
constexpr GameState kMessage = state_lo(0x80), kMessageAfterRun = state_lo(0x8000000);
constexpr GameState kMainMenu = state_lo(0x10000), kWipeQuestion = state_lo(0x80000);
constexpr GameState kPickSlot = state_lo(0x400000), kSaveChecked = state_lo(0x8000);
constexpr GameState kSlotsChecked = state_lo(0x10000000), kTimedMessage = state_lo(0x80000000);
constexpr GameState kLevelSelect = state_lo(0x4000);

uint8_t clamp_slot(uint32_t slot) { return slot < SaveSlotRecord::kCount ? static_cast<uint8_t>(slot) : kNoSlot; }

class FrontEndFrame : ListSlotRoutine {
public:
    FrontEndFrame(uint8_t* rdram, GuestCpuContext* ctx)
        : ListSlotRoutine(rdram, ctx, 0), frame_(rdram, ctx, kFrameSize), state_(gGameState.get(rdram)) {
        slot_ = frame_.at(kListSlot);
    }

    void run() {
        qv::frontend_title_hook(rdram_, ctx_);
        save_reply();
        window_answer();
        display_list();
        front_end_frame::drain_transfers(rdram_, ctx_);
        automatic();
    }

private:
    using Action = void (FrontEndFrame::*)();
    struct StateAction {
        GameState state;
        Action action;
    };

    static const StateAction kAnswers[13];
    static const StateAction kTransitions[19];

    // Runs the action listed for the current state; false when none is.
    bool act(std::span<const StateAction> table) {
        for (const StateAction& entry : table) {
            if (entry.state == state_) {
                (this->*entry.action)();
                return true;
            }
        }
        return false;
    }

    void request(GameState state) { gGameStatePending.set(rdram_, state); }
    void fade(GameState state) { call(func_80275390, state.hi, state.lo); }
    void fade(GameState state, float seconds) { call(func_80275270, state.hi, state.lo, seconds); }
    GameState return_state() const { return {gReturnStateHi.get(rdram_), gReturnStateLo.get(rdram_)}; }
    uint8_t current_slot() const { return gSaveSlot.get(rdram_); }
    bool window_open() const { return gWindowState.get(rdram_) == kWindowOpen; }
    uint16_t menu_cursor() const { return qv::read_u16(rdram_, WindowRecord::at(kMenuWindow) + WindowRecord::kCursor); }
    void ticker_text(uint32_t slot, uint32_t fast) { call(func_801E8EB8, slot, fast); }
    uint32_t state_number() {
        call(func_8026F92C, state_.hi, state_.lo);
        return result();
    }
    void post(uint32_t word) { call(osSendMesg, SaveThread::kRequestQueue, word, 1u); }
    uint32_t buffer_list_length() const { return gDisplayListLength.address; }
    void draw(GuestFunction* routine) {
        call(routine, list(), buffer_, buffer_list_length());
        set_list(result());
    }

    // A save request's window is up: its reply is taken and the screen moves on.
    void save_reply() {
        if (!state_.hi_has(kSaveReplyHi) && !state_.lo_has(kSaveReplyLo)) return;
        if (gSaveWaitSound.get(rdram_) == 0) start_sound(rdram_, ctx_, kSoundSaveWait, gSaveWaitSound.address);
        // Nothing is answered before the request's window is fully open.
        if (!window_open()) return;
        const uint32_t reply = frame_.at(kReplyWord);
        call(osRecvMesg, SaveThread::kReplyQueue, reply, 1u);
        if (qv::read_s32(rdram_, SaveThread::kReplyQueue + qv::os_mesg_queue::kValidCount) != 0) {
            debug_check(rdram_, ctx_, kExtraReplyFormat, kExtraReplyFile, kExtraReplyText, kExtraReplyLine);
        }
        gSaveOk.set(rdram_, qv::read_u32(rdram_, reply) == 0 ? 1 : 0);
        if (state_ == kSlotsChecked) {
            if (gSaveOk.get(rdram_) != 0) call(func_801EA278);
            request(kSaveChecked);
        } else {
            request(kFileSaved);
        }
        call(func_802608C8, gSaveWaitSound.get(rdram_));
        call(func_8026AF6C, kCloseWindow);
    }

    // The window answer of this frame, by the current state.
    void window_answer() {
        answer_ = static_cast<uint16_t>(gWindowResult.get(rdram_));
        if (answer_ == 0) return;
        call(func_8029A7E4, kAnswerFormat, uint32_t{answer_}, state_number());
        if (!act(kAnswers)) call(func_8029A7E4, kUnknownAnswerFormat);
        gLastWindowResult.set(rdram_, static_cast<int16_t>(answer_));
        gWindowResult.set(rdram_, 0);
    }

    bool cancelled() const { return answer_ == kCancelled; }
    bool yes() const { return answer_ == kAnswerYes; }

    void answer_slot_screen() {
        if (cancelled()) gSaveSlot.set(rdram_, gLoadedSaveSlot.get(rdram_));
        const uint8_t slot = current_slot();
        if (slot == gLoadedSaveSlot.get(rdram_) || slot == gPlaySlot.get(rdram_) || cancelled()) {
            request(return_state());
        } else {
            request(kNamedSlot);
        }
    }
    void answer_title() { fade(state_hi(0x200000)); }
    void answer_slot_fix() {
        call(func_801E8C40, uint32_t{kNoSlot});
        request(kSlotCheck);
    }
    void answer_chosen_slot() {
        if (yes()) call(func_801EA108, uint32_t{current_slot()}, 0u, 1u);
    }
    void answer_named_slot() { ticker_text(kNoSlot, 1); }
    void answer_leave_question() { yes() ? fade(state_hi(0x4000000), 0.5f) : fade(kLevelSelect, 0.5f); }

    // The message states count the choice from the window's last option.
    void answer_message() {
        if (cancelled()) {
            request(kLevelSelect);
            return;
        }
        const uint32_t window = WindowRecord::at(static_cast<uint32_t>(static_cast<int32_t>(gWindowCurrentId.get(rdram_))));
        const int32_t k = qv::read_u16(rdram_, window + WindowRecord::kFirstOption) +
                          qv::read_u16(rdram_, window + WindowRecord::kOptionCount) - answer_ - 1;
        switch (k) {
            case 0:
                request(kLevelSelect);
                break;
            case 1:
                request(state_lo(0x40));
                break;
            case 2:
                if ((gLevelKind.get(rdram_) & 0x81) == 0) {
                    if (gLevelKind.get(rdram_) == 2 && state_ == kMessageAfterRun) gByte_8039CA60.set(rdram_, 1);
                    request(state_lo(0x20000000));
                } else {
                    request(state_lo(0x2000));
                }
                break;
            case 3:
                request(kSlotScreen);
                break;
            default:
                break;
        }
    }
    void answer_main_menu() {
        if (cancelled()) {
            request(kDemoEnd);
            ticker_text(kNoSlot, 1);
            return;
        }
        const int32_t choice = int32_t{menu_cursor()} - 2;
        if (choice < 4) {
            request(state_lo(0x2000000));
        } else if (gUnusableSlotCount.get(rdram_) == 4) {
            gSaveOk.set(rdram_, 0);
            gByte_8039C541.set(rdram_, 1);
            request(kSaveChecked);
        } else {
            request(state_lo(0x800000));
        }
    }
    void answer_wipe_question() {
        if (yes()) call(func_801EA108, uint32_t{current_slot()}, 0u, 0u);
        ticker_text(kNoSlot, 1);
        request(state_lo(0x800000));
    }
    // An answer that names no slot stores "no slot" (4), never a slot number past the four.
    void answer_pick_slot() {
        if (cancelled()) {
            ticker_text(kNoSlot, 1);
            request(state_lo(0x200000));
            return;
        }
        const uint8_t slot = clamp_slot((answer_ - 2u) & 0xFF);
        gSaveSlot.set(rdram_, slot);
        request(slot < SaveSlotRecord::kCount ? state_lo(0x100000) : state_lo(0x200000));
    }
    void answer_file_menu() {
        if (cancelled()) return;
        call(func_801F73FC);
        if (result() == 0) return;
        gFileChoice.set(rdram_, static_cast<int16_t>(answer_));
        request(kFileQuestion);
    }
    void answer_file_action() {
        if (yes()) {
            post(SaveThread::request(kRequestFileAction, static_cast<uint16_t>(gFileChoice.get(rdram_)), 0, 0));
        }
        request(kFileDone);
    }

    // The list built by the previous call goes to the scheduler; the next one is built in the other work area.
    void display_list() {
        gPendingLoads.set(rdram_, 0);
        gPendingRawLoads.set(rdram_, 0);
        call(func_802A5720);
        front_end_frame::submit_previous_list(rdram_, ctx_);
        const uint32_t index = gFrameIndex.get(rdram_) ^ 1u;
        gFrameIndex.set(rdram_, static_cast<uint8_t>(index));
        buffer_ = FrameRecord::at(index);
        set_list(buffer_ + FrameRecord::kMainDisplayList);
        prologue();
        call(func_80259450);
        draw(func_80200BE0);
        push(0xE7000000, 0);
        push(0xBA001402, 0);  // one cycle
        if (state_.hi_has(kWindowsFirstHi)) draw(func_8026BBD0);
        if (state_ == kSlotFixScreen) slot_fix_screen();
        if (state_.hi_has(kTickerHi) || state_.lo_has(kTickerLo)) {
            call(func_801E9718, list(), buffer_, kTickerSpeed);
            set_list(result());
        }
        if (state_.hi_has(kHudHi) || state_.lo_has(kHudLo)) {
            call(func_8025C878, list(), buffer_, uint32_t{gFrameIndex.get(rdram_)}, buffer_list_length());
            set_list(result());
        }
        if (state_.lo_has(kSlotFollowsCursorLo) && !qv::frontend_input_gate(rdram_)) slot_follows_cursor();
        call(func_8028A3E4);
        if (state_.lo_has(kAwardLo)) {
            call(func_801ED800, list(), buffer_, uint32_t{gFrameIndex.get(rdram_)}, buffer_list_length());
            set_list(result());
        }
        if (state_ == kTitle) {
            call(func_80201364, FrameRecord::kFirst, list());
            set_list(result());
        }
        draw(func_8024C404);
        if (state_.lo_has(kMessageLo)) message_panel();
        if (state_ == kTimedMessage) timed_message_close();
        call(func_8028A470);
        if (state_ == kSaveMusic) call(func_802862DC);
        blinking_digit();
        if (state_.hi_has(kSlotScreenHi)) {
            call(func_801F803C);
            call(func_801F8440, buffer_, list());
            set_list(result());
        }
        call(func_80259C24, slot_, buffer_);
        call(func_80274BF0, buffer_, list());
        set_list(result());
        if (!state_.hi_has(kWindowsFirstHi)) draw(func_8026BBD0);
        if (gWindowState.get(rdram_) != kWindowIdle && gWindowCurrentId.get(rdram_) == static_cast<int16_t>(kNameWindow)) {
            draw(func_801EAA7C);
        }
        front_end_frame::close_list(rdram_, list(), buffer_);
    }

    // Segments, the start-up lists, the clip ratio, and the depth clear of the
    // message and award screens before the colour image.
    void prologue() {
        set_list(front_end_frame::write_segments(rdram_, ctx_, list(), buffer_));
        push(0xBC000404, 3);  // clip ratio 3 at the four clip words
        push(0xBC000C04, 3);
        push(0xBC001404, 0xFFFD);
        push(0xBC001C04, 0xFFFD);
        push(0xBA001402, 0x00300000);  // fill cycle
        if (state_.lo_has(kMessageLo)) {
            depth_clear(0xF64B0280, 0x003701B8);  // (220, 110) to (300, 160)
        } else if (state_.lo_has(kAwardLo)) {
            depth_clear(0xF64FC3BC, 0);  // (0, 0) to (319, 239)
        }
        push(0xFF10013F, qv::read_u32(rdram_, gColorImages.at(gFrameIndex.get(rdram_))));
    }

    void depth_clear(uint32_t w0, uint32_t w1) {
        const uint32_t depth = gDepthImage.get(rdram_);
        push(0xFE000000, depth);
        push(0xFF10013F, depth);  // the depth buffer as a 16-bit, 320-wide colour image
        push(0xF7000000, 0xFFFCFFFC);
        push(w0, w1);
    }

    // The slot-check screen starts its music on its first frame and, before a
    // slot is chosen, takes up the confirmed slot.
    void slot_fix_screen() {
        if (gModeFrames.get(rdram_) == 0) {
            call(func_80262008, 39u, 0u);
            call(func_80260EE0, 15u);
        }
        if (gWindowRevealing.get(rdram_) == 0 && current_slot() == kNoSlot) {
            const uint8_t slot = gPlaySlot.get(rdram_);
            gSaveSlot.set(rdram_, slot);
            call(func_801E8DCC, uint32_t{slot});
            const uint32_t flags = WindowRecord::at(kSlotFixWindow) + WindowRecord::kFlags;
            qv::write_u32(rdram_, flags, qv::read_u32(rdram_, flags) | WindowRecord::kFlagInteractive);
        }
    }

    // The current slot follows the main menu's cursor (slot rows 2..5; any other row is no slot).
    void slot_follows_cursor() {
        const uint8_t old = current_slot();
        const uint8_t slot = clamp_slot((menu_cursor() - kSlotRowOffset) & 0xFF);
        gSaveSlot.set(rdram_, slot);
        if (slot != old) ticker_text(slot, old == kNoSlot ? 0 : 1);
    }

    void message_panel() {
        draw(func_801EC770);
        if (gMessageDigit.get(rdram_) != -1 && window_open()) {
            call(func_801F51C8, buffer_, list());
            set_list(result());
            push(0xB6000000, 1);  // z-buffering off
        }
    }

    void timed_message_close() {
        const uint32_t delay = gMessageDelay.get(rdram_);
        if (delay != 0) {
            gMessageDelay.set(rdram_, delay - 1);
        } else if (gWindowRevealing.get(rdram_) != kRevealing && window_open()) {
            call(func_8026AF6C, kCloseWindow);
            sound(kSoundMessageClose);
        }
    }

    // The message digit blinks: shown 14 ticks of every 20.
    void blinking_digit() {
        const int32_t digit = gMessageDigit.get(rdram_);
        if (!state_.lo_has(kMessageLo) || gTickCount.get(rdram_) % 20 < 6 || digit == -1 || !window_open()) return;
        call(sprintf, kDigitText, kDigitFormat, static_cast<uint32_t>(digit));
        const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(gWindowAlpha.get(rdram_)));
        call(func_80259CCC, buffer_, kDigitText, 0u, 1u, 0u, 280u, 140u, 26u, 22u, 1u, 0u, 0u, 0u, alpha);
        call(func_80259DC8, buffer_, kDigitText, 0u, 1u, 0u, 282u, 142u, 18u, 18u, 1u, 255u, 255u, 0u, alpha, 255u, 0u,
             0u, alpha);
    }

    // With no window, fade or request pending, the current state moves on by itself.
    void automatic() {
        if (!state_.hi_has(kAutomaticHi) && !state_.lo_has(kAutomaticLo)) return;
        if (gWindowState.get(rdram_) != kWindowIdle) return;
        call(func_802753F8);
        if (result() != 0) return;
        call(func_802753C0);
        if (result() != 0) return;
        if (!gGameStatePending.get(rdram_).none() || gWindowNextId.get(rdram_) != kNoWindow) return;
        if (!act(kTransitions)) call(func_8029A7E4, kUnknownStateFormat, state_number());
    }

    // Front-end option 9, the line a question window shows.
    void question_option(uint32_t text, uint32_t wide_text, uint16_t size) {
        const uint32_t option = WindowOption::at(WindowOption::kFrontEndTable, kQuestionOption);
        qv::write_u32(rdram_, option + WindowOption::kText, text);
        qv::write_u32(rdram_, option + WindowOption::kWideText, wide_text);
        qv::write_u16(rdram_, option + WindowOption::kRowHeight, size);
        qv::write_u16(rdram_, option + WindowOption::kTextWidth, size);
        call(func_8026AF6C, kQuestionWindow);
    }
    uint32_t front_end_option(uint32_t index) const { return WindowOption::at(WindowOption::kFrontEndTable, index); }

    void after_save_checked() {
        if (gByte_8039C541.get(rdram_) != 0) {
            fade(state_hi(0x200000));
        } else {
            request(gSaveOk.get(rdram_) == 0 ? kSlotsChecked : kMainMenu);
        }
    }
    void after_new_game() { request(state_lo(0x40000)); }
    void after_slot_picked() {
        request(kWipeQuestion);
        const uint32_t label = front_end_option(current_slot() + kSlotRowOffset);
        question_option(qv::read_u32(rdram_, label + WindowOption::kText), 0, 20);
    }
    void after_cancelled_pick() { request(kMainMenu); }
    void after_wipe() { request(kPickSlot); }
    void after_named() {
        const uint32_t slot = current_slot();
        post(SaveThread::request(level_record_requests::kWriteSlot, slot, 0, 0));
        post(SaveThread::request(level_record_requests::kEndMarker, slot, 0, 1));
        call(func_802995F0, 4u);
        fade(state_hi(0x1000));
    }
    void after_slot_chosen() {
        const uint8_t slot = current_slot();
        gLoadedSaveSlot.set(rdram_, slot);
        gPlaySlot.set(rdram_, slot);
        // A slot number past the four holds no game.
        if (slot >= SaveSlotRecord::kCount || qv::read_u8(rdram_, gSlotStatus.at(slot)) != 1) {
            request(state_lo(0x20000));
        } else {
            fade(kLevelSelect);
        }
    }
    void after_timed_message() { request(state_lo(0x40000000)); }
    void after_file_menu() { fade(state_lo(0x10), 0.5f); }
    void after_file_saved() { request(gSaveOk.get(rdram_) == 0 ? kFileFailed : kFileMenu); }
    void after_file_question() {
        request(kFileAction);
        const uint32_t choice = front_end_option(static_cast<uint32_t>(static_cast<int32_t>(gFileChoice.get(rdram_))));
        question_option(qv::read_u32(rdram_, choice + WindowOption::kText),
                        qv::read_u32(rdram_, choice + WindowOption::kWideText), 15);
    }
    void after_file_done() { request(kFileMenu); }
    void after_save_music() {
        fade(state_hi(0x20000), 0.75f);
        call(func_80261570, 0.0f);
    }
    void after_title() { fade(state_lo(2), 0.5f); }
    void after_slot_check() {
        gSaveSlot.set(rdram_, gPlaySlot.get(rdram_));
        fade(kLevelSelect, 0.6f);
    }
    void after_chosen_slot() { fade(state_lo(0x10), 0.5f); }
    void after_slot_answer() {
        const uint8_t slot = current_slot();
        if (slot == gLoadedSaveSlot.get(rdram_) || slot == gPlaySlot.get(rdram_)) {
            request(return_state());
        } else {
            request(kNamedSlot);
        }
    }
    void after_named_slot() {
        if (gLastWindowResult.get(rdram_) == kAnswerYes) {
            fade(return_state());
        } else {
            request(state_hi(0x2000000));
        }
    }
    void after_demo_end() { fade(state_hi(0x4000000)); }

    qv::GuestStackFrame frame_;
    const GameState state_;
    uint32_t buffer_ = 0;
    uint16_t answer_ = 0;
};

// What a window answer does, by the state it is given in.
const FrontEndFrame::StateAction FrontEndFrame::kAnswers[13] = {
    {kSlotScreen, &FrontEndFrame::answer_slot_screen},
    {kTitle, &FrontEndFrame::answer_title},
    {kSlotFixScreen, &FrontEndFrame::answer_slot_fix},
    {kChosenSlot, &FrontEndFrame::answer_chosen_slot},
    {kNamedSlot, &FrontEndFrame::answer_named_slot},
    {kLeaveQuestion, &FrontEndFrame::answer_leave_question},
    {kMessage, &FrontEndFrame::answer_message},
    {kMessageAfterRun, &FrontEndFrame::answer_message},
    {kMainMenu, &FrontEndFrame::answer_main_menu},
    {kWipeQuestion, &FrontEndFrame::answer_wipe_question},
    {kPickSlot, &FrontEndFrame::answer_pick_slot},
    {kFileMenu, &FrontEndFrame::answer_file_menu},
    {kFileAction, &FrontEndFrame::answer_file_action},
};

// Where a state goes by itself once nothing else is going on.
const FrontEndFrame::StateAction FrontEndFrame::kTransitions[19] = {
    {kSaveChecked, &FrontEndFrame::after_save_checked},
    {state_lo(0x20000), &FrontEndFrame::after_new_game},
    {state_lo(0x100000), &FrontEndFrame::after_slot_picked},
    {state_lo(0x200000), &FrontEndFrame::after_cancelled_pick},
    {state_lo(0x800000), &FrontEndFrame::after_wipe},
    {state_lo(0x1000000), &FrontEndFrame::after_named},
    {state_lo(0x2000000), &FrontEndFrame::after_slot_chosen},
    {kTimedMessage, &FrontEndFrame::after_timed_message},
    {kFileMenu, &FrontEndFrame::after_file_menu},
    {kFileSaved, &FrontEndFrame::after_file_saved},
    {kFileQuestion, &FrontEndFrame::after_file_question},
    {kFileDone, &FrontEndFrame::after_file_done},
    {kSaveMusic, &FrontEndFrame::after_save_music},
    {kTitle, &FrontEndFrame::after_title},
    {kSlotCheck, &FrontEndFrame::after_slot_check},
    {kChosenSlot, &FrontEndFrame::after_chosen_slot},
    {kSlotAnswer, &FrontEndFrame::after_slot_answer},
    {kNamedSlot, &FrontEndFrame::after_named_slot},
    {kDemoEnd, &FrontEndFrame::after_demo_end},
};

}  // namespace

// The front end's frame routine: no arguments, no result.
QV_GUEST_FUNCTION(0x801FE990, func_801FE990) { FrontEndFrame(rdram, ctx).run(); }
