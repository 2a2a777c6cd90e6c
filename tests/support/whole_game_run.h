// Runs of the whole program on the synthetic image (tests/support/synthetic_rom.h)
// and what they report: the fixture, the game states of the "guest_state"
// events, the frames presented, and the tone of the audio capture. The window
// side is tests/support/x_window.h, the keys tests/support/x_keyboard.h.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qv::test {

// A test that runs a program on the synthetic image: the image as a file,
// empty data and user folders, Mesa's software Vulkan device with the
// validation layer, SDL's dummy audio.
class WholeGameRun : public ::testing::Test {
protected:
    WholeGameRun();

    // The run's environment, with the entries of `more` set over it.
    std::map<std::string, std::string> environment(const std::map<std::string, std::string>& more = {}) const;
    // "--rom" with the image, then `more`.
    std::vector<std::string> arguments(const std::vector<std::string>& more = {}) const;
    // Where the text holds `what`; a test failure, naming the text, when it does not.
    static size_t position(const std::string& text, const std::string& what);
    // The folder below the working one that keeps what the run leaves for a
    // person to look at (pictures, the audio capture), made if absent: the
    // test suite's name, with ".Release" when the run starts the Release
    // programs (OSTRIVEL_PROGRAM_DIR), so that the two entries of a suite
    // never write each other's files.
    static std::filesystem::path output_folder();

    TempDir inputs;
    TempDir data;
    TempDir user;
};

class RunningProgram;
class XKeyboard;

// Waits until what the program printed on stderr so far satisfies `seen`;
// false when the program ended or the limit passed first.
bool wait_until(const RunningProgram& program, const std::function<bool(const std::string& err)>& seen,
                std::chrono::milliseconds limit = std::chrono::minutes(5));

// The last event of the name in the text ("{\"event\":\"input\",...}", without
// its line end); empty when there is none.
std::string last_event(const std::string& err, const std::string& name);

// The game states (hi, lo) the "guest_state" events report, in order (a line
// may carry another thread's unfinished print before the event).
using GameStatePair = std::pair<uint32_t, uint32_t>;
std::vector<GameStatePair> reported_states(const std::string& err);

// The last state the "guest_state" events report; (0, 0) before the first.
GameStatePair current_state(const std::string& err);

// The windows the game requested (the "guest_window" events of requests,
// with the state they were made in), in order.
struct WindowRequest {
    unsigned demand = 0;
    GameStatePair state;
    bool operator==(const WindowRequest&) const = default;
};
std::vector<WindowRequest> window_requests(const std::string& err);

// A menu text's colour over a black panel: the font's glyphs are lit at 14 of 15.
constexpr uint32_t at_glyph_intensity(uint32_t rgb) {
    uint32_t shown = 0;
    for (int shift : {0, 8, 16}) shown |= ((rgb >> shift & 0xFF) * 14 / 15) << shift;
    return shown;
}

// The 16-bit stereo samples of a WAV capture (the left channel) and its rate.
struct Capture {
    uint32_t rate = 0;
    std::vector<int16_t> left;
};
Capture read_capture(const std::filesystem::path& path);

// From power-on to the title as the attract sequence plays it: the first
// intro screen (0, 0x10), the second (0, 0x20) and the attract demo (0, 0x2),
// each watched while it is current until the window shows the colours the
// image puts there ("intro_1.png", "intro_2.png", "demo.png" in `folder`,
// else the last picture read). Returns once the demo is over (the title
// follows it) or the program ended. With `capture` (the run's
// --capture-audio file), the capture as it stood when the demo began: the
// intro screens' sound cues.
struct AttractRoad {
    bool intro_1_shown = false;
    bool intro_2_shown = false;
    bool demo_shown = false;
    bool reached_demo = false;
    size_t demo_from = 0, demo_to = 0;  // the demo's stretch of the program's stderr
    Capture intro_audio;
};
AttractRoad watch_the_attract(const RunningProgram& program, const std::string& display,
                              const std::filesystem::path& folder, const std::filesystem::path& capture = {});

// From power-on to the main menu as a player gets there: waits for the title
// (the attract demo plays first), keeps its picture ("title.png" in
// `folder`), presses Start until the game leaves the title (again on a later
// visit when the demo came back instead), then waits for the main menu
// (0, 0x10000) until the window shows the port's main menu over the menu
// background ("main_menu.png"). The keyboard has the program's window in focus.
struct MainMenuArrival {
    bool title_shown = false;
    bool menu_shown = false;
};
MainMenuArrival start_at_the_title(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                   const std::filesystem::path& folder);

// The presents the "kiln_actual_frames" lines of the text count.
unsigned presents_in(const std::string& text);

// The loudest sound's tone: its peak, and its frequency from the whole
// periods between rising zero crossings of the sound around the loudest
// sample (at most 0.25 s of it), counted within the stretches between the
// short gaps where audio buffers came late.
struct Tone {
    int peak = 0;
    double hz = 0.0;
};
Tone tone_of(const Capture& capture);

}  // namespace qv::test
