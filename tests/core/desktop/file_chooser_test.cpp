#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "core/desktop/file_chooser.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

std::filesystem::path fake_chooser(const test::TempDir& dir, const std::string& body) {
    std::filesystem::path script = dir / "chooser";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    chmod(script.c_str(), 0700);
    return script;
}

TEST(FileChooserTest, OutcomesOfTheChooserProgram) {
    test::TempDir dir;
    // The arguments arrive as separate words, untouched by any shell.
    FileChooser echoing(fake_chooser(dir, "printf '%s\\n' \"$2\"; exit 0"));
    FileChooserResult chosen = echoing.open("Quarvak USA Rev 1 ROM", "z64,v64,n64,zip");
    ASSERT_EQ(chosen.kind, FileChooserResult::Kind::chosen);
    EXPECT_EQ(chosen.path, "--file-filter=Quarvak USA Rev 1 ROM | *.z64 *.v64 *.n64 *.zip");

    FileChooser with_spaces(fake_chooser(dir, "echo '/roms/my game; $(rm -rf x).z64'"));
    EXPECT_EQ(with_spaces.open("f", "z64").path, "/roms/my game; $(rm -rf x).z64");

    EXPECT_EQ(FileChooser(fake_chooser(dir, "exit 1")).open("f", "z64").kind, FileChooserResult::Kind::cancelled);
    FileChooserResult failed = FileChooser(fake_chooser(dir, "exit 5")).open("f", "z64");
    EXPECT_EQ(failed.kind, FileChooserResult::Kind::error);
    EXPECT_EQ(failed.error, "file chooser failed with status 5");
    EXPECT_EQ(FileChooser(dir / "missing").open("f", "z64").kind, FileChooserResult::Kind::error);
}

// What the chooser program says on stderr stays off the terminal; a program
// that could not open its display is an error in the toolkit's words, though
// zenity then ends with the status of a cancelled dialog.
TEST(FileChooserTest, ToolkitWarningsAndDisplayFailures) {
    using Kind = FileChooserResult::Kind;
    struct Case {
        const char* name;
        const char* body;
        Kind kind;
        std::string answer;  // the path when chosen, the error text otherwise
    };
    const Case cases[] = {
        {"GTK without its display",
         "echo '(zenity:4242): Gtk-WARNING **: 11:18:53.528: cannot open display: :87' >&2; exit 1", Kind::error,
         "cannot open display: :87"},
        {"Qt without its display",
         "echo 'qt.qpa.xcb: could not connect to display :87' >&2; echo 'This application failed to start' >&2; "
         "kill -ABRT $$",
         Kind::error, "could not connect to display :87"},
        {"a cancel with warnings", "echo 'Gtk-Message: GtkDialog mapped without a transient parent.' >&2; exit 1",
         Kind::cancelled, ""},
        {"a choice with warnings", "echo 'Gtk-Message: no transient parent' >&2; echo /roms/game.z64", Kind::chosen,
         "/roms/game.z64"},
        {"a failure quotes the last line", "printf 'first\\nno portal available\\n\\n' >&2; exit 255", Kind::error,
         "file chooser failed with status 255: no portal available"},
        {"an abnormal end", "kill -TERM $$", Kind::error, "file chooser ended abnormally"},
        // Far more than a pipe holds, before the answer: neither side waits for the other.
        {"a flood of warnings", "head -c 300000 /dev/zero | tr '\\0' x >&2; echo /roms/late.z64", Kind::chosen,
         "/roms/late.z64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        testing::internal::CaptureStderr();
        FileChooserResult result = FileChooser(fake_chooser(dir, c.body)).open("f", "z64");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(c.kind == Kind::chosen ? result.path.string() : result.error, c.answer);
    }
}

// A dialog that must show now needs a display named and a program on PATH.
TEST(FileChooserTest, FindingAChooserForTheDisplay) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved[] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"PATH", {}}};
    for (Saved& variable : saved) {
        if (const char* value = std::getenv(variable.name)) variable.value = value;
    }
    test::TempDir bin;
    fake_chooser(bin, "exit 1");
    std::filesystem::rename(bin / "chooser", bin / "kdialog");
    test::TempDir empty;
    struct Case {
        const char* display;
        const char* wayland;
        const test::TempDir* path;
        const char* unavailable;  // empty when kdialog is found
    };
    const Case cases[] = {
        {nullptr, nullptr, &bin, "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"", "", &bin, "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {":87", nullptr, &bin, ""},
        {nullptr, "wayland-1", &bin, ""},
        {":87", nullptr, &empty, "neither zenity nor kdialog is installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " " + (c.wayland ? c.wayland : "(unset)"));
        if (c.display) setenv("DISPLAY", c.display, 1);
        else unsetenv("DISPLAY");
        if (c.wayland) setenv("WAYLAND_DISPLAY", c.wayland, 1);
        else unsetenv("WAYLAND_DISPLAY");
        setenv("PATH", c.path->path().c_str(), 1);
        std::string unavailable;
        std::optional<FileChooser> chooser = FileChooser::find_for_display(unavailable);
        EXPECT_EQ(unavailable, c.unavailable);
        EXPECT_EQ(chooser.has_value(), *c.unavailable == '\0');
        if (chooser) {
            EXPECT_EQ(chooser->arguments(FileChooser::Mode::directory, {})[1], "--getexistingdirectory");
        }
    }
    for (const Saved& variable : saved) {
        if (variable.value) setenv(variable.name, variable.value->c_str(), 1);
        else unsetenv(variable.name);
    }
}

// The argument vectors of the three dialogs, with several filters, for both programs.
TEST(FileChooserTest, ArgumentVectors) {
    const std::vector<FileChooserFilter> filters = {{"KTZ Files", "ktz"}, {"Image Files", "dds,png"}};
    using Mode = FileChooser::Mode;
    using Args = std::vector<std::string>;
    struct Case {
        bool kdialog;
        Mode mode;
        std::vector<FileChooserFilter> filters;
        Args expected;
    };
    const Case cases[] = {
        {false, Mode::open, filters,
         Args{"/usr/bin/zenity", "--file-selection", "--file-filter=KTZ Files | *.ktz",
              "--file-filter=Image Files | *.dds *.png"}},
        {false, Mode::save, filters,
         Args{"/usr/bin/zenity", "--file-selection", "--save", "--confirm-overwrite", "--file-filter=KTZ Files | *.ktz",
              "--file-filter=Image Files | *.dds *.png"}},
        {false, Mode::directory, filters, Args{"/usr/bin/zenity", "--file-selection", "--directory"}},
        {false, Mode::open, {}, Args{"/usr/bin/zenity", "--file-selection"}},
        {true, Mode::open, filters,
         Args{"/usr/bin/kdialog", "--getopenfilename", ".", "KTZ Files (*.ktz)\nImage Files (*.dds *.png)"}},
        {true, Mode::save, filters,
         Args{"/usr/bin/kdialog", "--getsavefilename", ".", "KTZ Files (*.ktz)\nImage Files (*.dds *.png)"}},
        {true, Mode::directory, filters, Args{"/usr/bin/kdialog", "--getexistingdirectory", "."}},
        {true,
         Mode::open,
         {{"ROMs", "z64,zip"}},
         Args{"/usr/bin/kdialog", "--getopenfilename", ".", "ROMs (*.z64 *.zip)"}},
        {true, Mode::open, {}, Args{"/usr/bin/kdialog", "--getopenfilename", "."}},
    };
    for (const Case& c : cases) {
        FileChooser chooser(c.kdialog ? "/usr/bin/kdialog" : "/usr/bin/zenity", c.kdialog);
        EXPECT_EQ(chooser.arguments(c.mode, c.filters), c.expected) << c.expected[1];
    }
}

}  // namespace
}  // namespace qv
