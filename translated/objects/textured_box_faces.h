// The faces of an eight-corner box vertex block as the explosive and refill
// boxes draw them: one vertex load serves all faces, the texture coordinates
// of the vertex cache being rewritten per face by MOVEWORD. Corners 0..3 lie
// at x extent A, 4..7 at x extent B; `far` is the far texel edge in S10.5.
#pragma once

#include <cstdint>

#include "core/guest/f3d_commands.h"

// A MOVEWORD of a vertex slot's texture coordinates.
inline void textured_box_texcoords(qv::GfxCursor& list, uint32_t vertex, uint32_t s, uint32_t t) {
    qv::f3d::move_word(list, qv::f3d::kMoveWordPoints, vertex * qv::f3d::kPointSize + 0x14, s << 16 | t);
}

// The faces at z extent B and z extent A with the block's own coordinates,
// then the faces at x extent A and x extent B.
inline void textured_box_sides(qv::GfxCursor& list, uint32_t far) {
    namespace f3d = qv::f3d;
    f3d::triangle(list, 6, 3, 2);
    f3d::triangle(list, 6, 7, 3);
    f3d::triangle(list, 4, 1, 0);
    f3d::triangle(list, 1, 4, 5);
    textured_box_texcoords(list, 0, far, 0);
    textured_box_texcoords(list, 1, far, far);
    textured_box_texcoords(list, 2, 0, far);
    textured_box_texcoords(list, 3, 0, 0);
    f3d::triangle(list, 0, 1, 2);
    f3d::triangle(list, 0, 2, 3);
    textured_box_texcoords(list, 7, far, 0);
    textured_box_texcoords(list, 6, far, far);
    textured_box_texcoords(list, 5, 0, far);
    textured_box_texcoords(list, 4, 0, 0);
    f3d::triangle(list, 7, 5, 4);
    f3d::triangle(list, 7, 6, 5);
}

// The upper face (y extent B).
inline void textured_box_top(qv::GfxCursor& list, uint32_t far) {
    textured_box_texcoords(list, 2, 0, 0);
    textured_box_texcoords(list, 1, far, 0);
    textured_box_texcoords(list, 5, far, far);
    textured_box_texcoords(list, 6, 0, far);
    qv::f3d::triangle(list, 5, 2, 1);
    qv::f3d::triangle(list, 2, 5, 6);
}
