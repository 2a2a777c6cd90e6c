// The controls the debugger shows beside every texture it names by hash: the
// hash and a button that copies it, "Replace" (an image file of the loaded
// pack chosen in a file dialog), and, when a loaded pack replaces the hash,
// the replacement's file with its declared shift and operation. Editing is
// possible only while exactly one pack is loaded as a plain folder; every
// refusal is told by one of three modal popups.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "renderer/textures/replacement_database.h"

namespace Kiln {

class TextureCache;

class TextureReplacementControls {
public:
    // Built once at the start of every inspector frame that shows controls,
    // inside the window that shows them: the popups are named there, so every
    // call of the frame opens and draws the same three.
    explicit TextureReplacementControls(TextureCache* textureCache);

    // The controls of one texture. `newShift` is the shift given to a new
    // replacement (Auto for filtered textures, None for point-sampled ones).
    void inspectReplacement(uint64_t hash, ReplacementShift newShift);

    // The chosen file relative to the pack folder, both made weakly canonical;
    // empty when there is no relative path. A file outside the folder gives a
    // path starting with "..".
    static std::filesystem::path relativeToPack(const std::filesystem::path& chosen,
                                                const std::filesystem::path& packFolder);

    TextureCache* textureCache;
    ImGuiID popupSeed;  // the ID stack the popups are named under
    ImGuiID replaceErrorId;
    ImGuiID replaceOutdatedId;
    ImGuiID replaceDirectoryOnlyId;

private:
    void replace(uint64_t hash, ReplacementShift newShift, bool singleDirectory, uint32_t hashVersion,
                 const std::filesystem::path& packFolder);
    void drawPopups();
};

}  // namespace Kiln
