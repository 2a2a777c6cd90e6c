// The State's developer window: the three configurations, the texture packs
// and dumps, the debugger panel and the frame times.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <mutex>
#include <vector>

#include "core/events/fatal_event.h"
#include "renderer/base/application_configuration.h"
#include "renderer/base/application_window.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/render_target.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/game_editor.h"
#include "renderer/hle/state.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/textures/replacement_directory.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/textures/texture_map.h"
#include "renderer/tools/file_dialog.h"
#include "renderer/tools/inspector.h"

namespace Kiln {

namespace {

constexpr const char* kEditorRestartMessage = "You must restart the application for this change to be applied.";
constexpr const char* kEditorUnavailableApiMessage = "This API is not available on this platform!";
constexpr const char* kEditorAntialiasingLabels[] = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
constexpr const char* kEditorPresentationModes[] = {"Console", "Skip Buffering", "Present Early"};
constexpr const char* kEditorReplacementShifts[] = {"None", "Half"};
constexpr const char* kEditorReplacementOperations[] = {"Preload", "Stream", "Stall"};

// A combo over an enumeration's names; true when the choice changed.
template <class Enum, size_t N>
bool editorEnumCombo(const char* label, Enum& value, const std::array<const char*, N>& names) {
    int32_t index = static_cast<int32_t>(value);
    if (!ImGui::Combo(label, &index, names.data(), static_cast<int>(N))) return false;
    value = static_cast<Enum>(index);
    return true;
}

// One frame-time plot with its average line.
void editorFrameTimePlot(const char* label, const char* averageFormat, const SampleTimer* timer) {
    std::vector<float> samples(kProfileSampleCount, 0.0f);
    double average = 0.0;
    if (timer != nullptr) {
        const std::vector<double>& source = timer->getSamples();
        for (size_t i = 0; i < samples.size() && i < source.size(); ++i) samples[i] = static_cast<float>(source[i]);
        average = timer->getAverage();
    }
    ImGui::PlotLines(label, samples.data(), static_cast<int>(samples.size()), 0, nullptr, 0.0f, FLT_MAX,
                     ImVec2(0.0f, 40.0f));
    ImGui::Text(averageFormat, average, average > 0.0 ? 1000.0 / average : 0.0);
}

const char* editorGraphicsApiLine(int32_t api) {
    switch (api) {
        case 0:
            return "Graphics API: D3D12";
        case 1:
            return "Graphics API: Vulkan";
        case 2:
            return "Graphics API: Metal";
        default:
            return "Graphics API: Unknown";
    }
}

// Folders or pack files chosen one after the other until a dialog is cancelled.
std::vector<ReplacementDirectory> editorChooseRepeatedly(bool packs) {
    std::vector<ReplacementDirectory> chosen;
    for (;;) {
        const std::filesystem::path path =
            packs ? FileDialog::getOpenFilename({FileFilter("KTZ Files", "ktz")}) : FileDialog::getDirectoryPath();
        if (path.empty()) return chosen;
        chosen.push_back({path, ""});
    }
}

}  // namespace

GameEditorDeviceInfo GameEditorDeviceInfo::of(const rhi::RenderDevice* device, bool usesHDR) {
    GameEditorDeviceInfo info;
    if (device == nullptr) return info;
    const rhi::RenderDeviceCapabilities& caps = device->getCapabilities();
    info.sampleLocations = caps.sampleLocations;
    info.targetSampleCounts = device->getSampleCountsSupported(colorBufferFormat(usesHDR)) &
                              device->getSampleCountsSupported(depthBufferFormat());
    info.vendorId = device->getDescription().vendorId;
    info.driverVersion = device->getDescription().driverVersion;
    info.raytracing = caps.raytracing;
    info.raytracingStateUpdate = caps.raytracingStateUpdate;
    info.descriptorIndexing = caps.descriptorIndexing;
    info.scalarBlockLayout = caps.scalarBlockLayout;
    info.samplerMirrorClampToEdge = caps.samplerMirrorClampToEdge;
    info.presentWait = caps.presentWait;
    info.displayTiming = caps.displayTiming;
    info.preferHDR = caps.preferHDR;
    return info;
}

void State::drawGameEditor() {
    PresentQueue* presents = ext.presentQueue;
    if (presents == nullptr) return;
    std::lock_guard inspectorLock(presents->inspectorMutex);
    Inspector* inspector = presents->inspector.get();
    if (inspector == nullptr) return;
    inspector->newFrame();

    if (ext.app != nullptr && ext.app->inspectorCreated) {
        debuggerInspector.camera.enabled = false;
        ext.app->inspectorCreated = false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (debuggerInspector.camera.enabled) {
        freeCameraController.update(debuggerInspector.camera, static_cast<int32_t>(io.MousePos.x),
                                    static_cast<int32_t>(io.MousePos.y), static_cast<int32_t>(io.DisplaySize.x),
                                    static_cast<int32_t>(io.DisplaySize.y));
    }
    Workload& shown = ext.workloadQueue->workloads[lastWorkloadCursor];
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && !io.WantCaptureMouse && ext.sharedQueueState != nullptr) {
        uint32_t width = 0;
        uint32_t height = 0;
        {
            std::lock_guard lock(ext.sharedQueueState->configurationMutex);
            width = ext.sharedQueueState->swapChainWidth;
            height = ext.sharedQueueState->swapChainHeight;
        }
        const bool removeBorders = ext.enhancementConfig != nullptr && ext.enhancementConfig->removeBlackBorders;
        const VIViewportAndScissor placement =
            VIRenderer::getViewportAndScissor(width, height, lastVI, {1.0f, 1.0f}, 1, removeBorders);
        const std::array<uint32_t, 2> size = lastVI.framebufferSize();
        if (placement.viewport.width > 0.0f && placement.viewport.height > 0.0f) {
            const float x = (io.MousePos.x - placement.viewport.x) / placement.viewport.width * float(size[0]);
            const float y = (io.MousePos.y - placement.viewport.y) / placement.viewport.height * float(size[1]);
            debuggerInspector.pickDrawCallsAt(shown, x, y);
        }
    }
    const bool selectDebugger = debuggerInspector.callIndexPopup(shown);

    const GameEditorChanges changes =
        drawGameEditorWindow(GameEditorDeviceInfo::of(ext.device, ext.shaderLibrary != nullptr &&
                                                                      ext.shaderLibrary->usesHDR),
                             selectDebugger);
    drawCallLibraryInspector.draw(drawCallLibrary, materialPresets);
    inspector->endFrame();
    publishGameEditorChanges(changes);
}

GameEditorChanges State::drawGameEditorWindow(const GameEditorDeviceInfo& device, bool selectDebugger) {
    GameEditorChanges changes;
    if (!ImGui::Begin("Game editor")) {
        ImGui::End();
        return changes;
    }
    if (ImGui::BeginTabBar("##tabs")) {
        if (ImGui::BeginTabItem("Configuration")) {
            drawGameEditorConfiguration(device, changes);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Textures")) {
            drawGameEditorTextures();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Debugger", nullptr, selectDebugger ? ImGuiTabItemFlags_SetSelected : 0)) {
            if (ext.workloadQueue != nullptr) {
                DrawCallKey key;
                bool createDrawCallMod = false;
                debuggerInspector.inspect(ext.device, lastVI, ext.workloadQueue->workloads[lastWorkloadCursor],
                                          framebufferManager, ext.textureCache, key, createDrawCallMod);
                if (createDrawCallMod) drawCallLibraryInspector.beginNewPreset(key);
            }
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Render")) {
            drawGameEditorRender(device);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
    return changes;
}

void State::drawGameEditorConfiguration(const GameEditorDeviceInfo& device, GameEditorChanges& changes) {
    using Config = UserConfiguration;
    if (ext.userConfig != nullptr) {
        Config& config = *ext.userConfig;
        ImGui::TextUnformatted("User Configuration (persistent)");
        bool user = false;
        bool resolution = false;
        if (editorEnumCombo("Graphics API", config.graphicsAPI, kGraphicsAPINames)) {
            user = true;
            const Config::GraphicsAPI resolved = resolveGraphicsAPI(config.graphicsAPI);
            const bool available = resolved == Config::GraphicsAPI::Vulkan;
            editorMessage = !available                                                ? kEditorUnavailableApiMessage
                            : static_cast<int32_t>(resolved) != ext.graphicsAPI ? kEditorRestartMessage
                                                                                      : nullptr;
        }
        resolution |= editorEnumCombo("Resolution Mode", config.resolution, kResolutionNames);
        if (config.resolution == Config::Resolution::Manual) {
            resolution |= ImGui::InputDouble("Resolution Multiplier", &config.resolutionMultiplier, 0.0, 0.0, "%.6f");
        }
        resolution |= ImGui::InputInt("Downsample Multiplier", &config.downsampleMultiplier);

        ImGui::TextUnformatted("Antialiasing");
        ImGui::BeginDisabled(!device.sampleLocations);
        for (int32_t i = 0; i < 4; ++i) {
            if ((device.targetSampleCounts & (1u << i)) == 0) continue;
            ImGui::SameLine();
            // A disabled control never changes the choice, however it is activated.
            if (ImGui::RadioButton(kEditorAntialiasingLabels[i], static_cast<int32_t>(config.antialiasing) == i) &&
                device.sampleLocations && static_cast<int32_t>(config.antialiasing) != i) {
                config.antialiasing = static_cast<Config::Antialiasing>(i);
                changes.antialiasing = true;
                user = true;
            }
        }
        ImGui::EndDisabled();

        user |= editorEnumCombo("Filtering", config.filtering, kFilteringNames);
        resolution |= editorEnumCombo("Aspect Ratio Mode", config.aspectRatio, kAspectRatioNames);
        if (config.aspectRatio == Config::AspectRatio::Manual) {
            resolution |= ImGui::InputDouble("Aspect Ratio", &config.aspectTarget);
        }
        resolution |= editorEnumCombo("Extended GBI Aspect Ratio Mode", config.extAspectRatio, kAspectRatioNames);
        if (config.extAspectRatio == Config::AspectRatio::Manual) {
            resolution |= ImGui::InputDouble("Extended GBI Aspect Ratio", &config.extAspectTarget);
        }
        user |= editorEnumCombo("Upscale 2D Mode", config.upscale2D, kUpscale2DNames);
        user |= editorEnumCombo("Refresh Rate Mode", config.refreshRate, kRefreshRateNames);
        if (config.refreshRate == Config::RefreshRate::Manual) {
            user |= ImGui::InputInt("Refresh Rate Target", &config.refreshRateTarget);
        }
        if (editorEnumCombo("Color Format", config.internalColorFormat, kInternalColorFormatNames)) {
            user = true;
            editorMessage = kEditorRestartMessage;
        }
        if (editorEnumCombo("Hardware Resolve", config.hardwareResolve, kHardwareResolveNames)) {
            user = true;
            if (ext.shaderLibrary != nullptr) {
                ext.shaderLibrary->usesHardwareResolve = config.hardwareResolve != Config::HardwareResolve::Disabled;
            }
        }
        user |= ImGui::Checkbox("Three-Point Filtering", &config.threePointFiltering);
        user |= ImGui::Checkbox("High Performance State", &config.idleWorkActive);
        if (editorMessage != nullptr) ImGui::TextUnformatted(editorMessage);
        changes.userConfiguration = user || resolution;
        changes.resolutionOrAspect = resolution;
    }

    if (ext.emulatorConfig != nullptr) {
        EmulatorConfiguration& config = *ext.emulatorConfig;
        ImGui::Separator();
        ImGui::TextUnformatted("Emulator Configuration (not persistent)");
        bool changed = false;
        ImGui::TextUnformatted("Dither");
        changed |= ImGui::Checkbox("Post Blend Noise", &config.postBlendNoise);
        changed |= ImGui::Checkbox("Post Blend Noise Negative", &config.postBlendNoiseNegative);
        ImGui::TextUnformatted("Framebuffer");
        changed |= ImGui::Checkbox("Render to RAM", &config.renderToRAM);
        changed |= ImGui::Checkbox("Copy with GPU", &config.copyWithGPU);
        changes.emulatorConfiguration = changed;
    }

    if (ext.enhancementConfig != nullptr) {
        EnhancementConfiguration& config = *ext.enhancementConfig;
        ImGui::Separator();
        ImGui::TextUnformatted("Enhancement Configuration (not persistent)");
        bool changed = false;
        ImGui::TextUnformatted("Framebuffer");
        changed |= ImGui::Checkbox("Reinterpretation Fix ULS", &config.reinterpretationFixULS);
        ImGui::TextUnformatted("Presentation");
        changed |= ImGui::Combo("Mode##Presentation", &config.presentationMode, kEditorPresentationModes, 3);
        changed |= ImGui::Checkbox("Remove Black Borders", &config.removeBlackBorders);
        ImGui::TextUnformatted("Rect");
        changed |= ImGui::Checkbox("Fix LR with Scissor", &config.fixRectLR);
        ImGui::TextUnformatted("F3DEX");
        changed |= ImGui::Checkbox("Force Branch", &config.forceBranch);
        ImGui::TextUnformatted("S2DEX");
        changed |= ImGui::Checkbox("Fix Bilerp Mismatch", &config.fixBilerpMismatch);
        changed |= ImGui::Checkbox("Framebuffer Fast Path", &config.framebufferFastPath);
        ImGui::TextUnformatted("Textures");
        changed |= ImGui::Checkbox("Scale LOD", &config.scaleLOD);
        changes.enhancementConfiguration = changed;
    }
}

void State::drawGameEditorTextures() {
    TextureCache* cache = ext.textureCache;
    if (cache == nullptr) return;
    std::vector<ReplacementDirectory> directories;
    bool singleDirectory = false;
    int32_t shift = 0;
    int32_t operation = 1;
    {
        std::lock_guard lock(cache->textureMapMutex);
        const ReplacementMap& map = cache->textureMap.replacementMap;
        directories = map.directories;
        singleDirectory = map.singleDirectory;
        shift = static_cast<int32_t>(map.db.config.defaultShift);
        operation = static_cast<int32_t>(map.db.config.defaultOperation);
    }
    for (const ReplacementDirectory& directory : directories) {
        ImGui::Text("Texture replacement path: %s", directory.path.string().c_str());
    }
    if (!directories.empty()) {
        ImGui::BeginDisabled(!singleDirectory);
        if (ImGui::Combo("Default Shift", &shift, kEditorReplacementShifts, 2)) {
            cache->setReplacementDefaultShift(static_cast<uint32_t>(shift));
        }
        if (ImGui::Combo("Default Operation", &operation, kEditorReplacementOperations, 3)) {
            cache->setReplacementDefaultOperation(static_cast<uint32_t>(operation));
        }
        ImGui::EndDisabled();
        if (!singleDirectory) {
            ImGui::TextUnformatted("Properties can only be edited when loading a texture pack as a single directory.");
        }
        if (operation != 1) {
            ImGui::TextUnformatted("Operation modes other than 'Stream' are not good for performance.");
            ImGui::TextUnformatted("Only set this if you know what you're doing!");
        }
        ImGui::BeginChild("##textureReplacements", ImVec2(0.0f, 200.0f), true);
        ImGui::EndChild();
    }
    if (ImGui::Button("Load pack")) {
        const std::filesystem::path path = FileDialog::getOpenFilename({FileFilter("KTZ Files", "ktz")});
        if (!path.empty()) cache->loadReplacementDirectory({path, ""});
    }
    ImGui::SameLine();
    if (ImGui::Button("Load directory")) {
        const std::filesystem::path path = FileDialog::getDirectoryPath();
        if (!path.empty()) cache->loadReplacementDirectory({path, ""});
    }
    ImGui::SameLine();
    if (ImGui::Button("Save directory")) cache->saveReplacementDatabase();
    if (ImGui::Button(dumpDirectory.empty() ? "Start dumping textures" : "Stop dumping textures")) {
        if (dumpDirectory.empty()) {
            const std::filesystem::path folder = FileDialog::getDirectoryPath();
            if (!folder.empty()) {
                dumpDirectory = folder;
                // Every texture is dumped again from this start on.
                textureUploadTracker.dumpedHashes.clear();
            }
        } else {
            dumpDirectory.clear();
        }
    }
    if (singleDirectory) {
        ImGui::SameLine();
        if (ImGui::Button("Remove unused entries")) cache->removeUnusedDatabaseEntries();
    }
    if (!directories.empty()) {
        ImGui::SameLine();
        if (ImGui::Button("Unload textures")) cache->unloadReplacements();
    }
    for (const bool packs : {true, false}) {
        if (!packs) ImGui::SameLine();
        if (ImGui::Button(packs ? "Load packs" : "Load directories")) {
            const std::vector<ReplacementDirectory> chosen = editorChooseRepeatedly(packs);
            if (!chosen.empty()) cache->loadReplacementDirectories(chosen);
        }
    }
}

void State::drawGameEditorRender(const GameEditorDeviceInfo& device) {
    ImGui::TextUnformatted("Frametimes");
    WorkloadQueue* workloads = ext.workloadQueue;
    editorFrameTimePlot("Present", "Average Present (OS): %fms (%.1f FPS)\n",
                        ext.presentQueue != nullptr ? &ext.presentQueue->presentTimer : nullptr);
    {
        // The workload thread writes these two under the render-target mutex.
        std::unique_lock<std::mutex> rendererLock;
        if (ext.sharedQueueState != nullptr) rendererLock = std::unique_lock(ext.sharedQueueState->renderTargetMutex);
        editorFrameTimePlot("Renderer (CPU)", "Average Renderer (CPU): %fms (%.1f FPS)\n",
                            workloads != nullptr ? &workloads->rendererCPUTimer : nullptr);
        editorFrameTimePlot("Renderer (GPU)", "Average Renderer (GPU): %fms (%.1f FPS)\n",
                            workloads != nullptr ? &workloads->rendererGPUTimer : nullptr);
    }
    editorFrameTimePlot("Matching", "Average Matching (CPU): %fms (%.1f FPS)\n",
                        workloads != nullptr ? &workloads->matchingTimer : nullptr);
    editorFrameTimePlot("Workload", "Average Workload: %fms (%.1f FPS)\n",
                        workloads != nullptr ? &workloads->workloadTimer : nullptr);
    editorFrameTimePlot("Display List (API)", "Average Display List (API): %fms (%.1f FPS)\n", ext.displayListApiTimer);
    editorFrameTimePlot("Display List (CPU)", "Average Display List (CPU): %fms (%.1f FPS)\n", &displayListTimer);
    editorFrameTimePlot("Update Screen (API)", "Average Update Screen (API): %fms (%.1f FPS)\n",
                        ext.updateScreenApiTimer);
    editorFrameTimePlot("Update Screen (VI Changed)", "Average Update Screen (VI Changed): %fms (%.1f FPS)\n",
                        &updateScreenVITimer);
    editorFrameTimePlot("Update Screen (CPU)", "Average Update Screen (CPU): %fms (%.1f FPS)\n", &updateScreenTimer);

    if (ext.textureCache != nullptr) {
        uint64_t used = 0;
        uint64_t cached = 0;
        uint64_t limit = 0;
        ext.textureCache->getMemoryStats(used, cached, limit);
        constexpr double kMiB = 1024.0 * 1024.0;
        ImGui::Text("Texture Pool Used: %.1f MB\n", double(used) / kMiB);
        ImGui::Text("Texture Pool Cached: %.1f MB\n", double(cached) / kMiB);
        ImGui::Text("Texture Pool Limit: %1.f MB\n", double(limit) / kMiB);
        ImGui::Text("Average Texture Stream: %fms\n", double(ext.textureCache->getAverageStreamMicroseconds()) / 1000.0);
    }
    if (ext.rasterShaderCache != nullptr) {
        ImGui::Text("Specialized Shaders: %u", ext.rasterShaderCache->specializedShaderCount());
    }
    if (workloads != nullptr) {
        bool only = workloads->ubershadersOnly.load();
        if (ImGui::Checkbox("Ubershaders Only", &only)) workloads->ubershadersOnly.store(only);
        bool visible = workloads->ubershadersVisible.load();
        if (ImGui::Checkbox("Ubershaders Visible", &visible)) workloads->ubershadersVisible.store(visible);
    }
    ImGui::TextUnformatted(editorGraphicsApiLine(ext.graphicsAPI));
    ImGui::Text("Display Refresh Rate (OS): %d\n",
                ext.appWindow != nullptr ? static_cast<int>(ext.appWindow->refreshRate()) : 0);
    if (device.displayTiming && ext.swapChain != nullptr) {
        ImGui::Text("Display Refresh Rate (RHI): %d\n", static_cast<int>(ext.swapChain->getRefreshRate()));
    }
    ImGui::Text("Vendor ID: 0x%08x", device.vendorId);
    ImGui::Text("Driver Version: 0x%016llx", static_cast<unsigned long long>(device.driverVersion));
    ImGui::Text("Raytracing: %d", device.raytracing);
    ImGui::Text("Raytracing State Update: %d", device.raytracingStateUpdate);
    ImGui::Text("Sample Locations: %d", device.sampleLocations);
    ImGui::Text("Descriptor Indexing: %d", device.descriptorIndexing);
    ImGui::Text("Scalar Block Layout: %d", device.scalarBlockLayout);
    ImGui::Text("Sampler Mirror Clamp To Edge: %d", device.samplerMirrorClampToEdge);
    ImGui::Text("Present Wait: %d", device.presentWait);
    ImGui::Text("Display Timing: %d", device.displayTiming);
    ImGui::Text("Prefer HDR: %d", device.preferHDR);
}

void State::publishGameEditorChanges(const GameEditorChanges& changes) {
    if (changes.antialiasing && ext.app != nullptr) ext.app->updateMultisampling();
    if (changes.userConfiguration && ext.userConfig != nullptr) {
        configurationSaveQueued = true;
        ext.userConfig->validate();
        if (ext.sharedQueueState != nullptr) {
            ext.sharedQueueState->setUserConfig(*ext.userConfig, changes.resolutionOrAspect);
        }
    }
    if (ext.sharedQueueState == nullptr) return;
    if (changes.enhancementConfiguration && ext.enhancementConfig != nullptr) {
        ext.sharedQueueState->setEnhancementConfig(*ext.enhancementConfig);
    }
    if (changes.emulatorConfiguration && ext.emulatorConfig != nullptr) {
        ext.sharedQueueState->setEmulatorConfig(*ext.emulatorConfig);
    }
}

}  // namespace Kiln
