// The push blocks and raster records of renderer/shaders/shader_layouts.h as the
// shaders read them, in scalar layout. A shader declares its push constants as
//   layout(push_constant, scalar) uniform Push { FbCommonCB cb; };
#ifndef KILN_SHADER_LAYOUTS_GLSL
#define KILN_SHADER_LAYOUTS_GLSL
#extension GL_EXT_scalar_block_layout : require

struct BicubicCB {
    uvec2 InputResolution;
    uvec2 OutputResolution;
};

struct BoxFilterCB {
    ivec2 Resolution;
    ivec2 ResolutionScale;
    ivec2 Misalignment;
};

struct FbCommonCB {
    uvec2 offset;
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
    vec2 resolutionScale;
};

struct FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
    vec2 resolutionScale;
};

struct FbChangesDrawCommonCB {
    uvec2 Resolution;
};

struct TextureCB {
    uvec2 TextureSize;
    vec2 TexelSize;
};

struct TextureCopyCB {
    vec2 uvScroll;
    vec2 uvScale;
};

struct TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
};

struct HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
};

struct HistogramSetCB {
    float luminanceValue;
};

struct LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
};

struct RSPModifyCB {
    uint modifyCount;
};

struct RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};
#define RSPWorldCB RSPProcessCB

struct RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
};

struct RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
};

struct RenderTargetCopyCB {
    uint usesHDR;
};

struct VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
};

// GPUTile.flags bit 6: the texture lies at the top left of a larger image.
const uint kGPUTileFlagPaddedImage = 64u;

struct GPUTile {
    vec2 ulScale;
    vec2 tcScale;
    uvec2 texelShift;
    uvec2 texelMask;
    uint textureIndex;
    vec3 textureDimensions;
    uint flags;
};

struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

struct FrameParams {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
};

struct FramebufferParams {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
};

struct RasterParams {
    uint renderIndex;
    uvec3 padding;
    vec2 screenScale;
    vec2 screenOffset;
};

#endif
