#include "tests/support/whole_game_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "host/input/logical_action.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_window.h"

namespace qv::test {

WholeGameRun::WholeGameRun() { write_test_file(inputs / "game.z64", make_synthetic_rom()); }

std::map<std::string, std::string> WholeGameRun::environment(const std::map<std::string, std::string>& more) const {
    std::map<std::string, std::string> env = {{"QUARVAK_DATA_DIR", data.path().string()},
                                              {"XDG_DATA_HOME", user.path().string()},
                                              {"SDL_AUDIODRIVER", "dummy"},
                                              {"VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"},
                                              {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}};
    // A sanitized program spends much of a run in the software device's
    // shader compiles, which allocate heavily: allocation stacks of five
    // frames and a small quarantine take about a third off such a run and
    // keep its memory down. (A Release program ignores them.)
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = (sanitizer != nullptr && *sanitizer != '\0' ? std::string(sanitizer) + ":" : std::string()) +
                          "malloc_context_size=5:quarantine_size_mb=16";
    // The software device rasterizes on one thread of its own instead of one
    // per core: the runs go side by side, two of them on CI's two cores, and
    // a frame of 320 x 240 gains nothing from more threads than that. On two
    // cores that brought both runs to the title a fifth sooner. An outer
    // setting passes through with the rest of the environment.
    const char* rasterizer_threads = std::getenv("LP_NUM_THREADS");
    if (rasterizer_threads == nullptr || *rasterizer_threads == '\0') env["LP_NUM_THREADS"] = "1";
    for (const auto& [name, value] : more) env.insert_or_assign(name, value);
    return env;
}

std::vector<std::string> WholeGameRun::arguments(const std::vector<std::string>& more) const {
    std::vector<std::string> args = {"--rom", (inputs / "game.z64").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

size_t WholeGameRun::position(const std::string& text, const std::string& what) {
    const size_t found = text.find(what);
    EXPECT_NE(found, std::string::npos) << what << " missing in:\n" << text;
    return found;
}

std::filesystem::path WholeGameRun::output_folder() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    if (const char* programs = std::getenv("OSTRIVEL_PROGRAM_DIR"); programs != nullptr && *programs != '\0') {
        name += ".Release";
    }
    const std::filesystem::path folder = std::filesystem::current_path() / name;
    std::filesystem::create_directories(folder);
    return folder;
}

bool wait_until(const RunningProgram& program, const std::function<bool(const std::string& err)>& seen,
                std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const bool running = program.running();
        if (seen(program.err())) return true;
        if (!running || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string last_event(const std::string& err, const std::string& name) {
    const size_t at = err.rfind("{\"event\":\"" + name + "\"");
    if (at == std::string::npos) return {};
    return err.substr(at, err.find('\n', at) - at);
}

std::vector<GameStatePair> reported_states(const std::string& err) {
    std::vector<GameStatePair> states;
    const std::string event = "{\"event\":\"guest_state\",";
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        const size_t hi = err.find("\"state_hi\":", at);
        unsigned state_hi = 0, state_lo = 0;
        if (hi == std::string::npos ||
            std::sscanf(err.c_str() + hi, "\"state_hi\":%u,\"state_lo\":%u", &state_hi, &state_lo) != 2) {
            ADD_FAILURE() << "unreadable guest_state event at " << at;
            continue;
        }
        states.emplace_back(state_hi, state_lo);
    }
    return states;
}

GameStatePair current_state(const std::string& err) {
    const std::vector<GameStatePair> states = reported_states(err);
    return states.empty() ? GameStatePair{} : states.back();
}

std::vector<WindowRequest> window_requests(const std::string& err) {
    std::vector<WindowRequest> requests;
    const std::string event = "{\"event\":\"guest_window\",\"draw\":false,";
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        unsigned demand = 0, pending = 0, frame = 0, hi = 0, lo = 0;
        if (std::sscanf(err.c_str() + at + event.size(),
                        "\"demand\":%u,\"pending\":%u,\"frame\":%u,\"state_hi\":%u,\"state_lo\":%u", &demand,
                        &pending, &frame, &hi, &lo) == 5 &&
            demand != 0) {
            requests.push_back({demand, {hi, lo}});
        }
    }
    return requests;
}

AttractRoad watch_the_attract(const RunningProgram& program, const std::string& display,
                              const std::filesystem::path& folder, const std::filesystem::path& capture) {
    struct Stop {
        GameStatePair state;
        const char* name;
        std::vector<std::pair<uint32_t, double>> colours;  // each on at least the share of the window
        bool AttractRoad::*shown;
    };
    const std::vector<Stop> stops = {
        {{0, 0x10},
         "intro_1",
         {{kSyntheticIntroBackgroundRgb, 0.3}, {kSyntheticPackModelRgb[0], 0.002}},
         &AttractRoad::intro_1_shown},
        {{0, 0x20}, "intro_2", {{kSyntheticPackModelRgb[1], 0.002}}, &AttractRoad::intro_2_shown},
        {{0, 0x2},
         "demo",
         {{kSyntheticGroundRgb[0], 0.1}, {kSyntheticGroundRgb[1], 0.1}, {kSyntheticWallRgb, 0.02}},
         &AttractRoad::demo_shown},
    };
    constexpr GameStatePair kDemo{0, 0x2};
    AttractRoad road;
    // Each stop, in order, once the trace reports it: the window is read
    // until it shows the stop's colours or the game moved on.
    for (const Stop& stop : stops) {
        const auto reported = [&] {
            const std::vector<GameStatePair> states = reported_states(program.err());
            return std::find(states.begin(), states.end(), stop.state) != states.end();
        };
        while (program.running() && !reported()) usleep(200000);
        if (!reported()) return road;
        if (stop.state == kDemo) {
            road.reached_demo = true;
            road.demo_from = program.err().size();
            if (!capture.empty()) road.intro_audio = read_capture(capture);
        }
        bool& shown = road.*stop.shown;
        std::optional<WindowImage> picture;
        while (program.running() && current_state(program.err()) == stop.state) {
            if (!shown) {
                picture = grab_window(program.pid(), display);
                shown = picture && std::all_of(stop.colours.begin(), stop.colours.end(), [&](const auto& colour) {
                    return share_of(*picture, colour.first) >= colour.second;
                });
            }
            usleep(200000);
        }
        if (stop.state == kDemo) road.demo_to = program.err().size();
        if (picture) write_png(folder / (std::string(stop.name) + ".png"), *picture);
    }
    return road;
}

MainMenuArrival start_at_the_title(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                   const std::filesystem::path& folder) {
    constexpr GameStatePair kTitle{0x10000, 0}, kDemo{0, 0x2}, kMainMenu{0, 0x10000};
    constexpr unsigned kTitleVisits = 4;
    MainMenuArrival arrival;
    // The title shows for a few seconds before the attract demo comes back:
    // its picture is taken on the first visit it is seen on, and Start is
    // pressed until the game leaves the title, again on a later visit when
    // that was for the demo. Each visit shows the next of the four pictures,
    // the one its window's caption names; a loaded machine can miss a visit.
    const auto caption_picture = [&] {
        const std::string err = program.err();
        size_t latest = std::string::npos;
        unsigned picture = 0;
        for (unsigned n = 0; n < std::size(kSyntheticTitleCaptions); ++n) {
            const size_t at = err.rfind(std::string("\"PRESS START\",\"") + kSyntheticTitleCaptions[n] + "\"");
            if (at != std::string::npos && (latest == std::string::npos || at > latest)) {
                latest = at;
                picture = n;
            }
        }
        return picture;
    };
    const auto title_colours = [](const WindowImage& picture, unsigned shown) {
        return share_of(picture, kSyntheticTitleBackgroundRgb) >= 0.05 &&
               share_of(picture, kSyntheticTitleFrameRgb) >= 0.002 &&
               share_of(picture, kSyntheticTitlePictureRgb[shown]) >= 0.05;
    };
    const KeySymbol start = default_action_key(kActionStart);
    for (unsigned visit = 0; visit < kTitleVisits; ++visit) {
        if (!wait_until(program, [&](const std::string& err) { return current_state(err) == kTitle; },
                        std::chrono::minutes(15))) {
            return arrival;
        }
        std::optional<WindowImage> picture;
        while (!arrival.title_shown && current_state(program.err()) == kTitle) {
            picture = grab_window(program.pid(), display);
            arrival.title_shown = picture && title_colours(*picture, caption_picture());
            if (arrival.title_shown) write_png(folder / "title.png", *picture);
            if (!arrival.title_shown) usleep(100000);
        }
        if (!arrival.title_shown) {
            if (picture) write_png(folder / "title_unmatched.png", *picture);  // the visit's last picture
            continue;
        }
        keyboard.press_until(start, [&] { return current_state(program.err()) != kTitle; }, std::chrono::minutes(2),
                             std::chrono::milliseconds(400));
        keyboard.release(start);
        wait_until(program, [&](const std::string& err) { return current_state(err) != kTitle; });
        if (current_state(program.err()) != kDemo) break;
    }

    // The main menu, until the window shows the port's menu over the
    // background: its black panel, the items' texts at the glyphs' intensity.
    const auto menu_colours = [](const WindowImage& picture) {
        return share_of(picture, kSyntheticMenuBackgroundRgb) >= 0.3 && share_of(picture, 0x000000) >= 0.1 &&
               share_of(picture, at_glyph_intensity(kSyntheticMenuHighlightRgb)) >= 0.001 &&
               share_of(picture, at_glyph_intensity(kSyntheticMenuTextRgb)) >= 0.002;
    };
    std::optional<WindowImage> menu;
    if (wait_until(program, [&](const std::string& err) { return current_state(err) == kMainMenu; })) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!arrival.menu_shown && program.running() && std::chrono::steady_clock::now() < deadline) {
            menu = grab_window(program.pid(), display);
            arrival.menu_shown = menu && menu_colours(*menu);
            if (!arrival.menu_shown) usleep(200000);
        }
    }
    if (menu) write_png(folder / "main_menu.png", *menu);
    return arrival;
}

unsigned presents_in(const std::string& text) {
    unsigned presents = 0;
    const std::string field = "\"successful_present_submissions\":";
    for (size_t p = text.find(field); p != std::string::npos; p = text.find(field, p + 1)) {
        unsigned n = 0;
        if (std::sscanf(text.c_str() + p + field.size(), "%u", &n) == 1) presents += n;
    }
    return presents;
}

Capture read_capture(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = read_test_file(path);
    Capture capture;
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    constexpr size_t kHeader = 44;
    if (bytes.size() < kHeader) return capture;
    capture.rate = le32(24);
    const size_t data = std::min<size_t>(le32(40), bytes.size() - kHeader);
    for (size_t at = kHeader; at + 4 <= kHeader + data; at += 4) {
        capture.left.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
    }
    return capture;
}

Tone tone_of(const Capture& capture) {
    Tone tone;
    size_t loudest = 0;
    for (size_t i = 0; i < capture.left.size(); ++i) {
        if (std::abs(capture.left[i]) > tone.peak) {
            tone.peak = std::abs(capture.left[i]);
            loudest = i;
        }
    }
    if (tone.peak == 0 || capture.rate == 0) return tone;
    // The capture falls silent between sounds and, for a few samples, where
    // an audio buffer came late: a run of kGap zero samples ends a stretch,
    // and a silence of a fiftieth of a second or more ends the sound. Whole
    // periods are counted within each stretch of the loudest sound, from its
    // first rising crossing to its last, so that no gap is taken for part of
    // a period.
    constexpr size_t kGap = 8;
    const size_t half_span = capture.rate / 8, silence = capture.rate / 50;
    const size_t begin = loudest > half_span ? loudest - half_span : 0;
    const size_t end = std::min(capture.left.size(), loudest + half_span);
    struct Stretch {
        size_t from, to;  // the sounding samples
    };
    std::vector<Stretch> stretches;
    for (size_t at = begin; at < end;) {
        while (at < end && capture.left[at] == 0) ++at;
        const size_t from = at;
        size_t zeros = 0;
        while (at < end && zeros < kGap) {
            zeros = capture.left[at] == 0 ? zeros + 1 : 0;
            ++at;
        }
        if (at > from + zeros) stretches.push_back({from, at - zeros});
    }
    size_t own = 0;
    while (own + 1 < stretches.size() && stretches[own].to <= loudest) ++own;
    size_t first_stretch = own, last_stretch = own;
    while (first_stretch > 0 && stretches[first_stretch].from - stretches[first_stretch - 1].to < silence) {
        --first_stretch;
    }
    while (last_stretch + 1 < stretches.size() && stretches[last_stretch + 1].from - stretches[last_stretch].to < silence) {
        ++last_stretch;
    }
    size_t periods = 0, samples = 0;
    for (size_t k = first_stretch; k <= last_stretch && k < stretches.size(); ++k) {
        size_t first = 0, last = 0, crossings = 0;
        for (size_t i = stretches[k].from + 1; i < stretches[k].to; ++i) {
            if (capture.left[i - 1] < 0 && capture.left[i] >= 0) {
                if (crossings == 0) first = i;
                last = i;
                ++crossings;
            }
        }
        if (crossings > 1) {
            periods += crossings - 1;
            samples += last - first;
        }
    }
    if (samples > 0) tone.hz = static_cast<double>(periods) * capture.rate / static_cast<double>(samples);
    return tone;
}

}  // namespace qv::test
