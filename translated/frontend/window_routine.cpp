// The window routine, run once per frame through the draw entry: it takes the
// pending request, moves the shown window through opening, open and closing,
// reads the controller for interactive windows, keeps the highlight pulse and
// the scroll, and appends the window to the frame's display list (frame mesh,
// scroll arrows, sprite options, texts with their shadows). The port's hooks
// run at its entry and after its frame is released.
#include <cmath>
#include <cstdlib>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "core/hooks/game_hooks.h"
#include "core/hooks/guest_traces.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/list_slot_routine.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"

namespace {

// Constants of the game data.
constexpr uint32_t kWindowFrameMesh = 0x802F98B0;     // the frame's static display list
constexpr uint32_t kWindowOpenDuration = 0x8030BF74;  // f32: ticks without flag 0x18
constexpr uint32_t kWindowCloseEnd = 0x8030BF78;      // f64: closing ends below this progress
constexpr uint32_t kWindowAlphaRate = 0x8030BF80;     // f64
constexpr uint32_t kWindowAlphaPhase = 0x8030BF88;    // f64
constexpr uint32_t kWindowAlphaScale = 0x8030BF90;    // f64
constexpr uint32_t kWindowDrawMinimum = 0x8030BF98;   // f64: drawn while scale x progress is above it
constexpr uint32_t kWindowTurnRate = 0x8030BFA0;      // f64
constexpr uint32_t kWindowTurnStart = 0x8030BFA8;     // f64
constexpr uint32_t kWindowScrollEase = 0x8030BFB0;    // f64
constexpr uint32_t kWindowDimmed = 0x8030BFB8;        // f64: alpha factor of a sprite off the cursor
constexpr float kWindowFlagDuration = 40.0f;          // ticks of a scaled or turned window

// The reveal codes: per text kind k (0 8-bit, 1 16-bit) at +2k.
constexpr uint32_t kRevealCodeA = 0x802E8C8C, kRevealCodeB = 0x802E8C90, kRevealCodeC = 0x802E8C94;
constexpr uint32_t kRevealTerminator = 0x802E8C98, kRevealCursor = 0x802E8C9C;

// Places of the frame graphics buffer.
using FrameRecord::kWindowFrameScale;
using FrameRecord::kWindowOptionScale;
using FrameRecord::kWindowProjection;
using FrameRecord::kWindowTurn;
constexpr uint32_t kWindowArrowVertices = FrameRecord::kSpriteVertices;  // vertex slots 0..15

// The routine's stack frame: outgoing arguments up to sp + 92, its list pointer above them.
constexpr uint32_t kWindowFrameSize = 0x68, kWindowListSlot = 0x60;

// Sounds.
constexpr uint32_t kSoundWindowCancel = 222, kSoundWindowRefused = 208;
constexpr uint32_t kSoundRevealSpecial = 145, kSoundRevealLetter = 34, kSoundRevealNext = 35;

// Controller bits.
constexpr uint16_t kWindowButtonA = InputState::kButtonA, kWindowButtonB = InputState::kButtonB;
constexpr uint16_t kWindowButtonStart = InputState::kButtonStart;

constexpr int16_t kNoWindowShown = -1;

uint32_t window_record_u16(const uint8_t* rdram, uint32_t record, uint32_t field) { return qv::read_u16(rdram, record + field); }

uint32_t window_option(const uint8_t* rdram, uint32_t index) {
    return WindowOption::at(gWindowOptions.get(rdram), index);
}

uint16_t window_reveal_code(const uint8_t* rdram, uint32_t table, bool wide) { return qv::read_u16(rdram, table + (wide ? 2 : 0)); }

// The element i of an 8-bit or 16-bit text.
uint16_t window_text_element(const uint8_t* rdram, uint32_t text, uint32_t i, bool wide) {
    return wide ? qv::read_u16(rdram, text + 2 * i) : qv::read_u8(rdram, text + i);
}

bool window_newly_pressed(const uint8_t* rdram, uint16_t mask) {
    return (InputState::pad_buttons(rdram) & mask & ~InputState::pad_buttons_prev(rdram)) != 0;
}

class WindowRoutine : ListSlotRoutine {
public:
    WindowRoutine(uint8_t* rdram, GuestCpuContext* ctx, const qv::GuestStackFrame& frame, uint32_t list,
                  uint32_t buffer)
        : ListSlotRoutine(rdram, ctx, frame.at(kWindowListSlot)), entry_list_(list), buffer_(buffer) {
        set_list(list);
    }

    // The display-list pointer after the window's commands.
    uint32_t run() {
        step_ticks();
        step_pulse();
        step_failed_level_close();
        if (step_dropped_close()) return entry_list_;
        step_intake();
        if (!step_queue()) return entry_list_;
        record_ = WindowRecord::at(static_cast<uint32_t>(gWindowCurrentId.get(rdram_)));
        flags_ = qv::read_u32(rdram_, record_ + WindowRecord::kFlags);
        call(func_8026FB50, record_);
        step_confirm_and_cancel();
        if (change_) step_phase_change();
        if (!step_timing()) return entry_list_;
        if (gWindowState.get(rdram_) != 1) {
            step_opacity();
            const double size = double{gWindowScale.get(rdram_) * gWindowProgress.get(rdram_)};
            if (qv::read_f64(rdram_, kWindowDrawMinimum) < size) draw();
        }
        return list();
    }

private:
    void music_target(float value) { call(func_80261570, value); }
    uint32_t tick() const { return gTickCount.get(rdram_); }
    bool has(uint32_t flag) const { return (flags_ & flag) != 0; }
    uint32_t first() const { return window_record_u16(rdram_, record_, WindowRecord::kFirstOption); }
    uint32_t count() const { return window_record_u16(rdram_, record_, WindowRecord::kOptionCount); }
    uint32_t cursor() const { return window_record_u16(rdram_, record_, WindowRecord::kCursor); }
    uint32_t width() const { return window_record_u16(rdram_, record_, WindowRecord::kWidth); }
    uint32_t height() const { return window_record_u16(rdram_, record_, WindowRecord::kHeight); }
    uint8_t confirm_enabled() const { return qv::read_u8(rdram_, record_ + WindowRecord::kConfirmEnabled); }
    void set_confirm_enabled(uint8_t value) { qv::write_u8(rdram_, record_ + WindowRecord::kConfirmEnabled, value); }
    int32_t option_y(uint32_t index) const { return qv::read_s16(rdram_, window_option(rdram_, index) + WindowOption::kY); }
    uint32_t next_option(uint32_t from, uint32_t mask) {
        call(func_8026F8A8, first(), count(), from, mask);
        return result() & 0xFFFF;
    }
    uint32_t previous_option(uint32_t from, uint32_t mask) {
        call(func_8026F82C, first(), from, mask);
        return result() & 0xFFFF;
    }
    // Ticks since the current state began, as a float.
    float elapsed() const { return static_cast<float>(tick() - gWindowStateTime.get(rdram_)); }

    void step_ticks() {
        const uint32_t d = tick() - gWindowLastTick.get(rdram_);
        gWindowLastTick.set(rdram_, tick());
        pulse_ticks_ = (d * 15) & 0xFFFF;
    }

    void step_pulse() {
        const int32_t step = gWindowPulseStep.get(rdram_);
        gWindowPulse.set(rdram_, static_cast<int16_t>(gWindowPulse.get(rdram_) + static_cast<int32_t>(pulse_ticks_) * step));
        if (gWindowPulse.get(rdram_) >= 256) {
            gWindowPulse.set(rdram_, 255);
            gWindowPulseStep.set(rdram_, static_cast<int8_t>(-gWindowPulseStep.get(rdram_)));
        }
        if (gWindowPulse.get(rdram_) < 0) {
            gWindowPulse.set(rdram_, 0);
            gWindowPulseStep.set(rdram_, static_cast<int8_t>(-gWindowPulseStep.get(rdram_)));
        }
        const int32_t p = gWindowPulse.get(rdram_);
        struct Pulsed {
            uint32_t index;
            bool r, g, b;
        };
        const Pulsed pulsed[] = {{16, false, true, false}, {18, true, true, false}, {19, false, true, true},
                                 {20, false, false, true}};
        for (const Pulsed& c : pulsed) {
            const uint32_t colour = WindowColour::at(c.index);
            const bool channels[] = {c.r, c.g, c.b};
            for (uint32_t channel = 0; channel < 3; ++channel) {
                if (!channels[channel]) continue;
                qv::write_u8(rdram_, colour + WindowColour::kTop + channel, static_cast<uint8_t>(255 - p));
                qv::write_u8(rdram_, colour + WindowColour::kBottom + channel, static_cast<uint8_t>(p));
            }
        }
        const uint32_t colour17 = WindowColour::at(17);
        qv::write_u8(rdram_, colour17 + WindowColour::kTop + 1, static_cast<uint8_t>(170 - 2 * p / 3));
        qv::write_u8(rdram_, colour17 + WindowColour::kBottom + 1, static_cast<uint8_t>(2 * p / 3));
    }

    void step_failed_level_close() {
        if (gGameState.get(rdram_) != state_lo(0x200) || gTrackedObjectMode.get(rdram_) == 0 ||
            gLevelFailed.get(rdram_) == 0) {
            return;
        }
        gWindowNextId.set(rdram_, -1);
        const int16_t state = gWindowState.get(rdram_);
        if (state != 4 && state != 2) return;
        call(func_8029A7E4, 0x8030BD80u);
        qv::trace_original_window_off(rdram_, 0);
        call(func_8026AF6C, 0x4000u);
        qv::trace_original_window_off(rdram_, 1);
    }

    // A close request with no window shown is dropped; the frame ends.
    bool step_dropped_close() {
        if (gWindowCurrentId.get(rdram_) != kNoWindowShown || (gWindowPendingId.get(rdram_) & 0x4000) == 0) return false;
        call(func_8029A7E4, 0x8030BD90u, 0x8030BDBCu, 0x8030BDC4u, 1627u);
        gWindowPendingId.set(rdram_, 0);
        return true;
    }

    void step_intake() {
        const uint32_t pending = gWindowPendingId.get(rdram_);
        if (pending == 0) return;
        call(func_8029A7E4, 0x8030BDCCu, pending);
        if ((pending & 0x8000) != 0) {
            gWindowNextId.set(rdram_, -1);
            const int16_t current = gWindowCurrentId.get(rdram_);
            const uint32_t replaceable =
                current == kNoWindowShown ? 0
                                          : qv::read_u32(rdram_, WindowRecord::at(static_cast<uint32_t>(current)) +
                                                                     WindowRecord::kFlags) &
                                                WindowRecord::kFlagReplaceable;
            if (gWindowState.get(rdram_) == 1 || (pending & 0x2000) != 0 || replaceable != 0) {
                gWindowCurrentId.set(rdram_, static_cast<int16_t>(pending & 0xFF));
                gWindowState.set(rdram_, 1);
            } else {
                gWindowNextId.set(rdram_, static_cast<int16_t>(pending & 0xFF));
            }
        }
        if (gWindowState.get(rdram_) != 8) change_ = true;
        gWindowPendingId.set(rdram_, 0);
    }

    // False when no window is shown: the frame ends.
    bool step_queue() {
        if (gWindowCurrentId.get(rdram_) != kNoWindowShown) return true;
        gWindowCurrentId.set(rdram_, gWindowNextId.get(rdram_));
        gWindowNextId.set(rdram_, -1);
        if (gWindowCurrentId.get(rdram_) == kNoWindowShown) return false;
        change_ = true;
        return true;
    }

    void step_confirm_and_cancel() {
        if (!has(WindowRecord::kFlagInteractive) || gWindowState.get(rdram_) != 2) return;
        if (window_newly_pressed(rdram_, kWindowButtonA) ||
            (window_newly_pressed(rdram_, kWindowButtonStart) && has(WindowRecord::kFlagStartConfirms))) {
            if (confirm_enabled() != 0) {
                const uint32_t option = window_option(rdram_, cursor());
                const uint32_t confirm_sound = qv::read_u16(rdram_, option + WindowOption::kConfirmSound);
                if (confirm_sound != 0) sound(confirm_sound);
                if ((qv::read_u16(rdram_, option + WindowOption::kFlags) & WindowOption::kFlagResumes) != 0)
                    gResumeRequest.set(rdram_, 1);
                change_ = true;
                gWindowResult.set(rdram_, static_cast<int16_t>(cursor()));
            }
        }
        if (window_newly_pressed(rdram_, kWindowButtonB)) {
            if (has(WindowRecord::kFlagCancels) && confirm_enabled() != 0) {
                sound(kSoundWindowCancel);
                gWindowResult.set(rdram_, -1);
                change_ = true;
                if (has(WindowRecord::kFlagResumeOnCancel)) gResumeRequest.set(rdram_, 1);
            } else {
                sound(kSoundWindowRefused);
            }
        }
    }

    void step_phase_change() {
        gWindowStateTime.set(rdram_, tick());
        switch (gWindowState.get(rdram_)) {
            case 1: open_start(); break;
            case 8: {
                // Reopened while closing: the opening goes on from the current size.
                const float back = gWindowDuration.get(rdram_) * gWindowProgress.get(rdram_) * gWindowScale.get(rdram_);
                gWindowStateTime.set(rdram_, qv::trunc_uw(static_cast<float>(tick()) - back));
                open_start();
                break;
            }
            case 4: {
                // Closed while opening: the closing begins from the current size.
                const float ahead = (gWindowProgress.get(rdram_) - 1.0f) * gWindowDuration.get(rdram_);
                gWindowStateTime.set(rdram_, qv::trunc_uw(static_cast<float>(tick()) + ahead));
                close_start();
                break;
            }
            case 2: close_start(); break;
            default: break;
        }
    }

    void open_start() {
        gWindowState.set(rdram_, 4);
        gWindowScale.set(rdram_, 1.0f);
        gWindowDuration.set(rdram_, has(WindowRecord::kFlagScaled | WindowRecord::kFlagTurned)
                                        ? kWindowFlagDuration
                                        : qv::read_f32(rdram_, kWindowOpenDuration));
        call(func_8026EF70, record_);
        sound(window_record_u16(rdram_, record_, WindowRecord::kOpenSound));
        if (!has(WindowRecord::kFlagKeepCursor)) {
            uint32_t index = first();
            while (index < first() + count() &&
                   (qv::read_u16(rdram_, window_option(rdram_, index) + WindowOption::kFlags) &
                    WindowOption::kFlagSelectable) == 0) {
                ++index;
            }
            qv::write_u16(rdram_, record_ + WindowRecord::kCursor, static_cast<uint16_t>(index));
        }
        for (uint32_t index = first(); index < first() + count(); ++index) {
            const uint32_t option = window_option(rdram_, index);
            if ((qv::read_u16(rdram_, option + WindowOption::kFlags) & WindowOption::kFlagCentred) == 0) continue;
            call(func_8025B498, width() / 2, uint32_t{qv::read_u16(rdram_, option + WindowOption::kTextWidth)},
                 qv::read_u32(rdram_, option + WindowOption::kText), qv::read_u32(rdram_, option + WindowOption::kWideText));
            qv::write_u16(rdram_, option + WindowOption::kX, static_cast<uint16_t>(result()));
        }
        if (has(WindowRecord::kFlagPauseRequest)) gPauseRequest.set(rdram_, 1);
        if (has(WindowRecord::kFlagMusicOffAtOpen)) music_target(0.0f);
        float target;
        if (has(WindowRecord::kFlagAutoScroll)) {
            target = static_cast<float>(height());
        } else {
            int32_t rows = static_cast<int32_t>(height() / 2) - option_y(cursor());
            if (has(WindowRecord::kFlagArrowsInset))
                rows -= qv::read_u16(rdram_, window_option(rdram_, cursor()) + WindowOption::kRowHeight) / 2;
            target = static_cast<float>(rows);
        }
        gWindowScrollTarget.set(rdram_, target);
        gWindowScroll.set(rdram_, target);
    }

    void close_start() {
        gWindowState.set(rdram_, 8);
        sound(window_record_u16(rdram_, record_, WindowRecord::kCloseSound));
        if (has(WindowRecord::kFlagResumeAtClose)) gResumeRequest.set(rdram_, 1);
        if (has(WindowRecord::kFlagMusicOnAtClose)) music_target(1.0f);
    }

    // False when the window has ended this frame.
    bool step_timing() {
        switch (gWindowState.get(rdram_)) {
            case 2: {
                bool close;
                if (has(WindowRecord::kFlagAutoScroll)) {
                    const int32_t last = option_y(first() + count() - 1);
                    close = gWindowScroll.get(rdram_) < static_cast<float>(static_cast<int32_t>(height() >> 3) - last);
                } else {
                    const uint32_t seconds = window_record_u16(rdram_, record_, WindowRecord::kCloseSeconds);
                    close = seconds != 0 && double{elapsed()} / 60.0 > seconds &&
                            (!has(WindowRecord::kFlagTimeOutAfterReveal) || gWindowRevealing.get(rdram_) == 0);
                }
                if (close) {
                    sound(window_record_u16(rdram_, record_, WindowRecord::kCloseSound));
                    if (has(WindowRecord::kFlagMusicOffAtTimeOut)) music_target(0.0f);
                    gWindowState.set(rdram_, 8);
                    gWindowStateTime.set(rdram_, tick());
                }
                return true;
            }
            case 4: {
                gWindowProgress.set(rdram_, elapsed() / gWindowDuration.get(rdram_));
                if (gWindowProgress.get(rdram_) > 1.0f) {
                    gWindowStateTime.set(rdram_, tick());
                    gWindowState.set(rdram_, 2);
                    gWindowProgress.set(rdram_, 1.0f);
                    const bool horizontal = has(WindowRecord::kFlagHorizontal);
                    gWindowPrevMask.set(rdram_, horizontal ? InputState::kDpadLeft : InputState::kDpadUp);
                    gWindowNextMask.set(rdram_, horizontal ? InputState::kDpadRight : InputState::kDpadDown);
                    set_confirm_enabled(has(WindowRecord::kFlagConfirmAtOpen) ? 1 : 0);
                    if (next_option(cursor(), WindowOption::kFlagSelectable) == cursor()) set_confirm_enabled(1);
                }
                return true;
            }
            case 8: {
                gWindowProgress.set(rdram_, 1.0f - elapsed() / gWindowDuration.get(rdram_));
                if (double{gWindowProgress.get(rdram_)} < qv::read_f64(rdram_, kWindowCloseEnd)) {
                    gWindowProgress.set(rdram_, 0.0f);
                    gWindowState.set(rdram_, 1);
                    if (has(WindowRecord::kFlagResumeAtEnd)) gResumeRequest.set(rdram_, 1);
                    if (has(WindowRecord::kFlagRevealOnce))
                        qv::write_u32(rdram_, record_ + WindowRecord::kFlags, flags_ & ~WindowRecord::kFlagReveal);
                    gWindowCurrentId.set(rdram_, kNoWindowShown);
                    return false;
                }
                return true;
            }
            default: return true;
        }
    }

    void step_opacity() {
        const float q = gWindowProgress.get(rdram_) * gWindowScale.get(rdram_);
        const double angle = double{q} * qv::read_f64(rdram_, kWindowAlphaRate) + qv::read_f64(rdram_, kWindowAlphaPhase);
        call(func_802574F0, static_cast<float>(angle));
        const double alpha = (double{qv::result_f32(ctx_)} + 1.0) * qv::read_f64(rdram_, kWindowAlphaScale);
        gWindowAlpha.set(rdram_, static_cast<int16_t>(qv::trunc_w(alpha)));
    }

    // The window's commands, in the order they are appended.
    void draw() {
        hw_ = static_cast<int32_t>(width() >> 1);
        hh_ = static_cast<int32_t>(height() >> 1);
        const float p = gWindowScale.get(rdram_) * gWindowProgress.get(rdram_);
        draw_frame(p);
        move_cursor();
        update_scroll();
        if (has(WindowRecord::kFlagScrolling) && has(WindowRecord::kFlagArrows)) draw_arrows();
        if (has(WindowRecord::kFlagSprites)) draw_sprites();
        draw_texts();
        call(func_80259BD4, slot_, buffer_);
    }

    void draw_frame(float p) {
        const int32_t x = qv::read_s16(rdram_, record_ + WindowRecord::kX);
        const int32_t y = qv::read_s16(rdram_, record_ + WindowRecord::kY);
        const float left = static_cast<float>(-x - hw_), top = static_cast<float>(-y - hh_);
        call(guOrtho, buffer_ + kWindowProjection, left, left + 319.0f, top + 239.0f, top, -256.0f, 256.0f, 256.0f);
        push(0x01030040, qv::physical_address(buffer_ + kWindowProjection));
        if (has(WindowRecord::kFlagTurned)) {
            const double angle = qv::read_f64(rdram_, kWindowTurnStart) - double{p} * qv::read_f64(rdram_, kWindowTurnRate);
            call(guRotate, buffer_ + kWindowTurn, static_cast<float>(angle), 2.0f, 0.0f, 1.0f);
        } else {
            call(guTranslate, buffer_ + kWindowTurn, 0.0f, 0.0f, 0.0f);
        }
        push(0x01020040, qv::physical_address(buffer_ + kWindowTurn));
        push(0x01040040, qv::physical_address(buffer_ + kWindowFrameScale));
        push(0xBD000000, 0);
        // The frame mesh is built in units of 1/1000 of the half size.
        const float grow = has(WindowRecord::kFlagScaled) ? p : 1.0f;
        call(guScale, buffer_ + kWindowFrameScale, grow * static_cast<float>(hw_) / 1000.0f,
             grow * static_cast<float>(hh_) / 1000.0f, 1.0f);
        push(0x01040040, qv::physical_address(buffer_ + kWindowFrameScale));
        push(0xE7000000, 0);
        push(0xB900031D, 0x00504340);
        push(0xFCFFFFFF, 0xFFFE793C);
        push(0xB6000000, 0xFFFFFFFF);
        push(0xB7000000, 0x00000204);
        push(0xBB000000, 0xFFFFFFFF);
        if (!has(WindowRecord::kFlagNoFrame)) push(0x06000000, kWindowFrameMesh);
        push(0xBD000000, 0);
        if (has(WindowRecord::kFlagScaled)) {
            const float progress = gWindowProgress.get(rdram_);
            call(guScale, buffer_ + kWindowOptionScale, progress, progress, 1.0f);
            push(0x01000040, qv::physical_address(buffer_ + kWindowOptionScale));
        }
    }

    void move_cursor() {
        if (!has(WindowRecord::kFlagInteractive) || gWindowState.get(rdram_) != 2) return;
        const int32_t x = qv::read_s8(rdram_, InputState::field(InputState::kStickX));
        const int32_t y = qv::read_s8(rdram_, InputState::field(InputState::kStickY));
        const int32_t x_before = qv::read_s8(rdram_, InputState::field(InputState::kStickXPrev));
        const int32_t y_before = qv::read_s8(rdram_, InputState::field(InputState::kStickYPrev));
        const bool horizontal = has(WindowRecord::kFlagHorizontal);
        const bool pulse_back = horizontal ? x < -30 && x_before >= -30 : y >= 31 && y_before <= 30;
        const bool pulse_on = horizontal ? x >= 31 && x_before <= 30 : y < -30 && y_before >= -30;
        const uint32_t from = cursor();
        if (window_newly_pressed(rdram_, gWindowPrevMask.get(rdram_)) || pulse_back) {
            move_to(from, previous_option(from, WindowOption::kFlagSelectable));
            return;
        }
        const uint16_t on_mask =
            static_cast<uint16_t>(gWindowNextMask.get(rdram_) | (confirm_enabled() == 0 ? kWindowButtonA : 0));
        if (window_newly_pressed(rdram_, on_mask) || pulse_on) {
            const uint32_t to = next_option(from, WindowOption::kFlagSelectable);
            if (next_option(to, WindowOption::kFlagSelectable) == to) set_confirm_enabled(1);
            move_to(from, to);
            gWindowStateTime.set(rdram_, tick());  // a page turn restarts the time-out
        }
    }

    void move_to(uint32_t from, uint32_t to) {
        const uint32_t move_sound = window_record_u16(rdram_, record_, WindowRecord::kMoveSound);
        if (move_sound != 0) sound(to == from ? kSoundWindowRefused : move_sound);
        gWindowScrollTarget.set(rdram_,
                                gWindowScrollTarget.get(rdram_) + static_cast<float>(option_y(from) - option_y(to)));
        qv::write_u16(rdram_, record_ + WindowRecord::kCursor, static_cast<uint16_t>(to));
    }

    void update_scroll() {
        float scroll = gWindowScroll.get(rdram_);
        if (!has(WindowRecord::kFlagScrolling)) {
            scroll = 0.0f;
        } else if (has(WindowRecord::kFlagAutoScroll)) {
            const uint32_t seconds = window_record_u16(rdram_, record_, WindowRecord::kCloseSeconds);
            if (!(seconds != 0 && double{elapsed()} / 60.0 < seconds))
                scroll -= has(WindowRecord::kFlagSlowScroll) ? 0.5f : 1.0f;
        } else {
            scroll = static_cast<float>(double{scroll} + double{gWindowScrollTarget.get(rdram_) - scroll} *
                                                             qv::read_f64(rdram_, kWindowScrollEase));
        }
        gWindowScroll.set(rdram_, scroll);
        gWindowScrollPixels.set(rdram_, qv::trunc_w(scroll));
    }

    void draw_arrows() {
        const bool bob_moves = ((gGameStateHi.get(rdram_) & 0xC9FD0FE7) == 0 && (gGameStateLo.get(rdram_) & 0x9BFF80B0) == 0) ||
                               gFrameIndex.get(rdram_) != 0;
        if (bob_moves) {
            const int32_t step = gWindowArrowBobStep.get(rdram_);
            int32_t bob = gWindowArrowBob.get(rdram_) + step;
            if (step < 0) bob += 2 * step;
            if (bob < 0 || bob >= 8) {
                bob -= 2 * step;
                gWindowArrowBobStep.set(rdram_, -step);
            }
            gWindowArrowBob.set(rdram_, bob);
        }
        const int32_t inset = has(WindowRecord::kFlagArrowsInset) ? 18 : 28;
        const int32_t bob = gWindowArrowBob.get(rdram_);
        uint32_t vertex = 0;
        if (next_option(cursor(), WindowOption::kFlagSelectable) != cursor())
            vertex = draw_arrow(0, hh_ - bob - inset, 3, vertex, bob);
        if (previous_option(cursor(), WindowOption::kFlagSelectable) != cursor())
            draw_arrow(1, bob + inset - hh_, -3, vertex, bob);
    }

    // One arrow and its shadow; returns the next free vertex slot.
    uint32_t draw_arrow(uint32_t direction, int32_t y, int32_t shadow_offset, uint32_t first_vertex, int32_t bob) {
        const uint32_t colour = WindowColour::at(18);
        const uint32_t alpha = static_cast<uint32_t>(gWindowAlpha.get(rdram_));
        auto channel = [&](uint32_t offset) { return uint32_t{qv::read_u8(rdram_, colour + offset)}; };
        const uint32_t tr = channel(0), tg = channel(1), tb = channel(2);
        const uint32_t br = channel(4), bg = channel(5), bb = channel(6);
        const auto x = static_cast<uint32_t>(-hw_);
        const auto length = static_cast<uint32_t>(bob / 2 + 10);
        call(func_80276130, buffer_, direction, first_vertex, x, static_cast<uint32_t>(y), 16u, length, tr, tg, tb,
             alpha, br, bg, bb, alpha, tr, tg, tb, alpha, br, bg, bb, alpha);
        const uint32_t shadow_vertex = result();
        call(func_80276080, buffer_, direction, shadow_vertex, static_cast<uint32_t>(-hw_ - 3),
             static_cast<uint32_t>(y + shadow_offset), 16u, length, 0u, 0u, 0u, alpha / 2);
        const uint32_t next_vertex = result();
        call(func_80275DA4, list(), 1u);
        set_list(result());
        push(0x04700080, qv::physical_address(buffer_ + kWindowArrowVertices + 16 * first_vertex));
        push(0xBF000000, 0x0028323C);
        push(0xBF000000, 0x00283C46);
        push(0xBF000000, 0x00000A14);
        push(0xBF000000, 0x0000141E);
        return next_vertex;
    }

    void draw_sprites() {
        const bool screen_origin = has(WindowRecord::kFlagScreenOrigin);
        call(screen_origin ? func_80274868 : func_80274998, list());
        set_list(result());
        const int32_t x0 = screen_origin ? qv::read_s16(rdram_, record_ + WindowRecord::kX) : -hw_;
        const int32_t y0 = screen_origin ? qv::read_s16(rdram_, record_ + WindowRecord::kY) : -hh_;
        const int32_t scroll = gWindowScrollPixels.get(rdram_);
        for (uint32_t index = first(); index < first() + count(); ++index) {
            const uint32_t option = window_option(rdram_, index);
            const uint16_t option_flags = qv::read_u16(rdram_, option + WindowOption::kFlags);
            if ((option_flags & WindowOption::kFlagHidden) != 0 || (option_flags & WindowOption::kFlagSprite) == 0)
                continue;
            if ((option_flags & WindowOption::kFlagAfterReveal) != 0 && gWindowRevealIndex.get(rdram_) < index) continue;
            const uint32_t image_number = qv::read_u8(rdram_, option + WindowOption::kImage);
            const uint32_t image = WindowImage::at(image_number);
            const bool highlighted = !((option_flags & WindowOption::kFlagSelectable) != 0 && index != cursor());
            uint32_t mode = qv::read_u8(rdram_, image + WindowImage::kMode);
            if (index == cursor() && (option_flags & WindowOption::kFlagCursorBlinks) != 0) mode |= 0x100;
            const uint32_t frames = qv::read_u8(rdram_, image + WindowImage::kFrameCount);
            const uint32_t period = qv::read_u8(rdram_, image + WindowImage::kFramePeriod);
            const uint32_t f = qv::divu32(qv::divu32(tick(), period, 0x8026C9F8).quotient, frames, 0x8026CA1C).remainder;
            const uint32_t tick_slot = gWindowImageTick.at(image_number), frame_slot = gWindowImageFrame.at(image_number);
            const uint8_t before = qv::read_u8(rdram_, tick_slot);
            qv::write_u8(rdram_, tick_slot, static_cast<uint8_t>(f));
            if (f != before && (highlighted || qv::read_u8(rdram_, frame_slot) != 0)) {
                const uint32_t next = qv::divu32(qv::read_u8(rdram_, frame_slot) + 1u, frames, 0x8026CA6C).remainder;
                qv::write_u8(rdram_, frame_slot, static_cast<uint8_t>(next));
            }
            const uint32_t v = qv::read_u8(rdram_, image + WindowImage::kFrames + qv::read_u8(rdram_, frame_slot));
            if (v == 0) continue;
            const int32_t option_x = qv::read_s16(rdram_, option + WindowOption::kX);
            const int32_t option_top = qv::read_s16(rdram_, option + WindowOption::kY);
            const int32_t image_x = qv::read_s16(rdram_, image + WindowImage::kX);
            const int32_t image_y = qv::read_s16(rdram_, image + WindowImage::kY);
            const uint32_t fade = edge_fade(option, option_top + image_y - hh_ + scroll + 8);
            const int32_t s = (option_flags & WindowOption::kFlagScrolls) != 0 ? scroll : 0;
            const float lit = static_cast<float>(fade) * gWindowProgress.get(rdram_) * gWindowScale.get(rdram_);
            int32_t alpha;
            if (highlighted) {
                alpha = qv::trunc_w(lit);
            } else {
                alpha = qv::trunc_w(double{lit} * qv::read_f64(rdram_, kWindowDimmed));
                mode &= ~1u;
            }
            const uint32_t sprite = v + qv::read_u8(rdram_, option + WindowOption::kFirstImage) - 1;
            call(func_80272ED8, list(), sprite, static_cast<uint32_t>(image_x + option_x + x0),
                 static_cast<uint32_t>(image_y + option_top + y0 + s), static_cast<uint32_t>(alpha), mode,
                 qv::read_f32(rdram_, image + WindowImage::kScale));
            set_list(result());
        }
        call(screen_origin ? func_80274AA4 : func_80274B08, list());
        set_list(result());
    }

    uint32_t edge_fade(uint32_t option, int32_t y) {
        call(func_8026F644, record_, option, static_cast<uint32_t>(static_cast<int16_t>(y)));
        return result();
    }

    // The shadow pass and the text pass over the options of the range.
    void draw_texts() {
        const int16_t window = gWindowCurrentId.get(rdram_);
        const bool shadows = !(window >= 98 && window <= 107) || gGameState.get(rdram_) == state_lo(2);
        if (shadows) {
            for (uint32_t index = first(); index < first() + count(); ++index) draw_text(index, true);
        }
        for (uint32_t index = first(); index < first() + count(); ++index) draw_text(index, false);
    }

    void draw_text(uint32_t index, bool shadow) {
        call(func_8026F004, record_, index, 0u);
        const uint32_t text = result();
        const uint32_t option = window_option(rdram_, index);
        const uint16_t option_flags = qv::read_u16(rdram_, option + WindowOption::kFlags);
        if ((option_flags & WindowOption::kFlagHidden) != 0) return;
        if (shadow && (option_flags & WindowOption::kFlagShadow) == 0) return;
        const int32_t scroll = gWindowScrollPixels.get(rdram_);
        const int32_t option_top = qv::read_s16(rdram_, option + WindowOption::kY);
        const uint32_t row_height = qv::read_u16(rdram_, option + WindowOption::kRowHeight);
        const int32_t ty = option_top - hh_ + scroll;
        const int32_t f1 = static_cast<int32_t>(edge_fade(option, ty));
        const int32_t f2 = static_cast<int32_t>(edge_fade(option, ty + static_cast<int32_t>(row_height)));
        const bool under_cursor = index == cursor();
        const bool blink_shown = (option_flags & WindowOption::kFlagBlinks) == 0 || tick() % 23 < 16;
        bool shown;
        if (shadow) {
            shown = under_cursor || blink_shown;
        } else {
            shown = blink_shown &&
                    (!under_cursor || (option_flags & WindowOption::kFlagCursorBlinks) == 0 || tick() % 15 < 11);
        }
        if (!shown) return;
        const uint32_t colour = WindowColour::at(
            qv::read_u8(rdram_, option + (under_cursor ? WindowOption::kCursorColour : WindowOption::kColour)));
        auto byte = [&](uint32_t offset) { return int32_t{qv::read_u8(rdram_, colour + offset)}; };
        const int32_t alpha = gWindowAlpha.get(rdram_);
        const int32_t s = (option_flags & WindowOption::kFlagScrolls) != 0 ? scroll : 0;
        const int32_t x = qv::read_s16(rdram_, option + WindowOption::kX) - hw_;
        const int32_t y = option_top - hh_ + s;
        const uint32_t style = option_flags & WindowOption::kFlagTextStyle;
        const uint32_t text_width = qv::read_u16(rdram_, option + WindowOption::kTextWidth);
        if (shadow) {
            const int32_t a = byte(WindowColour::kTop + 3);
            call(func_80259DC8, buffer_, text, 0u, style, 0u, static_cast<uint32_t>(x - 3), static_cast<uint32_t>(y + 3),
                 text_width, row_height, 1u, 0u, 0u, 0u, static_cast<uint32_t>(alpha * a * f1 / 65025 / 2), 0u, 0u, 0u,
                 static_cast<uint32_t>(alpha * a * f2 / 65025 / 2));
        } else {
            call(func_80259DC8, buffer_, text, 0u, style, 0u, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                 text_width, row_height, 1u, static_cast<uint32_t>(byte(0)), static_cast<uint32_t>(byte(1)),
                 static_cast<uint32_t>(byte(2)), static_cast<uint32_t>(alpha * byte(3) * f1 / 65025),
                 static_cast<uint32_t>(byte(4)), static_cast<uint32_t>(byte(5)), static_cast<uint32_t>(byte(6)),
                 static_cast<uint32_t>(alpha * byte(7) * f2 / 65025));
        }
    }

    uint32_t entry_list_;
    uint32_t buffer_;
    uint32_t record_ = 0;
    uint32_t flags_ = 0;
    uint32_t pulse_ticks_ = 0;
    bool change_ = false;
    int32_t hw_ = 0, hh_ = 0;
};

// The option text of func_8026F004, with the letter-by-letter reveal.
class WindowOptionText {
public:
    WindowOptionText(uint8_t* rdram, GuestCpuContext* ctx, uint32_t record, uint32_t index, bool wide)
        : rdram_(rdram), ctx_(ctx), record_(record), index_(index), wide_(wide) {
        option_ = window_option(rdram, index);
        text_ = qv::read_u32(rdram, option_ + (wide ? WindowOption::kWideText : WindowOption::kText));
    }

    uint32_t run() {
        const uint16_t terminator = window_reveal_code(rdram_, kRevealTerminator, wide_);
        qv::write_u16(rdram_, gWindowRevealText.at(0), terminator);
        switch (gWindowRevealing.get(rdram_)) {
            case 0: return text_;
            case 1:
                if (gWindowState.get(rdram_) == 2) {
                    gWindowRevealing.set(rdram_, 2);
                    gWindowRevealTime.set(rdram_, gTickCount.get(rdram_));
                }
                break;
            case 2: {
                const uint32_t revealing = gWindowRevealIndex.get(rdram_);
                if (index_ < revealing) return text_;
                if (index_ == revealing) {
                    reveal_step(terminator);
                    return buffer();
                }
                break;
            }
            default: break;
        }
        const uint16_t flags = qv::read_u16(rdram_, option_ + WindowOption::kFlags);
        return (flags & WindowOption::kFlagAfterReveal) != 0 ? buffer() : text_;
    }

private:
    uint16_t element(uint32_t i) const { return window_text_element(rdram_, text_, i, wide_); }

    void reveal_step(uint16_t terminator) {
        const uint32_t tick = gTickCount.get(rdram_);
        if (text_ == 0) qv::call_guest(rdram_, ctx_, func_8029A7E4, wide_ ? 0x8030BE20u : 0x8030BDDCu, 70u);
        if (tick - gWindowRevealTime.get(rdram_) > 4) {
            gWindowRevealTime.set(rdram_, tick);
            gWindowRevealCount.set(rdram_, static_cast<uint16_t>(gWindowRevealCount.get(rdram_) + 1));
            const uint16_t c = text_ == 0 ? terminator : element(gWindowRevealCount.get(rdram_));
            if (c == window_reveal_code(rdram_, kRevealCodeB, wide_)) {
                start_sound(rdram_, ctx_, kSoundRevealSpecial);
            } else if (c != window_reveal_code(rdram_, kRevealCodeA, wide_) && c != window_reveal_code(rdram_, kRevealCodeC, wide_) &&
                       c != terminator) {
                start_sound(rdram_, ctx_, kSoundRevealLetter);
            }
        }
        // The whole text into the buffer (a null text as an empty one).
        uint32_t length = 0;
        if (text_ != 0) {
            for (uint16_t c = element(0); c != terminator; c = element(++length))
                qv::write_u16(rdram_, gWindowRevealText.at(length), c);
        }
        qv::write_u16(rdram_, gWindowRevealText.at(length), terminator);
        const uint32_t count = gWindowRevealCount.get(rdram_);
        if (qv::read_u16(rdram_, gWindowRevealText.at(count)) == terminator) {
            const uint32_t first = qv::read_u16(rdram_, record_ + WindowRecord::kFirstOption);
            const uint32_t options = qv::read_u16(rdram_, record_ + WindowRecord::kOptionCount);
            const uint32_t current = gWindowRevealIndex.get(rdram_);
            qv::call_guest(rdram_, ctx_, func_8026F8A8, first, options, current,
                           uint32_t{WindowOption::kFlagRevealTarget});
            const uint32_t next = qv::result_u32(ctx_) & 0xFFFF;
            if (next == current) {
                gWindowRevealing.set(rdram_, 0);
                const uint32_t record_flags = qv::read_u32(rdram_, record_ + WindowRecord::kFlags);
                if ((record_flags & WindowRecord::kFlagTimeOutAfterReveal) != 0 && gWindowState.get(rdram_) == 2)
                    gWindowStateTime.set(rdram_, tick);
            } else {
                start_sound(rdram_, ctx_, kSoundRevealNext);
                gWindowRevealIndex.set(rdram_, static_cast<uint16_t>(next));
            }
            gWindowRevealCount.set(rdram_, 0);
            return;
        }
        qv::write_u16(rdram_, gWindowRevealText.at(count), terminator);
        const uint16_t flags = qv::read_u16(rdram_, option_ + WindowOption::kFlags);
        if ((flags & WindowOption::kFlagNoRevealCursor) == 0 && tick % 10 > 5) {
            qv::write_u16(rdram_, gWindowRevealText.at(count), window_reveal_code(rdram_, kRevealCursor, wide_));
            qv::write_u16(rdram_, gWindowRevealText.at(count + 1), terminator);
        }
    }

    // The reveal buffer, or its 8-bit copy for 8-bit texts.
    uint32_t buffer() {
        if (wide_) return gWindowRevealText.address;
        qv::call_guest(rdram_, ctx_, func_8025B558, gWindowRevealText.address);
        return qv::result_u32(ctx_);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t record_;
    uint32_t index_;
    bool wide_;
    uint32_t option_ = 0;
    uint32_t text_ = 0;
};

}  // namespace

// a0 = display-list pointer, a1 = frame graphics buffer (a2 not read): runs
// one frame of the window system; v0 = the pointer after the window's commands.
QV_GUEST_FUNCTION(0x8026BCE0, func_8026BCE0) {
    const uint32_t entry_list = ctx->u32(qv::reg::a0), entry_buffer = ctx->u32(qv::reg::a1);
    // The argument home slot, where the exit hooks find the entry pointer.
    qv::write_u32(rdram, ctx->u32(qv::reg::sp), entry_list);
    qv::pc_menu_title_hook(rdram);
    qv::trace_guest_window(rdram, ctx, true);
    uint32_t end;
    {
        qv::GuestStackFrame frame(rdram, ctx, kWindowFrameSize);
        end = WindowRoutine(rdram, ctx, frame, entry_list, entry_buffer).run();
    }
    ctx->set_u32(qv::reg::v0, end);
    qv::frontend_window_hook(rdram, ctx, entry_buffer);
    qv::pc_menu_window_hook(rdram, ctx, entry_buffer);
}

// The draw entry: a0 = display-list pointer, a1 = frame graphics buffer, a2 =
// address of the command counter. The window's commands and a pipe sync are
// appended and counted; v0 = the pointer after the pipe sync.
QV_GUEST_FUNCTION(0x8026BBD0, func_8026BBD0) {
    const uint32_t list = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1), counter = ctx->u32(qv::reg::a2);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    auto stuck = [&] { return gWindowState.get(rdram) == 1 && gWindowCurrentId.get(rdram) != kNoWindowShown; };
    if (stuck()) qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BC98u, 0x8030BCC4u, 0x8030BD04u, 1567u);
    qv::call_guest(rdram, ctx, func_8026BCE0, list, buffer, counter);
    if (stuck()) qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BD0Cu, 0x8030BD38u, 0x8030BD78u, 1571u);
    qv::GfxCursor cursor(rdram, qv::result_u32(ctx));
    qv::f3d::pipe_sync(cursor);
    qv::write_u32(rdram, counter, qv::read_u32(rdram, counter) + (cursor.address() - list) / 8);
    qv::return_u32(ctx, cursor.address());
}

// a0 = WindowRecord, a1 = option index, a2 = text kind (0 the 8-bit text,
// else the 16-bit one): v0 = the text to draw, the reveal buffer while the
// option is being revealed.
QV_GUEST_FUNCTION(0x8026F004, func_8026F004) {
    const uint32_t record = ctx->u32(qv::reg::a0), index = ctx->u32(qv::reg::a1) & 0xFFFF;
    const bool wide = ctx->u32(qv::reg::a2) != 0;
    qv::return_u32(ctx, WindowOptionText(rdram, ctx, record, index, wide).run());
}

// a0 = WindowRecord, a1 = WindowOption, a2 = y (s16) from the window's centre:
// v0 = 0..255, the fade of a scrolling row toward the window's edges.
QV_GUEST_FUNCTION(0x8026F644, func_8026F644) {
    const uint32_t record = ctx->u32(qv::reg::a0), option = ctx->u32(qv::reg::a1);
    const int32_t y = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    if ((qv::read_u16(rdram, option + WindowOption::kFlags) & WindowOption::kFlagScrolls) == 0) {
        qv::return_u32(ctx, 255);
        return;
    }
    const int32_t third = static_cast<int32_t>(qv::read_u16(rdram, record + WindowRecord::kHeight)) / 3;
    const int32_t v = 512 - qv::div32(std::abs(y) * 512, third, 0x8026F6A8).quotient;
    qv::return_u32(ctx, v >= 256 ? 255u : v < 0 ? 0u : static_cast<uint32_t>(v));
}
