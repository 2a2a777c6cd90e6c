// The texture replacement controls in headless ImGui frames (a bare context,
// no back-end), over a texture cache without workers and folder packs in a
// temporary directory; the file dialog is scripted and the clipboard caught.
// Buttons are clicked where the layout puts them: mouse over, down, up.
#include "renderer/debugger/texture_replacement_controls.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/tools/file_dialog.h"
#include "tests/support/headless_imgui.h"
#include "tests/support/pack_builder.h"

namespace Kiln {
namespace {

using qv::FileChooserResult;
using qv::test::PackBuilder;

// A folder pack whose database replaces each hash by its path.
std::string controlsPackDatabase(uint32_t hashVersion, const nlohmann::json& textures) {
    nlohmann::json document = {{"configuration", {{"hashVersion", hashVersion}}},
                               {"textures", textures},
                               {"shiftFilters", nlohmann::json::array({{{"wildcard", "*"}, {"shift", "none"}}})}};
    return document.dump();
}

class TextureReplacementControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = qv::test::create_headless_imgui(ImVec2(900, 600));
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &clipboard;
        io.SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
        FileDialog::setBackend([this](qv::FileChooser::Mode, const std::vector<qv::FileChooserFilter>& filters) {
            dialogFilters.push_back(filters);
            FileChooserResult answer;
            if (chosen) {
                answer.kind = FileChooserResult::Kind::chosen;
                answer.path = *chosen;
            }
            return answer;
        });
    }
    void TearDown() override {
        FileDialog::setBackend({});
        ImGui::DestroyContext(context);
    }

    // One frame with the controls of the hash; returns the text it drew.
    std::string frame(uint64_t hash, ReplacementShift newShift = ReplacementShift::None) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(880, 580));
        ImGui::Begin("Controls", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::LogToBuffer();
        origin = ImGui::GetCursorScreenPos();
        TextureReplacementControls controls(&cache);
        controls.inspectReplacement(hash, newShift);
        lastItemDisabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
        std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        openPopups.clear();
        for (const char* popup : {"Replace error", "Replace outdated", "Replace directory only"}) {
            if (ImGui::IsPopupOpen(popup)) openPopups.push_back(popup);
        }
        ImGui::End();
        shownPopups.clear();
        for (const char* popup : {"Replace error", "Replace outdated", "Replace directory only"}) {
            const ImGuiWindow* window = ImGui::FindWindowByName(popup);
            if (window != nullptr && window->Active) shownPopups.push_back(popup);
        }
        ImGui::Render();
        return text;
    }
    // Clicks a button of the first line: "Replace" (0) or "Copy hash" (1).
    void click(uint64_t hash, int button, ReplacementShift newShift = ReplacementShift::None) {
        const ImGuiStyle& style = ImGui::GetStyle();
        float x = origin.x + ImGui::CalcTextSize("Hash: 0x0000000000000000").x + style.ItemSpacing.x;
        if (button == 1) x += ImGui::CalcTextSize("Replace").x + 2 * style.FramePadding.x + style.ItemSpacing.x;
        const float width = ImGui::CalcTextSize(button == 0 ? "Replace" : "Copy hash").x + 2 * style.FramePadding.x;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x + width / 2, origin.y + ImGui::GetFrameHeight() / 2);
        for (bool down : {false, true, false}) {
            io.MouseDown[0] = down;
            frame(hash, newShift);
        }
    }
    void loadFolder(const std::string& database, const std::string& name = "pack") {
        PackBuilder& pack = packs.emplace_back();
        pack.add("kiln.json", database);
        for (const char* file : {"a.png", "b.png", "c.png"}) pack.add(file, std::string("png"));
        folders.push_back(pack.directory(name));
    }
    ReplacementMap& replacements() { return cache.textureMap.replacementMap; }

    ImGuiContext* context = nullptr;
    TextureCache cache{nullptr, nullptr, 0, nullptr};
    std::deque<PackBuilder> packs;
    std::vector<std::filesystem::path> folders;
    std::optional<std::filesystem::path> chosen;
    std::vector<std::vector<qv::FileChooserFilter>> dialogFilters;
    std::string clipboard;
    ImVec2 origin;
    bool lastItemDisabled = false;
    std::vector<std::string> openPopups;
    std::vector<std::string> shownPopups;  // drawn this frame
};

TEST_F(TextureReplacementControlsTest, WithoutAPackOnlyTheHashShowsAndReplacingIsRefused) {
    frame(0xab);
    const std::string text = frame(0xab);
    EXPECT_NE(text.find("Hash: 0x00000000000000ab"), std::string::npos);
    EXPECT_EQ(text.find("Replacement:"), std::string::npos);
    click(0xab, 1);
    EXPECT_EQ(clipboard, "00000000000000ab");

    click(0xab, 0);
    EXPECT_EQ(openPopups, std::vector<std::string>{"Replace directory only"});
    EXPECT_TRUE(dialogFilters.empty());
    // The popup is drawn in the next frames and stays open until closed.
    frame(0xab);
    frame(0xab);
    EXPECT_EQ(openPopups, std::vector<std::string>{"Replace directory only"});
    EXPECT_EQ(shownPopups, std::vector<std::string>{"Replace directory only"});

    // Its button, under its one line of text, closes it.
    const ImGuiWindow* popup = ImGui::FindWindowByName("Replace directory only");
    ASSERT_NE(popup, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 start = popup->DC.CursorStartPos;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(start.x + ImGui::CalcTextSize("Close").x / 2 + style.FramePadding.x,
                         start.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y + ImGui::GetFrameHeight() / 2);
    for (bool down : {false, true, false}) {
        io.MouseDown[0] = down;
        frame(0xab);
    }
    EXPECT_TRUE(openPopups.empty());
}

TEST_F(TextureReplacementControlsTest, ReplacingNeedsACurrentDatabaseAndAFileInsideTheFolder) {
    loadFolder(controlsPackDatabase(4, nlohmann::json::array()));
    ASSERT_TRUE(cache.loadReplacementDirectory({folders[0], ""}));
    frame(0xd1);
    click(0xd1, 0);
    EXPECT_EQ(openPopups, std::vector<std::string>{"Replace outdated"});
    EXPECT_TRUE(dialogFilters.empty());

    ImGui::DestroyContext(context);
    SetUp();
    loadFolder(controlsPackDatabase(5, nlohmann::json::array()), "current");
    ASSERT_TRUE(cache.loadReplacementDirectory({folders[1], ""}));
    std::vector<Texture*> pending;
    replacements().addLoadedTexture(new Texture(), 0, "c.png", true, pending);

    // Cancelled: nothing happens.
    frame(0xd1);
    click(0xd1, 0);
    ASSERT_EQ(dialogFilters.size(), 1u);
    ASSERT_EQ(dialogFilters[0].size(), 1u);
    EXPECT_EQ(dialogFilters[0][0].name, "Image Files");
    EXPECT_EQ(dialogFilters[0][0].extensions, "dds,png");
    EXPECT_TRUE(openPopups.empty());

    // A file beside the folder gives "../": refused before the cache reads it.
    chosen = folders[1] / ".." / "pack" / "c.png";
    click(0xd1, 0);
    EXPECT_EQ(openPopups, std::vector<std::string>{"Replace error"});
    EXPECT_TRUE(replacements().db.getReplacement(0xd1).hashes.kiln.empty());

    // A file of the folder, even spelled through "..", becomes the hash's
    // replacement with the given shift.
    ImGui::DestroyContext(context);
    SetUp();
    chosen = folders[1] / "sub" / ".." / "c.png";
    frame(0xd1);
    click(0xd1, 0, ReplacementShift::Half);
    EXPECT_TRUE(openPopups.empty());
    const ReplacementTexture entry = replacements().db.getReplacement(0xd1);
    EXPECT_EQ(entry.path, "c");
    EXPECT_EQ(entry.shift, ReplacementShift::Half);
    const std::string text = frame(0xd1);
    EXPECT_NE(text.find("Replacement: c.png"), std::string::npos);
    EXPECT_FALSE(lastItemDisabled);
    EXPECT_EQ(text.find("Properties can only be edited"), std::string::npos);
}

TEST_F(TextureReplacementControlsTest, TheLaterPackShowsItsDeclaredValuesAndEditingNeedsASingleFolder) {
    // b.png: declared stall and automatic shift, resolved by the filter to none.
    loadFolder(controlsPackDatabase(5, {{{"path", "a"}, {"hashes", {{"kiln", "00000000000000a1"}}}}}), "first");
    loadFolder(controlsPackDatabase(
                   5, {{{"path", "b"}, {"hashes", {{"kiln", "00000000000000a1"}}}, {"operation", "stall"}}}),
               "second");
    ASSERT_TRUE(cache.loadReplacementDirectories({{folders[0], ""}, {folders[1], ""}}));
    ASSERT_EQ(replacements().resolvedHashMaps.at(1).at(0xa1).shift, ReplacementShift::None);
    const std::string text = frame(0xa1);
    EXPECT_NE(text.find("Replacement: b.png"), std::string::npos);
    EXPECT_NE(text.find("Auto"), std::string::npos);
    EXPECT_NE(text.find("Stall"), std::string::npos);
    EXPECT_EQ(text.find("None"), std::string::npos);
    EXPECT_NE(text.find("Properties can only be edited when loading a texture pack as a single directory."),
              std::string::npos);
    EXPECT_TRUE(lastItemDisabled);

    // A single folder: the combos are live and show the declared values.
    ImGui::DestroyContext(context);
    SetUp();
    ASSERT_TRUE(cache.loadReplacementDirectory({folders[1], ""}));
    const std::string single = frame(0xa1);
    EXPECT_NE(single.find("Replacement: b.png"), std::string::npos);
    EXPECT_NE(single.find("Auto"), std::string::npos);
    EXPECT_EQ(single.find("Properties can only be edited"), std::string::npos);
    EXPECT_FALSE(lastItemDisabled);
}

TEST(TextureReplacementControlsPathTest, PathsAreTakenRelativeToThePackFolder) {
    struct PathCase {
        const char* chosen;
        const char* folder;
        const char* relative;
    };
    const PathCase cases[] = {
        {"/packs/p/a.png", "/packs/p", "a.png"},
        {"/packs/p/sub/../b/c.dds", "/packs/p/", "b/c.dds"},
        {"/packs/q/a.png", "/packs/p", "../q/a.png"},
        {"relative.png", "/packs/p", ""},  // made absolute against the working folder: outside
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::filesystem::path relative = TextureReplacementControls::relativeToPack(c.chosen, c.folder);
        if (std::string(c.relative).empty()) {
            EXPECT_TRUE(relative.empty() || *relative.begin() == "..");
        } else {
            EXPECT_EQ(relative.generic_string(), c.relative);
        }
    }
}

}  // namespace
}  // namespace Kiln
