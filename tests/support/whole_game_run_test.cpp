// What a whole-game run reads of the audio capture and of the program's
// traces: the line of a match, the instance's layers, the controller state
// and what a press did.
#include "tests/support/whole_game_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "host/input/logical_action.h"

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

namespace qv::test {

// Names for the failures' messages.
void PrintTo(const WindowRequest& request, std::ostream* out) {
    *out << "{" << request.demand << ", (" << request.state.first << ", " << request.state.second << ")}";
}

}  // namespace qv::test

namespace whole_game_run_test {

using qv::test::GameStatePair;
using qv::test::WindowRequest;

// The retry window's request ends with the replay state's text: a search for
// the request from that text starts inside its line and never sees it; from
// the line's start it does, and also a window line of the state before it.
TEST(LineStartOfTest, ASearchFromTheMatchsLineSeesTheEventTheMatchIsPartOf) {
    const std::string state = "{\"event\":\"guest_state\",\"vi\":26177,\"level\":2,\"state_hi\":0,\"state_lo\":64,"
                              "\"paused\":0}\n";
    const std::string drawn = "{\"event\":\"guest_window\",\"draw\":true,\"demand\":48672,\"pending\":0,\"frame\":39,"
                              "\"state_hi\":0,\"state_lo\":64}\n";
    const std::string retry = "{\"event\":\"guest_window\",\"draw\":false,\"demand\":32775,\"pending\":0,\"frame\":40,"
                              "\"state_hi\":0,\"state_lo\":64}\n";
    const std::string texts = "{\"event\":\"guest_window_texts\",\"window\":7,\"texts\":[\"TRY AGAIN\",\"QUIT\"]}\n";
    const std::vector<WindowRequest> request = {{32775, GameStatePair{0, 64}}};
    for (const std::string& text : {state + retry + texts, state + drawn + retry + texts, retry + texts}) {
        const size_t match = text.find("\"state_lo\":64}");
        const size_t line = qv::test::line_start_of(text, "\"state_lo\":64}");
        ASSERT_NE(line, std::string::npos);
        EXPECT_EQ(text.compare(line, 9, "{\"event\":"), 0) << text;
        EXPECT_LE(line, match);
        EXPECT_EQ(qv::test::window_requests(text.substr(line)), request) << text;
    }
    EXPECT_TRUE(qv::test::window_requests((state + retry).substr((state + retry).find("\"state_lo\":64}"))).empty());
    // From a later start, the line of the first match from there on (also
    // when the start lies inside that line); none, npos.
    const std::string two = retry + retry;
    EXPECT_EQ(qv::test::line_start_of(two, "\"state_lo\":64}", 1), 0u);
    EXPECT_EQ(qv::test::line_start_of(two, "\"state_lo\":64}", retry.size() - 2), retry.size());
    EXPECT_EQ(qv::test::line_start_of(two, "\"state_lo\":65}"), std::string::npos);
}

// The renderer names the instance's layers; the run's layer must be among
// those of every such event, and an event must be there.
TEST(RanWithLayerTest, EveryInstanceListsTheLayer) {
    const std::string layer = "VK_LAYER_KHRONOS_validation";
    const std::string with =
        "{\"event\":\"kiln_instance_layers\",\"layers\":[\"VK_LAYER_MESA_device_select\",\"VK_LAYER_KHRONOS_validation\"]}\n";
    const std::string without = "{\"event\":\"kiln_instance_layers\",\"layers\":[\"VK_LAYER_MESA_device_select\"]}\n";
    const std::string longer =
        "{\"event\":\"kiln_instance_layers\",\"layers\":[\"VK_LAYER_KHRONOS_validation_extra\"]}\n";
    EXPECT_TRUE(qv::test::ran_with_layer("{\"event\":\"progress\"}\n" + with, layer));
    EXPECT_FALSE(qv::test::ran_with_layer(without, layer));
    EXPECT_FALSE(qv::test::ran_with_layer("{\"event\":\"progress\"}\n", layer)) << "no event";
    EXPECT_FALSE(qv::test::ran_with_layer(with + without, layer)) << "a second instance without it";
    EXPECT_FALSE(qv::test::ran_with_layer(longer, layer));
    EXPECT_FALSE(qv::test::ran_with_layer("{\"event\":\"kiln_instance_layers\",\"layers\":[\"VK_LAY\n", layer));
}

std::string input(unsigned buttons, double x, double y) {
    char line[128];
    std::snprintf(line, sizeof line, "{\"event\":\"input\",\"buttons\":%u,\"stick_x\":%.3f,\"stick_y\":%.3f}\n",
                  buttons, x, y);
    return line;
}

// An input event holds an action by its button, or by the stick pushed its way.
TEST(PadHoldsTest, TheButtonOrTheStickPushedTheActionsWay) {
    EXPECT_TRUE(qv::test::pad_holds(input(0x8000, 0, 0), qv::kActionConfirm));
    EXPECT_TRUE(qv::test::pad_holds(input(0x9000, 0, 0), qv::kActionStart));
    EXPECT_FALSE(qv::test::pad_holds(input(0x1000, 0, 0), qv::kActionConfirm));
    EXPECT_TRUE(qv::test::pad_holds(input(0, -1, 0), qv::kActionMoveLeft));
    EXPECT_FALSE(qv::test::pad_holds(input(0, 1, 0), qv::kActionMoveLeft));
    EXPECT_TRUE(qv::test::pad_holds(input(0x8000, 1, 0), qv::kActionMoveRight));
    EXPECT_TRUE(qv::test::pad_holds(input(0, 0, -1), qv::kActionMoveDown));
    EXPECT_FALSE(qv::test::pad_holds(input(0, 0, 1), qv::kActionMoveDown));
    EXPECT_FALSE(qv::test::pad_holds(input(0, 0, 0), qv::kActionMoveUp));
    EXPECT_FALSE(qv::test::pad_holds("{\"event\":\"input\",\"buttons\":", qv::kActionConfirm));
}

}  // namespace whole_game_run_test
