// The four sections of the PC settings menu. Their codes are not contiguous;
// the tabs show them in the order DISPLAY, GRAPHICS, AUDIO, CONTROLS, and a page
// always opens on DISPLAY.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

enum class PcMenuSection : int32_t {
    display = 7,   // scale, wide, refresh, fullscreen
    graphics = 8,  // msaa, presentation, texture
    audio = 4,     // volume, mute
    controls = 5,  // four buttons and the fourteen action rows
};

constexpr int32_t code_of(PcMenuSection section) { return static_cast<int32_t>(section); }

inline constexpr std::array<int32_t, 4> kPcMenuTabOrder = {
    code_of(PcMenuSection::display), code_of(PcMenuSection::graphics), code_of(PcMenuSection::audio),
    code_of(PcMenuSection::controls)};

// Whether the code is one of the four sections.
bool is_pc_menu_section(int32_t section);

// The section's place among the tabs, or none for another code.
std::optional<size_t> pc_menu_tab_index(int32_t section);

// "DISPLAY", "GRAPHICS", "AUDIO" or "CONTROLS"; empty for another code.
std::string_view pc_menu_section_title(int32_t section);

// The change codes of a section's rows: DISPLAY [0, 1, 2, 3], GRAPHICS [4, 5, 6],
// AUDIO [7, 8], anything else (CONTROLS) none.
std::vector<int32_t> section_settings(int32_t section);

}  // namespace qv
