#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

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
        {true, Mode::open, {{"ROMs", "z64,zip"}}, Args{"/usr/bin/kdialog", "--getopenfilename", ".", "ROMs (*.z64 *.zip)"}},
        {true, Mode::open, {}, Args{"/usr/bin/kdialog", "--getopenfilename", "."}},
    };
    for (const Case& c : cases) {
        FileChooser chooser(c.kdialog ? "/usr/bin/kdialog" : "/usr/bin/zenity", c.kdialog);
        EXPECT_EQ(chooser.arguments(c.mode, c.filters), c.expected) << c.expected[1];
    }
}

}  // namespace
}  // namespace qv
