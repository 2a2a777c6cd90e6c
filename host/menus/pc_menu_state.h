// The PC settings menu at run time: one process-wide menu state under the menu
// mutex. The main thread drives it (events, frame steps, the main loop's
// hand-overs); the game thread opens and closes it through the pause-screen
// hooks, and the Gfx Thread takes the effective-settings mailbox.
//
// Lock order: the input mutex, then the main-menu mutex, then this one; nothing
// here takes either of the others.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/input/binding_capture.h"
#include "host/input/controls.h"
#include "host/input/raw_input_state.h"
#include "host/menus/menu_snapshot.h"
#include "host/menus/pc_menu_layout.h"
#include "host/menus/pc_menu_page.h"
#include "host/settings/settings.h"

namespace qv {

enum PcMenuModal : int32_t { kModalNone = 0, kModalCapture = 1, kModalRestoreDefaults = 2 };

// Why the menu closed, kept until its opener takes it.
enum PcMenuResult : int32_t {
    kPcMenuNoResult = 0,
    kPcMenuBackFromPause = 1,
    kPcMenuGameOptions = 2,
    kPcMenuClosedFromMainMenu = 3,
};

struct PcMenuState {
    Settings saved_settings;  // as last saved
    int32_t window_width = 0;
    int32_t window_height = 0;
    bool wide = false;
    PcMenuLayout layout;
    std::optional<PcMenuPage> page;  // the menu is open exactly while a page exists
    uint64_t focus_index = 0;
    int32_t focus_kind = kFocusRow;
    int32_t device = kDeviceKeyboard;  // whose bindings CONTROLS lists and remaps
    int32_t modal = kModalNone;
    int32_t origin = kPcMenuFromPause;
    std::string status;  // controls outcomes; shown instead of the page's status
    bool controls_saving = false;
    bool dragging_volume = false;
    int32_t deferred_volume = 0;
    bool deferred_volume_set = false;
    std::optional<PcMenuAction> action;  // waiting for the main loop
    ControlsRequest request;
    bool request_pending = false;
    bool input_reset_requested = false;
    bool swallow_held_inputs = false;
    int32_t result = kPcMenuNoResult;
    std::array<int32_t, kAxisCount> axis_latch{};  // last direction per axis
    std::optional<Settings> effective_update;      // the renderer glue's mailbox
};

std::mutex& pc_menu_mutex();
PcMenuState& pc_menu_state();  // only with pc_menu_mutex() held

// Main loop and start-up (each takes the menu mutex).
void init_pc_menu(const Settings& saved, bool wide);
void update_pc_menu_layout(int width, int height);
std::optional<PcMenuAction> take_pc_menu_action();
bool take_input_reset_request();
std::optional<ControlsRequest> take_binding_capture_request();
void report_settings_save_result(const Settings& settings, bool success);
void report_controls_save_result(const ControlsResult& result);
void sync_pc_menu_settings(const Settings& settings);
std::shared_ptr<const PcSettingsSnapshot> make_pc_settings_snapshot(const Controls& controls);

// The effective-settings mailbox: each publication is taken once.
void publish_effective_settings(const Settings& settings);
std::optional<Settings> copy_effective_settings();

// The input layer's calls, made with the input mutex held.
bool handle_pc_menu_event(const SDL_Event& event, Controls& controls);
bool pc_menu_input_frame(Controls& controls, const RawInputState& snapshot);
bool pc_menu_is_open();

// The openers: the pause hooks (origin 0) and the main menu (origin 1).
void open_pc_menu(int32_t origin);
// The close result when the menu's origin is this one (and clears it), else 0.
int32_t take_pc_menu_result(int32_t origin);
void close_pc_menu_for(int32_t origin);

// The menu's steps, with the menu mutex held.
void close_pc_menu(PcMenuState& state, int32_t result);
void pc_menu_back(PcMenuState& state);
void pc_menu_move_focus(PcMenuState& state, int step);
void pc_menu_switch_tab(PcMenuState& state, int step);
void pc_menu_select_tab(PcMenuState& state, uint64_t tab);
void pc_menu_change_focused(PcMenuState& state, int32_t change, int direction);
void pc_menu_set_volume(PcMenuState& state, int32_t volume);
void pc_menu_drag_volume(PcMenuState& state, float x);
void pc_menu_activate(PcMenuState& state, int direction, bool from_confirm);
void pc_menu_confirm(PcMenuState& state);

}  // namespace qv
