#include "renderer/tools/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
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
        for (const auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    // Sets the variable (removes it for nullptr) until the test ends.
    void setVariable(const char* name, const char* value) {
        if (!saved.contains(name)) {
            const char* old = std::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A desktop with a display named (the stand-in choosers never open it) and only the folder on PATH.
    void useDesktop(const std::filesystem::path& folder) {
        setVariable("DISPLAY", ":87");
        setVariable("WAYLAND_DISPLAY", nullptr);
        setVariable("PATH", folder.c_str());
    }

    std::map<std::string, std::optional<std::string>> saved;
};

// A stand-in for zenity that answers with its last argument.
void writeEchoingZenity(const qv::test::TempDir& dir) {
    const std::filesystem::path zenity = dir / "zenity";
    std::ofstream(zenity) << "#!/bin/sh\nfor a; do last=$a; done\nprintf '%s\\n' \"$last\"\n";
    chmod(zenity.c_str(), 0700);
}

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
    writeEchoingZenity(dir);
    useDesktop(dir.path());
    EXPECT_EQ(FileDialog::getOpenFilename({FileFilter("Odd; $(names)", "a,b")}), "--file-filter=Odd; $(names) | *.a *.b");
    EXPECT_EQ(FileDialog::getDirectoryPath(), "--directory");
    EXPECT_FALSE(FileDialog::isOpen.load());
}

// Where no chooser can be shown the log gives the reason, the ROM chooser's
// own: no display named (checked first: a chooser on PATH is never started),
// or a display but neither program installed.
TEST_F(FileDialogTest, WhereNoChooserCanBeShownTheLogGivesTheReason) {
    qv::test::TempDir withZenity;
    writeEchoingZenity(withZenity);
    qv::test::TempDir empty;
    const char* noDisplay =
        "File dialog failed: no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
    const char* noProgram = "File dialog failed: neither zenity nor kdialog is installed\n";
    struct Case {
        const char* display;
        const char* wayland;
        const qv::test::TempDir* path;
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, nullptr, &withZenity, noDisplay},
        {"", "", &withZenity, noDisplay},
        {":87", nullptr, &empty, noProgram},
        {nullptr, "wayland-1", &empty, noProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " " + (c.wayland ? c.wayland : "(unset)"));
        setVariable("DISPLAY", c.display);
        setVariable("WAYLAND_DISPLAY", c.wayland);
        setVariable("PATH", c.path->path().c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(FileDialog::getSaveFilename({FileFilter("Text", "txt")}), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
        EXPECT_FALSE(FileDialog::isOpen.load());
    }
}

}  // namespace
}  // namespace Kiln
