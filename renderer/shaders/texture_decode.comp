#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Decodes a tile of raw TMEM bytes into RGBA32, one thread a texel.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { TextureDecodeCB cb; };
layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) writeonly uniform image2D RGBA32;

uint tmemByte(uint address) { return texelFetch(TMEM, int(address), 0).r & 0xFFu; }

#include "tmem_decode.glsl"

void main() {
    uvec2 texel = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(texel, cb.Resolution))) return;
    imageStore(RGBA32, ivec2(texel), decodeTMEMTexel(texel, cb.fmt, cb.siz, cb.address, cb.stride, cb.tlut, cb.palette));
}
