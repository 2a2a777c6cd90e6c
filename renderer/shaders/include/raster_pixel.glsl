// The raster pixel stage: texture sampling, the two-cycle colour and alpha
// combiner, alpha compare and coverage, decal depth, the blender and
// dithering, from the five words of the draw and the raster resources.
//
// The combiner, the texture filters and the blender work on 8-bit integers
// as the RDP does, so every pipeline that draws a draw gets the same bytes
// (floats would let a pipeline's folding of constants move a result by a
// rounding step). The blender
// is linear in the colour in memory: each of its terms is a colour plus a
// weight of memory, and the pipeline's dual-source blend adds the memory part
// (the weight goes out as 1 - the second output's alpha). Memory alpha as a
// blender input is taken as full coverage; a result with all its weight on
// memory keeps the memory colour.
//
// A shader defines RASTER_MULTISAMPLE when it is built for multisampled
// targets (the background depth is then a multisampled texture).
#ifndef KILN_RASTER_PIXEL_GLSL
#define KILN_RASTER_PIXEL_GLSL
#extension GL_EXT_samplerless_texture_functions : require

#include "raster_resources.glsl"

layout(set = 0, binding = 7) uniform sampler gLinearWrapWrapSampler;
layout(set = 0, binding = 8) uniform sampler gLinearWrapMirrorSampler;
layout(set = 0, binding = 9) uniform sampler gLinearWrapClampSampler;
layout(set = 0, binding = 10) uniform sampler gLinearMirrorWrapSampler;
layout(set = 0, binding = 11) uniform sampler gLinearMirrorMirrorSampler;
layout(set = 0, binding = 12) uniform sampler gLinearMirrorClampSampler;
layout(set = 0, binding = 13) uniform sampler gLinearClampWrapSampler;
layout(set = 0, binding = 14) uniform sampler gLinearClampMirrorSampler;
layout(set = 0, binding = 15) uniform sampler gLinearClampClampSampler;
layout(set = 0, binding = 16) uniform sampler gNearestWrapWrapSampler;
layout(set = 0, binding = 17) uniform sampler gNearestWrapMirrorSampler;
layout(set = 0, binding = 18) uniform sampler gNearestWrapClampSampler;
layout(set = 0, binding = 19) uniform sampler gNearestMirrorWrapSampler;
layout(set = 0, binding = 20) uniform sampler gNearestMirrorMirrorSampler;
layout(set = 0, binding = 21) uniform sampler gNearestMirrorClampSampler;
layout(set = 0, binding = 22) uniform sampler gNearestClampWrapSampler;
layout(set = 0, binding = 23) uniform sampler gNearestClampMirrorSampler;
layout(set = 0, binding = 24) uniform sampler gNearestClampClampSampler;

layout(set = 1, binding = 0) uniform texture2D gTextures[kRasterTextureArraySize];
// The raw TMEM bytes of the draw's texture, one texel a byte in a 1-D texture
// of 4096.
layout(set = 2, binding = 0) uniform utexture1D gTMEM;
layout(set = 3, binding = 0, scalar) uniform FbParamsBlock { FramebufferParams FbParams; };
#ifdef RASTER_MULTISAMPLE
layout(set = 3, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
#endif

uint tmemByte(uint address) { return texelFetch(gTMEM, int(address), 0).r & 0xFFu; }

#include "tmem_decode.glsl"

// A per-pixel random byte that changes every frame.
uint rasterNoise(uvec2 pixel, uint salt) {
    uint h = pixel.x * 0x8DA6B343u ^ pixel.y * 0xD8163841u ^ (FrParams.frameCount + salt) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h & 0xFFu;
}

// Colours reach the shaders as bytes / 255; these take them back to bytes
// the way every conversion of the renderer does (x 255, clamped, nearest with
// an exact half rounding down), so that no result depends on how a device
// rounds a half.
ivec4 rasterToBytes(vec4 c) { return ivec4(Float4ToUint8(c)); }
int rasterToByte(float c) { return rasterToBytes(vec4(c)).x; }

// A texel coordinate of a tile after clamping (cm bit 1), then masking and
// mirroring (cm bit 0) with mask = 1 << masks (0 for no mask).
int rasterWrapTexel(int t, uint cm, uint mask, float lo, float hi) {
    if ((cm & 2u) != 0u) t = clamp(t, 0, max(int(floor(hi - lo)), 0));
    if (mask != 0u) {
        int m = int(mask);
        bool mirror = (cm & 1u) != 0u && (t & m) != 0;
        t &= m - 1;
        if (mirror) t = m - 1 - t;
    }
    return t;
}

// One texel of a tile at its wrapped coordinate: from the draw's texture
// (moved by texelShift, wrapped by texelMask when not 0 and scaled by
// tcScale for copies held at another resolution), or decoded from raw TMEM
// when the draw takes the fallback.
ivec4 rasterFetch(uint tileIndex, ivec2 texel, RenderParams rp) {
    RDPTile tile = RDPTiles[tileIndex];
    if ((rp.flags & kRasterFlagTMEMFallback) != 0u) {
        uint tlut = (rp.omH & 0x8000u) != 0u ? (rp.omH & 0xC000u) : kTlutNone;
        return rasterToBytes(
            decodeTMEMTexel(uvec2(texel), tile.fmt, tile.siz, tile.address, tile.stride, tlut, tile.palette));
    }
    GPUTile g = GPUTiles[tileIndex];
    ivec2 at = texel + ivec2(g.texelShift);
    if (g.texelMask.x != 0u) at.x &= int(g.texelMask.x);
    if (g.texelMask.y != 0u) at.y &= int(g.texelMask.y);
    at = ivec2(floor((vec2(at) + 0.5) * g.tcScale));
    at = clamp(at, ivec2(0), max(ivec2(g.textureDimensions.xy) - 1, ivec2(0)));
    uint index = g.textureIndex < kRasterTextureArraySize ? g.textureIndex : 0u;
    return rasterToBytes(texelFetch(gTextures[index], at, 0));
}

ivec4 rasterFetchWrapped(uint tileIndex, ivec2 t, RenderParams rp) {
    RDPTile tile = RDPTiles[tileIndex];
    return rasterFetch(tileIndex,
                       ivec2(rasterWrapTexel(t.x, tile.cms, tile.masks, tile.uls, tile.lrs),
                             rasterWrapTexel(t.y, tile.cmt, tile.maskt, tile.ult, tile.lrt)),
                       rp);
}

#define KILN_NATIVE_SAMPLE(n, linearSampler) \
    case n:                                 \
        return textureLod(sampler2D(gTextures[index], linearSampler), coord, 0.0);

// The hardware bilinear sampler of a tile's native address modes: 1..9 are the
// pairs (wrap, mirror, clamp) x (wrap, mirror, clamp), S first. Texture
// indices past the array read texture 0. Point-sampled tiles fetch their
// texels through the tile's own addressing instead, which gives the same
// texels (the nearest samplers are not used: on the software device the
// specialised pipelines sampled one texel for the whole draw through them).
vec4 rasterNativeSample(uint textureIndex, uint nativeSampler, vec2 coord) {
    uint index = textureIndex < kRasterTextureArraySize ? textureIndex : 0u;
    switch (nativeSampler) {
        KILN_NATIVE_SAMPLE(1u, gLinearWrapWrapSampler)
        KILN_NATIVE_SAMPLE(2u, gLinearWrapMirrorSampler)
        KILN_NATIVE_SAMPLE(3u, gLinearWrapClampSampler)
        KILN_NATIVE_SAMPLE(4u, gLinearMirrorWrapSampler)
        KILN_NATIVE_SAMPLE(5u, gLinearMirrorMirrorSampler)
        KILN_NATIVE_SAMPLE(6u, gLinearMirrorClampSampler)
        KILN_NATIVE_SAMPLE(7u, gLinearClampWrapSampler)
        KILN_NATIVE_SAMPLE(8u, gLinearClampMirrorSampler)
        KILN_NATIVE_SAMPLE(9u, gLinearClampClampSampler)
        default:
            return vec4(0.0);
    }
}

#undef KILN_NATIVE_SAMPLE

// A tile sampled at texture coordinate uv (texels before the tile's shift):
// point sampling (other mode H filter 0), else three-point filtering or, with
// flags bit 4, four-texel bilinear, on 5-bit fractions.
ivec4 rasterSampleTile(uint tileIndex, vec2 uv, RenderParams rp) {
    RDPTile tile = RDPTiles[tileIndex];
    vec2 st = uv * vec2(tile.shifts, tile.shiftt) - vec2(tile.uls, tile.ult);
    // The RDP steps texture coordinates in 1/32 texel. An interpolated one
    // lands a hair beside its step, and a rectangle of one texel a pixel puts
    // every pixel exactly on a texel's edge: the nearest step is taken, so
    // that a hair below an edge does not read the texel before it.
    st = floor(st * 32.0 + 0.5) / 32.0;
    uint filterMode = rasterField(rp.omH, 12u, 3u);
    bool pointSampled = filterMode == 0u || rasterCycleType(rp) == 2u;
    bool bilinear = (rp.flags & kRasterFlagBilinear) != 0u;
    GPUTile g = GPUTiles[tileIndex];
    if (tile.nativeSampler != 0u && (g.flags & kGPUTileFlagPaddedImage) == 0u &&
        (rp.flags & kRasterFlagTMEMFallback) == 0u && !pointSampled && bilinear) {
        vec2 coord = st * g.tcScale / max(g.textureDimensions.xy, vec2(1.0));
        return rasterToBytes(rasterNativeSample(g.textureIndex, tile.nativeSampler, coord));
    }
    if (pointSampled) return rasterFetchWrapped(tileIndex, ivec2(floor(st)), rp);
    vec2 base = st - 0.5;
    ivec2 t = ivec2(floor(base));
    ivec2 f = ivec2(floor((base - floor(base)) * 32.0));
    ivec4 c00 = rasterFetchWrapped(tileIndex, t, rp);
    ivec4 c10 = rasterFetchWrapped(tileIndex, t + ivec2(1, 0), rp);
    ivec4 c01 = rasterFetchWrapped(tileIndex, t + ivec2(0, 1), rp);
    ivec4 c11 = rasterFetchWrapped(tileIndex, t + ivec2(1, 1), rp);
    if (bilinear) {
        ivec4 top = c00 * 32 + (c10 - c00) * f.x;
        ivec4 bottom = c01 * 32 + (c11 - c01) * f.x;
        return (top * 32 + (bottom - top) * f.y + 512) >> 10;
    }
    if (f.x + f.y < 32) return c00 + (((c10 - c00) * f.x + (c01 - c00) * f.y + 16) >> 5);
    return c11 + (((c01 - c11) * (32 - f.x) + (c10 - c11) * (32 - f.y) + 16) >> 5);
}

struct RasterInputs {
    ivec4 combined;
    ivec4 texel0;
    ivec4 texel1;
    ivec4 prim;
    ivec4 shade;
    ivec4 env;
    ivec4 fog;
    ivec4 blend;
    ivec3 keyCenter;
    ivec3 keyScale;
    int noise;
    int lodFraction;
    int primLodFraction;
    int k4;
    int k5;
};

ivec3 rasterColorA(uint i, RasterInputs v) {
    switch (i) {
        case 0u: return v.combined.rgb;
        case 1u: return v.texel0.rgb;
        case 2u: return v.texel1.rgb;
        case 3u: return v.prim.rgb;
        case 4u: return v.shade.rgb;
        case 5u: return v.env.rgb;
        case 6u: return ivec3(255);
        case 7u: return ivec3(v.noise);
        default: return ivec3(0);
    }
}

ivec3 rasterColorB(uint i, RasterInputs v) {
    switch (i) {
        case 0u: return v.combined.rgb;
        case 1u: return v.texel0.rgb;
        case 2u: return v.texel1.rgb;
        case 3u: return v.prim.rgb;
        case 4u: return v.shade.rgb;
        case 5u: return v.env.rgb;
        case 6u: return v.keyCenter;
        case 7u: return ivec3(v.k4);
        default: return ivec3(0);
    }
}

ivec3 rasterColorC(uint i, RasterInputs v) {
    switch (i) {
        case 0u: return v.combined.rgb;
        case 1u: return v.texel0.rgb;
        case 2u: return v.texel1.rgb;
        case 3u: return v.prim.rgb;
        case 4u: return v.shade.rgb;
        case 5u: return v.env.rgb;
        case 6u: return v.keyScale;
        case 7u: return ivec3(v.combined.a);
        case 8u: return ivec3(v.texel0.a);
        case 9u: return ivec3(v.texel1.a);
        case 10u: return ivec3(v.prim.a);
        case 11u: return ivec3(v.shade.a);
        case 12u: return ivec3(v.env.a);
        case 13u: return ivec3(v.lodFraction);
        case 14u: return ivec3(v.primLodFraction);
        case 15u: return ivec3(v.k5);
        default: return ivec3(0);
    }
}

ivec3 rasterColorD(uint i, RasterInputs v) {
    switch (i) {
        case 0u: return v.combined.rgb;
        case 1u: return v.texel0.rgb;
        case 2u: return v.texel1.rgb;
        case 3u: return v.prim.rgb;
        case 4u: return v.shade.rgb;
        case 5u: return v.env.rgb;
        case 6u: return ivec3(255);
        default: return ivec3(0);
    }
}

// Alpha A, B and D.
int rasterAlphaABD(uint i, RasterInputs v) {
    switch (i) {
        case 0u: return v.combined.a;
        case 1u: return v.texel0.a;
        case 2u: return v.texel1.a;
        case 3u: return v.prim.a;
        case 4u: return v.shade.a;
        case 5u: return v.env.a;
        case 6u: return 255;
        default: return 0;
    }
}

int rasterAlphaC(uint i, RasterInputs v) {
    switch (i) {
        case 0u: return v.lodFraction;
        case 1u: return v.texel0.a;
        case 2u: return v.texel1.a;
        case 3u: return v.prim.a;
        case 4u: return v.shade.a;
        case 5u: return v.env.a;
        case 6u: return v.primLodFraction;
        default: return 0;
    }
}

// (a - b) * c + d with c from 0 to 256 (255 counts as 256), clamped to a byte.
ivec3 rasterCombine(ivec3 a, ivec3 b, ivec3 c, ivec3 d) {
    return clamp((((a - b) * (c + (c >> 7)) + 128) >> 8) + d, ivec3(0), ivec3(255));
}

int rasterCombine(int a, int b, int c, int d) { return clamp((((a - b) * (c + (c >> 7)) + 128) >> 8) + d, 0, 255); }

// One combiner cycle from its fields: cycle 0 reads the top fields of each
// word, cycle 1 the bottom ones.
ivec4 rasterCombinerCycle(uint cycle, RenderParams rp, RasterInputs v) {
    uint l = rp.ccL;
    uint h = rp.ccH;
    if (cycle == 0u) {
        return ivec4(rasterCombine(rasterColorA(rasterField(l, 20u, 15u), v), rasterColorB(rasterField(h, 28u, 15u), v),
                                   rasterColorC(rasterField(l, 15u, 31u), v), rasterColorD(rasterField(h, 15u, 7u), v)),
                     rasterCombine(rasterAlphaABD(rasterField(l, 12u, 7u), v), rasterAlphaABD(rasterField(h, 12u, 7u), v),
                                   rasterAlphaC(rasterField(l, 9u, 7u), v), rasterAlphaABD(rasterField(h, 9u, 7u), v)));
    }
    return ivec4(rasterCombine(rasterColorA(rasterField(l, 5u, 15u), v), rasterColorB(rasterField(h, 24u, 15u), v),
                               rasterColorC(rasterField(l, 0u, 31u), v), rasterColorD(rasterField(h, 6u, 7u), v)),
                 rasterCombine(rasterAlphaABD(rasterField(h, 21u, 7u), v), rasterAlphaABD(rasterField(h, 3u, 7u), v),
                               rasterAlphaC(rasterField(h, 18u, 7u), v), rasterAlphaABD(rasterField(h, 0u, 7u), v)));
}

// A blender value: colour + weight x the colour in memory, both in units of
// 1 / (255 x 255). The blender works on bytes and whole units, as the
// combiner does, so that no pipeline's folding of constants moves a result.
const int kRasterBlendOne = 255 * 255;

struct RasterBlendTerm {
    ivec3 color;
    int memory;
};

RasterBlendTerm rasterBlendColorInput(uint i, RasterBlendTerm pixel, RasterInputs v) {
    switch (i) {
        case 0u: return pixel;
        case 1u: return RasterBlendTerm(ivec3(0), kRasterBlendOne);
        case 2u: return RasterBlendTerm(v.blend.rgb * 255, 0);
        default: return RasterBlendTerm(v.fog.rgb * 255, 0);
    }
}

int rasterBlendAlphaA(uint i, int alpha, RasterInputs v) {
    switch (i) {
        case 0u: return alpha;
        case 1u: return v.fog.a;
        case 2u: return v.shade.a;
        default: return 0;
    }
}

// A term weighed by a byte, rounded to whole units.
RasterBlendTerm rasterBlendScale(RasterBlendTerm t, int weight) {
    return RasterBlendTerm((t.color * weight + 127) / 255, (t.memory * weight + 127) / 255);
}

// p x a + m x b, with B = 0: 1 - a, 1: memory alpha (full coverage), 2: 1, 3: 0.
RasterBlendTerm rasterBlenderCycle(uint cycle, uint omL, RasterBlendTerm pixel, int alpha, RasterInputs v) {
    uint shift = cycle == 0u ? 0u : 2u;
    RasterBlendTerm p = rasterBlendColorInput(rasterField(omL, 30u - shift, 3u), pixel, v);
    int a = rasterBlendAlphaA(rasterField(omL, 26u - shift, 3u), alpha, v);
    RasterBlendTerm m = rasterBlendColorInput(rasterField(omL, 22u - shift, 3u), pixel, v);
    uint bField = rasterField(omL, 18u - shift, 3u);
    int b = bField == 0u ? 255 - a : (bField == 3u ? 0 : 255);
    return RasterBlendTerm((p.color * a + m.color * b + 127) / 255, (p.memory * a + m.memory * b + 127) / 255);
}

// The blender over the combined colour. Flags bits 5-6 mark the two-cycle
// blends the draw state reduced to one memory blend: the first cycle's colour
// weighed by both alphas.
RasterBlendTerm rasterBlender(RenderParams rp, RasterBlendTerm pixel, int alpha, RasterInputs v) {
    uint cycleType = rasterCycleType(rp);
    bool forceBlend = (rp.omL & (1u << 14)) != 0u;
    if (cycleType == 1u && rasterField(rp.flags, 5u, 3u) != 0u) {
        RasterBlendTerm p = rasterBlendColorInput(rasterField(rp.omL, 30u, 3u), pixel, v);
        int a0 = rasterBlendAlphaA(rasterField(rp.omL, 26u, 3u), alpha, v);
        int a1 = rasterBlendAlphaA(rasterField(rp.omL, 24u, 3u), alpha, v);
        int weight = (a0 * a1 + 127) / 255;
        return RasterBlendTerm((p.color * weight + 127) / 255, kRasterBlendOne - weight * 255);
    }
    if (cycleType == 0u) {
        if (forceBlend) return rasterBlenderCycle(0u, rp.omL, pixel, alpha, v);
        return rasterBlendColorInput(rasterField(rp.omL, 30u, 3u), pixel, v);
    }
    if (cycleType == 1u) {
        RasterBlendTerm first = rasterBlenderCycle(0u, rp.omL, pixel, alpha, v);
        if (forceBlend) return rasterBlenderCycle(1u, rp.omL, first, alpha, v);
        return rasterBlendColorInput(rasterField(rp.omL, 28u, 3u), first, v);
    }
    return pixel;
}

const int kRasterMagicSquare[16] = int[16](0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0);
const int kRasterBayer[16] = int[16](0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2);

// The RDP's 5-bit colour dither at the console pixel, widened back to bytes.
vec3 rasterDither(vec3 color, uint mode, uvec2 pixel) {
    if (mode > 1u) return color;
    uint at = (pixel.y & 3u) * 4u + (pixel.x & 3u);
    int d = mode == 0u ? kRasterMagicSquare[at] : kRasterBayer[at];
    ivec3 c = min(rasterToBytes(vec4(color, 0.0)).rgb + d, ivec3(255)) >> 3;
    return vec3((c << 3) | (c >> 2)) / 255.0;
}

// Shades one pixel of the draw as the RDP would. False when the pixel is
// discarded (alpha compare, decal depth). resultAlpha.a is the share of the
// new colour in the blend with memory.
bool rasterShade(RenderParams rp, RenderIndices indices, vec4 fragCoord, vec2 uv, vec2 uvDx, vec2 uvDy,
                 vec4 smoothColor, vec4 flatColor, out vec4 resultColor, out vec4 resultAlpha) {
    RDPParams params = instanceRDPParams[indices.instanceIndex];
    uint cycleType = rasterCycleType(rp);
    vec4 shadeColor = (rp.flags & kRasterFlagNoFlatColor) != 0u ? smoothColor : flatColor;
    uvec2 consolePixel = uvec2(floor(fragCoord.xy / max(FbParams.resolutionScale, vec2(1.0))));
    resultAlpha = vec4(1.0);

    if (cycleType == 3u) {
        resultColor = shadeColor;
        return true;
    }

    ivec4 texel0 = ivec4(0);
    ivec4 texel1 = ivec4(0);
    int lodFraction = 0;
    if (indices.rdpTileCount > 0u && (cycleType == 2u || (rp.flags & (kRasterFlagUsesTexture0 | kRasterFlagUsesTexture1)) != 0u)) {
        uint first = indices.rdpTileIndex;
        uint second = indices.rdpTileCount > 1u ? first + 1u : first;
        if ((rp.omH & (1u << 16)) != 0u && indices.rdpTileCount > 1u && cycleType != 2u) {
            vec2 dx = uvDx;
            vec2 dy = uvDy;
            if ((rp.flags & kRasterFlagScaleLOD) == 0u) {
                dx *= FbParams.resolutionScale.x;
                dy *= FbParams.resolutionScale.y;
            }
            float lod = max(max(abs(dx.x), abs(dx.y)), max(abs(dy.x), abs(dy.y)));
            lod = max(lod, params.primLOD.y);
            uint level = 0u;
            float fraction = 0.0;
            if (lod >= 1.0) {
                uint maxLevel = indices.rdpTileCount - 2u;
                uint wanted = uint(floor(log2(lod)));
                level = min(wanted, maxLevel);
                fraction = wanted > maxLevel ? 1.0 : clamp(lod / exp2(float(level)) - 1.0, 0.0, 1.0);
            }
            lodFraction = rasterToByte(fraction);
            first = indices.rdpTileIndex + level;
            second = first + 1u;
        }
        texel0 = rasterSampleTile(first, uv, rp);
        if (cycleType != 2u) texel1 = second == first ? texel0 : rasterSampleTile(second, uv, rp);
    }

    if (cycleType == 2u) {
        // Copy mode writes the texel; alpha compare drops transparent ones.
        if ((rp.omL & 3u) != 0u && texel0.a == 0) return false;
        resultColor = vec4(texel0) / 255.0;
        return true;
    }

    RasterInputs v;
    v.combined = ivec4(0);
    v.texel0 = texel0;
    v.texel1 = texel1;
    v.prim = rasterToBytes(params.primColor);
    v.shade = rasterToBytes(shadeColor);
    v.env = rasterToBytes(params.envColor);
    v.fog = rasterToBytes(params.fogColor);
    v.blend = rasterToBytes(params.blendColor);
    v.keyCenter = rasterToBytes(vec4(params.keyCenter, 0.0)).rgb;
    v.keyScale = rasterToBytes(vec4(params.keyScale, 0.0)).rgb;
    v.noise = int(rasterNoise(consolePixel, 0u));
    v.lodFraction = lodFraction;
    // The primitive LOD fraction arrives as its byte / 256.
    v.primLodFraction = clamp(int(params.primLOD.x * 256.0), 0, 255);
    v.k4 = clamp(params.convertK[4], 0, 255);
    v.k5 = clamp(params.convertK[5], 0, 255);
    ivec4 combined;
    if (cycleType == 1u) {
        v.combined = rasterCombinerCycle(0u, rp, v);
        // The second cycle's texel inputs read the next texels.
        v.texel0 = texel1;
        v.texel1 = texel0;
        combined = rasterCombinerCycle(1u, rp, v);
    } else {
        combined = rasterCombinerCycle(1u, rp, v);
    }

    // Coverage is full inside a primitive: ALPHA_CVG_SEL puts it in place of
    // the alpha, CVG_X_ALPHA multiplies the two.
    int alpha = combined.a;
    if ((rp.omL & (1u << 13)) != 0u) alpha = (rp.omL & (1u << 12)) != 0u ? alpha : 255;
    uint alphaCompare = rp.omL & 3u;
    if (alphaCompare == 1u && alpha < v.blend.a) return false;
    if (alphaCompare == 3u && alpha < int(rasterNoise(consolePixel, 1u))) return false;
    // CVG_X_ALPHA scales the pixel's coverage (eight of eight inside) by its
    // alpha: a pixel left without coverage is not written, which is what cuts
    // the clear texels out of a texture-edge surface.
    if ((rp.omL & (1u << 12)) != 0u && (combined.a >> 5) == 0) return false;

    // Decal surfaces are drawn only where they meet the depth already there.
    if (rasterField(rp.omL, 10u, 3u) == 3u && (rp.omL & (1u << 4)) != 0u) {
        float background = texelFetch(gBackgroundDepth, ivec2(fragCoord.xy), 0).r;
        float depth = (rp.omL & (1u << 2)) != 0u ? params.primDepth.x : fragCoord.z;
        if (abs(depth - background) > max(params.primDepth.y, 1.0 / 1024.0)) return false;
    }

    // The share of the new colour in the blend with memory, as a byte, and the
    // colour that share carries.
    RasterBlendTerm blended = rasterBlender(rp, RasterBlendTerm(combined.rgb * 255, 0), alpha, v);
    int share = (clamp(kRasterBlendOne - blended.memory, 0, kRasterBlendOne) + 127) / 255;
    ivec3 colorBytes = share > 0 ? clamp((blended.color + share / 2) / share, ivec3(0), ivec3(255)) : ivec3(0);
    vec3 color = vec3(colorBytes) / 255.0;
    if ((rp.flags & kRasterFlagHDR) == 0u) color = rasterDither(color, rasterField(rp.omH, 6u, 3u), consolePixel);

    uint coverageDestination = rasterField(rp.omL, 8u, 3u);
    float outAlpha = coverageDestination == 2u ? 1.0 : (coverageDestination == 3u ? 0.0 : float(alpha) / 255.0);
    resultColor = vec4(color, outAlpha);
    resultAlpha = vec4(float(share) / 255.0);
    return true;
}

// The debugger's highlight (0xRRGGBBAA, 0 none) laid over the pixel's final
// colour with its alpha as the weight: the blended result becomes
// mix(colour * share + memory * (1 - share), highlight, weight), which the
// dual-source blend gives with the share and colour below. The written alpha
// (coverage) is left as the draw made it.
void rasterHighlight(uint highlightColor, inout vec4 resultColor, inout vec4 resultAlpha) {
    vec4 highlight = RGBA32ToFloat4(highlightColor);
    if (highlightColor == 0u || highlight.a <= 0.0) return;
    float share = resultAlpha.a;
    float highlightedShare = highlight.a + (1.0 - highlight.a) * share;
    vec3 color = (resultColor.rgb * share * (1.0 - highlight.a) + highlight.rgb * highlight.a) / highlightedShare;
    resultColor = vec4(color, resultColor.a);
    resultAlpha = vec4(highlightedShare);
}

// Shades one pixel of the draw and lays the debugger's highlight over it.
bool rasterPS(RenderParams rp, vec4 fragCoord, vec2 uv, vec2 uvDx, vec2 uvDy, vec4 smoothColor, vec4 flatColor,
              out vec4 resultColor, out vec4 resultAlpha) {
    RenderIndices indices = instanceRenderIndices[gConstants.renderIndex];
    if (!rasterShade(rp, indices, fragCoord, uv, uvDx, uvDy, smoothColor, flatColor, resultColor, resultAlpha)) {
        return false;
    }
    rasterHighlight(indices.highlightColor, resultColor, resultAlpha);
    return true;
}

#endif
