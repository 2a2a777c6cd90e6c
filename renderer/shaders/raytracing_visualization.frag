#version 460
// Shows the diffuse layer of the raster set's lighting targets.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(set = 0, binding = 49, rgba16f) readonly uniform image2D gDiffuse;
void main() { result = imageLoad(gDiffuse, ivec2(gl_FragCoord.xy)); }
