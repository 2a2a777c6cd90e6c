// The raster shaders that draw the game's triangles: the uber shader, the
// compile queue of specialised shaders and their compile threads.
//
// What is built so far: the thread counts the application chooses and what
// setup is given. No compile thread runs and no uber shader is built yet.
#pragma once

#include <cstdint>

#include "renderer/gpu/raster_shader_uber.h"
#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

class ShaderLibrary;

class RasterShaderCache {
public:
    RasterShaderCache(uint32_t compileThreadCount, uint32_t uberThreadCount);
    RasterShaderCache(const RasterShaderCache&) = delete;
    RasterShaderCache& operator=(const RasterShaderCache&) = delete;

    void setup(rhi::RenderDevice* device, rhi::RenderShaderFormat shaderFormat, const ShaderLibrary* shaderLibrary,
               const rhi::RenderMultisampling& multisampling);
    RasterShaderUber* getUber();
    // Empties the compiled shaders and the submitted set.
    void clear();
    // Empties the compile queue and waits until no compile thread is busy.
    void discardPendingAndWait();

    rhi::RenderDevice* device = nullptr;
    rhi::RenderShaderFormat shaderFormat = rhi::RenderShaderFormat::UNKNOWN;
    rhi::RenderMultisampling multisampling;
    bool usesHDR = false;
    uint32_t compileThreadCount;
    uint32_t uberThreadCount;
};

}  // namespace Kiln
