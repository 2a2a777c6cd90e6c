#include "renderer/tools/draw_call_library_inspector.h"

#include <imgui.h>

namespace Kiln {

DrawCallLibraryInspector::DrawCallLibraryInspector() { newPreset.enabled = true; }

void DrawCallLibraryInspector::beginNewPreset(const DrawCallKey& key) {
    newPreset.filter = key;
    newPreset.mask.otherModeL = 0xFFFFFFFFu;
    newPreset.mask.otherModeH = 0xFFFFFFFFu;
    newPreset.mask.geometryMode = 0xFFFFFFFFu;
    newPreset.mask.attribute = 0xFFFFFFFFFFFFFFFFull;
    newPresetRequested = true;
    // Both do nothing while no window of that title exists.
    ImGui::SetWindowCollapsed(windowTitle, false);
    ImGui::SetWindowFocus(windowTitle);
}

}  // namespace Kiln
