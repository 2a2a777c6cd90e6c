// The overlay renderer on the software Vulkan device with the validation layer:
// offscreen targets drawn through the hooks and read back.
#include "host/menus/pc_settings_renderer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "host/menus/menu_snapshot.h"
#include "renderer/hle/draw_hooks.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/menu_assets.h"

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

PcSettingsSnapshot controls_page() {
    PcSettingsSnapshot snapshot;
    snapshot.section = 5;
    snapshot.title = "CONTROLS";
    for (int i = 0; i < 14; ++i) {
        PcMenuRow row;
        row.label = "MOVE LEFT";
        row.action = i;
        row.binding = i % 2 == 0 ? BindingLabel{"LS LEFT", kGlyphStickDirection, true}
                                 : BindingLabel{"ENTER", kGlyphKey, false};
        snapshot.rows.push_back(row);
    }
    for (const char* label : {"DEVICE", "CONTROLLER FAMILY", "RESTORE DEFAULTS", "GAME OPTIONS"}) {
        PcMenuRow button;
        button.label = label;
        button.value = "XBOX";
        snapshot.buttons.push_back(button);
    }
    snapshot.prompts = {BindingLabel{"A", kGlyphFaceSouth, true}, BindingLabel{"B", kGlyphFaceSouth + 1, true}};
    snapshot.family = kFamilyXbox;
    return snapshot;
}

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
    publish_pc_settings_snapshot(std::make_shared<const PcSettingsSnapshot>(controls_page()));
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
