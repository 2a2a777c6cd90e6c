#include "renderer/debugger/texture_replacement_controls.h"

#include <imgui_internal.h>

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "renderer/textures/texture_cache.h"
#include "renderer/tools/file_dialog.h"

namespace Kiln {
namespace {

constexpr const char* kReplaceErrorPopup = "Replace error";
constexpr const char* kReplaceOutdatedPopup = "Replace outdated";
constexpr const char* kReplaceDirectoryOnlyPopup = "Replace directory only";
// Below this hash version a pack's database must be upgraded before manual replacements.
constexpr uint32_t kReplaceMinimumHashVersion = 5;

const char* const kReplacementShiftItems[] = {"None", "Half", "Auto"};
const char* const kReplacementOperationItems[] = {"Preload", "Stream", "Stall", "Auto"};

// What the controls read of the cache, copied under its lock.
struct ReplacementControlsView {
    bool singleDirectory = false;
    uint32_t hashVersion = 0;
    std::filesystem::path packFolder;
    ReplacementResolvedPath entry;  // hash 0 when no pack replaces the texture
};

ReplacementControlsView replacementControlsView(TextureCache& cache, uint64_t hash) {
    ReplacementControlsView view;
    view.entry.operation = ReplacementOperation::Auto;
    view.entry.declaredOperation = ReplacementOperation::Auto;
    view.entry.shift = ReplacementShift::Auto;
    view.entry.declaredShift = ReplacementShift::Auto;
    std::lock_guard<std::mutex> lock(cache.textureMapMutex);
    const ReplacementMap& replacements = cache.textureMap.replacementMap;
    view.singleDirectory = replacements.singleDirectory;
    view.hashVersion = replacements.db.config.hashVersion;
    if (!replacements.directories.empty()) view.packFolder = replacements.directories.front().path;
    // The last pack that replaces the hash wins, as when textures are checked.
    for (auto map = replacements.resolvedHashMaps.rbegin(); map != replacements.resolvedHashMaps.rend(); ++map) {
        auto found = map->find(hash);
        if (found != map->end()) {
            view.entry = found->second;
            break;
        }
    }
    return view;
}

void drawReplacementPopup(const char* name, const char* text, const char* closeLabel) {
    if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(text);
    if (ImGui::Button(closeLabel)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace

TextureReplacementControls::TextureReplacementControls(TextureCache* textureCache)
    : textureCache(textureCache),
      popupSeed(ImGui::GetCurrentWindow()->IDStack.back()),
      replaceErrorId(ImGui::GetID(kReplaceErrorPopup)),
      replaceOutdatedId(ImGui::GetID(kReplaceOutdatedPopup)),
      replaceDirectoryOnlyId(ImGui::GetID(kReplaceDirectoryOnlyPopup)) {}

std::filesystem::path TextureReplacementControls::relativeToPack(const std::filesystem::path& chosen,
                                                                 const std::filesystem::path& packFolder) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(chosen, error);
    if (error) return {};
    const std::filesystem::path folder = std::filesystem::weakly_canonical(packFolder, error);
    if (error) return {};
    return file.lexically_relative(folder);
}

void TextureReplacementControls::inspectReplacement(uint64_t hash, ReplacementShift newShift) {
    const ReplacementControlsView view = replacementControlsView(*textureCache, hash);
    char hashText[17];
    std::snprintf(hashText, sizeof hashText, "%016" PRIx64, hash);
    ImGui::Text("Hash: 0x%s", hashText);
    ImGui::SameLine();
    if (ImGui::Button("Replace")) replace(hash, newShift, view.singleDirectory, view.hashVersion, view.packFolder);
    ImGui::SameLine();
    if (ImGui::Button("Copy hash")) ImGui::SetClipboardText(hashText);
    drawPopups();

    const ReplacementResolvedPath& entry = view.entry;
    if (entry.hash == 0) return;
    ImGui::BeginDisabled(!view.singleDirectory);
    ImGui::Text("Replacement: %s", entry.relativePath.c_str());
    int shift = static_cast<int>(entry.declaredShift);
    if (ImGui::Combo("Shift", &shift, kReplacementShiftItems, IM_ARRAYSIZE(kReplacementShiftItems))) {
        textureCache->setReplacementShift(hash, static_cast<uint32_t>(shift));
    }
    int operation = static_cast<int>(entry.declaredOperation);
    if (ImGui::Combo("Operation", &operation, kReplacementOperationItems,
                     IM_ARRAYSIZE(kReplacementOperationItems))) {
        textureCache->setReplacementOperation(hash, static_cast<uint32_t>(operation));
    }
    if (!view.singleDirectory) {
        ImGui::TextUnformatted("Properties can only be edited when loading a texture pack as a single directory.");
    }
    ImGui::EndDisabled();
}

void TextureReplacementControls::replace(uint64_t hash, ReplacementShift newShift, bool singleDirectory,
                                         uint32_t hashVersion, const std::filesystem::path& packFolder) {
    if (!singleDirectory) {
        ImGui::OpenPopup(replaceDirectoryOnlyId);
        return;
    }
    if (hashVersion < kReplaceMinimumHashVersion) {
        ImGui::OpenPopup(replaceOutdatedId);
        return;
    }
    const std::filesystem::path chosen = FileDialog::getOpenFilename({FileFilter("Image Files", "dds,png")});
    if (chosen.empty()) return;
    const std::filesystem::path relative = relativeToPack(chosen, packFolder);
    // A file outside the folder could not be found again once the database is
    // saved: it is refused like one with no relative path at all.
    const bool outside = !relative.empty() && *relative.begin() == "..";
    if (relative.empty() || outside) {
        ImGui::OpenPopup(replaceErrorId);
        return;
    }
    textureCache->addReplacement(hash, relative.generic_string(), static_cast<uint32_t>(newShift));
}

void TextureReplacementControls::drawPopups() {
    ImGui::PushOverrideID(popupSeed);
    drawReplacementPopup(kReplaceErrorPopup, "The texture must be relative to the current texture pack's directory.",
                         "Close##replaceError");
    drawReplacementPopup(kReplaceOutdatedPopup,
                         "The texture database must be upgraded before being able to do manual replacements (use "
                         "the texture hasher tool).",
                         "Close##replaceOutdated");
    drawReplacementPopup(kReplaceDirectoryOnlyPopup,
                         "Textures can only be replaced when loading a texture pack as a single directory.",
                         "Close##replaceDirectoryOnly");
    ImGui::PopID();
}

}  // namespace Kiln
