// The "Draw call library" window in a headless ImGui context: adding the
// preset "Create draw call mod" prepared, editing that makes keys be searched
// again, renaming and deleting, and saving and loading the presets through
// the scripted file dialog.
#include "renderer/debugger/draw_call_library_inspector.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "renderer/tools/file_dialog.h"
#include "tests/support/headless_imgui.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

class DrawCallLibraryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        context = qv::test::create_headless_imgui(ImVec2(1600, 4000));
        FileDialog::setBackend([this](qv::FileChooser::Mode, const std::vector<qv::FileChooserFilter>&) {
            qv::FileChooserResult answer;
            if (chosen) {
                answer.kind = qv::FileChooserResult::Kind::chosen;
                answer.path = *chosen;
            }
            return answer;
        });
        materials["chrome"].enabled = true;
        key.tmemHashes[0] = 0xA1;
        key.combineL = 0x11;
        key.otherModeH = 0x22;
    }
    void TearDown() override {
        FileDialog::setBackend({});
        ImGui::DestroyContext(context);
    }

    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1500, 3900));
        inspector.draw(library, materials);
        ImGui::Render();
    }
    // Presses an item of the window (a path of ids from the window down) in the next frame.
    void press(std::initializer_list<const char*> path) {
        ImGuiID id = ImGui::FindWindowByName("Draw call library")->ID;
        for (const char* step : path) id = ImHashStr(step, 0, id);
        ImGui::ActivateItem(id);
        frame();
    }
    size_t matchCount() {
        const DrawCallLibrary::MatchRange range = library.findMatches(key, materials);
        return size_t(std::distance(range.first, range.second));
    }

    ImGuiContext* context = nullptr;
    std::optional<std::filesystem::path> chosen;
    DrawCallLibraryInspector inspector;
    DrawCallLibrary library;
    MaterialPresetLibrary materials;
    DrawCallKey key;
};

TEST_F(DrawCallLibraryWindow, ThePreparedPresetIsAddedUnderItsNameOnce) {
    frame();  // the window exists, so the request brings it forward
    inspector.beginNewPreset(key);
    inspector.newPreset.materialPresetName = "chrome";
    std::snprintf(inspector.newPresetLabel, sizeof(inspector.newPresetLabel), "%s", "wheels");
    frame();
    EXPECT_EQ(matchCount(), 0u);  // searched before the preset exists
    press({"##newPreset", "Add preset"});
    ASSERT_EQ(library.presets.count("wheels"), 1u);
    const PresetDrawCall& added = library.presets["wheels"];
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(added.filter.tmemHashes, key.tmemHashes);
    EXPECT_EQ(added.mask.attribute, ~0ull);
    EXPECT_EQ(added.materialPresetName, "chrome");
    EXPECT_FALSE(inspector.newPresetRequested);
    EXPECT_EQ(inspector.selectedPresetName, "wheels");
    EXPECT_TRUE(inspector.libraryChanged);
    EXPECT_EQ(matchCount(), 1u);  // the change made the key be searched again

    // The same name again is refused and the request stays open.
    inspector.beginNewPreset(key);
    frame();
    press({"##newPreset", "Add preset"});
    EXPECT_EQ(library.presets.size(), 1u);
    EXPECT_TRUE(inspector.newPresetRequested);
    EXPECT_EQ(inspector.message, "A preset named \"wheels\" exists already.");
    press({"##newPreset", "Cancel"});
    EXPECT_FALSE(inspector.newPresetRequested);
}

TEST_F(DrawCallLibraryWindow, EnablingRenamingAndDeletingChangeTheLibrary) {
    PresetDrawCall preset;
    preset.materialPresetName = "chrome";  // tests nothing: every draw passes once enabled
    library.presets["off"] = preset;
    library.presets["other"] = preset;
    frame();
    EXPECT_EQ(matchCount(), 0u);
    press({"off", "##enabled"});
    EXPECT_TRUE(library.presets["off"].enabled);
    EXPECT_EQ(matchCount(), 1u);

    press({"other", "other"});  // the selectable, under its row's id
    EXPECT_EQ(inspector.selectedPresetName, "other");
    EXPECT_STREQ(inspector.textBuffer, "other");
    std::snprintf(inspector.textBuffer, sizeof(inspector.textBuffer), "%s", "off");
    press({"##selectedPreset", "Rename"});
    EXPECT_EQ(inspector.message, "A preset named \"off\" exists already.");
    std::snprintf(inspector.textBuffer, sizeof(inspector.textBuffer), "%s", "renamed");
    press({"##selectedPreset", "Rename"});
    EXPECT_EQ(library.presets.count("other"), 0u);
    EXPECT_EQ(library.presets.count("renamed"), 1u);
    EXPECT_EQ(inspector.selectedPresetName, "renamed");

    press({"##selectedPreset", "Delete preset"});
    EXPECT_EQ(library.presets.size(), 1u);
    EXPECT_EQ(library.presets.count("off"), 1u);
    EXPECT_TRUE(inspector.selectedPresetName.empty());
}

TEST_F(DrawCallLibraryWindow, PresetsAreSavedAndLoadedThroughTheDialog) {
    qv::test::TempDir directory;
    library.presets["wheels"].materialPresetName = "chrome";
    library.presets["wheels"].filter = key;
    library.presets["wheels"].mask.attribute = 1u << 8;
    frame();
    press({"Save presets"});  // cancelled: nothing written
    EXPECT_TRUE(directory.entries().empty());

    chosen = directory / "presets.json";
    press({"Save presets"});
    EXPECT_EQ(inspector.libraryPath, *chosen);
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"presets.json"}));

    DrawCallLibraryInspector reader;
    DrawCallLibrary loaded;
    loaded.presets["kept"].materialPresetName = "other";
    ASSERT_TRUE(reader.loadPresets(loaded, *chosen));
    ASSERT_EQ(loaded.presets.size(), 2u);
    EXPECT_EQ(loaded.presets["wheels"].filter.tmemHashes, key.tmemHashes);
    EXPECT_EQ(loaded.presets["wheels"].filter.otherModeH, 0x22u);
    EXPECT_EQ(loaded.presets["wheels"].mask.attribute, 1u << 8);
    EXPECT_EQ(loaded.presets["wheels"].materialPresetName, "chrome");

    // A file that does not parse changes nothing and says why.
    qv::test::write_test_file(directory / "broken.json", std::string("{\"a\": {\"enabled\": 3"));
    EXPECT_FALSE(reader.loadPresets(loaded, directory / "broken.json"));
    EXPECT_EQ(loaded.presets.size(), 2u);
    EXPECT_EQ(reader.message.rfind("Could not load ", 0), 0u);
    EXPECT_FALSE(reader.loadPresets(loaded, directory / "absent.json"));
    EXPECT_EQ(reader.message, "Could not open " + (directory / "absent.json").string() + ".");

    // Loading through the window makes the keys be searched again.
    EXPECT_EQ(matchCount(), 0u);  // "wheels" is disabled
    library.presets["wheels"].enabled = true;
    inspector.savePresets(library, *chosen);
    library.presets["wheels"].enabled = false;
    press({"Load presets"});
    EXPECT_TRUE(library.presets["wheels"].enabled);
    EXPECT_EQ(matchCount(), 1u);
}

}  // namespace
}  // namespace Kiln
