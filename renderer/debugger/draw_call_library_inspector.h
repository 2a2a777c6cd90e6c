// The draw-call library's editor, held by the State. "Create draw call mod"
// in the debugger hands it the selected draw's key: it prepares a new preset
// that tests everything of that key and asks the "Draw call library" window
// to come forward. The window lists the presets in name order, adds the one
// being prepared under a chosen name, edits, renames and deletes presets, and
// saves them to or loads them from a JSON file (one object of presets by
// name). Every change makes the library search every key again, so an edit
// shows on the next frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "renderer/debugger/draw_call_library.h"
#include "renderer/tools/draw_call_key.h"
#include "renderer/tools/preset_draw_call.h"

namespace Kiln {

class DrawCallLibraryInspector {
public:
    DrawCallLibraryInspector();

    // The new preset's filter becomes the key and its mask all ones.
    void beginNewPreset(const DrawCallKey& key);
    // The "Draw call library" window, one interface frame of it.
    void draw(DrawCallLibrary& library, const MaterialPresetLibrary& materials);

    // The presets as one JSON object by name; false with `message` set when
    // the file cannot be written or read. Loading replaces presets of the same
    // name and keeps the others; a file that does not parse changes nothing.
    bool savePresets(const DrawCallLibrary& library, const std::filesystem::path& path);
    bool loadPresets(DrawCallLibrary& library, const std::filesystem::path& path);

    char newPresetLabel[32] = "New preset name";  // the name the prepared preset gets
    char deletePresetLabel[32] = "Delete preset";
    std::string selectedPresetName;
    std::string message;          // the last add, rename or file action's problem
    char textBuffer[256] = {};    // the selected preset's new name
    uint8_t editFlags = 0;
    std::filesystem::path libraryPath;  // the file last saved or loaded
    char windowTitle[32] = "Draw call library";
    PresetDrawCall newPreset;
    bool newPresetRequested = false;
    bool libraryChanged = false;  // this frame changed the presets

private:
    void drawNewPreset(DrawCallLibrary& library, const MaterialPresetLibrary& materials);
    void drawSelectedPreset(DrawCallLibrary& library, const MaterialPresetLibrary& materials);
    void drawFileButtons(DrawCallLibrary& library);
    void select(const std::string& name);
};

}  // namespace Kiln
