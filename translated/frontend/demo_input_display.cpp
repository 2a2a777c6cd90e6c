// The controller picture shown while a recorded demo plays: it slides in at
// the screen's left and lights the buttons the recording presses, with a dot
// where its stick points. Its four images come from one ROM block loaded when
// a demo is set up; every rectangle is clipped at the screen's left and top
// edges by starting its texture further in.
#include <algorithm>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/picture_tiles.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"

namespace {

namespace f3d = qv::f3d;

constexpr auto& gInputDisplayAlpha = gHalf_8039CAA0;
constexpr auto& gInputDisplayLoaded = gByte_8039CAA2;

// The images' ROM block (one deflate stream) and where each lies in it.
constexpr uint32_t kImagesRom = 0x006A8DA0;
constexpr uint32_t kImagesStored = 0x1170;
constexpr uint32_t kCompressed = 10, kOneStream = 0, kDeflate = 1;
constexpr uint32_t kDotOffset = 0x3200, kShoulderOffset = 0x32F0, kTriggerOffset = 0x3470;
constexpr uint32_t kLoadFrame = 0x20;  // outgoing arguments up to sp + 0x14, the length word above
constexpr uint32_t kLengthWord = 0x18;

// The controller picture: 80 x 80 texels in tiles of up to 32, whose
// origins overlap the previous tile by one texel.
constexpr uint32_t kPictureSize = 80;
constexpr uint32_t kTileOrigins[] = {0, 31, 62};
constexpr uint32_t kTileSpan = 31;

constexpr int32_t kStep = 0x0400;  // one texel per pixel (5.10)
constexpr int32_t kTexel = 32;     // one texel in 10.5

// Render modes and combiners.
constexpr uint32_t kTranslucentNoDepth = 0x00404240;
constexpr uint32_t kShadowCombine0 = 0xFCFF97FF, kShadowCombine1 = 0xFF2DFEFF;      // prim colour, texel alpha x prim
constexpr uint32_t kPictureCombine0 = 0xFCFF97FF, kPictureCombine1 = 0xFF2CFE7F;    // texel, texel alpha x prim
constexpr uint32_t kModulateCombine0 = 0xFC119623, kModulateCombine1 = 0xFF2FFFFF;  // texel x prim
constexpr int32_t kShadowOffset = 4;

// The lit buttons: colour and the dot's place on the picture.
struct ButtonDot {
    uint16_t button;
    uint32_t rgb;  // 0xRRGGBB00
    int32_t dx, dy;
};
constexpr ButtonDot kButtonDots[] = {
    {InputState::kDpadRight, 0x50505000, 16, 22},   {InputState::kDpadLeft, 0x50505000, 4, 22},
    {InputState::kButtonStart, 0xFF000000, 35, 27}, {InputState::kButtonB, 0x00FF0000, 52, 25},
    {InputState::kButtonA, 0x0000FF00, 57, 30},
};
constexpr int32_t kDotWidth = 12, kDotHeight = 10;
constexpr uint32_t kStickDotRgb = 0xDCDCDC00;
constexpr int32_t kStickDotX = 35, kStickDotY = 40, kStickScale = 18;

class InputDisplay {
public:
    InputDisplay(uint8_t* rdram, GuestCpuContext* ctx, uint32_t list, int16_t x, int16_t y, uint8_t opacity)
        : rdram_(rdram), ctx_(ctx), c_(rdram, list), x_(x), y_(y), opacity_(opacity) {}

    uint32_t run() {
        modes();
        shadow();
        picture();
        const uint16_t buttons = qv::read_u16(rdram_, InputState::field(InputState::kRecordedButtons));
        if ((buttons & (InputState::kButtonR | InputState::kButtonL)) != 0) shoulders(buttons);
        if ((buttons & InputState::kButtonZ) != 0) trigger();
        load_dot();
        button_dots(buttons);
        stick_dot();
        f3d::pipe_sync(c_);
        f3d::set_other_mode_h(c_, 19, 1, 0x00080000);  // texture perspective again
        return c_.address();
    }

private:
    void modes() {
        f3d::pipe_sync(c_);
        f3d::texture(c_, 0, 0, 0, 0, false);
        f3d::set_other_mode_h(c_, 19, 1, 0);  // no texture perspective
        f3d::set_other_mode_h(c_, 20, 2, 0);  // one cycle
        f3d::set_other_mode_l(c_, 3, 29, kTranslucentNoDepth);
    }

    void draw_picture(int32_t x, int32_t y) {
        qv::call_guest(rdram_, ctx_, func_8029700C, c_.address(), x, y);
        c_ = qv::GfxCursor(rdram_, qv::result_u32(ctx_));
    }

    void shadow() {
        f3d::set_combine(c_, kShadowCombine0, kShadowCombine1);
        f3d::set_prim_color(c_, 0, 0, opacity_ / 2u);
        draw_picture(x_ - kShadowOffset, y_ + kShadowOffset);
    }

    void picture() {
        f3d::pipe_sync(c_);
        f3d::set_combine(c_, kPictureCombine0, kPictureCombine1);
        f3d::set_prim_color(c_, 0, 0, opacity_);
        draw_picture(x_, y_);
    }

    // A w x h rectangle at (dx, dy) on the picture, its texture from (s, t).
    void rectangle(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t s = 0, int32_t t = 0) {
        const int32_t x = x_ + dx, y = y_ + dy;
        f3d::scissored_texture_rectangle(c_, 4 * x, 4 * y, 4 * (x + w - 1), 4 * (y + h - 1), 0, s * kTexel, t * kTexel,
                                         kStep, kStep);
    }

    // A 16-bit image loaded whole as one block and set up as render tile 0.
    void load_block(uint32_t format, uint32_t image, uint32_t width, uint32_t height, f3d::TileAxes axes) {
        const uint32_t line = width * 2 / 8;
        f3d::set_texture_image(c_, format, f3d::kSize16, 1, image);
        f3d::set_tile(c_, format, f3d::kSize16, 0, 0, 7, 0, axes);
        f3d::load_sync(c_);
        f3d::load_block(c_, 7, width * height - 1, (2048 + line - 1) / line);
        f3d::pipe_sync(c_);
        f3d::set_tile(c_, format, f3d::kSize16, line, 0, 0, 0, axes);
        f3d::set_tile_size(c_, 0, 0, 0, 4 * (width - 1), 4 * (height - 1));
    }

    // R as the image, L as the same image mirrored, from S = 32.
    void shoulders(uint16_t buttons) {
        load_block(f3d::kRgba, gInputDisplayShoulder.get(rdram_), 32, 6,
                   f3d::TileAxes{.cm_t = f3d::kClamp, .cm_s = f3d::kMirror, .mask_s = 5});
        if ((buttons & InputState::kButtonR) != 0) rectangle(48, 8, 32, 6);
        if ((buttons & InputState::kButtonL) != 0) rectangle(0, 8, 32, 6, 32);
    }

    void trigger() {
        load_block(f3d::kRgba, gInputDisplayTrigger.get(rdram_), 24, 24,
                   f3d::TileAxes{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp});
        rectangle(9, 51, 24, 24);
    }

    void load_dot() {
        f3d::pipe_sync(c_);
        f3d::set_combine(c_, kModulateCombine0, kModulateCombine1);
        load_block(f3d::kIa, gInputDisplayDot.get(rdram_), kDotWidth, kDotHeight,
                   f3d::TileAxes{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp});
    }

    // A pipe sync for every button held; a lit dot for the buttons it shows.
    void button_dots(uint16_t buttons) {
        for (uint32_t bit = 0; bit < 16; ++bit) {
            const uint16_t button = static_cast<uint16_t>(1u << bit);
            if ((buttons & button) == 0) continue;
            f3d::pipe_sync(c_);
            for (const ButtonDot& dot : kButtonDots) {
                if (dot.button != button) continue;
                f3d::set_prim_color(c_, 0, 0, dot.rgb | opacity_);
                rectangle(dot.dx, dot.dy, kDotWidth, kDotHeight);
            }
        }
    }

    void stick_dot() {
        const int32_t sx = qv::read_s8(rdram_, InputState::field(InputState::kRecordedX)) / kStickScale;
        const int32_t sy = qv::read_s8(rdram_, InputState::field(InputState::kRecordedY)) / kStickScale;
        f3d::pipe_sync(c_);
        f3d::set_prim_color(c_, 0, 0, kStickDotRgb | opacity_);
        rectangle(kStickDotX + sx, kStickDotY - sy, kDotWidth, kDotHeight);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GfxCursor c_;
    int32_t x_, y_;
    uint32_t opacity_;
};

}  // namespace

// The demo's set-up: the four images from their ROM block onto the heap, and
// the display faded out.
QV_GUEST_FUNCTION(0x80295E50, func_80295E50) {
    qv::GuestStackFrame frame(rdram, ctx, kLoadFrame);
    const uint32_t images = gHeapTop.get(rdram);
    gInputDisplayImage.set(rdram, images);
    gInputDisplayDot.set(rdram, images + kDotOffset);
    gInputDisplayShoulder.set(rdram, images + kShoulderOffset);
    gInputDisplayTrigger.set(rdram, images + kTriggerOffset);
    const uint32_t length_word = frame.at(kLengthWord);
    qv::write_u32(rdram, length_word, kImagesStored);
    qv::call_guest(rdram, ctx, func_8028B4C4, kImagesRom, images, length_word, kCompressed, kOneStream, kDeflate);
    frontend_heap::take(rdram, qv::read_u32(rdram, length_word), "demo input images", kCodeSegment);
    gInputDisplayAlpha.set(rdram, 0);
    gInputDisplayLoaded.set(rdram, 1);
}

// a0 = frame graphics buffer (not read), a1 = display-list cursor, a2, a3 =
// x, y, stack word 16 = opacity (low byte): v0 = the advanced cursor.
QV_GUEST_FUNCTION(0x80295EFC, func_80295EFC) {
    const uint32_t list = ctx->u32(qv::reg::a1);
    const auto x = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    const auto y = static_cast<int16_t>(ctx->u32(qv::reg::a3));
    const auto opacity = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 4));
    qv::return_u32(ctx, InputDisplay(rdram, ctx, list, x, y, opacity).run());
}

// a0 = display-list cursor, a1, a2 = x, y: the controller picture in nine
// tiles; v0 = the advanced cursor.
QV_GUEST_FUNCTION(0x8029700C, func_8029700C) {
    const uint32_t list = ctx->u32(qv::reg::a0);
    const auto x = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    const auto y = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    const uint32_t image = gInputDisplayImage.get(rdram);
    qv::GfxCursor c(rdram, list);
    for (uint32_t first_x : kTileOrigins) {
        const uint32_t last_x = std::min(first_x + kTileSpan, kPictureSize - 1);
        for (uint32_t first_y : kTileOrigins) {
            const uint32_t last_y = std::min(first_y + kTileSpan, kPictureSize - 1);
            picture_tiles::load_rgba16_tile(c, image, kPictureSize, first_x, first_y, last_x - first_x + 1,
                                            last_y - first_y + 1);
            const int32_t left = x + static_cast<int32_t>(first_x), top = y + static_cast<int32_t>(first_y);
            const int32_t right = x + static_cast<int32_t>(last_x), bottom = y + static_cast<int32_t>(last_y);
            f3d::scissored_texture_rectangle(c, 4 * left, 4 * top, 4 * right, 4 * bottom, 0,
                                             static_cast<int32_t>(first_x) * kTexel,
                                             static_cast<int32_t>(first_y) * kTexel, kStep, kStep);
        }
    }
    qv::return_u32(ctx, c.address());
}
