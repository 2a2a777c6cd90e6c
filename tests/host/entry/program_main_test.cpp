#include "host/entry/program_main.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/guest/widescreen.h"
#include "host/audio/audio_output.h"
#include "host/entry/command_line_options.h"
#include "host/entry/program_state.h"
#include "tests/support/exact_line.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using test::exact_line;
using test::write_test_file;

// The entry runs in the test's process and publishes its settings to it: each
// test puts back the output level and the wide setting it found, and the
// program's state as a process starts with it.
class ProgramMainTest : public ::testing::Test {
protected:
    ProgramMainTest() { setenv("QUARVAK_DATA_DIR", dir.path().c_str(), 1); }
    ~ProgramMainTest() override {
        unsetenv("QUARVAK_DATA_DIR");
        program_state() = ProgramState{};
        audio_volume = volume_before_;
        audio_mute = mute_before_;
        set_widescreen(wide_before_);
    }

    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "ostrivel");
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        return program_main(static_cast<int>(args.size()), argv.data());
    }

    // What the run printed on stderr and its exit code.
    std::pair<int, std::string> run_capturing_stderr(std::vector<std::string> args) {
        testing::internal::CaptureStderr();
        int code = run(std::move(args));
        return {code, testing::internal::GetCapturedStderr()};
    }

    test::TempDir dir;

private:
    const int32_t volume_before_ = audio_volume.load();
    const bool mute_before_ = audio_mute.load();
    const bool wide_before_ = widescreen();
};

TEST_F(ProgramMainTest, HelpAnywhereIsPrintedBeforeAnythingIsTouched) {
    write_test_file(dir / "settings.json", std::string("not json"));
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--help"}, {"--bogus", "--help"}, {"--rom", "--help"}, {"--data-dir", "--help"}}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(args), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), help_text());
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(ProgramMainTest, OptionErrorsAndUnknownOptionsExitWith64) {
    struct Row {
        std::vector<std::string> args;
        const char* line;
    };
    const Row rows[] = {
        {{"--volume", "150"}, "Options: Volume must be between 0 and 100"},
        {{"--volume", "50x"}, "Options: Invalid integer option"},
        {{"--scale", "1e999"}, "Options: stod argument out of range"},
        {{"--seconds", "-1"}, "Options: Seconds must be finite and nonnegative"},
        {{"--wide", "--data-dir"}, "Options: --data-dir requires a path"},
        {{"--scale"}, "Unknown option: --scale"},
        {{"--mute", "--capture-audio"}, "Unknown option: --capture-audio"},
        {{"--family", "nes"}, "Options: Unknown controller family"},
        {{"bad\x1b[31m"}, "Unknown option: bad?[31m"},
    };
    for (const Row& row : rows) {
        auto [code, output] = run_capturing_stderr(row.args);
        EXPECT_EQ(code, 64) << row.line;
        EXPECT_EQ(output, std::string(row.line) + "\n");
    }
}

TEST_F(ProgramMainTest, AnUnusableSettingsFileIsAnOptionsError) {
    write_test_file(dir / "settings.json", std::string(R"({"schema": 2})"));
    auto [code, output] = run_capturing_stderr({});
    EXPECT_EQ(code, 64);
    EXPECT_EQ(output, "Options: Settings and backup are invalid; restore a valid settings.json\n");
}

const char* const kDefaultSettingsLine =
    R"({"event":"effective_settings","scale":3.00,"wide":true,"fullscreen":false,"refresh":120,"msaa":0,)"
    R"("volume":100,"mute":false,"presentation":"linear","texture":"three_point","family":"auto"})";

const char* const kNoRomLine = "ROM: No ROM installed. Select your Quarvak USA Rev 1 ROM with --rom PATH\n";

TEST_F(ProgramMainTest, ARunPrintsTheEffectiveSettingsThenNeedsARom) {
    auto [code, output] = run_capturing_stderr({"--no-rom-dialog"});
    EXPECT_EQ(code, 66);
    EXPECT_EQ(output, std::string(kDefaultSettingsLine) + "\n" + kNoRomLine);
}

TEST_F(ProgramMainTest, OptionsOverrideTheFileFromTheLastDataDirectory) {
    std::filesystem::create_directories(dir / "first");
    std::filesystem::create_directories(dir / "second");
    write_test_file(dir / "first" / "settings.json", std::string(R"({"volume": 10})"));
    write_test_file(dir / "second" / "settings.json",
                    std::string(R"({"volume": 20, "msaa": 2, "scale": 2, "family": "switch"})"));
    auto [code, output] = run_capturing_stderr({"--data-dir", (dir / "first").string(), "--scale", "4.5", "--data-dir",
                                                (dir / "second").string(), "--wide", "--original-aspect", "--mute",
                                                "--fullscreen", "--no-rom-dialog"});
    EXPECT_EQ(code, 66);
    EXPECT_EQ(output, std::string(R"({"event":"effective_settings","scale":4.50,"wide":false,"fullscreen":true,)"
                                  R"("refresh":120,"msaa":2,"volume":20,"mute":true,"presentation":"linear",)"
                                  R"("texture":"three_point","family":"switch"})") +
                          "\n" + kNoRomLine);
}

TEST_F(ProgramMainTest, AFailedImportIsAnOptionsError) {
    auto [code, output] = run_capturing_stderr({"--import-data", (dir / "old").string()});
    EXPECT_EQ(code, 64);
    EXPECT_EQ(output, "Options: Import source must be an existing data directory\n");
}

TEST_F(ProgramMainTest, AnEmptyDataDirectoryVariableMeansTheExecutableFolder) {
    setenv("QUARVAK_DATA_DIR", "", 1);
    auto [code, output] = run_capturing_stderr({"--seconds", "0", "--no-rom-dialog"});
    EXPECT_EQ(code, 66);
    EXPECT_EQ(output, std::string(kDefaultSettingsLine) + "\n" + kNoRomLine);
}

}  // namespace
}  // namespace qv
