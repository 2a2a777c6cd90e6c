#include "renderer/app/application.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/events/fatal_event.h"
#include "core/files/atomic_write.h"
#include "renderer/app/driver_workarounds.h"
#include "renderer/app/render_interface_factory.h"
#include "renderer/base/log.h"
#include "renderer/base/user_folder.h"
#include "renderer/frame/draw_hooks.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/shader_compiler.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/tools/file_dialog.h"
#include "renderer/tools/inspector.h"

namespace Kiln {

namespace {

using API = UserConfiguration::GraphicsAPI;

constexpr size_t kConfigurationReadLimit = 64 * 1024;

constexpr int32_t apiNumber(API api) { return api == API::Vulkan ? 1 : 0; }

// The "kiln.json" text, at most the read limit; none when the file does not
// open. `tooLarge` reports a file beyond the limit.
std::optional<std::string> readConfigurationFile(const std::filesystem::path& path, bool& tooLarge) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return std::nullopt;
    std::string text(kConfigurationReadLimit + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    tooLarge = text.size() > kConfigurationReadLimit;
    return text;
}

}  // namespace

uint32_t rasterCompileThreadCount(uint32_t threadCount) { return std::max<uint32_t>(1, threadCount / 2); }

uint32_t rasterUberThreadCount(uint32_t threadCount) {
    return static_cast<uint32_t>(std::max<int64_t>(1, static_cast<int64_t>(threadCount) - 2));
}

bool createUserFolder(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw std::filesystem::filesystem_error("status", folder, error);
    }
    if (std::filesystem::is_directory(status)) return false;
    const bool created = std::filesystem::create_directories(folder, error);
    if (error) throw std::filesystem::filesystem_error("create_directories", folder, error);
    return created;
}

Application::Application(const Core& core, const ApplicationConfiguration& appConfig)
    : core(core), appConfig(appConfig) {
    threadCount = std::max(1u, std::thread::hardware_concurrency());
    inspectorCreated = false;
    FileDialog::initialize();
    if (this->appConfig.detectUserFolder) this->appConfig.userFolder = userFolder(this->appConfig.appId).string();
    if (!this->appConfig.userFolder.empty()) {
        const std::filesystem::path folder = this->appConfig.userFolder;
        userPaths = {folder, folder / "games", folder / "kiln.json", folder / "kiln-imgui.ini", folder / "kiln.log"};
        createUserFolder(folder);
    }
}

Application::~Application() {
    // Releasing the device or the interface while the queues still use them
    // is not safe, so an application destroyed while set up ends first.
    if (device != nullptr || renderInterface != nullptr) end();
}

bool Application::saveConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths[0].empty()) return false;
    createUserFolder(userPaths[0]);
    std::ostringstream text;
    if (!userConfig.write(text)) return false;
    const std::string bytes = text.str();
    try {
        qv::write_file_atomically(userPaths[2],
                                  std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    } catch (const std::exception& error) {
        logMessage("Unable to save %s: %s\n", userPaths[2].c_str(), error.what());
        return false;
    }
    return true;
}

void Application::loadConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths[0].empty()) {
        saveConfiguration();
        return;
    }
    bool tooLarge = false;
    const std::optional<std::string> text = readConfigurationFile(userPaths[2], tooLarge);
    if (!text) {
        saveConfiguration();
        return;
    }
    bool readOk = false;
    if (tooLarge) {
        logMessage("%s is larger than 64 KiB; the defaults are used.\n", userPaths[2].c_str());
        userConfig = UserConfiguration();
    } else {
        std::istringstream stream(*text);
        readOk = userConfig.read(stream);
    }
    userConfig.validate();
    if (!readOk) saveConfiguration();
}

int32_t Application::createDevice() {
    const RenderInterfaceFactory factory = renderInterfaceFactory();
    API chosen = resolveGraphicsAPI(userConfig.graphicsAPI);
    const int attempts = userConfig.graphicsAPI == API::Automatic ? 2 : 1;
    for (int attempt = 0; attempt < attempts && device == nullptr; ++attempt) {
        if (attempt > 0) {
            if (chosen == API::D3D12) {
                logMessage("Unable to initialize a D3D12 device. Falling back to Vulkan.\n");
                chosen = API::Vulkan;
            } else if (chosen == API::Vulkan) {
                logMessage("Unable to initialize a Vulkan device. Falling back to D3D12.\n");
                chosen = API::D3D12;
            }
            renderInterface.reset();
        }
        if (chosen == API::Metal) {
            logMessage("Metal is not supported on this platform. Please select a different Graphics API.\n");
            return SetupGraphicsAPIUnsupported;
        }
        if (chosen != API::D3D12 && chosen != API::Vulkan) {
            logMessage("Unknown Graphics API specified in configuration.\n");
            return SetupGraphicsAPIUnsupported;
        }
        chosenGraphicsAPI = apiNumber(chosen);
        renderInterface = factory(chosen);
        if (renderInterface != nullptr) device = renderInterface->createDevice("");
    }
    if (renderInterface == nullptr) {
        logMessage("Unable to initialize graphics API.\n");
        return SetupGraphicsAPIFailed;
    }
    if (device == nullptr) {
        logMessage("Unable to find compatible graphics device.\n");
        return SetupNoCompatibleDevice;
    }
    return SetupSuccess;
}

int32_t Application::fallBackToVulkan() {
    std::printf("Falling back to Vulkan due to device workaround.\n");
    device.reset();
    renderInterface.reset();
    renderInterface = renderInterfaceFactory()(API::Vulkan);
    if (renderInterface == nullptr) {
        logMessage("Unable to initialize graphics API.\n");
        return SetupGraphicsAPIFailed;
    }
    chosenGraphicsAPI = apiNumber(API::Vulkan);
    device = renderInterface->createDevice("");
    if (device == nullptr) {
        logMessage("Unable to find compatible graphics device.\n");
        return SetupNoCompatibleDevice;
    }
    return SetupSuccess;
}

int32_t Application::setup(uint32_t threadId) {
    if (!ShaderCompiler::loadLibrary()) {
        logMessage("Failed to load dynamic libraries. Make sure the dependencies are next to the Plugin's DLL.\n");
        return SetupShaderCompilerUnavailable;
    }
    loadConfiguration();

    interpreter = std::make_unique<Interpreter>();
    state = std::make_unique<State>(core.RDRAM, core.MI_INTR_REG, core.checkInterrupts);
    interpreter->state = state.get();

    appWindow = std::make_unique<ApplicationWindow>();
    if (core.window != nullptr) {
        appWindow->setup(core.window, this, threadId);
    } else {
        appWindow->setup("Kiln", this);
    }
    appWindow->measureRefreshRate();

    if (const int32_t result = createDevice(); result != SetupSuccess) return result;

    const rhi::RenderDeviceDescription& description = device->getDescription();
    std::printf("Device Name: %s\n", description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", description.vendorId);
    std::printf("Driver Version: 0x%llx\n", static_cast<unsigned long long>(description.driverVersion));

    const bool prefersHDR = device->getCapabilities().preferHDR;
    const DriverWorkarounds workarounds =
        driverWorkarounds(description, prefersHDR, userConfig, chosenGraphicsAPI == 1 ? API::Vulkan : API::D3D12,
                          userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled);
    const bool hardwareResolve = workarounds.hardwareResolve;
    if (workarounds.fallBackToVulkan) {
        if (const int32_t result = fallBackToVulkan(); result != SetupSuccess) return result;
    }

    using ColorFormat = UserConfiguration::InternalColorFormat;
    const bool usesHDR =
        userConfig.internalColorFormat == ColorFormat::High ||
        (userConfig.internalColorFormat == ColorFormat::Automatic && device->getCapabilities().preferHDR);

    if (const InitHook& hook = getInitHook()) hook(renderInterface.get(), device.get());

    for (auto& uploader : stateUploaders) uploader = std::make_unique<BufferUploader>(device.get());
    for (auto& uploader : workloadUploaders) uploader = std::make_unique<BufferUploader>(device.get());
    using ListType = rhi::RenderCommandListType;
    framebufferGraphicsWorker = std::make_unique<CommandWorker>(device.get(), "Framebuffer Graphics", ListType::DIRECT);
    textureDirectWorker = std::make_unique<CommandWorker>(device.get(), "Texture Direct", ListType::DIRECT);
    textureCopyWorker = std::make_unique<CommandWorker>(device.get(), "Texture Copy", ListType::COPY);
    workloadGraphicsWorker = std::make_unique<CommandWorker>(device.get(), "Workload Graphics", ListType::DIRECT);
    presentGraphicsWorker = std::make_unique<CommandWorker>(device.get(), "Present Graphics", ListType::DIRECT);

    const bool presentWait = device->getCapabilities().presentWait;
    if (appWindow->windowHandle != nullptr) {
        swapChain = presentGraphicsWorker->commandQueue->createSwapChain(
            appWindow->windowHandle, userConfig.displayBuffering == 1 ? 3 : 2, rhi::RenderFormat::B8G8R8A8_UNORM,
            presentWait ? (chosenGraphicsAPI == 1 ? 2 : 1) : 0);
    }
    if (swapChain == nullptr || !swapChain->valid()) {
        // Without a swap chain nothing could ever be shown.
        logMessage("Unable to create a swap chain for the window.\n");
        swapChain.reset();
        return SetupNoCompatibleDevice;
    }

    const rhi::RenderFormat colorFormat =
        usesHDR ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
    const uint32_t sampleCount = static_cast<uint32_t>(userConfig.antialiasingSampleCount());
    if ((device->getSampleCountsSupported(colorFormat) &
         device->getSampleCountsSupported(rhi::RenderFormat::D32_FLOAT) & sampleCount) == 0) {
        userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    }
    const rhi::RenderMultisampling multisampling = makeMultisampling(
        static_cast<uint32_t>(userConfig.antialiasingSampleCount()), device->getCapabilities().sampleLocations);

    shaderLibrary = std::make_unique<ShaderLibrary>(usesHDR, hardwareResolve);
    if (!shaderLibrary->setupCommonPipelines(renderInterface.get(), device.get()) ||
        !shaderLibrary->setupMultisamplingPipelines(renderInterface.get(), device.get(), multisampling)) {
        return SetupGraphicsAPIFailed;
    }

    rasterShaderCache = std::make_unique<RasterShaderCache>(
        rasterCompileThreadCount(threadCount), rasterUberThreadCount(threadCount),
        device->getCapabilities().cpuDevice ? SpecializedDraws::waitForBuild : SpecializedDraws::uberUntilBuilt);
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, shaderLibrary.get(),
                             multisampling);

    textureCache = std::make_unique<TextureCache>(textureDirectWorker.get(), textureCopyWorker.get(),
                                                  std::max(1u, threadCount / 4), shaderLibrary.get());
    textureCache->setMemoryLimit(textureMemoryLimit(device->getDescription().dedicatedVideoMemory));
    // The raster texture array's last slot is the fallback texture's.
    textureCache->setIndexLimit(rasterTextureArraySize(device.get()) - 1);

    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    sharedQueueState = std::make_unique<QueueSharedState>();
    sharedQueueState->setUserConfig(userConfig, false);
    sharedQueueState->setEmulatorConfig(emulatorConfig);
    sharedQueueState->setEnhancementConfig(enhancementConfig);
    {
        std::lock_guard lock(sharedQueueState->configurationMutex);
        if (swapChain->getWidth() != sharedQueueState->swapChainWidth ||
            swapChain->getHeight() != sharedQueueState->swapChainHeight) {
            sharedQueueState->swapChainWidth = swapChain->getWidth();
            sharedQueueState->swapChainHeight = swapChain->getHeight();
            sharedQueueState->swapChainChanged = true;
        }
    }
    {
        std::lock_guard lock(sharedQueueState->configurationMutex);
        sharedQueueState->displayRefreshRate = appWindow->refreshRate();
    }
    sharedQueueState->renderTargetManager.setMultisampling(multisampling);
    sharedQueueState->renderTargetManager.setUsesHDR(usesHDR);

    workloadQueue->setup(
        {.device = device.get(),
         .workloadGraphicsWorker = workloadGraphicsWorker.get(),
         .uploaders = {workloadUploaders[0].get(), workloadUploaders[1].get(), workloadUploaders[2].get()},
         .presentQueue = presentQueue.get(),
         .sharedQueueState = sharedQueueState.get(),
         .rasterShaderCache = rasterShaderCache.get(),
         .textureCache = textureCache.get(),
         .shaderLibrary = shaderLibrary.get(),
         .graphicsAPI = chosenGraphicsAPI});
    presentQueue->setup({.appWindow = appWindow.get(),
                         .device = device.get(),
                         .swapChain = swapChain.get(),
                         .presentGraphicsWorker = presentGraphicsWorker.get(),
                         .workloadQueue = workloadQueue.get(),
                         .sharedQueueState = sharedQueueState.get(),
                         .shaderLibrary = shaderLibrary.get(),
                         .graphicsAPI = chosenGraphicsAPI});
    state->setup({.app = this,
                  .appWindow = appWindow.get(),
                  .interpreter = interpreter.get(),
                  .device = device.get(),
                  .swapChain = swapChain.get(),
                  .framebufferGraphicsWorker = framebufferGraphicsWorker.get(),
                  .shaderLibrary = shaderLibrary.get(),
                  .drawDataUploader = stateUploaders[0].get(),
                  .transformsUploader = stateUploaders[1].get(),
                  .workloadUploader = stateUploaders[2].get(),
                  .workloadQueue = workloadQueue.get(),
                  .presentQueue = presentQueue.get(),
                  .sharedQueueState = sharedQueueState.get(),
                  .rasterShaderCache = rasterShaderCache.get(),
                  .textureCache = textureCache.get(),
                  .emulatorConfig = &emulatorConfig,
                  .enhancementConfig = &enhancementConfig,
                  .userConfig = &userConfig,
                  .displayListApiTimer = &displayListApiTimer,
                  .updateScreenApiTimer = &updateScreenApiTimer,
                  .graphicsAPI = chosenGraphicsAPI});
    state->rdp->setRDPGBI();
    return SetupSuccess;
}

void Application::processDisplayLists(uint8_t*, uint32_t startAddress, uint32_t endAddress, bool isHLE) {
    if (state->debuggerInspector.paused) {
        // Nothing is interpreted; the caller still sees the task finish.
        state->dpInterrupt();
        if (isHLE) state->spInterrupt();
        return;
    }
    if (isHLE) {
        displayListApiTimer.logAndRestart();
        interpreter->runHLE(startAddress);
        state->spInterrupt();
    } else {
        interpreter->runRDP(startAddress, startAddress,
                            endAddress == 0 ? std::nullopt : std::optional<uint32_t>(endAddress));
    }
    if (state->configurationSaveQueued) {
        bool applied = false;
        {
            std::lock_guard lock(sharedQueueState->configurationMutex);
            applied = sharedQueueState->configurationApplied;
        }
        if (applied) {
            saveConfiguration();
            state->configurationSaveQueued = false;
        }
    }
}

void Application::updateScreen() {
    appWindow->installInputFilterIfWanted();
    updateScreenApiTimer.logAndRestart();
    VI vi;
    const uint32_t* const registers[VI::RegisterCount] = {
        core.VI_STATUS_REG,  core.VI_ORIGIN_REG,  core.VI_WIDTH_REG,   core.VI_INTR_REG,   core.VI_V_CURRENT_LINE_REG,
        core.VI_TIMING_REG,  core.VI_V_SYNC_REG,  core.VI_H_SYNC_REG,  core.VI_LEAP_REG,   core.VI_H_START_REG,
        core.VI_V_START_REG, core.VI_V_BURST_REG, core.VI_X_SCALE_REG, core.VI_Y_SCALE_REG};
    for (uint32_t i = 0; i < VI::RegisterCount; ++i) vi.registers[i] = *registers[i];
    vi.registers[VI::Origin] &= 0xFFFFFF;
    vi.registers[VI::Width] &= 0xFFF;
    vi.registers[VI::Intr] &= 0x3FF;
    vi.registers[VI::VCurrentLine] &= 0x3FF;
    vi.registers[VI::VSync] &= 0x3FF;
    state->updateScreen(vi, false);
}

void Application::end() {
    if (interpreter != nullptr) interpreter->state = nullptr;
    state.reset();
    // Both queues' threads end before either queue goes: each thread may be
    // waiting on the other queue.
    if (workloadQueue != nullptr) workloadQueue->stop();
    if (presentQueue != nullptr) presentQueue->stop();
    workloadQueue.reset();
    presentQueue.reset();
    if (device != nullptr) {
        if (const DeinitHook& hook = getDeinitHook()) hook();
    }
    for (auto& uploader : stateUploaders) uploader.reset();
    for (auto& uploader : workloadUploaders) uploader.reset();
    sharedQueueState.reset();
    rasterShaderCache.reset();
    textureCache.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    shaderLibrary.reset();
    device.reset();
    renderInterface.reset();
    FileDialog::finish();
}

void Application::toggleDevFeature(int32_t kind) {
    switch (kind) {
        case 0: {
            if (!userConfig.developerMode) {
                std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
                return;
            }
            if (presentQueue == nullptr) return;
            std::lock_guard lock(presentQueue->inspectorMutex);
            if (presentQueue->inspector != nullptr) {
                presentQueue->inspector.reset();
                return;
            }
            presentQueue->inspector =
                std::make_unique<Inspector>(device.get(), swapChain.get(), chosenGraphicsAPI, appWindow->sdlWindow);
            if (!userPaths[0].empty()) presentQueue->inspector->setIniPath(userPaths[3]);
            inspectorCreated = true;
            return;
        }
        case 2:
            if (presentQueue != nullptr) {
                bool shown = presentQueue->showRDRAM.load();
                while (!presentQueue->showRDRAM.compare_exchange_weak(shown, !shown)) {}
            }
            return;
        case 3:
            if (textureCache != nullptr) textureCache->developerToggle = textureCache->developerToggle == 0 ? 1 : 0;
            return;
        default:
            return;
    }
}

bool Application::filterSdlEvent(SDL_Event* event) {
    if (userConfig.developerMode && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen.load()) {
        std::lock_guard lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr && presentQueue->inspector->handleSdlEvent(event)) return true;
    }
    if (event->type == SDL_KEYDOWN) {
        const SDL_Scancode key = event->key.keysym.scancode;
        if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F4) {
            toggleDevFeature(static_cast<int32_t>(key - SDL_SCANCODE_F1));
            return true;
        }
    }
    return false;
}

void Application::updateMultisampling() {
    if (!device->getCapabilities().sampleLocations) return;
    workloadQueue->waitForWorkloadId(state->workloadCounter);
    presentQueue->waitForPresentId(state->presentCounter);
    workloadQueue->waitForIdle();
    presentQueue->waitForIdle();
    rasterShaderCache->discardPendingAndWait();
    rasterShaderCache->clear();
    const rhi::RenderMultisampling multisampling = makeMultisampling(
        static_cast<uint32_t>(userConfig.antialiasingSampleCount()), device->getCapabilities().sampleLocations);
    shaderLibrary->setupMultisamplingPipelines(renderInterface.get(), device.get(), multisampling);
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, shaderLibrary.get(),
                             multisampling);
    {
        std::lock_guard lock(sharedQueueState->batchMutex);
        for (PresentBatch& batch : sharedQueueState->presentBatches) batch.final = true;
    }
    sharedQueueState->batchCondition.notify_all();
    sharedQueueState->renderTargetManager.destroyAll();
    sharedQueueState->renderTargetManager.setMultisampling(multisampling);
    workloadQueue->resetTargets();
    state->updateMultisampling();
    rasterShaderCache->getUber()->waitForPipelines();
}

}  // namespace Kiln
