#include "tests/support/frame_road.h"

#include <xxhash.h>

#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "core/guest/display_list_writer.h"
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_memory.h"
#include "renderer/base/matrix4.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/state.h"
#include "tests/support/rsp_fixture.h"

namespace qv::test {
namespace {

// Guest RAM offsets (segment 0 stays 0: a segmented address is an offset).
constexpr uint32_t kRoadText = 0x100000;
constexpr uint32_t kRoadData = 0x110000;
constexpr uint32_t kRoadList = 0x120000;
constexpr uint32_t kRoadProjection = 0x1A0000;
constexpr uint32_t kRoadModelview = 0x1A0100;
constexpr uint32_t kRoadViewport = 0x1A0200;
constexpr uint32_t kRoadTriangle = 0x1A0300;
constexpr uint32_t kRoadTexture = 0x1A1000;
constexpr uint32_t kRoadVertices = 0x1B0000;  // the textured frame's, 16 bytes each
constexpr uint32_t kRoadVertexCount = 2048;
constexpr uint32_t kMoveMemViewport = 0x80;

constexpr uint32_t guestAddress(uint32_t offset) { return 0x80000000u + offset; }

Kiln::GBIDatabase syntheticDatabase(uint8_t* rdram) {
    for (uint32_t i = 0; i < 0x1000; i += 4) {
        write_u32(rdram, guestAddress(kRoadText + i), 0x9E3779B9u * (i + 1));
        write_u32(rdram, guestAddress(kRoadData + i), 0x85EBCA6Bu * (i + 3));
    }
    return Kiln::GBIDatabase({Kiln::GBIInfo{"F3D, synthetic", Kiln::UcodeFamily::F3D, {0, 0, 0, 0}, 0}},
                             {{128, XXH3_64bits(rdram + kRoadText, 128), {0}}},
                             {{64, XXH3_64bits(rdram + kRoadData, 64), {0}}});
}

}  // namespace

Kiln::VI ntsc_picture(uint32_t framebuffer) {
    using Kiln::VI;
    VI vi;
    vi.registers[VI::Status] = 2;
    vi.registers[VI::Width] = 320;
    vi.registers[VI::Origin] = framebuffer + 320 * 2;
    vi.registers[VI::HStart] = 0x006C02EC;
    vi.registers[VI::VStart] = 0x002501FF;
    vi.registers[VI::XScale] = 0x200;
    vi.registers[VI::YScale] = 0x400;
    return vi;
}

FrameRoad::FrameRoad(uint8_t* rdram, uint32_t seed) : rdram_(rdram), database_(syntheticDatabase(rdram)) {
    // Object units are pixels from the image's centre, y up.
    Kiln::Matrix4 projection = Kiln::kIdentityMatrix;
    projection[0] = 1.0f / 160.0f;
    projection[5] = 1.0f / 120.0f;
    write_fixed_matrix(rdram, guestAddress(kRoadProjection), projection);
    write_fixed_matrix(rdram, guestAddress(kRoadModelview), Kiln::kIdentityMatrix);
    write_viewport(rdram, guestAddress(kRoadViewport), {640, 480, 511, 0, 640, 480, 511, 0});
    write_guest_vertices(rdram, guestAddress(kRoadTriangle),
                         {{-40, -40, 0, 0, 0, 0, 255, 0, 0, 255},
                          {40, -40, 0, 0, 0, 0, 255, 0, 0, 255},
                          {0, 40, 0, 0, 0, 0, 255, 0, 0, 255}});
    std::mt19937 random(seed);
    // Each load's 16 vertices lie within 24 pixels of a point of their own,
    // so the triangles are small, as a game's mostly are.
    int32_t centreX = 0, centreY = 0;
    for (uint32_t i = 0; i < kRoadVertexCount; ++i) {
        if (i % 16 == 0) {
            centreX = static_cast<int32_t>(random() % 276) - 138;
            centreY = static_cast<int32_t>(random() % 196) - 98;
        }
        GuestVertex v;
        v.x = static_cast<int16_t>(centreX + static_cast<int32_t>(random() % 24) - 12);
        v.y = static_cast<int16_t>(centreY + static_cast<int32_t>(random() % 24) - 12);
        v.s = static_cast<int16_t>(random() % 1024);
        v.t = static_cast<int16_t>(random() % 1024);
        v.r = static_cast<uint8_t>(random());
        v.g = static_cast<uint8_t>(random());
        v.b = static_cast<uint8_t>(random());
        v.a = 255;
        write_guest_vertex(rdram, guestAddress(kRoadVertices + 16 * i), v);
    }
    for (uint32_t i = 0; i < 32 * 32; ++i) {
        write_u16(rdram, guestAddress(kRoadTexture + 2 * i), static_cast<uint16_t>(random() | 1));
    }
}

std::unique_ptr<Kiln::Application> FrameRoad::makeApplication(Kiln::FakeConsole& console, SDL_Window* window,
                                                              const std::filesystem::path& folder,
                                                              int32_t refreshRate) const {
    Kiln::ApplicationConfiguration config;
    config.appId = "quarvak-feasibility";
    config.userFolder = folder.string();
    config.detectUserFolder = false;
    config.useConfigurationFile = false;
    auto app = std::make_unique<Kiln::Application>(console.core(window, rdram_), config);
    using Config = Kiln::UserConfiguration;
    Config& user = app->userConfig;
    user.graphicsAPI = Config::GraphicsAPI::Vulkan;
    user.resolution = Config::Resolution::Manual;
    user.resolutionMultiplier = 1.0;
    user.aspectRatio = Config::AspectRatio::Original;
    user.antialiasing = Config::Antialiasing::None;
    user.refreshRate = refreshRate == 0 ? Config::RefreshRate::Original : Config::RefreshRate::Manual;
    user.refreshRateTarget = refreshRate;
    user.filtering = Config::Filtering::Nearest;
    user.idleWorkActive = false;
    app->enhancementConfig.presentationMode = Kiln::EnhancementConfiguration::SkipBuffering;
    return app;
}

void FrameRoad::install(Kiln::Application& app) const { app.interpreter->gbiManager.database = &database_; }

void FrameRoad::writePrologue(uint32_t framebuffer) {
    namespace f3d = qv::f3d;
    GfxCursor c(rdram_, guestAddress(kRoadList));
    f3d::set_color_image(c, f3d::kRgba, f3d::kSize16, 320, framebuffer);
    c.push(0xED000000, ((320u * 4) << 12) | (240u * 4));  // scissor over the image
    f3d::set_other_mode_h(c, 20, 2, 3u << 20);          // fill mode
    f3d::set_fill_color(c, kRoadFillColor);
    f3d::fill_rectangle(c, 0, 0, 319, 239);
    f3d::pipe_sync(c);
    f3d::set_other_mode_h(c, 20, 2, 0);       // one cycle
    f3d::set_other_mode_h(c, 6, 2, 3u << 6);  // no dither
    f3d::clear_geometry_mode(c, 0xFFFFFFFF);
    f3d::set_geometry_mode(c, f3d::kShade | f3d::kSmoothShading);
    f3d::matrix(c, f3d::kMtxProjection | f3d::kMtxLoad, kRoadProjection);
    f3d::matrix(c, f3d::kMtxLoad, kRoadModelview);
    f3d::move_mem(c, kMoveMemViewport, kRoadViewport);
    listEnd_ = c.address();
}

void FrameRoad::writeTriangleFrame(uint32_t framebuffer) {
    namespace f3d = qv::f3d;
    writePrologue(framebuffer);
    GfxCursor c(rdram_, listEnd_);
    f3d::set_combine(c, 0xFFFFFF, 0xFFFE793C);  // shade colour and alpha in both cycles
    f3d::vertices(c, 3, 0, kRoadTriangle);
    f3d::triangle(c, 0, 1, 2);
    c.push(0xE9000000, 0);  // full sync: the frame ends
    f3d::end_list(c);
}

void FrameRoad::writeTexturedFrame(uint32_t framebuffer, uint32_t triangles) {
    namespace f3d = qv::f3d;
    writePrologue(framebuffer);
    GfxCursor c(rdram_, listEnd_);
    // One 32x32 16-bit texture, modulated by the shade.
    f3d::set_combine(c, 0x121824, 0xFF33FFFF);
    f3d::texture(c, 0x8000, 0x8000, 0, 0, true);
    f3d::set_texture_image(c, f3d::kRgba, f3d::kSize16, 1, kRoadTexture);
    f3d::set_tile(c, f3d::kRgba, f3d::kSize16, 0, 0, 7, 0, {});
    f3d::load_sync(c);
    f3d::load_block(c, 7, 32 * 32 - 1, 256);
    f3d::pipe_sync(c);
    f3d::set_tile(c, f3d::kRgba, f3d::kSize16, 8, 0, 0, 0, {});
    f3d::set_tile_size(c, 0, 0, 0, 31 << 2, 31 << 2);
    uint32_t drawn = 0;
    for (uint32_t load = 0; drawn < triangles; ++load) {
        if (load % 32 == 31) {
            // A few state changes: the shading model and the environment colour.
            f3d::pipe_sync(c);
            ((load / 32) % 2 == 0 ? f3d::clear_geometry_mode : f3d::set_geometry_mode)(c, f3d::kSmoothShading);
            f3d::set_env_color(c, 0x10203000u + load);
        }
        const uint32_t first = (16 * load) % kRoadVertexCount;
        f3d::vertices(c, 16, 0, kRoadVertices + 16 * first);
        for (uint32_t t = 0; t < 16 && drawn < triangles; ++t, ++drawn) {
            f3d::triangle(c, t, (t + 1) % 16, (t + 2) % 16);
        }
    }
    c.push(0xE9000000, 0);
    f3d::end_list(c);
}

void FrameRoad::writeCallFrame(uint32_t framebuffer, uint32_t list) {
    namespace f3d = qv::f3d;
    writePrologue(framebuffer);
    GfxCursor c(rdram_, listEnd_);
    f3d::call_list(c, list);
    c.push(0xE9000000, 0);
    f3d::end_list(c);
}

void FrameRoad::sendTask(Kiln::Application& app) const {
    app.state->rsp->reset();
    app.interpreter->loadUCodeGBI(kRoadText, kRoadData, true);
    app.processDisplayLists(rdram_, kRoadList, 0, true);
}

void FrameRoad::showFramebuffer(Kiln::FakeConsole& console, uint32_t framebuffer) {
    console.vi = ntsc_picture(framebuffer).registers;
}

void FrameRoad::waitForPresents(Kiln::Application& app) {
    Kiln::PresentQueue& presents = *app.presentQueue;
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(presents.ringMutex);
            if (presents.readCursor == presents.writeCursor) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    presents.waitForIdle();
    app.workloadQueue->waitForIdle();
}

}  // namespace qv::test
