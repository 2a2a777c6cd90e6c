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

void TextureCache::holdEvictions() { qv::not_built("Kiln::TextureCache::holdEvictions"); }

void TextureCache::releaseEvictions() { qv::not_built("Kiln::TextureCache::releaseEvictions"); }

bool TextureCache::evictUnused(uint64_t, std::vector<uint64_t>&) { qv::not_built("Kiln::TextureCache::evictUnused"); }

bool TextureCache::hasReplacement(uint64_t) { qv::not_built("Kiln::TextureCache::hasReplacement"); }

bool TextureCache::touchTexture(uint64_t, uint64_t, uint32_t&) { qv::not_built("Kiln::TextureCache::touchTexture"); }

Texture* TextureCache::getTexture(uint32_t) { qv::not_built("Kiln::TextureCache::getTexture"); }

TextureLookup TextureCache::lookupTexture(uint64_t, uint64_t) { qv::not_built("Kiln::TextureCache::lookupTexture"); }

void TextureCache::snapshot(TextureCacheSnapshot&) { qv::not_built("Kiln::TextureCache::snapshot"); }

}  // namespace Kiln
