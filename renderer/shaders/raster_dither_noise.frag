#version 460
#extension GL_GOOGLE_include_directive : require
// Dither noise over a finished target, drawn with the raster vertex stage:
// a per-pixel random value of up to ditherNoiseStrength / 255, added
// (DITHER_NOISE_ADD), or taken away (the subtracting pipelines). The
// subtracting-negative build takes away half the strength, which centres the
// added noise on zero.
#include "raster_resources.glsl"

layout(location = 0) out vec4 pixelColor;

void main() {
    uvec2 pixel = uvec2(gl_FragCoord.xy);
    uint h = pixel.x * 0x8DA6B343u ^ pixel.y * 0xD8163841u ^ (FrParams.frameCount + gConstants.renderIndex) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    float strength = FrParams.ditherNoiseStrength / 255.0;
#ifdef DITHER_NOISE_SUB_NEGATIVE
    float value = 0.5 * strength;
#else
    float value = float(h & 0xFFu) / 255.0 * strength;
#endif
    pixelColor = vec4(vec3(value), 0.0);
}
