#include "core/hooks/ticker_icon_patches.h"

#include "core/guest/guest_memory.h"
#include "host/entry/program_state.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {

TickerIconState ticker_icon_state;

namespace {

constexpr uint32_t kTickerIconCount = 5;
constexpr uint32_t kTickerSlotCount = 44;
constexpr uint32_t kTickerNarrowEnd = 27;
constexpr uint32_t kTickerWideEnd = 36;
constexpr int32_t kTickerWideBase = 54;
constexpr int32_t kTickerClearedX = 310;
constexpr int32_t kTickerCounterFloor = -128;
constexpr int32_t kTickerGoneLeft = -31;
constexpr int16_t kTickerPanelNarrowHalf = 160;
constexpr int16_t kTickerPanelWideHalf = 214;
// The glyph code of an empty slot per text mode: the third pair of the text
// printer's skip codes.
constexpr uint32_t kTickerBlankCodes = 0x802E8C94;

// The image registry's per-image tables (kind, flag, scale), as the image
// registration routine fills them.
constexpr uint32_t kTickerImageKinds = 0x8036C1E0;
constexpr uint32_t kTickerImageFlags = 0x8036C220;
constexpr uint32_t kTickerImageScales = 0x8036C260;
constexpr uint32_t kTickerImageCount = 64;

// The icon draw the shift applies to: y 194, mode 1, scale 1.0.
constexpr uint32_t kTickerIconY = 194;
constexpr uint32_t kTickerIconMode = 1;
constexpr uint32_t kTickerUnitScale = 0x3F800000;
constexpr uint32_t kTickerIconShift = 128;

// The rectangle group the marking looks for.
constexpr uint32_t kTickerRangeLimit = 0x800000;
constexpr uint32_t kTickerRangeMost = 1024;
constexpr uint32_t kTickerGroupBytes = 24;
constexpr uint8_t kTickerTexRect = 0xE4;
constexpr uint8_t kTickerOverrideRect = 0xD6;
constexpr uint32_t kTickerUnitSteps = 0x04000400;
constexpr uint32_t kTickerRectWidth = 124;   // 31 pixels in 10.2
constexpr uint32_t kTickerRectHeight = 128;  // 32 pixels in 10.2

int32_t ticker_base() { return ticker_wide_setting() ? kTickerWideBase : 0; }

void clear_ticker_entry(TickerIcon& entry) { entry = {false, false, kTickerClearedX, 0}; }

void full_ticker_reset() {
    TickerIconState& s = ticker_icon_state;
    for (TickerIcon& entry : s.entries) clear_ticker_entry(entry);
    s.enabled = false;
    s.base = 0;
    s.end_slot = 0;
}

}  // namespace

bool ticker_wide_setting() { return program_state().published_wide; }

bool ticker_icon_adjusted(uint32_t k) {
    const TickerIconState& s = ticker_icon_state;
    if (k >= kTickerIconCount || !s.enabled) return false;
    const TickerIcon& entry = s.entries[k];
    return ticker_wide_setting() || entry.retired || (entry.active && entry.x != kTickerClearedX);
}

bool find_ticker_end(const uint8_t* rdram, uint32_t& end_slot) {
    if (gTickerMode.get(rdram) != 0 || gTickerGlyphWidth.get(rdram) != 12) return false;
    const uint16_t end_code = read_u16(rdram, gTickerEndCode.at(0));
    end_slot = 0;
    for (uint32_t i = 0; i < kTickerSlotCount; ++i) {
        if (read_u16(rdram, gTickerSlots.at(i)) == end_code) {
            end_slot = i;
            return i == kTickerNarrowEnd || i == kTickerWideEnd;
        }
        end_slot = i + 1;
    }
    return false;
}

void reset_ticker_icons(const uint8_t* rdram) {
    full_ticker_reset();
    TickerIconState& s = ticker_icon_state;
    uint32_t end_slot = 0;
    s.enabled = find_ticker_end(rdram, end_slot);
    s.end_slot = static_cast<int32_t>(end_slot);
    s.base = ticker_base();
}

void step_ticker_icons(const uint8_t* rdram) {
    uint32_t end_slot = 0;
    if (!find_ticker_end(rdram, end_slot)) {
        full_ticker_reset();
        return;
    }
    for (TickerIcon& entry : ticker_icon_state.entries) {
        if (entry.active && entry.counter > kTickerCounterFloor) --entry.counter;
    }
}

void start_ticker_icon(const uint8_t* rdram, uint32_t k) {
    TickerIconState& s = ticker_icon_state;
    uint32_t e = 0;
    if (k >= kTickerIconCount || !s.enabled || !find_ticker_end(rdram, e)) return;
    const int32_t end = static_cast<int32_t>(e);
    s.entries[k] = {true, false, 12 * end - s.base - 14, end - 1};
}

void fit_ticker_to_screen(uint8_t* rdram) {
    const int16_t half = ticker_wide_setting() ? kTickerPanelWideHalf : kTickerPanelNarrowHalf;
    for (uint32_t v = 0; v < TickerPanelVertex::kCount; ++v) {
        const bool right = v == 1 || v == 2 || v == 6 || v == 7;
        write_s16(rdram, TickerPanelVertex::at(v) + TickerPanelVertex::kX, right ? half : static_cast<int16_t>(-half));
    }
    const uint8_t mode = gTickerMode.get(rdram);
    if (mode > 1) {
        full_ticker_reset();
        return;
    }
    const uint16_t end_code = read_u16(rdram, gTickerEndCode.at(mode));
    uint32_t i = 0;
    while (i < kTickerSlotCount && read_u16(rdram, gTickerSlots.at(i)) != end_code) ++i;
    if (i == kTickerSlotCount) {
        full_ticker_reset();
        return;
    }
    const uint32_t n = ticker_wide_setting() ? kTickerWideEnd : kTickerNarrowEnd;
    rebase_ticker_icons(rdram, i, n);
    const uint16_t blank = read_u16(rdram, kTickerBlankCodes + 2 * mode);
    for (uint32_t slot = i; slot < n; ++slot) write_u16(rdram, gTickerSlots.at(slot), blank);
    write_u16(rdram, gTickerSlots.at(n), end_code);
}

void rebase_ticker_icons(const uint8_t* rdram, uint32_t a, uint32_t b) {
    TickerIconState& s = ticker_icon_state;
    uint32_t e = 0;
    if (!find_ticker_end(rdram, e) || e != a) {
        full_ticker_reset();
        return;
    }
    const int32_t new_base = ticker_base();
    if (!s.enabled) {
        for (TickerIcon& entry : s.entries) clear_ticker_entry(entry);
        s.end_slot = 0;
        s.base = new_base;
        s.enabled = true;
    }
    for (TickerIcon& entry : s.entries) {
        if (!entry.active) continue;
        if (b >= a || entry.counter < static_cast<int32_t>(b)) {
            entry.x += s.base - new_base;
        } else {
            entry.active = false;
            entry.retired = true;
        }
    }
    s.base = new_base;
    s.end_slot = static_cast<int32_t>(b);
}

bool ticker_icon_gone(uint32_t k, int32_t x) {
    if (!ticker_icon_adjusted(k)) return x < kTickerGoneLeft;
    if (!ticker_icon_state.entries[k].active) return true;
    return x < -ticker_icon_state.base + kTickerGoneLeft;
}

bool shift_ticker_icon_draw(const uint8_t* rdram, GuestCpuContext* ctx, uint32_t k) {
    if (!ticker_icon_adjusted(k)) return false;
    const uint32_t image = ctx->u32(reg::a1);
    if (image >= kTickerImageCount) return false;
    if (read_u8(rdram, kTickerImageKinds + image) != 1 || read_u8(rdram, kTickerImageFlags + image) > 1) return false;
    if (read_u32(rdram, kTickerImageScales + 4 * image) != kTickerUnitScale) return false;
    const uint32_t sp = ctx->u32(reg::sp);
    if (ctx->u32(reg::a3) != kTickerIconY || read_u32(rdram, sp + 0x14) != kTickerIconMode ||
        read_u32(rdram, sp + 0x18) != kTickerUnitScale) {
        return false;
    }
    ctx->set_u32(reg::a2, ctx->u32(reg::a2) + kTickerIconShift);
    return true;
}

bool mark_ticker_icon_rects(uint8_t* rdram, uint32_t start, uint32_t end) {
    const uint32_t s = start & 0x1FFFFFFF;
    const uint32_t e = end & 0x1FFFFFFF;
    if (s % 8 != 0 || e % 8 != 0 || s >= e || e > kTickerRangeLimit || e - s > kTickerRangeMost) return false;
    auto word = [rdram](uint32_t offset) { return read_u32(rdram, kGuestBase | offset); };
    uint32_t groups[2] = {};
    uint32_t found = 0;
    for (uint32_t offset = s; offset < e;) {
        const uint32_t w0 = word(offset);
        const uint8_t op = static_cast<uint8_t>(w0 >> 24);
        if (op == kTickerOverrideRect) return false;
        if (op != kTickerTexRect) {
            offset += 8;
            continue;
        }
        if (found >= 2 || offset + kTickerGroupBytes > e) return false;
        const uint32_t w1 = word(offset + 4);
        if (w1 >= 0x01000000 || word(offset + 8) != 0xB3000000 || (word(offset + 12) >> 16) != 0 ||
            word(offset + 16) != 0xB2000000 || word(offset + 20) != kTickerUnitSteps) {
            return false;
        }
        const uint32_t width = ((w0 >> 12) & 0xFFF) - ((w1 >> 12) & 0xFFF);
        const uint32_t height = (w0 & 0xFFF) - (w1 & 0xFFF);
        if (width != kTickerRectWidth || height != kTickerRectHeight) return false;
        groups[found++] = offset;
        offset += kTickerGroupBytes;
    }
    if (found != 2) return false;
    for (const uint32_t offset : groups) {
        const uint32_t address = kGuestBase | offset;
        write_u32(rdram, address, (read_u32(rdram, address) & 0x00FFFFFF) | uint32_t{kTickerOverrideRect} << 24);
    }
    return true;
}

}  // namespace qv
