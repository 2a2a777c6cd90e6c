#include "renderer/gpu/shader_twins.h"

#include <cmath>

namespace Kiln {

// The shared conversions are written once, in the shaders' include, in a
// syntax that C++ reads as well; these stand-ins give its GLSL types and
// parameter qualifiers their C++ meaning.
namespace {
using uint = uint32_t;
using vec4 = Float4;
float abs(float x) { return std::fabs(x); }
float sqrt(float x) { return std::sqrt(x); }
}  // namespace
#define KILN_TWIN_INOUT(type) type&
// The constructor form vec4(x, y, z, w) as braces: not every compiler builds an aggregate from
// parentheses yet (the type itself is the alias above).
#define vec4(...) \
    Float4 { __VA_ARGS__ }
#include "renderer/shaders/include/shader_twins.glsl"
#undef vec4
#undef KILN_TWIN_INOUT

Float2 lineIntersection2D(Float2 p, Float2 q, Float2 r, Float2 s) {
    const float a1 = q.y - p.y, b1 = p.x - q.x, c1 = a1 * p.x + b1 * p.y;
    const float a2 = s.y - r.y, b2 = r.x - s.x, c2 = a2 * r.x + b2 * r.y;
    const float determinant = a1 * b2 - a2 * b1;
    return {(b2 * c1 - b1 * c2) / determinant, (a1 * c2 - a2 * c1) / determinant};
}

Float2 barycentricCoordinates(Float2 p, Float2 a, Float2 b, Float2 c) {
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float acx = c.x - a.x, acy = c.y - a.y;
    const float apx = p.x - a.x, apy = p.y - a.y;
    const float doubledArea = abx * acy - acx * aby;
    return {(apx * acy - acx * apy) / doubledArea, (abx * apy - apx * aby) / doubledArea};
}

uint32_t* setU32(uint32_t* at, uint32_t value) {
    *at = value;
    return at;
}

uint32_t* zeroU32(uint32_t* at) { return setU32(at, 0); }

}  // namespace Kiln
