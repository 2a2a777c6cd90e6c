// The input layer against SDL itself: a real window (under Xvfb when a display
// is there, else SDL's dummy video driver), SDL's virtual joystick as the game
// controller, and events as SDL delivers them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

#include "core/files/atomic_write.h"
#include "host/input/binding_capture.h"
#include "host/input/controls_file.h"
#include "host/input/input_menu_hooks.h"
#include "host/input/input_system.h"
#include "tests/support/exact_line.h"
#include "tests/support/sdl_events.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using test::hold_key;
using test::key_event;
using test::window_event;

// Menus that stay closed unless a test says otherwise.
struct FakeMenus {
    bool consume_events = false;
    bool hold_frames = false;
    bool showing = false;
    int events_seen = 0;
};
FakeMenus fake_menus;

InputMenuHooks fake_menu_hooks() {
    InputMenuHooks hooks;
    hooks.handle_main_menu_event = [](const SDL_Event&, Controls&) {
        ++fake_menus.events_seen;
        return fake_menus.consume_events;
    };
    hooks.handle_pc_menu_event = [](const SDL_Event&, Controls&) { return false; };
    hooks.main_menu_input_frame = [](Controls&, const RawInputState&) { return fake_menus.hold_frames; };
    hooks.pc_menu_input_frame = [](Controls&, const RawInputState&) { return false; };
    hooks.main_menu_is_active = [] { return fake_menus.showing; };
    hooks.pc_menu_is_open = [] { return false; };
    return hooks;
}

constexpr uint16_t kA = 0x8000;
constexpr uint16_t kB = 0x4000;
constexpr uint16_t kStart = 0x1000;

class InputLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The window may not hold the focus under a bare X server; the pad still moves.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("Ostrivel v0.84", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        // SDL keeps its key states across SDL_Quit unless the window held the focus,
        // which a bare X server grants or not: every test starts with no key held.
        release_every_key();
        fake_menus = {};
        set_input_menu_hooks(fake_menu_hooks());
        init_input("auto", data_.path());
    }

    void TearDown() override {
        if (pad_ != nullptr) SDL_GameControllerClose(pad_);
        if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
        if (virtual_index_ >= 0) SDL_JoystickDetachVirtual(virtual_index_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    static void release_every_key() {
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
            hold_key(static_cast<SDL_Scancode>(scancode), false);
        }
    }

    // A key press as the player makes it: the state first, then the event.
    static void press(SDL_Scancode scancode) {
        hold_key(scancode, true);
        handle_input_event(key_event(SDL_KEYDOWN, scancode));
    }
    static void release(SDL_Scancode scancode) {
        hold_key(scancode, false);
        handle_input_event(key_event(SDL_KEYUP, scancode));
    }

    // One main-loop pass of the input side: controller events, then the frame step.
    PadState step() {
        SDL_GameControllerUpdate();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0) {
            handle_input_event(event);
        }
        update_window_title(window_);
        PadState pad;
        EXPECT_TRUE(get_controller_input(0, &pad.buttons, &pad.stick_x, &pad.stick_y));
        return pad;
    }

    std::string title() const { return SDL_GetWindowTitle(window_); }

    void attach_xbox_pad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.nhats = 1;
        desc.vendor_id = 0x045E;
        desc.product_id = 0x028E;
        desc.name = "Xbox 360 Controller";
        virtual_index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(virtual_index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(virtual_index_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(virtual_index_));
        pad_ = SDL_GameControllerOpen(virtual_index_);
        ASSERT_NE(pad_, nullptr) << SDL_GetError();
        // At rest through the pad's mapping: sticks centred, triggers (which span the
        // whole joystick axis) at the bottom.
        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
            bool trigger = axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT;
            set_axis(static_cast<SDL_GameControllerAxis>(axis), trigger ? -32768 : 0);
        }
        // SDL reports an axis' first position together with its first motion; let
        // both pass before the input layer sees the pad.
        SDL_GameControllerUpdate();
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
    }

    void detach_pad() {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(virtual_index_);
        virtual_index_ = -1;
    }

    // Controller inputs set on the virtual joystick through SDL's mapping of the pad.
    void set_button(SDL_GameControllerButton button, bool down) {
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(pad_, button);
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON) {
            SDL_JoystickSetVirtualButton(joystick_, bind.value.button, down ? 1 : 0);
        } else {
            ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_HAT);
            SDL_JoystickSetVirtualHat(joystick_, bind.value.hat.hat,
                                      static_cast<Uint8>(down ? bind.value.hat.hat_mask : SDL_HAT_CENTERED));
        }
    }
    void set_axis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(pad_, axis);
        ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_AXIS);
        SDL_JoystickSetVirtualAxis(joystick_, bind.value.axis, value);
    }

    std::optional<ControlsResult> result() { return take_controls_save_request(); }

    test::TempDir data_;
    SDL_Window* window_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    SDL_GameController* pad_ = nullptr;
    int virtual_index_ = -1;
};

TEST_F(InputLayerTest, KeyboardDrivesThePadAndTheTitleNamesItsKeys) {
    EXPECT_EQ(step(), PadState{});
    EXPECT_EQ(title(), "Ostrivel v0.84 | Confirm: Z | Back: X | keyboard | Alt+Enter: Fullscreen");
    press(SDL_SCANCODE_Z);
    press(SDL_SCANCODE_LEFT);
    EXPECT_EQ(step(), (PadState{kA, -1.0f, 0.0f}));
    uint16_t buttons = 1;
    float x = 1, y = 1;
    EXPECT_FALSE(get_controller_input(1, &buttons, &x, &y));
    EXPECT_FALSE(get_controller_input(3, &buttons, &x, &y));
}

TEST_F(InputLayerTest, FocusLossWithAKeyHeldReleasesIt) {
    press(SDL_SCANCODE_Z);
    EXPECT_EQ(step().buttons, kA);

    handle_input_event(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    uint16_t buttons = 1;
    float x = 0, y = 0;
    get_controller_input(0, &buttons, &x, &y);
    EXPECT_EQ(buttons, 0);  // at once, before the next step
    EXPECT_EQ(step(), PadState{});
    press(SDL_SCANCODE_X);  // dropped while unfocused
    EXPECT_EQ(step(), PadState{});

    // Focus comes back with both keys still held: nothing until each is released and pressed again.
    handle_input_event(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(step(), PadState{});
    release(SDL_SCANCODE_Z);
    step();
    press(SDL_SCANCODE_Z);
    EXPECT_EQ(step().buttons, kA);
}

TEST_F(InputLayerTest, KeyHeldAcrossFocusLossWithoutKeyUpIsIgnoredUntilSdlReportsItUp) {
    press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(step().buttons, kStart);
    handle_input_event(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    handle_input_event(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    // The key-up was lost with the focus; the state still says down.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(step(), PadState{});
    handle_input_event(key_event(SDL_KEYUP, SDL_SCANCODE_RETURN));
    hold_key(SDL_SCANCODE_RETURN, false);
    step();
    press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(step().buttons, kStart);
}

TEST_F(InputLayerTest, AltEnterIsReportedOnceAndNeverReachesTheGame) {
    hold_key(SDL_SCANCODE_LALT, true);
    hold_key(SDL_SCANCODE_RETURN, true);
    EXPECT_TRUE(handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT)));
    EXPECT_FALSE(handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, true)));
    EXPECT_TRUE(handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_RALT)));
    EXPECT_FALSE(handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN)));  // plain Return is no toggle
    EXPECT_EQ(fake_menus.events_seen, 1);  // only the plain Return reached the menus
    EXPECT_EQ(step(), PadState{});         // its Return is no start press while held
    hold_key(SDL_SCANCODE_LALT, false);
    release(SDL_SCANCODE_RETURN);
    step();
    press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(step().buttons, kStart);
}

TEST_F(InputLayerTest, ControllerAttachedAndDetachedMidPressLeavesNothingStuck) {
    attach_xbox_pad();
    set_button(SDL_CONTROLLER_BUTTON_B, true);  // held while it is plugged in
    testing::internal::CaptureStderr();
    EXPECT_EQ(step(), PadState{});
    set_button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(step().buttons, kA);  // B stays suppressed until released
    EXPECT_EQ(title(), "Ostrivel v0.84 | Confirm: A | Back: B | xbox | Alt+Enter: Fullscreen");
    set_button(SDL_CONTROLLER_BUTTON_B, false);
    step();
    set_button(SDL_CONTROLLER_BUTTON_B, true);
    set_axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    PadState pad = step();
    EXPECT_EQ(pad.buttons, kA | kB);
    EXPECT_GT(pad.stick_x, 0.99f);

    detach_pad();
    EXPECT_EQ(step(), PadState{});
    EXPECT_EQ(title(), "Ostrivel v0.84 | Confirm: Z | Back: X | keyboard | Alt+Enter: Fullscreen");
    std::string events = testing::internal::GetCapturedStderr();
    EXPECT_EQ(events,
              "{\"event\":\"active_device\",\"family\":\"xbox\"}\n"
              "{\"event\":\"active_device\",\"family\":\"keyboard\"}\n");

    // The keyboard keeps working, and a new pad is taken within one frame.
    press(SDL_SCANCODE_X);
    EXPECT_EQ(step().buttons, kB);
    attach_xbox_pad();
    set_button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(step().buttons, kB);
    set_button(SDL_CONTROLLER_BUTTON_A, false);
    step();
    set_button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(step().buttons, kA | kB);
}

TEST_F(InputLayerTest, ControllerCaptureIsCancelledWhenThePadGoes) {
    attach_xbox_pad();
    step();
    apply_controls_request({kActionConfirm, kDeviceController, false});
    step();
    detach_pad();
    // The frame step notices the loss (SDL's recentring events of the lost pad follow).
    update_window_title(window_);
    step();
    EXPECT_EQ(result(), (ControlsResult{false, true, "CANCELLED"}));
}

TEST_F(InputLayerTest, MenusClaimInputsAndHideThePadFromTheGame) {
    fake_menus.consume_events = true;
    press(SDL_SCANCODE_Z);  // consumed: suppressed until released
    fake_menus.consume_events = false;
    EXPECT_EQ(step(), PadState{});
    press(SDL_SCANCODE_X);
    fake_menus.hold_frames = true;
    EXPECT_EQ(step(), PadState{});
    fake_menus.hold_frames = false;
    EXPECT_EQ(step().buttons, kB);
    fake_menus.showing = true;
    EXPECT_EQ(step(), PadState{});
}

TEST_F(InputLayerTest, InputTraceFollowsThePad) {
    setenv("QV_TRACE_INPUT", "1", 1);
    testing::internal::CaptureStderr();
    step();
    press(SDL_SCANCODE_Z);
    press(SDL_SCANCODE_UP);
    step();
    step();
    unsetenv("QV_TRACE_INPUT");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"input\",\"buttons\":32768,\"stick_x\":0.000,\"stick_y\":1.000}\n");
}

TEST_F(InputLayerTest, KeyboardCaptureWaitsForReleaseAndRefusesInputsInUse) {
    hold_key(SDL_SCANCODE_Z, true);  // the menu's confirm key is still down
    apply_controls_request({kActionConfirm, kDeviceKeyboard, false});
    step();
    press(SDL_SCANCODE_Q);  // ignored: the capture is not ready yet
    release(SDL_SCANCODE_Q);
    release(SDL_SCANCODE_Z);
    step();
    EXPECT_EQ(result(), std::nullopt);

    press(SDL_SCANCODE_X);  // back's key
    EXPECT_EQ(step(), PadState{});
    EXPECT_EQ(result(), (ControlsResult{false, false, "IN USE: BACK/REVERSE"}));
    EXPECT_FALSE(std::filesystem::exists(data_ / "controls.json"));
    release(SDL_SCANCODE_X);
    step();

    apply_controls_request({kActionConfirm, kDeviceKeyboard, false});
    step();
    handle_input_event(SDL_Event{.key = {}});  // an unrelated event changes nothing
    attach_xbox_pad();
    step();
    set_button(SDL_CONTROLLER_BUTTON_BACK, true);  // a keyboard capture ignores every controller input
    step();
    press(SDL_SCANCODE_SPACE);
    EXPECT_EQ(step(), PadState{});  // the captured key does not reach the game
    EXPECT_EQ(result(), (ControlsResult{true, false, "SAVED"}));
    std::vector<InputBinding> keyboard = {{kInputKey, SDL_SCANCODE_SPACE, 1}};
    EXPECT_EQ(device_bindings(copy_controls(), kActionConfirm, kDeviceKeyboard), keyboard);
    EXPECT_EQ(device_bindings(load_controls(data_ / "controls.json"), kActionConfirm, kDeviceKeyboard), keyboard);
    release(SDL_SCANCODE_SPACE);
    step();
    press(SDL_SCANCODE_SPACE);
    EXPECT_EQ(step().buttons, kA);
}

TEST_F(InputLayerTest, CaptureOfItsOwnKeyIsSavedAndEscapeCancels) {
    apply_controls_request({kActionConfirm, kDeviceKeyboard, false});
    step();
    press(SDL_SCANCODE_Z);
    step();
    EXPECT_EQ(result(), (ControlsResult{true, false, "SAVED"}));
    release(SDL_SCANCODE_Z);

    apply_controls_request({kActionBack, kDeviceKeyboard, false});
    step();
    press(SDL_SCANCODE_ESCAPE);
    step();
    EXPECT_EQ(result(), (ControlsResult{false, true, "CANCELLED"}));
    EXPECT_EQ(result(), std::nullopt);
}

TEST_F(InputLayerTest, ControllerCaptureTakesAnAxisHalfAndIgnoresKeys) {
    attach_xbox_pad();
    step();
    apply_controls_request({kActionCameraLeft, kDeviceController, false});
    step();
    press(SDL_SCANCODE_Q);                        // ignored by a controller capture
    set_axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);  // move_left has it
    step();
    EXPECT_EQ(result(), (ControlsResult{false, false, "IN USE: MOVE LEFT"}));

    set_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    step();
    apply_controls_request({kActionMoveRight, kDeviceController, false});
    step();
    set_axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);  // its own input: kept as its only controller binding
    step();
    EXPECT_EQ(result(), (ControlsResult{true, false, "SAVED"}));
    std::vector<InputBinding> move_right = {{kInputAxis, SDL_CONTROLLER_AXIS_LEFTX, 1}};
    EXPECT_EQ(device_bindings(copy_controls(), kActionMoveRight, kDeviceController), move_right);
    EXPECT_EQ(device_bindings(copy_controls(), kActionMoveRight, kDeviceKeyboard).size(), 1u);
}

TEST_F(InputLayerTest, RestoringControllerDefaultsKeepsKeyboardRemaps) {
    apply_controls_request({kActionConfirm, kDeviceKeyboard, false});
    step();
    press(SDL_SCANCODE_SPACE);
    step();
    release(SDL_SCANCODE_SPACE);
    attach_xbox_pad();
    step();
    apply_controls_request({kActionConfirm, kDeviceController, false});
    step();
    set_button(SDL_CONTROLLER_BUTTON_LEFTSTICK, true);
    step();
    EXPECT_EQ(result(), (ControlsResult{true, false, "SAVED"}));

    apply_controls_request({0, kDeviceController, true});
    EXPECT_EQ(result(), (ControlsResult{true, false, "SAVED"}));
    Controls controls = copy_controls();
    Controls defaults = make_default_controls();
    EXPECT_EQ(device_bindings(controls, kActionConfirm, kDeviceController),
              device_bindings(defaults, kActionConfirm, kDeviceController));
    std::vector<InputBinding> keyboard = {{kInputKey, SDL_SCANCODE_SPACE, 1}};
    EXPECT_EQ(device_bindings(controls, kActionConfirm, kDeviceKeyboard), keyboard);
}

TEST_F(InputLayerTest, FailedSaveKeepsTheOldBinding) {
    // A data directory that is a file cannot hold "controls.json".
    test::write_test_file(data_ / "blocked", std::string("x"));
    init_input("auto", data_ / "blocked");
    apply_controls_request({kActionConfirm, kDeviceKeyboard, false});
    step();
    testing::internal::CaptureStderr();
    press(SDL_SCANCODE_SPACE);
    step();
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("Controls save: ", 0), 0u) << printed;
    EXPECT_EQ(result(), (ControlsResult{false, false, "SAVE FAILED"}));
    release(SDL_SCANCODE_SPACE);
    press(SDL_SCANCODE_Z);
    EXPECT_EQ(step().buttons, kA);
}

TEST_F(InputLayerTest, FamilySettingChangesTheLabels) {
    attach_xbox_pad();
    step();
    set_button(SDL_CONTROLLER_BUTTON_A, false);
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.which = SDL_JoystickInstanceID(joystick_);
    event.cbutton.button = SDL_CONTROLLER_BUTTON_X;
    testing::internal::CaptureStderr();
    handle_input_event(event);
    apply_controller_family("playstation");
    step();
    EXPECT_EQ(title(), "Ostrivel v0.84 | Confirm: CROSS | Back: CIRCLE | playstation | Alt+Enter: Fullscreen");
    EXPECT_THROW(apply_controller_family("sega"), std::invalid_argument);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"active_device\",\"family\":\"xbox\"}\n"
              "{\"event\":\"active_device\",\"family\":\"playstation\"}\n");

    // Events of another joystick instance change nothing.
    press(SDL_SCANCODE_Z);
    event.cbutton.which += 100;
    handle_input_event(event);
    EXPECT_EQ(copy_controls().active_device, kDeviceKeyboard);
}

TEST_F(InputLayerTest, AddsTheMappingsFileBesideTheExecutable) {
    const char* guid_text = "03000000de1a0000ad0b000000000000";
    SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(guid_text);
    ASSERT_EQ(SDL_GameControllerMappingForGUID(guid), nullptr);
    char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    std::filesystem::path file = std::filesystem::path(base) / "gamecontrollerdb.txt";
    SDL_free(base);
    std::string line = std::string(guid_text) + ",Ostrivel Test Pad,a:b0,b:b1,platform:" + SDL_GetPlatform() + ",\n";
    write_file_atomically(file, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    init_input("auto", data_.path());
    std::filesystem::remove(file);
    char* mapping = SDL_GameControllerMappingForGUID(guid);
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Ostrivel Test Pad"), std::string::npos);
    SDL_free(mapping);
}

TEST(InputLayerDeathTest, UnusableControlsEndTheProgram) {
    test::TempDir data;
    test::write_test_file(data / "controls.json", std::string("{\"schema\": 3}"));
    EXPECT_EXIT(init_input("auto", data.path()), testing::ExitedWithCode(71),
                test::exact_line("Controls: Controls and backup are invalid; restore a valid controls.json"));
    EXPECT_EXIT(init_input("auto", data.path()), testing::ExitedWithCode(71),
                test::fatal_line("invalid_action_remap", 0));
    test::TempDir clean;
    EXPECT_EXIT(init_input("nintendo", clean.path()), testing::ExitedWithCode(71),
                test::exact_line("Controls: Invalid controller family"));
}

}  // namespace
}  // namespace qv
