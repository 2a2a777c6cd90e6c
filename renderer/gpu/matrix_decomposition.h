// Splitting a 4x4 matrix (four rows, row vectors) into translation, rotation,
// scale, skew and perspective, putting it back together, and blending two
// such splits; with the four-lane acos and sin approximations the blend uses.
#pragma once

#include <array>

#include "renderer/base/matrix4.h"

namespace Kiln {

// Four float lanes, as the shaders' vec4 (the colour record Float4 of the
// shader twins has named channels).
using Lanes4 = std::array<float, 4>;

struct DecomposedTransform {
    Lanes4 rotation{};  // quaternion x, y, z, w
    Lanes4 scale{};
    Lanes4 skew{};  // x: third row along the second, y: third along the first, z: second along the first
    Lanes4 translation{};
    Lanes4 perspective{};
    bool flipped = false;  // the 3x3 part mirrors (negative determinant)
    bool valid = false;
};

// Invalid when |M[3][3]| or the determinant of the perspective-free part is
// below 2^-23.
DecomposedTransform decomposeMatrix(const Matrix4& m);
// The inverse of `decomposeMatrix`.
Matrix4 recomposeMatrix(const Lanes4& translation, const Lanes4& rotation, const Lanes4& skew, const Lanes4& scale,
                        const Lanes4& perspective);
// a + (b - a) * t per element, exactly b at t = 1.
Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t);

// Which components a blend moves; the others are taken from the current split.
struct DecomposedBlend {
    bool position = false;
    bool rotation = false;
    bool scale = false;
    bool skew = false;
    bool perspective = false;
};
// The split at weight x between previous p and current c. With `spherical`,
// the rotation moves toward c by the weight sin(x·θ) / sin θ.
DecomposedTransform interpolateDecomposed(const DecomposedTransform& p, const DecomposedTransform& c, float x,
                                          const DecomposedBlend& blend, bool spherical);
// When p and c differ in handedness, turns p by the half turn about X, Y or
// Z that brings its rotation closest to c's, negating the two scales the
// turn mirrors.
void reconcileFlip(DecomposedTransform& p, const DecomposedTransform& c);

// Four lanes at once; acos clamps its argument to [-1, 1].
Lanes4 approximateAcos(const Lanes4& x);
Lanes4 approximateSin(const Lanes4& x);

}  // namespace Kiln
