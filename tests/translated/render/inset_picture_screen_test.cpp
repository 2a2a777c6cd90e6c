// The message window on the screen: on the synthetic image's memory the
// first level's opening message streams its face, the window's draw writes
// its commands under the frame's screen projection (segment 2), and the
// renderer application draws them on the software device into a real window
// under Xvfb (drawCallFrame). The picture needs the window's vertices to be
// shaded and mapped and the draw's second cycle to read the picture's tile.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/guest/display_list_writer.h"
#include "core/guest/f3d_commands.h"
#include "renderer/app/render_interface_factory.h"
#include "tests/renderer/rhi/vulkan_window_fixture.h"
#include "tests/support/frame_road.h"
#include "tests/support/message_window_fixture.h"
#include "tests/support/rgba5551_texel.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/synthetic_message.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/render/render_globals.h"

namespace render_inset_picture_screen_test {

namespace {

using qv::test::kRoadFillRgb;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

// The frame's dynamic block (its screen projection and model-view) and the
// list that maps segment 2 to it before it calls the window's commands.
constexpr uint32_t kFrameBlock = 0x80610000;
constexpr uint32_t kFrameList = 0x80620000;
constexpr uint32_t kWhite = 0xFFFFFF;

// What the 16-bit frame buffer shows of a texel's colour: each 5-bit channel
// widened with its top bits.
uint32_t shown(uint32_t rgb) {
    const uint16_t texel = qv::test::rgba5551_texel(rgb);
    const auto widen = [](uint32_t five) { return (five << 3) | (five >> 2); };
    return widen(texel >> 11 & 31) << 16 | widen(texel >> 6 & 31) << 8 | widen(texel >> 1 & 31);
}

class InsetPictureScreenTest : public qv::test::MessageWindowTest {
protected:
    // The frame's matrices as the frame builder writes them, then the list
    // that calls the commands from kList to `end`.
    void writeFrameList(uint32_t end) {
        qv::call_guest(rdram(), ctx(), guOrtho, kFrameBlock + FrameRecord::kScreenOrtho, 0.0f, 319.0f, 239.0f, 0.0f,
                       -100.0f, 100.0f, 1.0f);
        qv::call_guest(rdram(), ctx(), guTranslate, kFrameBlock + FrameRecord::kIdentity, 0.0f, 0.0f, 0.0f);
        qv::GfxCursor tail(rdram(), end);
        qv::f3d::end_list(tail);
        qv::GfxCursor c(rdram(), kFrameList);
        qv::f3d::segment(c, 2, kFrameBlock & 0x1FFFFFFF);
        qv::f3d::call_list(c, kList);
        qv::f3d::end_list(c);
    }

    Kiln::ScopedRenderInterfaceFactory factory{qv::test::validated_vulkan_interface};
};

TEST_F(InsetPictureScreenTest, TheOpeningMessageShowsTheFaceInsideAWhiteFrameAtTheBottomRight) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(qv::test::use_software_vulkan());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    qv::call_guest(rdram(), ctx(), func_80277EDC, 2u, 1u, 2u, 0u);
    // Past the first images, whose noise is full: the frame drawn shows none.
    uint32_t end = 0;
    for (uint32_t frame = 0; gMessageImage.get(rdram()) < 6; ++frame) end = draw_frame(frame & 1);
    ASSERT_EQ(gByte_8036CB51.get(rdram()), 0);
    writeFrameList(end);
    const CallFramePicture picture =
        drawCallFrame(rdram(), kFrameList, "inset picture screen", kScreenWidth, kScreenHeight);
    EXPECT_EQ(picture.validationErrors, 0u);
    const std::vector<uint32_t>& pixels = picture.pixels;
    ASSERT_EQ(pixels.size(), size_t(kScreenWidth) * kScreenHeight);
    auto at = [&](int x, int y) { return pixels[size_t(y) * kScreenWidth + size_t(x)]; };
    // The picture's quad spans x 238..284, y 177..222: 46 x 45 pixels for its 40 x 40 texels.
    EXPECT_EQ(at(261, 186), shown(qv::test::kSyntheticMessageFaceRgb)) << "the forehead";
    EXPECT_EQ(at(253, 193), shown(qv::test::kSyntheticMessageGroundRgb)) << "the left eye";
    EXPECT_EQ(at(239, 178), shown(qv::test::kSyntheticMessageGroundRgb)) << "the picture's top left corner";
    // The frame's quad spans x 232..290, y 167..227: its rim is white, its
    // clear middle shows what lies under it, and past it the fill is untouched.
    EXPECT_EQ(at(233, 197), kWhite) << "the left rim";
    EXPECT_EQ(at(261, 169), kWhite) << "the top rim";
    EXPECT_EQ(at(236, 197), kRoadFillRgb) << "inside the rim, left of the picture";
    EXPECT_EQ(at(200, 197), kRoadFillRgb) << "left of the frame";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

}  // namespace render_inset_picture_screen_test
