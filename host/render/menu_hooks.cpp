#include "host/render/menu_hooks.h"

#include "core/events/fatal_event.h"

namespace qv {
namespace {

MenuHooks installed_hooks = default_menu_hooks();

}  // namespace

MenuHooks default_menu_hooks() {
    MenuHooks hooks;
    hooks.init_pc_menu = [](const Settings&, bool) {};
    hooks.set_main_menu_wide = [](bool) {};
    hooks.init_pc_settings_overlay = nullptr;
    hooks.copy_effective_settings = []() -> std::optional<Settings> { return std::nullopt; };
    hooks.publish_effective_settings = [](const Settings&) {};
    hooks.update_pc_menu_layout = [](int, int) {};
    hooks.set_main_menu_viewport = [](int, int) {};
    hooks.take_pc_menu_action = []() -> std::optional<PcMenuAction> { return std::nullopt; };
    hooks.report_settings_save_result = [](const Settings&, bool) {};
    hooks.sync_pc_menu_settings = [](const Settings&) {};
    hooks.take_input_reset_request = [] { return false; };
    hooks.take_binding_capture_request = []() -> std::optional<ControlsRequest> { return std::nullopt; };
    hooks.report_controls_save_result = [](const ControlsResult&) {};
    hooks.make_main_menu_snapshot = [](const Controls&) { return std::shared_ptr<const MainMenuSnapshot>(); };
    hooks.make_pc_settings_snapshot = [](const Controls&) { return std::shared_ptr<const PcSettingsSnapshot>(); };
    hooks.trace_pc_settings_view = [](const std::shared_ptr<const PcSettingsSnapshot>&, int, int) {};
    hooks.publish_main_menu_snapshot = [](std::shared_ptr<const MainMenuSnapshot>) {};
    hooks.publish_pc_settings_snapshot = [](std::shared_ptr<const PcSettingsSnapshot>) {};
    hooks.take_main_menu_action = [] { return 0; };
    hooks.decode_glyph_command = [](uint64_t) -> std::optional<GlyphDraw> { not_built("decode_glyph_command"); };
    hooks.rasterize_glyph_sprite = [](const GlyphDraw&) -> GlyphMesh { not_built("rasterize_glyph_sprite"); };
    hooks.glyph_sprite_name = [](uint32_t) -> std::string_view { not_built("glyph_sprite_name"); };
    return hooks;
}

void set_menu_hooks(const MenuHooks& hooks) { installed_hooks = hooks; }

const MenuHooks& menu_hooks() { return installed_hooks; }

}  // namespace qv
