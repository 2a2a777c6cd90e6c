#include "tests/support/pause_road.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/input/logical_action.h"
#include "tests/support/input_gate.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_pause_screen.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_window.h"

namespace qv::test {
namespace {

using std::chrono::milliseconds;

constexpr int kPauseWindow = static_cast<int>(kSyntheticPauseWindow);
constexpr GameStatePair kPauseRoadPlay{0, 0x4};  // play, where Start pauses

// The last "guest_state" event after `from`: paused, and the window shown.
struct GuestPause {
    bool seen = false;
    unsigned paused = 0;
    int window = -1;
};
GuestPause last_pause(const std::string& err, size_t from) {
    GuestPause pause;
    const std::string event = last_event(err.substr(std::min(from, err.size())), "guest_state");
    const size_t at = event.find("\"paused\":");
    if (at == std::string::npos) return pause;
    unsigned failed = 0, complete = 0;
    pause.seen = std::sscanf(event.c_str() + at, "\"paused\":%u,\"failed\":%u,\"complete\":%u,\"window\":%d",
                             &pause.paused, &failed, &complete, &pause.window) == 4;
    return pause;
}

size_t guest_states_after(const std::string& err, size_t from) {
    size_t count = 0;
    for (size_t at = err.find("{\"event\":\"guest_state\"", from); at != std::string::npos;
         at = err.find("{\"event\":\"guest_state\"", at + 1)) {
        ++count;
    }
    return count;
}

// The PC settings menu's last view: its "pc_settings_view" event.
std::string menu_view(const std::string& err) {
    const std::string marker = "\"event\":\"pc_settings_view\"";
    const size_t at = err.rfind(marker);
    if (at == std::string::npos) return {};
    const size_t begin = err.rfind('{', at), end = err.find('\n', at);
    return err.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}
bool view_has(const std::string& view, const std::vector<std::string>& parts) {
    return !view.empty() &&
           std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return view.find(p) != std::string::npos; });
}
// A row of the view as the trace prints it (keys in order).
std::string row(const char* label, bool restart, const std::string& value) {
    return std::string("{\"label\":\"") + label + "\",\"restart\":" + (restart ? "true" : "false") + ",\"value\":\"" +
           value + "\"}";
}
// The menu's value texts of the road's settings.
std::string presentation_text() {
    std::string text = kPauseRoadPresentation;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
std::string volume_text() { return std::to_string(kPauseRoadVolume) + "%"; }

// The pause window in the picture (window_panel), and whether the
// highlighted text lies below the other one (the cursor on the second
// option).
struct WindowBox {
    bool shown = false;
    bool highlight_low = false;
};
WindowBox pause_window_in(const WindowImage& picture) {
    const WindowPanel panel = window_panel(picture);
    WindowBox box;
    box.shown = panel.found && panel.highlight > 0.0 && panel.text > 0.0;
    box.highlight_low = box.shown && panel.highlight_y > panel.text_y;
    return box;
}

class Road {
public:
    Road(RunningProgram& program, XKeyboard& keyboard, const std::string& display, const std::filesystem::path& folder,
         milliseconds limit)
        : program_(program), keyboard_(keyboard), display_(display), folder_(folder), limit_(limit) {}

    void run(PauseRoad& road) {
        road.from = program_.err().size();
        road.paused = pause(road);
        if (!road.paused) return;
        // The window's picture once it is open, then the cursor down to the
        // options entry, then A on it.
        road.pause_screen_shown = pause_window_shown(false, "pause.png");
        road.options_entry_chosen = cursor_to_options_entry(road);
        road.pause_screen_shown = road.pause_screen_shown && road.options_entry_chosen;
        if (!road.options_entry_chosen) return;
        const GatedPress opened = press_when_open(program_, keyboard_, kActionConfirm,
                                                  window_gate(kPauseWindow, kSyntheticOptionsOption),
                                                  [](const std::string& since) {
                                                      return view_has(menu_view(since), {"\"open\":true"});
                                                  }, limit_);
        road.menu_opened = opened.taken;
        if (!road.menu_opened) {
            road.trouble = "A on the options entry: " + opened.trouble;
            return;
        }
        settled_picture("settings_open.png");

        // GRAPHICS, then its second row, SCREEN FILTER, one step on.
        if (!tap_until(kActionR, {"\"section\":\"GRAPHICS\"", "\"focus\":0,\"focus_target\":0"})) return;
        if (!tap_until(kActionMoveDown, {"\"section\":\"GRAPHICS\"", "\"focus\":1,\"focus_target\":0"})) return;
        settled_picture("settings_graphics_before.png");
        road.presentation_changed =
            tap_until(kActionMoveLeft, {row("SCREEN FILTER", false, presentation_text()), "\"status\":\"SAVED\""});
        if (!road.presentation_changed) return;
        settled_picture("settings_graphics_after.png");

        // AUDIO, whose first row is MASTER VOLUME: one step down.
        if (!tap_until(kActionR, {"\"section\":\"AUDIO\"", "\"focus\":0,\"focus_target\":0"})) return;
        settled_picture("settings_audio_before.png");
        road.volume_changed = tap_until(kActionMoveLeft, {row("MASTER VOLUME", false, volume_text()), "\"status\":\"SAVED\""});
        if (!road.volume_changed) return;
        settled_picture("settings_audio_after.png");

        // Back to the pause window, which opened again under the menu with
        // RESUME under the cursor, then on with play.
        const size_t left_at = program_.err().size();
        if (!tap_until(kActionBack, {"\"open\":false"})) return;
        road.menu_left = wait_until(program_, [&](const std::string& err) {
                             const GuestPause p = last_pause(err, left_at);
                             return p.seen && p.paused == 1 && p.window == kPauseWindow;
                         }, limit_) &&
                         pause_window_shown(false, "pause_after_settings.png");
        if (!road.menu_left) return;
        const GatedPress resumed = press_when_open(program_, keyboard_, kActionConfirm,
                                                   window_gate(kPauseWindow, kSyntheticResumeOption),
                                                   [](const std::string& since) {
                                                       const GuestPause p = last_pause(since, 0);
                                                       return p.seen && p.paused == 0;
                                                   }, limit_);
        road.resumed = resumed.taken;
        if (!road.resumed) {
            road.trouble = "A on RESUME: " + resumed.trouble;
            return;
        }
        resumed_picture();
    }

private:
    // Start in play, unpaused, with the pause window not shown, until the
    // game asks for that window (a second press would end the pause); then
    // the pause reported with the window up.
    bool pause(PauseRoad& road) {
        const InputGate play{"play unpaused without the pause window", [](const std::string& err) {
                                 const GuestPause p = last_pause(err, 0);
                                 return p.seen && p.paused == 0 && current_state(err) == kPauseRoadPlay &&
                                        window_state(err).window != kPauseWindow;
                             }};
        const GatedPress started = press_when_open(program_, keyboard_, kActionStart, play, [](const std::string& since) {
            return since.find("{\"event\":\"guest_window\",\"draw\":false,\"demand\":32768,") != std::string::npos;
        }, limit_);
        if (!started.taken) {
            road.trouble = "Start in play: " + started.trouble;
            return false;
        }
        return wait_until(program_, [&](const std::string& err) {
            const GuestPause p = last_pause(err, road.from);
            return p.seen && p.paused == 1 && p.window == kPauseWindow;
        }, limit_);
    }

    // The stick down in the open pause window moves its cursor from RESUME to
    // the options entry; then the picture with the second option highlighted.
    bool cursor_to_options_entry(PauseRoad& road) {
        const GatedPress moved = press_when_open(program_, keyboard_, kActionMoveDown,
                                                 window_gate(kPauseWindow, kSyntheticResumeOption),
                                                 [](const std::string& since) {
                                                     const WindowState shown = window_state(since);
                                                     return shown.seen && shown.window == kPauseWindow &&
                                                            shown.cursor == static_cast<int>(kSyntheticOptionsOption);
                                                 }, limit_);
        if (!moved.taken) {
            road.trouble = "the stick down in the pause window: " + moved.trouble;
            return false;
        }
        return pause_window_shown(true, "pause_pc_options.png");
    }

    // A tap of the action's key, as a player taps a menu key (the menu acts
    // on the key's press, a held one would repeat), whose view must hold
    // every part: the menu takes the press in the main loop's next pass and
    // traces the view it leads to (and the views after it, a save's status
    // among them). A tap is made again only when the menu traced no view at
    // all after it, never after a view that shows another value.
    bool tap_until(int action, const std::vector<std::string>& parts) {
        return tap_for_menu(program_, keyboard_, default_action_key(action), "pc_settings_view",
                            [&](const std::string& err) { return view_has(menu_view(err), parts); }, limit_);
    }

    // Whether the window shows the pause window now, with the highlight on
    // the first option or (`low`) on the second; the picture is kept when it
    // does.
    bool pause_window_now(bool low, const char* name) {
        std::optional<WindowImage> picture = grab_window(program_.pid(), display_);
        if (!picture) return false;
        const WindowBox box = pause_window_in(*picture);
        if (!box.shown || box.highlight_low != low) return false;
        write_png(folder_ / name, *picture);
        return true;
    }
    // Once the trace has the window open (and the game has drawn two samples'
    // frames since, so that the window shows it), the picture until it shows
    // the window with the highlight where `low` says.
    bool pause_window_shown(bool low, const char* name) {
        return wait_for_gate(program_, window_gate(kPauseWindow), limit_) && samples_pass(program_, 2, limit_) &&
               wait_until(program_, [&](const std::string&) { return pause_window_now(low, name); }, limit_);
    }

    // The menu's page once the window shows it: the menu publishes a page
    // in the pass that traces it, and the frames presented after it draw it,
    // so the picture is taken after three more of the game's frames, once two
    // reads a little apart agree (or after a few seconds).
    void settled_picture(const char* name) {
        const size_t at = program_.err().size();
        wait_until(program_, [&](const std::string& err) { return guest_states_after(err, at) >= 3; }, limit_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::optional<WindowImage> previous = grab_window(program_.pid(), display_);
        while (program_.running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(300));
            std::optional<WindowImage> picture = grab_window(program_.pid(), display_);
            const bool same = picture && previous && picture->pixels == previous->pixels;
            if (picture) previous = std::move(picture);
            if (same) break;
        }
        if (previous) write_png(folder_ / name, *previous);
    }

    // Play again: the level's ground and no window.
    void resumed_picture() {
        const auto deadline = std::chrono::steady_clock::now() + limit_;
        std::optional<WindowImage> picture;
        while (program_.running() && std::chrono::steady_clock::now() < deadline) {
            picture = grab_window(program_.pid(), display_);
            if (picture && share_of(*picture, kSyntheticWindowRgb) < 0.001 &&
                share_of(*picture, kSyntheticGroundRgb[0]) + share_of(*picture, kSyntheticGroundRgb[1]) > 0.1) {
                break;
            }
            std::this_thread::sleep_for(milliseconds(200));
        }
        if (picture) write_png(folder_ / "resumed.png", *picture);
    }

    RunningProgram& program_;
    XKeyboard& keyboard_;
    const std::string& display_;
    const std::filesystem::path& folder_;
    const milliseconds limit_;
};

}  // namespace

PauseRoad run_pause_road(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                         const std::filesystem::path& folder, std::chrono::milliseconds limit) {
    PauseRoad road;
    Road(program, keyboard, display, folder, limit).run(road);
    for (const GameStatePair& state : reported_states(program.err().substr(road.from))) {
        if (road.states.empty() || road.states.back() != state) road.states.push_back(state);
    }
    return road;
}

}  // namespace qv::test
