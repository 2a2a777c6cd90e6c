// The award screen, game state (0, 0x40000000): the model of resource pack 0
// grows in on a spinning turntable, holds and shrinks away, while a two-line
// title and then the award's name, split into two lines, fade in and out.
// The frame the name has faded out requests game state (0, 0x8000000).
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/text_pulse.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

// Game data of the front-end segment.
constexpr uint32_t kAwardTitle1 = 0x802084B0, kAwardTitle2 = 0x802084B4;  // u32: byte strings
constexpr uint32_t kAwardTitle1Wide = 0x802084B8, kAwardTitle2Wide = 0x802084BC;  // u32: 16-bit strings
constexpr uint32_t kAwardGrowScale = 0x8020ED68, kAwardGrowDivisor = 0x8020ED70;  // f64
constexpr uint32_t kAwardFullSize = 0x8020ED78;                                  // f64
constexpr uint32_t kAwardHoldSize = 0x8020ED80;                                  // f32
constexpr uint32_t kAwardShrink = 0x8020ED88;                                    // f64
constexpr uint32_t kAwardSpinWrap = 0x8020ED90, kAwardSpinTurn = 0x8020ED98;      // f64
constexpr uint32_t kAwardDrawnAbove = 0x8020EDA0;                                // f64

// Places of the frame graphics buffer.
constexpr uint32_t kAwardPerspective = FrameRecord::kWindowProjection;
constexpr uint32_t kAwardTranslation = FrameRecord::kWindowOptionScale;
constexpr uint32_t kAwardTilt = FrameRecord::kWindowTurn;
constexpr uint32_t kAwardScale = FrameRecord::kWindowFrameScale;
constexpr uint32_t kAwardAspectBits = 0x3FAAAAAB;

constexpr uint32_t kAwardHoldFrames = 145;
constexpr uint32_t kAwardTitleIn = 50, kAwardNameIn = 200, kAwardNameOut = 290;
constexpr uint32_t kAwardLineBytes = 24;  // each name line, its zero included
constexpr uint32_t kAwardWideNameLength = 14;

// The routine's stack frame: outgoing arguments up to sp + 0x54.
constexpr uint32_t kAwardFrameSize = 0x58;

int16_t faded_in(int16_t alpha) { return static_cast<int16_t>(std::min(alpha + 16, 255)); }
int16_t faded_out(int16_t alpha) { return static_cast<int16_t>(std::max(alpha - 32, 0)); }

class AwardFrame {
public:
    AwardFrame(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), start_(ctx->u32(qv::reg::a0)), buffer_(ctx->u32(qv::reg::a1)),
          index_(ctx->u32(qv::reg::a2) & 0xFF), counter_(ctx->u32(qv::reg::a3)), frame_(rdram, ctx, kAwardFrameSize),
          count_(gModeFrames.get(rdram)), cursor_(start_) {}

    uint32_t run() {
        skip();
        motion();
        texts_state();
        if (gAwardTitleAlpha.get(rdram_) > 0 || gAwardNameAlpha.get(rdram_) > 0) texts();
        model();
        qv::write_u32(rdram_, counter_, qv::read_u32(rdram_, counter_) + (cursor_ - start_) / 8);
        return cursor_;
    }

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    double data(uint32_t address) const { return qv::read_f64(rdram_, address); }

    // A, only with the boot option, jumps to the last phase of both.
    void skip() {
        const bool pressed = (InputState::pad_buttons(rdram_) & InputState::kButtonA) != 0 &&
                             (InputState::pad_buttons_prev(rdram_) & InputState::kButtonA) == 0;
        if (!pressed || gDebugKeys.get(rdram_) == 0) return;
        gAwardMotion.set(rdram_, 2);
        gAwardTextState.set(rdram_, 3);
    }

    void motion() {
        switch (gAwardMotion.get(rdram_)) {
        case 0: {
            // The sine's peak falls on frame 90.
            call(sins, count_ * 16384 * 60 / 60 / 90);
            const double sine = static_cast<int16_t>(qv::result_u32(ctx_));
            gAwardSize.set(rdram_, static_cast<float>(sine * data(kAwardGrowScale) / data(kAwardGrowDivisor)));
            if (double{gAwardSize.get(rdram_)} >= data(kAwardFullSize)) {
                gAwardSize.set(rdram_, qv::read_f32(rdram_, kAwardHoldSize));
                gAwardMotion.set(rdram_, 1);
                gAwardHold.set(rdram_, kAwardHoldFrames);
            }
            break;
        }
        case 1: {
            const uint32_t hold = gAwardHold.get(rdram_);
            gAwardHold.set(rdram_, hold - 1);
            if (hold == 0) gAwardMotion.set(rdram_, 2);
            break;
        }
        case 2:
            gAwardSize.set(rdram_, static_cast<float>(double{gAwardSize.get(rdram_)} * data(kAwardShrink)));
            break;
        default:
            break;
        }
    }

    void texts_state() {
        switch (gAwardTextState.get(rdram_)) {
        case 0:
            if (count_ != kAwardTitleIn) break;
            gAwardTextState.set(rdram_, 1);
            gAwardTitleAlpha.set(rdram_, 0);
            gAwardNameAlpha.set(rdram_, 0);
            break;
        case 1:
            gAwardTitleAlpha.set(rdram_, faded_in(gAwardTitleAlpha.get(rdram_)));
            if (count_ == kAwardNameIn) gAwardTextState.set(rdram_, 2);
            break;
        case 2:
            gAwardTitleAlpha.set(rdram_, faded_out(gAwardTitleAlpha.get(rdram_)));
            gAwardNameAlpha.set(rdram_, faded_in(gAwardNameAlpha.get(rdram_)));
            if (count_ == kAwardNameOut) gAwardTextState.set(rdram_, 3);
            break;
        case 3:
            gAwardNameAlpha.set(rdram_, faded_out(gAwardNameAlpha.get(rdram_)));
            if (gAwardNameAlpha.get(rdram_) == 0) gGameStatePending.set(rdram_, state_lo(0x8000000));
            break;
        default:
            break;
        }
    }

    // The name of the award at its n-th space: line 1 before it, line 2 after
    // it. The award count comes from save data, so it is held to the table's
    // last entry; each line keeps at most 23 characters, and a name with
    // fewer spaces than asked goes whole into line 1.
    void split_name() {
        const uint32_t award = std::min(gAwardIndex.get(rdram_), AwardNameRecord::kLast);
        const uint32_t name = qv::read_u32(rdram_, AwardNameRecord::at(award) + AwardNameRecord::kText);
        const uint32_t breaks = qv::read_u8(rdram_, AwardNameRecord::kBreaks + award);
        uint32_t line = gAwardNameLine1.address;
        uint32_t length = 0;
        uint32_t spaces = 0;
        qv::write_u8(rdram_, gAwardNameLine2.address, 0);
        for (uint32_t at = name;; ++at) {
            const uint8_t c = qv::read_u8(rdram_, at);
            if (c == 0) break;
            if (c == ' ' && breaks != 0 && ++spaces == breaks && line == gAwardNameLine1.address) {
                qv::write_u8(rdram_, line + length, 0);
                line = gAwardNameLine2.address;
                length = 0;
                continue;
            }
            if (length + 1 < kAwardLineBytes) qv::write_u8(rdram_, line + length++, c);
        }
        qv::write_u8(rdram_, line + length, 0);
    }

    uint32_t measured(uint32_t text) {
        call(func_8025B300, text);
        return qv::result_u32(ctx_);
    }

    void shadow(uint32_t text, uint32_t wide, uint32_t centre, uint32_t y, uint32_t size, int16_t alpha) {
        call(func_80259CCC, buffer_, text, wide, 0u, centre, 0u, y, size, size, 1u, 0u, 0u, 0u,
             static_cast<uint32_t>(alpha / 2));
    }
    void text(uint32_t text, uint32_t wide, uint32_t y, uint32_t size, int16_t alpha, uint32_t pulse) {
        const auto a = static_cast<uint32_t>(alpha);
        call(func_80259DC8, buffer_, text, wide, 0u, 160u, 0u, y, size, size, 1u, 255u, 255u - pulse, 0u, a, 255u,
             pulse, 0u, a);
    }

    void texts() {
        const uint32_t title1 = qv::read_u32(rdram_, kAwardTitle1), title1_wide = qv::read_u32(rdram_, kAwardTitle1Wide);
        const uint32_t title2 = qv::read_u32(rdram_, kAwardTitle2), title2_wide = qv::read_u32(rdram_, kAwardTitle2Wide);
        const int16_t title_alpha = gAwardTitleAlpha.get(rdram_);
        shadow(title1, title1_wide, 156, 24, 26, title_alpha);
        shadow(title2, title2_wide, 157, 203, 22, title_alpha);
        split_name();
        const uint32_t line1 = gAwardNameLine1.address, line2 = gAwardNameLine2.address;
        const bool narrow = measured(line1) < kAwardWideNameLength && measured(line2) < kAwardWideNameLength;
        const uint32_t size = narrow ? 33 : 29;
        const int16_t name_alpha = gAwardNameAlpha.get(rdram_);
        shadow(line1, 0, 157, 88, size, name_alpha);
        shadow(line2, 0, 157, 118, size, name_alpha);
        const uint32_t p = step_text_pulse(rdram_, gAwardPulse, gAwardPulseStep, 15);
        text(title1, title1_wide, 20, 26, title_alpha, p);
        text(title2, title2_wide, 200, 22, title_alpha, p);
        text(line1, 0, 85, size, name_alpha, p);
        text(line2, 0, 115, size, name_alpha, p);
    }

    void model() {
        float spin = static_cast<float>(double{gAwardSpin.get(rdram_)} + (12.0 - 2.0 * double{gAwardSize.get(rdram_)}));
        if (double{spin} > data(kAwardSpinWrap)) spin = static_cast<float>(double{spin} - data(kAwardSpinTurn));
        gAwardSpin.set(rdram_, spin);
        if (count_ < 2) {
            call(guPerspective, buffer_ + kAwardPerspective, gPerspNorm.address, 45.0f, kAwardAspectBits, 40.0f,
                 4000.0f, 1.0f);
            call(guLookAtReflect, buffer_ + FrameRecord::kReflectView, buffer_ + FrameRecord::kLookAt, 5.0f, 7.0f,
                 400.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
            call(guMtxIdent, buffer_ + kAwardTranslation);
            call(guMtxIdent, buffer_ + kAwardTilt);
        }
        const float scale = gAwardSize.get(rdram_) * 0.125f;
        call(guScale, buffer_ + kAwardScale, scale, scale, scale);
        call(guRotate, gPackSpinMatrices.address + 64 * index_, gAwardSpin.get(rdram_), 1.0f, 1.0f, 1.0f);
        if (double{gAwardSize.get(rdram_)} > data(kAwardDrawnAbove)) {
            call(func_801F4FBC, buffer_, cursor_);
            cursor_ = qv::result_u32(ctx_);
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t start_;
    uint32_t buffer_;
    uint32_t index_;
    uint32_t counter_;
    qv::GuestStackFrame frame_;
    uint32_t count_;
    uint32_t cursor_;
};

}  // namespace

// The award screen's part of the frame: a0 = display-list pointer, a1 = frame
// graphics buffer, a2 = frame index, a3 = the list-length word, which grows by
// the commands appended. Returns the advanced pointer.
QV_GUEST_FUNCTION(0x801ED800, func_801ED800) { qv::return_u32(ctx, AwardFrame(rdram, ctx).run()); }
