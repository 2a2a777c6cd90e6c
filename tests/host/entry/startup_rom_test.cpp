// The real program, run end to end on synthetic cartridge images: the
// fixture-digest executable accepts the synthetic image of the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/rom/rom_image.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace qv {
namespace {

using test::ByteOrder;

constexpr char kRomLoaded[] =
    "{\"event\":\"rom_loaded\",\"revision\":\"quarvak-us-rev1\",\"code_bytes\":831136,\"frontend_bytes\":171664}\n";

TEST(StartupRomRunTest, WithoutAnyRomTheProgramExplainsAndExits66) {
    test::TempDir data;
    test::ProgramResult result =
        test::run_program(test::program_path(), {"--no-rom-dialog"}, {{"QUARVAK_DATA_DIR", data.path()}});
    EXPECT_EQ(result.exit_code, 66);
    EXPECT_NE(result.err.find("\nROM: No ROM installed. Select your Quarvak USA Rev 1 ROM with --rom PATH\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(data.entries().empty());
}

// An X display name no server answers on.
std::string unused_display() {
    int number = 4711;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    std::string name = ":";  // appended: GCC 12 takes a concatenation here for an overflow when the file builds alone
    name += std::to_string(number);
    return name;
}

// Without a ROM, "--rom" or a display the chooser cannot be shown: the program
// says so and exits 66, as for a refused ROM, instead of ending as if the user
// had cancelled; the chooser program's toolkit warnings stay off its stderr.
TEST(StartupRomRunTest, WithoutADisplayTheChooserCannotOpenAndTheProgramExits66) {
    const std::string display = unused_display();
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    struct Case {
        const char* name;
        const char* chooser;  // the body of the zenity found first on PATH
        bool display;         // DISPLAY names a display that is not there; else no display is named
        int exit_code;
        std::string line;  // the last line on stderr, empty when nothing follows the settings
        bool chooser_runs;
    };
    const Case cases[] = {
        {"no display named", "exit 1", false, 66,
         "ROM: Cannot open ROM chooser: no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set). Use "
         "--rom PATH to select a ROM manually.",
         false},
        {"a chooser that cannot open the display named",
         "echo \"(zenity:4242): Gtk-WARNING **: 11:18:53.528: cannot open display: $DISPLAY\" >&2; exit 1", true, 66,
         "ROM: ROM chooser: cannot open display: " + display, true},
        {"a cancelled chooser", "exit 1", true, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        test::TempDir bin;
        const std::filesystem::path ran = bin / "ran";
        test::write_test_file(bin / "zenity", "#!/bin/sh\ntouch '" + ran.string() + "'\n" + c.chooser + "\n");
        chmod((bin / "zenity").c_str(), 0700);
        std::map<std::string, std::string> environment = {
            {"QUARVAK_DATA_DIR", data.path()},
            {"PATH", bin.path().string() + ":" + path}};
        std::vector<std::string> unset = {"WAYLAND_DISPLAY"};
        if (c.display) {
            environment["DISPLAY"] = display;
        } else {
            unset.push_back("DISPLAY");
        }
        test::ProgramResult result = test::run_program(test::program_path(), {}, environment, unset);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        const size_t settings = result.err.find("{\"event\":\"effective_settings\"");
        ASSERT_NE(settings, std::string::npos) << result.err;
        const std::string after = result.err.substr(result.err.find('\n', settings) + 1);
        if (c.line.empty()) {
            EXPECT_EQ(after.find("ROM: "), std::string::npos) << result.err;
        } else if (c.display) {
            // SDL's display probes may complain first.
            EXPECT_TRUE(after.ends_with("\n" + c.line + "\n") || after == c.line + "\n") << result.err;
        } else {
            EXPECT_EQ(after, c.line + "\n");  // nothing was started that could complain
        }
        EXPECT_EQ(result.err.find("Gtk-WARNING"), std::string::npos) << result.err;
        EXPECT_EQ(std::filesystem::exists(ran), c.chooser_runs);
        EXPECT_FALSE(std::filesystem::exists(data / "cache"));
    }
}

// The desktop's own zenity on a display that is not there.
TEST(StartupRomRunTest, TheInstalledChooserWithoutItsDisplayEndsTheProgramWith66) {
    if (!std::filesystem::exists("/usr/bin/zenity")) GTEST_SKIP() << "zenity is not installed";
    const std::string display = unused_display();
    test::TempDir data;
    test::ProgramResult result =
        test::run_program(test::program_path(), {},
                          {{"QUARVAK_DATA_DIR", data.path()},
                           {"DISPLAY", display}},
                          {"WAYLAND_DISPLAY"});
    EXPECT_EQ(result.exit_code, 66) << result.err;
    EXPECT_NE(result.err.find("\nROM: ROM chooser: cannot open display: " + display + "\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("Gtk-WARNING"), std::string::npos) << result.err;
}

TEST(StartupRomRunTest, TheFixtureProgramAcceptsEveryFormInstallsAndLaysOutGuestMemory) {
    const std::vector<uint8_t> rom = test::make_synthetic_rom();
    test::TempDir inputs;
    struct Form {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Form forms[] = {
        {"game.z64", rom},
        {"game.v64", test::in_byte_order(rom, ByteOrder::v64)},
        {"game.n64", test::in_byte_order(rom, ByteOrder::n64)},
        {"game.zip",
         test::make_zip({{"readme.txt", {'h', 'i'}}, {"Game.N64", test::in_byte_order(rom, ByteOrder::n64), true}})},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        test::TempDir data;
        test::write_test_file(inputs / form.name, form.bytes);
        test::ProgramResult result =
            test::run_program(test::fixture_program_path(),
                              {"--rom", (inputs / form.name).string(), "--save-settings", "--seconds", "0.01"},
                              {{"QUARVAK_DATA_DIR", data.path()}, {"XDG_DATA_HOME", (data / "user").string()}});
        // Start-up goes on through guest memory and the save images to the end.
        EXPECT_NE(result.err.find(kRomLoaded), std::string::npos) << result.err;
        EXPECT_EQ(result.exit_code, 72) << result.err;
        EXPECT_EQ(test::read_test_file(data / "cache" / "rom.z64"), rom);
        EXPECT_TRUE(std::filesystem::exists(data / "settings.json"));
        EXPECT_EQ(result.err.find("load_bounds"), std::string::npos);
    }
}

TEST(StartupRomRunTest, TheProgramRefusesAnImageWhoseDigestIsNotItsOwn) {
    test::TempDir data;
    test::write_test_file(data / "game.z64", test::make_synthetic_rom());
    test::ProgramResult result = test::run_program(test::program_path(), {"--rom", (data / "game.z64").string()},
                                                   {{"QUARVAK_DATA_DIR", data.path()}});
    EXPECT_EQ(result.exit_code, 66);
    EXPECT_NE(result.err.find("\nROM: Unmodified Quarvak USA Rev 1 ROM required\n"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(data / "cache"));
}

}  // namespace
}  // namespace qv
