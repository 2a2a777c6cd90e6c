#include "host/menus/pc_menu_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/input/controller_state.h"
#include "host/input/logical_action.h"
#include "host/menus/cyclic_step.h"
#include "host/menus/pc_menu_section.h"
#include "host/menus/pc_menu_view.h"
#include "host/menus/setting_change.h"

namespace qv {
namespace {

constexpr int kAxisActivation = 21300;  // an axis pushed this far acts once

constexpr SDL_Scancode kEscape = SDL_SCANCODE_ESCAPE;

std::mutex menu_mutex;
PcMenuState menu;

bool is_controls(const PcMenuState& state) {
    return state.page && state.page->section == code_of(PcMenuSection::controls);
}

// Rows of the open section: the fourteen action rows on CONTROLS.
uint64_t row_count(const PcMenuState& state) {
    if (!state.page) return 0;
    if (is_controls(state)) return kPcMenuActionRows;
    return section_settings(state.page->section).size();
}

bool blocked(const PcMenuState& state) { return (state.page && state.page->busy) || state.controls_saving; }

void recompute_layout(PcMenuState& state) {
    state.layout = compute_pc_menu_layout(state.window_width, state.window_height, state.origin, state.wide);
}

// A change the page started goes to the main loop, replacing one not yet taken.
void take_over_pending(PcMenuState& state) {
    if (state.page && state.page->pending) {
        state.action = std::move(state.page->pending);
        state.page->pending.reset();
    }
}

int32_t close_result_for_back(const PcMenuState& state) {
    return state.origin == kPcMenuFromMainMenu ? kPcMenuClosedFromMainMenu : kPcMenuBackFromPause;
}

void set_focus(PcMenuState& state, int32_t kind, uint64_t index) {
    state.focus_kind = kind;
    state.focus_index = index;
}

// The pointer over the page moves the focus to what it hits.
bool focus_at(PcMenuState& state, float x, float y) {
    std::optional<PcMenuHit> hit = hit_test_pc_menu(state.layout, state.page->section, row_count(state), x, y);
    if (!hit) return false;
    set_focus(state, hit->kind, hit->index);
    return true;
}

struct MenuInput {
    InputBinding binding;
    bool repeat = false;
};

bool key_down(const SDL_Event& event, SDL_Scancode scancode) {
    return event.type == SDL_KEYDOWN && event.key.keysym.scancode == scancode;
}

bool dispatch_input(PcMenuState& state, const SDL_Event& event, const Controls& controls, const MenuInput& input) {
    if (action_has_binding(controls, kActionBack, input.binding)) {
        if (!input.repeat) pc_menu_back(state);
        return true;
    }
    if (action_has_binding(controls, kActionConfirm, input.binding)) {
        if (!input.repeat) pc_menu_confirm(state);
        return true;
    }
    if (event.type == SDL_KEYDOWN) {
        if (state.modal == kModalNone) {
            const bool shift = (event.key.keysym.mod & (KMOD_LSHIFT | KMOD_RSHIFT)) != 0;
            switch (event.key.keysym.scancode) {
                case SDL_SCANCODE_TAB:
                    pc_menu_move_focus(state, shift ? -1 : 1);
                    return true;
                case SDL_SCANCODE_DOWN:
                    pc_menu_move_focus(state, 1);
                    return true;
                case SDL_SCANCODE_UP:
                    pc_menu_move_focus(state, -1);
                    return true;
                case SDL_SCANCODE_RIGHT:
                    pc_menu_activate(state, 1, false);
                    return true;
                case SDL_SCANCODE_LEFT:
                    pc_menu_activate(state, -1, false);
                    return true;
                default:
                    break;
            }
        }
        if (input.repeat) return true;
        if (key_down(event, SDL_SCANCODE_RETURN)) {
            pc_menu_confirm(state);
            return true;
        }
    }
    if (state.modal != kModalNone) return true;
    if (action_has_binding(controls, kActionL, input.binding)) {
        pc_menu_switch_tab(state, -1);
    } else if (action_has_binding(controls, kActionR, input.binding)) {
        pc_menu_switch_tab(state, 1);
    } else if (action_has_binding(controls, kActionMoveUp, input.binding)) {
        pc_menu_move_focus(state, -1);
    } else if (action_has_binding(controls, kActionMoveDown, input.binding)) {
        pc_menu_move_focus(state, 1);
    } else if (action_has_binding(controls, kActionMoveLeft, input.binding)) {
        pc_menu_activate(state, -1, false);
    } else if (action_has_binding(controls, kActionMoveRight, input.binding)) {
        pc_menu_activate(state, 1, false);
    }
    return true;
}

bool handle_event(PcMenuState& state, const SDL_Event& event, const Controls& controls) {
    if (!state.page) return false;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                state.window_width = event.window.data1;
                state.window_height = event.window.data2;
                recompute_layout(state);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                state.dragging_volume = false;
                if (state.modal == kModalCapture) pc_menu_back(state);
            }
            return false;
        case SDL_CONTROLLERDEVICEREMOVED:
            state.axis_latch.fill(0);
            return false;
        default:
            break;
    }
    // Escape is the menu's own back, before the capture sees anything: it
    // cancels a capture too.
    if (key_down(event, kEscape)) {
        if (event.key.repeat == 0) pc_menu_back(state);
        return true;
    }
    if (state.modal == kModalCapture) return false;  // the capture takes it

    MenuInput input;
    switch (event.type) {
        case SDL_KEYUP:
        case SDL_MOUSEWHEEL:
        case SDL_CONTROLLERBUTTONUP:
            return true;
        case SDL_MOUSEMOTION: {
            const float x = static_cast<float>(event.motion.x);
            if (state.dragging_volume) {
                pc_menu_drag_volume(state, x);
            } else if (state.modal == kModalNone) {
                focus_at(state, x, static_cast<float>(event.motion.y));
            }
            return true;
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT) return true;
            const float x = static_cast<float>(event.button.x);
            const float y = static_cast<float>(event.button.y);
            if (state.modal == kModalRestoreDefaults) {
                if (menu_rect_contains(menu_rect(state.layout, kDialogConfirmButton), x, y)) {
                    pc_menu_confirm(state);
                } else if (menu_rect_contains(menu_rect(state.layout, kDialogCancelButton), x, y)) {
                    pc_menu_back(state);
                }
            } else if (state.modal == kModalNone && focus_at(state, x, y)) {
                if (state.page->section == code_of(PcMenuSection::audio) && state.focus_kind == kFocusRow &&
                    state.focus_index == 0) {
                    state.dragging_volume = true;
                    pc_menu_drag_volume(state, x);
                } else {
                    pc_menu_activate(state, 1, true);
                }
            }
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            state.dragging_volume = false;
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            const int axis = event.caxis.axis;
            if (axis >= kAxisCount) return true;
            const int value = event.caxis.value;
            const int32_t direction = value > kAxisActivation ? 1 : value < -kAxisActivation ? -1 : 0;
            int32_t& latch = state.axis_latch[static_cast<size_t>(axis)];
            if (direction == latch) return true;
            latch = direction;
            if (direction == 0) return true;
            input.binding = {kInputAxis, axis, direction};
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            input.binding = {kInputButton, event.cbutton.button, 1};
            break;
        case SDL_KEYDOWN:
            input.binding = {kInputKey, event.key.keysym.scancode, 1};
            input.repeat = event.key.repeat != 0;
            break;
        default:
            return false;
    }
    return dispatch_input(state, event, controls, input);
}

}  // namespace

std::mutex& pc_menu_mutex() { return menu_mutex; }

PcMenuState& pc_menu_state() { return menu; }

void init_pc_menu(const Settings& saved, bool wide) {
    std::lock_guard lock(menu_mutex);
    PcMenuState fresh;
    fresh.window_width = menu.window_width;
    fresh.window_height = menu.window_height;
    fresh.saved_settings = saved;
    fresh.wide = wide;
    recompute_layout(fresh);
    menu = std::move(fresh);
}

void update_pc_menu_layout(int width, int height) {
    std::lock_guard lock(menu_mutex);
    menu.window_width = width;
    menu.window_height = height;
    recompute_layout(menu);
}

std::optional<PcMenuAction> take_pc_menu_action() {
    std::lock_guard lock(menu_mutex);
    return std::exchange(menu.action, std::nullopt);
}

bool take_input_reset_request() {
    std::lock_guard lock(menu_mutex);
    return std::exchange(menu.input_reset_requested, false);
}

std::optional<ControlsRequest> take_binding_capture_request() {
    std::lock_guard lock(menu_mutex);
    if (!std::exchange(menu.request_pending, false)) return std::nullopt;
    return menu.request;
}

void report_settings_save_result(const Settings& settings, bool success) {
    std::lock_guard lock(menu_mutex);
    if (success) menu.saved_settings = settings;
    if (menu.page) finish_page_save(*menu.page, menu.saved_settings, success);
    const bool deferred = std::exchange(menu.deferred_volume_set, false);
    if (!success) menu.dragging_volume = false;
    if (success && deferred && menu.page) pc_menu_set_volume(menu, menu.deferred_volume);
}

void report_controls_save_result(const ControlsResult& result) {
    std::lock_guard lock(menu_mutex);
    menu.controls_saving = false;
    if (!menu.page) return;
    menu.modal = kModalNone;
    if (result.cancelled) {
        menu.status = "CANCELLED";
    } else if (!result.message.empty()) {
        menu.status = result.message;
    } else {
        menu.status = result.saved ? "SAVED" : "SAVE FAILED";
    }
}

void sync_pc_menu_settings(const Settings& settings) {
    std::lock_guard lock(menu_mutex);
    menu.saved_settings = settings;
    if (menu.page && !menu.page->busy) menu.page->settings = settings;
}

std::shared_ptr<const PcSettingsSnapshot> make_pc_settings_snapshot(const Controls& controls) {
    std::lock_guard lock(menu_mutex);
    if (!menu.page) return nullptr;
    PcMenuView view = build_page_view(*menu.page, controls, menu.device, menu.origin);
    auto snapshot = std::make_shared<PcSettingsSnapshot>();
    snapshot->section = menu.page->section;
    snapshot->focus = menu.focus_index;
    snapshot->focus_target = menu.focus_kind;
    snapshot->title = std::move(view.title);
    snapshot->status = menu.status.empty() ? menu.page->status : menu.status;
    snapshot->rows = std::move(view.rows);
    snapshot->prompts = std::move(view.prompts);
    snapshot->buttons = std::move(view.buttons);
    snapshot->device = menu.device;
    snapshot->family = view.family;
    snapshot->device_text = std::move(view.device_text);
    snapshot->family_text = std::move(view.family_text);
    snapshot->modal = menu.modal;
    snapshot->saving = menu.page->busy;
    snapshot->origin = menu.origin;
    snapshot->wide = menu.wide;
    if (menu.controls_saving) {
        snapshot->status = "SAVING";
        snapshot->saving = true;
    }
    return snapshot;
}

void publish_effective_settings(const Settings& settings) {
    std::lock_guard lock(menu_mutex);
    menu.effective_update = settings;
}

std::optional<Settings> copy_effective_settings() {
    std::lock_guard lock(menu_mutex);
    return std::exchange(menu.effective_update, std::nullopt);
}

bool handle_pc_menu_event(const SDL_Event& event, Controls& controls) {
    std::lock_guard lock(menu_mutex);
    return handle_event(menu, event, controls);
}

bool pc_menu_input_frame(Controls& controls, const RawInputState& snapshot) {
    std::lock_guard lock(menu_mutex);
    if (!menu.page && !menu.swallow_held_inputs) return false;
    menu.swallow_held_inputs = false;
    for (int key = 1; key < kScancodeLimit; ++key) {
        if (snapshot.keys[static_cast<size_t>(key)] != 0) suppress_binding(controls, {kInputKey, key, 1});
    }
    for (int button = 0; button < kButtonCount; ++button) {
        if (snapshot.buttons[static_cast<size_t>(button)] != 0) suppress_binding(controls, {kInputButton, button, 1});
    }
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (std::fabs(snapshot.axes[static_cast<size_t>(axis)]) > 0.2f)
            suppress_binding(controls, {kInputAxis, axis, 1});
    }
    return true;
}

bool pc_menu_is_open() {
    std::lock_guard lock(menu_mutex);
    return menu.page.has_value();
}

void open_pc_menu(int32_t origin) {
    std::lock_guard lock(menu_mutex);
    menu.page = make_pc_menu_page(menu.saved_settings);
    set_focus(menu, kFocusRow, 0);
    menu.device = kDeviceKeyboard;
    menu.modal = kModalNone;
    menu.origin = origin;
    recompute_layout(menu);
    select_section(*menu.page, code_of(PcMenuSection::display));
    menu.dragging_volume = false;
    menu.deferred_volume_set = false;
    menu.status.clear();
    menu.result = kPcMenuNoResult;
    menu.swallow_held_inputs = true;
    menu.axis_latch.fill(0);
}

int32_t take_pc_menu_result(int32_t origin) {
    std::lock_guard lock(menu_mutex);
    if (menu.origin != origin) return kPcMenuNoResult;
    return std::exchange(menu.result, kPcMenuNoResult);
}

void close_pc_menu_for(int32_t origin) {
    std::lock_guard lock(menu_mutex);
    if (!menu.page || menu.origin != origin) return;
    close_pc_menu(menu, close_result_for_back(menu));
}

void close_pc_menu(PcMenuState& state, int32_t result) {
    state.page.reset();
    state.request_pending = false;
    state.controls_saving = false;
    state.input_reset_requested = true;
    state.swallow_held_inputs = true;
    state.dragging_volume = false;
    state.deferred_volume_set = false;
    state.result = result;
}

void pc_menu_back(PcMenuState& state) {
    if (state.modal != kModalNone) {
        state.modal = kModalNone;
        state.request_pending = false;
        state.input_reset_requested = true;
        return;
    }
    close_pc_menu(state, close_result_for_back(state));
}

void pc_menu_move_focus(PcMenuState& state, int step) {
    if (!state.page) return;
    std::vector<PcMenuHit> order;
    for (uint64_t tab = 0; tab < kPcMenuTabOrder.size(); ++tab) order.push_back({kFocusTab, tab});
    const bool controls = is_controls(state);
    if (controls) order.insert(order.end(), {{kFocusButton, kButtonDevice}, {kFocusButton, kButtonFamily}});
    for (uint64_t row = 0; row < row_count(state); ++row) order.push_back({kFocusRow, row});
    if (controls) order.insert(order.end(), {{kFocusButton, kButtonRestoreDefaults}, {kFocusButton, kButtonLeave}});
    const PcMenuHit current{state.focus_kind, state.focus_index};
    const size_t position = static_cast<size_t>(std::find(order.begin(), order.end(), current) - order.begin());
    const PcMenuHit next = order[cyclic_step(position, order.size(), step)];
    set_focus(state, next.kind, next.index);
}

void pc_menu_select_tab(PcMenuState& state, uint64_t tab) {
    if (!state.page) return;
    select_section(*state.page, kPcMenuTabOrder[tab % kPcMenuTabOrder.size()]);
    set_focus(state, kFocusRow, 0);
    state.status.clear();
    state.dragging_volume = false;
    state.deferred_volume_set = false;
}

void pc_menu_switch_tab(PcMenuState& state, int step) {
    if (!state.page) return;
    const size_t position = pc_menu_tab_index(state.page->section).value_or(0);
    pc_menu_select_tab(state, cyclic_step(position, kPcMenuTabOrder.size(), step));
}

void pc_menu_change_focused(PcMenuState& state, int32_t change, int direction) {
    if (!state.page || blocked(state)) return;
    state.status.clear();
    change_setting(*state.page, change, direction);
    take_over_pending(state);
}

void pc_menu_set_volume(PcMenuState& state, int32_t volume) {
    if (!state.page) return;
    volume = std::clamp(volume, 0, 100);
    if (blocked(state)) {
        state.deferred_volume = volume;
        state.deferred_volume_set = true;
        return;
    }
    state.status.clear();
    set_volume_value(*state.page, volume);
    take_over_pending(state);
}

void pc_menu_drag_volume(PcMenuState& state, float x) {
    const MenuRect& row = state.layout.list_rows[0];
    if (!(row.width > 0.0f)) return;
    const float t = std::clamp((x - row.x) / row.width, 0.0f, 1.0f);
    pc_menu_set_volume(state, static_cast<int32_t>(std::lround(t * 100.0f)));
}

void pc_menu_activate(PcMenuState& state, int direction, bool from_confirm) {
    if (!state.page) return;
    if (state.focus_kind == kFocusTab) {
        pc_menu_select_tab(state, from_confirm ? state.focus_index
                                               : cyclic_step(state.focus_index, kPcMenuTabOrder.size(), direction));
        return;
    }
    if (blocked(state)) return;
    if (!is_controls(state)) {
        const std::vector<int32_t> settings = section_settings(state.page->section);
        if (state.focus_index < settings.size()) {
            pc_menu_change_focused(state, settings[static_cast<size_t>(state.focus_index)], direction);
        }
        return;
    }
    if (state.focus_kind == kFocusButton) {
        switch (state.focus_index) {
            case kButtonDevice:
                state.device = kDeviceController - state.device;
                break;
            case kButtonFamily:
                pc_menu_change_focused(state, code_of(SettingChange::family), direction);
                break;
            case kButtonRestoreDefaults:
                if (from_confirm) state.modal = kModalRestoreDefaults;
                break;
            case kButtonLeave:
                if (from_confirm) {
                    close_pc_menu(state,
                                  state.origin == kPcMenuFromMainMenu ? kPcMenuClosedFromMainMenu : kPcMenuGameOptions);
                }
                break;
            default:
                break;
        }
        return;
    }
    if (!from_confirm) {
        // Left and right move between the two columns of seven.
        state.focus_index = state.focus_index > 6 ? state.focus_index - 7 : state.focus_index + 7;
        return;
    }
    state.status.clear();
    state.modal = kModalCapture;
    state.request = {static_cast<int>(state.focus_index), state.device, false};
    state.request_pending = true;
}

void pc_menu_confirm(PcMenuState& state) {
    if (state.modal == kModalRestoreDefaults) {
        state.request = {0, state.device, true};
        state.request_pending = true;
        state.modal = kModalNone;
        state.controls_saving = true;
        state.status = "SAVING";
        return;
    }
    pc_menu_activate(state, 1, true);
}

}  // namespace qv
