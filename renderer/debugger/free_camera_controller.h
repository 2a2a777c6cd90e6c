// Moves the debugger's free camera with the mouse while its middle button is
// held: a drag pans, Ctrl-drag dollies, Alt-drag turns. Called once per
// inspector frame, inside the ImGui frame.
#pragma once

#include <cstdint>

#include "renderer/gpu/debugger_camera.h"

namespace Kiln {

class FreeCameraController {
public:
    // The cursor and display size in pixels, as ImGui reports them. A display
    // without area moves nothing.
    void update(DebuggerCamera& camera, int32_t cursorX, int32_t cursorY, int32_t displayWidth,
                int32_t displayHeight);

    int32_t previousX = 0;
    int32_t previousY = 0;
};

}  // namespace Kiln
