// Traces of guest state that translated game code calls.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// "guest_state" at most every 15 retraces while QV_TRACE_GAMEPLAY is set.
void trace_guest_state(const uint8_t* rdram);

// "guest_window" while QV_TRACE_GUEST_WINDOWS is set; "demand" is the low half
// of a0. A window request (bit 0x8000) is followed by "guest_window_texts": the
// window's number and the 8-bit texts of its options.
void trace_guest_window(const uint8_t* rdram, const GuestCpuContext* ctx, bool draw);

// "guest_window_state" while QV_TRACE_GUEST_WINDOWS is set, at the end of the
// game frames in which the shown window, its state ("closed", "opening",
// "open", "closing") or its cursor changed, whichever code changed them (the
// window routine, a mode switch's reset, the save thread): an interactive
// window acts on the controller only while it is open.
void trace_guest_window_state(const uint8_t* rdram);

// "name_wheel" while QV_TRACE_GUEST_WINDOWS is set, in the frames where the
// name wheel's selected character, the name's length or the flight changed.
void trace_name_wheel(int index, int length, bool flying);

// "level_select" while QV_TRACE_GUEST_WINDOWS is set, in the frames where the
// level select's state (0 arrive, 1 choose, 2 leave), the cursor's level, its
// move (0 at rest, 1 starting, 2 travelling) or the caption panel's alpha
// changed: the screen moves the cursor and takes a choice as they allow.
void trace_level_select(int state, int level, int moving, int panel_alpha);

// "vehicle_selection" while QV_TRACE_GUEST_WINDOWS is set, in the frames where
// the selected entry changed or the screen began or ceased to take a confirm
// (`confirm`, as the frame's confirm step tested it).
void trace_vehicle_selection(int cursor, bool confirm);

// "slot_ticker" while QV_TRACE_GUEST_WINDOWS is set: the slot whose text the
// ticker was just given (4 = none) and that text, the 8-bit text at `text`.
void trace_slot_ticker(const uint8_t* rdram, uint32_t slot, uint32_t text);

// "original_fade_window": phase 0 begin, 1 end, any other restore.
void trace_original_fade_window(const uint8_t* rdram, const GuestCpuContext* ctx, int phase);

// "original_window_off": phase 0 begin, any other end.
void trace_original_window_off(const uint8_t* rdram, int phase);

}  // namespace qv
