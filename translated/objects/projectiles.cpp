// The projectiles of vehicle type 10: four slots, the launch along the line
// between two points of the vehicle's model, the ballistic flight with its
// tests against the vehicle boxes, the world, the buildings and the floor, and
// the end with its impact effect, camera shake and sound.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Shot = Projectile;
using qv::reg::a0;

constexpr uint8_t kProjectileFullFlicker = 255, kProjectileFlickerStep = 25, kProjectileLeastFlicker = 100;
constexpr int16_t kProjectilePitchLimit = 1023;
constexpr double kProjectileGravity = -12.0;  // world units per frame squared, on the arc's n x n term
constexpr uint32_t kProjectileQueryMode = 202;
constexpr uint8_t kProjectileShakeFrames = 10;
constexpr int32_t kProjectileShakeAmplitude = 400;
constexpr int16_t kProjectileImpactSound = 16;

uint32_t projectile_kind(const uint8_t* rdram, uint32_t shot) {
    return ProjectileKind::at(qv::read_u8(rdram, shot + Shot::kKind));
}

bool projectile_in_use(const uint8_t* rdram, uint32_t shot) { return qv::read_u8(rdram, shot + Shot::kInUse) != 0; }

// An effect sprite at the projectile, with the kind's effect index and argument.
void projectile_effect(uint8_t* rdram, GuestCpuContext* ctx, uint32_t shot, uint32_t index_field,
                       uint32_t argument_field) {
    const uint32_t kind = projectile_kind(rdram, shot);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    qv::call_guest(rdram, ctx, func_802AC61C, qv::read_s32(rdram, shot + Shot::kX),
                   qv::read_s32(rdram, shot + Shot::kY), qv::read_s32(rdram, shot + Shot::kZ),
                   static_cast<uint32_t>(qv::read_u8(rdram, kind + index_field)),
                   qv::read_s32(rdram, kind + argument_field));
}

uint16_t projectile_contact(const uint8_t* rdram, uint32_t field) {
    return qv::read_u16(rdram, CollisionQuery::field(field));
}

// The heading of a launch from the horizontal delta (ex, ez): the quadrant's
// delta over the horizontal distance, scaled per quadrant, through the angle
// routine, whose 16-bit angle keeps its top 12 bits.
int16_t projectile_heading(uint8_t* rdram, GuestCpuContext* ctx, int32_t ex, int32_t ez, float h) {
    uint32_t quadrant = 0;
    int32_t e = ex;
    if (ex >= 0 && ez < 0) {
        quadrant = 1;
        e = qv::neg32(ez);
    } else if (ex < 0 && ez < 0) {
        quadrant = 2;
        e = qv::neg32(ex);
    } else if (ex < 0) {
        quadrant = 3;
        e = ez;
    }
    const double scale = qv::read_f64(rdram, gProjectileAngleScale.at(quadrant));
    const int32_t ratio = qv::trunc_w(static_cast<double>(e) * scale / static_cast<double>(h));
    qv::call_guest(rdram, ctx, func_802AD7D4, ratio);
    const uint32_t angle = qv::result_u32(ctx) >> 4;
    return static_cast<int16_t>(angle + 0x400 * quadrant);
}

// One update of every slot in use, the steps in the game's order.
class ProjectileFlight {
public:
    ProjectileFlight(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, 0x20) {}

    void run() {
        xmax_ = qv::mul32(qv::read_s32(rdram_, GridInfo::at(0) + GridInfo::kCellX),
                          qv::read_u16(rdram_, GridInfo::at(0) + GridInfo::kWidth));
        zmax_ = qv::mul32(qv::read_s32(rdram_, GridInfo::at(0) + GridInfo::kCellZ),
                          qv::read_u16(rdram_, GridInfo::at(0) + GridInfo::kHeight));
        for (uint32_t i = 0; i < Shot::kRoom; ++i) {
            if (projectile_in_use(rdram_, Shot::at(i))) slot(i);
        }
    }

private:
    void slot(uint32_t i) {
        index_ = i;
        shot_ = Shot::at(i);
        kind_ = projectile_kind(rdram_, shot_);
        move();
        if (!inside_level()) {
            end();
            return;
        }
        vehicle_boxes();
        world_and_buildings();
        floor();
        trail();
        set(Shot::kPrevY, y());
        flicker();
        set(Shot::kFrames, qv::add32(word(Shot::kFrames), 1));
    }

    int32_t word(uint32_t field) const { return qv::read_s32(rdram_, shot_ + field); }
    void set(uint32_t field, int32_t value) { qv::write_s32(rdram_, shot_ + field, value); }
    int32_t x() const { return word(Shot::kX); }
    int32_t y() const { return word(Shot::kY); }
    int32_t z() const { return word(Shot::kZ); }
    int16_t radius() const { return qv::read_s16(rdram_, kind_ + ProjectileKind::kRadius); }
    void end() { qv::call_guest(rdram_, ctx_, func_80292DDC, index_); }

    // The horizontal step, the height on the arc y0 + vy n - 12 n n, and the pitch.
    void move() {
        set(Shot::kX, qv::add32(x(), qv::read_s16(rdram_, shot_ + Shot::kVx)));
        set(Shot::kZ, qv::add32(z(), qv::read_s16(rdram_, shot_ + Shot::kVz)));
        const int32_t n = word(Shot::kFrames);
        const int32_t straight = qv::add32(word(Shot::kLaunchHeight), qv::mul32(n, word(Shot::kVy)));
        const double n_f64 = static_cast<double>(n);
        set(Shot::kY, qv::trunc_w(static_cast<double>(straight) + n_f64 * kProjectileGravity * n_f64));
        auto pitch = static_cast<int16_t>(qv::sub32(word(Shot::kPrevY), y()));
        if (pitch > kProjectilePitchLimit) pitch = kProjectilePitchLimit;
        if (pitch < -kProjectilePitchLimit) pitch = -kProjectilePitchLimit;
        qv::write_s16(rdram_, shot_ + Shot::kPitch, pitch);
    }

    bool inside_level() const { return x() >= 0 && x() < xmax_ && z() >= 0 && z() < zmax_ && y() >= 0; }

    // A touch of level object B's box fails the level; the projectile flies on.
    void vehicle_boxes() {
        qv::call_guest(rdram_, ctx_, func_802CE4F0, x(), y(), z());
        qv::call_guest(rdram_, ctx_, func_802CDF94, radius());
        if (qv::read_u8(rdram_, PointProbe::field(PointProbe::kTouchedObject)) != 0) gFailRequest.set(rdram_, 1);
    }

    // The world query and the building test (which deals the hit strength);
    // a change of the contact angles ends the projectile.
    void world_and_buildings() {
        const uint16_t kept_a = projectile_contact(rdram_, CollisionQuery::kContactAngleA);
        const uint16_t kept_b = projectile_contact(rdram_, CollisionQuery::kContactAngleB);
        qv::call_guest(rdram_, ctx_, func_802CE5BC, x(), y(), z(), radius(), kProjectileQueryMode, 0u);
        qv::call_guest(rdram_, ctx_, func_802CDB70, radius(), qv::read_s16(rdram_, shot_ + Shot::kStrength));
        if (projectile_contact(rdram_, CollisionQuery::kContactAngleA) != kept_a ||
            projectile_contact(rdram_, CollisionQuery::kContactAngleB) != kept_b) {
            end();
        }
    }

    // Runs on a slot the world test has just ended too, and may end it again.
    void floor() {
        qv::call_guest(rdram_, ctx_, func_802CE6F8, x(), z(), y());
        if (y() < qv::result_s32(ctx_)) end();
    }

    void trail() {
        if (qv::read_u8(rdram_, kind_ + ProjectileKind::kTrail) != 0) {
            projectile_effect(rdram_, ctx_, shot_, ProjectileKind::kTrailEffect, ProjectileKind::kTrailArgument);
        }
    }

    // 255, 230, ..., 105, then 255 again: never below 100.
    void flicker() {
        auto level = static_cast<uint8_t>(qv::read_u8(rdram_, shot_ + Shot::kFlicker) - kProjectileFlickerStep);
        if (level < kProjectileLeastFlicker) level = kProjectileFullFlicker;
        qv::write_u8(rdram_, shot_ + Shot::kFlicker, level);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    int32_t xmax_ = 0, zmax_ = 0;
    uint32_t index_ = 0, shot_ = 0, kind_ = 0;
};

}  // namespace

// Level init: every slot free.
QV_GUEST_FUNCTION(0x80292240, func_80292240) {
    for (uint32_t i = 0; i < Shot::kRoom; ++i) qv::write_u8(rdram, Shot::at(i) + Shot::kInUse, 0);
}

// Launch: a0 = speed (low half, signed); a1..a3 = origin x, y, z; sp+16..24 =
// start x, y, z; sp+28 = kind; sp+32 = hit strength. v0 = 1 when launched, 0
// when all four slots fly.
QV_GUEST_FUNCTION(0x80292288, func_80292288) {
    const auto speed = static_cast<int16_t>(ctx->u32(a0));
    int32_t origin[3], start[3];
    for (uint32_t axis = 0; axis < 3; ++axis) {
        origin[axis] = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 1 + axis));
        start[axis] = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4 + axis));
    }
    const auto kind = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 7));
    const auto strength = static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 8));

    uint32_t i = 0;
    while (i < Shot::kRoom && projectile_in_use(rdram, Shot::at(i))) ++i;
    if (i == Shot::kRoom) {
        qv::return_u32(ctx, 0);
        return;
    }
    const uint32_t shot = Shot::at(i);
    qv::write_u8(rdram, shot + Shot::kInUse, 1);
    qv::write_u8(rdram, shot + Shot::kKind, kind);
    qv::write_s16(rdram, shot + Shot::kStrength, strength);
    qv::write_s32(rdram, shot + Shot::kX, start[0]);
    qv::write_s32(rdram, shot + Shot::kY, start[1]);
    qv::write_s32(rdram, shot + Shot::kZ, start[2]);
    qv::write_s32(rdram, shot + Shot::kLaunchHeight, start[1]);
    qv::write_s32(rdram, shot + Shot::kFrames, 0);
    qv::write_u8(rdram, shot + Shot::kFlicker, kProjectileFullFlicker);

    // The unit direction from the origin to the start, in three f32 locals.
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    const uint32_t direction = frame.at(0x18);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_f32(rdram, direction + 4 * axis, static_cast<float>(qv::sub32(start[axis], origin[axis])));
    }
    qv::call_guest(rdram, ctx, guNormalize, direction, direction + 4, direction + 8);
    const auto s = static_cast<float>(speed);
    auto along = [&](uint32_t axis) { return qv::trunc_w(s * qv::read_f32(rdram, direction + 4 * axis)); };
    qv::write_s16(rdram, shot + Shot::kVx, static_cast<int16_t>(along(0)));
    qv::write_s16(rdram, shot + Shot::kVz, static_cast<int16_t>(along(2)));
    qv::write_s32(rdram, shot + Shot::kVy, along(1));

    const int32_t ex = qv::sub32(start[0], origin[0]);
    const int32_t ez = qv::sub32(start[2], origin[2]);
    qv::call_guest(rdram, ctx, sqrtf, static_cast<float>(qv::add32(qv::mul32(ex, ex), qv::mul32(ez, ez))));
    float h = qv::result_f32(ctx);
    if (h < 1.0f) h = 1.0f;
    qv::write_s16(rdram, shot + Shot::kHeading, projectile_heading(rdram, ctx, ex, ez, h));
    qv::return_u32(ctx, 1);
}

// Flight: once per unpaused frame.
QV_GUEST_FUNCTION(0x80292830, func_80292830) { ProjectileFlight(rdram, ctx).run(); }

// End: a0 = slot. Frees it and sets off the impact effect, the shake and sound 16.
QV_GUEST_FUNCTION(0x80292DDC, func_80292DDC) {
    const uint32_t shot = Shot::at(ctx->u32(a0));
    qv::write_u8(rdram, shot + Shot::kInUse, 0);
    projectile_effect(rdram, ctx, shot, ProjectileKind::kImpactEffect, ProjectileKind::kImpactArgument);
    gCameraShakeFrames.set(rdram, kProjectileShakeFrames);
    gCameraShakeAmplitude.set(rdram, kProjectileShakeAmplitude);
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), kProjectileImpactSound, 0u);
}
