// The menus as the program runs them: installed into the input layer, with a
// real SDL window (under Xvfb when a display is there, else SDL's dummy video
// driver) and the input layer's controls from a fresh data directory. Events
// are constructed and given to the input layer as the main loop would.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "host/input/input_menu_hooks.h"
#include "host/input/input_state.h"
#include "host/input/input_system.h"
#include "host/menus/main_menu_hooks.h"
#include "host/menus/main_menu_state.h"
#include "host/menus/menu_install.h"
#include "host/menus/pc_menu_hooks.h"
#include "host/menus/pc_menu_state.h"
#include "host/render/menu_hooks.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/sdl_events.h"
#include "tests/support/temp_dir.h"

namespace qv::test {

class MenuTest : public GuestTest {
protected:
    static constexpr int kWidth = 640;  // one virtual unit per pixel, frame at (0, 0)
    static constexpr int kHeight = 480;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        window_ =
            SDL_CreateWindow("Ostrivel v0.84", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        install_menus();
        init_input("auto", data_.path());
        init_pc_menu(Settings{}, false);
        update_pc_menu_layout(kWidth, kHeight);
        {
            std::lock_guard lock(main_menu_mutex());
            main_menu() = MainMenu{};
        }
        set_main_menu_viewport(kWidth, kHeight);
        reset_pause_menu_hooks();
        reset_main_menu_hooks();
        clear_keyboard();
    }

    // The menus' records are the process's: both go back as a process starts
    // them, closed, so that no later test finds a menu showing.
    void TearDown() override {
        clear_keyboard();
        {
            std::lock_guard lock(main_menu_mutex());
            main_menu() = MainMenu{};
        }
        {
            std::lock_guard lock(pc_menu_mutex());
            pc_menu_state() = PcMenuState{};
        }
        set_menu_hooks(default_menu_hooks());
        set_input_menu_hooks({});
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    static void clear_keyboard() {
        int count = 0;
        Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
        for (int i = 0; i < count; ++i) keys[i] = 0;
    }
    // A key pressed and released through the input layer.
    static void tap(SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
        handle_input_event(key_event(SDL_KEYDOWN, scancode, mod));
        handle_input_event(key_event(SDL_KEYUP, scancode, mod));
    }

    // A text the hooks put in the spare memory after the console's 8 MiB, which
    // the guest string reader refuses.
    std::string spare_text(uint32_t address) {
        std::string text;
        for (char c; (c = static_cast<char>(read_u8(rdram(), address))) != 0 && text.size() < 128; ++address) text += c;
        return text;
    }

    // The controls the input layer holds.
    static Controls controls() { return copy_controls(); }

    // Reads the PC menu state under its mutex.
    template <class Read>
    static auto with_pc_menu(Read read) {
        std::lock_guard lock(pc_menu_mutex());
        return read(pc_menu_state());
    }
    template <class Read>
    static auto with_main_menu(Read read) {
        std::lock_guard lock(main_menu_mutex());
        return read(main_menu());
    }

    SDL_Window* window_ = nullptr;
    TempDir data_;
};

}  // namespace qv::test
