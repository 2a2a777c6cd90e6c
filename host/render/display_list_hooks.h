// The port's own command tables for the game's two microcodes, installed by
// the renderer context on every graphics task right after the interpreter
// identified the task's microcode: the line microcode's adapter
// (host/render/l3d_adapter.h) and the hooked copy of the main microcode's
// table. Either may replace the interpreter's current table. Addresses are
// guest RAM offsets (masked to 26 bits).
//
// The hooked table re-centres vehicle parts on their registered pivots, so
// that interpolated frames rotate wheels about their axles; keeps one arrow
// out of interpolation; squeezes button glyphs for widescreen; and keeps the
// game's custom texture rectangles inside the widened frame.
#pragma once

#include <cstdint>

#include "host/render/l3d_adapter.h"
#include "renderer/hle/gbi.h"

namespace Kiln {
class Interpreter;
}

namespace qv {

// The physical address of the game's main microcode.
inline constexpr uint32_t kMainMicrocodeText = 0x2E53F0;

void apply_display_list_hooks(Kiln::Interpreter& interpreter, uint32_t text_address);

// The hooked table's handlers.
void hook_matrix(Kiln::State* state, Kiln::CommandPointer& pointer);                // 0x01
void hook_vertices(Kiln::State* state, Kiln::CommandPointer& pointer);              // 0x04
void hook_widescreen_rectangle(Kiln::State* state, Kiln::CommandPointer& pointer);  // 0xD4
void hook_glyph(Kiln::State* state, Kiln::CommandPointer& pointer);                 // 0xD5
// 0xD6 and the two commands after it: a texture rectangle kept inside the widened frame.
void hook_texture_rectangle(Kiln::State* state, Kiln::CommandPointer& pointer);

}  // namespace qv
