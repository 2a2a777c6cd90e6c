// The particle bursts: one burst at a time of up to 50 particles thrown from
// one point with a random tilt, heading, speed and lifetime, falling under the
// kind's gravity, bouncing on a floor height and stepping through an appear,
// a loop and a vanish texture animation; a cool-down of three frames follows
// every burst before a new one may start.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Kind = BurstKind;
namespace Particle = BurstParticle;
using qv::reg::a0;

constexpr uint8_t kBurstCooldownFrames = 3;
constexpr int32_t kBurstLastHeading = 359;
constexpr float kBurstSpeedUnit = 32.0f;  // world units per frame in one unit of the kind's speeds
constexpr int32_t kBurstBounceScale = 16;
constexpr uint32_t kBurstBounceBreak = 0x802886A0;

// Bits per texel of a texel size code 0..3; 0 for any other code.
int32_t burst_texel_bits(uint8_t size_code) {
    switch (size_code) {
        case 0:
            return 4;
        case 1:
            return 8;
        case 2:
            return 16;
        case 3:
            return 32;
        default:
            return 0;
    }
}

uint32_t burst_kind_of(const uint8_t* rdram, uint32_t number) { return qv::read_u32(rdram, gBurstKinds.at(number)); }

// The quad every particle draws: the kind's square, the whole texture over it, the kind's colour.
void burst_write_quad(uint8_t* rdram, uint32_t kind) {
    const auto s = static_cast<int16_t>(qv::read_s32(rdram, kind + Kind::kHalfSize));
    const auto minus_s = static_cast<int16_t>(qv::neg32(qv::read_s32(rdram, kind + Kind::kHalfSize)));
    const auto w = static_cast<int16_t>(qv::read_u8(rdram, kind + Kind::kTextureWidth) * 32);
    const auto h = static_cast<int16_t>(qv::read_u8(rdram, kind + Kind::kTextureHeight) * 32);
    struct Corner {
        int16_t x, y, s, t;
    };
    const Corner corners[4] = {{minus_s, s, 0, 0}, {s, s, w, 0}, {s, minus_s, w, h}, {minus_s, minus_s, 0, h}};
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t vertex = ObjectVtx::at(gBurstQuad.address, v);
        qv::write_s16(rdram, vertex + ObjectVtx::kX, corners[v].x);
        qv::write_s16(rdram, vertex + ObjectVtx::kY, corners[v].y);
        qv::write_s16(rdram, vertex + ObjectVtx::kS, corners[v].s);
        qv::write_s16(rdram, vertex + ObjectVtx::kT, corners[v].t);
        for (uint32_t c = 0; c < 4; ++c) {
            qv::write_u8(rdram, vertex + ObjectVtx::kColor + c, qv::read_u8(rdram, kind + Kind::kColor + c));
        }
    }
}

// One update of the running burst: emission, the animation pass, the motion pass.
class BurstUpdate {
public:
    BurstUpdate(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), kind_(gBurstKind.get(rdram)), frame_(rdram, ctx, 0xA0) {}

    void run() {
        gBurstActive.set(rdram_, 0);
        if (gBurstFramesDone.get(rdram_) < kind_byte(Kind::kFrames)) emit();
        for (uint32_t k = 0; k < Particle::kRoom; ++k) {
            if (qv::read_u8(rdram_, Particle::at(k) + Particle::kActive) != 0) animate(Particle::at(k));
        }
        for (uint32_t k = 0; k < Particle::kRoom; ++k) {
            if (qv::read_u8(rdram_, Particle::at(k) + Particle::kActive) != 0) move(Particle::at(k));
        }
        if (gBurstActive.get(rdram_) == 0) gBurstCooldown.set(rdram_, kBurstCooldownFrames);
    }

private:
    // Outgoing words up to sp+24, then the rotation matrix and two f32 triples.
    static constexpr uint32_t kRotation = 0x20;
    static constexpr uint32_t kOffset = 0x60;
    static constexpr uint32_t kVelocity = 0x70;

    uint8_t kind_byte(uint32_t field) const { return qv::read_u8(rdram_, kind_ + field); }
    int16_t kind_half(uint32_t field) const { return qv::read_s16(rdram_, kind_ + field); }
    int16_t half(uint32_t p, uint32_t field) const { return qv::read_s16(rdram_, p + field); }
    void set_half(uint32_t p, uint32_t field, int32_t value) {
        qv::write_s16(rdram_, p + field, static_cast<int16_t>(value));
    }

    int32_t random(int32_t low, int32_t high) {
        qv::call_guest(rdram_, ctx_, func_8026A828, low, high);
        return qv::result_s32(ctx_);
    }

    // Up to the kind's count of particles into the lowest free slots; the
    // rest is dropped when the slots run out, and the frame counts all the same.
    void emit() {
        uint32_t i = 0;
        for (uint32_t n = 0; n < kind_byte(Kind::kPerFrame); ++n) {
            while (i < Particle::kRoom && qv::read_u8(rdram_, Particle::at(i) + Particle::kActive) != 0) ++i;
            if (i == Particle::kRoom) break;
            launch(Particle::at(i));
            ++i;
        }
        gBurstFramesDone.set(rdram_, static_cast<uint8_t>(gBurstFramesDone.get(rdram_) + 1));
    }

    // The random draws in the game's order: tilt, speed, heading, lifetime.
    void launch(uint32_t p) {
        qv::write_u8(rdram_, p + Particle::kActive, 1);
        qv::write_s32(rdram_, p + Particle::kX, gBurstOriginX.get(rdram_));
        qv::write_s32(rdram_, p + Particle::kY, gBurstOriginY.get(rdram_));
        qv::write_s32(rdram_, p + Particle::kZ, gBurstOriginZ.get(rdram_));
        const uint32_t rotation = frame_.at(kRotation), offset = frame_.at(kOffset), velocity = frame_.at(kVelocity);

        const int32_t tilt = random(0, kind_byte(Kind::kTilt));
        qv::call_guest(rdram_, ctx_, guRotateF, rotation, static_cast<float>(tilt), 0.0f, 0.0f, 1.0f);
        const int16_t spread = kind_half(Kind::kSpeedSpread);
        const int32_t jitter = random(qv::neg32(spread), spread);
        const float speed = static_cast<float>(qv::add32(jitter, kind_half(Kind::kSpeed))) / kBurstSpeedUnit;
        qv::call_guest(rdram_, ctx_, guMtxXFMF, rotation, 0.0f, speed, 0.0f, offset, offset + 4, offset + 8);

        const int32_t heading = random(0, kBurstLastHeading);
        qv::call_guest(rdram_, ctx_, guRotateF, rotation, static_cast<float>(heading), 0.0f, 1.0f, 0.0f);
        qv::call_guest(rdram_, ctx_, guMtxXFMF, rotation, qv::read_f32(rdram_, offset),
                       qv::read_f32(rdram_, offset + 4), qv::read_f32(rdram_, offset + 8), velocity, velocity + 4,
                       velocity + 8);
        const uint32_t speeds[3] = {Particle::kSpeedX, Particle::kSpeedY, Particle::kSpeedZ};
        for (uint32_t axis = 0; axis < 3; ++axis) {
            set_half(p, speeds[axis], qv::trunc_w(qv::read_f32(rdram_, velocity + 4 * axis) * kBurstSpeedUnit));
        }

        qv::write_u8(rdram_, p + Particle::kPhase, BurstPhase::kAppear);
        set_half(p, Particle::kAnimFrame, 0);
        set_half(p, Particle::kFlight, 0);
        set_half(p, Particle::kAge, 0);
        const uint8_t lifetime_spread = kind_byte(Kind::kLifetimeSpread);
        const int32_t lifetime = random(-static_cast<int32_t>(lifetime_spread), lifetime_spread);
        qv::write_u8(rdram_, p + Particle::kLifetime, static_cast<uint8_t>(lifetime + kind_byte(Kind::kLifetime)));
    }

    int16_t animation_count(uint32_t field) const { return qv::read_s16(rdram_, qv::read_u32(rdram_, kind_ + field)); }

    // The phase's animation at its end moves on; the lifetime sends any phase to vanish.
    void animate(uint32_t p) {
        gBurstActive.set(rdram_, 1);
        const int16_t frame = half(p, Particle::kAnimFrame);
        switch (qv::read_u8(rdram_, p + Particle::kPhase)) {
            case BurstPhase::kAppear:
                if (frame == animation_count(Kind::kAppear)) {
                    qv::write_u8(rdram_, p + Particle::kPhase, BurstPhase::kLoop);
                    set_half(p, Particle::kAnimFrame, 0);
                }
                break;
            case BurstPhase::kLoop:
                if (frame == animation_count(Kind::kLoop)) set_half(p, Particle::kAnimFrame, 0);
                break;
            case BurstPhase::kVanish:
                if (frame == animation_count(Kind::kVanish)) qv::write_u8(rdram_, p + Particle::kActive, 0);
                break;
            default:
                break;
        }
        if (static_cast<int32_t>(qv::read_u8(rdram_, p + Particle::kLifetime)) == half(p, Particle::kAge)) {
            qv::write_u8(rdram_, p + Particle::kPhase, BurstPhase::kVanish);
            set_half(p, Particle::kAnimFrame, 0);
        }
    }

    // Gravity builds up from the launch or the last bounce; a fall below the
    // floor puts the particle on it and throws it back up by 16 / divisor.
    void move(uint32_t p) {
        qv::write_s32(rdram_, p + Particle::kX,
                      qv::add32(qv::read_s32(rdram_, p + Particle::kX), half(p, Particle::kSpeedX)));
        qv::write_s32(rdram_, p + Particle::kZ,
                      qv::add32(qv::read_s32(rdram_, p + Particle::kZ), half(p, Particle::kSpeedZ)));
        const auto gravity = static_cast<int8_t>(kind_byte(Kind::kGravity));
        const auto v = static_cast<int16_t>(half(p, Particle::kSpeedY) + gravity * half(p, Particle::kFlight));
        const int32_t y = qv::add32(qv::read_s32(rdram_, p + Particle::kY), v);
        qv::write_s32(rdram_, p + Particle::kY, y);
        const int32_t floor = gBurstFloorY.get(rdram_);
        if (y < floor) {
            qv::write_s32(rdram_, p + Particle::kY, floor);
            const int32_t divisor = kind_byte(Kind::kBounceDivisor);
            set_half(p, Particle::kSpeedY,
                     qv::neg32(qv::div32(v * kBurstBounceScale, divisor, kBurstBounceBreak).quotient));
            set_half(p, Particle::kFlight, 0);
        }
        for (uint32_t field : {Particle::kFlight, Particle::kAnimFrame, Particle::kAge})
            set_half(p, field, half(p, field) + 1);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t kind_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Level init: no particle, no burst, no cool-down; the texture cache's block from the level heap.
QV_GUEST_FUNCTION(0x80288220, func_80288220) {
    for (uint32_t k = 0; k < Particle::kRoom; ++k) qv::write_u8(rdram, Particle::at(k) + Particle::kActive, 0);
    gBurstActive.set(rdram, 0);
    gBurstCooldown.set(rdram, 0);
    const uint32_t heap = gHeapTop.get(rdram);
    gBurstTexBase.set(rdram, heap);
    gHeapTop.set(rdram, heap + BurstTextureCache::kRoomBytes);
}

// Start: a0 = kind number, a1..a3 = x, y, z (world units), sp+16 = floor
// height. v0 = 1 when the burst starts; 0 while a burst runs or cools down,
// and for a kind whose texel size code the draw cannot load (the quad, the
// cache and the globals are then left as they were).
QV_GUEST_FUNCTION(0x80288284, func_80288284) {
    if (gBurstActive.get(rdram) != 0 || gBurstCooldown.get(rdram) != 0) {
        qv::return_u32(ctx, 0);
        return;
    }
    const uint32_t kind = burst_kind_of(rdram, ctx->u32(a0) & 0xFF);
    const int32_t bits = burst_texel_bits(qv::read_u8(rdram, kind + Kind::kTexelSize));
    if (bits == 0) {
        qv::return_u32(ctx, 0);
        return;
    }
    gBurstOriginX.set(rdram, static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 1)));
    gBurstOriginY.set(rdram, static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 2)));
    gBurstOriginZ.set(rdram, static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 3)));
    gBurstFloorY.set(rdram, static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4)));
    gBurstKind.set(rdram, kind);
    gBurstFramesDone.set(rdram, 0);
    burst_write_quad(rdram, kind);
    const int32_t texels =
        qv::read_u8(rdram, kind + Kind::kTextureWidth) * qv::read_u8(rdram, kind + Kind::kTextureHeight);
    gBurstTexSize.set(rdram, texels * bits / 8);
    gBurstTexCount.set(rdram, 0);
    gBurstActive.set(rdram, 1);
    qv::return_u32(ctx, 1);
}

// Update, once per frame step: the cool-down while idle, else one burst frame.
QV_GUEST_FUNCTION(0x802886A0, func_802886A0) {
    if (gBurstActive.get(rdram) == 0) {
        const uint8_t cooldown = gBurstCooldown.get(rdram);
        if (cooldown != 0) gBurstCooldown.set(rdram, static_cast<uint8_t>(cooldown - 1));
        return;
    }
    BurstUpdate(rdram, ctx).run();
}
