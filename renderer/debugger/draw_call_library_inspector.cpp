#include "renderer/debugger/draw_call_library_inspector.h"

#include <imgui.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/files/atomic_write.h"
#include "renderer/tools/file_dialog.h"

namespace Kiln {

namespace {

const std::vector<FileFilter>& presetFileFilters() {
    static const std::vector<FileFilter> filters = {FileFilter("JSON Files", "json")};
    return filters;
}

bool hexWord(const char* label, uint32_t& value) {
    return ImGui::InputScalar(label, ImGuiDataType_U32, &value, nullptr, nullptr, "%08X",
                              ImGuiInputTextFlags_CharsHexadecimal);
}

// A check box over one bit of the mask's tests.
bool testBit(const char* label, uint64_t& attribute, uint32_t bit) {
    bool on = (attribute >> bit) & 1u;
    if (!ImGui::Checkbox(label, &on)) return false;
    attribute = on ? attribute | (1ull << bit) : attribute & ~(1ull << bit);
    return true;
}

// The preset's material among the material presets (a name that is not
// among them is shown as it is and still offered).
bool materialCombo(const char* label, std::string& name, const MaterialPresetLibrary& materials) {
    bool changed = false;
    if (ImGui::BeginCombo(label, name.empty() ? "(none)" : name.c_str())) {
        for (const auto& [candidate, material] : materials) {
            if (ImGui::Selectable(candidate.c_str(), candidate == name)) {
                name = candidate;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

// The filter and the mask of a preset; true when something changed.
bool editFilter(PresetDrawCall& preset) {
    bool changed = false;
    DrawCallKey& key = preset.filter;
    DrawCallMask& mask = preset.mask;
    ImGui::TextUnformatted("Tests:");
    ImGui::Indent();
    changed |= testBit("Textures", mask.attribute, 8);
    ImGui::SameLine();
    changed |= testBit("Combine", mask.attribute, 7);
    ImGui::SameLine();
    changed |= testBit("Other mode", mask.attribute, 9);
    ImGui::SameLine();
    changed |= testBit("Geometry mode", mask.attribute, 11);
    ImGui::Unindent();
    ImGui::TextUnformatted("Textures:");
    ImGui::Indent();
    for (int i = 0; i < 8; ++i) {
        char label[32];
        std::snprintf(label, sizeof(label), "Tile %d", i);
        changed |= ImGui::InputScalar(label, ImGuiDataType_U64, &key.tmemHashes[i], nullptr, nullptr, "%016llX",
                                      ImGuiInputTextFlags_CharsHexadecimal);
    }
    ImGui::Unindent();
    changed |= hexWord("Combine L", key.combineL);
    changed |= hexWord("Combine H", key.combineH);
    changed |= hexWord("Other Mode L", key.otherModeL);
    changed |= hexWord("Other Mode L Mask", mask.otherModeL);
    changed |= hexWord("Other Mode H", key.otherModeH);
    changed |= hexWord("Other Mode H Mask", mask.otherModeH);
    changed |= hexWord("Geometry Mode", key.geometryMode);
    changed |= hexWord("Geometry Mode Mask", mask.geometryMode);
    return changed;
}

}  // namespace

DrawCallLibraryInspector::DrawCallLibraryInspector() { newPreset.enabled = true; }

void DrawCallLibraryInspector::beginNewPreset(const DrawCallKey& key) {
    newPreset.filter = key;
    newPreset.mask.otherModeL = 0xFFFFFFFFu;
    newPreset.mask.otherModeH = 0xFFFFFFFFu;
    newPreset.mask.geometryMode = 0xFFFFFFFFu;
    newPreset.mask.attribute = 0xFFFFFFFFFFFFFFFFull;
    newPresetRequested = true;
    // Both do nothing while no window of that title exists.
    ImGui::SetWindowCollapsed(windowTitle, false);
    ImGui::SetWindowFocus(windowTitle);
}

void DrawCallLibraryInspector::select(const std::string& name) {
    selectedPresetName = name;
    std::snprintf(textBuffer, sizeof(textBuffer), "%s", name.c_str());
}

void DrawCallLibraryInspector::draw(DrawCallLibrary& library, const MaterialPresetLibrary& materials) {
    libraryChanged = false;
    if (ImGui::Begin(windowTitle)) {
        drawFileButtons(library);
        if (!message.empty()) ImGui::TextUnformatted(message.c_str());
        if (newPresetRequested) drawNewPreset(library, materials);
        ImGui::Text("Draw call presets: %zu", library.presets.size());
        ImGui::Indent();
        for (auto& [name, preset] : library.presets) {
            ImGui::PushID(name.c_str());
            libraryChanged |= ImGui::Checkbox("##enabled", &preset.enabled);
            ImGui::SameLine();
            if (ImGui::Selectable(name.c_str(), name == selectedPresetName)) select(name);
            ImGui::PopID();
        }
        ImGui::Unindent();
        drawSelectedPreset(library, materials);
    }
    ImGui::End();
    if (libraryChanged) library.forgetSearches();
}

void DrawCallLibraryInspector::drawFileButtons(DrawCallLibrary& library) {
    if (ImGui::Button("Save presets")) {
        const std::filesystem::path path = FileDialog::getSaveFilename(presetFileFilters());
        if (!path.empty() && savePresets(library, path)) message.clear();
    }
    ImGui::SameLine();
    if (ImGui::Button("Load presets")) {
        const std::filesystem::path path = FileDialog::getOpenFilename(presetFileFilters());
        if (!path.empty() && loadPresets(library, path)) {
            message.clear();
            libraryChanged = true;
        }
    }
    if (!libraryPath.empty()) ImGui::Text("File: %s", libraryPath.string().c_str());
}

void DrawCallLibraryInspector::drawNewPreset(DrawCallLibrary& library, const MaterialPresetLibrary& materials) {
    ImGui::PushID("##newPreset");
    ImGui::TextUnformatted("New preset:");
    ImGui::Indent();
    ImGui::InputText("Name", newPresetLabel, sizeof(newPresetLabel));
    materialCombo("Material", newPreset.materialPresetName, materials);
    editFilter(newPreset);
    if (ImGui::Button("Add preset")) {
        const std::string name = newPresetLabel;
        if (name.empty()) {
            message = "A preset needs a name.";
        } else if (library.presets.count(name) != 0) {
            message = "A preset named \"" + name + "\" exists already.";
        } else {
            library.presets[name] = newPreset;
            select(name);
            newPresetRequested = false;
            libraryChanged = true;
            message.clear();
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) newPresetRequested = false;
    ImGui::Unindent();
    ImGui::PopID();
}

void DrawCallLibraryInspector::drawSelectedPreset(DrawCallLibrary& library, const MaterialPresetLibrary& materials) {
    const auto selected = library.presets.find(selectedPresetName);
    if (selected == library.presets.end()) return;
    ImGui::PushID("##selectedPreset");
    ImGui::Text("Preset \"%s\":", selectedPresetName.c_str());
    ImGui::Indent();
    PresetDrawCall& preset = selected->second;
    libraryChanged |= ImGui::Checkbox("Enabled", &preset.enabled);
    libraryChanged |= materialCombo("Material", preset.materialPresetName, materials);
    libraryChanged |= editFilter(preset);
    ImGui::InputText("##name", textBuffer, sizeof(textBuffer));
    ImGui::SameLine();
    const bool rename = ImGui::Button("Rename");
    const bool remove = ImGui::Button(deletePresetLabel);
    if (rename) {
        const std::string name = textBuffer;
        if (name.empty()) {
            message = "A preset needs a name.";
        } else if (name != selectedPresetName && library.presets.count(name) != 0) {
            message = "A preset named \"" + name + "\" exists already.";
        } else if (name != selectedPresetName) {
            auto node = library.presets.extract(selected);
            node.key() = name;
            library.presets.insert(std::move(node));
            selectedPresetName = name;
            libraryChanged = true;
            message.clear();
        }
    } else if (remove) {
        library.presets.erase(selected);
        selectedPresetName.clear();
        textBuffer[0] = '\0';
        libraryChanged = true;
    }
    ImGui::Unindent();
    ImGui::PopID();
}

bool DrawCallLibraryInspector::savePresets(const DrawCallLibrary& library, const std::filesystem::path& path) {
    nlohmann::json presets = nlohmann::json::object();
    for (const auto& [name, preset] : library.presets) {
        nlohmann::json& object = presets[name];
        object = nlohmann::json::object();
        preset.write(object);
    }
    const std::string text = presets.dump(4);
    try {
        qv::write_file_atomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    } catch (const std::exception& error) {
        message = "Could not save " + path.string() + ": " + error.what();
        return false;
    }
    libraryPath = path;
    return true;
}

bool DrawCallLibraryInspector::loadPresets(DrawCallLibrary& library, const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        message = "Could not open " + path.string() + ".";
        return false;
    }
    std::vector<std::pair<std::string, PresetDrawCall>> loaded;
    try {
        const nlohmann::json presets = nlohmann::json::parse(file);
        if (!presets.is_object()) throw std::runtime_error("the file holds no object of presets");
        for (const auto& [name, object] : presets.items()) {
            PresetDrawCall preset;
            preset.read(object);
            loaded.emplace_back(name, std::move(preset));
        }
    } catch (const std::exception& error) {
        message = "Could not load " + path.string() + ": " + error.what();
        return false;
    }
    for (auto& [name, preset] : loaded) library.presets[name] = std::move(preset);
    libraryPath = path;
    return true;
}

}  // namespace Kiln
