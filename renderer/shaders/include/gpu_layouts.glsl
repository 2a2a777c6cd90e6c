// The draw records of renderer/shaders/gpu_layouts.h as the shaders read them.
// Blocks that hold these structures use the scalar layout, so vec3 members
// take 12 bytes with no padding (keyScale at 92, RSPLight's colours at 12, 24).
#ifndef KILN_GPU_LAYOUTS_GLSL
#define KILN_GPU_LAYOUTS_GLSL
#extension GL_EXT_scalar_block_layout : require

struct RDPParams {
    vec4 primColor;
    vec2 primLOD;
    vec2 primDepth;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    vec3 keyCenter;
    vec3 keyScale;
    int convertK[6];
};

struct RDPTile {
    uint fmt;
    uint siz;
    uint stride;
    uint address;
    uint palette;
    uint masks;
    uint maskt;
    float shifts;
    float shiftt;
    float uls;
    float ult;
    float lrs;
    float lrt;
    uint cms;
    uint cmt;
    uint nativeSampler;
};

struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    uint flags;
};

struct RSPLight {
    vec3 posDir;
    vec3 col;
    vec3 colc;
    uint kc;
    uint kl;
    uint kq;
};

struct RSPFog {
    float mul;
    float offset;
};

struct RSPLookAt {
    vec3 x;
    vec3 y;
};

struct RSPViewport {
    vec3 scale;
    vec3 translate;
};

#endif
