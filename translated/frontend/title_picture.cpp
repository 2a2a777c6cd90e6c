// The title picture: one of four small pictures in a frame, faded in through
// animated static noise while the title window is open, and faded out when
// the window closes, which happens once the slot ticker has nearly run
// through its text.
#include <algorithm>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/picture_tiles.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kTitleRomStart = 0x68B550;
constexpr uint32_t kTitleRomEnd = 0x6A32B0;
constexpr uint32_t kTitleMethod = 1;
constexpr uint32_t kTitlePictureBytes = 160 * 120 * 2;
constexpr uint32_t kTitleLoaderFrame = 0x28;
constexpr uint32_t kTitleSizeWord = 0x20;

constexpr uint32_t kTitleSounds = 0x8020E3E0;         // s16[4]: sound when picture n is fully shown
constexpr uint32_t kTitleCaptions = 0x8020E3E8;       // four 18-byte texts
constexpr uint32_t kTitleCaptionBytes = 18;
constexpr uint32_t kTitleCaptionExtras = 0x8020E430;  // u32[4]
constexpr uint32_t kTitleCaptionOption = 175;
constexpr uint32_t kTitleFrameTexture = 0x002FAD50;   // 32 x 32 RGBA32, by its physical address

constexpr int16_t kTitleSoundNoise = 105;
constexpr uint32_t kTitleCloseWindow = 0x4000;

// The brightness of a fading picture and the noise over it: a triangle that
// is highest halfway.
uint8_t title_noise_of(uint8_t brightness) { return static_cast<uint8_t>(brightness < 128 ? brightness : 255 - brightness); }

class TitleFrame {
public:
    TitleFrame(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), gdl_(ctx->u32(qv::reg::a1)) {}

    uint32_t run() {
        namespace f3d = qv::f3d;
        {
            qv::GfxCursor c(rdram_, gdl_);
            f3d::pipe_sync(c);
            c.push(0xBB000000, 0);
            f3d::set_other_mode_h(c, 19, 1, 0);           // texture perspective off
            f3d::set_other_mode_h(c, 20, 2, 0x00100000);  // two cycles
            c.push(0xFC757E4C, 0xFFFFFA3D);
            gdl_ = c.address();
        }
        animate();
        if (gTitleNoise.get(rdram_) >= 61 && gTitleNoiseSound.get(rdram_) == 0) {
            qv::call_guest(rdram_, ctx_, func_80260650, gSfxBank.get(rdram_), uint32_t{kTitleSoundNoise},
                           gTitleNoiseSound.address);
        }
        qv::GfxCursor c(rdram_, gdl_);
        f3d::set_prim_color(c, 0, 0, gTitleNoise.get(rdram_));
        f3d::set_env_color(c, gTitleBrightness.get(rdram_));
        f3d::set_other_mode_l(c, 3, 29, 0x0F0A4000);  // opaque surface, both cycles
        picture(c);
        frame(c);
        f3d::pipe_sync(c);
        f3d::set_other_mode_h(c, 19, 1, 0x00080000);  // texture perspective on
        return c.address();
    }

private:
    void animate() {
        switch (gWindowState.get(rdram_)) {
        case 1:
        case 4:
            gTitleNoisePhase.set(rdram_, 0);
            break;
        case 2:
            open_step();
            qv::call_guest(rdram_, ctx_, func_801E96F8);
            if (qv::result_u32(ctx_) == 1) qv::call_guest(rdram_, ctx_, func_8026AF6C, kTitleCloseWindow);
            break;
        case 8: {
            const uint8_t brightness = static_cast<uint8_t>(std::max(gTitleBrightness.get(rdram_) - 6, 0));
            gTitleBrightness.set(rdram_, brightness);
            gTitleNoise.set(rdram_, title_noise_of(brightness));
            break;
        }
        default:
            break;
        }
    }

    void open_step() {
        switch (gTitleNoisePhase.get(rdram_)) {
        case 0: {
            const uint8_t brightness = static_cast<uint8_t>(std::min(gTitleBrightness.get(rdram_) + 3, 255));
            gTitleBrightness.set(rdram_, brightness);
            gTitleNoise.set(rdram_, title_noise_of(brightness));
            if (brightness == 255) {
                gTitleNoisePhase.set(rdram_, 1);
                const int16_t sound = qv::read_s16(rdram_, kTitleSounds + 2 * gTitlePicture.get(rdram_));
                qv::call_guest(rdram_, ctx_, func_80260650, gSfxBank.get(rdram_), static_cast<int32_t>(sound), 0u);
            }
            break;
        }
        case 1:
            gTitleNoise.set(rdram_, 0);
            gTitleBrightness.set(rdram_, 255);
            if (random_below(40) == 0) gTitleNoisePhase.set(rdram_, 2);
            break;
        case 2: {
            const bool full = gTitleNoise.get(rdram_) == 255;
            if (random_below(30) == 0 || full) gTitleNoisePhase.set(rdram_, 3);
            const uint8_t noise = static_cast<uint8_t>(std::min(gTitleNoise.get(rdram_) + 24, 255));
            gTitleNoise.set(rdram_, noise);
            gTitleBrightness.set(rdram_, static_cast<uint8_t>(255 - noise));
            break;
        }
        case 3: {
            if (random_below(50) == 0) gTitleNoisePhase.set(rdram_, 2);
            const uint8_t noise = static_cast<uint8_t>(std::max(gTitleNoise.get(rdram_) - 32, 0));
            gTitleNoise.set(rdram_, noise);
            gTitleBrightness.set(rdram_, static_cast<uint8_t>(255 - noise));
            if (noise == 0) gTitleNoisePhase.set(rdram_, 1);
            break;
        }
        default:
            break;
        }
    }

    uint32_t random_below(uint32_t limit) {
        qv::call_guest(rdram_, ctx_, func_8026A828, 0u, limit);
        return qv::result_u32(ctx_);
    }

    // The picture in 75 tiles of 32 x 8 texels, covering (80, 32)-(240, 152).
    void picture(qv::GfxCursor& c) {
        namespace f3d = qv::f3d;
        const uint32_t image = qv::read_u32(rdram_, gTitlePictures.at(gTitlePicture.get(rdram_)));
        for (uint32_t x = 0; x < 160; x += 32) {
            for (uint32_t y = 0; y < 120; y += 8) {
                picture_tiles::load_rgba16_tile(c, image, 160, x, y, 32, 8);
                f3d::texture_rectangle(c, 4 * (80 + x), 4 * (32 + y), 4 * (80 + x + 32), 4 * (32 + y + 8), 0);
                f3d::rdp_half_2(c, (32 * x) << 16 | (32 * y));
                f3d::rdp_half_cont(c, 0x04000400);
            }
        }
    }

    // The frame's mirrored 32 x 32 texture stretched over (64, 8)-(264, 176).
    void frame(qv::GfxCursor& c) {
        namespace f3d = qv::f3d;
        f3d::pipe_sync(c);
        f3d::set_other_mode_h(c, 20, 2, 0);           // one cycle
        f3d::set_other_mode_l(c, 3, 29, 0x00504240);  // translucent surface, both cycles
        f3d::set_prim_color(c, 0, 0, 0xC8C8C8FF);
        c.push(0xFC11B223, 0xFF67FFFF);
        c.push(0xFD000000 | f3d::bits(f3d::kSize32, 19, 2), kTitleFrameTexture);
        const f3d::TileAxes mirrored{.cm_t = f3d::kMirror, .mask_t = 5, .cm_s = f3d::kMirror | f3d::kClamp};
        f3d::set_tile(c, f3d::kRgba, f3d::kSize32, 0, 0, 7, 0, mirrored);
        f3d::load_sync(c);
        f3d::load_block(c, 7, 1023, 128);
        f3d::pipe_sync(c);
        f3d::set_tile(c, f3d::kRgba, f3d::kSize32, 8, 0, 0, 0, mirrored);
        f3d::set_tile_size(c, 0, 0, 0, 4 * 31, 4 * 31);
        f3d::texture_rectangle(c, 4 * 64, 4 * 8, 4 * 264, 4 * 176, 0);
        f3d::rdp_half_2(c, 0x00000400);
        f3d::rdp_half_cont(c, 0x00A300C3);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t gdl_;
};

}  // namespace

// Loads the four title pictures (a0 = the one to show) and names its caption
// in front-end option 175.
QV_GUEST_FUNCTION(0x80201240, func_80201240) {
    const uint8_t n = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    qv::GuestStackFrame frame(rdram, ctx, kTitleLoaderFrame);
    const uint32_t size_word = frame.at(kTitleSizeWord);
    const uint32_t pictures = gHeapTop.get(rdram);
    qv::write_u32(rdram, size_word, kTitleRomEnd - kTitleRomStart);
    qv::call_guest(rdram, ctx, func_8028B4C4, kTitleRomStart, pictures, size_word, 13u, 0u, kTitleMethod);
    for (uint32_t i = 0; i < 4; ++i) qv::write_u32(rdram, gTitlePictures.at(i), pictures + i * kTitlePictureBytes);
    frontend_heap::take(rdram, qv::read_u32(rdram, size_word), "title pictures", frontend_heap::kFrontEndSegment);
    gTitlePicture.set(rdram, n);
    gTitleNoise.set(rdram, 0);
    gTitleBrightness.set(rdram, 0);
    const uint32_t option = WindowOption::at(WindowOption::kFrontEndTable, kTitleCaptionOption);
    qv::write_u32(rdram, option + WindowOption::kText, kTitleCaptions + kTitleCaptionBytes * n);
    qv::write_u32(rdram, option + WindowOption::kWideText, qv::read_u32(rdram, kTitleCaptionExtras + 4 * n));
}

// The title picture's frame (a1 = display-list pointer); returns the advanced pointer.
QV_GUEST_FUNCTION(0x80201364, func_80201364) { qv::return_u32(ctx, TitleFrame(rdram, ctx).run()); }

// 1 when the slot ticker is eight characters before the end of its text.
QV_GUEST_FUNCTION(0x801E96F8, func_801E96F8) {
    qv::return_u32(ctx, gTickerLength.get(rdram) == gTickerReadIndex.get(rdram) + 8 ? 1 : 0);
}
