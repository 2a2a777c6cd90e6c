// The VI registers decoded under the debugger's "VI" header.
#include <imgui.h>

#include "renderer/debugger/debugger_inspector.h"
#include "renderer/debugger/debugger_text.h"
#include "renderer/gpu/vi.h"

namespace Kiln {

namespace {

uint32_t field(uint32_t word, uint32_t low, uint32_t count) { return (word >> low) & ((1u << count) - 1); }

// A group label with its lines indented below it.
template <class Lines>
void viGroup(const char* label, Lines lines) {
    ImGui::TextUnformatted(label);
    ImGui::Indent();
    lines();
    ImGui::Unindent();
}

void viBurst(uint32_t burst) {
    ImGui::Text("H Sync Width: %u", field(burst, 0, 8));
    ImGui::Text("Color Width: %u", field(burst, 8, 8));
    ImGui::Text("V Sync Width: %u", field(burst, 16, 4));
    ImGui::Text("Color Start: %u", field(burst, 20, 10));
}

}  // namespace

void inspectVIRegisters(const VI& vi) {
    const auto& r = vi.registers;
    const uint32_t status = r[VI::Status];
    viGroup("Status:", [&] {
        static const char* const kTypes[] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
        textNamed("Type:", kTypes[status & 3]);
        ImGui::Text("Gamma Dither Enable: %u", field(status, 2, 1));
        ImGui::Text("Gamma Correction Enable: %u", field(status, 3, 1));
        ImGui::Text("Divot Enable: %u", field(status, 4, 1));
        ImGui::Text("V Bus Clock Enable: %u", field(status, 5, 1));
        ImGui::Text("Serrate: %u", field(status, 6, 1));
        ImGui::Text("Test Mode: %u", field(status, 7, 1));
        static const char* const kModes[] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY",
                                             "Unknown"};
        textNamed("Anti-Aliasing Mode:", kModes[field(status, 8, 2)]);
        ImGui::Text("Reserved: %u", field(status, 10, 1));
        ImGui::Text("Diagnostics: %u", field(status, 11, 1));
        ImGui::Text("Pixel Advance: %u", field(status, 12, 4));
        ImGui::Text("Dither Filter: %u", field(status, 16, 1));
    });
    ImGui::Text("Origin: %u / 0x%X", r[VI::Origin], r[VI::Origin]);
    ImGui::Text("Width: %u", r[VI::Width]);
    ImGui::Text("Intr: %u", r[VI::Intr]);
    ImGui::Text("V Current Line: %u", r[VI::VCurrentLine]);
    viGroup("Burst:", [&] { viBurst(r[VI::Timing]); });
    ImGui::Text("V Sync: %u", r[VI::VSync]);
    viGroup("H Sync:", [&] {
        ImGui::Text("H Sync: %u", field(r[VI::HSync], 0, 12));
        ImGui::Text("Leap: %u", field(r[VI::HSync], 16, 5));
    });
    viGroup("Leap:", [&] {
        ImGui::Text("Leap A: %u", field(r[VI::Leap], 16, 12));
        ImGui::Text("Leap B: %u", field(r[VI::Leap], 0, 12));
    });
    viGroup("H Region:", [&] {
        ImGui::Text("H Start: %u", field(r[VI::HStart], 16, 10));
        ImGui::Text("H End: %u", field(r[VI::HStart], 0, 10));
    });
    viGroup("V Region:", [&] {
        ImGui::Text("V Start: %u", field(r[VI::VStart], 16, 10));
        ImGui::Text("V End: %u", field(r[VI::VStart], 0, 10));
    });
    viGroup("V Burst:", [&] { viBurst(r[VI::VBurst]); });
    viGroup("X Transform:", [&] {
        ImGui::Text("X Scale: %f", VIRenderer::getScaleX(vi));
        ImGui::Text("X Offset: %f", VIRenderer::getOffsetX(vi));
    });
    viGroup("Y Transform:", [&] {
        ImGui::Text("Y Scale: %f", VIRenderer::getScaleY(vi));
        ImGui::Text("Y Offset: %f", VIRenderer::getOffsetY(vi));
    });
}

}  // namespace Kiln
