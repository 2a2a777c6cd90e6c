// A window of the game's window system on the screen: the window routine
// writes its commands for a synthetic window (the frame mesh of the game data
// replaced by a two-colour panel, a scroll arrow, two sprite options over
// synthetic images), a frame list calls them, and the renderer application
// draws that list on the software device into a real window under Xvfb
// (drawCallFrame).
// The window's pixels are compared with a golden picture.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/guest/display_list_writer.h"
#include "core/guest/f3d_commands.h"
#include "renderer/app/render_interface_factory.h"
#include "tests/renderer/gpu/golden_image.h"
#include "tests/renderer/rhi/vulkan_window_fixture.h"
#include "tests/support/call_recorder.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/prompt_hook_fakes.h"
#include "tests/support/rsp_fixture.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/window_hook_fakes.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace {

using qv::test::FrontEndData;

constexpr int kScreenWidth = 320;  // the picture at scale 1: one window pixel per image pixel
constexpr int kScreenHeight = 240;

constexpr uint32_t kBuffer = 0x803156F8;  // the first frame graphics buffer
constexpr uint32_t kList = kBuffer + 0x48B0;
constexpr uint32_t kWindow = 9;
constexpr uint32_t kFrameMesh = 0x802F98B0;  // the game data's frame display list
constexpr uint32_t kFrameMeshVertices = 0x802F9A00;
constexpr uint32_t kSlotImages[2] = {0x80302000, 0x80303000};  // 32 x 32 RGBA 5551 each
constexpr uint32_t kFirstSlot = 5;
constexpr uint32_t kArrowTexture = 0x802FA940;  // the arrow image of the game data the arrow state loads
constexpr uint32_t kArrowTextureBytes = 0x400;

uint16_t rgba5551(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | 1);
}

class WindowScreenTest : public qv::test::GuestTest {
protected:
    WindowScreenTest() : data(rdram()) {}

    // Window 9 open at full size, 200 x 100 at (60, 70), with sprite options
    // at screen positions, a scroll arrow below (option 21 follows the
    // cursor), and the frame mesh of the game data.
    void writeWindow() {
        data.rom_constants();
        data.window(kWindow, {.width = 200, .height = 100, .x = 60, .y = 70,
                              .flags = WindowRecord::kFlagSprites | WindowRecord::kFlagScreenOrigin |
                                       WindowRecord::kFlagScrolling | WindowRecord::kFlagArrows,
                              .first = 20, .count = 2, .cursor = 20});
        const uint32_t empty = data.text("");
        const uint16_t sprite = WindowOption::kFlagSprite | WindowOption::kFlagSelectable;
        data.option(WindowOption::kMainTable, 20,
                    {.flags = sprite, .x = 24, .y = 28, .text = empty, .image = 1, .first_image = kFirstSlot});
        data.option(WindowOption::kMainTable, 21,
                    {.flags = sprite, .x = 120, .y = 28, .text = empty, .image = 2, .first_image = kFirstSlot + 1});
        data.image(1, {.frames = {1}});
        data.image(2, {.frames = {1}});
        data.colour(18, {255, 255, 0, 255}, {255, 128, 0, 255});  // the arrows
        gWindowCurrentId.set(rdram(), kWindow);
        gWindowState.set(rdram(), 2);
        gWindowProgress.set(rdram(), 1.0f);
        gWindowScale.set(rdram(), 1.0f);
        gWindowAlpha.set(rdram(), 255);
        gTickCount.set(rdram(), 1000);
        gWindowLastTick.set(rdram(), 1000);
        gWindowStateTime.set(rdram(), 1000);
        gSfxBank.set(rdram(), 0x80400000);

        // The frame mesh: one panel over the window's half size (units of
        // 1/1000), blue at the top, dark blue at the bottom.
        qv::test::write_guest_vertices(rdram(), kFrameMeshVertices,
                                       {{-1000, -1000, 0, 0, 0, 0, 40, 80, 200, 255},
                                        {1000, -1000, 0, 0, 0, 0, 40, 80, 200, 255},
                                        {1000, 1000, 0, 0, 0, 0, 10, 20, 90, 255},
                                        {-1000, 1000, 0, 0, 0, 0, 10, 20, 90, 255}});
        namespace f3d = qv::f3d;
        qv::GfxCursor mesh(rdram(), kFrameMesh);
        f3d::vertices(mesh, 4, 0, kFrameMeshVertices);
        f3d::triangle(mesh, 0, 1, 2);
        f3d::triangle(mesh, 0, 2, 3);
        f3d::end_list(mesh);

        // The arrows' texture of the game data: opaque white (16-bit
        // intensity and alpha), so that the arrows show their vertex colours.
        for (uint32_t i = 0; i < kArrowTextureBytes; i += 2) qv::write_u16(rdram(), kArrowTexture + i, 0xFFFF);

        // The two options' images in sprite slots 5 and 6: a checkerboard of
        // 8-texel squares and a pattern of horizontal bands.
        for (uint32_t s = 0; s < 2; ++s) {
            const uint32_t slot = kFirstSlot + s;
            qv::write_u8(rdram(), gSpriteBands.at(slot), 1);
            qv::write_u8(rdram(), gSpriteFlags.at(slot), 0);
            qv::write_f32(rdram(), gSpriteScale.at(slot), 1.0f);
            qv::write_u32(rdram(), gSpriteBandTex.at(2 * slot), kSlotImages[s]);
            for (uint32_t y = 0; y < 32; ++y) {
                for (uint32_t x = 0; x < 32; ++x) {
                    const bool on = s == 0 ? ((x / 8) + (y / 8)) % 2 == 0 : (y / 4) % 2 == 0;
                    const uint16_t texel = s == 0 ? (on ? rgba5551(255, 255, 255) : rgba5551(224, 32, 32))
                                                  : (on ? rgba5551(32, 224, 64) : rgba5551(16, 16, 16));
                    qv::write_u16(rdram(), kSlotImages[s] + 2 * (32 * y + x), texel);
                }
            }
        }
    }

    // The window routine's commands, ended so that the frame list can call them.
    void writeWindowCommands() {
        qv::test::CallRecorder calls;
        qv::test::WindowHookFakes hooks(calls);
        qv::test::PromptHookFakes prompts(calls);
        // The sine of the opacity curve as the library gives it (its tables are game data).
        calls.on("func_802574F0", 0, true).effect([](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_f32(0, std::sin(ctx->f32(12)));
        });
        gDisplayListLength.set(rdram(), 0);
        qv::call_guest(rdram(), ctx(), func_8026BBD0, kList, kBuffer, gDisplayListLength.address);
        qv::GfxCursor end(rdram(), qv::result_u32(ctx()));
        qv::f3d::end_list(end);
    }

    FrontEndData data;
    Kiln::ScopedRenderInterfaceFactory factory{qv::test::validated_vulkan_interface};
};

TEST_F(WindowScreenTest, ATwoSpriteWindowMatchesItsGoldenPicture) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(qv::test::use_software_vulkan());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    writeWindow();
    writeWindowCommands();
    const CallFramePicture picture = drawCallFrame(rdram(), kList, "window screen", kScreenWidth, kScreenHeight);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(picture.validationErrors, 0u);
    const std::vector<uint32_t>& pixels = picture.pixels;
    ASSERT_EQ(pixels.size(), size_t(kScreenWidth) * kScreenHeight);
    qv::test::RgbaImage image{kScreenWidth, kScreenHeight, {}};
    for (const uint32_t pixel : pixels) {
        image.pixels.insert(image.pixels.end(),
                            {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(255)});
    }
    EXPECT_TRUE(qv::test::matches_golden(image, "window_two_sprite_options", 2));
}

}  // namespace
