#include "host/menus/main_menu_state.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/events/event_text.h"
#include "core/events/trace_switch.h"
#include "host/input/controller_family.h"
#include "host/input/controller_state.h"
#include "host/input/input_labels.h"
#include "host/input/logical_action.h"
#include "host/menus/cyclic_step.h"
#include "host/menus/pc_menu_layout.h"
#include "host/menus/pc_menu_state.h"

namespace qv {
namespace {

constexpr int kAxisActivation = 21300;  // pushed this far, an axis acts
constexpr int kAxisRest = 6500;         // back within this, it may act again
constexpr float kItemLeft = 96.0f;      // the items' click areas in virtual units
constexpr float kItemRight = 544.0f;
constexpr float kItemHeight = 38.0f;
constexpr float kItemTop[3] = {195.0f, 251.0f, 307.0f};
constexpr uint64_t kItemCount = 3;

std::mutex menu_mutex;
MainMenu menu_record;

void trace_screen(const char* screen) {
    if (!trace_enabled("QV_TRACE_FRONTEND_MENU")) return;
    write_event_line(format_text("{\"event\":\"frontend\",\"screen\":\"%s\"}\n", screen));
}

void set_screen(MainMenu& menu, int32_t screen) {
    menu.state.screen = screen;
    menu.state.pressed = kNoItem;
}

bool showing(const MainMenu& menu) { return menu.open && menu.state.screen != kFilesScreen; }

struct MenuInput {
    InputBinding binding;
    bool latched = false;
};

// The event as one input of the menu, or none.
std::optional<MenuInput> event_input(MainMenu& menu, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN: {
            const int scancode = event.key.keysym.scancode;
            if (scancode < 0 || scancode >= kScancodeLimit) return std::nullopt;
            return MenuInput{{kInputKey, scancode, 1},
                             menu.key_latch[static_cast<size_t>(scancode)] != 0 || event.key.repeat != 0};
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            const int button = event.cbutton.button;
            if (button >= kButtonCount) return std::nullopt;
            return MenuInput{{kInputButton, button, 1}, menu.button_latch[static_cast<size_t>(button)] != 0};
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int axis = event.caxis.axis;
            if (axis >= kAxisCount) return std::nullopt;
            const size_t i = static_cast<size_t>(axis);
            const int value = event.caxis.value;
            const int32_t direction = value > kAxisActivation ? 1 : value < -kAxisActivation ? -1 : 0;
            const bool latched = direction == menu.axis_latch[i] || menu.axis_value[i] != 0.0f;
            menu.axis_latch[i] = direction;
            if (std::abs(value) <= kAxisRest) menu.axis_value[i] = 0.0f;
            if (direction == 0) return std::nullopt;
            return MenuInput{{kInputAxis, axis, direction}, latched};
        }
        default:
            return std::nullopt;
    }
}

void latch(MainMenu& menu, const InputBinding& input) {
    const size_t i = static_cast<size_t>(input.code);
    switch (input.kind) {
        case kInputKey:
            menu.key_latch[i] = 1;
            break;
        case kInputButton:
            menu.button_latch[i] = 1;
            break;
        default:
            menu.axis_value[i] = static_cast<float>(input.direction);
            break;
    }
}

bool handle_event(MainMenu& menu, const SDL_Event& event, const Controls& controls) {
    check_options_return(menu);
    if (event.type == SDL_KEYUP && event.key.keysym.scancode < kScancodeLimit) {
        menu.key_latch[static_cast<size_t>(event.key.keysym.scancode)] = 0;
    } else if (event.type == SDL_CONTROLLERBUTTONUP && event.cbutton.button < kButtonCount) {
        menu.button_latch[event.cbutton.button] = 0;
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        menu.button_latch.fill(0);
        menu.axis_value.fill(0.0f);
        menu.axis_latch.fill(0);
    } else if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            menu.window_width = event.window.data1;
            menu.window_height = event.window.data2;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            menu.axis_latch.fill(0);
            menu.hold_input_once = showing(menu);
        }
    }
    if (!showing(menu)) return false;

    const std::optional<MenuInput> input = event_input(menu, event);
    if (input && input->latched) return true;
    if (menu.state.screen == kOptionsScreen) return false;  // the PC settings menu's
    if (menu.hold_input_once && input) return true;

    if (event.type == SDL_MOUSEMOTION) {
        main_menu_hit_test(menu, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
    } else if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button == SDL_BUTTON_LEFT &&
            main_menu_hit_test(menu, static_cast<float>(event.button.x), static_cast<float>(event.button.y))) {
            activate_main_menu(menu);
        }
    } else if (input) {
        // Back has no effect here and is not latched.
        if (action_has_binding(controls, kActionBack, input->binding)) return true;
        if (action_has_binding(controls, kActionConfirm, input->binding)) {
            activate_main_menu(menu);
        } else if (action_has_binding(controls, kActionMoveUp, input->binding)) {
            move_main_menu_cursor(menu, -1);
        } else if (action_has_binding(controls, kActionMoveDown, input->binding)) {
            move_main_menu_cursor(menu, 1);
        }
        latch(menu, input->binding);
    }
    return true;
}

}  // namespace

std::mutex& main_menu_mutex() { return menu_mutex; }

MainMenu& main_menu() { return menu_record; }

void set_main_menu_wide(bool wide) {
    std::lock_guard lock(menu_mutex);
    menu_record.wide = wide;
}

void set_main_menu_viewport(int width, int height) {
    std::lock_guard lock(menu_mutex);
    menu_record.window_width = width;
    menu_record.window_height = height;
}

std::shared_ptr<const MainMenuSnapshot> make_main_menu_snapshot(const Controls& controls) {
    std::lock_guard lock(menu_mutex);
    check_options_return(menu_record);
    if (!menu_record.open || menu_record.state.screen != kMainScreen) return nullptr;
    auto snapshot = std::make_shared<MainMenuSnapshot>();
    snapshot->cursor = menu_record.state.cursor;
    snapshot->confirm_prompt = action_label(controls, kActionConfirm);
    snapshot->family = effective_family(controls);
    snapshot->wide = menu_record.wide;
    return snapshot;
}

int take_main_menu_action() {
    std::lock_guard lock(menu_mutex);
    return std::exchange(menu_record.action, 0);
}

bool handle_main_menu_event(const SDL_Event& event, Controls& controls) {
    std::lock_guard lock(menu_mutex);
    return handle_event(menu_record, event, controls);
}

bool main_menu_input_frame(Controls& controls, const RawInputState& snapshot) {
    std::lock_guard lock(menu_mutex);
    MainMenu& menu = menu_record;
    check_options_return(menu);
    const bool hold = showing(menu) || menu.hold_input_once;
    const bool held_once = std::exchange(menu.hold_input_once, false);
    for (int key = 1; key < kScancodeLimit; ++key) {
        const size_t i = static_cast<size_t>(key);
        const bool down = snapshot.keys[i] != 0;
        menu.key_latch[i] = down && (hold || menu.key_latch[i] != 0);
        if (hold && down) suppress_binding(controls, {kInputKey, key, 1});
    }
    for (int button = 0; button < kButtonCount; ++button) {
        const size_t i = static_cast<size_t>(button);
        const bool down = snapshot.buttons[i] != 0;
        menu.button_latch[i] = down && (hold || menu.button_latch[i] != 0);
        if (hold && down) suppress_binding(controls, {kInputButton, button, 1});
    }
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const size_t i = static_cast<size_t>(axis);
        const float raw = snapshot.axes[i];
        if (std::fabs(raw) <= 0.2f) {
            menu.axis_value[i] = 0.0f;
            continue;
        }
        if (held_once) menu.axis_value[i] = raw;
        if (hold) suppress_binding(controls, {kInputAxis, axis, 1});
    }
    return hold;
}

bool main_menu_is_active() {
    std::lock_guard lock(menu_mutex);
    return showing(menu_record);
}

void open_main_menu(MainMenu& menu) {
    trace_screen("main");
    menu.open = true;
    menu.state = {};
    menu.hold_input_once = true;
    menu.action = 0;
    menu.start_requested = false;
    menu.closing = false;
    menu.axis_latch.fill(0);
}

void move_main_menu_cursor(MainMenu& menu, int step) {
    if (menu.state.screen != kMainScreen) return;
    menu.state.cursor = cyclic_step(menu.state.cursor, kItemCount, step);
}

void set_main_menu_cursor(MainMenu& menu, uint64_t index) {
    if (menu.state.screen == kMainScreen && index < kItemCount) menu.state.cursor = index;
}

void activate_main_menu(MainMenu& menu) {
    if (menu.closing) return;
    if (menu.state.screen == kMainScreen && menu.state.pressed == kNoItem) {
        menu.state.pressed = static_cast<int32_t>(menu.state.cursor) + 1;
    }
    const int32_t item = std::exchange(menu.state.pressed, kNoItem);
    switch (item) {
        case kStartGame:
            set_screen(menu, kFilesScreen);
            trace_screen("files");
            menu.start_requested = true;
            menu.hold_input_once = true;
            break;
        case kPcOptions:
            set_screen(menu, kOptionsScreen);
            trace_screen("options");
            menu.hold_input_once = true;
            open_pc_menu(kPcMenuFromMainMenu);
            break;
        case kCloseGame:
            menu.closing = true;
            trace_screen("close");
            menu.action = kMainMenuCloseAction;
            break;
        default:
            break;
    }
}

void check_options_return(MainMenu& menu) {
    if (!menu.open || menu.state.screen != kOptionsScreen) return;
    if (take_pc_menu_result(kPcMenuFromMainMenu) != kPcMenuClosedFromMainMenu) return;
    set_screen(menu, kMainScreen);
    trace_screen("main-options-return");
    menu.hold_input_once = true;
    menu.axis_latch.fill(0);
}

bool main_menu_hit_test(MainMenu& menu, float x, float y) {
    const MenuRect frame = fit_menu_frame(menu.window_width, menu.window_height, menu.wide);
    const float s = frame.width / 640.0f;
    if (!(s > 0.0f)) return false;
    const float vx = (x - frame.x) / s;
    if (vx < kItemLeft || vx >= kItemRight) return false;
    const float vy = (y - frame.y) / s;
    for (uint64_t i = 0; i < kItemCount; ++i) {
        if (kItemTop[i] <= vy && vy < kItemTop[i] + kItemHeight) {
            set_main_menu_cursor(menu, i);
            return true;
        }
    }
    return false;
}

}  // namespace qv
