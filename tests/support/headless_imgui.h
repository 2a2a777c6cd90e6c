// A Dear ImGui context that draws nowhere: the display size given, 60 frames
// a second, no ini file, and the font atlas built so frames can begin.
#pragma once

#include <imgui.h>

namespace qv::test {

inline ImGuiContext* create_headless_imgui(ImVec2 displaySize) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = displaySize;
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    return context;
}

}  // namespace qv::test
