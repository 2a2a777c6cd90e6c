// The game's button prompts ("PRESS START", "USE A TO THRUST" ...) rewritten
// to name the player's own bindings, with room made for button glyphs that the
// string draw routine appends as 0xD5 commands. Both hooks run on the game
// thread; the glyph slots are guarded by the glyph mutex, which is never held
// together with the input mutex.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/guest/guest_cpu_context.h"
#include "host/input/controls.h"
#include "host/input/input_labels.h"

namespace qv {

enum PromptPlacement : int { kScreenPrompt = 0, kWindowPrompt = 1 };

// A prompt the hooks know: where the game keeps its text, and the text.
struct PromptRow {
    uint32_t address;
    std::string_view text;
    int placement;
};

inline constexpr size_t kPromptRowCount = 13;
extern const std::array<PromptRow, kPromptRowCount> kPromptRows;

// Replacement texts: row n's at kPromptTextArea + 128 * n (spare guest memory).
inline constexpr uint32_t kPromptTextArea = 0x80803000;
inline constexpr uint32_t kPromptTextRoom = 128;

// The glyphs recorded for one prompt row, waiting for the string draw routine
// whose key matches.
struct GlyphSlot {
    int key = 0;
    int row = 0;
    int x = 0;  // the first glyph's top-left corner on the 320x240 screen
    int y = 0;
    int size = 0;
    int alpha = 0;
    int family = kFamilyGeneric;
    std::vector<BindingLabel> labels;  // one per template action
    bool present = false;
};

// The replacement naming the bindings (USE Z TO THRUST), or none for a text no
// template knows.
std::optional<std::string> build_prompt_text(std::string_view game_text, const Controls& controls);

// The template's actions (one or two), or none for a text no template knows.
std::vector<int> find_prompt_template(std::string_view game_text);

// Records the row's glyphs for the print call whose arguments the context
// holds, moving the text right where the glyphs need room; any check that
// fails leaves everything as it was.
void register_action_glyphs(uint8_t* rdram, GuestCpuContext* ctx, int row, std::string_view replacement,
                            const Controls& controls);

// A copy of the slots (tests).
std::array<GlyphSlot, kPromptRowCount> copy_glyph_slots();

}  // namespace qv
