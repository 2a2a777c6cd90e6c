#include "renderer/textures/texture_upload_tracker.h"

#include "core/events/fatal_event.h"

namespace Kiln {

void TextureUploadTracker::uploadHash(State&, TextureCache*, uint64_t, uint32_t, uint32_t, uint64_t) {
    qv::not_built("Kiln::TextureUploadTracker::uploadHash");
}

uint64_t TextureUploadTracker::uploadTMEMRange(State&, const DrawCallTile&, TextureCache*, uint64_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t, bool) {
    qv::not_built("Kiln::TextureUploadTracker::uploadTMEMRange");
}

uint64_t TextureUploadTracker::uploadTMEMTile(State&, const DrawCallTile&, TextureCache*, uint64_t, uint32_t,
                                              uint32_t, bool) {
    qv::not_built("Kiln::TextureUploadTracker::uploadTMEMTile");
}

void TextureUploadTracker::forgetHashes(const std::vector<uint64_t>& forgotten) {
    for (uint64_t hash : forgotten) hashes.erase(hash);
}

}  // namespace Kiln
