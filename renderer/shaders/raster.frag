#version 460
#extension GL_GOOGLE_include_directive : require
// The raster pixel stage. RASTER_FLAT_INPUT reads the flat colour output of
// the vertex stage (otherwise the flat colour is the smooth one);
// RASTER_MULTISAMPLE builds for multisampled targets; RASTER_UBER reads the
// draw's words at run time.
#include "raster_pixel.glsl"

layout(location = 0) in vec2 vertexUV;
layout(location = 1) in vec4 vertexSmoothColor;
#ifdef RASTER_FLAT_INPUT
layout(location = 2) flat in vec4 vertexFlatColor;
#endif

layout(location = 0, index = 0) out vec4 pixelColor;
layout(location = 0, index = 1) out vec4 pixelAlpha;

void main() {
    // Derivatives are taken here, where every pixel of the quad runs.
    vec2 uvDx = dFdx(vertexUV);
    vec2 uvDy = dFdy(vertexUV);
#ifdef RASTER_FLAT_INPUT
    vec4 flatColor = vertexFlatColor;
#else
    vec4 flatColor = vertexSmoothColor;
#endif
    vec4 resultColor;
    vec4 resultAlpha;
    if (!rasterPS(getRenderParams(), gl_FragCoord, vertexUV, uvDx, uvDy, vertexSmoothColor, flatColor, resultColor,
                  resultAlpha)) {
        discard;
    }
    pixelColor = resultColor;
    pixelAlpha = resultAlpha;
}
