// The slot ticker's frame: the translucent panel under its own camera, the
// item icons travelling with their characters, and the scrolling line with its
// shadow. Each time the line has moved by one glyph the characters shift one
// slot to the left and the next one of the text enters at the right.
#include <algorithm>
#include <cstring>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "core/hooks/ticker_icon_patches.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kTickerPanelList = 0x80208400;
constexpr uint32_t kTickerPanelAmbient = 0x80208448;
constexpr uint32_t kTickerPanelLight1 = 0x80208450;
constexpr uint32_t kTickerPanelLight2 = 0x80208460;
constexpr uint32_t kTickerSpeedBlend = 0x8020ECE0;  // f64
constexpr uint32_t kTickerSlotRoom = 44;
constexpr uint32_t kTickerItems = 5;
constexpr int32_t kTickerIconStartX = 310;
constexpr uint32_t kTickerIconY = 194;
constexpr int32_t kTickerWideShift = 54;
constexpr uint32_t kTickerFrameSize = 0x48;  // outgoing argument words of the calls below (18 for the printer)

// A remainder as the guest takes it; a zero divisor (nothing composed yet) gives 0.
int32_t ticker_remainder(int32_t dividend, int32_t divisor) {
    if (divisor == 0) return 0;
    return qv::div32_unguarded(dividend, divisor).remainder;
}

uint16_t ticker_end_code(const uint8_t* rdram) { return qv::read_u16(rdram, gTickerEndCode.at(gTickerMode.get(rdram))); }

// The registers a draw call is made with, kept to make it again unchanged.
struct TickerDrawRegisters {
    uint64_t gpr[32];
    uint64_t fpr[32];
    uint32_t status;

    explicit TickerDrawRegisters(const GuestCpuContext* ctx) : status(ctx->status) {
        std::memcpy(gpr, ctx->gpr, sizeof gpr);
        std::memcpy(fpr, ctx->fpr, sizeof fpr);
    }
    void restore(GuestCpuContext* ctx) const {
        std::memcpy(ctx->gpr, gpr, sizeof gpr);
        std::memcpy(ctx->fpr, fpr, sizeof fpr);
        ctx->status = status;
    }
};

class TickerFrame {
public:
    TickerFrame(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), gdl_(ctx->u32(qv::reg::a0)), buffer_(ctx->u32(qv::reg::a1)),
          frame_(rdram, ctx, kTickerFrameSize) {}

    uint32_t run() {
        qv::fit_ticker_to_screen(rdram_);
        panel_state();
        fade();
        panel_alpha();
        panel();
        scroll();
        call_list(func_80274868);
        for (uint32_t k = 0; k < kTickerItems; ++k) icon(k);
        call_list(func_80274AA4);
        text();
        qv::GfxCursor c(rdram_, gdl_);
        qv::f3d::pipe_sync(c);
        return c.address();
    }

private:
    void panel_state() {
        namespace f3d = qv::f3d;
        qv::GfxCursor c(rdram_, gdl_);
        f3d::matrix(c, f3d::kMtxProjection | f3d::kMtxLoad, buffer_ + FrameRecord::kProjection);
        f3d::matrix(c, f3d::kMtxProjection, buffer_ + FrameRecord::kLookAtView);
        f3d::matrix(c, f3d::kMtxLoad, buffer_ + FrameRecord::kTickerTranslation);
        f3d::rdp_half_1(c, gTickerPerspNorm.get(rdram_));
        f3d::pipe_sync(c);
        c.push(0xBB000000, 0x07C007C0);
        c.push(0xBA001402, 0);
        f3d::clear_geometry_mode(c, 0xFFFFFFFF);
        f3d::set_geometry_mode(c, 0x00020204);
        c.push(0xBC000002, 0x80000060);
        c.push(0x03860010, kTickerPanelLight1);
        c.push(0x03880010, kTickerPanelLight2);
        c.push(0x038A0010, kTickerPanelAmbient);
        c.push(0xB900031D, 0x005041C8);
        c.push(0xFCFFFFFF, 0xFFFE793C);
        gdl_ = c.address();
    }

    void fade() {
        const uint32_t hi = gGameStateHi.get(rdram_);
        const uint32_t lo = gGameStateLo.get(rdram_);
        const int32_t fade = gTickerFade.get(rdram_);
        if ((hi & 0x00050400) != 0 || (lo & 0x08010080) != 0) {
            gTickerFade.set(rdram_, static_cast<int16_t>(std::min(fade + 16, 255)));
        } else if ((hi & 0x00080002) != 0 || (lo & 0x02020000) != 0) {
            gTickerFade.set(rdram_, static_cast<int16_t>(std::max(fade - 16, 0)));
        }
    }

    void panel_alpha() {
        const int32_t fade = gTickerFade.get(rdram_);
        for (uint32_t v = 0; v < 7; ++v) {
            const int32_t alpha = fade * (v < 4 ? 40 : 180) / 255;
            qv::write_u8(rdram_, TickerPanelVertex::at(v) + TickerPanelVertex::kAlpha, static_cast<uint8_t>(alpha));
        }
    }

    void panel() {
        qv::GfxCursor c(rdram_, gdl_);
        if (gTickerFade.get(rdram_) != 0) qv::f3d::call_list(c, kTickerPanelList);
        qv::f3d::pipe_sync(c);
        qv::f3d::clear_geometry_mode(c, 0x00020000);
        gdl_ = c.address();
    }

    // At most one character advance per frame. Before a text was composed
    // (no length or no glyph width) nothing advances.
    void scroll() {
        const int32_t width = gTickerGlyphWidth.get(rdram_);
        int32_t scrolled = qv::trunc_w(static_cast<float>(gTickerScroll.get(rdram_)) + gTickerSpeed.get(rdram_));
        gTickerScroll.set(rdram_, scrolled);
        if (width == 0 || gTickerLength.get(rdram_) == 0 || scrolled < width) return;
        scrolled -= width;
        gTickerScroll.set(rdram_, scrolled);
        const uint16_t end_code = ticker_end_code(rdram_);
        uint32_t i = 1;
        while (i < kTickerSlotRoom && qv::read_u16(rdram_, gTickerSlots.at(i)) != end_code) {
            qv::write_u16(rdram_, gTickerSlots.at(i - 1), qv::read_u16(rdram_, gTickerSlots.at(i)));
            ++i;
        }
        if (i == kTickerSlotRoom) return;  // no end code in the slots' room: nothing enters
        qv::call_guest(rdram_, ctx_, func_801E9528);
        qv::write_u16(rdram_, gTickerSlots.at(i - 1), static_cast<uint16_t>(qv::result_u32(ctx_)));
        qv::write_u16(rdram_, gTickerSlots.at(i), end_code);
    }

    void icon(uint32_t k) {
        const uint32_t travel_address = k == 0 ? gTickerIconTravel0.address : gTickerIconTravel.at(k);
        const int32_t travel =
            qv::trunc_w(static_cast<float>(qv::read_s32(rdram_, travel_address)) + gTickerSpeed.get(rdram_));
        qv::write_s32(rdram_, travel_address, travel);
        const qv::TickerIconState& state = qv::ticker_icon_state;
        const qv::TickerIcon& entry = state.entries[k];
        const bool own_start = state.enabled && entry.active &&
                               (qv::ticker_wide_setting() || entry.retired || entry.x != kTickerIconStartX);
        const int32_t x = (own_start ? entry.x : kTickerIconStartX) - travel;
        const int32_t right = qv::ticker_icon_adjusted(k) ? state.base + 323 : 320;
        if (qv::ticker_icon_gone(k, x) || x >= right) return;
        const uint32_t image = k == 0 ? gTickerIconImage0.get(rdram_) : uint32_t{gTickerIconImages.get(rdram_)} + k;
        const uint32_t start = gdl_;
        auto set_arguments = [&] {
            qv::set_guest_args(rdram_, ctx_, start, image, static_cast<uint32_t>(x), kTickerIconY,
                               static_cast<uint32_t>(gTickerFade.get(rdram_)), 1u, 1.0f);
        };
        set_arguments();
        const TickerDrawRegisters kept(ctx_);
        const bool shifted = qv::shift_ticker_icon_draw(rdram_, ctx_, k);
        func_80272ED8(rdram_, ctx_);
        gdl_ = qv::result_u32(ctx_);
        if (shifted && !qv::mark_ticker_icon_rects(rdram_, start, gdl_)) {
            kept.restore(ctx_);
            set_arguments();
            func_80272ED8(rdram_, ctx_);
            gdl_ = qv::result_u32(ctx_);
        }
    }

    void text() {
        const int32_t fade = gTickerFade.get(rdram_);
        int32_t x0 = ticker_remainder(-gTickerScroll.get(rdram_), gTickerGlyphWidth.get(rdram_));
        if (qv::ticker_wide_setting()) x0 -= kTickerWideShift;
        qv::call_guest(rdram_, ctx_, func_8025B558, gTickerSlots.address);
        const uint32_t bytes = qv::result_u32(ctx_);
        const auto word = [](int32_t value) { return static_cast<uint32_t>(value); };
        qv::call_guest(rdram_, ctx_, func_80259CCC, buffer_, bytes, 0u, 0u, 0u, word(x0 - 3), 201u, 20u, 20u, 1u, 0u,
                       0u, 0u, word(std::max(0, fade / 2 - 27)));
        qv::call_guest(rdram_, ctx_, func_80259DC8, buffer_, bytes, 0u, 0u, 0u, word(x0), 199u, 20u, 20u, 1u, 255u,
                       255u, 255u, word(fade), 255u, 255u, 255u, word(fade));
    }

    void call_list(GuestFunction* preset) {
        qv::call_guest(rdram_, ctx_, preset, gdl_);
        gdl_ = qv::result_u32(ctx_);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t gdl_;
    uint32_t buffer_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// The character advance: steps the host icon state, takes the next character
// of the text, starts the icon of an item whose first character it is, and
// eases the speed toward its target.
QV_GUEST_FUNCTION(0x801E9528, func_801E9528) {
    qv::step_ticker_icons(rdram);
    const int32_t index = ticker_remainder(gTickerReadIndex.get(rdram) + 1, gTickerLength.get(rdram));
    gTickerReadIndex.set(rdram, index);
    if (index == gTickerIconStart0.get(rdram)) {
        gTickerIconTravel0.set(rdram, 0);
        qv::start_ticker_icon(rdram, 0);
    }
    const uint32_t record = SaveSlotRecord::at(gSaveSlot.get(rdram));
    for (uint32_t i = 1; i <= (qv::read_u8(rdram, record + SaveSlotRecord::kStoryStep) >= 12 ? 4u : 3u); ++i) {
        if (qv::read_s32(rdram, gTickerIconStart.at(i)) == index) {
            qv::write_s32(rdram, gTickerIconTravel.at(i), 0);
            qv::start_ticker_icon(rdram, i);
        }
    }
    const int16_t fast = gTickerFastCount.get(rdram);
    if (fast != 0) {
        gTickerFastCount.set(rdram, static_cast<int16_t>(fast - 1));
        if (fast - 1 == 0) gTickerTargetSpeed.set(rdram, 3.0f);
    }
    const float speed = gTickerSpeed.get(rdram);
    const float difference = gTickerTargetSpeed.get(rdram) - speed;
    gTickerSpeed.set(rdram, static_cast<float>(static_cast<double>(difference) * qv::read_f64(rdram, kTickerSpeedBlend) +
                                               static_cast<double>(speed)));
    qv::return_u32(ctx, qv::read_u8(rdram, gTickerText.at(static_cast<uint32_t>(index))));
}

// The ticker's frame (a0 = display-list pointer, a1 = the frame work area
// being built); returns the advanced pointer.
QV_GUEST_FUNCTION(0x801E9718, func_801E9718) { qv::return_u32(ctx, TickerFrame(rdram, ctx).run()); }
