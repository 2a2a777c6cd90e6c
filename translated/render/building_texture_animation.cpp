// Animated building textures: each entry of a BuildingType names one texture
// image and lists its frames. The step advances every entry of a drawn
// building (frame timer, random switch or camera bearing); the two range
// copies put the current frame's image into each matching SETTIMG and, for a
// cross-fading entry, the next frame into the following SETTIMG and the
// blend fraction into the next SETPRIMCOLOR.
//
// Hand-written guest code: each keeps every general register except at and
// its results; the bearing mode also leaves f0 (the distance) and f2 (the
// last ratio) changed.
#include <cmath>
#include <optional>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// One animated-texture entry, 12 + 4n bytes.
namespace TextureAnim {
constexpr uint32_t kImage = 0x00;      // u32: the SETTIMG image it animates (frame 0)
constexpr uint32_t kFrameCount = 0x04;  // byte n
constexpr uint32_t kFrame = 0x05;       // byte
constexpr uint32_t kMode = 0x06;        // byte: 0 frame timer, 1 random switch, else camera bearing
constexpr uint32_t kCrossFade = 0x07;   // byte
constexpr uint32_t kFraction = 0x08;    // u32, 0..254
constexpr uint32_t kPeriod = 0x0C;      // u16; the start angle in bearing mode
constexpr uint32_t kTimer = 0x0E;       // u16; the end angle in bearing mode
constexpr uint32_t kFrameImages = 0x10;  // u32 per frame 1..n-1
uint32_t next(const uint8_t* rdram, uint32_t entry) { return entry + 12 + 4u * qv::read_u8(rdram, entry + kFrameCount); }
// The image of frame k: the command's own for frame 0.
uint32_t image(const uint8_t* rdram, uint32_t entry, uint32_t frame, uint32_t own) {
    return frame == 0 ? own : qv::read_u32(rdram, entry + kFrameImages + 4 * (frame - 1));
}
}  // namespace TextureAnim

constexpr uint32_t kTextureAnimSpecialKind = 56;
constexpr uint8_t kSetTimg = 0xFD;
constexpr uint8_t kSetPrimColor = 0xFA;

uint8_t texture_command_byte(uint32_t w0) { return static_cast<uint8_t>(w0 >> 24); }

void step_frame_timer(uint8_t* rdram, uint32_t entry) {
    const uint32_t period = qv::read_u16(rdram, entry + TextureAnim::kPeriod);
    uint32_t timer = qv::read_u16(rdram, entry + TextureAnim::kTimer) + 1u;
    if (timer == period) {
        uint32_t frame = qv::read_u8(rdram, entry + TextureAnim::kFrame) + 1u;
        if (frame >= qv::read_u8(rdram, entry + TextureAnim::kFrameCount)) frame = 0;
        qv::write_u8(rdram, entry + TextureAnim::kFrame, static_cast<uint8_t>(frame));
        timer = 0;
    }
    qv::write_u16(rdram, entry + TextureAnim::kTimer, static_cast<uint16_t>(timer));
    qv::write_u32(rdram, entry + TextureAnim::kFraction, qv::divu32_unguarded(timer * 255u, period).quotient);
}

void step_random_switch(uint8_t* rdram, uint32_t entry) {
    const uint32_t clock = static_cast<uint32_t>(gFrameTime.get(rdram));
    const uint32_t period = qv::read_u16(rdram, entry + TextureAnim::kPeriod);
    if (qv::divu32_unguarded(clock >> 4, period).remainder != 0) return;
    const uint32_t count = qv::read_u8(rdram, entry + TextureAnim::kFrameCount);
    qv::write_u8(rdram, entry + TextureAnim::kFrame,
                 static_cast<uint8_t>(qv::divu32_unguarded(clock >> 12, count).remainder));
}

// Frame and fraction from t = offset x (n - 1) x 255 / width.
void set_bearing_frame(uint8_t* rdram, uint32_t entry, uint32_t offset, uint32_t width) {
    const uint32_t count = qv::read_u8(rdram, entry + TextureAnim::kFrameCount);
    const uint32_t t = qv::divu32_unguarded(offset * (count - 1u) * 255u, width).quotient;
    qv::write_u8(rdram, entry + TextureAnim::kFrame, static_cast<uint8_t>(t / 255u));
    qv::write_u32(rdram, entry + TextureAnim::kFraction, t % 255u);
}

class BearingStep {
public:
    BearingStep(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building) : rdram_(rdram), ctx_(ctx) {
        px_ = static_cast<int32_t>(static_cast<uint32_t>(qv::read_s32(rdram, gCameraEye.at(0))) >> 11);
        pz_ = static_cast<int32_t>(static_cast<uint32_t>(qv::read_s32(rdram, gCameraEye.at(2))) >> 11);
        bx_ = qv::read_s32(rdram, building + BuildingRecord::kX);
        bz_ = qv::read_s32(rdram, building + BuildingRecord::kZ);
        const float dx = static_cast<float>(qv::sub32(px_, bx_));
        const float dz = static_cast<float>(qv::sub32(pz_, bz_));
        distance_ = std::sqrt(dx * dx + dz * dz);
        ctx->set_f32(0, distance_);
    }

    void step(uint32_t entry) {
        // A camera exactly above the building has no bearing: the entry keeps
        // its frame and fraction.
        if (distance_ == 0.0f) return;
        const uint32_t a = bearing();
        const uint32_t s = qv::read_u16(rdram_, entry + TextureAnim::kPeriod);
        const uint32_t f = qv::read_u16(rdram_, entry + TextureAnim::kTimer);
        if (f >= s) {
            if (a < s) {
                qv::write_u8(rdram_, entry + TextureAnim::kFrame, 0);
            } else if (a > f) {
                const uint32_t count = qv::read_u8(rdram_, entry + TextureAnim::kFrameCount);
                qv::write_u8(rdram_, entry + TextureAnim::kFrame, static_cast<uint8_t>(count - 1u));
            } else {
                set_bearing_frame(rdram_, entry, a - s, f - s);
            }
            return;
        }
        // The range wraps past 0xFFF; its width counts 0xFFF to the turn.
        uint32_t offset;
        if (a >= s) {
            offset = a - s;
        } else if (a <= f) {
            offset = a + 0xFFFu - s;
        } else {
            qv::write_u8(rdram_, entry + TextureAnim::kFrame, 0);
            return;
        }
        set_bearing_frame(rdram_, entry, offset, f + 0xFFFu - s);
    }

private:
    // The 12-bit arcsine of d / distance; a ratio of 0x10000 is passed as it is.
    uint32_t arcsine(int32_t d) {
        const float ratio = static_cast<float>(d) / distance_ * 65536.0f;
        ctx_->set_f32(2, ratio);
        ctx_->set_s32(qv::reg::v1, qv::cvt_w(ratio));
        func_802AD7FC(rdram_, ctx_);
        return ctx_->u32(qv::reg::fp) >> 4;
    }

    uint32_t bearing() {
        if (px_ >= bx_) {
            if (pz_ >= bz_) return arcsine(qv::sub32(px_, bx_));
            return 0x400u + arcsine(qv::sub32(bz_, pz_));
        }
        if (pz_ < bz_) return 0x800u + arcsine(qv::sub32(bx_, px_));
        return 0xC00u + arcsine(qv::sub32(pz_, bz_));
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    int32_t px_, pz_, bx_, bz_;
    float distance_;
};

// The kind-56 gate: with a tracked object or focus point in the level, the
// building's textures move only once the level's checks have passed.
bool special_textures_move(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building) {
    if (qv::read_s32(rdram, building + BuildingRecord::kKind) != static_cast<int32_t>(kTextureAnimSpecialKind)) return true;
    if (gTrackedObjectMode.get(rdram) == 0 && gFocusPointMode.get(rdram) == 0) return true;
    if (gByte_803F7806.get(rdram) == 0) return false;
    func_802BC7DC(rdram, ctx);
    if (ctx->u32(qv::reg::t4) == 0) return false;
    func_802BC714(rdram, ctx);
    return ctx->u32(qv::reg::t4) != 0;
}

uint32_t find_entry(const uint8_t* rdram, uint32_t entries, uint32_t end, uint32_t image) {
    for (uint32_t e = entries; e < end; e = TextureAnim::next(rdram, e)) {
        if (qv::read_u32(rdram, e + TextureAnim::kImage) == image) return e;
    }
    return 0;
}

// Copies the range [t7, s0) to the cursor register, patching texture images.
void copy_texture_range(uint8_t* rdram, GuestCpuContext* ctx, int cursor_register) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::at, qv::reg::t7, cursor_register}));
    uint32_t source = ctx->u32(qv::reg::t7);
    const uint32_t end = ctx->u32(qv::reg::s0);
    const uint32_t entries = ctx->u32(qv::reg::t1);
    const uint32_t entries_end = ctx->u32(qv::reg::t2);
    qv::GfxCursor out(rdram, ctx->u32(cursor_register));
    auto copy_one = [&]() {
        out.push(qv::read_u32(rdram, source), qv::read_u32(rdram, source + 4));
        source += 8;
    };
    // Copies verbatim up to the next command with this first byte and
    // returns its address, or 0 (the rest copied) when the range holds none.
    auto copy_up_to = [&](uint8_t command) -> uint32_t {
        while (source < end) {
            if (texture_command_byte(qv::read_u32(rdram, source)) == command) return source;
            copy_one();
        }
        return 0;
    };
    while (source < end) {
        const uint32_t w0 = qv::read_u32(rdram, source);
        const uint32_t w1 = qv::read_u32(rdram, source + 4);
        source += 8;
        const uint32_t entry = texture_command_byte(w0) == kSetTimg ? find_entry(rdram, entries, entries_end, w1) : 0;
        if (entry == 0) {
            out.push(w0, w1);
            continue;
        }
        const uint32_t frame = qv::read_u8(rdram, entry + TextureAnim::kFrame);
        out.push(w0, TextureAnim::image(rdram, entry, frame, w1));
        if (qv::read_u8(rdram, entry + TextureAnim::kCrossFade) == 0) continue;
        uint32_t next = frame + 1;
        if (next == qv::read_u8(rdram, entry + TextureAnim::kFrameCount)) next = 0;
        if (copy_up_to(kSetTimg) == 0) break;
        const uint32_t second = qv::read_u32(rdram, source + 4);
        out.push(qv::read_u32(rdram, source), TextureAnim::image(rdram, entry, next, second));
        source += 8;
        if (copy_up_to(kSetPrimColor) == 0) break;
        out.push(qv::read_u32(rdram, source) | qv::read_u32(rdram, entry + TextureAnim::kFraction),
                 qv::read_u32(rdram, source + 4));
        source += 8;
    }
    ctx->set_u32(qv::reg::t7, source);
    ctx->set_u32(cursor_register, out.address());
    ctx->set_u32(qv::reg::at, 0);  // the loop's last test: source < end
}

}  // namespace

// v0 = building, t1 = first entry, t2 = end of the entries.
QV_GUEST_FUNCTION(0x802BDDB4, func_802BDDB4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::at}) | qv::RegisterSet::fprs({0, 2}));
    const uint32_t building = ctx->u32(qv::reg::v0);
    const uint32_t entries = ctx->u32(qv::reg::t1);
    const uint32_t end = ctx->u32(qv::reg::t2);
    ctx->set_u32(qv::reg::at, 0);
    if (!special_textures_move(rdram, ctx, building)) return;
    std::optional<BearingStep> bearing;
    for (uint32_t e = entries; e < end; e = TextureAnim::next(rdram, e)) {
        switch (qv::read_u8(rdram, e + TextureAnim::kMode)) {
        case 0:
            step_frame_timer(rdram, e);
            break;
        case 1:
            step_random_switch(rdram, e);
            break;
        default:
            if (!bearing) bearing.emplace(rdram, ctx, building);
            bearing->step(e);
            break;
        }
    }
}

// t7..s0 = the range, t1/t2 = the entries, a2 = sub-list A cursor (advanced).
QV_GUEST_FUNCTION(0x802BE228, func_802BE228) { copy_texture_range(rdram, ctx, qv::reg::a2); }

// The same into sub-list B, with t0 as the cursor.
QV_GUEST_FUNCTION(0x802BE3C8, func_802BE3C8) { copy_texture_range(rdram, ctx, qv::reg::t0); }
