#include "renderer/tools/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using qv::FileChooser;
using qv::FileChooserResult;

// A scripted back-end: answers each dialog with the next result and notes
// what it was asked and whether the open flag was set meanwhile.
struct ScriptedBackend {
    std::vector<FileChooserResult> answers;
    std::vector<FileChooser::Mode> modes;
    std::vector<std::vector<qv::FileChooserFilter>> filters;
    std::vector<bool> openDuringCall;

    FileDialog::Backend backend() {
        return [this](FileChooser::Mode mode, const std::vector<qv::FileChooserFilter>& given) {
            modes.push_back(mode);
            filters.push_back(given);
            openDuringCall.push_back(FileDialog::isOpen.load());
            FileChooserResult answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

class FileDialogTest : public ::testing::Test {
protected:
    void TearDown() override {
        FileDialog::setBackend({});
        if (savedPath) setenv("PATH", savedPath->c_str(), 1);
    }
    void usePath(const std::filesystem::path& folder) {
        if (const char* path = std::getenv("PATH")) savedPath = path;
        setenv("PATH", folder.c_str(), 1);
    }

    std::optional<std::string> savedPath;
};

TEST_F(FileDialogTest, EachDialogSetsAndClearsTheOpenFlag) {
    ScriptedBackend script;
    script.answers = {{FileChooserResult::Kind::chosen, "/packs/a.ktz", {}},
                      {FileChooserResult::Kind::cancelled, {}, {}},
                      {FileChooserResult::Kind::chosen, "/dumps", {}},
                      {FileChooserResult::Kind::error, {}, "chooser failed with status 5"}};
    FileDialog::setBackend(script.backend());
    EXPECT_EQ(FileDialog::getOpenFilename({FileFilter("KTZ Files", "ktz"), FileFilter("Image Files", "dds,png")}),
              "/packs/a.ktz");
    EXPECT_FALSE(FileDialog::isOpen.load());
    EXPECT_EQ(FileDialog::getSaveFilename({}), "");
    EXPECT_FALSE(FileDialog::isOpen.load());
    EXPECT_EQ(FileDialog::getDirectoryPath(), "/dumps");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileDialog::getOpenFilename({}), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File dialog failed: chooser failed with status 5\n");
    EXPECT_FALSE(FileDialog::isOpen.load());

    EXPECT_EQ(script.openDuringCall, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(script.modes, (std::vector<FileChooser::Mode>{FileChooser::Mode::open, FileChooser::Mode::save,
                                                            FileChooser::Mode::directory, FileChooser::Mode::open}));
    ASSERT_EQ(script.filters[0].size(), 2u);
    EXPECT_EQ(script.filters[0][1].name, "Image Files");
    EXPECT_EQ(script.filters[0][1].extensions, "dds,png");
    EXPECT_TRUE(script.filters[1].empty());
    EXPECT_TRUE(script.filters[2].empty());
}

TEST_F(FileDialogTest, TheDesktopChooserGetsItsArgumentsWithoutAShell) {
    qv::test::TempDir dir;
    // A stand-in for zenity that answers with its last argument.
    const std::filesystem::path zenity = dir / "zenity";
    std::ofstream(zenity) << "#!/bin/sh\nfor a; do last=$a; done\nprintf '%s\\n' \"$last\"\n";
    chmod(zenity.c_str(), 0700);
    usePath(dir.path());
    EXPECT_EQ(FileDialog::getOpenFilename({FileFilter("Odd; $(names)", "a,b")}), "--file-filter=Odd; $(names) | *.a *.b");
    EXPECT_EQ(FileDialog::getDirectoryPath(), "--directory");
    EXPECT_FALSE(FileDialog::isOpen.load());
}

TEST_F(FileDialogTest, NoChooserOnTheDesktopIsAClearError) {
    qv::test::TempDir empty;
    usePath(empty.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileDialog::getSaveFilename({FileFilter("Text", "txt")}), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "File dialog failed: no file chooser found (install zenity or kdialog)\n");
    EXPECT_FALSE(FileDialog::isOpen.load());
}

}  // namespace
}  // namespace Kiln
