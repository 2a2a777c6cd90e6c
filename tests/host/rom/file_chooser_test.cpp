#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "host/rom/file_chooser.h"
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

TEST(FileChooserTest, KdialogArguments) {
    FileChooser kdialog("/usr/bin/kdialog", true);
    EXPECT_EQ(kdialog.arguments("ROMs", "z64,zip"),
              (std::vector<std::string>{"/usr/bin/kdialog", "--getopenfilename", ".", "ROMs (*.z64 *.zip)"}));
}

}  // namespace
}  // namespace qv
