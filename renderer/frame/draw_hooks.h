#pragma once

// Three process-wide hooks through which the host program adds its own
// drawing: after the device exists, into every presented image, and before
// the device goes. They are set once, before the renderer's threads start.

#include <functional>

namespace rhi {
class RenderInterface;
class RenderDevice;
class RenderCommandList;
class RenderFramebuffer;
}  // namespace rhi

namespace Kiln {

using InitHook = std::function<void(rhi::RenderInterface*, rhi::RenderDevice*)>;
using DrawHook = std::function<void(rhi::RenderCommandList*, rhi::RenderFramebuffer*)>;
using DeinitHook = std::function<void()>;

void setDrawHooks(InitHook init, DrawHook draw, DeinitHook deinit);
// Each is empty when unset.
const InitHook& getInitHook();
const DrawHook& getDrawHook();
const DeinitHook& getDeinitHook();

}  // namespace Kiln
