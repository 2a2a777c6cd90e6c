// The ends of a level as a player reaches them through the X server, on the
// synthetic image (tests/support/synthetic_level_end.h): the first level
// won, its second building driven down after the first, through the result
// window, the result screen and its rank panel back to the level select; the
// short level beside it (tests/support/synthetic_level_select.h) lost, its
// timer run out, through the time-up window and the replay state's retry
// window, whose QUIT leads back to the level select; and, after a restart,
// the first level's record shown again from the saved file. What the program
// reports comes from its traces (QV_TRACE_GAMEPLAY, QV_TRACE_GUEST_WINDOWS,
// QV_TRACE_INPUT); the window's pictures of every screen are kept as PNGs.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/driving_road.h"
#include "tests/support/whole_game_run.h"
#include "tests/support/x_window.h"

namespace qv::test {

class RunningProgram;
class XKeyboard;

// The way the stick turns the vehicle of the sample towards the point (world
// units): -1 left, 1 right, 0 ahead (within 60 of 4096 of a turn). A heading
// of 0 faces +z, 1024 faces +x; the stick pushed left turns the vehicle
// towards larger headings, the shorter way round.
int steer_towards(const GameplaySample& at, int32_t x, int32_t z);

// The rank (0 to 4, kSyntheticRankRgb's index) whose picture's colour covers
// the largest share of the picture, at least `least`; nothing when none does.
std::optional<unsigned> rank_shown(const WindowImage& picture, double least = 0.001);

// The rank panel's part of a result picture: left of the result window, above
// the ticker (x in [0, 0.5), y in [0.35, 0.75) of the picture).
WindowImage rank_panel_part(const WindowImage& picture);

// The share of the picture's pixels that differ from its top left one (the
// background).
double drawn_share(const WindowImage& picture);

// The least share of the rank panel's part (rank_panel_part) drawn over the
// front end's background when the panel shows: its rank picture, and beside
// it the next rank's smaller one with that rank's time, cover about a quarter
// of the part (0.24 on the result screen and on the record's screen of the
// runs); the same part of a front-end screen without the panel, under a
// window (the story step's scene), 0.045.
inline constexpr double kRankPanelDrawn = 0.15;

// Where the game draws the middle of the image's windows of play (x 60, y 60,
// 200 x 30 of the 320 x 240 screen: "LEVEL COMPLETE", "TIME UP") and of its
// retry window (x 80, y 92, 160 x 56), inside their lighter frames, as the
// runs' pictures show them.
inline constexpr PicturePlace kPlayWindowPanel{66.0 / 320, 63.0 / 240, 256.0 / 320, 88.0 / 240};
inline constexpr PicturePlace kRetryWindowPanel{85.0 / 320, 98.0 / 240, 237.0 / 320, 144.0 / 240};

// Where the result screen's window (x 160, y 70, 150 x 130 of the 320 x 240
// screen, on the result screen and on the record's) shows its time line: its
// second option, 24 below the window's top, a row of 12.
inline constexpr PicturePlace kResultTimeLine{160.0 / 320, 94.0 / 240, 310.0 / 320, 106.0 / 240};

// Whether the two pictures show the same text at the place: of the pixels
// lit as a text is (every channel at least 0x80) in either picture, at most
// one in a hundred lit in only one of them (a glyph that differs is some
// tens in a line). False when neither shows any.
bool same_text_at(const WindowImage& a, const WindowImage& b, const PicturePlace& place);

// A window's panel shown at its place in its colours: the window's colour
// (kSyntheticWindowRgb) over at least 80% of the place (the rest its texts
// and their blend) and under a third of the strips beyond its edges (where
// its frame lies, so no larger window passes), its texts' light grey on it;
// over a view that had under a tenth of that colour there (`before`, a
// picture from before the window opened).
bool window_shown_over(const WindowImage& picture, const WindowImage& before, const PicturePlace& place);

// The window's panel at its place with the highlight's green on its second
// option, below the other option's light grey (or, `second` false, on the
// first, above it).
bool highlight_on(const WindowImage& picture, const PicturePlace& place, bool second);

// The screen's retraces from the start of play on a level to its end,
// the pauses left out, as the gameplay samples bound them (a sample tells
// the retrace it was printed at, every 15 retraces at most often): play began
// after the last sample before the level's first one in play (0, 0x4) and
// by that one; the level ended (complete or failed) after the last sample
// before the first that tells it and by that one; each pause lasted at least
// from its first paused sample to its last, at most from the sample before
// it to the one after. Nothing when the samples show no play on the level or
// no end of it after that.
struct RetraceSpan {
    uint64_t least = 0, most = 0;
};
std::optional<RetraceSpan> unpaused_play_retraces(const std::vector<GameplaySample>& samples, int level);

// Pictures read now and then while a road waits on the trace for something
// that will change the picture (a window opening): call maybe_read after each
// look at the trace that has not yet shown it. The trace comes through a pipe
// and the picture straight from the window, so the picture read last may
// already show what the trace has yet to tell; before() is the newest picture
// read at least kInterval before such a look, so one from before the change.
class PictureKeeper {
public:
    static constexpr std::chrono::seconds kInterval{2};
    using Reader = std::function<std::optional<WindowImage>()>;
    explicit PictureKeeper(Reader read) : read_(std::move(read)) {}
    void maybe_read(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    const std::optional<WindowImage>& before() const { return before_; }
    const std::optional<WindowImage>& last() const { return last_; }

private:
    Reader read_;
    std::optional<WindowImage> last_, before_;
    std::optional<std::chrono::steady_clock::time_point> read_at_;
};

// A screen with the rank panel beside the result window, as its picture showed it.
struct RankPanelSeen {
    bool shown = false;           // the rank panel drawn over the front end's background
    double drawn = 0.0;           // the share of the panel's part drawn over the background
    std::optional<unsigned> rank;  // the rank whose colour the panel's part shows most
    std::optional<WindowImage> picture;  // the screen as it was read for that
};

struct LevelWonRoad {
    size_t from = 0;                   // where in the program's stderr the road began
    bool second_hit = false;           // the second building destroyed in play
    GameplaySample after_second_hit;   // the first sample with both destroyed
    bool level_over = false;           // (0, 0x4000000) with the result window up
    bool result_window_shown = false;  // its panel in its colours where the game draws it, over the level's view
    bool result_state = false;         // (0, 0x8000000)
    RankPanelSeen result_screen;       // the result screen (0, 0x8000000) and its rank panel
    bool award_screen = false;         // the award screen (0, 0x40000000) came between the result and the level select
    bool story_scene = false;          // the story step's scene (0x8000, 0) with its window came between them
    bool level_select = false;         // back at the level select (0, 0x4000)
    bool level_select_shown = false;   // its globe
    std::string trouble;               // why the road stopped short, when it did
};

// From play on the first level with its first building down (what
// drive_to_the_building leaves, every key up): A held and the stick steering
// from the trace's position and heading drive the vehicle into the second
// building; the level's end is followed to the result screen, where A takes
// its cursor's choice (LEVEL SELECT) back to the level select, through the
// award screen and the story step's scene when they come. Pictures in
// `folder`: "play_second_hit.png", "level_complete_before.png" (the view the
// result window is checked over), "level_complete.png", "result_screen.png",
// "award.png" and "story.png" (when they show), "level_select_won.png".
LevelWonRoad win_the_first_level(const RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                 const std::filesystem::path& folder);

struct LevelLostRoad {
    size_t from = 0;
    bool moved_to_short = false;       // the stick pushed right: the cursor on the short level
    bool short_level_chosen = false;   // A: the vehicle selection, A: the level starts
    bool playing = false;              // play (0, 4) on the short level
    GameplaySample level_start;        // the level's first sample, in its start (0, 0x2000)
    GameplaySample start;              // its first sample in play
    bool failed = false;               // the timer ran out: failed, (0, 0x4000000)
    GameplaySample at_failure;         // the first sample failed
    bool time_up_shown = false;        // the time-up window's panel, as the result window's, over the level's view
    bool replay = false;               // (0, 0x40)
    bool retry_window = false;         // the retry window requested in the replay state
    bool retry_shown = false;          // its panel over the replay's view, TRY AGAIN highlighted
    bool quit_highlighted = false;     // then the highlight on QUIT, below TRY AGAIN, before A takes it
    bool keys_answered_during_replay = false;  // the stick and A were taken while the replay state was current
    bool level_select = false;         // QUIT led back to the level select (0, 0x4000)
    std::string trouble;
};

// From the level select with the cursor on the first level: the stick pushed
// right moves it on to the short level, A chooses it, A chooses vehicle type 1,
// the level starts and play begins; the driver stands still until the timer
// runs out, the time-up window shows, the replay state's retry window opens,
// the stick moves its cursor down to QUIT and A takes it. Pictures in
// `folder`: "level_select_short.png", "short_vehicle_selection.png",
// "short_play.png", "time_up_before.png" and "retry_before.png" (the views
// the windows are checked over), "time_up.png", "retry.png",
// "retry_quit.png", "level_select_lost.png".
LevelLostRoad lose_the_short_level(const RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                   const std::filesystem::path& folder);

struct RecordRoad {
    size_t from = 0;
    bool slot_menu_shown = false;        // window 10 with the slot's row
    bool level_select = false;           // the slot loaded and the level select opened
    bool level_select_shown = false;
    bool record_state = false;           // the first level chosen: (0, 0x80), its record's screen
    RankPanelSeen screen;                // the record's screen and its rank panel
    std::string trouble;
};

// After a restart, from the main menu with the port's menu showing: the slot
// menu opened (its row of the saved slot), A on that row loads the slot,
// the level select opens on the level last played; the stick moves the cursor
// back to the first level, whose result makes A lead to its record's screen
// (0, 0x80) with the rank panel and the time line. Pictures in `folder`:
// "slot_menu.png", "level_select.png", "level_select_first.png", "record.png".
RecordRoad show_the_first_levels_record(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                        const std::filesystem::path& folder);

}  // namespace qv::test
