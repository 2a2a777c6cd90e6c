#include "renderer/tools/inspector.h"

#include "core/events/fatal_event.h"

namespace Kiln {

Inspector::Inspector(rhi::RenderDevice*, rhi::RenderSwapChain*, int32_t, SDL_Window*) {
    qv::not_built("Kiln::Inspector::Inspector");
}

void Inspector::setIniPath(const std::filesystem::path&) { qv::not_built("Kiln::Inspector::setIniPath"); }

bool Inspector::handleSdlEvent(SDL_Event*) { qv::not_built("Kiln::Inspector::handleSdlEvent"); }

void Inspector::draw(rhi::RenderCommandList*) { qv::not_built("Kiln::Inspector::draw"); }

}  // namespace Kiln
