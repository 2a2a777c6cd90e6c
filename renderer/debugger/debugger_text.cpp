#include "renderer/debugger/debugger_text.h"

#include <imgui.h>

#include <string>

#include "renderer/debugger/debugger_inspector.h"
#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

void textMatrix(const char* label, const Matrix4& m) {
    ImGui::TextUnformatted(label);
    ImGui::Indent();
    for (int row = 0; row < 4; ++row) {
        ImGui::Text("%f %f %f %f", m[4 * row], m[4 * row + 1], m[4 * row + 2], m[4 * row + 3]);
    }
    ImGui::Unindent();
}

void textFixedCoordinate(const char* label, uint32_t value) {
    ImGui::Text("%s %u (%0.2f)", label, value, static_cast<float>(value) / 4.0f);
}

void textNamed(const char* label, const char* name) {
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    ImGui::TextUnformatted(name);
}

void DebuggerInspector::textImageFormat(const char* label, uint32_t format) {
    static const char* const kNames[] = {"G_IM_FMT_RGBA", nullptr, "G_IM_FMT_CI", "G_IM_FMT_IA", "G_IM_FMT_I"};
    const char* name = format < 5 ? kNames[format] : nullptr;
    const std::string text = name != nullptr ? name : "Unknown (" + std::to_string(format) + ")";
    textNamed(label, text.c_str());
}

void DebuggerInspector::textImageSize(const char* label, uint32_t size) {
    static const char* const kNames[] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b"};
    const std::string text = size < 4 ? kNames[size] : "Unknown (" + std::to_string(size) + ")";
    textNamed(label, text.c_str());
}

void DebuggerInspector::textTransformGroup(const char* label, const TransformGroup& g) {
    ImGui::TextUnformatted(label);
    ImGui::Indent();
    ImGui::Text("0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u "
                "EDIT %u)",
                g.id, g.position, g.rotation, g.scale, g.skew, g.perspective, g.vertices, g.texcoords, g.tile,
                g.lookAt, g.ordering, g.aspect, g.editable);
    ImGui::Unindent();
}

}  // namespace Kiln
