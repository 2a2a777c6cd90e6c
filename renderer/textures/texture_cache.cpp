#include "renderer/textures/texture_cache.h"

#include "core/events/fatal_event.h"

namespace Kiln {

TextureCache::TextureCache(CommandWorker* directWorker, CommandWorker* copyWorker, uint32_t streamThreadCount,
                           const ShaderLibrary* shaderLibrary)
    : shaderLibrary(shaderLibrary),
      directWorker(directWorker),
      copyWorker(copyWorker),
      streamThreadCount(streamThreadCount) {}

void TextureCache::waitForUploadQueue() { qv::not_built("Kiln::TextureCache::waitForUploadQueue"); }

}  // namespace Kiln
