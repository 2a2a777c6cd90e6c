// A two-band sprite slot on the screen: the slot routine writes its shadow and
// image passes for a 64 x 64 image (a yellow square in a clear border of four
// texels), a frame list calls them, and the renderer application draws that
// list on the software device into a real window under Xvfb (drawCallFrame). A two-band tile
// is larger than TMEM holds, so the draws decode their texels from the TMEM
// their loads filled: the picture shows whether they read their own bytes.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/guest/display_list_writer.h"
#include "core/guest/f3d_commands.h"
#include "renderer/app/render_interface_factory.h"
#include "tests/renderer/rhi/vulkan_window_fixture.h"
#include "tests/support/frame_road.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/software_vulkan.h"
#include "translated/game/game_globals.h"
#include "translated/render/render_globals.h"

namespace render_sprite_slots_screen_test {

namespace {

using qv::test::kRoadFillRgb;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

constexpr uint32_t kList = 0x80300000;  // clear of the frame road's microcode and lists
constexpr uint32_t kSlot = 5;
constexpr uint32_t kBands[2] = {0x80302000, 0x80303000};  // 64 x 32 RGBA 5551 each
constexpr int kX = 100, kY = 60;                          // where the slot is drawn
constexpr int kShadowOffset = 4;                          // two bands at scale 1

constexpr uint32_t kYellow = 0xFFFF00;

uint16_t rgba5551(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a != 0 ? 1 : 0));
}

struct Rgb {
    int r, g, b;
};
Rgb rgbOf(uint32_t pixel) { return {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)}; }

class SpriteSlotScreenTest : public qv::test::GuestTest {
protected:
    // Slot 5: two bands, no flags, scale 1; texels inside the four-texel
    // border are opaque yellow, the border is clear.
    void writeSlot() {
        qv::write_u8(rdram(), gSpriteBands.at(kSlot), 2);
        qv::write_u8(rdram(), gSpriteFlags.at(kSlot), 0);
        qv::write_f32(rdram(), gSpriteScale.at(kSlot), 1.0f);
        for (uint32_t band = 0; band < 2; ++band) {
            qv::write_u32(rdram(), gSpriteBandTex.at(2 * kSlot + band), kBands[band]);
            for (uint32_t row = 0; row < 32; ++row) {
                const uint32_t y = 32 * band + row;
                for (uint32_t x = 0; x < 64; ++x) {
                    const bool inside = x >= 4 && x < 60 && y >= 4 && y < 60;
                    const uint16_t texel = inside ? rgba5551(255, 255, 0, 1) : rgba5551(0, 0, 0, 0);
                    qv::write_u16(rdram(), kBands[band] + 2 * (64 * row + x), texel);
                }
            }
        }
    }

    // The slot with its drop shadow (mode 1) at full alpha, ended so that the
    // frame list can call it.
    void writeSlotCommands() {
        qv::call_guest(rdram(), ctx(), func_80272ED8, kList, kSlot, int16_t(kX), int16_t(kY), 255u, 1u, 1.0f);
        qv::GfxCursor end(rdram(), qv::result_u32(ctx()));
        qv::f3d::end_list(end);
    }

    Kiln::ScopedRenderInterfaceFactory factory{qv::test::validated_vulkan_interface};
};

TEST_F(SpriteSlotScreenTest, ATwoBandImageShowsItsColourAndItsClearBorderShowsWhatLiesUnder) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(qv::test::use_software_vulkan());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    writeSlot();
    // A translucent surface in most states, a cut-out by texture alpha in others.
    for (const GameState state : {state_lo(0), state_lo(0x80)}) {
        SCOPED_TRACE(state.lo);
        gGameState.set(rdram(), state);
        writeSlotCommands();
        const CallFramePicture picture =
            drawCallFrame(rdram(), kList, "sprite slot screen", kScreenWidth, kScreenHeight);
        EXPECT_EQ(picture.validationErrors, 0u);
        const std::vector<uint32_t>& pixels = picture.pixels;
        ASSERT_EQ(pixels.size(), size_t(kScreenWidth) * kScreenHeight);
        auto at = [&](int x, int y) { return pixels[size_t(y) * kScreenWidth + size_t(x)]; };
        // Inside the image, in either band.
        EXPECT_EQ(at(kX + 20, kY + 10), kYellow);
        EXPECT_EQ(at(kX + 40, kY + 50), kYellow);
        // The clear border where no shadow lies shows the fill, and past the
        // image the fill is untouched.
        EXPECT_EQ(at(kX + 61, kY + 1), kRoadFillRgb);
        EXPECT_EQ(at(kX + 80, kY + 30), kRoadFillRgb);
        // The clear border over the shadow (the image moved left and down)
        // shows the fill darkened by the half-alpha black.
        const Rgb shadowed = rgbOf(at(kX + 1, kY + 40 + kShadowOffset / 2));
        EXPECT_LE(shadowed.r, 16);
        EXPECT_LE(shadowed.b, 16);
        EXPECT_GT(shadowed.g, 80);
        EXPECT_LT(shadowed.g, 180);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

}  // namespace render_sprite_slots_screen_test
