// The debugger panel's state, held by the State, and the "Debugger" tab that
// shows it: pausing the rendering of new display lists, the framebuffer
// forced onto the screen, the free camera, the colours laid over draw calls,
// the VI registers, the workload's warnings, S2D commands and draw-data
// lists, and the tree of framebuffer pairs, projections and draw calls with
// each draw's details. A right click on the game image picks the draws under
// the cursor into a popup whose choice opens the tree down to that draw.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/gpu/debugger_camera.h"
#include "renderer/tools/draw_call_key.h"

namespace rhi {
class RenderDevice;
}  // namespace rhi

namespace Kiln {

class FramebufferManager;
class TextureCache;
class TextureReplacementControls;
struct S2DCommand;
struct TransformGroup;
struct VI;
struct Workload;

struct PickedDrawCall {
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t drawCallIndex = 0;

    bool operator==(const PickedDrawCall&) const = default;
};

// A draw under the cursor, for one pick.
struct DrawCallHit {
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t drawCallIndex = 0;
    float depth = 0.0f;  // 0 nearest, 1 farthest
};

class DebuggerInspector {
public:
    // Colours laid over draw calls (r, g, b, a), stored packed by `packColor`.
    using Color = std::array<float, 4>;
    static constexpr Color hoverHighlightColor{1.0f, 0.0f, 1.0f, 0.5f};
    static constexpr Color allNativeColor{0.25f, 0.75f, 0.25f, 0.5f};
    static constexpr Color someNativeColor{0.25f, 0.25f, 0.75f, 0.5f};
    static constexpr Color noNativeColor{0.75f, 0.25f, 0.25f, 0.5f};
    static constexpr Color noTilesColor{0.25f, 0.25f, 0.25f, 0.5f};
    static constexpr Color noGroupColor{0.25f, 0.25f, 0.25f, 0.5f};
    static constexpr Color allOnesGroupBase{0.0f, 0.0f, 0.25f, 0.5f};
    static constexpr Color groupBase{0.25f, 0.0f, 0.0f, 0.5f};

    // 0xRRGGBBAA, each channel clamped and rounded (Float4ToRGBA32).
    static uint32_t packColor(const Color& color);

    // Draws the "Debugger" tab into the current ImGui window. `selectedKey`
    // is filled and `createDrawCallMod` set when the user asks for a
    // draw-call preset of a draw ("Create draw call mod").
    void inspect(rhi::RenderDevice* device, const VI& vi, Workload& workload, FramebufferManager& framebuffers,
                 TextureCache* textureCache, DrawCallKey& selectedKey, bool& createDrawCallMod);
    // Lists the draw calls under the cursor (native framebuffer pixels),
    // nearest first, and opens the popup; a click that hits nothing changes
    // nothing.
    void pickDrawCallsAt(const Workload& workload, float cursorX, float cursorY);
    // Shows the popup of picked draws; true while a choice made in it (now
    // or earlier) waits for the next `inspect`.
    bool callIndexPopup(Workload& workload);

    // The camera looks through projection `projection` of pair `pair`.
    void setCameraFromProjection(const Workload& workload, uint32_t pair, uint32_t projection);
    // Every draw of the command gets the hover colour.
    static void highlightS2DCommand(Workload& workload, const S2DCommand& command);
    // "Framebuffers #<n>".
    static std::string framebufferPairName(uint32_t pair);
    // The projection's type name, then " #<n>".
    static std::string projectionName(const Workload& workload, uint32_t pair, uint32_t projection);
    // The label, then on the same line the format or size name.
    static void textImageFormat(const char* label, uint32_t format);
    static void textImageSize(const char* label, uint32_t size);
    // The label, then indented the group id and its twelve flags.
    static void textTransformGroup(const char* label, const TransformGroup& group);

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

private:
    void colorPass(Workload& workload, uint32_t& drawCalls, uint32_t& triangles, uint32_t& rdramSyncs);
    void inspectWarnings(const Workload& workload);
    void inspectS2DCommands(Workload& workload, TextureReplacementControls* replacements);
    static void inspectDrawDataLists(const Workload& workload);
    void inspectFramebufferPairs(Workload& workload, FramebufferManager& framebuffers, TextureCache* textureCache,
                                 TextureReplacementControls* replacements, DrawCallKey& selectedKey,
                                 bool& createDrawCallMod);
    static void inspectProjectionTransform(const Workload& workload, uint32_t transform);
    // The details of one draw call under its open "Call #" header.
    void inspectDrawCall(Workload& workload, uint32_t pair, uint32_t projection, uint32_t call,
                         FramebufferManager& framebuffers, TextureCache* textureCache,
                         TextureReplacementControls* replacements, DrawCallKey& selectedKey,
                         bool& createDrawCallMod);
    void inspectLoadOperations(const Workload& workload, uint32_t start, uint32_t count);
    void inspectTextureTiles(const Workload& workload, uint32_t start, uint32_t count, bool filtered,
                             FramebufferManager& framebuffers, TextureCache* textureCache,
                             TextureReplacementControls* replacements);
};

// The VI registers decoded under the "VI" header.
void inspectVIRegisters(const VI& vi);

}  // namespace Kiln
