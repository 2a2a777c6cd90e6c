// The application's three non-persistent configuration records: how it finds
// its user folder, and the emulator and enhancement options the game editor
// shows.
#pragma once

#include <cstdint>
#include <string>

namespace Kiln {

struct ApplicationConfiguration {
    std::string appId = "kiln";  // the user folder's name
    std::string userFolder;      // explicit folder; empty to detect or go without
    bool detectUserFolder = true;
    bool useConfigurationFile = true;  // read and write "kiln.json"
};

// Shown under "Emulator Configuration (not persistent)".
struct EmulatorConfiguration {
    bool postBlendNoise = true;  // "Post Blend Noise"
    bool postBlendNoiseNegative = false;
    bool renderToRAM = true;
    bool copyWithGPU = true;

    bool operator==(const EmulatorConfiguration&) const = default;
};

// Shown under "Enhancement Configuration (not persistent)".
struct EnhancementConfiguration {
    enum PresentationMode : int32_t { Console = 0, SkipBuffering = 1, PresentEarly = 2 };

    bool reinterpretationFixULS = true;
    int32_t presentationMode = SkipBuffering;
    bool removeBlackBorders = true;
    bool fixRectLR = true;  // "Fix LR with Scissor"
    bool forceBranch = false;
    bool fixBilerpMismatch = true;
    bool framebufferFastPath = true;
    bool scaleLOD = false;

    bool operator==(const EnhancementConfiguration&) const = default;
};

}  // namespace Kiln
