#include "host/menus/menu_install.h"

#include "host/input/glyph_command.h"
#include "host/input/glyph_mesh.h"
#include "host/input/glyph_sprites.h"
#include "host/input/input_menu_hooks.h"
#include "host/menus/main_menu_hooks.h"
#include "host/menus/main_menu_state.h"
#include "host/menus/menu_snapshot.h"
#include "host/menus/pc_menu_hooks.h"
#include "host/menus/pc_menu_state.h"
#include "host/menus/pc_menu_trace.h"
#include "host/render/menu_hooks.h"

namespace qv {

void install_menus() {
    InputMenuHooks input;
    input.handle_main_menu_event = handle_main_menu_event;
    input.handle_pc_menu_event = handle_pc_menu_event;
    input.main_menu_input_frame = main_menu_input_frame;
    input.pc_menu_input_frame = pc_menu_input_frame;
    input.main_menu_is_active = main_menu_is_active;
    input.pc_menu_is_open = pc_menu_is_open;
    input.reset_main_menu = main_menu_reset_hook;
    input.pc_menu_open_hook = pc_menu_pause_hook;
    set_input_menu_hooks(input);

    MenuHooks hooks = menu_hooks();
    hooks.init_pc_menu = init_pc_menu;
    hooks.set_main_menu_wide = set_main_menu_wide;
    hooks.copy_effective_settings = copy_effective_settings;
    hooks.publish_effective_settings = publish_effective_settings;
    hooks.update_pc_menu_layout = update_pc_menu_layout;
    hooks.set_main_menu_viewport = set_main_menu_viewport;
    hooks.take_pc_menu_action = take_pc_menu_action;
    hooks.report_settings_save_result = report_settings_save_result;
    hooks.sync_pc_menu_settings = sync_pc_menu_settings;
    hooks.take_input_reset_request = take_input_reset_request;
    hooks.take_binding_capture_request = take_binding_capture_request;
    hooks.report_controls_save_result = report_controls_save_result;
    hooks.make_main_menu_snapshot = make_main_menu_snapshot;
    hooks.make_pc_settings_snapshot = make_pc_settings_snapshot;
    hooks.trace_pc_settings_view = trace_pc_settings_view;
    hooks.publish_main_menu_snapshot = publish_main_menu_snapshot;
    hooks.publish_pc_settings_snapshot = publish_pc_settings_snapshot;
    hooks.take_main_menu_action = take_main_menu_action;
    hooks.decode_glyph_command = decode_glyph_command;
    hooks.rasterize_glyph_sprite = rasterize_glyph_sprite;
    hooks.glyph_sprite_name = glyph_sprite_name;
    set_menu_hooks(hooks);
}

}  // namespace qv
