// The draw-call library's editor state, held by the State. "Create draw call
// mod" in the debugger hands it the selected draw's key: it prepares a new
// preset that tests everything of that key and asks the "Draw call library"
// window to come forward.
#pragma once

#include <filesystem>
#include <string>

#include "renderer/tools/draw_call_key.h"
#include "renderer/tools/preset_draw_call.h"

namespace Kiln {

class DrawCallLibraryInspector {
public:
    DrawCallLibraryInspector();

    // The new preset's filter becomes the key and its mask all ones.
    void beginNewPreset(const DrawCallKey& key);

    char newPresetLabel[32] = "New preset name";
    char deletePresetLabel[32] = "Delete preset";
    std::string selectedPresetName;
    std::string renamedPresetName;
    char textBuffer[256] = {};
    uint8_t editFlags = 0;
    std::filesystem::path libraryPath;
    char windowTitle[32] = "Draw call library";
    PresetDrawCall newPreset;
    bool newPresetRequested = false;
    bool libraryChanged = false;
};

}  // namespace Kiln
