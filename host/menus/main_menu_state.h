// The front-end main menu the port shows in place of the game's title menu:
// "Start Game" hands over to the game's own front-end window 10, "PC Options"
// opens the PC settings menu over the title screen, "Close Game" ends the
// program. Everything here is guarded by the main-menu mutex; the PC settings
// menu's mutex is taken inside it, never the reverse.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "host/input/controls.h"
#include "host/input/raw_input_state.h"
#include "host/menus/menu_snapshot.h"

namespace qv {

enum MainMenuScreen : int32_t { kMainScreen = 0, kFilesScreen = 1, kOptionsScreen = 2 };

// Item codes: the cursor's item plus one.
enum MainMenuItem : int32_t { kNoItem = 0, kStartGame = 1, kPcOptions = 2, kCloseGame = 3 };

inline constexpr int32_t kMainMenuCloseAction = 3;

struct MainMenuState {
    uint64_t cursor = 0;  // 0..2
    int32_t screen = kMainScreen;
    int32_t pressed = kNoItem;  // waiting to be carried out
};

// The menu and what lives beside it under the main-menu mutex.
struct MainMenu {
    MainMenuState state;
    bool open = false;  // false until the game first reaches the title state
    bool wide = false;
    int32_t window_width = 0;
    int32_t window_height = 0;
    bool start_requested = false;  // the next title hook requests window 10
    bool closing = false;          // "Close Game" was chosen
    int32_t action = 0;            // 3: close the game
    bool hold_input_once = false;
    // A latched input was already down and does nothing until released.
    std::array<uint8_t, kScancodeLimit> key_latch{};
    std::array<uint8_t, kButtonCount> button_latch{};
    std::array<float, kAxisCount> axis_value{};
    std::array<int32_t, kAxisCount> axis_latch{};
};

std::mutex& main_menu_mutex();
MainMenu& main_menu();  // only with main_menu_mutex() held

// Main loop.
void set_main_menu_wide(bool wide);
void set_main_menu_viewport(int width, int height);
std::shared_ptr<const MainMenuSnapshot> make_main_menu_snapshot(const Controls& controls);
int take_main_menu_action();

// Input layer, with the input mutex held.
bool handle_main_menu_event(const SDL_Event& event, Controls& controls);
bool main_menu_input_frame(Controls& controls, const RawInputState& snapshot);
bool main_menu_is_active();

// The menu's steps, with the main-menu mutex held.
void open_main_menu(MainMenu& menu);
void move_main_menu_cursor(MainMenu& menu, int step);
void set_main_menu_cursor(MainMenu& menu, uint64_t index);
void activate_main_menu(MainMenu& menu);
void check_options_return(MainMenu& menu);
bool main_menu_hit_test(MainMenu& menu, float x, float y);

}  // namespace qv
