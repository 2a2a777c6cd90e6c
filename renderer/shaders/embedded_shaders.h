#pragma once

// The renderer's fixed shaders, compiled to SPIR-V when the program is built
// (from the sources beside this header) and embedded as words.

#include <cstddef>
#include <cstdint>

namespace Kiln {

struct EmbeddedShader {
    const uint32_t* words;
    size_t size;  // bytes
};

namespace EmbeddedShaders {

// Writes each invocation's global id into a buffer (64 invocations a group).
extern const EmbeddedShader invocation_ids_comp;
// One triangle covering the viewport, from the vertex index alone.
extern const EmbeddedShader fullscreen_triangle_vert;
// The push-constant colour right of a push-constant x, the colour of
// specialisation constant 0 (packed RGBA8, opaque green by default) left of it.
extern const EmbeddedShader push_color_frag;
// Writes known values into an RDPParams, an RDPTile and a GPUTile and echoes
// its FbReinterpretCB push block (bindings 0 to 3), to check the shared layouts.
extern const EmbeddedShader layout_probe_comp;

}  // namespace EmbeddedShaders

}  // namespace Kiln
