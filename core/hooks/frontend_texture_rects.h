// The port's patch of the level select's item sprites, called from the
// level-select main list right after each sprite draw, on the game thread.
// Each sprite is two texture rectangles, each from its own set-up of a
// 64 x 32 texel tile with a T mask of 64 rows and T starting at 64.0; the
// patch gives both a mask of 32 rows and T = 32.0, so that the sprite samples
// the same texels at the renderer's higher resolutions as at the console's.
#pragma once

#include <cstdint>

namespace qv {

// The host copy of the resolution multiplier (the scale setting), taken at
// start-up; the patch is asked for only while it is above 1.0.
double frontend_resolution_scale();

// Over the commands from start to just before end (guest addresses): when
// enable is set and the range holds exactly two groups of a tile-0 set-up
// (RGBA 16-bit, T mask 6, 64 x 32 texels) each followed by a texture
// rectangle on tile 0 with T = 64.0, rewrites both groups (T mask 5, T = 32.0)
// and returns true. Any other range is left untouched and false returned;
// nothing is written before the whole range has passed.
bool patch_frontend_texture_rects(uint8_t* rdram, uint32_t start, uint32_t end, bool enable);

}  // namespace qv
