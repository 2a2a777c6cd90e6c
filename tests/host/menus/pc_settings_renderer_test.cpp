// The overlay renderer on the software Vulkan device with the validation layer:
// offscreen targets drawn through the hooks and read back.
#include "host/menus/pc_settings_renderer.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/entry/program_state.h"
#include "host/menus/menu_snapshot.h"
#include "host/render/menu_hooks.h"
#include "host/render/render_context.h"
#include "host/rom/process_rom.h"
#include "renderer/app/render_interface_factory.h"
#include "renderer/frame/draw_hooks.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/menu_assets.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using namespace rhi;

struct Pixel {
    uint8_t r, g, b, a;
};

// A colour target with its framebuffer and a readback buffer.
struct Target {
    uint32_t width = 0, height = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::unique_ptr<RenderTexture> texture;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<RenderBuffer> readback;
    std::vector<uint8_t> bytes;

    Pixel at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
        if (format == RenderFormat::B8G8R8A8_UNORM) return {p[2], p[1], p[0], p[3]};
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in [x0, x1) x [y0, y1) that the test accepts.
    template <class Test>
    size_t count(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Test test) const {
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
        }
        return n;
    }
    size_t drawn() const {
        return count(0, 0, width, height, [](Pixel p) { return p.r != 0 || p.g != 0 || p.b != 0 || p.a != 255; });
    }
};

bool is_highlight(Pixel p) { return p.g > 150 && p.r < 60 && p.b < 60; }

MenuBatch batch_of(size_t vertices) {
    MenuBatch batch;
    batch.vertices.resize(vertices, MenuVertex{1, 1, kMenuWhiteTexel.u, kMenuWhiteTexel.v, kMenuWhite});
    return batch;
}

class PcSettingsRendererTest : public VulkanDeviceTest {
protected:
    void SetUp() override {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        init_pc_settings_renderer(test::make_menu_assets());
    }
    void TearDown() override {
        publish_pc_settings_snapshot(nullptr);
        if (const Kiln::DeinitHook& deinit = Kiln::getDeinitHook()) deinit();
        Kiln::setDrawHooks({}, {}, {});
        targets_.clear();
        VulkanDeviceTest::TearDown();
    }

    // The init hook as the application's set-up calls it.
    void create_resources() { Kiln::getInitHook()(renderInterface.get(), device.get()); }

    Target& target(uint32_t width, uint32_t height, RenderFormat format = RenderFormat::B8G8R8A8_UNORM) {
        Target& t = targets_.emplace_back();
        t.width = width;
        t.height = height;
        t.format = format;
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.flags = RenderTextureFlag::RENDER_TARGET;
        t.texture = device->createTexture(desc);
        RenderFramebufferDesc fb;
        fb.colorAttachments = {t.texture.get()};
        t.framebuffer = device->createFramebuffer(fb);
        t.readback = device->createBuffer({uint64_t{width} * height * 4, RenderHeapType::READBACK, 0});
        EXPECT_TRUE(t.texture && t.framebuffer && t.readback);
        return t;
    }

    // One presented frame: the target cleared to opaque black, the draw hook
    // (or the given recording), the target read back.
    void present(Target& t, const std::function<void(RenderCommandList*)>& draw = {}) {
        runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
            list->barriers(RenderBarrierStage::GRAPHICS,
                           RenderTextureBarrier{t.texture.get(), RenderTextureLayout::COLOR_WRITE});
            list->setFramebuffer(t.framebuffer.get());
            list->clearColor(0, {0, 0, 0, 1});
            if (draw) {
                draw(list);
            } else {
                Kiln::getDrawHook()(list, t.framebuffer.get());
            }
            list->barriers(RenderBarrierStage::COPY,
                           RenderTextureBarrier{t.texture.get(), RenderTextureLayout::COPY_SOURCE});
            list->copyTextureRegion(
                RenderTextureCopyLocation::PlacedFootprint(t.readback.get(), t.format, t.width, t.height, 1, t.width),
                RenderTextureCopyLocation::Subresource(t.texture.get()));
        });
        t.bytes = readBuffer(t.readback.get(), static_cast<size_t>(t.width) * t.height * 4);
    }

    void record(Target& t, size_t vertices) {
        present(t, [&](RenderCommandList* list) {
            record_menu_batch(*pc_settings_renderer(), list, t.framebuffer.get(), batch_of(vertices));
        });
    }

    std::deque<Target> targets_;  // references stay valid as targets are added
};

TEST_F(PcSettingsRendererTest, TheMainMenuLightsItem0AndNotItem1) {
    create_resources();
    Target& t = target(960, 720);
    publish_main_menu_snapshot(std::make_shared<const MainMenuSnapshot>());  // cursor 0
    present(t);
    // s = 1.5: item 0 is (144, 292.5, 672, 57), item 1 (144, 376.5, 672, 57).
    EXPECT_GT(t.count(144, 293, 816, 349, is_highlight), 500u);
    EXPECT_EQ(t.count(144, 377, 816, 433, is_highlight), 0u);
    // Item 1 is drawn, in the normal colour.
    EXPECT_GT(t.count(144, 377, 816, 433, [](Pixel p) { return p.r > 150 && p.g < 60; }), 500u);
}

TEST_F(PcSettingsRendererTest, AControlsPageDrawsIntoEitherTargetFormatInOneDraw) {
    create_resources();
    publish_pc_settings_snapshot(std::make_shared<const PcSettingsSnapshot>(test::controls_snapshot()));
    for (RenderFormat format : {RenderFormat::B8G8R8A8_UNORM, RenderFormat::R8G8B8A8_UNORM}) {
        Target& t = target(1280, 720, format);
        present(t);
        EXPECT_GT(t.drawn(), 10000u) << static_cast<int>(format);
        // The title "PC SETTINGS" in red at (32, 20, 576, 32) * 1.5 from x 160.
        EXPECT_GT(t.count(208, 30, 1072, 78, [](Pixel p) { return p.r > 150 && p.g < 60 && p.b < 60; }), 500u);
    }
    EXPECT_EQ(pc_settings_renderer()->pipelines.size(), 2u);
    EXPECT_EQ(pc_settings_renderer()->frame, 2u);  // one batch a frame
}

TEST_F(PcSettingsRendererTest, AVertexBufferGrowsToTwiceTheNeedAndIsReused) {
    create_resources();
    Target& t = target(64, 64);
    PcSettingsRenderer& renderer = *pc_settings_renderer();
    for (int frame = 0; frame < 3; ++frame) record(t, 100);
    for (const auto& slot : renderer.vertex_buffers) EXPECT_EQ(slot.capacity, 6400u);
    RenderBuffer* first = renderer.vertex_buffers[0].buffer.get();
    record(t, 300);  // frame 3: slot 0 again
    EXPECT_EQ(renderer.vertex_buffers[0].capacity, 19200u);
    ASSERT_EQ(renderer.retired_vertex_buffers.size(), 1u);
    EXPECT_EQ(renderer.retired_vertex_buffers[0].buffer.get(), first);
    RenderBuffer* grown = renderer.vertex_buffers[0].buffer.get();
    // The replaced buffer lives on through the frames in flight.
    record(t, 100);
    record(t, 100);
    EXPECT_EQ(renderer.retired_vertex_buffers.size(), 1u);
    record(t, 250);  // frame 6, slot 0: fits, reused
    EXPECT_TRUE(renderer.retired_vertex_buffers.empty());
    EXPECT_EQ(renderer.vertex_buffers[0].buffer.get(), grown);
    EXPECT_EQ(renderer.vertex_buffers[0].capacity, 19200u);
    EXPECT_EQ(renderer.vertex_buffers[1].capacity, 6400u);
}

TEST_F(PcSettingsRendererTest, NoSnapshotDrawsNothingAndAnEmptyOneRemovesTheOverlay) {
    create_resources();
    Target& t = target(320, 240);
    present(t);
    EXPECT_EQ(t.drawn(), 0u);
    EXPECT_EQ(pc_settings_renderer()->frame, 0u);
    EXPECT_EQ(pc_settings_renderer()->vertex_buffers[0].buffer, nullptr);

    publish_main_menu_snapshot(std::make_shared<const MainMenuSnapshot>());
    present(t);
    EXPECT_GT(t.drawn(), 1000u);
    publish_pc_settings_snapshot(nullptr);
    present(t);
    EXPECT_EQ(t.drawn(), 0u);
}

TEST_F(PcSettingsRendererTest, BeforeTheInitHookNothingIsDrawn) {
    Target& t = target(320, 240);
    publish_main_menu_snapshot(std::make_shared<const MainMenuSnapshot>());
    present(t);
    EXPECT_EQ(t.drawn(), 0u);
    EXPECT_EQ(pc_settings_renderer()->frame, 0u);
}

TEST_F(PcSettingsRendererTest, ConsecutiveFramesUseDifferentBuffersThroughManyFramesAndTheDeinit) {
    create_resources();
    Target& t = target(320, 240);
    std::vector<const RenderBuffer*> used;
    for (uint64_t frame = 0; frame < 24; ++frame) {
        auto snapshot = std::make_shared<MainMenuSnapshot>();
        snapshot->cursor = frame % 3;
        snapshot->items[0] = std::string(1 + frame, 'A');  // batches of growing size
        publish_main_menu_snapshot(snapshot);
        present(t);
        used.push_back(pc_settings_renderer()->vertex_buffers[frame % kMenuFramesInFlight].buffer.get());
    }
    for (size_t i = 1; i < used.size(); ++i) EXPECT_NE(used[i], used[i - 1]) << i;
    for (size_t i = 2; i < used.size(); ++i) EXPECT_NE(used[i], used[i - 2]) << i;
    // The deinit waits for the device and releases everything; the hooks then do nothing.
    Kiln::getDeinitHook()();
    EXPECT_EQ(pc_settings_renderer(), nullptr);
    present(t);
    EXPECT_EQ(t.drawn(), 0u);
}

TEST_F(PcSettingsRendererTest, ASecondRendererOrAnIncompleteAtlasIsRefused) {
    EXPECT_EQ(test::error_of([] { init_pc_settings_renderer(test::make_menu_assets()); }),
              "PC settings renderer already initialized");
    EXPECT_THROW(init_pc_settings_renderer(test::make_menu_assets()), std::logic_error);
    destroy_pc_settings_renderer();
    PcSettingsAssets short_atlas = test::make_menu_assets();
    short_atlas.atlas.pop_back();
    EXPECT_EQ(test::error_of([&] { init_pc_settings_renderer(short_atlas); }), "PC settings font atlas is incomplete");
    EXPECT_THROW(init_pc_settings_renderer(short_atlas), std::invalid_argument);
    EXPECT_EQ(pc_settings_renderer(), nullptr);
    init_pc_settings_renderer(test::make_menu_assets());
}

TEST_F(PcSettingsRendererTest, OnlySpirvShadersAreTaken) {
    EXPECT_EQ(test::error_of([&] { create_pc_settings_gpu_resources(nullptr, device.get()); }),
              "Unsupported PC settings shader format");
    EXPECT_EQ(pc_settings_renderer()->device, nullptr);  // draws nothing
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The program's wiring: the renderer context builds the overlay from the ROM
// and the code in guest RAM, the renderer's set-up makes its GPU objects and
// its end releases them; the main loop publishes through the overlay.
class PcSettingsOverlayContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::use_software_vulkan());
        setenv("XDG_DATA_HOME", user.path().c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Ostrivel v0.84", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 360,
                                  SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        program_state().published_scale = 2.0;
        const std::vector<uint8_t> rom = test::make_menu_font_rom();
        set_process_rom(RomBytes(rom.begin(), rom.end()));
        const std::vector<uint8_t> code = test::make_menu_code_copy();
        for (size_t i = 0; i < code.size(); ++i) rdram[(0x2447C0 + i) ^ 3] = code[i];
        install_pc_settings_overlay();
    }
    void TearDown() override {
        set_menu_hooks(default_menu_hooks());
        Kiln::setDrawHooks({}, {}, {});
        publish_pc_settings_snapshot(nullptr);
        set_process_rom({});
        program_state() = ProgramState{};
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("XDG_DATA_HOME");
    }

    Kiln::ScopedRenderInterfaceFactory factory{test::validated_vulkan_interface};
    test::TempDir user;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(0x900000);
    SDL_Window* window = nullptr;
};

TEST_F(PcSettingsOverlayContextTest, TheRendererContextBuildsTheOverlayAndItsEndReleasesIt) {
    testing::internal::CaptureStderr();
    std::unique_ptr<guestos::renderer::RendererContext> context =
        qv::create_render_context(rdram.data(), guestos::NativeWindow{window, 0}, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Vulkan error"), std::string::npos) << err;
    ASSERT_NE(pc_settings_renderer(), nullptr);
    EXPECT_NE(pc_settings_renderer()->device, nullptr);
    EXPECT_EQ(pc_settings_renderer()->assets.colors[kMenuColorHighlight], (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pc_settings_renderer()->pipelines.count(RenderFormat::B8G8R8A8_UNORM), 1u);

    menu_hooks().publish_main_menu_snapshot(std::make_shared<const MainMenuSnapshot>());
    EXPECT_NE(load_menu_snapshot(), nullptr);
    menu_hooks().publish_pc_settings_snapshot(nullptr);
    EXPECT_EQ(load_menu_snapshot(), nullptr);

    context->shutdown();
    EXPECT_EQ(pc_settings_renderer(), nullptr);
}

}  // namespace
}  // namespace qv
