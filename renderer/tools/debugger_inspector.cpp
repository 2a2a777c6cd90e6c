#include "renderer/tools/debugger_inspector.h"

#include "core/events/fatal_event.h"

namespace Kiln {

void DebuggerInspector::inspect(rhi::RenderDevice*, const VI&, Workload&, FramebufferManager&, TextureCache*,
                                DrawCallKey&, bool& createDrawCallMod) {
    createDrawCallMod = false;
    qv::not_built("Kiln::DebuggerInspector::inspect");
}

void DebuggerInspector::pickDrawCallsAt(const Workload&, float, float) {
    qv::not_built("Kiln::DebuggerInspector::pickDrawCallsAt");
}

bool DebuggerInspector::callIndexPopup(Workload&) { qv::not_built("Kiln::DebuggerInspector::callIndexPopup"); }

}  // namespace Kiln
