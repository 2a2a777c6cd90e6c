#include "tests/support/whole_game_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "host/input/logical_action.h"
#include "tests/support/input_gate.h"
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
                                              {"VK_INSTANCE_LAYERS", kWholeGameRunLayer}};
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

void WholeGameRun::expect_validated(const ProgramResult& result) {
    EXPECT_EQ(result.err.find("\"event\":\"fatal\""), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Validation Error"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("Validation Error"), std::string::npos) << result.err;
    EXPECT_TRUE(ran_with_layer(result.err, kWholeGameRunLayer))
        << kWholeGameRunLayer << " is not among the instance's layers: "
        << (last_event(result.err, "kiln_instance_layers").empty() ? std::string("no kiln_instance_layers event")
                                                                   : last_event(result.err, "kiln_instance_layers"));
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

std::string line_from(const std::string& text, size_t at) {
    const size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

size_t line_start_of(const std::string& text, const std::string& what, size_t from) {
    const size_t at = text.find(what, from);
    if (at == std::string::npos) return std::string::npos;
    const size_t end_before = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    return end_before == std::string::npos ? 0 : end_before + 1;
}

bool ran_with_layer(const std::string& err, const std::string& layer) {
    const std::string event = "{\"event\":\"kiln_instance_layers\",";
    bool seen = false;
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        const nlohmann::json line = nlohmann::json::parse(line_from(err, at), nullptr, false);
        if (line.is_discarded() || !line.contains("layers") || !line["layers"].is_array()) return false;
        const nlohmann::json& layers = line["layers"];
        if (std::find(layers.begin(), layers.end(), layer) == layers.end()) return false;
        seen = true;
    }
    return seen;
}

Sighting picture_until(const RunningProgram& program, const std::string& display,
                       const std::function<bool(const WindowImage&)>& shows, std::chrono::milliseconds limit,
                       const std::function<bool()>& go_on, std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Sighting sighting;
    while (program.running() && std::chrono::steady_clock::now() < deadline) {
        if (std::optional<WindowImage> grabbed = grab_window(program.pid(), display)) {
            sighting.picture = std::move(grabbed);
            if (shows(*sighting.picture)) {
                sighting.shown = true;
                return sighting;
            }
        }
        if (go_on && !go_on()) break;
        std::this_thread::sleep_for(step);
    }
    return sighting;
}

bool pad_holds(const std::string& input_event, int action) {
    unsigned buttons = 0;
    double stick_x = 0.0, stick_y = 0.0;
    if (std::sscanf(input_event.c_str(), "{\"event\":\"input\",\"buttons\":%u,\"stick_x\":%lf,\"stick_y\":%lf",
                    &buttons, &stick_x, &stick_y) != 3) {
        return false;
    }
    switch (action) {
        case kActionMoveLeft:
            return stick_x < -0.5;
        case kActionMoveRight:
            return stick_x > 0.5;
        case kActionMoveUp:
            return stick_y > 0.5;
        case kActionMoveDown:
            return stick_y < -0.5;
        default:
            return (buttons & action_console_bit(action)) != 0;
    }
}

size_t press_at(const std::string& err, size_t from, int action) {
    const std::string event = "{\"event\":\"input\",";
    for (size_t at = err.find(event, from); at != std::string::npos; at = err.find(event, at + 1)) {
        if (pad_holds(line_from(err, at), action)) return at;
    }
    return std::string::npos;
}

size_t samples_from(const std::string& err, size_t from) {
    size_t count = 0;
    const std::string event = "{\"event\":\"guest_state\",";
    for (size_t at = err.find(event, from); at != std::string::npos; at = err.find(event, at + 1)) ++count;
    return count;
}

std::function<bool(const std::string& since)> left_state(GameStatePair state) {
    return [state](const std::string& since) {
        const std::vector<GameStatePair> states = reported_states(since);
        return std::any_of(states.begin(), states.end(), [&](const GameStatePair& s) { return s != state; });
    };
}

bool tap_for_menu(const RunningProgram& program, XKeyboard& keyboard, KeySymbol key, const std::string& event,
                  const std::function<bool(const std::string& err)>& shows, std::chrono::milliseconds limit,
                  std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string marker = "\"event\":\"" + event + "\"";  // (a menu's view sorts its keys)
    while (program.running() && std::chrono::steady_clock::now() < deadline) {
        const size_t from = program.err().size();
        keyboard.hold(key, std::chrono::milliseconds(100));
        // The menu's answer: any event of it since the tap; none, and the tap was not taken.
        const bool answered = wait_until(program, [&](const std::string& err) {
            return err.find(marker, std::min(from, err.size())) != std::string::npos;
        }, patience);
        if (answered) {
            return wait_until(program, shows, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   deadline - std::chrono::steady_clock::now()));
        }
    }
    return false;
}

std::vector<GameStatePair> reported_states(const std::string& err) {
    std::vector<GameStatePair> states;
    const std::string event = "{\"event\":\"guest_state\",";
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        // The event's own line: one cut short by another thread's print has
        // no state of its own, and none is taken from the next line.
        const std::string line = line_from(err, at);
        const size_t hi = line.find("\"state_hi\":");
        unsigned state_hi = 0, state_lo = 0;
        if (hi == std::string::npos ||
            std::sscanf(line.c_str() + hi, "\"state_hi\":%u,\"state_lo\":%u", &state_hi, &state_lo) != 2) {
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
    // The title shows for some seconds before the attract demo comes back:
    // its picture is taken on the first visit it is seen on, and Start is
    // pressed until the game leaves the title. When that was for the demo,
    // the press is made again on a later visit only where the game never had
    // it with the title's window open (the program did not get the key, or
    // got it as the window was closing): the demo after a Start the title
    // had is a wrong answer, never pressed past. Each visit shows the next of
    // the four pictures, the one its window's caption names; a loaded machine
    // can miss a visit.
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
    // Start confirms the title's window, which takes it only while open; a
    // window whose time ran out before the game read the key goes on to the
    // demo, and the next visit is pressed again.
    const InputGate title_window = window_gate(static_cast<int>(kSyntheticTitleWindow));
    const auto left_for_the_game = [&](const std::string& since) {
        const std::vector<GameStatePair> states = reported_states(since);
        return std::any_of(states.begin(), states.end(), [&](const GameStatePair& s) { return s != kTitle && s != kDemo; });
    };
    bool started = false;
    for (unsigned visit = 0; visit < kTitleVisits; ++visit) {
        if (!wait_until(program, [&](const std::string& err) { return current_state(err) == kTitle; },
                        std::chrono::minutes(15))) {
            arrival.trouble = "no visit of the title";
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
        const InputGate this_visit{title_window.name + " on the title", [&](const std::string& err) {
                                       return current_state(err) == kTitle && title_window.open(err);
                                   }};
        wait_until(program, [&](const std::string& err) { return this_visit.open(err) || current_state(err) != kTitle; },
                   std::chrono::minutes(2));
        if (!this_visit.open(program.err())) continue;  // the visit ended before its window opened
        const GatedPress press = press_when_open(program, keyboard, kActionStart, this_visit, left_for_the_game,
                                                 std::chrono::minutes(2));
        started = press.taken;
        if (started) break;
        // Had as the window's time ran out (its closing began before the
        // game read the key): the demo follows, and the next visit is pressed.
        const bool went_to_the_demo = wait_until(program, [&](const std::string& err) {
            return current_state(err) == kDemo;
        }, std::chrono::minutes(1));
        if (went_to_the_demo && (press.verdict == GatedVerdict::closed || press.verdict == GatedVerdict::shut)) continue;
        arrival.trouble = "Start at the title: " + press.trouble;
        return arrival;
    }
    if (!started) {
        arrival.trouble = "no title visit took Start";
        return arrival;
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
    if (!arrival.menu_shown) arrival.trouble = "the port's main menu did not show";
    return arrival;
}

namespace {

// The shares and heights of window_panel within the box (pixels, inclusive).
WindowPanel panel_of_box(const WindowImage& picture, int left, int top, int right, int bottom) {
    WindowPanel panel;
    if (right < left || bottom < top) return panel;
    size_t filled = 0, texts = 0, highlighted = 0;
    double text_y = 0.0, highlight_y = 0.0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const uint32_t rgb = picture.pixels[static_cast<size_t>(y * picture.width + x)];
            const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
            filled += near_colour(rgb, kSyntheticWindowRgb) ? 1 : 0;
            if (g >= 0x80 && r < 0x40 && b < 0x60) {
                highlight_y += y;
                ++highlighted;
            } else if (r >= 0x80 && g >= 0x80 && b >= 0x80) {
                text_y += y;
                ++texts;
            }
        }
    }
    const double box = static_cast<double>(bottom - top + 1) * static_cast<double>(right - left + 1);
    panel.found = true;
    panel.left = static_cast<double>(left) / picture.width;
    panel.right = static_cast<double>(right + 1) / picture.width;
    panel.top = static_cast<double>(top) / picture.height;
    panel.bottom = static_cast<double>(bottom + 1) / picture.height;
    panel.fill = static_cast<double>(filled) / box;
    panel.text = static_cast<double>(texts) / box;
    panel.highlight = static_cast<double>(highlighted) / box;
    if (texts > 0) panel.text_y = text_y / static_cast<double>(texts) / picture.height;
    if (highlighted > 0) panel.highlight_y = highlight_y / static_cast<double>(highlighted) / picture.height;
    return panel;
}

}  // namespace

WindowPanel window_panel(const WindowImage& picture) {
    WindowPanel panel;
    if (picture.pixels.empty()) return panel;
    const auto pixel = [&](int x, int y) { return picture.pixels[static_cast<size_t>(y * picture.width + x)]; };
    const auto window = [&](int x, int y) { return near_colour(pixel(x, y), kSyntheticWindowRgb); };
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        int count = 0;
        for (int x = 0; x < picture.width; ++x) count += window(x, y) ? 1 : 0;
        if (count < picture.width / 8) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return panel;
    int left = -1, right = -1;
    for (int x = 0; x < picture.width; ++x) {
        int count = 0;
        for (int y = top; y <= bottom; ++y) count += window(x, y) ? 1 : 0;
        if (count < (bottom - top + 1) / 4) continue;
        if (left < 0) left = x;
        right = x;
    }
    if (left < 0) return panel;
    return panel_of_box(picture, left, top, right, bottom);
}

PlacedPanel panel_in(const WindowImage& picture, const PicturePlace& place) {
    PlacedPanel placed;
    if (picture.pixels.empty()) return placed;
    const auto column = [&](double x) { return std::clamp(static_cast<int>(x * picture.width), 0, picture.width); };
    const auto row = [&](double y) { return std::clamp(static_cast<int>(y * picture.height), 0, picture.height); };
    const int x0 = column(place.left), x1 = column(place.right), y0 = row(place.top), y1 = row(place.bottom);
    placed.panel = panel_of_box(picture, x0, y0, x1 - 1, y1 - 1);
    const int dx = std::max(1, picture.width / 100), dy = std::max(1, picture.height / 100);
    size_t strip = 0, near = 0;
    const auto count = [&](int left, int top, int right, int bottom) {
        for (int y = std::max(0, top); y < std::min(picture.height, bottom); ++y) {
            for (int x = std::max(0, left); x < std::min(picture.width, right); ++x) {
                ++strip;
                near += near_colour(picture.pixels[static_cast<size_t>(y * picture.width + x)], kSyntheticWindowRgb);
            }
        }
    };
    count(x0, y0 - dy, x1, y0);  // above
    count(x0, y1, x1, y1 + dy);  // below
    count(x0 - dx, y0, x0, y1);  // left
    count(x1, y0, x1 + dx, y1);  // right
    placed.beyond = strip == 0 ? 1.0 : static_cast<double>(near) / static_cast<double>(strip);
    return placed;
}

double share_at(const WindowImage& picture, const PicturePlace& place, uint32_t rgb) {
    const int x0 = static_cast<int>(place.left * picture.width), x1 = static_cast<int>(place.right * picture.width);
    const int y0 = static_cast<int>(place.top * picture.height), y1 = static_cast<int>(place.bottom * picture.height);
    if (x1 <= x0 || y1 <= y0 || picture.pixels.empty()) return 0.0;
    size_t near = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) near += near_colour(picture.pixels[static_cast<size_t>(y * picture.width + x)], rgb);
    }
    return static_cast<double>(near) / (static_cast<double>(x1 - x0) * static_cast<double>(y1 - y0));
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
