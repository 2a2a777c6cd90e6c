// The draw-call State between the display-list emulation and the GPU
// pipeline. The handlers drive the RSP and RDP; every change a draw depends
// on marks a bit of the change mask, and the next primitive then closes the
// current draw call into the current framebuffer pair of the workload being
// filled. At the frame's end (`fullSync`) the State finalises the workload's
// draws, uploads its arrays and hands it to the workload queue.
//
// The hand-over: `fullSync` passes the workload on through
// `WorkloadQueue::advanceWriteCursor`, which waits on a condition while the
// ring is full and never spins; on two cores the software device needs that
// CPU time to finish the workloads that free a slot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "renderer/base/sample_timer.h"
#include "renderer/debugger/debugger_inspector.h"
#include "renderer/debugger/draw_call_library.h"
#include "renderer/debugger/draw_call_library_inspector.h"
#include "renderer/debugger/free_camera_controller.h"
#include "renderer/frame/draw_call.h"
#include "renderer/frame/guest_memory_view.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/framebuffer_operations.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/gpu/vi.h"
#include "renderer/gpu/workload.h"
#include "renderer/hle/command_pointer.h"
#include "renderer/hle/game_editor.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/texture_upload_tracker.h"

namespace rhi {
struct RenderBufferBarrier;
class RenderDevice;
class RenderSwapChain;
}  // namespace rhi

namespace Kiln {

class ApplicationWindow;
class BufferUploader;
class CommandWorker;
class FramebufferObjectCache;
class FramebufferRenderer;
class Interpreter;
class RSPProcessor;
class PresentQueue;
class QueueSharedState;
class RasterShaderCache;
class ShaderLibrary;
class TextureCache;
class WorkloadQueue;
struct EmulatorConfiguration;
struct Present;
struct EnhancementConfiguration;
struct UserConfiguration;

// Calls nested deeper than this end the task's walk.
inline constexpr uint32_t kDefaultDisplayListDepthLimit = 1024;
// Samples kept by the profiling timers the game editor plots.
inline constexpr uint32_t kProfileSampleCount = 120;

inline constexpr uint32_t kMIInterruptSP = 0x01;
inline constexpr uint32_t kMIInterruptDP = 0x20;

class State {
public:
    // The application's links, copied once by `setup`.
    struct External {
        GameEditorHost* app = nullptr;
        ApplicationWindow* appWindow = nullptr;
        Interpreter* interpreter = nullptr;
        rhi::RenderDevice* device = nullptr;
        rhi::RenderSwapChain* swapChain = nullptr;
        CommandWorker* framebufferGraphicsWorker = nullptr;
        ShaderLibrary* shaderLibrary = nullptr;
        BufferUploader* drawDataUploader = nullptr;
        BufferUploader* transformsUploader = nullptr;
        BufferUploader* workloadUploader = nullptr;  // synchronous rendering
        WorkloadQueue* workloadQueue = nullptr;
        PresentQueue* presentQueue = nullptr;
        QueueSharedState* sharedQueueState = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        // The application's configurations, which the game editor edits.
        EmulatorConfiguration* emulatorConfig = nullptr;
        EnhancementConfiguration* enhancementConfig = nullptr;
        UserConfiguration* userConfig = nullptr;
        SampleTimer* displayListApiTimer = nullptr;
        SampleTimer* updateScreenApiTimer = nullptr;
        int32_t graphicsAPI = 1;  // 0 Direct3D 12, 1 Vulkan
    };

    // `miInterruptRegister` and `checkInterrupts` may be null where nothing
    // listens for the interrupts (tools and tests).
    State(uint8_t* rdram, uint32_t* miInterruptRegister, void (*checkInterrupts)());
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void setup(const External& links);
    // After a change of the sample count: the render targets start again.
    void updateMultisampling();

    uint8_t* fromRDRAM(uint32_t offset) const { return rdram + offset; }
    GuestMemoryView memory() const { return GuestMemoryView::guestRam(rdram); }

    // The display-list stack. A push beyond the depth limit prints a warning
    // and ends the walk; popping an empty stack clears the pointer.
    void pushReturnAddress(const CommandPointer& pointer);
    void popReturnAddress(CommandPointer& pointer);

    // Ends the current walk after the running handler (the walk's guards use it).
    void abandonWalk() { walkAbandoned = true; }

    // Raise the display-processor or signal-processor interrupt for the caller.
    void dpInterrupt();
    void spInterrupt();

    void enableExtendedGBI(uint8_t commandId);
    void disableExtendedGBI();
    void setExtendedRDRAM(bool enabled) { extendedRDRAM = enabled; }

    // The "Display List (CPU)" timer: every walk adds its time to the total,
    // which the frame's end logs as one sample.
    void beginDisplayListTimer() { displayListTimer.start(); }
    void endDisplayListTimer() { displayListTimer.end(); }

    // Marks one change of the draw state.
    void updateDrawStatusAttribute(DrawStateChange change) { drawStateChanges.set(change); }
    // False when nothing changed; otherwise closes the current draw and returns true.
    bool checkDrawState() {
        if (!drawStateChanges.any()) return false;
        flush();
        return true;
    }
    // Copies every changed piece of state into the current draw call.
    void loadDrawState();
    // Closes the current draw call into the current pair's last projection.
    void flush();
    // The draws between a begin and an end are listed under the marker.
    void beginExtendedMarker(const void* marker);
    // The marker appended to the workload, or none (no marker, or no draw since it was set).
    const WorkloadMarker* endExtendedMarker();
    // The per-frame values the extended commands set; the frame's end resets them.
    void setTexcoordPeriod(int16_t s, int16_t t);
    void setRefreshRate(uint16_t rate) { refreshRateOverride = rate; }
    void setRenderToRAM(uint8_t value) { renderToRAMOverride = value; }
    void setDitherNoiseStrength(uint16_t value) { ditherNoiseStrength = static_cast<float>(value) / 1024.0f; }
    void resetPerFrameValues();
    // The workload being filled: the one at the workload queue's write cursor.
    Workload& currentWorkload();

    // Closes the current framebuffer pair; nothing when every pair is closed.
    void submitFramebufferPair(FlushReason reason);
    // The frame's end: closes the framebuffer pairs and hands the workload over.
    void fullSync();
    // One screen update with the VI registers of this retrace (`early`: from
    // the frame's end): queues a present request when the picture changed.
    void updateScreen(const VI& vi, bool early);
    // Runs before each display list: framebuffers the CPU changed since the
    // last frame wrote them back to RAM go to the GPU before anything is drawn.
    void preWalk();
    // Render to RAM: renders the closed pairs not yet rendered, up to pair n,
    // and reads them back into guest RAM.
    void renderFramebufferPairs(uint32_t n);
    // The developer window (developer mode only), under the present queue's
    // inspector lock; without an inspector it only takes and releases it.
    void drawGameEditor();
    // The window itself, on the current ImGui context (a bare one in tests),
    // and the publishing of what its controls changed. `selectDebugger`
    // makes "Debugger" the selected tab (a draw was chosen in the popup).
    GameEditorChanges drawGameEditorWindow(const GameEditorDeviceInfo& device, bool selectDebugger = false);
    void publishGameEditorChanges(const GameEditorChanges& changes);

    // The steps of the frame's end, in the order `fullSync` runs them.
    // Step 2: pending operations and addresses go to the last pair.
    void movePendingIntoLastPair(Workload& workload);
    // Step 3: whether this frame renders to RAM.
    bool renderToRAMEnabled() const;
    // Step 4: clamps, tile copies and TMEM fallbacks of every draw tile.
    void checkTiles(Workload& workload);
    // Step 5: shader descriptions, face-index starts, the per-draw GPU
    // arrays and the shader cache's submissions.
    void finalizeDrawCalls(Workload& workload);
    // Step 5's flags of one draw of a projection of that type.
    uint32_t shaderFlags(const DrawCall& call, uint32_t projectionType, const Workload& workload) const;
    // Steps 6 to 9: the GPU tile array, uploads, output buffers.
    void uploadWorkload(Workload& workload, bool renderToRAM);
    // Step 11: texture loads replayed and the uploads' copies executed.
    void replayAndCopy(Workload& workload);
    // Step 15: the frame's rate and VI size.
    void setFrameRate(Workload& workload);
    // Step 17: the frame's lights and each draw's material.
    void assignLightsAndMaterials(Workload& workload);
    // One matched material: its enabled attributes and interpolation flag,
    // and the lights of its light preset placed and tinted for the draw.
    void applyMaterialPreset(Workload& workload, DrawCall& call, const PresetMaterial& material);
    // Step 18: the workload's ids and debugger state (`repeat` 1 for a re-queue).
    void fillWorkloadHeader(Workload& workload, uint32_t repeat);
    // Step 20: a frame whose last pair is the picture the VI shows is shown now.
    void presentEarly(const Workload& workload);
    // Steps 12 and 14 with render to RAM: the pairs drawn and read back, and
    // the next display list told to look for CPU writes into them.
    void renderFrameToRAM(Workload& workload);
    void finishRenderToRAM();
    // Step 22: back to the per-frame defaults; the next frame's first draw
    // loads the whole draw state.
    void endFrame();

    // Replays one pair's texture loads into TMEM and records its tile
    // textures; the counters carry over from pair to pair.
    void replayTextureLoads(Workload& workload, WorkloadFramebufferPair& pair, uint64_t& loadCounter,
                            uint64_t& tileCounter);
    void recordTileTexture(Workload& workload, DrawCallTile& tile, WorkloadFramebufferPair& pair,
                           const DrawCall& call);

    uint8_t* rdram;
    uint32_t* miInterruptRegister;
    void (*checkInterrupts)();
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    TextureUploadTracker textureUploadTracker;
    // Where the tracker dumps textures; empty while dumping is off.
    std::filesystem::path dumpDirectory;
    FramebufferManager framebufferManager;
    TextureTempPool texturePool;
    RenderTargetManager renderTargetManager;
    // Render to RAM's own GPU objects (made by `setup`; the dummy depth
    // target on first need).
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    std::unique_ptr<FramebufferObjectCache> framebufferObjectCache;
    std::unique_ptr<RSPProcessor> rspProcessor;
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    uint32_t renderedPairCount = 0;  // pairs of this frame rendered to RAM
    uint32_t resolvedTileCount = 0;  // tiles of this frame resolved for them
    bool vertexPassDone = false;     // the frame's vertex pass ran
    uint64_t workloadIdCounter = 0;
    std::vector<uint64_t> evictedTextureHashes;
    std::vector<rhi::RenderBufferBarrier> copyBarriers;  // the uploads' barriers, kept across frames
    DrawCall drawCall;
    DrawStateChangeMask drawStateChanges;
    // The open marker; its draw count counts the draws since it was set.
    WorkloadMarker extendedMarker;
    bool lightsUsed = false;
    // The tile copies this frame's reinterpretations made, by what they are
    // known by; the frame's end forgets them with the copies.
    std::unordered_map<uint64_t, uint64_t> tileReinterpretations;
    std::vector<FramebufferOperation> pendingFramebufferOperations;
    std::vector<uint32_t> pendingFramebufferAddresses;
    std::vector<CommandPointer> displayListStack;
    uint32_t displayListDepthLimit = kDefaultDisplayListDepthLimit;
    bool walkAbandoned = false;
    bool dpInterruptRaised = false;   // by the list being walked (its full sync)
    uint32_t displayListAddress = 0;  // the list being walked
    uint64_t displayListCounter = 0;  // lists walked so far
    bool ramSyncPending = true;
    uint32_t lastWorkloadCursor = 0;
    VI lastVI;
    uint32_t lastVIRepeatCount = 0;
    uint64_t lastPresentedRAMHash = 0;
    VIHistory viHistory;
    MaterialPresetLibrary materialPresets;
    DrawCallLibrary drawCallLibrary;
    DrawCallLibraryInspector drawCallLibraryInspector;
    DebuggerInspector debuggerInspector;
    FreeCameraController freeCameraController;
    // The game editor changed the user configuration: "kiln.json" is written
    // after the next display list.
    bool configurationSaveQueued = false;
    const char* editorMessage = nullptr;  // the last configuration change's note
    SampleTimer displayListTimer{kProfileSampleCount};  // "Display List (CPU)"
    SampleTimer updateScreenTimer{kProfileSampleCount};  // "Update Screen (CPU)"
    SampleTimer updateScreenVITimer{kProfileSampleCount};  // "Update Screen (VI Changed)"
    uint64_t workloadCounter = 0;
    uint64_t presentCounter = 0;
    uint32_t sampleCountIndex = 0;  // 0..3 for 1, 2, 4 or 8 samples
    External ext;

    // Per-frame values of the extended commands.
    float texcoordPeriod[4] = {8092.0f, 8092.0f, 0.0f, 0.0f};
    uint16_t refreshRateOverride = 0xFFFF;  // none
    uint8_t renderToRAMOverride = 0xFF;     // follow the emulator configuration
    float ditherNoiseStrength = 1.0f;
    bool extendedRDRAM = false;
    bool vertexTestActive = false;

    uint32_t rdpHalf1 = 0;
    uint32_t rdpHalf2 = 0;

private:
    // The pending framebuffer addresses and operations go to the pair.
    void movePendingInto(WorkloadFramebufferPair& pair);
    // The tile range of the current draw (part of loading the draw state).
    void loadTiles();
    void addWarning(Workload& workload, uint32_t kind, std::string text, uint32_t a, uint32_t b = 0,
                    uint32_t c = 0);
    bool developerMode() const;
    // Screen updates only record the VI; presents come from the frame's end.
    bool presentEarlyOnly() const;
    // While paused: the last workload and present are queued again.
    void repeatLastFrame();
    void setForcedFramebuffer(Present& present) const;
    void beginRenderToRAMRecording(const Workload& workload);
    void drawGameEditorConfiguration(const GameEditorDeviceInfo& device, GameEditorChanges& changes);
    void drawGameEditorTextures();
    void drawGameEditorRender(const GameEditorDeviceInfo& device);
};

}  // namespace Kiln
