#version 460
#extension GL_GOOGLE_include_directive : require
// Dither noise over a finished target, drawn with the raster vertex stage:
// a per-pixel random value of up to ditherNoiseStrength / 255, added
// (DITHER_NOISE_ADD) or taken away (the subtracting pipelines). Each build
// draws its own value: the subtracting draw after the adding one leaves
// noise centred on zero, the negative build alone noise that only darkens.
#include "raster_resources.glsl"

#if defined(DITHER_NOISE_SUB)
const uint kDitherNoiseSalt = 0x9E3779B9u;
#elif defined(DITHER_NOISE_SUB_NEGATIVE)
const uint kDitherNoiseSalt = 0x7F4A7C15u;
#else
const uint kDitherNoiseSalt = 0u;
#endif

layout(location = 0) out vec4 pixelColor;

void main() {
    uvec2 pixel = uvec2(gl_FragCoord.xy);
    uint h = pixel.x * 0x8DA6B343u ^ pixel.y * 0xD8163841u ^ (FrParams.frameCount + gConstants.renderIndex) * 0xCB1AB31Fu;
    h ^= kDitherNoiseSalt;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    float strength = FrParams.ditherNoiseStrength / 255.0;
    float value = float(h & 0xFFu) / 255.0 * strength;
    pixelColor = vec4(vec3(value), 0.0);
}
