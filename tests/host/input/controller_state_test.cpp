#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <limits>

#include "host/input/controller_state.h"
#include "host/input/controls.h"

namespace qv {
namespace {

TEST(StickDeadzone, MapsTheRangeOutsideTheDeadzoneBackToOneUnit) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{0.0f, 0.0f},     {0.2f, 0.0f}, {-0.2f, 0.0f},  {0.3f, 0.125f}, {0.5f, 0.375f},
                          {-0.5f, -0.375f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {3.0f, 1.0f},   {-7.0f, -1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(apply_stick_deadzone(c.in), c.out) << c.in;
    EXPECT_EQ(apply_stick_deadzone(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(apply_stick_deadzone(-std::numeric_limits<float>::infinity()), 0.0f);
}

class ControllerStateTest : public ::testing::Test {
protected:
    PadState step() { return compute_controller_state(controls_, raw_); }

    Controls controls_ = make_default_controls();
    RawInputState raw_;
};

TEST_F(ControllerStateTest, ButtonBitsFollowTheActionsAboveAQuarter) {
    raw_.keys[SDL_SCANCODE_Z] = 1;                          // confirm
    raw_.keys[SDL_SCANCODE_LSHIFT] = 1;                     // trigger
    raw_.buttons[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] = 1;  // r
    raw_.axes[SDL_CONTROLLER_AXIS_RIGHTY] = -0.5f;          // camera_up at 0.375
    raw_.axes[SDL_CONTROLLER_AXIS_RIGHTX] = 0.3f;           // camera_right at 0.125: no bit
    EXPECT_EQ(step().buttons, 0x8000 | 0x2000 | 0x0010 | 0x0008);

    raw_ = {};
    raw_.keys[SDL_SCANCODE_RETURN] = 1;
    raw_.keys[SDL_SCANCODE_X] = 1;
    raw_.keys[SDL_SCANCODE_J] = 1;
    raw_.keys[SDL_SCANCODE_K] = 1;
    raw_.keys[SDL_SCANCODE_Q] = 1;
    EXPECT_EQ(step().buttons, 0x1000 | 0x4000 | 0x0002 | 0x0004 | 0x0020);
}

TEST_F(ControllerStateTest, SticksAreBoundedAndOppositeDirectionsCancel) {
    raw_.keys[SDL_SCANCODE_RIGHT] = 1;
    raw_.axes[SDL_CONTROLLER_AXIS_LEFTX] = 1.0f;
    raw_.buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = 1;
    raw_.axes[SDL_CONTROLLER_AXIS_LEFTY] = -0.5f;  // up on SDL's downward axis
    PadState pad = step();
    EXPECT_FLOAT_EQ(pad.stick_x, 1.0f);
    EXPECT_FLOAT_EQ(pad.stick_y, 0.375f);
    EXPECT_EQ(pad.buttons, 0);

    raw_.keys[SDL_SCANCODE_LEFT] = 1;
    raw_.keys[SDL_SCANCODE_DOWN] = 1;
    pad = step();
    EXPECT_FLOAT_EQ(pad.stick_x, 0.0f);
    EXPECT_FLOAT_EQ(pad.stick_y, 0.375f - 1.0f);
}

TEST_F(ControllerStateTest, ControllerInputsCountOnlyWhileAttached) {
    raw_.buttons[SDL_CONTROLLER_BUTTON_A] = 1;
    raw_.axes[SDL_CONTROLLER_AXIS_LEFTX] = -1.0f;
    controls_.controller_attached = false;
    EXPECT_EQ(step(), PadState{});
    controls_.controller_attached = true;
    controls_.active_device = kDeviceKeyboard;  // the active device plays no part
    EXPECT_EQ(step(), (PadState{0x8000, -1.0f, 0.0f}));
}

TEST_F(ControllerStateTest, SuppressedInputsStayOffUntilReleased) {
    raw_.keys[SDL_SCANCODE_Z] = 1;
    raw_.buttons[SDL_CONTROLLER_BUTTON_B] = 1;
    raw_.axes[SDL_CONTROLLER_AXIS_LEFTX] = 0.9f;
    raw_.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 0.15f;  // inside the dead zone: not suppressed
    suppress_everything_held(controls_, raw_);
    EXPECT_EQ(controls_.suppressed.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT], 0.0f);
    EXPECT_EQ(step(), PadState{});
    EXPECT_EQ(step(), PadState{});

    // Releasing each input lifts its suppression; pressing again counts.
    raw_ = {};
    EXPECT_EQ(step(), PadState{});
    raw_.keys[SDL_SCANCODE_Z] = 1;
    raw_.buttons[SDL_CONTROLLER_BUTTON_B] = 1;
    raw_.axes[SDL_CONTROLLER_AXIS_LEFTX] = 0.9f;
    EXPECT_EQ(step(), (PadState{0x8000 | 0x4000, 0.875f, 0.0f}));

    // An axis back inside the dead zone counts as released.
    suppress_binding(controls_, {kInputAxis, SDL_CONTROLLER_AXIS_LEFTX, 1});
    EXPECT_FLOAT_EQ(step().stick_x, 0.0f);
    raw_.axes[SDL_CONTROLLER_AXIS_LEFTX] = 0.1f;
    step();
    raw_.axes[SDL_CONTROLLER_AXIS_LEFTX] = 0.9f;
    EXPECT_FLOAT_EQ(step().stick_x, 0.875f);
}

TEST_F(ControllerStateTest, UnfocusedWindowGivesNothingAndSuppressesWhatIsHeld) {
    raw_.keys[SDL_SCANCODE_Z] = 1;
    controls_.window_focused = false;
    EXPECT_EQ(step(), PadState{});
    controls_.window_focused = true;
    EXPECT_EQ(step(), PadState{});
    raw_.keys[SDL_SCANCODE_Z] = 0;
    step();
    raw_.keys[SDL_SCANCODE_Z] = 1;
    EXPECT_EQ(step().buttons, 0x8000);
}

TEST_F(ControllerStateTest, SuppressHeldInputsHonoursItsFlags) {
    raw_.keys[SDL_SCANCODE_Z] = 1;
    raw_.buttons[SDL_CONTROLLER_BUTTON_A] = 1;
    raw_.axes[SDL_CONTROLLER_AXIS_RIGHTX] = -0.25f;
    suppress_held_inputs(controls_, raw_, false, true);
    EXPECT_EQ(controls_.suppressed.keys[SDL_SCANCODE_Z], 0);
    EXPECT_EQ(controls_.suppressed.buttons[SDL_CONTROLLER_BUTTON_A], 1);
    EXPECT_EQ(controls_.suppressed.axes[SDL_CONTROLLER_AXIS_RIGHTX], 1.0f);
    suppress_held_inputs(controls_, raw_, true, false);
    EXPECT_EQ(controls_.suppressed.keys[SDL_SCANCODE_Z], 1);
    EXPECT_THROW(suppress_binding(controls_, {kInputButton, 21, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace qv
