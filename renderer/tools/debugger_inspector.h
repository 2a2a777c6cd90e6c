// The debugger panel's state, held by the State: whether rendering of new
// display lists is paused, the framebuffer forced onto the screen, the free
// camera and the selection the "Debugger" tab shows. The panel itself (the
// tab, draw-call picking and its popup) is drawn by the operations below.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/tools/debugger_camera.h"
#include "renderer/tools/draw_call_library.h"

namespace rhi {
class RenderDevice;
}  // namespace rhi

namespace Kiln {

class FramebufferManager;
class TextureCache;
struct VI;
struct Workload;

struct PickedDrawCall {
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t drawCallIndex = 0;
};

class DebuggerInspector {
public:
    // Draws the "Debugger" tab into the current ImGui window. `createDrawCallMod`
    // is set when the user asks for a draw-call preset of the selected draw.
    void inspect(rhi::RenderDevice* device, const VI& vi, Workload& workload, FramebufferManager& framebuffers,
                 TextureCache* textureCache, DrawCallKey& selectedKey, bool& createDrawCallMod);
    // Lists the draw calls under the cursor (native framebuffer pixels).
    void pickDrawCallsAt(const Workload& workload, float cursorX, float cursorY);
    // Shows the popup of picked draws; true while it is open.
    bool callIndexPopup(Workload& workload);

    int32_t selectedLoadOperation = -1;
    int32_t selectedTile = -1;
    uint32_t selectedFramebufferPair = 0;
    uint32_t selectedProjection = 0;
    uint32_t selectedCall = 0;
    uint32_t hoveredFramebufferPair = 0;
    uint32_t hoveredProjection = 0;
    uint32_t hoveredCall = 0;
    bool selectionPending = false;
    std::vector<PickedDrawCall> pickedCalls;
    bool paused = false;
    bool viewDepthBuffer = false;
    int32_t viewFramebufferIndex = -1;  // the pair shown instead of the video output; -1 none
    uint32_t viewAddress = 0;           // that pair's image address
    int32_t viewDrawCallIndex = -1;
    float interpolationWeight = 1.0f;
    DebuggerCamera camera;
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false;
};

}  // namespace Kiln
