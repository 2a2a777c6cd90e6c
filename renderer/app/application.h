// The renderer's root object. It owns every renderer component, sets them up
// in a fixed order (with the graphics-API fallbacks and driver workarounds),
// feeds the caller's display lists and screen updates into the draw-call
// State, tears everything down in a fixed order and answers the window's
// input-filter questions for the developer keys. Everything but the input
// filters runs on the caller's thread.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "renderer/base/application_configuration.h"
#include "renderer/base/application_window.h"
#include "renderer/base/sample_timer.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/state.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {

// What `setup` returns; the caller reports any other result than success.
enum SetupResult : int32_t {
    SetupSuccess = 0,
    SetupShaderCompilerUnavailable = 1,
    SetupGraphicsAPIUnsupported = 2,
    SetupGraphicsAPIFailed = 3,
    SetupNoCompatibleDevice = 4,
};

// The compile and uber thread counts of the raster shader cache for a number
// of hardware threads.
uint32_t rasterCompileThreadCount(uint32_t threadCount);
uint32_t rasterUberThreadCount(uint32_t threadCount);

class Application : public ApplicationWindow::Listener, public GameEditorHost {
public:
    // What the caller hands in, copied at construction. Every register is a
    // pointer to a 32-bit word the caller owns.
    struct Core {
        NativeWindow window = nullptr;  // none: the application makes its own window
        uint8_t* HEADER = nullptr;      // 64 bytes in place of the cartridge header
        uint8_t* RDRAM = nullptr;
        uint8_t* DMEM = nullptr;  // 4 KiB each
        uint8_t* IMEM = nullptr;
        uint32_t* MI_INTR_REG = nullptr;
        uint32_t* DPC_START_REG = nullptr;
        uint32_t* DPC_END_REG = nullptr;
        uint32_t* DPC_CURRENT_REG = nullptr;
        uint32_t* DPC_STATUS_REG = nullptr;
        uint32_t* DPC_CLOCK_REG = nullptr;
        uint32_t* DPC_BUFBUSY_REG = nullptr;
        uint32_t* DPC_PIPEBUSY_REG = nullptr;
        uint32_t* DPC_TMEM_REG = nullptr;
        uint32_t* VI_STATUS_REG = nullptr;
        uint32_t* VI_ORIGIN_REG = nullptr;
        uint32_t* VI_WIDTH_REG = nullptr;
        uint32_t* VI_INTR_REG = nullptr;
        uint32_t* VI_V_CURRENT_LINE_REG = nullptr;
        uint32_t* VI_TIMING_REG = nullptr;
        uint32_t* VI_V_SYNC_REG = nullptr;
        uint32_t* VI_H_SYNC_REG = nullptr;
        uint32_t* VI_LEAP_REG = nullptr;
        uint32_t* VI_H_START_REG = nullptr;
        uint32_t* VI_V_START_REG = nullptr;
        uint32_t* VI_V_BURST_REG = nullptr;
        uint32_t* VI_X_SCALE_REG = nullptr;
        uint32_t* VI_Y_SCALE_REG = nullptr;
        // Called after the renderer set bits in the interrupt register.
        void (*checkInterrupts)() = nullptr;
    };

    // Never fails on its own; a user folder that cannot be made throws
    // std::filesystem::filesystem_error.
    Application(const Core& core, const ApplicationConfiguration& appConfig);
    // Ends whatever is still set up, then releases the rest.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Once. `threadId` names the thread whose window messages the inspector
    // watches (0: every thread). A result other than success leaves what was
    // created in place.
    int32_t setup(uint32_t threadId);
    // `memory` is guest RAM, the addresses byte offsets into it (end 0: none).
    void processDisplayLists(uint8_t* memory, uint32_t startAddress, uint32_t endAddress, bool isHLE);
    void updateScreen();
    // Stops and releases the rendering components; the application stays.
    void end();
    void setUserConfig(bool reset) { sharedQueueState->setUserConfig(userConfig, reset); }
    // Writes "kiln.json" when the file is in use; false when nothing was written.
    bool saveConfiguration();
    // The developer keys: 0 inspector, 1 nothing, 2 RDRAM view, 3 the texture cache's switch.
    void toggleDevFeature(int32_t kind);
    void updateMultisampling() override;

    bool wantsInputFilter() override { return userConfig.developerMode; }
    bool filterSdlEvent(SDL_Event* event) override;

    Core core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    int32_t chosenGraphicsAPI = 0;  // 0 Direct3D 12, 1 Vulkan
    // The user folder, "games", "kiln.json", "kiln-imgui.ini" and "kiln.log"
    // in it; all empty without a user folder.
    std::array<std::filesystem::path, 5> userPaths;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<State> state;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;
    // Draw data, transforms and synchronous rendering of the State, then the
    // workload queue's three.
    std::array<std::unique_ptr<BufferUploader>, 3> stateUploaders;
    std::array<std::unique_ptr<BufferUploader>, 3> workloadUploaders;
    std::unique_ptr<CommandWorker> framebufferGraphicsWorker;
    std::unique_ptr<CommandWorker> textureDirectWorker;
    std::unique_ptr<CommandWorker> textureCopyWorker;
    std::unique_ptr<CommandWorker> workloadGraphicsWorker;
    std::unique_ptr<CommandWorker> presentGraphicsWorker;
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<QueueSharedState> sharedQueueState;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    uint32_t threadCount = 1;
    SampleTimer displayListApiTimer{120};   // "Display List (API)"
    SampleTimer updateScreenApiTimer{120};  // "Update Screen (API)"

private:
    void loadConfiguration();
    // Creates the render interface and device of the chosen API, with the
    // fallbacks; a result other than success when none could be made.
    int32_t createDevice();
    int32_t fallBackToVulkan();
};

// Creates the folder with its missing parents; false when it already was a
// directory. A status error other than a missing path, or a failed creation,
// throws std::filesystem::filesystem_error ("status", "create_directories").
bool createUserFolder(const std::filesystem::path& folder);

}  // namespace Kiln
