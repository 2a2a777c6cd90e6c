#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/guest/guest_memory.h"
#include "renderer/app/application.h"
#include "renderer/app/render_interface_factory.h"
#include "renderer/frame/guest_memory_view.h"
#include "renderer/gpu/framebuffer_operations.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/state.h"
#include "tests/support/software_vulkan.h"

namespace Kiln {
namespace {

// A 16-bit red with its coverage bit, twice in the fill word.
constexpr uint16_t kRenderToRAMRed = 0xF801;

// The State of an application set up on the software device, with the
// validation layer, rendering to RAM. The workload thread draws nothing. The
// set-up (with the uber shaders' pipelines the first frame waits for) is
// shared by the suite; each case draws at addresses of its own.
class RenderToRAM : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(qv::test::use_software_vulkan());
        factory = std::make_unique<ScopedRenderInterfaceFactory>(qv::test::validated_vulkan_interface);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Kiln", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240, SDL_WINDOW_VULKAN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ram = std::make_unique<std::vector<uint8_t>>(qv::kRdramSize, 0);
        Application::Core core;
        core.window = window;
        core.RDRAM = ram->data();
        core.MI_INTR_REG = &miInterrupt;
        ApplicationConfiguration config;
        config.detectUserFolder = false;
        config.useConfigurationFile = false;
        app = std::make_unique<Application>(core, config);
        app->userConfig.graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
        testing::internal::CaptureStdout();
        const int32_t result = app->setup(0);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, SetupSuccess);
        app->workloadQueue->renderFrameReplacement = [](const RenderFrameParams&) {};
        ASSERT_TRUE(app->emulatorConfig.renderToRAM);
        app->state->rdp->setScissor(0, 0, 0, 1280, 960);
    }
    static void TearDownTestSuite() {
        if (app != nullptr && app->renderInterface != nullptr) {
            EXPECT_EQ(app->renderInterface->validationErrorCount(), 0u);
        }
        app.reset();
        if (window != nullptr) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ram.reset();
        factory.reset();
    }
    void SetUp() override { ASSERT_NE(app, nullptr); }
    static State& state() { return *app->state; }
    // One frame: a 320x240 16-bit fill rectangle of the colour at the address.
    static void fillFrame(uint32_t address, uint16_t color) {
        state().preWalk();
        RDP& rdp = *state().rdp;
        rdp.setColorImage(0, 2, 320, address);
        rdp.setOtherMode(3u << 20, 0);
        rdp.setFillColor(uint32_t(color) << 16 | color);
        rdp.drawFillRect(0, 0, 319 << 2, 239 << 2);
        state().fullSync();
    }
    static uint16_t pixel(uint32_t address, uint32_t x, uint32_t y) {
        return GuestMemoryView::guestRam(ram->data()).half(address + (y * 320 + x) * 2);
    }

    static inline std::unique_ptr<ScopedRenderInterfaceFactory> factory;
    static inline std::unique_ptr<std::vector<uint8_t>> ram;
    static inline uint32_t miInterrupt = 0;
    static inline SDL_Window* window = nullptr;
    static inline std::unique_ptr<Application> app;
};

TEST_F(RenderToRAM, AFillRectangleLeavesItsColourInGuestRAM) {
    fillFrame(0x100000, kRenderToRAMRed);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {319u, 0u}, {160u, 120u}, {0u, 239u}, {319u, 239u}}) {
        EXPECT_EQ(pixel(0x100000, x, y), kRenderToRAMRed) << x << "," << y;
    }
    EXPECT_EQ(pixel(0x100000, 0, 240), 0u);  // the row below stays
    EXPECT_TRUE(state().ramSyncPending);

    // The frame went on to the workload queue as a frame without render to RAM does.
    WorkloadQueue& queue = *app->workloadQueue;
    const Workload& submitted = queue.workloads[queue.previousCursor()];
    EXPECT_EQ(submitted.workloadId, state().workloadCounter);
    EXPECT_EQ(submitted.framebufferPairCount, 1u);
    EXPECT_EQ(submitted.framebufferPairs[0].colorAddress, 0x100000u);
    EXPECT_EQ(queue.workloads[queue.writeCursor].framebufferPairCount, 0u);
}

TEST_F(RenderToRAM, ACPUWriteIntoTheFramebufferIsUploadedBeforeTheNextList) {
    fillFrame(0x200000, kRenderToRAMRed);
    ASSERT_TRUE(state().ramSyncPending);
    // The CPU draws one green pixel (a guest halfword lives at offset ^ 2).
    const uint32_t offset = 0x200000 + (10 * 320 + 10) * 2;
    (*ram)[(offset ^ 2) + 0] = 0xC1;
    (*ram)[(offset ^ 2) + 1] = 0x07;
    ASSERT_EQ(pixel(0x200000, 10, 10), 0x07C1);

    state().preWalk();
    EXPECT_FALSE(state().ramSyncPending);
    ASSERT_EQ(state().pendingFramebufferOperations.size(), 1u);
    EXPECT_EQ(state().pendingFramebufferOperations[0].kind, FramebufferOperation::WriteChanges);
    EXPECT_EQ(state().pendingFramebufferOperations[0].writeChanges.address, 0x200000u);
    const Framebuffer* framebuffer = state().framebufferManager.find(0x200000);
    ASSERT_NE(framebuffer, nullptr);  // one changed pixel does not discard it
    EXPECT_EQ(framebuffer->ramHash, FramebufferManager::ramHash(ram->data(), *framebuffer));

    // A list that finds nothing changed queues nothing.
    state().pendingFramebufferOperations.clear();
    state().pendingFramebufferAddresses.clear();
    state().ramSyncPending = true;
    state().preWalk();
    EXPECT_TRUE(state().pendingFramebufferOperations.empty());
}

// Each rendering restarts the framebuffer's conversion ring: the frames
// reuse one read-back entry and the same upload entries, whatever their count.
TEST_F(RenderToRAM, FramesReuseTheConvertersReadBackAndUploadEntries) {
    fillFrame(0x300000, kRenderToRAMRed);
    const Framebuffer* framebuffer = state().framebufferManager.find(0x300000);
    ASSERT_NE(framebuffer, nullptr);
    const size_t uploads = framebuffer->converter.uploads.size();
    for (int frame = 0; frame < 3; ++frame) fillFrame(0x300000, uint16_t(kRenderToRAMRed + 2 * frame));
    EXPECT_EQ(framebuffer->converter.readbacks.size(), 1u);
    EXPECT_EQ(framebuffer->converter.uploads.size(), uploads);
    EXPECT_EQ(pixel(0x300000, 160, 120), kRenderToRAMRed + 4);
}

TEST_F(RenderToRAM, AFramebufferEndingAtTheTopOfGuestRAMReadsBackOnlyWhatFits) {
    // 100 of its 240 rows lie inside guest RAM; the vector ends where RAM ends,
    // so a write past it is an out-of-bounds write the sanitizer reports.
    const uint32_t address = qv::kRdramSize - 100 * 320 * 2;
    testing::internal::CaptureStderr();
    fillFrame(address, kRenderToRAMRed);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("reaches past guest memory; 140 rows are dropped."), std::string::npos) << log;
    EXPECT_EQ(pixel(address, 0, 0), kRenderToRAMRed);
    EXPECT_EQ(pixel(address, 319, 99), kRenderToRAMRed);
}

// Pairs without depth share one dummy depth target, grown to the largest of
// them: a small picture drawn before a larger image, each of its own size.
TEST_F(RenderToRAM, PairsOfDifferentSizesWithoutDepthAreAllDrawn) {
    struct Image {
        uint32_t address;
        uint16_t width, height;
        uint16_t color;
    };
    const Image images[] = {{0x600000, 32, 32, kRenderToRAMRed}, {0x610000, 480, 300, 0x07C1}};
    state().preWalk();
    RDP& rdp = *state().rdp;
    rdp.setScissor(0, 0, 0, 480 << 2, 300 << 2);
    rdp.setOtherMode(3u << 20, 0);
    for (const Image& image : images) {
        rdp.setColorImage(0, 2, image.width, image.address);
        rdp.setFillColor(uint32_t(image.color) << 16 | image.color);
        rdp.drawFillRect(0, 0, (image.width - 1) << 2, (image.height - 1) << 2);
    }
    state().fullSync();
    rdp.setScissor(0, 0, 0, 1280, 960);
    const GuestMemoryView memory = GuestMemoryView::guestRam(ram->data());
    for (const Image& image : images) {
        SCOPED_TRACE(image.width);
        for (const auto& [x, y] : {std::pair{0u, 0u}, {image.width - 1u, 0u}, {image.width / 2u, image.height / 2u},
                                   {image.width - 1u, image.height - 1u}}) {
            EXPECT_EQ(memory.half(image.address + (y * image.width + x) * 2), image.color) << x << "," << y;
        }
    }
}

// The game clears its depth image as a colour image (a fill rectangle at the
// depth address), then draws a picture that tests and writes depth there. The
// depth pair converts the colour contents over the area the fill drew, and the
// next frame's fill converts the depth contents back over the picture's area:
// each framebuffer remembers what its pairs drew.
TEST_F(RenderToRAM, ADepthImageClearedAsColourIsConvertedOverTheAreasDrawn) {
    constexpr uint32_t kDepth = 0x700000, kScreen = 0x730000;
    constexpr uint16_t kFarDepth = 0xFFFC;
    constexpr uint32_t kOneCycle = 0u << 20, kFillCycle = 3u << 20;
    constexpr uint32_t kDepthCompareUpdatePrim = (1u << 2) | (1u << 4) | (1u << 5);
    const FixedRect fill(0, 0, 319 << 2, 239 << 2), picture(40 << 2, 30 << 2, 80 << 2, 60 << 2);
    const uint32_t errorsBefore = app->renderInterface->validationErrorCount();
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        state().preWalk();
        RDP& rdp = *state().rdp;
        rdp.setColorImage(0, 2, 320, kDepth);
        rdp.setOtherMode(kFillCycle, 0);
        rdp.setFillColor(uint32_t(kFarDepth) << 16 | kFarDepth);
        rdp.drawFillRect(fill.ulx, fill.uly, fill.lrx, fill.lry);

        rdp.setColorImage(0, 2, 320, kScreen);
        rdp.setDepthImage(kDepth);
        rdp.setOtherMode(kOneCycle, kDepthCompareUpdatePrim);
        rdp.setPrimDepth(0x4000, 0);
        rdp.drawTexRect(picture.ulx, picture.uly, picture.lrx, picture.lry, 0, 0, 0, 1 << 10, 1 << 10, false);
        state().fullSync();

        const Framebuffer* depth = state().framebufferManager.find(kDepth);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->lastWriteType, 2u);
        EXPECT_EQ(depth->lastWriteRect, picture);
        // Outside the picture the depth read back is the converted clear.
        EXPECT_EQ(pixel(kDepth, 0, 0), kFarDepth);
        EXPECT_EQ(pixel(kDepth, 300, 200), kFarDepth);
    }
    EXPECT_EQ(app->renderInterface->validationErrorCount(), errorsBefore);
}

// How a test draw reads a 64-texel-wide 8-bit image loaded into TMEM: the
// tile's format and, through the palette, its type.
struct EightBitRead {
    const char* name;
    uint8_t fmt;    // 4 I, 3 IA, 2 CI
    uint32_t tlut;  // other mode H: 0, 0x8000 RGBA16 palette, 0xC000 IA16 palette
};
constexpr EightBitRead kReadI8{"I8", 4, 0};
constexpr EightBitRead kReadIA8{"IA8", 3, 0};
constexpr EightBitRead kReadCI8RGBA16{"CI8 through an RGBA16 palette", 2, 0x8000};
constexpr EightBitRead kReadCI8IA16{"CI8 through an IA16 palette", 2, 0xC000};
constexpr uint32_t kEightBitWidth = 64;
// TEXEL0 for colour and alpha in one cycle.
constexpr uint64_t kTexel0Combine = 0xFCFFFFFFull | (0xFFFCF279ull << 32);

// The I8 picture of kEightBitWidth x `rows` at `picture` loaded into TMEM and
// set as tile 0, drawn with TEXEL0.
void loadEightBitPicture(RDP& rdp, uint32_t picture, uint32_t rows) {
    rdp.setTextureImage(4, 1, kEightBitWidth, picture);
    rdp.setTile(7, 4, 1, kEightBitWidth / 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(7, 0, 0, (kEightBitWidth - 1) << 2, uint16_t((rows - 1) << 2));
    rdp.setTile(0, 4, 1, kEightBitWidth / 8, 0, 0, 2, 2, 0, 0, 0, 0);
    rdp.setTileSize(0, 0, 0, (kEightBitWidth - 1) << 2, uint16_t((rows - 1) << 2));
    rdp.setCombine(kTexel0Combine);
}

// The RGBA16 pixel without dither that TEXEL0 writes for the byte `v` read
// as `read` (`palette` the palette's guest address).
uint16_t eightBitPixel(uint8_t v, const EightBitRead& read, const GuestMemoryView& memory, uint32_t palette) {
    auto grey = [](uint32_t intensity, bool alpha) {
        const uint32_t i = intensity >> 3;
        return uint16_t(i << 11 | i << 6 | i << 1 | (alpha ? 1 : 0));
    };
    if (read.tlut == 0x8000) return memory.half(palette + 2 * v);
    if (read.tlut == 0xC000) {
        const uint16_t entry = memory.half(palette + 2 * v);
        return grey(entry >> 8, (entry & 0xFF) >= 128);
    }
    if (read.fmt == 3) return grey((v >> 4) * 17, (v & 15) * 17 >= 128);
    return grey(v, v >= 128);
}

// One frame like the game's shadow: a 64x64 8-bit picture drawn in the frame
// (a fill over its first eight columns, over the pattern its RAM held) and
// then sampled by later draws of the frame as 8-bit textures, one texel a
// pixel, side by side on the screen. The tile copy of the picture is
// reinterpreted as each tile reads it, so the screen shows what a decode of
// the picture's bytes gives. Cases: the screen new in the frame (the pairs
// render to RAM one after the other) or drawn in an earlier frame (both
// pairs render together, the picture's target made by its own pair); one
// picture read in two ways in one frame.
TEST_F(RenderToRAM, AnEightBitTileOfAPictureDrawnThisFrameShowsItsBytesReinterpreted) {
    constexpr uint32_t kNoDither = 3u << 6;  // RGB dither off
    constexpr uint32_t kOneCycle = 0u << 20;
    constexpr uint32_t kFillCycle = 3u << 20;
    struct Case {
        const char* name;
        uint32_t base;  // the picture; its palette 64 KiB on, the screen 128 KiB on
        bool screenDrawnBefore;
        std::vector<EightBitRead> reads;
    };
    const Case cases[] = {
        {"I8, the screen new", 0x400000, false, {kReadI8}},
        {"I8, the screen drawn before", 0x460000, true, {kReadI8}},
        {"CI8", 0x4C0000, false, {kReadCI8RGBA16}},
        {"I8 and IA8 of one copy", 0x520000, true, {kReadI8, kReadIA8}},
        {"CI8 through both palette types", 0x580000, true, {kReadCI8RGBA16, kReadCI8IA16}},
    };
    const GuestMemoryView memory = GuestMemoryView::guestRam(ram->data());
    auto setGuestByte = [&](uint32_t address, uint8_t value) { (*ram)[address ^ 3] = value; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t picture = c.base, palette = c.base + 0x10000, screen = c.base + 0x20000;
        const bool paletted = c.reads[0].tlut != 0;
        const uint32_t rows = paletted ? 32 : 64;  // a CI texture fills half of TMEM at most
        if (c.screenDrawnBefore) fillFrame(screen, 0);
        // The picture's RAM holds a pattern the GPU loads before drawing over
        // its first eight columns; the palette 256 colours.
        for (uint32_t y = 0; y < 64; ++y) {
            for (uint32_t x = 0; x < kEightBitWidth; ++x) {
                setGuestByte(picture + y * kEightBitWidth + x, uint8_t(x * 4 + y * 9 + (x >> 3) * 51));
            }
        }
        for (uint32_t i = 0; i < 256; ++i) {
            const uint16_t entry = uint16_t((i * 0x9E37u) ^ (i << 3));
            setGuestByte(palette + 2 * i, uint8_t(entry >> 8));
            setGuestByte(palette + 2 * i + 1, uint8_t(entry));
        }

        state().preWalk();
        RDP& rdp = *state().rdp;
        rdp.setScissor(0, 0, 0, 1280, 960);
        rdp.setColorImage(4, 1, kEightBitWidth, picture);
        rdp.setOtherMode(kFillCycle | kNoDither, 0);
        rdp.setFillColor(0x84848484);  // every byte 0x84, as its RGBA16 halves convert
        rdp.drawFillRect(0, 0, 7 << 2, 63 << 2);

        rdp.setColorImage(0, 2, 320, screen);
        if (paletted) {
            rdp.setTextureImage(0, 2, 1, palette);
            rdp.setTile(7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
            rdp.loadTLUT(7, 0, 0, 255 << 2, 0);
        }
        rdp.setTextureImage(c.reads[0].fmt, 1, kEightBitWidth, picture);
        rdp.setTile(7, c.reads[0].fmt, 1, kEightBitWidth / 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadTile(7, 0, 0, (kEightBitWidth - 1) << 2, uint16_t((rows - 1) << 2));
        rdp.setCombine(kTexel0Combine);
        for (size_t r = 0; r < c.reads.size(); ++r) {
            const int32_t left = int32_t(r * kEightBitWidth);
            rdp.setTile(0, c.reads[r].fmt, 1, kEightBitWidth / 8, 0, 0, 2, 2, 0, 0, 0, 0);
            rdp.setTileSize(0, 0, 0, (kEightBitWidth - 1) << 2, uint16_t((rows - 1) << 2));
            rdp.setOtherMode(kOneCycle | kNoDither | c.reads[r].tlut, 0);
            rdp.drawTexRect(left << 2, 0, (left + int32_t(kEightBitWidth)) << 2, int32_t(rows << 2), 0, 0, 0,
                            1 << 10, 1 << 10, false);
        }
        state().fullSync();

        // The copy, then one reinterpretation for each way it is read, went
        // into the screen's pair before its draws.
        WorkloadQueue& queue = *app->workloadQueue;
        const Workload& submitted = queue.workloads[queue.previousCursor()];
        ASSERT_EQ(submitted.framebufferPairCount, 2u);
        const WorkloadFramebufferPair& screenPair = submitted.framebufferPairs[1];
        EXPECT_EQ(screenPair.syncRequired, c.screenDrawnBefore ? 0 : 1);
        ASSERT_EQ(screenPair.startOperations.size(), 1 + c.reads.size());
        EXPECT_EQ(screenPair.startOperations[0].kind, FramebufferOperation::CreateTileCopy);
        for (size_t r = 0; r < c.reads.size(); ++r) {
            ASSERT_EQ(screenPair.startOperations[1 + r].kind, FramebufferOperation::ReinterpretTile);
            const FramebufferOperation::ReinterpretTileData& d = screenPair.startOperations[1 + r].reinterpretTile;
            EXPECT_EQ(d.srcTileCopyId, screenPair.startOperations[0].createTileCopy.tileCopyId);
            EXPECT_EQ(d.srcSiz, 1);
            EXPECT_EQ(d.srcFmt, 4);
            EXPECT_EQ(d.dstSiz, 1);
            EXPECT_EQ(d.dstFmt, c.reads[r].fmt);
            EXPECT_EQ(d.tlutHash != 0, c.reads[r].tlut != 0);
        }

        // Each screen pixel is the picture's byte decoded as its draw reads it.
        for (size_t r = 0; r < c.reads.size(); ++r) {
            SCOPED_TRACE(c.reads[r].name);
            for (uint32_t y = 0; y < rows; ++y) {
                for (uint32_t x = 0; x < kEightBitWidth; ++x) {
                    const uint8_t v = memory.byte(picture + y * kEightBitWidth + x);
                    if (x < 8) {
                        ASSERT_EQ(v, 0x84) << "the fill at " << x << ", " << y;
                    }
                    ASSERT_EQ(pixel(screen, uint32_t(r) * kEightBitWidth + x, y),
                              eightBitPixel(v, c.reads[r], memory, palette))
                        << x << ", " << y << " of byte " << int(v);
                }
            }
        }
        EXPECT_EQ(pixel(screen, uint32_t(c.reads.size()) * kEightBitWidth, 0), 0u);
        EXPECT_EQ(pixel(screen, 0, rows), 0u);
    }
}

// TMEM keeps a load from frame to frame: a frame that draws from it again
// without a load reads the copy the load made, reinterpreted into a copy of
// its own (never into the copy it reads).
TEST_F(RenderToRAM, ATileCopyLeftInTMEMIsReadAgainInTheNextFrame) {
    constexpr uint32_t kNoDither = 3u << 6;
    constexpr uint32_t picture = 0x780000, screens[] = {0x7A0000, 0x7C0000};
    constexpr uint32_t kRows = 64;
    const uint32_t errorsBefore = app->renderInterface->validationErrorCount();
    const GuestMemoryView memory = GuestMemoryView::guestRam(ram->data());
    for (uint32_t y = 0; y < kRows; ++y) {
        for (uint32_t x = 0; x < kEightBitWidth; ++x) (*ram)[(picture + y * kEightBitWidth + x) ^ 3] = uint8_t(x * 3 + y * 7);
    }
    uint64_t copyId = 0;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        state().preWalk();
        RDP& rdp = *state().rdp;
        rdp.setScissor(0, 0, 0, 1280, 960);
        if (frame == 0) {
            rdp.setColorImage(4, 1, kEightBitWidth, picture);
            rdp.setOtherMode((3u << 20) | kNoDither, 0);
            rdp.setFillColor(0x84848484);
            rdp.drawFillRect(0, 0, 7 << 2, (kRows - 1) << 2);
            loadEightBitPicture(rdp, picture, kRows);
        }
        // The screen is cleared, then the tile drawn from TMEM.
        rdp.setColorImage(0, 2, 320, screens[frame]);
        rdp.setOtherMode((3u << 20) | kNoDither, 0);
        rdp.setFillColor(0);
        rdp.drawFillRect(0, 0, 319 << 2, 239 << 2);
        rdp.setOtherMode(kNoDither, 0);
        rdp.drawTexRect(0, 0, int32_t(kEightBitWidth << 2), int32_t(kRows << 2), 0, 0, 0, 1 << 10, 1 << 10, false);
        state().fullSync();

        WorkloadQueue& queue = *app->workloadQueue;
        const Workload& submitted = queue.workloads[queue.previousCursor()];
        const WorkloadFramebufferPair& screenPair = submitted.framebufferPairs[submitted.framebufferPairCount - 1];
        ASSERT_EQ(screenPair.startOperations.size(), frame == 0 ? 2u : 1u);
        const FramebufferOperation& reinterpret = screenPair.startOperations.back();
        ASSERT_EQ(reinterpret.kind, FramebufferOperation::ReinterpretTile);
        if (frame == 0) copyId = screenPair.startOperations[0].createTileCopy.tileCopyId;
        EXPECT_EQ(reinterpret.reinterpretTile.srcTileCopyId, copyId);
        EXPECT_NE(reinterpret.reinterpretTile.dstTileCopyId, copyId);

        for (uint32_t y = 0; y < kRows; ++y) {
            for (uint32_t x = 0; x < kEightBitWidth; ++x) {
                const uint8_t v = memory.byte(picture + y * kEightBitWidth + x);
                ASSERT_EQ(pixel(screens[frame], x, y), eightBitPixel(v, kReadI8, memory, 0)) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(app->renderInterface->validationErrorCount(), errorsBefore);
}

// A frame whose first draw changes nothing, or only state that needs no
// tiles (the scissor), still records the tiles it samples in its own
// workload: the next workload holds none of the last one's, so the draw
// cannot reuse the last frame's tile index.
TEST_F(RenderToRAM, AFrameOpeningWithTheLastFramesTexturedStateLoadsItsOwnTiles) {
    constexpr uint32_t kNoDither = 3u << 6;
    constexpr uint32_t picture = 0x140000, screens[] = {0x150000, 0x180000, 0x1B0000};
    constexpr uint32_t kRows = 32;
    const uint32_t errorsBefore = app->renderInterface->validationErrorCount();
    const GuestMemoryView memory = GuestMemoryView::guestRam(ram->data());
    for (uint32_t y = 0; y < kRows; ++y) {
        for (uint32_t x = 0; x < kEightBitWidth; ++x) {
            (*ram)[(picture + y * kEightBitWidth + x) ^ 3] = uint8_t(x * 5 + y * 11);
        }
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        state().preWalk();
        RDP& rdp = *state().rdp;
        // The colour image is no part of the draw state: frame 1 changes none,
        // frame 2 only the scissor.
        rdp.setColorImage(0, 2, 320, screens[frame]);
        if (frame == 0) {
            loadEightBitPicture(rdp, picture, kRows);
            rdp.setOtherMode(kNoDither, 0);
        }
        if (frame == 2) rdp.setScissor(0, 0, 0, 1280, 960);
        rdp.drawTexRect(0, 0, int32_t(kEightBitWidth << 2), int32_t(kRows << 2), 0, 0, 0, 1 << 10, 1 << 10, false);
        state().fullSync();

        WorkloadQueue& queue = *app->workloadQueue;
        const Workload& submitted = queue.workloads[queue.previousCursor()];
        ASSERT_EQ(submitted.rdpTiles.size(), 1u);
        ASSERT_EQ(submitted.framebufferPairCount, 1u);
        for (uint32_t y = 0; y < kRows; ++y) {
            for (uint32_t x = 0; x < kEightBitWidth; ++x) {
                const uint8_t v = memory.byte(picture + y * kEightBitWidth + x);
                ASSERT_EQ(pixel(screens[frame], x, y), eightBitPixel(v, kReadI8, memory, 0)) << x << ", " << y;
            }
        }
        EXPECT_EQ(app->renderInterface->validationErrorCount(), errorsBefore);
    }
}

}  // namespace
}  // namespace Kiln
