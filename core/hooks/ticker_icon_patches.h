// The port's widescreen patches of the slot ticker, called from inside the
// ticker's translated routines on the game thread. The ticker is laid out for
// a 320-pixel picture (27 character slots, icons entering at x = 310); with
// the wide setting on the line has 36 slots and the picture 54 more pixels on
// each side. A small host record about the five item icons lets them start
// where their item's first character enters the longer line, travel into the
// side margins, and be drawn through the renderer's 0xD6 rectangle, which can
// reach left of x = 0.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// One ticker item's icon.
struct TickerIcon {
    bool active;      // travelling; its path starts at x
    bool retired;     // cut off when the line became shorter; not drawn until started again
    int32_t x;        // start x of the path in guest screen pixels (310 when cleared)
    int32_t counter;  // slot of the item's first character, lowered per advance, not below -128
};

struct TickerIconState {
    TickerIcon entries[5];
    bool enabled;      // in use: set by reset_ticker_icons and rebase_ticker_icons
    int32_t base;      // 54 or 0: the margin the entries' x values were computed with
    int32_t end_slot;  // the end-code slot seen by the last reset or rebase
};

// The one record, all zero at start.
extern TickerIconState ticker_icon_state;

// The host copy of the wide setting, taken at start-up.
bool ticker_wide_setting();

// Entry k is enabled and its icon's path differs from the 4:3 one: wide is on,
// or the entry is retired, or it is active with a start x other than 310.
bool ticker_icon_adjusted(uint32_t k);

// The line is in its normal state: byte text, 12-pixel glyphs and the end code
// in slot 27 or 36. end_slot receives the slot of the end code (44 when none);
// it is left untouched when the mode or the width differ.
bool find_ticker_end(const uint8_t* rdram, uint32_t& end_slot);

// End of the ticker restart: clears the record and enables it when the line is normal.
void reset_ticker_icons(const uint8_t* rdram);

// Start of each character advance: lowers the active entries' counters, or
// clears the record when the line is not normal.
void step_ticker_icons(const uint8_t* rdram);

// Item k's first character entered the line: its icon starts at the line's end.
void start_ticker_icon(const uint8_t* rdram, uint32_t k);

// Start of each ticker frame: fits the panel and the line's end to the wide setting.
void fit_ticker_to_screen(uint8_t* rdram);

// The line's end moved from slot a to slot b: the entries follow or retire.
void rebase_ticker_icons(const uint8_t* rdram, uint32_t a, uint32_t b);

// Item k's icon at x has left the picture.
bool ticker_icon_gone(uint32_t k, int32_t x);

// Before an icon draw whose arguments are in ctx: moves the draw 128 pixels
// right (a2) when the icon is one this patch can mark; true when it did.
bool shift_ticker_icon_draw(const uint8_t* rdram, GuestCpuContext* ctx, uint32_t k);

// After a shifted draw wrote the commands from start to end: turns its two
// 31 x 32 texture rectangles into 0xD6 rectangles; true when it did. A range
// of another shape is left as it is.
bool mark_ticker_icon_rects(uint8_t* rdram, uint32_t start, uint32_t end);

}  // namespace qv
