// The dial a new save slot is named on: 33 characters on an ellipse turned by
// the stick, the one under the selector enlarged and blinking. A picks it (it
// flies to the end of the name field and is appended when it lands), B or the
// delete character removes the last one, START accepts the name. The name
// field is row 7 of the front-end options, its prompt row 8, both shown in
// window 11; two pulsing markers frame the name as it grows and shrinks.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/events/event_text.h"
#include "core/hooks/guest_traces.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/list_slot_routine.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

// The dial's state (front-end zeroed variables).
constexpr qv::GuestVar<int16_t> gNameWheelTarget{0x802154B2};  // angle the dial eases toward
constexpr qv::GuestVar<int16_t> gNameWheelAngle{0x802154B4};
constexpr qv::GuestVar<int16_t> gNameWheelIndex{0x802154B6};      // character under the selector
constexpr qv::GuestVar<int16_t> gNameWheelLastIndex{0x802154B8};  // of the previous frame
constexpr qv::GuestVar<int16_t> gNameFlyChar{0x802154BA};         // flying to the field, -1 none
constexpr qv::GuestVar<uint8_t> gNameLength{0x802154BC};
constexpr qv::GuestVar<int16_t> gNameFlyState{0x802154BE};    // 0 choosing, 1 a character flies
constexpr qv::GuestVar<int16_t> gNameLayoutHold{0x802154C0};  // 1 until the first edit
constexpr qv::GuestVar<int32_t> gNameFieldRight{0x802154C4};  // x anchor of the right marker
constexpr qv::GuestVar<int32_t> gNamePitch{0x802154C8};       // pixels per name character
constexpr qv::GuestVar<int32_t> gNameGlyphSize{0x802154CC};
constexpr qv::GuestVar<uint8_t> gNameWheelFirst{0x802154D0};  // the first frame after set-up
constexpr qv::GuestVar<int16_t> gNameWheelPushStart{0x80215918};
constexpr qv::GuestVar<int16_t> gNameWheelPush{0x8021591A};  // x |x| of the stick, 0 in the dead zone
constexpr qv::GuestVar<int16_t> gNameWheelPrevPush{0x8021546C};
constexpr qv::GuestVar<int32_t> gNamePulseStep{0x80215920};
constexpr qv::GuestVar<uint8_t> gNameMaxLength{0x80215924};
constexpr qv::GuestVar<uint32_t> gNameBuffer{0x80215928};
constexpr qv::GuestVar<int16_t> gNameFieldAlpha{0x8021592C};
constexpr qv::GuestVar<int32_t> gNamePulse{0x80215940};  // 0..15
constexpr qv::GuestVar<float> gNameFlyX{0x80215944};
constexpr qv::GuestVar<float> gNameFlyY{0x80215948};
constexpr qv::GuestVar<float> gNameFlyTargetX{0x8021594C};
constexpr qv::GuestVar<float> gNameFlyTargetY{0x80215950};
constexpr qv::GuestVar<float> gNameFlyW{0x80215440};
constexpr qv::GuestVar<float> gNameFlyH{0x80215444};
constexpr qv::GuestVar<float> gNameFlyTargetW{0x80215448};
constexpr qv::GuestVar<float> gNameFlyTargetH{0x8021544C};
constexpr qv::GuestVar<float> gNameFieldLeftF{0x80215450};
constexpr qv::GuestVar<float> gNameFieldLeftTarget{0x80215454};
constexpr qv::GuestVar<float> gNameFieldRightF{0x8021545C};
constexpr qv::GuestVar<float> gNameFieldRightTarget{0x80215460};
constexpr uint32_t kNameCharText = 0x80208498;  // gNameCharText: one character and its end

// Game data: the dial's two character tables, the count taken from the first,
// and the easing factors and landing thresholds (f64).
constexpr uint32_t kDialFirstTable = 0x80208314, kDialSecondTable = 0x802082FC, kDialFirstCount = 0x80208350;
constexpr uint32_t kFlyEaseX = 0x8020ECE8, kFlyEaseY = 0x8020ECF0, kFlyEaseW = 0x8020ECF8, kFlyEaseH = 0x8020ED00;
constexpr uint32_t kLandX = 0x8020ED08, kLandY = 0x8020ED10;
constexpr uint32_t kLeftEase = 0x8020ED18, kRightEase = 0x8020ED20;

constexpr uint32_t kNameRow = 7, kPromptRow = 8;
constexpr uint32_t kGlyphColour = 16, kMarkerColour = 19;

constexpr int32_t kDialCharacters = 33;
constexpr int32_t kDialSpacing = 1986;  // 16-bit angle units between two characters
constexpr int32_t kDialRest = 0x7FFF;   // the angle with character 0 under the selector
constexpr int32_t kDialIndexBase = 0x83E0;
constexpr int32_t kDialSelectorAngle = 0x6002;
constexpr int32_t kStickDeadZone = 9;
constexpr uint8_t kDeleteCharacter = 0x7F;
constexpr int32_t kScreenCentreX = 160, kScreenCentreY = 120;

constexpr uint16_t kSideButtons = InputState::kDpadLeft | InputState::kDpadRight;
constexpr uint16_t kEditButtons = InputState::kButtonA | InputState::kButtonB;
constexpr uint32_t kSoundSide = 12, kSoundDial = 144, kSoundRefused = 43, kSoundCancel = 222;
constexpr uint32_t kSoundDelete = 228, kSoundPick = 145, kSoundLand = 1;
constexpr uint32_t kCloseWindow = 0x4000;
constexpr GameState kNamedState = state_lo(0x01000000), kCancelState = state_lo(0x00200000);
constexpr uint32_t kCancelFadeHi = 0x04000000;

// The routine's stack frame: outgoing arguments up to sp + 0x5C, the list pointer above them.
constexpr uint32_t kFrameSize = 0x68, kListSlot = 0x60;
constexpr uint32_t kMarkerVertices = FrameRecord::kSpriteVertices;

uint32_t name_row() { return WindowOption::at(WindowOption::kFrontEndTable, kNameRow); }

class NameWheelFrame : ListSlotRoutine {
public:
    NameWheelFrame(uint8_t* rdram, GuestCpuContext* ctx)
        : ListSlotRoutine(rdram, ctx, 0),
          start_(ctx->u32(qv::reg::a0)),
          buffer_(ctx->u32(qv::reg::a1)),
          counter_(ctx->u32(qv::reg::a2)),
          frame_(rdram, ctx, kFrameSize) {
        slot_ = frame_.at(kListSlot);
        set_list(start_);
    }

    uint32_t run() {
        call(func_8025B300, gNameBuffer.get(rdram_));
        length_ = static_cast<int32_t>(result());
        if (newly_pressed(kSideButtons)) sound(kSoundSide);
        stick();
        index();
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t j = 0; j < kDialCharacters; ++j) dial_character(pass, j);
        }
        selected();
        accept();
        edit();
        flight();
        call(func_80259BD4, slot_, buffer_);
        pulse();
        const int16_t alpha = gNameFieldAlpha.get(rdram_);
        gNameFieldAlpha.set(rdram_, static_cast<int16_t>(window_open() ? std::min(alpha + 16, 255) : 0));
        markers();
        layout();
        qv::trace_name_wheel(gNameWheelIndex.get(rdram_), gNameLength.get(rdram_), gNameFlyState.get(rdram_) != 0);
        qv::write_u32(rdram_, counter_, qv::read_u32(rdram_, counter_) + (list() - start_) / 8);
        return list();
    }

private:
    bool newly_pressed(uint16_t mask) const {
        return (InputState::pad_buttons(rdram_) & mask) != 0 && (InputState::pad_buttons_prev(rdram_) & mask) == 0;
    }
    bool window_open() const { return gWindowState.get(rdram_) == 2; }
    bool fading() {
        call(func_802753C0);
        return result() != 0;
    }
    int32_t window_alpha() const { return gWindowAlpha.get(rdram_); }
    static int16_t rest_angle(int32_t index) { return static_cast<int16_t>(kDialRest - kDialSpacing * index); }

    // The stick turns the dial while pushed; a push that ends before the
    // selector moved by a whole character still steps one in its direction.
    void stick() {
        const int32_t p = qv::read_s8(rdram_, InputState::field(InputState::kProcessedX));
        const int16_t previous = gNameWheelPush.get(rdram_);
        gNameWheelPrevPush.set(rdram_, previous);
        const int16_t push = static_cast<int16_t>(std::abs(p) > kStickDeadZone ? p * std::abs(p) : 0);
        gNameWheelPush.set(rdram_, push);
        if (push == 0) {
            if (previous != 0 && gNameWheelIndex.get(rdram_) == gNameWheelPushStart.get(rdram_)) {
                int32_t i = gNameWheelIndex.get(rdram_) + (previous > 0 ? 1 : -1);
                if (i >= kDialCharacters) i = 0;
                if (i < 0) i = kDialCharacters - 1;
                gNameWheelIndex.set(rdram_, static_cast<int16_t>(i));
                gNameWheelTarget.set(rdram_, rest_angle(i));
            }
            const int16_t angle = gNameWheelAngle.get(rdram_);
            const auto difference = static_cast<int16_t>(angle - gNameWheelTarget.get(rdram_));
            gNameWheelAngle.set(rdram_, static_cast<int16_t>(angle - (difference >> 4)));
        } else {
            if (previous == 0) gNameWheelPushStart.set(rdram_, gNameWheelIndex.get(rdram_));
            gNameWheelAngle.set(rdram_, static_cast<int16_t>(gNameWheelAngle.get(rdram_) - (push >> 3)));
        }
    }

    // The character under the selector follows the angle; each change plays a click.
    void index() {
        int32_t index = (kDialIndexBase - gNameWheelAngle.get(rdram_)) / kDialSpacing;
        if (index == kDialCharacters) index = 0;
        gNameWheelIndex.set(rdram_, static_cast<int16_t>(index));
        if (gNameWheelPush.get(rdram_) != 0) gNameWheelTarget.set(rdram_, rest_angle(index));
        if (gNameWheelFirst.get(rdram_) != 0) {
            gNameWheelLastIndex.set(rdram_, static_cast<int16_t>(index));
            gNameWheelFirst.set(rdram_, 0);
        }
        if (index != gNameWheelLastIndex.get(rdram_)) sound(kSoundDial);
        gNameWheelLastIndex.set(rdram_, static_cast<int16_t>(index));
    }

    uint8_t dial_char(int32_t j) const {
        const auto count = static_cast<int32_t>(qv::read_u32(rdram_, kDialFirstCount));
        return j < count ? qv::read_u8(rdram_, kDialFirstTable + static_cast<uint32_t>(j))
                         : qv::read_u8(rdram_, kDialSecondTable + static_cast<uint32_t>(j - count));
    }

    void set_char_text(uint8_t c) { qv::write_u8(rdram_, kNameCharText, c); }

    // Pass 0 queues the shadows, pass 1 the characters; the selected one is kept for later.
    void dial_character(int pass, int32_t j) {
        const auto s = static_cast<int16_t>(gNameWheelAngle.get(rdram_) + kDialSpacing * j - kDialSelectorAngle);
        call(sins, static_cast<uint32_t>(static_cast<uint16_t>(s)));
        const auto sine = static_cast<int16_t>(result());
        call(coss, static_cast<uint32_t>(static_cast<uint16_t>(s)));
        const auto cosine = static_cast<int16_t>(result());
        const int32_t x = qv::trunc_w(sine * 120.0 / 32768.0 - 7.0);
        const int32_t y = qv::trunc_w(cosine * 96.0 / 32768.0 - 10.0);
        const uint8_t c = dial_char(j);
        set_char_text(c);
        if (c == gNameFlyChar.get(rdram_)) return;
        const bool chosen = j == gNameWheelIndex.get(rdram_);
        const auto shade = static_cast<uint32_t>(window_alpha() / 2);
        const auto a = static_cast<uint32_t>(window_alpha());
        auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
        if (pass == 0) {
            if (chosen) {
                call(func_80259CCC, buffer_, kNameCharText, 0u, 1u, 0u, u(x - 11), u(y), 48u, 40u, 1u, 0u, 0u, 0u, shade);
            } else {
                call(func_80259CCC, buffer_, kNameCharText, 0u, 1u, 0u, u(x - 4), u(y + 3), 24u, 20u, 1u, 0u, 0u, 0u,
                     shade);
            }
        } else if (chosen) {
            chosen_char_ = c;
            chosen_x_ = x;
            chosen_y_ = y;
        } else {
            call(func_80259DC8, buffer_, kNameCharText, 0u, 1u, 0u, u(x), u(y), 24u, 20u, 1u, 200u, 200u, 200u, a, 255u,
                 255u, 255u, a);
        }
    }

    // A text in the glyph colours of window colour 16 with the alpha given.
    void glyph(uint32_t flag, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t alpha) {
        const uint32_t colour = WindowColour::at(kGlyphColour);
        auto c = [&](uint32_t offset) { return uint32_t{qv::read_u8(rdram_, colour + offset)}; };
        const uint32_t t = WindowColour::kTop, b = WindowColour::kBottom;
        call(func_80259DC8, buffer_, kNameCharText, 0u, flag, 0u, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
             static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1u, c(t), c(t + 1), c(t + 2), alpha, c(b), c(b + 1),
             c(b + 2), alpha);
    }

    // The enlarged selection, blinking, while no character flies.
    void selected() {
        if (gNameFlyChar.get(rdram_) != -1) return;
        const int32_t alpha = gTickCount.get(rdram_) % 20 < 15 ? window_alpha() : window_alpha() / 3;
        call(func_80259BD4, slot_, buffer_);
        set_char_text(chosen_char_);
        glyph(1, chosen_x_ - 5, chosen_y_ - 5, 48, 40, static_cast<uint32_t>(alpha));
    }

    void close_window() { call(func_8026AF6C, kCloseWindow); }

    // START with a name accepts it: the slot holds a game from now on.
    void accept() {
        if (!window_open() || !newly_pressed(InputState::kButtonStart) || fading()) return;
        if (gNameLength.get(rdram_) == 0) {
            sound(kSoundRefused);
            return;
        }
        gGameStatePending.set(rdram_, kNamedState);
        const uint32_t slot = gSaveSlot.get(rdram_);
        if (slot < SaveSlotRecord::kCount) {
            qv::write_u8(rdram_, gSlotStatus.at(slot), 1);
        } else {
            qv::write_event_line(qv::format_text(
                "{\"event\":\"save_slot_out_of_range\",\"routine\":\"func_801EAA7C\",\"slot\":%u}\n", slot));
        }
        close_window();
    }

    void layout_targets(int32_t n) {
        const int32_t w = 3 * gNameGlyphSize.get(rdram_) / 5;
        const int32_t t = n * w;
        gNameFieldLeftF.set(rdram_, static_cast<float>(qv::read_s16(rdram_, name_row() + WindowOption::kX)));
        gNameFieldRightF.set(rdram_, static_cast<float>(gNameFieldRight.get(rdram_)));
        gNameFieldLeftTarget.set(rdram_, static_cast<float>(-(t / 2) - w / 2 + kScreenCentreX));
        gNameFieldRightTarget.set(rdram_, static_cast<float>(t / 2 - w / 2 + kScreenCentreX));
    }

    // A picks the selected character, B deletes the last one or, on an empty
    // name, leaves the screen.
    void edit() {
        if (gNameFlyState.get(rdram_) != 0 || !window_open() || !newly_pressed(kEditButtons) || fading()) return;
        const bool back = (InputState::pad_buttons(rdram_) & InputState::kButtonB) != 0;
        const uint8_t c = back ? kDeleteCharacter : chosen_char_;
        const uint8_t length = gNameLength.get(rdram_);
        const uint32_t name = gNameBuffer.get(rdram_);
        if (c == kDeleteCharacter && length == 0) {
            if (!back) {
                sound(kSoundRefused);
                return;
            }
            if (gSaveToEeprom.get(rdram_) == 0) {
                gGameStatePending.set(rdram_, kCancelState);
            } else {
                call(func_80275270, kCancelFadeHi, 0u, 0.5f);
            }
            sound(kSoundCancel);
            close_window();
        } else if (c == kDeleteCharacter) {
            gNameLength.set(rdram_, static_cast<uint8_t>(length - 1));
            qv::write_u8(rdram_, name + length - 1, 0);
            sound(kSoundDelete);
            gNameLayoutHold.set(rdram_, 0);
            layout_targets(length_ - 1);
        } else if (length < gNameMaxLength.get(rdram_)) {
            sound(kSoundPick);
            gNameFlyState.set(rdram_, 1);
            gNameLayoutHold.set(rdram_, 0);
            gNameFlyChar.set(rdram_, c);
            layout_targets(length_ + 1);
            const int32_t w = 3 * gNameGlyphSize.get(rdram_) / 5;
            gNameFlyX.set(rdram_, static_cast<float>(chosen_x_ - 5));
            gNameFlyY.set(rdram_, static_cast<float>(chosen_y_ - 5));
            gNameFlyTargetX.set(rdram_, static_cast<float>(double{gNameFieldRightTarget.get(rdram_)} - 160.0 - w));
            gNameFlyTargetY.set(rdram_,
                                static_cast<float>(qv::read_s16(rdram_, name_row() + WindowOption::kY) - kScreenCentreY));
            gNameFlyW.set(rdram_, 48.0f);
            gNameFlyH.set(rdram_, 40.0f);
            gNameFlyTargetW.set(rdram_, static_cast<float>(gNameGlyphSize.get(rdram_)));
            gNameFlyTargetH.set(rdram_, static_cast<float>(gNameGlyphSize.get(rdram_)));
        } else {
            sound(kSoundRefused);
        }
    }

    void ease(qv::GuestVar<float> value, qv::GuestVar<float> target, uint32_t factor) {
        const double v = value.get(rdram_);
        value.set(rdram_, static_cast<float>(v + (double{target.get(rdram_)} - v) * qv::read_f64(rdram_, factor)));
    }

    // The picked character flies to the field's end, shrinking, and joins the name when it lands.
    void flight() {
        if (gNameFlyState.get(rdram_) != 1) return;
        ease(gNameFlyX, gNameFlyTargetX, kFlyEaseX);
        ease(gNameFlyY, gNameFlyTargetY, kFlyEaseY);
        ease(gNameFlyW, gNameFlyTargetW, kFlyEaseW);
        ease(gNameFlyH, gNameFlyTargetH, kFlyEaseH);
        const double x = gNameFlyX.get(rdram_), y = gNameFlyY.get(rdram_);
        const double w = gNameFlyW.get(rdram_), h = gNameFlyH.get(rdram_);
        const auto c = static_cast<uint8_t>(gNameFlyChar.get(rdram_));
        set_char_text(c);
        call(func_80259CCC, buffer_, kNameCharText, 0u, 0u, 0u, static_cast<uint32_t>(qv::trunc_w(x - 4)),
             static_cast<uint32_t>(qv::trunc_w(y + 4)), static_cast<uint32_t>(qv::trunc_w(w)),
             static_cast<uint32_t>(qv::trunc_w(h)), 1u, 0u, 0u, 0u, static_cast<uint32_t>(window_alpha() / 2));
        glyph(0, qv::trunc_w(x), qv::trunc_w(y), qv::trunc_w(w), qv::trunc_w(h), static_cast<uint32_t>(window_alpha()));
        if (std::fabs(x - gNameFlyTargetX.get(rdram_)) < qv::read_f64(rdram_, kLandX) &&
            std::fabs(y - gNameFlyTargetY.get(rdram_)) < qv::read_f64(rdram_, kLandY)) {
            sound(kSoundLand);
            gNameFlyState.set(rdram_, 0);
            gNameLayoutHold.set(rdram_, 0);
            const uint8_t length = gNameLength.get(rdram_);
            const uint32_t name = gNameBuffer.get(rdram_);
            qv::write_u8(rdram_, name + length, c);
            gNameLength.set(rdram_, static_cast<uint8_t>(length + 1));
            qv::write_u8(rdram_, name + length + 1, 0);
            gNameFlyChar.set(rdram_, -1);
        }
    }

    // The markers' pulse rises by one a frame and falls three times as fast.
    void pulse() {
        int32_t step = gNamePulseStep.get(rdram_);
        int32_t value = gNamePulse.get(rdram_) + step;
        if (step < 0) value += 2 * step;
        if (value < 0 || value > 15) {
            value -= 2 * step;
            gNamePulseStep.set(rdram_, -step);
        }
        gNamePulse.set(rdram_, value);
    }

    // One marker with its shadow quad: eight vertices, four triangles. The
    // right marker's vertices are the buffer's first; the left one's the eight written last.
    void marker(uint32_t kind, int32_t x, int32_t shadow_x, bool first) {
        const uint32_t row = name_row();
        const int32_t h = qv::read_u16(rdram_, row + WindowOption::kRowHeight);
        const int32_t wd = qv::read_u16(rdram_, row + WindowOption::kTextWidth);
        const int32_t top = qv::read_s16(rdram_, row + WindowOption::kY);
        const int32_t p = gNamePulse.get(rdram_);
        const auto alpha = static_cast<uint32_t>(gNameFieldAlpha.get(rdram_));
        const uint32_t colour = WindowColour::at(kMarkerColour);
        auto c = [&](uint32_t offset) { return uint32_t{qv::read_u8(rdram_, colour + offset)}; };
        const uint32_t t = WindowColour::kTop, b = WindowColour::kBottom;
        auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
        call(func_80276130, buffer_, kind, vertex_count_, u(x), u(top + h / 2), u(wd / 3 + p / 2), u(h / 2 + 3), c(t),
             c(t + 1), c(t + 2), alpha, c(b), c(b + 1), c(b + 2), alpha, c(t), c(t + 1), c(t + 2), alpha, c(b),
             c(b + 1), c(b + 2), alpha);
        vertex_count_ = result();
        call(func_80276080, buffer_, kind, vertex_count_, u(shadow_x), u(top + h / 2 + 3), u(wd / 3 + p / 2),
             u(h / 2 + 3), 0u, 0u, 0u, alpha / 2);
        vertex_count_ = result();
        call(func_80275DA4, list(), 0u);
        set_list(result());
        push(0x04700080, first ? buffer_ + kMarkerVertices : buffer_ + kMarkerVertices - 0x80 + 16 * vertex_count_);
        push(0xBF000000, 0x0028323C);
        push(0xBF000000, 0x00283C46);
        push(0xBF000000, 0x00000A14);
        push(0xBF000000, 0x0000141E);
    }

    void markers() {
        const int32_t p = gNamePulse.get(rdram_);
        const int32_t right = gNamePitch.get(rdram_) + gNameFieldRight.get(rdram_) + p;
        marker(3, right, right + 4, true);
        const int32_t left = qv::read_s16(rdram_, name_row() + WindowOption::kX) - p;
        marker(2, left - 4, left - 8, false);
    }

    // After the first edit the field's ends ease toward their targets.
    void layout() {
        if (gNameLayoutHold.get(rdram_) != 0) return;
        ease(gNameFieldLeftF, gNameFieldLeftTarget, kLeftEase);
        qv::write_s16(rdram_, name_row() + WindowOption::kX,
                      static_cast<int16_t>(qv::trunc_w(gNameFieldLeftF.get(rdram_))));
        ease(gNameFieldRightF, gNameFieldRightTarget, kRightEase);
        gNameFieldRight.set(rdram_, qv::trunc_w(gNameFieldRightF.get(rdram_)));
    }

    uint32_t start_, buffer_, counter_;
    qv::GuestStackFrame frame_;
    int32_t length_ = 0;
    uint8_t chosen_char_ = 0;
    int32_t chosen_x_ = 0, chosen_y_ = 0;
    uint32_t vertex_count_ = 0;
};

}  // namespace

// Prepares the dial: a0, a1 = the prompt's 8-bit and 16-bit texts, a2 = the
// name's maximum length, a3 = the name's glyph size, sp + 0x10 = the name buffer.
QV_GUEST_FUNCTION(0x801EA93C, func_801EA93C) {
    const uint32_t prompt = ctx->u32(qv::reg::a0), wide_prompt = ctx->u32(qv::reg::a1);
    const uint8_t max_length = ctx->u32(qv::reg::a2) & 0xFF;
    const int32_t size = static_cast<int32_t>(ctx->u32(qv::reg::a3) & 0xFF);
    const uint32_t buffer = qv::guest_arg_u32(rdram, ctx, 4);
    gNameWheelTarget.set(rdram, kDialRest);
    gNameWheelAngle.set(rdram, kDialRest);
    gNameWheelIndex.set(rdram, 0);
    gNameWheelPushStart.set(rdram, 0);
    gNameWheelLastIndex.set(rdram, 0);
    gNameLength.set(rdram, 0);
    gNameFlyState.set(rdram, 0);
    gNameWheelPush.set(rdram, 0);
    gNameFieldAlpha.set(rdram, 0);
    gNameFlyChar.set(rdram, -1);
    gNameLayoutHold.set(rdram, 1);
    gNamePulseStep.set(rdram, 1);
    gNameWheelFirst.set(rdram, 1);
    const uint32_t row = name_row();
    qv::write_u16(rdram, row + WindowOption::kTextWidth, static_cast<uint16_t>(size));
    qv::write_u16(rdram, row + WindowOption::kRowHeight, static_cast<uint16_t>(size));
    gNameGlyphSize.set(rdram, size);
    gNamePitch.set(rdram, 3 * size / 5);
    gNameBuffer.set(rdram, buffer);
    qv::write_u8(rdram, buffer, 0);
    qv::write_u32(rdram, row + WindowOption::kText, buffer);
    const int32_t right = kScreenCentreX - gNamePitch.get(rdram) / 2;
    gNameFieldRight.set(rdram, right);
    qv::write_s16(rdram, row + WindowOption::kX, static_cast<int16_t>(right));
    const uint32_t prompt_row = WindowOption::at(WindowOption::kFrontEndTable, kPromptRow);
    qv::write_u32(rdram, prompt_row + WindowOption::kText, prompt);
    qv::write_u32(rdram, prompt_row + WindowOption::kWideText, wide_prompt);
    gNameMaxLength.set(rdram, max_length);
}

// One frame of the dial: a0 = display-list pointer, a1 = frame graphics
// buffer, a2 = command counter; v0 = the advanced pointer.
QV_GUEST_FUNCTION(0x801EAA7C, func_801EAA7C) { qv::return_u32(ctx, NameWheelFrame(rdram, ctx).run()); }
