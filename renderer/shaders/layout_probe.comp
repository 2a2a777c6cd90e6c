#version 450
#extension GL_GOOGLE_include_directive : require
// Writes known values into one record of each kind the renderer shares with
// the shaders and echoes its push block, so the host can check every member
// at the offset its C++ declaration gives.
#include "gpu_layouts.glsl"
#include "shader_layouts.glsl"

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(push_constant, scalar) uniform Push {
    FbReinterpretCB cb;
};

layout(set = 0, binding = 0, scalar) writeonly buffer RDPParamsOut { RDPParams rdpParams; };
layout(set = 0, binding = 1, scalar) writeonly buffer RDPTileOut { RDPTile rdpTile; };
layout(set = 0, binding = 2, scalar) writeonly buffer GPUTileOut { GPUTile gpuTile; };
layout(set = 0, binding = 3, scalar) writeonly buffer PushOut { FbReinterpretCB pushEcho; };

void main() {
    rdpParams.primColor = vec4(1.0, 2.0, 3.0, 4.0);
    rdpParams.primLOD = vec2(5.0, 6.0);
    rdpParams.primDepth = vec2(7.0, 8.0);
    rdpParams.envColor = vec4(9.0, 10.0, 11.0, 12.0);
    rdpParams.fogColor = vec4(13.0, 14.0, 15.0, 16.0);
    rdpParams.blendColor = vec4(17.0, 18.0, 19.0, 20.0);
    rdpParams.keyCenter = vec3(21.0, 22.0, 23.0);
    rdpParams.keyScale = vec3(24.0, 25.0, 26.0);
    for (int i = 0; i < 6; ++i) {
        rdpParams.convertK[i] = -(27 + i);
    }

    rdpTile.fmt = 101u;
    rdpTile.siz = 102u;
    rdpTile.stride = 103u;
    rdpTile.address = 104u;
    rdpTile.palette = 105u;
    rdpTile.masks = 106u;
    rdpTile.maskt = 107u;
    rdpTile.shifts = 108.0;
    rdpTile.shiftt = 109.0;
    rdpTile.uls = 110.0;
    rdpTile.ult = 111.0;
    rdpTile.lrs = 112.0;
    rdpTile.lrt = 113.0;
    rdpTile.cms = 114u;
    rdpTile.cmt = 115u;
    rdpTile.nativeSampler = 116u;

    gpuTile.ulScale = vec2(201.0, 202.0);
    gpuTile.tcScale = vec2(203.0, 204.0);
    gpuTile.texelShift = uvec2(205u, 206u);
    gpuTile.texelMask = uvec2(207u, 208u);
    gpuTile.textureIndex = 209u;
    gpuTile.textureDimensions = vec3(210.0, 211.0, 212.0);
    gpuTile.flags = 213u;

    pushEcho = cb;
}
