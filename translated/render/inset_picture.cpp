// The inset picture of the message module: a 40 x 40 image whose frames are
// streamed one by one from the ROM, overlaid with flickering noise, inside a
// 32 x 32-textured frame. The module's action routine starts an animation
// (frame set, loop or ping-pong, number of cycles, a sound); this per-frame
// part streams the current frame, advances the animation and the flicker and
// draws the picture.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kInsetSound = 105;
constexpr uint8_t kInsetFullNoise = 80, kInsetNoiseStep = 15, kInsetBurstFrames = 5;

// Game data: the picture's and the frame's eight vertices, the frame's texture.
constexpr uint32_t kInsetVertices = 0x802FBD50;
constexpr uint32_t kInsetFrameTexture = 0x802FAD50;

void inset_sound(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), kInsetSound, 0u);
}

void inset_advance(uint8_t* rdram) {
    const uint8_t mode = gMessageMode.get(rdram);
    if (mode != 0 && mode != 1) return;
    const uint8_t ticks = static_cast<uint8_t>(gMessageImageFrames.get(rdram) + 1);
    gMessageImageFrames.set(rdram, ticks);
    if (ticks != gMessageFramesPerImage.get(rdram)) return;
    gMessageImageFrames.set(rdram, 0);
    const uint8_t count = gMessageImageCount.get(rdram);
    auto next_cycle = [&] { gMessagePassesDone.set(rdram, static_cast<uint8_t>(gMessagePassesDone.get(rdram) + 1)); };
    if (mode == 0) {
        const uint8_t frame = static_cast<uint8_t>(gMessageImage.get(rdram) + 1);
        gMessageImage.set(rdram, frame);
        if (frame == count) {
            gMessageImage.set(rdram, 0);
            next_cycle();
        }
    } else if (gMessageDirection.get(rdram) != 0) {
        const uint8_t frame = static_cast<uint8_t>(gMessageImage.get(rdram) - 1);
        gMessageImage.set(rdram, frame);
        if (frame == 0) {
            gMessageDirection.set(rdram, 0);
            next_cycle();
        }
    } else {
        const uint8_t frame = static_cast<uint8_t>(gMessageImage.get(rdram) + 1);
        gMessageImage.set(rdram, frame);
        if (frame + 1 == count) {
            gMessageDirection.set(rdram, 1);
            next_cycle();
        }
    }
}

// Full noise over the first five frames of the first cycle; afterwards a
// burst now and then (one chance in 20 a frame) that dies down by 15 a frame.
void inset_flicker(uint8_t* rdram, GuestCpuContext* ctx) {
    if (gMessagePassesDone.get(rdram) == 0 && gMessageImage.get(rdram) < kInsetBurstFrames) {
        gByte_8036CB51.set(rdram, kInsetFullNoise);
        if (gMessageImage.get(rdram) == 0) inset_sound(rdram, ctx);
    } else if (gMessageDrawTimer.get(rdram) == 0) {
        qv::call_guest(rdram, ctx, func_8026A828, 0u, 20u);
        if (qv::result_u32(ctx) != 0) {
            gByte_8036CB51.set(rdram, 0);
        } else {
            gMessageDrawTimer.set(rdram, kInsetBurstFrames);
            gByte_8036CB51.set(rdram, kInsetFullNoise);
            inset_sound(rdram, ctx);
        }
    } else {
        gByte_8036CB51.set(rdram, static_cast<uint8_t>(gByte_8036CB51.get(rdram) - kInsetNoiseStep));
        gMessageDrawTimer.set(rdram, static_cast<uint8_t>(gMessageDrawTimer.get(rdram) - 1));
    }
}

}  // namespace

// a0 = address of the cursor word, a2 = frame parity: streams, advances and
// draws the inset picture while it is active; the last cycle's frame is still
// drawn.
QV_GUEST_FUNCTION(0x80278324, func_80278324) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    const uint32_t parity = ctx->u32(qv::reg::a2) & 0xFF;
    const uint32_t list = qv::read_u32(rdram, cursor_word);
    if (gMessageBusy.get(rdram) == 0) {
        qv::write_u32(rdram, cursor_word, list);
        return;
    }
    const uint32_t buffer = qv::read_u32(rdram, gMessageImageBuffers.at(parity & 1));
    const int16_t asset = qv::read_s16(rdram, gMessageSequence.get(rdram) + 2u * gMessageImage.get(rdram));
    qv::call_guest(rdram, ctx, func_802A1040, static_cast<int32_t>(asset), buffer, 0u);
    inset_advance(rdram);
    if (gMessagePassesDone.get(rdram) == gMessagePasses.get(rdram)) gMessageBusy.set(rdram, 0);
    inset_flicker(rdram, ctx);

    qv::GfxCursor c(rdram, list);
    c.push(0x01030040, 0x020000C0);
    c.push(0x01020040, 0x020001C0);
    c.push(0xE7000000, 0);
    c.push(0xBA001402, 0x00100000);
    c.push(0xB900031D, 0x0F0A4000);
    c.push(0xB6000000, 0xFFFFFFFF);
    c.push(0xB7000000, 0x00000204);
    c.push(0xBB000001, 0xFFFFFFFF);
    c.push(0xFC757E44, 0xFFFFF83C);
    c.push(0xFA000000, gByte_8036CB51.get(rdram));
    c.push(0xFD100000, buffer - 0x80000000);
    c.push(0xF5100000, 0x070C0300);
    c.push(0xE6000000, 0);
    c.push(0xF3000000, 0x0763F0CD);
    c.push(0xE7000000, 0);
    c.push(0xF5101400, 0x000C0300);
    c.push(0xF2000000, 0x0009C09C);
    c.push(0x04700080, kInsetVertices & 0x1FFFFFFF);
    c.push(0xBF000000, 0x00000A14);
    c.push(0xBF000000, 0x0000141E);
    c.push(0xE7000000, 0);
    c.push(0xBA001402, 0);
    c.push(0xB900031D, 0x00504240);
    c.push(0xFC121824, 0xFF33FFFF);
    c.push(0xFD180000, kInsetFrameTexture & 0x1FFFFFFF);
    c.push(0xF5180000, 0x070C0300);
    c.push(0xE6000000, 0);
    c.push(0xF3000000, 0x073FF080);
    c.push(0xE7000000, 0);
    c.push(0xF5181000, 0x000C0300);
    c.push(0xF2000000, 0x0007C07C);
    c.push(0xBF000000, 0x0028323C);
    c.push(0xBF000000, 0x00283C46);
    c.push(0xE7000000, 0);
    qv::write_u32(rdram, cursor_word, c.address());
}
