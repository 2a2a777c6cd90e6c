// What a whole-game run reads of the audio capture.
#include "tests/support/whole_game_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::test {
namespace {

// Appends `seconds` of a sine of `hz` at `amplitude` (0 for silence).
void append(Capture& capture, double seconds, double hz, double amplitude) {
    const size_t count = static_cast<size_t>(seconds * capture.rate);
    for (size_t i = 0; i < count; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / capture.rate;
        capture.left.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(phase))));
    }
}

// The game's sounds are short and the capture has gaps where buffers came
// late: the tone is measured on the loudest sound in whole periods, whatever
// lies a moment before or after it and wherever it is cut.
TEST(ToneOfTest, TheLoudestSoundsFrequencyIgnoresGapsAndOtherSounds) {
    struct Case {
        const char* name;
        double gap;        // silence between the loudest sound and the next
        double other_hz;   // the next, quieter sound
    };
    for (const Case& c : {Case{"a gap, then the same tone", 0.04, 689.0}, Case{"a gap, then a low note", 0.03, 77.0}}) {
        SCOPED_TRACE(c.name);
        Capture capture{22050, {}};
        append(capture, 0.5, 0.0, 0.0);
        append(capture, 0.08, 689.0, 9000.0);
        append(capture, c.gap, 0.0, 0.0);
        append(capture, 0.3, c.other_hz, 4000.0);
        append(capture, 0.5, 0.0, 0.0);
        const Tone tone = tone_of(capture);
        EXPECT_EQ(tone.peak, 9000);
        EXPECT_NEAR(tone.hz, 689.0, 689.0 * 0.01);
    }
    // A tone cut every 300 samples by a gap of 40 late samples.
    Capture cut{22050, {}};
    append(cut, 0.2, 689.0, 9000.0);
    for (size_t i = 0; i < cut.left.size(); i += 300) {
        for (size_t k = i; k < std::min(cut.left.size(), i + 40); ++k) cut.left[k] = 0;
    }
    EXPECT_NEAR(tone_of(cut).hz, 689.0, 689.0 * 0.01);
    // Silence has no tone.
    Capture silent{22050, std::vector<int16_t>(22050, 0)};
    EXPECT_EQ(tone_of(silent).peak, 0);
    EXPECT_EQ(tone_of(silent).hz, 0.0);
}

}  // namespace
}  // namespace qv::test
