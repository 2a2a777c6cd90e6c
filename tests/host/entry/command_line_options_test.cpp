#include "host/entry/command_line_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/error_of.h"

namespace qv {
namespace {

TEST(NumberOptions, RealsAndIntegersMustBeOneWholeNumber) {
    struct Row {
        const char* text;
        const char* real;
        const char* integer;
    };
    const Row rows[] = {
        {"50", "(no error)", "(no error)"},
        {"  7", "(no error)", "(no error)"},
        {"50x", "Invalid numeric option", "Invalid integer option"},
        {"7 ", "Invalid numeric option", "Invalid integer option"},
        {"2.5", "(no error)", "Invalid integer option"},
        {"", "invalid stod argument", "invalid stoi argument"},
        {"x1", "invalid stod argument", "invalid stoi argument"},
        {"1e999", "stod argument out of range", "Invalid integer option"},
        {"1e-400", "stod argument out of range", "Invalid integer option"},
        {"2147483647", "(no error)", "(no error)"},
        {"-2147483648", "(no error)", "(no error)"},
        {"2147483648", "(no error)", "stoi argument out of range"},
        {"-99999999999999999999", "(no error)", "stoi argument out of range"},
        {"0x1p3", "(no error)", "Invalid integer option"},
        {"inf", "(no error)", "invalid stoi argument"},
        {"nan", "(no error)", "invalid stoi argument"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(test::error_of([&] { parse_real_option(row.text); }), row.real) << '"' << row.text << '"';
        EXPECT_EQ(test::error_of([&] { parse_integer_option(row.text); }), row.integer) << '"' << row.text << '"';
    }
    EXPECT_EQ(parse_real_option("0x1p3"), 8.0);
    EXPECT_EQ(parse_integer_option(" -12"), -12);
}

TEST(OptionPasses, HelpIsFoundAnywhereEvenAsAValue) {
    EXPECT_TRUE(help_requested({"--rom", "--help"}));
    EXPECT_TRUE(help_requested({"--bogus", "--help"}));
    EXPECT_FALSE(help_requested({"--help=1", "-help", "--HELP"}));
}

TEST(OptionPasses, DirectoryPassTakesTheLastPathsAndNeedsValues) {
    StartupOptions options;
    // "--rom" is passed over alone: its value is examined like any argument.
    apply_directory_options({"--data-dir", "a", "--import-data", "old", "--rom", "--data-dir", "b"}, options);
    EXPECT_EQ(options.data_directory, "b");
    EXPECT_EQ(options.import_source, "old");
    StartupOptions taken;
    apply_directory_options({"--data-dir", "--import-data", "x"}, taken);
    EXPECT_EQ(taken.data_directory, "--import-data");
    EXPECT_TRUE(taken.import_source.empty());
    for (const char* option : {"--data-dir", "--import-data"}) {
        StartupOptions fresh;
        try {
            apply_directory_options({"--wide", option}, fresh);
            ADD_FAILURE() << option;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), std::string(option) + " requires a path");
        }
    }
}

TEST(OptionPasses, EveryOptionSetsItsFieldAndTheLastOneWins) {
    Settings settings;
    StartupOptions options;
    std::vector<std::string> args = {"--seconds",
                                     "2.5",
                                     "--rom",
                                     "r.z64",
                                     "--no-rom-dialog",
                                     "--import-data",
                                     "--wide",
                                     "--data-dir",
                                     "d",
                                     "--scale",
                                     "4",
                                     "--mute",
                                     "--wide",
                                     "--fullscreen",
                                     "--refresh",
                                     "60",
                                     "--msaa",
                                     "4",
                                     "--volume",
                                     "30",
                                     "--presentation",
                                     "pixel",
                                     "--texture",
                                     "linear",
                                     "--family",
                                     "xbox",
                                     "--save-settings",
                                     "--capture-audio",
                                     "out.wav",
                                     "--no-mute",
                                     "--original-aspect",
                                     "--windowed"};
    EXPECT_EQ(apply_options(args, settings, options), std::nullopt);
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_EQ(options.rom_path, "r.z64");
    EXPECT_FALSE(options.allow_rom_dialog);
    EXPECT_EQ(options.data_directory, "d");
    EXPECT_TRUE(options.save_settings);
    EXPECT_EQ(options.capture_path, "out.wav");
    EXPECT_EQ(settings.scale, 4.0);
    EXPECT_FALSE(settings.mute);
    EXPECT_FALSE(settings.wide);
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_EQ(settings.refresh, 60);
    EXPECT_EQ(settings.msaa, 4);
    EXPECT_EQ(settings.volume, 30);
    EXPECT_EQ(settings.presentation, "pixel");
    EXPECT_EQ(settings.texture, "linear");
    EXPECT_EQ(settings.family, "xbox");
}

TEST(OptionPasses, UnknownArgumentsAndValuelessOptionsAtTheEndAreReturned) {
    struct Row {
        std::vector<std::string> args;
        std::optional<std::string> unknown;
    };
    const Row rows[] = {
        {{"--scale"}, "--scale"},
        {{"--mute", "--capture-audio"}, "--capture-audio"},
        {{"--volume", "50", "--Wide"}, "--Wide"},
        {{"extra"}, "extra"},
        {{"--rom", "--wide"}, std::nullopt},  // "--wide" is the path
    };
    for (const Row& row : rows) {
        Settings settings;
        StartupOptions options;
        EXPECT_EQ(apply_options(row.args, settings, options), row.unknown);
    }
    Settings settings;
    StartupOptions options;
    EXPECT_THROW(apply_options({"--volume", "50x"}, settings, options), std::invalid_argument);
}

TEST(OptionPasses, ValidationChecksTheTimeLimitThenTheSettings) {
    Settings settings;
    StartupOptions options;
    for (double seconds : {-1.0, double(INFINITY), double(NAN)}) {
        options.seconds = seconds;
        try {
            validate_options(options, settings);
            ADD_FAILURE() << seconds;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Seconds must be finite and nonnegative");
        }
    }
    options.seconds = 0;
    settings.volume = 150;
    EXPECT_THROW(validate_options(options, settings), std::invalid_argument);
}

TEST(HelpText, IsNineLinesStartingWithTheTitle) {
    const std::string& text = help_text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    EXPECT_EQ(text.rfind("Ostrivel v0.84 \xE2\x80\x94 Quarvak native beta\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 29), "Alt+Enter: toggle fullscreen\n");
}

}  // namespace
}  // namespace qv
