#include <gtest/gtest.h>

#include <string>

#include "host/input/binding_capture.h"
#include "host/input/logical_action.h"
#include "host/menus/pc_menu_section.h"
#include "host/menus/pc_menu_trace.h"
#include "host/menus/setting_change.h"
#include "tests/host/menus/menu_fixture.h"

namespace qv {
namespace {

using test::axis_event;
using test::hold_key;
using test::key_event;
using test::mouse_event;

using test::MenuTest;

class PcMenuStateTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        open_pc_menu(kPcMenuFromPause);
    }
    static void focus(int32_t kind, uint64_t index) {
        with_pc_menu([&](PcMenuState& s) {
            s.focus_kind = kind;
            s.focus_index = index;
            return 0;
        });
    }
    static void show(PcMenuSection section) {
        with_pc_menu([&](PcMenuState& s) {
            pc_menu_select_tab(s, *pc_menu_tab_index(code_of(section)));
            return 0;
        });
    }
    static PcMenuHit focused() {
        return with_pc_menu([](PcMenuState& s) { return PcMenuHit{s.focus_kind, s.focus_index}; });
    }
    static bool open() { return pc_menu_is_open(); }
};

TEST_F(PcMenuStateTest, EscapeClosesWithBackButItsRepeatIsConsumedWithoutEffect) {
    Controls pad = controls();
    EXPECT_TRUE(handle_pc_menu_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE, true), pad));
    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE, true));
    EXPECT_TRUE(open());
    // The consumed repeat reached neither the game's pad nor the capture.
    EXPECT_EQ(controls().suppressed.keys[SDL_SCANCODE_ESCAPE], 1);
    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(open());
    EXPECT_EQ(take_pc_menu_result(kPcMenuFromMainMenu), kPcMenuNoResult);  // another origin's result stays
    EXPECT_EQ(take_pc_menu_result(kPcMenuFromPause), kPcMenuBackFromPause);
    EXPECT_EQ(take_pc_menu_result(kPcMenuFromPause), kPcMenuNoResult);
    EXPECT_TRUE(take_input_reset_request());
    EXPECT_FALSE(take_input_reset_request());
}

TEST_F(PcMenuStateTest, DuringACaptureOtherKeysReachTheCaptureAndEscapeCancelsIt) {
    show(PcMenuSection::controls);
    focus(kFocusRow, kActionCameraLeft);
    tap(SDL_SCANCODE_RETURN);  // confirm on the action row starts a capture
    ASSERT_EQ(with_pc_menu([](PcMenuState& s) { return s.modal; }), kModalCapture);
    std::optional<ControlsRequest> request = take_binding_capture_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->action, kActionCameraLeft);
    EXPECT_EQ(request->device, kDeviceKeyboard);
    EXPECT_FALSE(request->restore_defaults);
    EXPECT_FALSE(take_binding_capture_request());
    apply_controls_request(*request);
    update_window_title(window_);  // nothing held: the capture listens

    Controls pad = controls();
    EXPECT_FALSE(handle_pc_menu_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_F), pad));
    hold_key(SDL_SCANCODE_F, true);
    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_F));
    update_window_title(window_);
    std::optional<ControlsResult> result = take_controls_save_request();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, "SAVED");
    const std::vector<InputBinding> remapped = {{kInputKey, SDL_SCANCODE_F, 1}};
    EXPECT_EQ(device_bindings(controls(), kActionCameraLeft, kDeviceKeyboard), remapped);
    report_controls_save_result(*result);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->status, "SAVED");
    EXPECT_EQ(with_pc_menu([](PcMenuState& s) { return s.modal; }), kModalNone);

    // A second capture ends with Escape, and the menu stays open.
    tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(with_pc_menu([](PcMenuState& s) { return s.modal; }), kModalCapture);
    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(with_pc_menu([](PcMenuState& s) { return s.modal; }), kModalNone);
    EXPECT_FALSE(take_binding_capture_request());
    EXPECT_TRUE(take_input_reset_request());
    EXPECT_TRUE(open());
}

TEST_F(PcMenuStateTest, ShiftTabFromTheFirstTabWrapsToTheLastEntry) {
    struct Case {
        PcMenuSection section;
        PcMenuHit last;
    };
    for (const Case& c :
         {Case{PcMenuSection::display, {kFocusRow, 3}}, Case{PcMenuSection::graphics, {kFocusRow, 2}},
          Case{PcMenuSection::audio, {kFocusRow, 1}}, Case{PcMenuSection::controls, {kFocusButton, kButtonLeave}}}) {
        show(c.section);
        focus(kFocusTab, 0);
        handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_RSHIFT));
        EXPECT_EQ(focused(), c.last) << pc_menu_section_title(code_of(c.section));
        handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_TAB));
        EXPECT_EQ(focused(), (PcMenuHit{kFocusTab, 0}));
    }
    // Down from the last CONTROLS button wraps forward to the first tab.
    focus(kFocusButton, kButtonLeave);
    tap(SDL_SCANCODE_DOWN);
    EXPECT_EQ(focused(), (PcMenuHit{kFocusTab, 0}));
}

TEST_F(PcMenuStateTest, LeftAndRightMoveBetweenTheColumnsAndToggleTheListedDevice) {
    show(PcMenuSection::controls);
    focus(kFocusRow, 3);
    tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(focused(), (PcMenuHit{kFocusRow, 10}));
    tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(focused(), (PcMenuHit{kFocusRow, 3}));
    tap(SDL_SCANCODE_LEFT);
    EXPECT_EQ(focused(), (PcMenuHit{kFocusRow, 10}));
    EXPECT_FALSE(take_binding_capture_request());

    focus(kFocusButton, kButtonDevice);
    tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->device_text, "CONTROLLER");
    tap(SDL_SCANCODE_LEFT);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->device_text, "KEYBOARD");
    tap(SDL_SCANCODE_LEFT);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->device, kDeviceController);
}

TEST_F(PcMenuStateTest, AnAxisPastTheThresholdActsOnceUntilItReturnsInside) {
    Controls pad = controls();
    focus(kFocusRow, 0);
    struct Step {
        int value;
        uint64_t row;
    };
    // Left stick down is move_down: each push past 21300 moves the focus once.
    for (const Step& s : {Step{30000, 1}, Step{32000, 1}, Step{21301, 1}, Step{21300, 1}, Step{25000, 2},
                          Step{-25000, 1}, Step{-30000, 1}, Step{0, 1}, Step{22000, 2}}) {
        EXPECT_TRUE(handle_pc_menu_event(axis_event(SDL_CONTROLLER_AXIS_LEFTY, s.value), pad));
        EXPECT_EQ(focused(), (PcMenuHit{kFocusRow, s.row})) << s.value;
    }
    // A lost controller forgets the latches.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    EXPECT_FALSE(handle_pc_menu_event(removed, pad));
    handle_pc_menu_event(axis_event(SDL_CONTROLLER_AXIS_LEFTY, 22000), pad);
    EXPECT_EQ(focused(), (PcMenuHit{kFocusRow, 3}));
}

TEST_F(PcMenuStateTest, AChangeWhileSavingIsIgnoredAndTheSaveResultEndsIt) {
    focus(kFocusRow, code_of(SettingChange::fullscreen));
    tap(SDL_SCANCODE_RIGHT);
    tap(SDL_SCANCODE_RIGHT);  // the page is busy: ignored
    std::optional<PcMenuAction> action = take_pc_menu_action();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->change, code_of(SettingChange::fullscreen));
    EXPECT_TRUE(action->settings.fullscreen);
    EXPECT_FALSE(take_pc_menu_action());
    EXPECT_EQ(make_pc_settings_snapshot(controls())->status, "SAVING");
    EXPECT_TRUE(make_pc_settings_snapshot(controls())->saving);

    report_settings_save_result(action->settings, true);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->status, "SAVED");
    EXPECT_TRUE(with_pc_menu([](PcMenuState& s) { return s.saved_settings.fullscreen; }));
    tap(SDL_SCANCODE_RIGHT);
    ASSERT_TRUE((action = take_pc_menu_action()));
    EXPECT_FALSE(action->settings.fullscreen);
    report_settings_save_result(Settings{}, false);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->status, "SAVE FAILED");
    EXPECT_EQ(make_pc_settings_snapshot(controls())->rows[3].value, "FULL");  // back to the saved value
}

TEST_F(PcMenuStateTest, AVolumeDragDuringASaveIsAppliedAfterSuccessAndDroppedOnFailure) {
    show(PcMenuSection::audio);
    // The MASTER VOLUME row spans x 40..600 in this window.
    for (bool success : {true, false}) {
        handle_input_event(mouse_event(SDL_MOUSEBUTTONDOWN, 600 - 56, 150));  // 90%
        std::optional<PcMenuAction> first = take_pc_menu_action();
        ASSERT_TRUE(first);
        handle_input_event(mouse_event(SDL_MOUSEMOTION, 40 + 28, 150));  // 5% while saving
        EXPECT_FALSE(take_pc_menu_action());
        report_settings_save_result(first->settings, success);
        std::optional<PcMenuAction> deferred = take_pc_menu_action();
        ASSERT_EQ(deferred.has_value(), success);
        if (deferred) {
            EXPECT_EQ(deferred->settings.volume, 5);
            report_settings_save_result(deferred->settings, true);
        }
        handle_input_event(mouse_event(SDL_MOUSEBUTTONUP, 0, 0));
    }
}

TEST_F(PcMenuStateTest, TheVolumeRowsLeftEdgeGivesZeroAndDraggingOutsideClampsTheValue) {
    show(PcMenuSection::audio);
    struct Step {
        Uint32 type;
        int x;
        int volume;
    };
    for (const Step& s : {Step{SDL_MOUSEBUTTONDOWN, 40, 0}, Step{SDL_MOUSEMOTION, 700, 100},
                          Step{SDL_MOUSEMOTION, -30, 0}, Step{SDL_MOUSEMOTION, 320, 50}}) {
        handle_input_event(mouse_event(s.type, s.x, 150));
        std::optional<PcMenuAction> action = take_pc_menu_action();
        ASSERT_TRUE(action) << s.x;
        EXPECT_EQ(action->settings.volume, s.volume) << s.x;
        report_settings_save_result(action->settings, true);
    }
    handle_input_event(mouse_event(SDL_MOUSEBUTTONUP, 320, 150));
    handle_input_event(mouse_event(SDL_MOUSEMOTION, 600, 150));  // no longer dragging
    EXPECT_FALSE(take_pc_menu_action());
}

TEST_F(PcMenuStateTest, RestoreDefaultsAsksFirstAndReportsTheControlsOutcome) {
    show(PcMenuSection::controls);
    focus(kFocusButton, kButtonRestoreDefaults);
    tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->modal, kModalRestoreDefaults);
    tap(SDL_SCANCODE_DOWN);  // the dialog keeps the focus where it was
    EXPECT_EQ(focused(), (PcMenuHit{kFocusButton, kButtonRestoreDefaults}));
    handle_input_event(mouse_event(SDL_MOUSEBUTTONDOWN, 104, 230));  // the dialog's confirm button
    std::optional<ControlsRequest> request = take_binding_capture_request();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->restore_defaults);
    std::shared_ptr<const PcSettingsSnapshot> saving = make_pc_settings_snapshot(controls());
    EXPECT_EQ(saving->status, "SAVING");
    EXPECT_TRUE(saving->saving);
    tap(SDL_SCANCODE_RETURN);  // blocked while the controls are saved
    EXPECT_EQ(make_pc_settings_snapshot(controls())->modal, kModalNone);
    report_controls_save_result({false, false, ""});
    EXPECT_EQ(make_pc_settings_snapshot(controls())->status, "SAVE FAILED");
}

TEST_F(PcMenuStateTest, TheLastControlsButtonClosesWithTheGameOptionsResult) {
    show(PcMenuSection::controls);
    focus(kFocusButton, kButtonLeave);
    EXPECT_EQ(make_pc_settings_snapshot(controls())->buttons[kButtonLeave].label, "GAME OPTIONS");
    tap(SDL_SCANCODE_Z);  // confirm's default key
    EXPECT_FALSE(open());
    EXPECT_EQ(take_pc_menu_result(kPcMenuFromPause), kPcMenuGameOptions);
    EXPECT_EQ(make_pc_settings_snapshot(controls()), nullptr);
}

TEST_F(PcMenuStateTest, HeldInputsAreSwallowedByTheFrameStepOnceAfterAClose) {
    RawInputState held;
    held.keys[SDL_SCANCODE_Z] = 1;
    held.buttons[SDL_CONTROLLER_BUTTON_A] = 1;
    held.axes[SDL_CONTROLLER_AXIS_LEFTX] = -0.5f;
    held.axes[SDL_CONTROLLER_AXIS_LEFTY] = 0.1f;
    Controls pad = make_default_controls();
    with_pc_menu([](PcMenuState& s) {
        close_pc_menu(s, kPcMenuBackFromPause);
        return 0;
    });
    EXPECT_TRUE(pc_menu_input_frame(pad, held));
    EXPECT_EQ(pad.suppressed.keys[SDL_SCANCODE_Z], 1);
    EXPECT_EQ(pad.suppressed.buttons[SDL_CONTROLLER_BUTTON_A], 1);
    EXPECT_EQ(pad.suppressed.axes[SDL_CONTROLLER_AXIS_LEFTX], 1.0f);
    EXPECT_EQ(pad.suppressed.axes[SDL_CONTROLLER_AXIS_LEFTY], 0.0f);
    EXPECT_FALSE(pc_menu_input_frame(pad, held));  // once only
}

TEST_F(PcMenuStateTest, KeysHeldAcrossACloseAreSwallowedByTheRealFrameStep) {
    const auto pad_buttons = [this] {
        update_window_title(window_);
        PadState pad;
        EXPECT_TRUE(get_controller_input(0, &pad.buttons, &pad.stick_x, &pad.stick_y));
        return pad.buttons;
    };
    hold_key(SDL_SCANCODE_Z, true);  // confirm, the console's A
    EXPECT_EQ(pad_buttons(), 0);     // the open menu holds the input
    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    ASSERT_FALSE(pc_menu_is_open());
    EXPECT_EQ(pad_buttons(), 0);  // still held from the menu
    EXPECT_EQ(pad_buttons(), 0);
    hold_key(SDL_SCANCODE_Z, false);
    EXPECT_EQ(pad_buttons(), 0);
    hold_key(SDL_SCANCODE_Z, true);
    EXPECT_EQ(pad_buttons(), kConsoleA);  // pressed again, it reaches the game
}

TEST_F(PcMenuStateTest, TheEffectiveSettingsMailboxHandsEachPublicationOverOnce) {
    Settings settings;
    settings.presentation = "pixel";
    EXPECT_FALSE(copy_effective_settings());
    publish_effective_settings(settings);
    settings.presentation = "nearest";
    publish_effective_settings(settings);
    std::optional<Settings> taken = copy_effective_settings();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->presentation, "nearest");
    EXPECT_FALSE(copy_effective_settings());
}

TEST_F(PcMenuStateTest, TheViewTracePrintsEachDifferentViewOnce) {
    setenv("QV_TRACE_PC_SETTINGS", "", 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) trace_pc_settings_view(make_pc_settings_snapshot(controls()), 640, 480);
    tap(SDL_SCANCODE_DOWN);
    trace_pc_settings_view(make_pc_settings_snapshot(controls()), 640, 480);
    tap(SDL_SCANCODE_ESCAPE);
    for (int i = 0; i < 3; ++i) trace_pc_settings_view(make_pc_settings_snapshot(controls()), 640, 480);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_PC_SETTINGS");

    const std::string first = pc_settings_view_text(nullptr, 0, 0);
    EXPECT_EQ(first, R"({"event":"pc_settings_view","open":false})");
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(err.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 3u) << err;
    EXPECT_EQ(lines[2], first);
    EXPECT_EQ(lines[0].find(R"({"device":"KEYBOARD","event":"pc_settings_view","family":"AUTO","focus":0,)"
                            R"("focus_target":0,"height":480,"modal":"none","open":true,)"
                            R"("prompts":[{"glyph":"key_z","label":"Z","source":"keyboard"},)"
                            R"({"glyph":"key_x","label":"X","source":"keyboard"}],)"
                            R"("rows":[{"label":"INTERNAL RESOLUTION","restart":true,"value":"720P"},)"),
              0u)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("focus":1,)"), std::string::npos) << lines[1];
}

TEST_F(PcMenuStateTest, NonAsciiTextIsPrintedAsItIs) {
    auto snapshot = std::make_shared<PcSettingsSnapshot>();
    snapshot->status = "ÉCHEC";
    EXPECT_NE(pc_settings_view_text(snapshot, 1, 2).find(R"("status":"ÉCHEC")"), std::string::npos);
}

}  // namespace
}  // namespace qv
