// What the program's entry and the renderer context ask of the menus (the
// front end's main menu and the PC settings menu with its overlay): every
// menu call of start-up and the main loop, and the renderer's side of the
// effective-settings mailbox. The menus install their functions once at
// start-up, before the runtime starts; until they do, the defaults stand for
// menus that are never open: no overlay, nothing pending and nothing published.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "host/input/binding_capture.h"
#include "host/input/controls.h"
#include "host/input/glyph_mesh.h"
#include "host/menus/pc_menu_page.h"
#include "host/settings/settings.h"

namespace qv {

struct MainMenuSnapshot;
struct PcSettingsSnapshot;

struct MenuHooks {
    // Start-up.
    void (*init_pc_menu)(const Settings& settings, bool wide);
    void (*set_main_menu_wide)(bool wide);
    // Builds the PC settings overlay from the game's own graphics (the verified
    // ROM and the code segment in guest byte order) and registers its draw
    // hooks with the renderer; called by the renderer context before set-up.
    // Null: the program draws no overlay.
    void (*init_pc_settings_overlay)(std::span<const uint8_t> rom, std::span<const uint8_t> code);

    // The settings the PC settings menu published since the last call, each
    // publication once (renderer context), and the main loop's publication.
    std::optional<Settings> (*copy_effective_settings)();
    void (*publish_effective_settings)(const Settings& settings);

    // The main loop, in its order.
    void (*update_pc_menu_layout)(int width, int height);
    void (*set_main_menu_viewport)(int width, int height);
    // The pending settings change, taken once; none when nothing is pending.
    std::optional<PcMenuAction> (*take_pc_menu_action)();
    void (*report_settings_save_result)(const Settings& settings, bool success);
    void (*sync_pc_menu_settings)(const Settings& settings);
    bool (*take_input_reset_request)();
    std::optional<ControlsRequest> (*take_binding_capture_request)();
    void (*report_controls_save_result)(const ControlsResult& result);
    std::shared_ptr<const MainMenuSnapshot> (*make_main_menu_snapshot)(const Controls& controls);
    std::shared_ptr<const PcSettingsSnapshot> (*make_pc_settings_snapshot)(const Controls& controls);
    void (*trace_pc_settings_view)(const std::shared_ptr<const PcSettingsSnapshot>& snapshot, int width, int height);
    void (*publish_main_menu_snapshot)(std::shared_ptr<const MainMenuSnapshot> snapshot);
    void (*publish_pc_settings_snapshot)(std::shared_ptr<const PcSettingsSnapshot> snapshot);
    // 3 asks the program to close.
    int (*take_main_menu_action)();

    // The renderer's glyph command 0xD5 (word 0 in the low half, word 1 in the
    // high half): its draw, the draw as triangles and the sprite's name.
    // Only the menus emit the command, so until they install these, reaching
    // one ends the program.
    std::optional<GlyphDraw> (*decode_glyph_command)(uint64_t command);
    GlyphMesh (*rasterize_glyph_sprite)(const GlyphDraw& draw);
    std::string_view (*glyph_sprite_name)(uint32_t sprite);
};

// The menus that are never open.
MenuHooks default_menu_hooks();

// Written once at start-up (or by a test) before the runtime starts.
void set_menu_hooks(const MenuHooks& hooks);
const MenuHooks& menu_hooks();

}  // namespace qv
