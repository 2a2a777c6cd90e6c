#version 460
#extension GL_GOOGLE_include_directive : require
// The raster vertex stage: places the vertex on the target and passes the
// texture coordinate and the shade colour on. RASTER_FLAT_OUTPUT adds the
// flat (provoking-vertex) colour output; RASTER_UBER reads the draw's words
// at run time.
#include "raster_resources.glsl"

layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec2 iUV;
layout(location = 2) in vec4 iColor;

layout(location = 0) out vec2 oUV;
layout(location = 1) out vec4 oSmoothColor;
#ifdef RASTER_FLAT_OUTPUT
layout(location = 2) flat out vec4 oFlatColor;
#endif

void main() {
    RenderParams rp = getRenderParams();
    vec4 position = iPosition;
    // A primitive-depth draw takes one depth for all its pixels.
    if ((rp.omL & (1u << 2)) != 0u) {
        RenderIndices indices = instanceRenderIndices[gConstants.renderIndex];
        position.z = instanceRDPParams[indices.instanceIndex].primDepth.x * position.w;
    }
    gl_Position = vec4(position.xy * gConstants.screenScale + gConstants.screenOffset * position.w, position.z,
                       position.w);
    oUV = iUV;
    // Copy and fill draws take no shade from their vertices in copy mode.
    oSmoothColor = rasterCycleType(rp) == 2u ? vec4(1.0) : iColor;
#ifdef RASTER_FLAT_OUTPUT
    oFlatColor = (rp.flags & kRasterFlagNoFlatColor) != 0u ? oSmoothColor : iColor;
#endif
}
