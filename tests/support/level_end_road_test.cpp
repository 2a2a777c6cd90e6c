// What the level end's road reads: the way to steer from a gameplay sample
// towards a point, the retraces of play the samples bound, the rank a
// picture of the rank panel shows, and the windows' panels in its pictures.
#include "tests/support/level_end_road.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level_end.h"

namespace {

using qv::test::GameplaySample;

GameplaySample at(int32_t x, int32_t z, unsigned heading) {
    GameplaySample s;
    s.x = x;
    s.z = z;
    s.vehicle_heading = heading;
    return s;
}

// A heading of 0 faces +z and 1024 faces +x; a point at a larger heading
// (the shorter way) takes the stick left, one at a smaller heading right,
// one within the dead band straight ahead.
TEST(SteerTowards, TurnsTheShorterWayAndHoldsWithinTheDeadBand) {
    struct Case {
        GameplaySample from;
        int32_t x, z;
        int want;
    };
    const Case cases[] = {
        {at(0, 0, 0), 0, 1000, 0},          // straight ahead
        {at(0, 0, 0), 1000, 0, -1},         // +x lies at 1024
        {at(0, 0, 0), -1000, 0, 1},         // -x at 3072: the shorter way is down through 0
        {at(0, 0, 1024), 1000, 30, 0},      // within 60 of the heading
        {at(0, 0, 4090), 0, 1000, 0},       // across the wrap
        {at(0, 0, 3584), 1000, 1000, -1},   // 512 wanted from 3584: 1024 up through the wrap
        {at(16384, 16384, 3584), 25600, 7168, 1},  // straight behind: a half turn either way
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv::test::steer_towards(c.from, c.x, c.z), c.want)
            << c.from.x << "," << c.from.z << " heading " << c.from.vehicle_heading << " to " << c.x << "," << c.z;
    }
}

// The rank whose colour covers most of the picture, when enough of it does.
TEST(RankShown, TheRankOfTheLargestColourOverTheLeast) {
    qv::test::WindowImage picture;
    picture.width = 100;
    picture.height = 10;
    picture.pixels.assign(1000, 0xFF000000);
    EXPECT_FALSE(qv::test::rank_shown(picture).has_value());
    for (int i = 0; i < 30; ++i) picture.pixels[i] = 0xFF000000 | qv::test::kSyntheticRankRgb[3];
    for (int i = 30; i < 40; ++i) picture.pixels[i] = 0xFF000000 | qv::test::kSyntheticRankRgb[1];
    EXPECT_EQ(qv::test::rank_shown(picture), 3u);
    EXPECT_FALSE(qv::test::rank_shown(picture, 0.05).has_value());
}

GameplaySample sample(uint64_t vi, int level, uint32_t state_lo, unsigned paused = 0, unsigned complete = 0) {
    return {.vi = vi, .level = level, .state_lo = state_lo, .paused = paused, .complete = complete};
}

// Play on level 1 from between retraces 100 and 115, paused from between
// 145 and 160 to between 190 and 205, complete between 220 and 235: at most
// 235 - 100 retraces less the 30 the pause surely took, at least 220 - 115
// less the 60 it may have taken. An earlier level's play and a later one's
// end do not count; without play on the level, or without its end, nothing.
TEST(UnpausedPlayRetracesTest, FromPlaysStartToTheLevelsEndThePausesLeftOut) {
    constexpr uint32_t kPlay = 0x4, kLevelStart = 0x2000, kLevelOver = 0x4000000;
    const std::vector<GameplaySample> samples = {
        sample(10, 2, kPlay),         sample(40, 2, kPlay, 0, 1),   sample(100, 1, kLevelStart, 1),
        sample(115, 1, kPlay),        sample(130, 1, kPlay),        sample(145, 1, kPlay),
        sample(160, 1, kPlay, 1),     sample(175, 1, kPlay, 1),     sample(190, 1, kPlay, 1),
        sample(205, 1, kPlay),        sample(220, 1, kPlay),        sample(235, 1, kPlay, 0, 1),
        sample(250, 1, kLevelOver, 0, 1),
    };
    const std::optional<qv::test::RetraceSpan> span = qv::test::unpaused_play_retraces(samples, 1);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->most, 105u);
    EXPECT_EQ(span->least, 45u);
    // A failed level ends too; without the pause, the whole stretch.
    std::vector<GameplaySample> failed(samples.begin() + 2, samples.begin() + 6);
    failed.push_back(sample(160, 1, kPlay));
    failed.back().failed = 1;
    const std::optional<qv::test::RetraceSpan> lost = qv::test::unpaused_play_retraces(failed, 1);
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->most, 60u);
    EXPECT_EQ(lost->least, 30u);
    EXPECT_FALSE(qv::test::unpaused_play_retraces(samples, 3).has_value()) << "no play on the level";
    EXPECT_FALSE(qv::test::unpaused_play_retraces(std::vector<GameplaySample>(samples.begin(), samples.end() - 2), 1))
        << "no end";
}

}  // namespace

namespace level_end_road_test {

using qv::test::PicturePlace;
using qv::test::WindowImage;

// A picture of the runs' size (960 x 720) of the level's checker ground.
WindowImage level_view() {
    WindowImage picture{960, 720, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back((x / 60 + y / 40) % 2 ? 0x00FF00 : 0x0000FF);
    }
    return picture;
}
void fill(WindowImage& picture, int left, int top, int right, int bottom, uint32_t rgb) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) picture.pixels[static_cast<size_t>(y * picture.width + x)] = rgb;
    }
}
// A window drawn as the game draws it over the picture: its lighter frame
// around the place, the place in the window's colour, and a line of text
// (light grey) or of the highlight (green) for each option, at heights of the
// place (fractions).
struct Option {
    double y;
    bool highlighted;
};
void draw_window(WindowImage& picture, const PicturePlace& place, const std::vector<Option>& options) {
    const int left = static_cast<int>(place.left * picture.width), right = static_cast<int>(place.right * picture.width);
    const int top = static_cast<int>(place.top * picture.height),
              bottom = static_cast<int>(place.bottom * picture.height);
    fill(picture, left - 18, top - 12, right + 12, bottom + 12, 0x3173B5);
    fill(picture, left, top, right, bottom, qv::test::kSyntheticWindowRgb);
    for (const Option& option : options) {
        const int y = top + static_cast<int>(option.y * (bottom - top));
        const int middle = (left + right) / 2;
        for (int x = middle - 100; x < middle + 100; x += 4) {
            fill(picture, x, y - 6, x + 2, y + 6, option.highlighted ? 0x00D409 : 0xE7EBF0);
        }
    }
}

// The window of play's panel over the level: where the game draws it, in its
// colour with its text. Not a picture without it (what a wait for it that
// never held leaves), nor a window elsewhere (the briefing's, lower down) or
// a larger one over the place, nor a panel without its text, nor one that
// was there before.
TEST(WindowShownOverTest, ThePanelAtItsPlaceInItsColoursOverTheViewBefore) {
    const WindowImage before = level_view();
    WindowImage shown = before;
    draw_window(shown, qv::test::kPlayWindowPanel, {{0.5, false}});
    EXPECT_TRUE(qv::test::window_shown_over(shown, before, qv::test::kPlayWindowPanel));
    EXPECT_FALSE(qv::test::window_shown_over(before, before, qv::test::kPlayWindowPanel)) << "no window";
    WindowImage briefing = before;
    draw_window(briefing, {0.18, 0.65, 0.83, 0.80}, {{0.3, false}, {0.7, false}});
    EXPECT_FALSE(qv::test::window_shown_over(briefing, before, qv::test::kPlayWindowPanel)) << "another window";
    WindowImage larger = before;
    draw_window(larger, {0.1, 0.2, 0.9, 0.6}, {{0.3, false}});
    EXPECT_FALSE(qv::test::window_shown_over(larger, before, qv::test::kPlayWindowPanel)) << "a larger window";
    WindowImage empty = before;
    draw_window(empty, qv::test::kPlayWindowPanel, {});
    EXPECT_FALSE(qv::test::window_shown_over(empty, before, qv::test::kPlayWindowPanel)) << "no text";
    EXPECT_FALSE(qv::test::window_shown_over(shown, shown, qv::test::kPlayWindowPanel)) << "there before";
}

// The retry window's highlight: on its first option above the other, then
// on the second below it; a window that is not there has none.
TEST(HighlightOnTest, TheGreenOptionAboveOrBelowTheOther) {
    WindowImage first = level_view(), second = level_view();
    draw_window(first, qv::test::kRetryWindowPanel, {{0.3, true}, {0.7, false}});
    draw_window(second, qv::test::kRetryWindowPanel, {{0.3, false}, {0.7, true}});
    EXPECT_TRUE(qv::test::highlight_on(first, qv::test::kRetryWindowPanel, false));
    EXPECT_FALSE(qv::test::highlight_on(first, qv::test::kRetryWindowPanel, true));
    EXPECT_TRUE(qv::test::highlight_on(second, qv::test::kRetryWindowPanel, true));
    EXPECT_FALSE(qv::test::highlight_on(second, qv::test::kRetryWindowPanel, false));
    // The level's green ground is no highlight without the window.
    EXPECT_FALSE(qv::test::highlight_on(level_view(), qv::test::kRetryWindowPanel, true));
    EXPECT_FALSE(qv::test::highlight_on(level_view(), qv::test::kRetryWindowPanel, false));
}

// The pause road finds a window by its colour wherever it is: the box of its
// middle, its texts and the highlight's height.
TEST(WindowPanelTest, TheBoxOfTheWindowsColourWithItsTexts) {
    WindowImage picture = level_view();
    const PicturePlace place{0.16875, 0.42916, 0.5375, 0.57916};
    draw_window(picture, place, {{0.3, true}, {0.7, false}});
    const qv::test::WindowPanel panel = qv::test::window_panel(picture);
    ASSERT_TRUE(panel.found);
    EXPECT_NEAR(panel.left, place.left, 0.002);
    EXPECT_NEAR(panel.right, place.right, 0.002);
    EXPECT_NEAR(panel.top, place.top, 0.002);
    EXPECT_NEAR(panel.bottom, place.bottom, 0.002);
    EXPECT_GT(panel.fill, 0.9);
    EXPECT_GT(panel.text, 0.0);
    EXPECT_LT(panel.highlight_y, panel.text_y);
    EXPECT_FALSE(qv::test::window_panel(level_view()).found);
}

// The keeper's view from before: never the picture read last, which may
// already show what the trace has yet to tell, but the newest one read at
// least an interval before a later look; reads come at most once an
// interval, and a failed read keeps the picture read before it.
TEST(PictureKeeperTest, TheViewBeforeIsOneReadAnIntervalBeforeALaterLook) {
    using namespace std::chrono_literals;
    int reads = 0;
    bool fails = false;
    qv::test::PictureKeeper keeper([&]() -> std::optional<WindowImage> {
        ++reads;
        if (fails) return std::nullopt;
        WindowImage picture;
        picture.width = reads;
        return picture;
    });
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    constexpr auto interval = qv::test::PictureKeeper::kInterval;
    const auto before_width = [&] { return keeper.before() ? keeper.before()->width : 0; };
    EXPECT_FALSE(keeper.before());
    keeper.maybe_read(t0);
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(keeper.before()) << "the only picture read may show the change";
    keeper.maybe_read(t0 + interval - 1ms);
    EXPECT_EQ(reads, 1) << "read again within the interval";
    EXPECT_FALSE(keeper.before());
    keeper.maybe_read(t0 + interval);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(before_width(), 1);
    EXPECT_EQ(keeper.last()->width, 2);
    fails = true;
    keeper.maybe_read(t0 + 2 * interval);
    EXPECT_EQ(before_width(), 2);
    keeper.maybe_read(t0 + 3 * interval);
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(before_width(), 2) << "a failed read keeps the picture before it";
}

// A time line as the result window shows it, in the runs' picture size: a
// glyph of light grey bars per character on the window's colour, each
// character's bars by its code.
WindowImage time_line(const std::string& text) {
    WindowImage picture{960, 720, std::vector<uint32_t>(960 * 720, qv::test::kSyntheticWindowRgb)};
    const PicturePlace& line = qv::test::kResultTimeLine;
    const int left = static_cast<int>(line.left * 960) + 60, top = static_cast<int>(line.top * 720) + 6;
    for (size_t c = 0; c < text.size(); ++c) {
        for (int bar = 0; bar < 5; ++bar) {
            if ((text[c] >> bar & 1) == 0) continue;
            const int x = left + static_cast<int>(c) * 24 + 4 * bar;
            fill(picture, x, top, x + 3, top + 21, 0xE7EBF0);
        }
    }
    return picture;
}

// The record's time line against the result's: the same text, also when
// the rest of the screen differs; not one whose digit differs, nor a line
// without text.
TEST(SameTextAtTest, TheSameLineOfTextAtThePlace) {
    const PicturePlace& line = qv::test::kResultTimeLine;
    const WindowImage shown = time_line("TIME 01:03.0");
    WindowImage elsewhere = shown;
    fill(elsewhere, 0, 0, 960, 200, 0xFFFFFF);  // a lit strip above the line
    EXPECT_TRUE(qv::test::same_text_at(shown, elsewhere, line));
    EXPECT_FALSE(qv::test::same_text_at(shown, time_line("TIME 01:02.0"), line)) << "another digit";
    EXPECT_FALSE(qv::test::same_text_at(shown, time_line("TIME 01:03.1"), line)) << "another tenth";
    EXPECT_FALSE(qv::test::same_text_at(time_line(""), time_line(""), line)) << "no text";
    EXPECT_FALSE(qv::test::same_text_at(shown, WindowImage{}, line)) << "no picture";
}

}  // namespace level_end_road_test
