// When a whole-game run may press into one of the game's windows, and what
// the trace then tells of the press, on trace lines as the program prints
// them (recorded from a run's pause: the window opening, open, its cursor
// moved by the stick).
#include "tests/support/input_gate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/input/logical_action.h"

namespace qv::test {

// Names for the failures' messages.
void PrintTo(GatedVerdict verdict, std::ostream* out) {
    constexpr const char* kNames[] = {"taken", "unseen", "shut", "ignored", "closed", "pending"};
    *out << kNames[static_cast<int>(verdict)];
}

namespace {

const std::string kOpening = "{\"event\":\"guest_window_state\",\"window\":0,\"state\":\"opening\",\"cursor\":0,\"vi\":4018}\n";
const std::string kOpen = "{\"event\":\"guest_window_state\",\"window\":0,\"state\":\"open\",\"cursor\":0,\"vi\":4059}\n";
const std::string kMoved = "{\"event\":\"guest_window_state\",\"window\":0,\"state\":\"open\",\"cursor\":1,\"vi\":4094}\n";
const std::string kClosing = "{\"event\":\"guest_window_state\",\"window\":0,\"state\":\"closing\",\"cursor\":0,\"vi\":4498}\n";
const std::string kClosed = "{\"event\":\"guest_window_state\",\"window\":-1,\"state\":\"closed\",\"cursor\":-1,\"vi\":2085}\n";
const std::string kRetryOpen = "{\"event\":\"guest_window_state\",\"window\":7,\"state\":\"open\",\"cursor\":33,\"vi\":9423}\n";
const std::string kSample =
    "{\"event\":\"guest_state\",\"vi\":4089,\"level\":1,\"state_hi\":0,\"state_lo\":4,\"paused\":1,\"failed\":0,"
    "\"complete\":0,\"window\":0,\"x\":8513,\"y\":0,\"z\":24255,\"money\":1000,\"buildings_destroyed\":1,"
    "\"rdus_found\":0,\"camera_yaw\":135.000,\"vehicle_heading\":3584,\"vehicle_type\":1}\n";
const std::string kDown = "{\"event\":\"input\",\"buttons\":0,\"stick_x\":0.000,\"stick_y\":-1.000}\n";
const std::string kUp = "{\"event\":\"input\",\"buttons\":0,\"stick_x\":0.000,\"stick_y\":0.000}\n";
const std::string kOtherButton = "{\"event\":\"input\",\"buttons\":32768,\"stick_x\":0.000,\"stick_y\":0.000}\n";

// The window's last state decides: open, and with the cursor asked for.
TEST(WindowGateTest, AWindowTakesInputOnlyWhileItIsOpen) {
    const InputGate pause = window_gate(0), on_resume = window_gate(0, 0), on_options = window_gate(0, 1);
    struct Case {
        std::string trace;
        bool pause, on_resume, on_options;
    };
    const Case cases[] = {
        {"", false, false, false},
        {kOpening, false, false, false},
        {kOpening + kOpen, true, true, false},
        {kOpen + kMoved, true, false, true},
        {kOpen + kClosing, false, false, false},
        {kOpen + kClosing + kClosed, false, false, false},
        {kOpen + kRetryOpen, false, false, false},
        {kOpen + kSample + kDown, true, true, false},  // other events leave it as it was
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pause.open(c.trace), c.pause) << c.trace;
        EXPECT_EQ(on_resume.open(c.trace), c.on_resume) << c.trace;
        EXPECT_EQ(on_options.open(c.trace), c.on_options) << c.trace;
    }
    const WindowState shown = window_state(kOpen + kMoved + kSample);
    EXPECT_TRUE(shown.seen);
    EXPECT_EQ(shown.window, 0);
    EXPECT_EQ(shown.state, "open");
    EXPECT_EQ(shown.cursor, 1);
    EXPECT_FALSE(window_state("{\"event\":\"guest_window_state\",\"window\":0,\"sta").seen) << "cut short";
}

// The stick down in the pause window: the cursor's move takes it. Pressed
// while the window was still opening it is shut, whatever follows; had with
// the window open and not acted on over the game's answer it is ignored (a
// failure, never pressed again); the window closing by itself first makes it
// closed; the program never having it leaves it to be pressed again.
TEST(GatedVerdictTest, APressCountsOnlyWhereTheWindowWasOpenWhenTheProgramHadIt) {
    const InputGate gate = window_gate(0, 0);
    const auto moved = [](const std::string& since) {
        const WindowState shown = window_state(since);
        return shown.seen && shown.cursor == 1;
    };
    const std::string four = kSample + kSample + kSample + kSample;
    struct Case {
        const char* what;
        std::string before, since;  // the trace up to the press, and from it on
        std::string up_after;       // the key goes up after this part of `since`; none: still down
        GatedVerdict verdict;
    };
    const Case cases[] = {
        {"taken", kOpening + kOpen, kDown + kSample + kMoved + kUp, "", GatedVerdict::taken},
        {"taken after the key went up", kOpen, kDown + kSample + kSample + kUp + kSample + kMoved, kDown + kSample + kSample,
         GatedVerdict::taken},
        {"pressed while the window opens", kOpening, kDown + kOpen + kSample + kSample + kUp + four,
         kDown + kOpen + kSample + kSample, GatedVerdict::shut},
        {"pressed as the window closes", kOpen + kClosing, kDown + kSample, "", GatedVerdict::shut},
        {"had while open, not acted on", kOpening + kOpen, kDown + kSample + kSample + kUp + four,
         kDown + kSample + kSample, GatedVerdict::ignored},
        {"had while open, the window closing by itself", kOpen, kDown + kSample + kSample + kUp + kClosing + four,
         kDown + kSample + kSample, GatedVerdict::closed},
        {"the game's answer not over", kOpen, kDown + kSample + kSample + kUp + kSample + kSample + kSample,
         kDown + kSample + kSample, GatedVerdict::pending},
        {"still down", kOpen, kDown + kSample + kSample + four, "", GatedVerdict::pending},
        {"the program never had it", kOpen, kSample + kSample + four, "", GatedVerdict::unseen},
        {"another button", kOpen, kOtherButton + kSample + kUp + four, kOtherButton + kSample, GatedVerdict::unseen},
    };
    for (const Case& c : cases) {
        const std::string err = c.before + c.since;
        const size_t up = c.up_after.empty() ? std::string::npos : c.before.size() + c.up_after.size();
        EXPECT_EQ(gated_verdict(err, c.before.size(), up, kActionMoveDown, gate, moved), c.verdict) << c.what;
    }
}

}  // namespace
}  // namespace qv::test
