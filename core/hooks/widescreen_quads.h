// The port's widescreen patches of two screen-wide quads of the game's data,
// called from translated drawing code on the game thread. Both read the wide
// setting (qv::widescreen()) and write only vertex fields of the game data.
#pragma once

#include <cstdint>

namespace qv {

// Stretches the backdrop's current vertex set (gBackdropParity) 214 quarter
// pixels past each side of the 4:3 screen, its texture by the same share of
// its s span; with the setting off puts the 4:3 edges back.
void patch_screen_rects_widescreen(uint8_t* rdram);

// Writes the x of the four vertices of both full-screen quads: 0 and 319, or
// -54 and 373 with the wide setting.
void fill_viewport_tables(uint8_t* rdram);

}  // namespace qv
