#include "renderer/gpu/raster_shader_cache.h"

#include "core/events/fatal_event.h"
#include "renderer/gpu/shader_library.h"

namespace Kiln {

RasterShaderCache::RasterShaderCache(uint32_t compileThreadCount, uint32_t uberThreadCount)
    : compileThreadCount(compileThreadCount), uberThreadCount(uberThreadCount) {}

void RasterShaderCache::setup(rhi::RenderDevice* renderDevice, rhi::RenderShaderFormat format,
                              const ShaderLibrary* shaderLibrary, const rhi::RenderMultisampling& description) {
    device = renderDevice;
    shaderFormat = format;
    multisampling = description;
    usesHDR = shaderLibrary->usesHDR;
}

RasterShaderUber* RasterShaderCache::getUber() { qv::not_built("Kiln::RasterShaderCache::getUber"); }

void RasterShaderCache::clear() { qv::not_built("Kiln::RasterShaderCache::clear"); }

void RasterShaderCache::discardPendingAndWait() { qv::not_built("Kiln::RasterShaderCache::discardPendingAndWait"); }

}  // namespace Kiln
