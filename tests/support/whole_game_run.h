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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_window.h"

namespace qv::test {

struct ProgramResult;

// The Vulkan layer the runs' programs run with (VK_INSTANCE_LAYERS): the
// validation layer, whose errors the runs look for.
inline constexpr const char* kWholeGameRunLayer = "VK_LAYER_KHRONOS_validation";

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
    // A run's end as the checks of every run want it: no fatal event, no
    // validation error, and the validation layer on, so that the missing
    // errors mean something.
    static void expect_validated(const ProgramResult& result);

    TempDir inputs;
    TempDir data;
    TempDir user;
};

class RunningProgram;

// Waits until what the program printed on stderr so far satisfies `seen`;
// false when the program ended or the limit passed first.
bool wait_until(const RunningProgram& program, const std::function<bool(const std::string& err)>& seen,
                std::chrono::milliseconds limit = std::chrono::minutes(5));

// The last event of the name in the text ("{\"event\":\"input\",...}", without
// its line end); empty when there is none.
std::string last_event(const std::string& err, const std::string& name);

// The text from `at` to the end of its line (without the line end): the
// fields of an event that begins at `at`, and none of a later line's, also
// when another thread's print cut the event short.
std::string line_from(const std::string& text, size_t at);

// Where the line that holds the first `what` at or after `from` begins (npos
// when there is none). A search for an event from there sees that whole line:
// from the match itself it would miss the event whose text the match is part of.
size_t line_start_of(const std::string& text, const std::string& what, size_t from = 0);

// Whether the program ran with the Vulkan layer: the renderer names the
// instance's layers as it makes its Vulkan instance ("kiln_instance_layers"),
// and each such event of the text lists it (false when there is none).
bool ran_with_layer(const std::string& err, const std::string& layer);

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

// A picture a road waited for: the last one read, and whether it showed what
// the road looked for. The picture is kept for a person to look at also when
// it did not; only `shown` tells that it did.
struct Sighting {
    std::optional<WindowImage> picture;
    bool shown = false;
};

// The window read every `step` until `shows` holds for its picture, `go_on`
// (when given) no longer holds after a read, the program ended or the limit
// passed.
Sighting picture_until(const RunningProgram& program, const std::string& display,
                       const std::function<bool(const WindowImage&)>& shows, std::chrono::milliseconds limit,
                       const std::function<bool()>& go_on = {},
                       std::chrono::milliseconds step = std::chrono::milliseconds(100));

// Whether an "input" event's controller state holds the action: its button,
// or the stick pushed its way.
bool pad_holds(const std::string& input_event, int action);

// Where the first "input" event of the text from `from` on that holds the
// action begins; npos when none does.
size_t press_at(const std::string& err, size_t from, int action);

// The "guest_state" samples of the text from `from` on.
size_t samples_from(const std::string& err, size_t from);

// The trace since a press shows it taken by a game sample in another state
// than `state`.
std::function<bool(const std::string& since)> left_state(GameStatePair state);

// A tap of the key (a tenth of a second) for a menu of the port, which takes
// a press in the main loop's next pass and traces where it leads with events
// named `event` ("pc_settings_view", "frontend"): the trace must then come to
// satisfy `shows` within the limit. The tap is made again only when the menu
// traced no such event at all within `patience` after it (it was not taken),
// never after an event that shows something else. True once `shows` held.
bool tap_for_menu(const RunningProgram& program, XKeyboard& keyboard, KeySymbol key, const std::string& event,
                  const std::function<bool(const std::string& err)>& shows, std::chrono::milliseconds limit,
                  std::chrono::milliseconds patience = std::chrono::seconds(20));

// A window of the game in a picture (fractions of the picture's width and
// height): the box the window's middle colour (kSyntheticWindowRgb) covers,
// the rows an eighth of whose pixels have it and then the columns of those
// rows a quarter of whose pixels have it (the level's filtered edges have a
// few such pixels anywhere); the share of the box in that colour; and within
// it the options' texts, drawn small and blended, then scaled up with the
// picture: the highlighted one's green pixels, the others' light grey ones,
// their shares of the box and their mean heights.
struct WindowPanel {
    bool found = false;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    double fill = 0.0;
    double text = 0.0, text_y = -1.0;
    double highlight = 0.0, highlight_y = -1.0;
};
WindowPanel window_panel(const WindowImage& picture);

// A place in a picture, as fractions of its width and height.
struct PicturePlace {
    double left, top, right, bottom;
};
// The share of the place's pixels near the colour.
double share_at(const WindowImage& picture, const PicturePlace& place, uint32_t rgb);
// A window's panel taken to lie at the place: the box is the place, its
// shares and heights as window_panel counts them, and `beyond`, the share of
// the window's colour in the strips just outside the place's four edges (a
// hundredth of the picture wide), where a window of that place has its
// lighter frame.
struct PlacedPanel {
    WindowPanel panel;
    double beyond = 1.0;
};
PlacedPanel panel_in(const WindowImage& picture, const PicturePlace& place);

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
// `folder`), presses Start once the title's window is open (its Start
// confirms the window), then waits for the main menu (0, 0x10000) until the
// window shows the port's main menu over the menu background
// ("main_menu.png"). The title shows for some seconds before the demo comes
// back: a visit that ends before the title's picture was seen or its window
// opened, or whose window began to close before the game read the key, is
// followed by a press on the next; a Start the open window had and did not
// act on ends the road. The keyboard has the program's window in focus.
struct MainMenuArrival {
    bool title_shown = false;
    bool menu_shown = false;
    std::string trouble;  // why the road stopped short, when it did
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
