// Display-list pieces of the synthetic image's models: the material set-up of
// a surface in its vertices' colour or in a texture, and a box of eight
// vertices drawn as twelve triangles. The commands are the console's F3D
// encoding; every set-up states the modes it needs (cycle type, render mode,
// geometry mode, combiner, texture), whatever the lists before it left.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/display_list_expect.h"
#include "tests/support/geometry_records.h"

namespace qv::test {

// One cycle, the depth-tested opaque surface mode, depth and smooth shading
// on, no culling, the texture off, colour and alpha from the vertices.
GfxRows solid_colour_setup();

// The same surface with the colour of a 32 x 32 16-bit RGBA texture that
// repeats (tile 0 wraps in s and t), point-sampled with perspective, loaded
// from `image` (an address, or an item index that a loader replaces).
GfxRows texture_setup(uint32_t image);

// A box from (x0, y0, z0) to (x1, y1, z1) in one colour (0xRRGGBB): the lower
// four corners counter-clockwise from (x0, z0), then the upper four.
struct BoxBounds {
    int16_t x0, y0, z0, x1, y1, z1;
};
std::vector<GuestVertex> box_vertices(const BoxBounds& bounds, uint32_t rgb);

// Loads the eight vertices at `vertices` (a segmented address) and draws the
// box's six sides.
GfxRows box_triangles(uint32_t vertices);

// Loads `count` vertices (at most 16) at `vertices` into the first slots.
GfxRow load_vertices(uint32_t vertices, uint32_t count);
// One triangle of loaded vertex slots.
GfxRow triangle(uint32_t a, uint32_t b, uint32_t c);

}  // namespace qv::test
