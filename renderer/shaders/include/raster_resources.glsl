// The resources every raster shader reads (the uber and the specialised
// shaders alike) and the five words of the draw.
//
// A shader defines RASTER_UBER to read the words from DynamicRenderParams at
// the instance of the draw's render indices (its draw call's index in the
// workload: renderIndex numbers the records of one recording, in the order
// the pairs were added, and restarts with each recording); otherwise they
// are the specialisation constants 0 = omL, 1 = omH, 2 = ccL, 3 = ccH,
// 4 = flags, which the module is specialised with before its pipeline is
// made. Constant 5 is the size of the texture array, chosen when the device
// is set up.
//
// Vertex streams: slot 0 holds the position, slot 1 the texture coordinate in
// texels, slot 2 the shade colour. Projected draws carry clip-space positions;
// rectangles carry their quad in rectangle space with w = 1. Either is placed
// on the target by gConstants: xy * screenScale + screenOffset * w.
#ifndef KILN_RASTER_RESOURCES_GLSL
#define KILN_RASTER_RESOURCES_GLSL
#extension GL_EXT_scalar_block_layout : require

#include "gpu_layouts.glsl"
#include "shader_layouts.glsl"

layout(push_constant, scalar) uniform RasterPush { RasterParams gConstants; };

layout(set = 0, binding = 1, scalar) uniform FrParamsBlock { FrameParams FrParams; };
layout(set = 0, binding = 2, scalar) readonly buffer RDPParamsBuffer { RDPParams instanceRDPParams[]; };
layout(set = 0, binding = 3, scalar) readonly buffer RDPTileBuffer { RDPTile RDPTiles[]; };
layout(set = 0, binding = 4, scalar) readonly buffer GPUTileBuffer { GPUTile GPUTiles[]; };
layout(set = 0, binding = 5, scalar) readonly buffer RenderIndicesBuffer { RenderIndices instanceRenderIndices[]; };

layout(constant_id = 5) const uint kRasterTextureArraySize = 1u;

#ifdef RASTER_UBER
layout(set = 0, binding = 6, scalar) readonly buffer DynamicRenderParamsBuffer { RenderParams DynamicRenderParams[]; };
RenderParams getRenderParams() {
    return DynamicRenderParams[instanceRenderIndices[gConstants.renderIndex].instanceIndex];
}
#else
layout(constant_id = 0) const uint kRasterOmL = 0u;
layout(constant_id = 1) const uint kRasterOmH = 0u;
layout(constant_id = 2) const uint kRasterCcL = 0u;
layout(constant_id = 3) const uint kRasterCcH = 0u;
layout(constant_id = 4) const uint kRasterFlags = 0u;
RenderParams getRenderParams() {
    return RenderParams(kRasterCcL, kRasterCcH, kRasterOmL, kRasterOmH, kRasterFlags);
}
#endif

// Flag bits of RenderParams.flags the raster shaders read.
const uint kRasterFlagNoFlatColor = 1u << 3;
const uint kRasterFlagBilinear = 1u << 4;  // no three-point filtering
const uint kRasterFlagTMEMFallback = 1u << 8;
const uint kRasterFlagUsesTexture0 = 1u << 17;
const uint kRasterFlagUsesTexture1 = 1u << 18;
const uint kRasterFlagScaleLOD = 1u << 28;
const uint kRasterFlagHDR = 1u << 29;

uint rasterField(uint word, uint shift, uint mask) { return (word >> shift) & mask; }

// The cycle type of other mode H: 0 one cycle, 1 two cycles, 2 copy, 3 fill.
uint rasterCycleType(RenderParams rp) { return rasterField(rp.omH, 20u, 3u); }

#endif
