#include "renderer/app/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "renderer/app/driver_workarounds.h"
#include "renderer/app/render_interface_factory.h"
#include "renderer/frame/draw_hooks.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/state.h"
#include "renderer/rhi/render_command_queue.h"
#include "tests/support/renderer_console.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using API = UserConfiguration::GraphicsAPI;
using Resolve = UserConfiguration::HardwareResolve;

constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kMiB = 1ull << 20;

rhi::RenderDeviceDescription deviceOf(uint32_t vendor, uint64_t version, std::string name = "GPU") {
    rhi::RenderDeviceDescription description;
    description.name = std::move(name);
    description.vendorId = vendor;
    description.driverVersion = version;
    return description;
}

TEST(DriverWorkarounds, FallBackOrKeepTheResolveByVendorAndDriver) {
    struct Row {
        const char* what;
        rhi::RenderDeviceDescription device;
        API configured;
        Resolve resolve;
        API chosen;
        DriverWorkarounds expected;
    };
    const Row rows[] = {
        {"Intel 31.0.101.2115 falls back even when D3D12 is asked for",
         deviceOf(0x8086, driverVersion(31, 0, 101, 2115)),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {true, true}},
        {"Intel 31.0.101.2116 stays",
         deviceOf(0x8086, driverVersion(31, 0, 101, 2116)),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {true, false}},
        {"NVIDIA 32.0.15.6590 with automatic resolve: none",
         deviceOf(0x10DE, driverVersion(32, 0, 15, 6590)),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {false, false}},
        {"NVIDIA 32.0.15.6590 with the resolve enabled keeps it",
         deviceOf(0x10DE, driverVersion(32, 0, 15, 6590)),
         API::D3D12,
         Resolve::Enabled,
         API::D3D12,
         {true, false}},
        {"NVIDIA with an unknown version keeps it",
         deviceOf(0x10DE, ~0ull),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {true, false}},
        {"NVIDIA on Vulkan keeps the automatic resolve",
         deviceOf(0x10DE, driverVersion(32, 0, 15, 6590)),
         API::Vulkan,
         Resolve::Automatic,
         API::Vulkan,
         {true, false}},
        {"old NVIDIA falls back only for the automatic API",
         deviceOf(0x10DE, driverVersion(30, 0, 14, 7514)),
         API::Automatic,
         Resolve::Automatic,
         API::D3D12,
         {true, true}},
        {"old NVIDIA with D3D12 asked for stays",
         deviceOf(0x10DE, driverVersion(30, 0, 14, 7514)),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {true, false}},
        {"old AMD falls back",
         deviceOf(0x1002, driverVersion(24, 20, 11016, 4)),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {true, true}},
        {"an RX 90 with an old driver falls back",
         deviceOf(0x1002, driverVersion(32, 0, 31041, 1004), "AMD Radeon RX 9070 XT"),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {true, true}},
        {"an RX 90 with a new driver stays",
         deviceOf(0x1002, driverVersion(32, 0, 31041, 1005), "AMD Radeon RX 9070"),
         API::D3D12,
         Resolve::Automatic,
         API::D3D12,
         {true, false}},
        {"a disabled resolve stays off",
         deviceOf(0x10DE, driverVersion(32, 0, 15, 6590)),
         API::D3D12,
         Resolve::Disabled,
         API::D3D12,
         {false, false}},
    };
    for (const Row& row : rows) {
        UserConfiguration config;
        config.graphicsAPI = row.configured;
        config.hardwareResolve = row.resolve;
        const DriverWorkarounds result =
            driverWorkarounds(row.device, false, config, row.chosen, row.resolve != Resolve::Disabled);
        EXPECT_EQ(result.hardwareResolve, row.expected.hardwareResolve) << row.what;
        EXPECT_EQ(result.fallBackToVulkan, row.expected.fallBackToVulkan) << row.what;
    }
}

TEST(DriverWorkarounds, AnRx7PreferringHdrFallsBackOnlyWithAutomaticChoices) {
    UserConfiguration config;
    config.graphicsAPI = API::Automatic;
    const rhi::RenderDeviceDescription rx7 = deviceOf(0x1002, driverVersion(32, 0, 0, 0), "AMD Radeon(TM) RX 7900");
    EXPECT_TRUE(driverWorkarounds(rx7, true, config, API::D3D12, true).fallBackToVulkan);
    EXPECT_FALSE(driverWorkarounds(rx7, false, config, API::D3D12, true).fallBackToVulkan);
    config.internalColorFormat = UserConfiguration::InternalColorFormat::High;
    EXPECT_FALSE(driverWorkarounds(rx7, true, config, API::D3D12, true).fallBackToVulkan);
}

TEST(ApplicationSizing, TexturePoolLimitAndShaderThreads) {
    EXPECT_EQ(textureMemoryLimit(12 * kGiB), 8 * kGiB);
    EXPECT_EQ(textureMemoryLimit(256 * kMiB), 512 * kMiB);
    EXPECT_EQ(textureMemoryLimit(0), 512 * kMiB);
    EXPECT_EQ(textureMemoryLimit(~0ull), ~0ull / 3 * 2);  // no overflow
    const std::array<std::array<uint32_t, 3>, 5> threads = {{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 2, 2}, {8, 4, 6}}};
    for (const auto& [count, compile, uber] : threads) {
        EXPECT_EQ(rasterCompileThreadCount(count), compile) << count;
        EXPECT_EQ(rasterUberThreadCount(count), uber) << count;
    }
}

ApplicationConfiguration folderConfiguration(const std::filesystem::path& folder, bool useFile) {
    ApplicationConfiguration config;
    config.appId = "quarvak-feasibility";
    config.userFolder = folder.string();
    config.detectUserFolder = false;
    config.useConfigurationFile = useFile;
    return config;
}

SDL_Event keyDown(SDL_Scancode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = key;
    return event;
}

TEST(Application, ConstructionMakesTheUserFolderAndItsPaths) {
    qv::test::TempDir root;
    FakeConsole console;
    Application app(console.core(nullptr), folderConfiguration(root / "a" / "b", false));
    EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b"));
    EXPECT_EQ(app.userPaths[2], root / "a" / "b" / "kiln.json");
    EXPECT_EQ(app.userPaths[3], root / "a" / "b" / "kiln-imgui.ini");
    EXPECT_EQ(app.threadCount, std::max(1u, std::thread::hardware_concurrency()));

    ApplicationConfiguration none;
    none.detectUserFolder = false;
    Application folderless(console.core(nullptr), none);
    for (const std::filesystem::path& path : folderless.userPaths) EXPECT_TRUE(path.empty());
    EXPECT_FALSE(folderless.saveConfiguration());

    // Detection joins the local application-data folder with the id.
    setenv("XDG_DATA_HOME", root.path().c_str(), 1);
    ApplicationConfiguration detected;
    detected.appId = "quarvak-feasibility";
    Application found(console.core(nullptr), detected);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(found.userPaths[0], root / "quarvak-feasibility");
    EXPECT_TRUE(std::filesystem::is_directory(root / "quarvak-feasibility"));
}

TEST(Application, TheFunctionKeysAreTheDeveloperSwitches) {
    qv::test::TempDir root;
    FakeConsole console;
    Application app(console.core(nullptr), folderConfiguration(root.path(), false));
    EXPECT_FALSE(app.wantsInputFilter());
    for (SDL_Scancode key : {SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4}) {
        SDL_Event event = keyDown(key);
        EXPECT_TRUE(app.filterSdlEvent(&event)) << key;
    }
    for (SDL_Scancode key : {SDL_SCANCODE_F5, SDL_SCANCODE_ESCAPE}) {
        SDL_Event event = keyDown(key);
        EXPECT_FALSE(app.filterSdlEvent(&event)) << key;
    }
    SDL_Event release = keyDown(SDL_SCANCODE_F1);
    release.type = SDL_KEYUP;
    EXPECT_FALSE(app.filterSdlEvent(&release));

    // F1 without developer mode explains itself and creates nothing.
    testing::internal::CaptureStdout();
    SDL_Event f1 = keyDown(SDL_SCANCODE_F1);
    EXPECT_TRUE(app.filterSdlEvent(&f1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_FALSE(app.inspectorCreated);
}

TEST(ApplicationSetup, WithoutARenderInterfaceTheResultNamesTheFailure) {
    struct Row {
        API configured;
        int32_t result;
        const char* lines;
    };
    const Row rows[] = {
        {API::Vulkan, SetupGraphicsAPIFailed, "Unable to initialize graphics API.\n"},
        {API::D3D12, SetupGraphicsAPIFailed, "Unable to initialize graphics API.\n"},
        {API::Automatic, SetupGraphicsAPIFailed,
         "Unable to initialize a Vulkan device. Falling back to D3D12.\nUnable to initialize graphics API.\n"},
        {API::Metal, SetupGraphicsAPIUnsupported,
         "Metal is not supported on this platform. Please select a different Graphics API.\n"},
    };
    ScopedRenderInterfaceFactory none(qv::test::no_render_interface);
    for (const Row& row : rows) {
        qv::test::TempDir root;
        FakeConsole console;
        Application app(console.core(nullptr), folderConfiguration(root.path(), false));
        app.userConfig.graphicsAPI = row.configured;
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.setup(0), row.result);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(row.lines), std::string::npos) << err;
        EXPECT_EQ(app.device, nullptr);
    }
}

// Set-up on the software device in a real window, with the validation layer.
class ApplicationOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::test::use_software_vulkan());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Kiln", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 360,
                                  SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        app.reset();
        setDrawHooks({}, {}, {});
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Sets up an application; what it printed on stdout is kept.
    int32_t setUp(bool useFile, UserConfiguration::Antialiasing antialiasing = UserConfiguration::Antialiasing::None) {
        app = std::make_unique<Application>(console.core(window), folderConfiguration(root.path(), useFile));
        // With the file in use the configuration is the file's (or the defaults).
        if (!useFile) {
            app->userConfig.graphicsAPI = API::Vulkan;
            app->userConfig.antialiasing = antialiasing;
        }
        testing::internal::CaptureStdout();
        const int32_t result = app->setup(0);
        out = testing::internal::GetCapturedStdout();
        return result;
    }

    void expectNoValidationError() const {
        ASSERT_NE(app->renderInterface, nullptr);
        EXPECT_EQ(app->renderInterface->validationErrorCount(), 0u);
    }

    ScopedRenderInterfaceFactory factory{qv::test::validated_vulkan_interface};
    qv::test::TempDir root;
    FakeConsole console;
    SDL_Window* window = nullptr;
    std::unique_ptr<Application> app;
    std::string out;
};

TEST_F(ApplicationOnDevice, SetsUpEveryComponentAndReportsTheDevice) {
    ASSERT_EQ(setUp(false, UserConfiguration::Antialiasing::MSAA8X), SetupSuccess);
    EXPECT_EQ(out.rfind("Device Name: llvmpipe", 0), 0u) << out;
    EXPECT_NE(out.find("\nDevice Vendor: 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("\nDriver Version: 0x"), std::string::npos) << out;
    EXPECT_EQ(app->chosenGraphicsAPI, 1);
    // The software device has no 8x multisampling.
    EXPECT_EQ(app->userConfig.antialiasing, UserConfiguration::Antialiasing::None);
    ASSERT_NE(app->sharedQueueState, nullptr);
    EXPECT_EQ(app->sharedQueueState->userConfig, app->userConfig);
    EXPECT_EQ(app->sharedQueueState->swapChainWidth, app->swapChain->getWidth());
    EXPECT_TRUE(app->sharedQueueState->swapChainChanged);
    EXPECT_EQ(app->sharedQueueState->renderTargetManager.multisampling.sampleCount, 1u);
    EXPECT_EQ(app->workloadQueue->ext.presentQueue, app->presentQueue.get());
    EXPECT_EQ(app->presentQueue->ext.swapChain, app->swapChain.get());
    uint64_t used = 0, cached = 0, limit = 0;
    app->textureCache->getMemoryStats(used, cached, limit);
    EXPECT_GE(limit, 512 * kMiB);
    EXPECT_EQ(app->textureCache->streamThreadCount, std::max(1u, app->threadCount / 4));
    EXPECT_EQ(app->rasterShaderCache->shaderFormat, rhi::RenderShaderFormat::SPIRV);
    EXPECT_EQ(app->framebufferGraphicsWorker->name, "Framebuffer Graphics");
    EXPECT_EQ(app->textureDirectWorker->name, "Texture Direct");
    EXPECT_EQ(app->textureCopyWorker->commandQueue->type(), rhi::RenderCommandListType::COPY);
    EXPECT_EQ(app->workloadGraphicsWorker->name, "Workload Graphics");
    EXPECT_EQ(app->presentGraphicsWorker->name, "Present Graphics");
    // The configuration file is switched off: nothing is read or written.
    EXPECT_FALSE(std::filesystem::exists(root / "kiln.json"));
    expectNoValidationError();
}

TEST_F(ApplicationOnDevice, TheConfigurationFileIsWrittenWithTheDefaultsWhenMissingOrUnusable) {
    ASSERT_EQ(setUp(true), SetupSuccess);
    std::stringstream defaults;
    UserConfiguration().write(defaults);
    EXPECT_EQ(qv::test::read_test_text(root / "kiln.json"), defaults.str());
    app.reset();

    // Larger than 64 KiB: not read, the defaults are used and written back.
    std::string large = "{\"configuration\":{\"developerMode\":true}}";
    large.append(70 * 1024, ' ');
    qv::test::write_test_file(root / "kiln.json", large);
    testing::internal::CaptureStderr();
    ASSERT_EQ(setUp(true), SetupSuccess);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is larger than 64 KiB"), std::string::npos);
    EXPECT_FALSE(app->userConfig.developerMode);
    EXPECT_EQ(qv::test::read_test_text(root / "kiln.json"), defaults.str());
    app.reset();

    // A usable file is read and left as it is.
    const std::string developer = "{\"configuration\":{\"developerMode\":true,\"refreshRateTarget\":5}}";
    qv::test::write_test_file(root / "kiln.json", developer);
    ASSERT_EQ(setUp(true), SetupSuccess);
    EXPECT_TRUE(app->userConfig.developerMode);
    EXPECT_EQ(app->userConfig.refreshRateTarget, 10);  // validated
    EXPECT_EQ(qv::test::read_test_text(root / "kiln.json"), developer);
}

TEST_F(ApplicationOnDevice, DeveloperKeysFlipTheRdramViewAndTheTextureSwitch) {
    ASSERT_EQ(setUp(false), SetupSuccess);
    for (int round = 1; round <= 2; ++round) {
        SDL_Event f3 = keyDown(SDL_SCANCODE_F3);
        SDL_Event f4 = keyDown(SDL_SCANCODE_F4);
        EXPECT_TRUE(app->filterSdlEvent(&f3));
        EXPECT_TRUE(app->filterSdlEvent(&f4));
        EXPECT_EQ(app->presentQueue->showRDRAM.load(), round == 1);
        EXPECT_EQ(app->textureCache->developerToggle, round == 1 ? 1 : 0);
    }
}

TEST_F(ApplicationOnDevice, ScreenUpdatesSnapshotTheMaskedViRegisters) {
    ASSERT_EQ(setUp(false), SetupSuccess);
    console.vi.fill(0xFFFFFFFF);
    app->updateScreen();
    const VI& vi = app->state->lastVI;
    EXPECT_EQ(vi.registers[VI::Status], 0xFFFFFFFFu);
    EXPECT_EQ(vi.registers[VI::Origin], 0xFFFFFFu);
    EXPECT_EQ(vi.registers[VI::Width], 0xFFFu);
    EXPECT_EQ(vi.registers[VI::Intr], 0x3FFu);
    EXPECT_EQ(vi.registers[VI::VCurrentLine], 0x3FFu);
    EXPECT_EQ(vi.registers[VI::VSync], 0x3FFu);
    EXPECT_EQ(vi.registers[VI::YScale], 0xFFFFFFFFu);
}

TEST_F(ApplicationOnDevice, AHighLevelListEndsWithTheSignalProcessorInterrupt) {
    ASSERT_EQ(setUp(false), SetupSuccess);
    FakeConsole::interruptChecks = 0;
    testing::internal::CaptureStderr();  // no microcode table is selected: the walk is skipped
    app->processDisplayLists(console.rdram.data(), 0x100, 0, true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.miIntr, kMIInterruptSP);
    EXPECT_EQ(FakeConsole::interruptChecks, 1);
}

// Only a device with programmable sample locations re-creates what depends on
// the sample count; the software device has none, so a changed antialiasing
// leaves the targets, the State's sample count and the present batches as
// they were. (The re-creation itself needs such a device and is not run here.)
TEST_F(ApplicationOnDevice, WithoutSampleLocationsAMultisamplingChangeChangesNothing) {
    ASSERT_EQ(setUp(false), SetupSuccess);
    if (app->device->getCapabilities().sampleLocations) GTEST_SKIP() << "the device has sample locations";
    const uint32_t stateSampleIndex = app->state->sampleCountIndex;
    app->userConfig.antialiasing = UserConfiguration::Antialiasing::MSAA4X;
    app->updateMultisampling();
    EXPECT_EQ(app->sharedQueueState->renderTargetManager.multisampling.sampleCount, 1u);
    EXPECT_EQ(app->state->renderTargetManager.multisampling.sampleCount, 1u);
    EXPECT_EQ(app->state->sampleCountIndex, stateSampleIndex);
    {
        std::lock_guard lock(app->sharedQueueState->batchMutex);
        for (const PresentBatch& batch : app->sharedQueueState->presentBatches) EXPECT_FALSE(batch.final);
    }
    expectNoValidationError();
}

TEST_F(ApplicationOnDevice, TheTeardownStopsBothQueuesFirstAndReleasesTheDeviceLast) {
    struct Seen {
        bool initWithDevice = false;
        bool deinitCalled = false;
        bool deinitAfterStateAndQueues = false;
        bool deinitBeforeDevice = false;
    };
    static Seen seen;
    static Application* current = nullptr;
    seen = {};
    setDrawHooks(
        [](rhi::RenderInterface* renderInterface, rhi::RenderDevice* device) {
            seen.initWithDevice = renderInterface != nullptr && device != nullptr;
        },
        {},
        [] {
            seen.deinitCalled = true;
            seen.deinitAfterStateAndQueues =
                current->state == nullptr && current->workloadQueue == nullptr && current->presentQueue == nullptr;
            seen.deinitBeforeDevice = current->device != nullptr && current->sharedQueueState != nullptr;
        });
    ASSERT_EQ(setUp(false), SetupSuccess);
    current = app.get();
    EXPECT_TRUE(seen.initWithDevice);

    // A present thread waiting for a workload when the teardown begins: the
    // workload queue must wake it before either queue goes.
    PresentQueue& presents = *app->presentQueue;
    presents.presents[presents.writeCursor].presentId = 1;
    presents.presents[presents.writeCursor].workloadId = 1;
    presents.advanceWriteCursor();
    expectNoValidationError();
    app->end();
    EXPECT_TRUE(seen.deinitCalled);
    EXPECT_TRUE(seen.deinitAfterStateAndQueues);
    EXPECT_TRUE(seen.deinitBeforeDevice);
    EXPECT_EQ(app->renderInterface, nullptr);
    EXPECT_EQ(app->swapChain, nullptr);
    // The interpreter, the window and the paths stay.
    EXPECT_NE(app->interpreter, nullptr);
    EXPECT_NE(app->appWindow, nullptr);
    EXPECT_FALSE(app->userPaths[0].empty());
    current = nullptr;
}

}  // namespace
}  // namespace Kiln
