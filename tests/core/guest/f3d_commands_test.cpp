#include "core/guest/f3d_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

using namespace f3d;

class F3dCommandsTest : public test::GuestTest {};

struct Case {
    const char* what;
    std::function<void(GfxCursor&)> write;
    uint32_t w0, w1;
};

// Each command against the words the game's lists hold.
TEST_F(F3dCommandsTest, CommandsEncodeTheGamesWords) {
    const std::vector<Case> cases = {
        {"32-bit texture image", [](GfxCursor& c) { set_texture_image(c, kRgba, kSize32, 1, 0x80123400); }, 0xFD180000,
         0x80123400},
        {"16-bit intensity image", [](GfxCursor& c) { set_texture_image(c, kI, kSize16, 1, 0x0039CAF0); }, 0xFD900000,
         0x0039CAF0},
        {"mirrored load tile", [](GfxCursor& c) { set_tile(c, kRgba, kSize32, 0, 0, 7, 0, {kMirror, 6, 0, kClamp, 0, 0}); },
         0xF5180000, 0x07058200},
        {"4-bit intensity tile", [](GfxCursor& c) { set_tile(c, kI, kSize4, 2, 0, 0, 0, {kClamp, 0, 0, kClamp, 0, 0}); },
         0xF5800400, 0x00080200},
        {"projection load", [](GfxCursor& c) { matrix(c, kMtxProjection | kMtxLoad, 0x02000080); }, 0x01030040, 0x02000080},
        {"projection multiply", [](GfxCursor& c) { matrix(c, kMtxProjection, 0x02000140); }, 0x01010040, 0x02000140},
        {"model-view load", [](GfxCursor& c) { matrix(c, kMtxLoad, 0x020001C0); }, 0x01020040, 0x020001C0},
        {"model-view push", [](GfxCursor& c) { matrix(c, kMtxPush, 0x02001540); }, 0x01040040, 0x02001540},
        {"model-view multiply", [](GfxCursor& c) { matrix(c, 0, 0x02000280); }, 0x01000040, 0x02000280},
        {"look-at x", [](GfxCursor& c) { move_mem(c, kLookAtX, 0x02003C00); }, 0x03840010, 0x02003C00},
        {"look-at y", [](GfxCursor& c) { move_mem(c, kLookAtY, 0x02003C10); }, 0x03820010, 0x02003C10},
        {"four vertices", [](GfxCursor& c) { vertices(c, 4, 0, 0x020015C0); }, 0x04300040, 0x020015C0},
        {"eight vertices", [](GfxCursor& c) { vertices(c, 8, 0, 0x00300000); }, 0x04700080, 0x00300000},
        {"call", [](GfxCursor& c) { call_list(c, 0x01000038); }, 0x06000000, 0x01000038},
        {"rectangle steps", [](GfxCursor& c) { rdp_half_cont(c, 0x04000400); }, 0xB2000000, 0x04000400},
        {"rectangle start", [](GfxCursor& c) { rdp_half_2(c, 0); }, 0xB3000000, 0},
        {"perspective value", [](GfxCursor& c) { rdp_half_1(c, 0x1234); }, 0xB4000000, 0x1234},
        {"clear geometry", [](GfxCursor& c) { clear_geometry_mode(c, 0xFFFFFFFF); }, 0xB6000000, 0xFFFFFFFF},
        {"set geometry", [](GfxCursor& c) { set_geometry_mode(c, kZBuffer | kShade | kSmoothShading | kCullBack | kLod); },
         0xB7000000, 0x102205},
        {"end", [](GfxCursor& c) { end_list(c); }, 0xB8000000, 0},
        {"render mode", [](GfxCursor& c) { set_other_mode_l(c, 3, 29, 0x00504340); }, 0xB900031D, 0x00504340},
        {"fill cycle", [](GfxCursor& c) { set_other_mode_h(c, 20, 2, 0x00300000); }, 0xBA001402, 0x00300000},
        {"perspective on", [](GfxCursor& c) { set_other_mode_h(c, 19, 1, 0x00080000); }, 0xBA001301, 0x00080000},
        {"dither", [](GfxCursor& c) { set_other_mode_h(c, 6, 2, 0); }, 0xBA000602, 0},
        {"bilinear", [](GfxCursor& c) { set_other_mode_h(c, 12, 2, 0x2000); }, 0xBA000C02, 0x00002000},
        {"texture on", [](GfxCursor& c) { texture(c, 0xFFFF, 0xFFFF, 0, 0, true); }, 0xBB000001, 0xFFFFFFFF},
        {"texture off", [](GfxCursor& c) { texture(c, 0, 0, 0, 0, false); }, 0xBB000000, 0},
        {"segment 0", [](GfxCursor& c) { segment(c, 0, 0); }, 0xBC000006, 0},
        {"segment 2", [](GfxCursor& c) { segment(c, 2, 0x003156F8); }, 0xBC000806, 0x003156F8},
        {"segment 10", [](GfxCursor& c) { segment(c, 10, 0x00300000); }, 0xBC002806, 0x00300000},
        {"clip ratio", [](GfxCursor& c) { move_word(c, kMoveWordClip, 0x1C, 0xFFFD); }, 0xBC001C04, 0xFFFD},
        {"vertex 3 texture word", [](GfxCursor& c) { move_word(c, kMoveWordPoints, 3 * kPointSize + 0x14, 0x03E003E0); },
         0xBC008C0C, 0x03E003E0},
        {"cull eight box corners", [](GfxCursor& c) { cull_list(c, 0, 8); }, 0xBE000000, 0x00000140},
        {"cull from slot 2", [](GfxCursor& c) { cull_list(c, 2, 7); }, 0xBE000050, 0x00000118},
        {"pop", [](GfxCursor& c) { pop_matrix(c); }, 0xBD000000, 0},
        {"triangle 0 1 2", [](GfxCursor& c) { triangle(c, 0, 1, 2); }, 0xBF000000, 0x00000A14},
        {"triangle 0 2 3", [](GfxCursor& c) { triangle(c, 0, 2, 3); }, 0xBF000000, 0x0000141E},
        {"arrow shadow 4 5 6", [](GfxCursor& c) { triangle(c, 4, 5, 6); }, 0xBF000000, 0x0028323C},
        {"arrow shadow 4 6 7", [](GfxCursor& c) { triangle(c, 4, 6, 7); }, 0xBF000000, 0x00283C46},
        {"all texture scales off", [](GfxCursor& c) { texture(c, 0xFFFF, 0xFFFF, 0, 0, false); }, 0xBB000000,
         0xFFFFFFFF},
        {"texture rectangle", [](GfxCursor& c) { texture_rectangle(c, 32 * 4, 208 * 4, 288 * 4, 224 * 4, 0); },
         0xE4480380, 0x00080340},
        {"load sync", [](GfxCursor& c) { load_sync(c); }, 0xE6000000, 0},
        {"pipe sync", [](GfxCursor& c) { pipe_sync(c); }, 0xE7000000, 0},
        {"tile sync", [](GfxCursor& c) { tile_sync(c); }, 0xE8000000, 0},
        {"tile size 63", [](GfxCursor& c) { set_tile_size(c, 0, 0, 0, 63 * 4, 63 * 4); }, 0xF2000000, 0x000FC0FC},
        {"tile size 256 x 16", [](GfxCursor& c) { set_tile_size(c, 0, 0, 0, 255 * 4, 15 * 4); }, 0xF2000000, 0x003FC03C},
        {"load block 2048", [](GfxCursor& c) { load_block(c, 7, 0x7FF, 0x100); }, 0xF3000000, 0x077FF100},
        {"load block 512", [](GfxCursor& c) { load_block(c, 7, 0x1FF, 0x200); }, 0xF3000000, 0x071FF200},
        {"load tile strip", [](GfxCursor& c) { load_tile(c, 7, 32 * 4, 0, 63 * 4, 63 * 4); }, 0xF4080000, 0x070FC0FC},
        {"load tile IA16",
         [](GfxCursor& c) { set_tile(c, kIa, kSize16, 0, 0, 7, 0, {.cm_t = kClamp, .cm_s = kClamp}); }, 0xF5700000,
         0x07080200},
        {"load tile IA16 without clamp", [](GfxCursor& c) { set_tile(c, kIa, kSize16, 0, 0, 7, 0, {.cm_t = kClamp}); },
         0xF5700000, 0x07080000},
        {"render tile IA8 line 8",
         [](GfxCursor& c) { set_tile(c, kIa, kSize8, 8, 0, 0, 0, {.cm_t = kClamp, .cm_s = kClamp}); }, 0xF5681000,
         0x00080200},
        {"render tile IA8 line 32",
         [](GfxCursor& c) { set_tile(c, kIa, kSize8, 32, 0, 0, 0, {.cm_t = kClamp, .cm_s = kClamp}); }, 0xF5684000,
         0x00080200},
        {"banner tile RGBA16",
         [](GfxCursor& c) { set_tile(c, kRgba, kSize16, 8, 0, 7, 0, {.cm_t = kClamp, .cm_s = kClamp}); }, 0xF5101000,
         0x07080200},
        {"depth clear", [](GfxCursor& c) { fill_rectangle(c, 0, 0, 319, 239); }, 0xF64FC3BC, 0},
        {"screen clear from row 119", [](GfxCursor& c) { fill_rectangle(c, 0, 119, 319, 239); }, 0xF64FC3BC, 0x000001DC},
        {"fill colour", [](GfxCursor& c) { set_fill_color(c, 0xFFFCFFFC); }, 0xF7000000, 0xFFFCFFFC},
        {"primitive colour", [](GfxCursor& c) { set_prim_color(c, 0, 0, 0xFFFFFF80); }, 0xFA000000, 0xFFFFFF80},
        {"primitive lod fraction", [](GfxCursor& c) { set_prim_color(c, 0, 0x7F, 0xFF); }, 0xFA00007F, 0x000000FF},
        {"environment colour", [](GfxCursor& c) { set_env_color(c, 0x80); }, 0xFB000000, 0x00000080},
        {"combine shade", [](GfxCursor& c) { set_combine(c, 0xFCFFFFFF, 0xFFFE793C); }, 0xFCFFFFFF, 0xFFFE793C},
        {"texture image IA16", [](GfxCursor& c) { set_texture_image(c, kIa, kSize16, 1, 0x002FA940); }, 0xFD700000,
         0x002FA940},
        {"texture image RGBA16 x 256", [](GfxCursor& c) { set_texture_image(c, kRgba, kSize16, 256, 0x00100000); },
         0xFD1000FF, 0x00100000},
        {"depth image", [](GfxCursor& c) { set_depth_image(c, 0x80200000); }, 0xFE000000, 0x80200000},
        {"colour image", [](GfxCursor& c) { set_color_image(c, kRgba, kSize16, 320, 0x80300000); }, 0xFF10013F,
         0x80300000},
    };
    for (const Case& c : cases) {
        constexpr uint32_t kList = 0x80200000;
        seed_words(kList, {0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF});
        GfxCursor cursor(rdram(), kList);
        c.write(cursor);
        EXPECT_EQ(cursor.address(), kList + 8) << c.what;
        EXPECT_EQ(guest_words(kList, 3), (std::vector<uint32_t>{c.w0, c.w1, 0xDEADBEEF})) << c.what;
    }
}

// The scissored rectangle cuts its corners at the screen's left and top edges
// and starts its texture by as many texels further in as the cut pixels
// cover at its steps (back toward the origin for a flipped texture).
TEST_F(F3dCommandsTest, AScissoredRectangleMovesItsTextureByWhatIsCutOff) {
    struct Rect {
        const char* what;
        int32_t ulx, uly, lrx, lry, s, t, dsdx, dtdy;
        uint32_t w0, w1, st, steps;
    };
    for (const Rect& r : {
             Rect{"on the screen", 40, 80, 164, 204, 0, 0, 0x400, 0x400, 0xE40A40CC, 0x00028050, 0, 0x04000400},
             Rect{"93 pixels left of the edge", -372, 40, 80, 120, 0, 0, 0x400, 0x400, 0xE4050078, 0x00000028,
                  0x0BA00000, 0x04000400},
             Rect{"flipped, 10 pixels cut", -40, 8, 40, 48, 992, 0, -0x400, 0x400, 0xE4028030, 0x00000008, 0x02A00000,
                  0xFC000400},
             Rect{"2 pixels above the edge at half steps", 0, -8, 40, 20, 0, 64, 0x400, 0x200, 0xE4028014, 0,
                  0x00000060, 0x04000200},
             Rect{"wholly left of the edge", -400, 0, -8, 8, 0, 0, 0x400, 0x400, 0xE4000008, 0, 0x0C800000, 0x04000400},
         }) {
        constexpr uint32_t kList = 0x80200000;
        GfxCursor cursor(rdram(), kList);
        scissored_texture_rectangle(cursor, r.ulx, r.uly, r.lrx, r.lry, 0, r.s, r.t, r.dsdx, r.dtdy);
        EXPECT_EQ(cursor.address(), kList + 24) << r.what;
        EXPECT_EQ(guest_words(kList, 6), (std::vector<uint32_t>{r.w0, r.w1, 0xB3000000, r.st, 0xB2000000, r.steps}))
            << r.what;
    }
}

// Fields wider than their place are cut to it, never carried into the command byte.
TEST_F(F3dCommandsTest, FieldsStayInsideTheirBits) {
    GfxCursor cursor(rdram(), 0x80200000);
    fill_rectangle(cursor, 0x7FF, 0, 0x7FF, 0xFFFF);
    set_combine(cursor, 0x12345678, 0);
    texture_rectangle(cursor, 0, 0, 0xFFFFF, 0, 9);
    EXPECT_EQ(guest_words(0x80200000, 6),
              (std::vector<uint32_t>{0xF6FFCFFC, 0x00FFC000, 0xFC345678, 0, 0xE4FFF000, 0x01000000}));
}

}  // namespace
}  // namespace qv
