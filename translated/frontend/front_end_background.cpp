// The front end's full-screen background: one of three 320 x 240 pictures
// brought from the ROM onto the heap, optionally recoloured once at load time,
// and drawn every front-end frame in 75 tiles of 64 x 16 texels through the
// renderer's widescreen rectangle (0xD4).
#include <algorithm>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/picture_tiles.h"
#include "translated/game/game_globals.h"

namespace {

constexpr uint32_t kBackgroundRangeTable = 0x80210620;  // jump table of the ROM range choice
constexpr uint32_t kBackgroundTreatmentTable = 0x80210644;
constexpr uint32_t kBackgroundRangeJump = 0x80200768;
constexpr uint32_t kBackgroundTreatmentJump = 0x80200824;
constexpr uint32_t kBackgroundLoaderFrame = 0x28;
constexpr uint32_t kBackgroundSizeWord = 0x20;
constexpr uint32_t kBackgroundMethod = 2;

struct BackgroundRange {
    uint32_t start;
    uint32_t end;
};
constexpr BackgroundRange kBackgroundFirst{0x6AD3F0, 0x6BF2F0};
constexpr BackgroundRange kBackgroundSecond{0x6BF2F0, 0x6D3D30};
constexpr BackgroundRange kBackgroundThird{0x6D3D30, 0x6E8980};

enum class BackgroundTreatment { None, A, B };

BackgroundRange background_range(uint32_t mode) {
    switch (mode) {
    case 1: case 2: case 3: return kBackgroundFirst;
    case 4: case 7: case 8: return kBackgroundSecond;
    case 5: case 6: case 9: return kBackgroundThird;
    default: qv::jump_table_error("func_80200714", kBackgroundRangeJump, kBackgroundRangeTable);
    }
}

BackgroundTreatment background_treatment(uint32_t mode) {
    switch (mode) {
    case 1: case 4: case 5: return BackgroundTreatment::None;
    case 2: case 6: case 8: return BackgroundTreatment::A;
    case 3: case 7: case 9: return BackgroundTreatment::B;
    default: qv::jump_table_error("func_80200714", kBackgroundTreatmentJump, kBackgroundTreatmentTable);
    }
}

// One RGBA 5551 texel recoloured; the alpha bit is set in every treatment.
uint16_t background_texel(uint16_t p, BackgroundTreatment treatment) {
    uint32_t r = p >> 11;
    uint32_t g = (p >> 6) & 31;
    uint32_t b = (p >> 1) & 31;
    switch (treatment) {
    case BackgroundTreatment::A: {
        const uint32_t red = b / 3;
        g = std::min<uint32_t>(b, 2);
        b = static_cast<uint32_t>(qv::trunc_w(static_cast<double>(r) * 0.8125));
        r = red;
        break;
    }
    case BackgroundTreatment::B: {
        const double brighter = static_cast<double>(r) * 1.25;
        r = brighter > 31.0 ? 31 : static_cast<uint32_t>(qv::trunc_w(brighter));
        g = std::min<uint32_t>(b, 3);
        b = b >> 2;
        break;
    }
    case BackgroundTreatment::None:
        break;
    }
    return static_cast<uint16_t>(r << 11 | g << 6 | b << 1 | 1);
}

}  // namespace

// Loads background mode a0 (low byte; 1..9, others load nothing but still
// point gBackgroundImage at the heap top).
QV_GUEST_FUNCTION(0x80200714, func_80200714) {
    const uint8_t mode = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    qv::GuestStackFrame frame(rdram, ctx, kBackgroundLoaderFrame);
    const uint32_t picture = gHeapTop.get(rdram);
    gBackgroundImage.set(rdram, picture);
    gBackgroundMode.set(rdram, mode);
    if (static_cast<uint32_t>(mode) - 1 >= 9) return;
    const BackgroundRange range = background_range(mode);
    const uint32_t size_word = frame.at(kBackgroundSizeWord);
    qv::write_u32(rdram, size_word, range.end - range.start);
    qv::call_guest(rdram, ctx, func_8028B4C4, range.start, picture, size_word, 13u, 0u, kBackgroundMethod);
    const uint32_t size = qv::read_u32(rdram, size_word);
    const BackgroundTreatment treatment = background_treatment(mode);
    for (uint32_t t = 0; t < size / 2; ++t) {
        const uint32_t texel = picture + 2 * t;
        qv::write_u16(rdram, texel, background_texel(qv::read_u16(rdram, texel), treatment));
    }
    frontend_heap::take(rdram, size, "background", frontend_heap::kFrontEndSegment);
}

// Reloads the background with the last mode.
QV_GUEST_FUNCTION(0x802006F0, func_802006F0) { qv::call_guest(rdram, ctx, func_80200714, uint32_t{gBackgroundMode.get(rdram)}); }

// Points the background at the 320 x 240 RGBA16 picture at a0.
QV_GUEST_FUNCTION(0x80200BD4, func_80200BD4) { gBackgroundImage.set(rdram, ctx->u32(qv::reg::a0)); }

// Draws the background (a0 = display-list pointer, a2 = the command counter);
// copy mode unless the windows of states (0x40000, 0) and (0x80000, 0) are
// drawn over it, which dims it. Returns the advanced pointer.
QV_GUEST_FUNCTION(0x80200BE0, func_80200BE0) {
    namespace f3d = qv::f3d;
    const uint32_t start = ctx->u32(qv::reg::a0);
    const uint32_t counter = ctx->u32(qv::reg::a2);
    const uint32_t picture = gBackgroundImage.get(rdram);
    const bool copy = (gGameStateHi.get(rdram) & 0xC0000) == 0;
    qv::GfxCursor c(rdram, start);
    f3d::pipe_sync(c);
    c.push(0xBB000000, 0);
    f3d::set_other_mode_h(c, 19, 1, 0);  // texture perspective off
    if (copy) {
        f3d::set_other_mode_h(c, 20, 2, 0x00200000);  // copy cycle
        f3d::set_other_mode_l(c, 3, 29, 0);
    } else {
        const GameState state = gGameState.get(rdram);
        const bool dimmed = state == state_hi(0x40000) || state == state_hi(0x80000);
        f3d::set_other_mode_h(c, 20, 2, 0);  // one cycle
        f3d::set_other_mode_l(c, 3, 29, 0x0F0A4000);  // opaque surface, both cycles
        c.push(0xFC157E2A, 0xFFFFFDFE);
        c.push(0xFA000000, dimmed ? 0x60 : 0xFF);
    }
    for (uint32_t x = 0; x < 320; x += 64) {
        for (uint32_t y = 0; y < 240; y += 16) {
            picture_tiles::load_rgba16_tile(c, picture, 320, x, y, 64, 16);
            const uint32_t size = copy ? 0 : 1;
            c.push(0xD4000000 | f3d::bits(4 * (x + 63 + size), 12, 12) | f3d::bits(4 * (y + 15 + size), 0, 12),
                   f3d::bits(4 * x, 12, 12) | f3d::bits(4 * y, 0, 12));
            f3d::rdp_half_2(c, (32 * x) << 16 | (32 * y));
            f3d::rdp_half_cont(c, copy ? 0x10000400 : 0x04000400);
        }
    }
    f3d::set_other_mode_h(c, 19, 1, 0x00080000);  // texture perspective on
    qv::write_u32(rdram, counter, qv::read_u32(rdram, counter) + (c.address() - start) / 8);
    qv::return_u32(ctx, c.address());
}
