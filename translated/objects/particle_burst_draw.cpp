// The particle bursts' draw: every live particle as the burst's quad facing
// the camera, with the texture of its animation frame. The particles are
// sorted by texture so that a run of equal textures loads it once; textures
// come from the ROM on their first use in a burst into a cache of twelve.
#include <algorithm>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace f3d = qv::f3d;
namespace Kind = BurstKind;
namespace Particle = BurstParticle;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kBurstTiltFactor = 0x8030CBB0;      // f64, applied to the angle in 1/65536 turn
constexpr uint32_t kBurstHeadingDivisor = 0x8030CBB8;  // f64
constexpr uint32_t kBurstHeadingFactor = 0x8030CBC0;   // f64
constexpr uint32_t kBurstTextureBase = 0x80000000;     // the image word carries the physical address with bit 31 set
constexpr int32_t kBurstMostTexels = 0x7FF;
constexpr uint32_t kBurstLoadBreak = 0x80288DF0;
constexpr uint32_t kBurstEntrySize = 8;
constexpr uint32_t kBurstEntrySlot = 0;     // byte: the particle's slot
constexpr uint32_t kBurstEntryTexture = 4;  // s32: the texture's physical address

// The combiner by the kind's image format: texel 0 times shade for colour and
// alpha (RGBA and IA), colour only for intensity, none for the others.
void burst_combiner(qv::GfxCursor& list, uint8_t format) {
    if (format == f3d::kRgba || format == f3d::kIa) f3d::set_combine(list, 0x121824, 0xFF33FFFF);  // G_CC_MODULATERGBA
    if (format == f3d::kI) f3d::set_combine(list, 0x127E24, 0xFFFFF9FC);                           // G_CC_MODULATEI
}

// The block load of the kind's texture at `texture` into TMEM 0 and its
// render tile 0, clamped on both axes. 4-, 8- and 16-bit texels load as
// 16-bit words; a 4-bit texture narrower than 16 texels divides by zero.
void burst_texture_load(const uint8_t* rdram, qv::GfxCursor& list, uint32_t kind, uint32_t texture) {
    const uint8_t size = qv::read_u8(rdram, kind + Kind::kTexelSize);
    if (size > f3d::kSize32) return;
    const uint32_t format = qv::read_u8(rdram, kind + Kind::kFormat) & 7;
    const int32_t w = qv::read_u8(rdram, kind + Kind::kTextureWidth);
    const int32_t h = qv::read_u8(rdram, kind + Kind::kTextureHeight);
    int32_t last = 0, words = 0, line = 0;
    switch (size) {
        case f3d::kSize4:
            last = ((w * h + 3) >> 2) - 1;
            words = w >> 4;
            line = ((w >> 1) + 7) >> 3;
            break;
        case f3d::kSize8:
            last = ((w * h + 1) >> 1) - 1;
            words = std::max(1, w >> 3);
            line = (w + 7) >> 3;
            break;
        case f3d::kSize16:
            last = w * h - 1;
            words = std::max(1, (2 * w) >> 3);
            line = (2 * w + 7) >> 3;
            break;
        default:
            last = w * h - 1;
            words = std::max(1, (4 * w) >> 3);
            line = (2 * w + 7) >> 3;
            break;
    }
    last = std::min(last, kBurstMostTexels);
    const uint32_t load_size = size == f3d::kSize32 ? f3d::kSize32 : f3d::kSize16;
    const f3d::TileAxes clamp{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp};
    f3d::set_texture_image(list, format, load_size, 1, texture + kBurstTextureBase);
    f3d::set_tile(list, format, load_size, 0, 0, 7, 0, clamp);
    f3d::load_sync(list);
    const int32_t dxt = qv::div32(kBurstMostTexels + words, words, kBurstLoadBreak).quotient;
    f3d::load_block(list, 7, static_cast<uint32_t>(last), static_cast<uint32_t>(dxt));
    f3d::pipe_sync(list);
    f3d::set_tile(list, format, size, static_cast<uint32_t>(line), 0, 0, 0, clamp);
    f3d::set_tile_size(list, 0, 0, 0, static_cast<uint32_t>((w - 1) * 4), static_cast<uint32_t>((h - 1) * 4));
}

// The particle's texture now: entry (animation frame) of its phase's animation.
int16_t burst_texture_asset(const uint8_t* rdram, uint32_t kind, uint32_t particle) {
    const uint8_t phase = qv::read_u8(rdram, particle + Particle::kPhase);
    const uint32_t field = phase == BurstPhase::kAppear ? Kind::kAppear
                           : phase == BurstPhase::kLoop ? Kind::kLoop
                                                        : Kind::kVanish;
    const uint32_t animation = qv::read_u32(rdram, kind + field);
    return qv::read_s16(rdram,
                        animation + 2 * static_cast<uint32_t>(qv::read_s16(rdram, particle + Particle::kAnimFrame)));
}

class BurstDraw {
public:
    BurstDraw(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint8_t bank)
        : rdram_(rdram),
          ctx_(ctx),
          cursor_word_(cursor_word),
          bank_(bank),
          kind_(gBurstKind.get(rdram)),
          frame_(rdram, ctx, 0x228) {}

    void run() {
        qv::call_guest(rdram_, ctx_, func_80289EF4, cursor_word_);
        const uint32_t count = list_particles();
        qv::call_guest(rdram_, ctx_, func_8028A1D0, frame_.at(kList), count);
        qv::GfxCursor list(rdram_, qv::read_u32(rdram_, cursor_word_));
        int32_t previous = -1;
        for (uint32_t n = 0; n < count; ++n) {
            const uint32_t entry = frame_.at(kList) + kBurstEntrySize * n;
            const int32_t texture = qv::read_s32(rdram_, entry + kBurstEntryTexture);
            if (texture != previous) {
                previous = texture;
                f3d::pipe_sync(list);
                burst_texture_load(rdram_, list, kind_, static_cast<uint32_t>(texture));
            }
            particle(list, qv::read_u8(rdram_, entry + kBurstEntrySlot));
        }
        qv::write_u32(rdram_, cursor_word_, list.address());
    }

private:
    // Outgoing words up to sp+20, the draw list of 50 entries, then two float matrices.
    static constexpr uint32_t kList = 0x18;
    static constexpr uint32_t kFacing = kList + kBurstEntrySize * Particle::kRoom;
    static constexpr uint32_t kFactor = kFacing + 64;
    static_assert(kFactor + 64 == 0x228, "the frame holds the list and both matrices");

    uint32_t list_particles() {
        uint32_t count = 0;
        for (uint32_t k = 0; k < Particle::kRoom; ++k) {
            const uint32_t p = Particle::at(k);
            if (qv::read_u8(rdram_, p + Particle::kActive) == 0) continue;
            qv::call_guest(rdram_, ctx_, func_8028A0A0, burst_texture_asset(rdram_, kind_, p));
            const uint32_t entry = frame_.at(kList) + kBurstEntrySize * count++;
            qv::write_u8(rdram_, entry + kBurstEntrySlot, static_cast<uint8_t>(k));
            qv::write_u32(rdram_, entry + kBurstEntryTexture, qv::result_u32(ctx_));
        }
        return count;
    }

    // Tilted toward the camera's height, turned to its heading, moved to the particle.
    void particle(qv::GfxCursor& list, uint32_t k) {
        const uint32_t p = Particle::at(k);
        const int32_t x = qv::read_s32(rdram_, p + Particle::kX);
        const int32_t y = qv::read_s32(rdram_, p + Particle::kY);
        const int32_t z = qv::read_s32(rdram_, p + Particle::kZ);
        auto camera = [&](uint32_t axis) {
            return qv::shift_right_arith(qv::read_s32(rdram_, gCameraEye.at(axis)), 11);
        };
        qv::call_guest(rdram_, ctx_, func_8026A6F0, camera(0), camera(1), camera(2), x, y, z);
        int32_t d = qv::result_s32(ctx_);
        if (d == 0) d = 1;
        const int32_t q = qv::div32(qv::shift_left(qv::sub32(camera(1), y), 16), d, kBurstLoadBreak).quotient;
        qv::call_guest(rdram_, ctx_, func_802AD7D4, q < 0 ? qv::neg32(q) : q);
        int32_t e = qv::result_s32(ctx_);
        if (q > 0) e = qv::neg32(e);

        const uint32_t facing = frame_.at(kFacing), factor = frame_.at(kFactor);
        const auto tilt = static_cast<float>(static_cast<double>(static_cast<float>(e)) / 65536.0 *
                                             qv::read_f64(rdram_, kBurstTiltFactor));
        qv::call_guest(rdram_, ctx_, guRotateF, facing, tilt, 1.0f, 0.0f, 0.0f);
        const auto heading =
            static_cast<float>(static_cast<double>(static_cast<float>(gCameraHeading.get(rdram_))) /
                               qv::read_f64(rdram_, kBurstHeadingDivisor) * qv::read_f64(rdram_, kBurstHeadingFactor));
        qv::call_guest(rdram_, ctx_, guRotateF, factor, heading, 0.0f, 1.0f, 0.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatF, facing, factor, facing);
        qv::call_guest(rdram_, ctx_, guTranslateF, factor, static_cast<float>(x) / 32.0f, static_cast<float>(y) / 32.0f,
                       static_cast<float>(z) / 32.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatF, facing, factor, facing);
        const uint32_t matrix = gBurstMatrices.address + Particle::kMatrixBankSize * bank_ + 64 * k;
        qv::call_guest(rdram_, ctx_, guMtxF2L, facing, matrix);

        qv::call_guest(rdram_, ctx_, osVirtualToPhysical, matrix);
        f3d::matrix(list, f3d::kMtxPush, qv::result_u32(ctx_));
        qv::call_guest(rdram_, ctx_, osVirtualToPhysical, gBurstQuad.address);
        f3d::vertices(list, 4, 0, qv::result_u32(ctx_));
        f3d::triangle(list, 0, 1, 2);
        f3d::triangle(list, 0, 2, 3);
        f3d::pop_matrix(list);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint8_t bank_;
    uint32_t kind_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Draw: a0 = the guest address of the display-list pointer, a1 = the matrix bank (0 or 1).
QV_GUEST_FUNCTION(0x80288DF0, func_80288DF0) {
    if (gBurstActive.get(rdram) == 0) return;
    BurstDraw(rdram, ctx, ctx->u32(a0), static_cast<uint8_t>(ctx->u32(a1))).run();
}

// Render state: a0 = the guest address of the display-list pointer.
QV_GUEST_FUNCTION(0x80289EF4, func_80289EF4) {
    const uint32_t cursor_word = ctx->u32(a0);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    f3d::pipe_sync(list);
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading);
    f3d::set_other_mode_l(list, 3, 29, 0x00504A50);  // z-buffered translucent surface
    burst_combiner(list, qv::read_u8(rdram, gBurstKind.get(rdram) + Kind::kFormat));
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
    qv::write_u32(rdram, cursor_word, list.address());
}

// Texture fetch: a0 = asset number. v0 = the physical address of its cache
// entry, loaded from the ROM on the asset's first use in the burst. A new
// entry must fit both the twelve ids and the block's bytes.
QV_GUEST_FUNCTION(0x8028A0A0, func_8028A0A0) {
    const auto asset = static_cast<int16_t>(ctx->u32(a0));
    const int32_t count = gBurstTexCount.get(rdram);
    const uint32_t size = static_cast<uint32_t>(gBurstTexSize.get(rdram));
    int32_t i = 0;
    while (i < count && qv::read_s16(rdram, gBurstTexIds.at(static_cast<uint32_t>(i))) != asset) ++i;
    const uint32_t address = gBurstTexBase.get(rdram) + static_cast<uint32_t>(i) * size;
    if (i == count) {
        const auto entry = static_cast<uint32_t>(i);
        if (entry >= BurstTextureCache::kRoomIds ||
            static_cast<uint64_t>(entry + 1) * size > BurstTextureCache::kRoomBytes) {
            qv::fatal_event("gBurstTexIds", gBurstTexIds.address);
        }
        qv::write_s16(rdram, gBurstTexIds.at(entry), asset);
        gBurstTexCount.set(rdram, i + 1);
        qv::call_guest(rdram, ctx, func_802A1040, asset, address, 0u);
    }
    qv::call_guest(rdram, ctx, osVirtualToPhysical, address);
}

// Sort: a0 = the draw list, a1 = its number of entries. Shell sort by the
// texture word, ascending, signed, not stable; the gaps 1, 4, 13 as n allows.
QV_GUEST_FUNCTION(0x8028A1D0, func_8028A1D0) {
    const uint32_t list = ctx->u32(a0);
    const int32_t n = ctx->s32(a1);
    auto entry = [&](int32_t i) { return list + kBurstEntrySize * static_cast<uint32_t>(i); };
    auto key = [&](int32_t i) { return qv::read_s32(rdram, entry(i) + kBurstEntryTexture); };
    auto copy = [&](int32_t to, int32_t from) {
        qv::write_u32(rdram, entry(to), qv::read_u32(rdram, entry(from)));
        qv::write_u32(rdram, entry(to) + 4, qv::read_u32(rdram, entry(from) + 4));
    };
    int32_t h = 1;
    while (h <= n / 9) h = 3 * h + 1;
    for (; h > 0; h /= 3) {
        for (int32_t i = h; i < n; ++i) {
            const uint32_t taken_head = qv::read_u32(rdram, entry(i));
            const int32_t taken = key(i);
            int32_t j = i;
            while (j >= h && taken < key(j - h)) {
                copy(j, j - h);
                j -= h;
            }
            qv::write_u32(rdram, entry(j), taken_head);
            qv::write_s32(rdram, entry(j) + kBurstEntryTexture, taken);
        }
    }
}
