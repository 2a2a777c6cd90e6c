#include "renderer/gpu/render_target_manager.h"

#include "core/events/fatal_event.h"

namespace Kiln {

RenderTarget* RenderTargetManager::get(const RenderTargetKey&, bool) {
    qv::not_built("Kiln::RenderTargetManager::get");
}

void RenderTargetManager::destroyAll() { qv::not_built("Kiln::RenderTargetManager::destroyAll"); }

}  // namespace Kiln
