#include "tests/support/level_end_road.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>

#include "host/input/logical_action.h"
#include "tests/support/input_gate.h"
#include "tests/support/level_select_road.h"
#include "tests/support/run_program.h"
#include "tests/support/slot_road.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_level_end.h"
#include "tests/support/synthetic_level_select.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/x_keyboard.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

constexpr GameStatePair kAward{0, 0x40000000}, kStoryScene{0x8000, 0};
constexpr GameStatePair kPlay{0, 0x4}, kLevelOver{0, 0x4000000}, kResult{0, 0x8000000}, kReplay{0, 0x40},
    kLevelSelect{0, 0x4000}, kVehicleSelection{0, 0x20000000}, kLevelStart{0, 0x2000}, kRecord{0, 0x80},
    kMainMenu{0, 0x10000};
constexpr int32_t kUnit = 32;   // world units per unit of the level's data
constexpr int kDeadBand = 60;   // of 4096 a turn

GameStatePair state_of(const GameplaySample& s) { return {s.state_hi, s.state_lo}; }

GameStatePair current(const RunningProgram& program) { return current_state(program.err()); }

size_t sample_count(const RunningProgram& program) { return gameplay_samples(program.err()).size(); }

bool state_within(const RunningProgram& program, GameStatePair state, std::chrono::milliseconds limit) {
    return wait_until(program, [&](const std::string& err) { return current_state(err) == state; }, limit);
}

// The window's picture, read until `shows` holds, the game left `state` or
// the time passed.
Sighting picture_in_state(const RunningProgram& program, const std::string& display, GameStatePair state,
                          const std::function<bool(const WindowImage&)>& shows, std::chrono::milliseconds limit) {
    return picture_until(program, display, shows, limit, [&] { return current(program) == state; });
}

bool keep(const std::optional<WindowImage>& picture, const std::filesystem::path& path) {
    if (!picture) return false;
    write_png(path, *picture);
    return true;
}


double lit_share(const WindowImage& picture) {
    if (picture.pixels.empty()) return 0.0;
    size_t lit = 0;
    for (uint32_t p : picture.pixels) lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
    return static_cast<double>(lit) / static_cast<double>(picture.pixels.size());
}

// The result screen's window open in `state` (the result screen's, the record's): it takes A then.
InputGate result_window(GameStatePair state) {
    const InputGate open = window_gate(static_cast<int>(kSyntheticLevelEndWindow));
    return {open.name + " on the result screen", [open, state](const std::string& err) {
                return current_state(err) == state && open.open(err);
            }};
}

// The last sample's level, once the state is current.
int level_in(const RunningProgram& program) {
    const std::vector<GameplaySample> samples = gameplay_samples(program.err());
    return samples.empty() ? -1 : samples.back().level;
}

bool magenta_model(const WindowImage& p) {
    size_t count = 0;
    for (uint32_t pixel : p.pixels) {
        const uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
        count += r > 100 && b > 100 && g < 60 ? 1 : 0;
    }
    return !p.pixels.empty() && static_cast<double>(count) / static_cast<double>(p.pixels.size()) > 0.01;
}

}  // namespace

int steer_towards(const GameplaySample& at, int32_t x, int32_t z) {
    const double dx = static_cast<double>(x) - at.x, dz = static_cast<double>(z) - at.z;
    const int want = static_cast<int>(std::lround(std::atan2(dx, dz) * 2048.0 / std::numbers::pi)) & 0xFFF;
    const int off = ((want - static_cast<int>(at.vehicle_heading & 0xFFF) + 2048) & 0xFFF) - 2048;
    if (std::abs(off) <= kDeadBand) return 0;
    // The stick pushed left turns the vehicle towards larger headings.
    return off > 0 ? -1 : 1;
}

std::optional<RetraceSpan> unpaused_play_retraces(const std::vector<GameplaySample>& samples, int level) {
    const auto play = std::find_if(samples.begin(), samples.end(), [level](const GameplaySample& s) {
        return s.level == level && state_of(s) == kPlay;
    });
    const auto end = std::find_if(play, samples.end(), [](const GameplaySample& s) { return s.complete != 0 || s.failed != 0; });
    if (play == samples.end() || end == samples.end()) return std::nullopt;
    // The retrace of the sample before `at`; 0 before the first.
    const auto before = [&](std::vector<GameplaySample>::const_iterator at) {
        return at == samples.begin() ? uint64_t{0} : std::prev(at)->vi;
    };
    RetraceSpan span;
    span.most = end->vi - before(play);
    span.least = end == play ? 0 : std::prev(end)->vi - play->vi;
    for (auto s = play; s != end;) {
        if (s->paused == 0) {
            ++s;
            continue;
        }
        const auto first = s;
        while (s != end && s->paused != 0) ++s;
        span.most -= std::prev(s)->vi - first->vi;
        const uint64_t longest = s->vi - before(first);
        span.least = span.least > longest ? span.least - longest : 0;
    }
    return span;
}

bool same_text_at(const WindowImage& a, const WindowImage& b, const PicturePlace& place) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty() || b.pixels.empty()) return false;
    const auto lit = [](uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 0x80 && (rgb >> 8 & 0xFF) >= 0x80 && (rgb & 0xFF) >= 0x80; };
    const int x0 = static_cast<int>(place.left * a.width), x1 = static_cast<int>(place.right * a.width);
    const int y0 = static_cast<int>(place.top * a.height), y1 = static_cast<int>(place.bottom * a.height);
    size_t either = 0, one = 0;
    for (int y = std::max(0, y0); y < std::min(a.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(a.width, x1); ++x) {
            const size_t at = static_cast<size_t>(y * a.width + x);
            const bool in_a = lit(a.pixels[at]), in_b = lit(b.pixels[at]);
            either += in_a || in_b ? 1 : 0;
            one += in_a != in_b ? 1 : 0;
        }
    }
    return either > 0 && one * 100 <= either;
}

std::optional<unsigned> rank_shown(const WindowImage& picture, double least) {
    std::optional<unsigned> best;
    double best_share = least;
    for (unsigned rank = 0; rank < 5; ++rank) {
        const double share = share_of(picture, kSyntheticRankRgb[rank]);
        if (share >= best_share) {
            best = rank;
            best_share = share;
        }
    }
    return best;
}

WindowImage rank_panel_part(const WindowImage& picture) {
    WindowImage part;
    const int x1 = picture.width / 2, y0 = picture.height * 35 / 100, y1 = picture.height * 75 / 100;
    part.width = x1;
    part.height = y1 - y0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < x1; ++x) part.pixels.push_back(picture.pixels[static_cast<size_t>(y * picture.width + x)]);
    }
    return part;
}

double drawn_share(const WindowImage& picture) {
    if (picture.pixels.empty()) return 0.0;
    const uint32_t background = picture.pixels.front() & 0xFFFFFF;
    size_t drawn = 0;
    for (uint32_t p : picture.pixels) drawn += (p & 0xFFFFFF) != background ? 1 : 0;
    return static_cast<double>(drawn) / static_cast<double>(picture.pixels.size());
}

bool window_shown_over(const WindowImage& picture, const WindowImage& before, const PicturePlace& place) {
    const PlacedPanel placed = panel_in(picture, place);
    return placed.panel.fill >= 0.8 && placed.beyond < 0.3 && placed.panel.text >= 0.005 &&
           share_at(before, place, kSyntheticWindowRgb) < 0.1;
}

bool highlight_on(const WindowImage& picture, const PicturePlace& place, bool second) {
    const PlacedPanel placed = panel_in(picture, place);
    const WindowPanel& panel = placed.panel;
    return panel.fill >= 0.8 && placed.beyond < 0.3 && panel.highlight >= 0.005 && panel.text >= 0.005 &&
           (second ? panel.highlight_y > panel.text_y : panel.highlight_y < panel.text_y);
}

void PictureKeeper::maybe_read(std::chrono::steady_clock::time_point now) {
    if (read_at_ && now - *read_at_ < kInterval) return;
    if (read_at_) before_ = last_;  // read at least kInterval before this look at the trace
    if (std::optional<WindowImage> picture = read_()) last_ = std::move(picture);
    read_at_ = now;
}

namespace {

// The rank panel drawn over the screen's background, the front end's, which
// its top left pixel shows once the screen has faded in (before that the
// window may still show the level's last frames).
bool rank_panel_shown(const WindowImage& p) {
    return !p.pixels.empty() && near_colour(p.pixels.front(), kSyntheticMenuBackgroundRgb) &&
           drawn_share(rank_panel_part(p)) >= kRankPanelDrawn;
}

// The rank panel's picture in `state`. The panel's icons wait, then fade in
// one after the other: the picture is held until the rank picture shows a
// rank's colour, since the fades count game frames, which a loaded machine
// draws slowly. Where that never comes, the first picture of the panel.
Sighting rank_panel_picture(const RunningProgram& program, const std::string& display, GameStatePair state) {
    const Sighting panel = picture_in_state(program, display, state, rank_panel_shown, 2min);
    if (!panel.shown) return panel;
    const auto faded_in = [](const WindowImage& p) {
        return rank_panel_shown(p) && rank_shown(rank_panel_part(p), 0.01).has_value();
    };
    const Sighting later = picture_in_state(program, display, state, faded_in, 1min);
    return later.shown ? later : panel;
}

// The rank panel's screen in `state`, its picture kept at `path`.
RankPanelSeen see_rank_panel(const RunningProgram& program, const std::string& display, GameStatePair state,
                             const std::filesystem::path& path) {
    const Sighting panel = rank_panel_picture(program, display, state);
    keep(panel.picture, path);
    RankPanelSeen seen;
    seen.shown = panel.shown;
    if (panel.picture) {
        seen.drawn = drawn_share(rank_panel_part(*panel.picture));
        seen.rank = rank_shown(rank_panel_part(*panel.picture), 0.01);
    }
    seen.picture = panel.picture;
    return seen;
}

}  // namespace

LevelWonRoad win_the_first_level(const RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                 const std::filesystem::path& folder) {
    LevelWonRoad road;
    road.from = program.err().size();
    size_t next = sample_count(program);
    const InputGate story_window = window_gate(static_cast<int>(kSyntheticStoryWindow));
    const int32_t target_x = kSyntheticSecondBuilding.x * kUnit, target_z = kSyntheticSecondBuilding.z * kUnit;

    // A held, the stick steering at every sample until the second building
    // falls; the view is read now and then on the way (what lies where the
    // result window will show).
    const KeySymbol a = default_action_key(kActionConfirm);
    const KeySymbol left = default_action_key(kActionMoveLeft), right = default_action_key(kActionMoveRight);
    PictureKeeper view([&] { return grab_window(program.pid(), display); });
    keyboard.press(a);
    int steering = 0;
    const std::optional<GameplaySample> hit = sample_until(program, next, [&](const GameplaySample& s) {
        if (state_of(s) != kPlay || s.buildings_destroyed >= kSyntheticFirstLevelTarget) return true;
        view.maybe_read();
        const int want = s.vehicle_type == 0 ? 0 : steer_towards(s, target_x, target_z);
        if (want != steering) {
            if (steering < 0) keyboard.release(left);
            if (steering > 0) keyboard.release(right);
            if (want < 0) keyboard.press(left);
            if (want > 0) keyboard.press(right);
            steering = want;
        }
        return false;
    }, 6min);
    if (steering < 0) keyboard.release(left);
    if (steering > 0) keyboard.release(right);
    keyboard.release(a);
    if (!hit || hit->buildings_destroyed < kSyntheticFirstLevelTarget) {
        road.trouble = "the vehicle did not wreck the second building";
        return road;
    }
    road.second_hit = true;
    road.after_second_hit = *hit;
    keep(grab_window(program.pid(), display), folder / "play_second_hit.png");

    // The level is over: the result window shows, closes by itself, and the level fades out.
    const std::optional<GameplaySample> over = sample_until(program, next, [](const GameplaySample& s) {
        return state_of(s) != kPlay && state_of(s) != kLevelOver ? true
                                                                 : state_of(s) == kLevelOver &&
                                                                       s.window == static_cast<int>(kSyntheticResultWindow);
    }, 2min);
    road.level_over = over && state_of(*over) == kLevelOver;
    if (!road.level_over) {
        road.trouble = "no result window in the level-over state";
        return road;
    }
    // The window's panel where the game draws it, over the view of the drive
    // (read last before the building fell, so before the level was over).
    const std::optional<WindowImage>& before_complete = view.last();
    keep(before_complete, folder / "level_complete_before.png");
    const Sighting complete = picture_in_state(program, display, kLevelOver, [&](const WindowImage& p) {
        return before_complete && window_shown_over(p, *before_complete, kPlayWindowPanel);
    }, 30s);
    keep(complete.picture, folder / "level_complete.png");
    road.result_window_shown = complete.shown;

    // The result screen: its window, the rank panel beside it.
    road.result_state = state_within(program, kResult, 3min);
    if (!road.result_state) {
        road.trouble = "no result state";
        return road;
    }
    road.result_screen = see_rank_panel(program, display, kResult, folder / "result_screen.png");

    // A takes the cursor's choice, the level select, once the result
    // screen's window is open; an award screen would come first.
    const GatedPress leave = press_when_open(program, keyboard, kActionConfirm, result_window(kResult),
                                             left_state(kResult));
    if (!leave.taken) {
        road.trouble = "A on the result screen: " + leave.trouble;
        return road;
    }
    // The award screen's picture once the game has drawn a second of it, the
    // story scene's once its window is open and drawn so.
    const bool arrived = wait_until(program, [&](const std::string& err) {
        const GameStatePair now = current_state(err);
        if (now == kAward && !road.award_screen) {
            road.award_screen = true;
            samples_pass(program, 4);
            keep(grab_window(program.pid(), display), folder / "award.png");
        }
        if (now == kStoryScene && !road.story_scene && story_window.open(err)) {
            road.story_scene = true;
            samples_pass(program, 2);
            keep(grab_window(program.pid(), display), folder / "story.png");
        }
        return now == kLevelSelect;
    }, 3min);
    road.level_select = arrived;
    if (!arrived) {
        road.trouble = "the level select did not follow the result screen";
        return road;
    }
    const Sighting globe = view_at_rest(program, display, 2min);
    keep(globe.picture, folder / "level_select_won.png");
    road.level_select_shown = globe.shown;
    return road;
}

LevelLostRoad lose_the_short_level(const RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                   const std::filesystem::path& folder) {
    LevelLostRoad road;
    road.from = program.err().size();
    const int level_before = level_in(program);
    const GatedPress moved = move_cursor(program, keyboard, display, kActionMoveRight);
    road.moved_to_short = moved.taken;
    keep(grab_window(program.pid(), display), folder / "level_select_short.png");
    if (!road.moved_to_short) {
        road.trouble = "the cursor did not move on to the short level: " + moved.trouble;
        return road;
    }
    const GatedPress chosen = choose_level(program, keyboard, level_before);
    if (!chosen.taken || !state_within(program, kVehicleSelection, 2min)) {
        road.trouble = "A did not lead to the vehicle selection" + (chosen.taken ? std::string() : ": " + chosen.trouble);
        return road;
    }
    if (level_in(program) != kSyntheticShortLevel) {
        road.trouble = "another level than the short one was chosen";
        return road;
    }
    keep(picture_in_state(program, display, kVehicleSelection, magenta_model, 1min).picture,
         folder / "short_vehicle_selection.png");
    size_t starting = sample_count(program);
    const GatedPress vehicle = press_when_open(program, keyboard, kActionConfirm, vehicle_choice_gate(),
                                               left_state(kVehicleSelection));
    if (!vehicle.taken || !state_within(program, kLevelStart, 2min)) {
        road.trouble = "A did not start the short level" + (vehicle.taken ? std::string() : ": " + vehicle.trouble);
        return road;
    }
    road.short_level_chosen = true;
    // The level's clock may start in the level's start, before play.
    const std::optional<GameplaySample> level_start =
        sample_until(program, starting, [](const GameplaySample& s) { return state_of(s) == kLevelStart; }, 1min);
    if (level_start) road.level_start = *level_start;
    size_t next = sample_count(program);
    const std::optional<GameplaySample> start =
        sample_until(program, next, [](const GameplaySample& s) { return state_of(s) == kPlay; }, 3min);
    road.playing = start.has_value();
    if (!road.playing) {
        road.trouble = "play did not begin on the short level";
        return road;
    }
    road.start = *start;
    keep(picture_in_state(program, display, kPlay, [](const WindowImage& p) { return lit_share(p) > 0.2; }, 1min)
             .picture,
         folder / "short_play.png");

    // Standing still: the timer runs out, the level fails, the time-up window
    // shows. The view is read now and then while it runs (what lies where
    // the window will show).
    PictureKeeper view([&] { return grab_window(program.pid(), display); });
    const std::optional<GameplaySample> failure = sample_until(program, next, [&](const GameplaySample& s) {
        if (s.failed != 0 || (state_of(s) != kPlay && state_of(s) != kLevelOver)) return true;
        view.maybe_read();
        return false;
    }, std::chrono::seconds(kSyntheticShortLevelTime / 10) + 3min);
    road.failed = failure && failure->failed != 0;
    if (!road.failed) {
        road.trouble = "the short level's timer did not run out";
        return road;
    }
    road.at_failure = *failure;
    // The window may show while play is still the state, or after the level is over.
    const std::optional<WindowImage> before_time_up = view.before();
    keep(before_time_up, folder / "time_up_before.png");
    const Sighting time_up = picture_until(program, display, [&](const WindowImage& p) {
        return before_time_up && window_shown_over(p, *before_time_up, kPlayWindowPanel);
    }, 1min, [&] {
        const GameStatePair now = current(program);
        return now == kPlay || now == kLevelOver;
    });
    keep(time_up.picture, folder / "time_up.png");
    road.time_up_shown = time_up.shown;

    // The replay state, and in it, a little later, the retry window; the
    // view is read now and then until its request.
    road.replay = state_within(program, kReplay, 3min);
    if (!road.replay) {
        road.trouble = "no replay state";
        return road;
    }
    const std::string err_at_replay = program.err();
    const size_t replay_at = line_start_of(err_at_replay, "\"state_lo\":64}", road.from);
    const size_t search_from = replay_at == std::string::npos ? road.from : replay_at;
    PictureKeeper replay_view([&] { return grab_window(program.pid(), display); });
    road.retry_window = wait_until(program, [&](const std::string& err) {
        for (const WindowRequest& r : window_requests(err.substr(search_from))) {
            if ((r.demand & 0xFF) == kSyntheticRetryWindow && (r.demand & 0x8000) != 0 && r.state == kReplay) return true;
        }
        replay_view.maybe_read();
        return false;
    }, 3min);
    if (!road.retry_window) {
        road.trouble = "the replay state did not open the retry window";
        return road;
    }
    // The window shows once the trace has it open and the game drew it so,
    // its first option (TRY AGAIN) highlighted in green above the other's
    // light grey.
    const InputGate retry_window = window_gate(static_cast<int>(kSyntheticRetryWindow));
    if (!wait_for_gate(program, retry_window, 1min) || !samples_pass(program, 2)) {
        road.trouble = "the retry window did not open";
        return road;
    }
    const int try_again = window_state(program.err()).cursor;
    // The replay's view from before the window opened; where the window came
    // too soon for one, the view of play before the time-up window (the
    // retry window lies below where that one shows).
    const std::optional<WindowImage> before_retry = replay_view.before() ? replay_view.before() : before_time_up;
    keep(before_retry, folder / "retry_before.png");
    const Sighting retry = picture_in_state(program, display, kReplay, [&](const WindowImage& p) {
        return before_retry && window_shown_over(p, *before_retry, kRetryWindowPanel) &&
               highlight_on(p, kRetryWindowPanel, false);
    }, 2min);
    keep(retry.picture, folder / "retry.png");
    road.retry_shown = retry.shown;
    // The stick down moves the cursor to QUIT (the trace's cursor; what A
    // then leads to tells which choice it took), once the window is open
    // with the cursor on TRY AGAIN.
    const GatedPress down = press_when_open(program, keyboard, kActionMoveDown, window_gate(static_cast<int>(kSyntheticRetryWindow), try_again),
                                            [&](const std::string& since) {
                                                const WindowState shown = window_state(since);
                                                return shown.seen && shown.cursor != try_again;
                                            }, 1min);
    if (!down.taken) {
        road.trouble = "the stick down in the retry window: " + down.trouble;
        return road;
    }
    const int quit_option = window_state(program.err()).cursor;
    samples_pass(program, 2);
    const Sighting quit = picture_in_state(program, display, kReplay, [](const WindowImage& p) {
        return highlight_on(p, kRetryWindowPanel, true);
    }, 1min);
    keep(quit.picture, folder / "retry_quit.png");
    road.quit_highlighted = quit.shown;
    const bool still_replay = current(program) == kReplay;
    // A takes QUIT: back to the level select.
    const GatedPress leave = press_when_open(program, keyboard, kActionConfirm,
                                             window_gate(static_cast<int>(kSyntheticRetryWindow), quit_option),
                                             left_state(kReplay));
    road.keys_answered_during_replay = still_replay && leave.taken;
    road.level_select = leave.taken && state_within(program, kLevelSelect, 3min);
    if (!road.level_select) {
        road.trouble = "QUIT did not lead back to the level select" + (leave.taken ? std::string() : ": " + leave.trouble);
        return road;
    }
    keep(view_at_rest(program, display, 2min).picture, folder / "level_select_lost.png");
    return road;
}

RecordRoad show_the_first_levels_record(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                        const std::filesystem::path& folder) {
    RecordRoad road;
    road.from = program.err().size();
    road.slot_menu_shown = open_slot_menu(program, keyboard, display, folder, "slot_menu.png");
    if (!road.slot_menu_shown) {
        road.trouble = "the slot menu did not show";
        return road;
    }
    const GatedPress slot = press_when_open(program, keyboard, kActionConfirm,
                                            window_gate(static_cast<int>(kSyntheticSlotWindow)), left_state(kMainMenu));
    if (!slot.taken) {
        road.trouble = "A on the slot's row: " + slot.trouble;
        return road;
    }
    road.level_select = state_within(program, kLevelSelect, 5min);
    if (!road.level_select) {
        road.trouble = "the saved slot did not lead to the level select";
        return road;
    }
    const Sighting globe = view_at_rest(program, display, 2min);
    keep(globe.picture, folder / "level_select.png");
    road.level_select_shown = globe.shown;
    // The level select opens on the level played last: the stick moves the cursor to the first level.
    // (The globe's levels lie along the equator: start, intro, first, short.)
    const int at = level_in(program);
    int moves = at == kSyntheticShortLevel ? -1 : at == kSyntheticIntroLevel ? 1 : at == kSyntheticStartLevel ? 2 : 0;
    if (moves == 0 && at != kSyntheticFirstLevel) {
        road.trouble = "the level select opened on level " + std::to_string(at);
        return road;
    }
    for (; moves != 0; moves += moves > 0 ? -1 : 1) {
        const GatedPress moved = move_cursor(program, keyboard, display, moves > 0 ? kActionMoveRight : kActionMoveLeft);
        if (!moved.taken) {
            road.trouble = "the cursor did not move towards the first level: " + moved.trouble;
            return road;
        }
    }
    keep(grab_window(program.pid(), display), folder / "level_select_first.png");
    const GatedPress chosen = choose_level(program, keyboard, at);
    if (!chosen.taken) {
        road.trouble = "A did not leave the level select: " + chosen.trouble;
        return road;
    }
    road.record_state = state_within(program, kRecord, 2min) && level_in(program) == kSyntheticFirstLevel;
    if (!road.record_state) {
        road.trouble = "the first level's choice did not lead to its record's screen";
        return road;
    }
    road.screen = see_rank_panel(program, display, kRecord, folder / "record.png");
    return road;
}

}  // namespace qv::test
