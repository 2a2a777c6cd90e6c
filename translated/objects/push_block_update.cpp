// The push blocks during play: a loose block slides, is captured by a free
// target of its kind, is pushed by the driven vehicle or level object B,
// bounces off buildings, jams or becomes a solid obstacle and slows down; a
// captured block moves to its target's centre and drops into the hole,
// bouncing until it rests; the slide sound follows the motion.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Block = PushBlock;
namespace Target = PushBlockTarget;
namespace Marker = PushBlockMarker;
using qv::reg::a0;

constexpr uint32_t kPushBlockQueryMode = 200;
constexpr int32_t kPushBlockJamSpan = 300;
constexpr int16_t kPushBlockFriction = 8;
constexpr float kPushBlockPushBase = 10.0f;
constexpr uint8_t kPushBlockSelfPusher = 9;  // the vehicle type that pushes while standing
constexpr int32_t kPushBlockRestImpact = 20;
constexpr int16_t kPushBlockSlideSound = 7, kPushBlockDropSound = 100, kPushBlockBounceSound = 12;

// One update of every block, part by part in the documented order.
class PushBlockUpdate {
public:
    PushBlockUpdate(uint8_t* rdram, GuestCpuContext* ctx, uint8_t type)
        : rdram_(rdram), ctx_(ctx), type_(type), frame_(rdram, ctx, 0x20) {}

    void run() {
        for (int32_t i = 0; i < gPushBlockCount.get(rdram_); ++i) {
            index_ = static_cast<uint32_t>(i);
            block_ = Block::at(index_);
            kind_ = PushBlockKind::at(byte(Block::kKind));
            if (byte(Block::kSettled) == 0 && byte(Block::kCaptured) == 0) loose();
            if (byte(Block::kCaptured) != 0) captured();
            slide_sound();
        }
        for (uint32_t axis = 0; axis < 3; ++axis) {
            qv::write_s32(rdram_, gPushBlockPrevPlayerPos.at(axis), qv::read_s32(rdram_, gPlayerPos.at(axis)));
            qv::write_s32(rdram_, gPushBlockPrevObjectPos.at(axis), qv::read_s32(rdram_, gRouteObjectPos.at(axis)));
        }
        gPushBlockPrevVehicleType.set(rdram_, type_);
    }

private:
    uint8_t byte(uint32_t field) const { return qv::read_u8(rdram_, block_ + field); }
    void set_byte(uint32_t field, uint8_t value) { qv::write_u8(rdram_, block_ + field, value); }
    int32_t word(uint32_t field) const { return qv::read_s32(rdram_, block_ + field); }
    void set_word(uint32_t field, int32_t value) { qv::write_s32(rdram_, block_ + field, value); }
    int16_t speed() const { return qv::read_s16(rdram_, block_ + Block::kSpeed); }
    void set_speed(int32_t value) { qv::write_s16(rdram_, block_ + Block::kSpeed, static_cast<int16_t>(value)); }
    int16_t heading() const { return qv::read_s16(rdram_, block_ + Block::kHeading); }
    int16_t radius() const { return qv::read_s16(rdram_, kind_ + PushBlockKind::kRadius); }
    uint16_t angle(uint32_t field) const { return qv::read_u16(rdram_, CollisionQuery::field(field)); }
    uint8_t probe(uint32_t field) const { return qv::read_u8(rdram_, PointProbe::field(field)); }
    uint32_t result() const { return qv::result_u32(ctx_); }
    void play(int16_t sound, uint32_t handle) {
        qv::call_guest(rdram_, ctx_, func_80260650, gSfxBank.get(rdram_), sound, handle);
    }

    // A: a block neither captured nor settled.
    void loose() {
        if (type_ == 0) set_speed(0);
        slide();
        qv::call_guest(rdram_, ctx_, func_802CE4F0, word(Block::kX), word(Block::kY), word(Block::kZ));
        qv::call_guest(rdram_, ctx_, func_802CDF94, radius());
        if ((result() & 0xFF) != 0) push();
        const bool changed = building_test();
        const bool jammed = contact(changed);
        obstacle(jammed);
        if (speed() < 1) {
            set_speed(0);
        } else {
            set_speed(speed() - kPushBlockFriction);
        }
    }

    // Moves a sliding block that is not an obstacle, floors it and lets a target capture it.
    void slide() {
        if (speed() == 0) return;
        qv::call_guest(rdram_, ctx_, func_802CE958, index_);
        if (result() != 0) return;
        qv::call_guest(rdram_, ctx_, func_802CE65C, word(Block::kX), word(Block::kZ), heading(), speed());
        set_word(Block::kX, qv::read_s32(rdram_, PointProbe::field(PointProbe::kStepX)));
        set_word(Block::kZ, qv::read_s32(rdram_, PointProbe::field(PointProbe::kStepZ)));
        qv::call_guest(rdram_, ctx_, func_802CE6F8, word(Block::kX), word(Block::kZ), word(Block::kY));
        set_word(Block::kY, qv::result_s32(ctx_));
        set_byte(Block::kSurfaceOwner, probe(PointProbe::kFloorOwner));
        capture_search();
    }

    // The first free target of the block's kind within its capture distance takes it.
    void capture_search() {
        for (int32_t j = 0; j < gPushBlockTargetCount.get(rdram_); ++j) {
            const uint32_t t = Target::at(static_cast<uint32_t>(j));
            if (qv::read_u8(rdram_, t + Target::kKind) != byte(Block::kKind) || byte(Block::kSurfaceOwner) != 0 ||
                qv::read_u8(rdram_, t + Target::kOccupied) != 0) {
                continue;
            }
            int32_t squares = 0;
            for (uint32_t axis = 0; axis < 3; ++axis) {
                const int32_t d = qv::shift_right_arith(
                    qv::sub32(word(Block::kX + 4 * axis), qv::read_s32(rdram_, t + Target::kX + 4 * axis)), 5);
                squares = qv::add32(squares, qv::mul32(d, d));
            }
            qv::call_guest(rdram_, ctx_, sqrtf, static_cast<float>(squares));
            const int32_t d = qv::trunc_w(qv::result_f32(ctx_));
            if (d > qv::read_s16(rdram_, kind_ + PushBlockKind::kCaptureDistance)) continue;
            qv::call_guest(rdram_, ctx_, func_8026A610, word(Block::kX), word(Block::kZ), qv::read_s32(rdram_, t + Target::kX),
                           qv::read_s32(rdram_, t + Target::kZ));
            set_word(Block::kApproach, qv::result_s32(ctx_));
            set_word(Block::kDropBase, word(Block::kY));
            set_byte(Block::kCaptured, 1);
            set_byte(Block::kTarget, static_cast<uint8_t>(j));
            qv::write_u8(rdram_, t + Target::kOccupied, 1);
            return;
        }
    }

    // A touch: the pusher's travel since the previous update, plus 10, capped by type.
    void push() {
        const bool by_object_b = probe(PointProbe::kTouchedObject) != 0;
        if (!by_object_b && probe(PointProbe::kTouchedDriven) != 0) gSlowZone.set(rdram_, 1);
        const bool moving = gPlayerSpeed.get(rdram_) != 0 || type_ == kPushBlockSelfPusher;
        if (!by_object_b && (gPushBlockPrevVehicleType.get(rdram_) != type_ || !moving)) {
            set_speed(0);
            return;
        }
        const auto& now = by_object_b ? gRouteObjectPos : gPlayerPos;
        const auto& before = by_object_b ? gPushBlockPrevObjectPos : gPushBlockPrevPlayerPos;
        int32_t squares = 0;
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const int32_t d = qv::sub32(qv::read_s32(rdram_, now.at(axis)), qv::read_s32(rdram_, before.at(axis)));
            squares = qv::add32(squares, qv::mul32(d, d));
        }
        qv::call_guest(rdram_, ctx_, sqrtf, static_cast<float>(squares));
        set_speed(qv::trunc_w(qv::result_f32(ctx_) + kPushBlockPushBase));
        const int16_t cap = qv::read_s16(rdram_, gPushBlockSpeedCap.at(type_));
        if (cap < speed()) set_speed(cap);
    }

    // v = whether the world query changed the contact angles.
    bool building_test() {
        if (speed() == 0) return false;
        const uint16_t a = angle(CollisionQuery::kContactAngleA);
        const uint16_t b = angle(CollisionQuery::kContactAngleB);
        qv::call_guest(rdram_, ctx_, func_802CE5BC, word(Block::kX), word(Block::kY), word(Block::kZ), radius(),
                       kPushBlockQueryMode, static_cast<uint32_t>(byte(Block::kKind)));
        qv::call_guest(rdram_, ctx_, func_802CDB70, radius(), 0u);
        return angle(CollisionQuery::kContactAngleA) != a || angle(CollisionQuery::kContactAngleB) != b;
    }

    // v = jammed: a contact too narrow to slide along; a wider one turns the block.
    bool contact(bool changed) {
        if (angle(CollisionQuery::kContactAngleA) == CollisionQuery::kNoContactA &&
            angle(CollisionQuery::kContactAngleB) == CollisionQuery::kNoContactB) {
            return false;
        }
        qv::call_guest(rdram_, ctx_, func_8029B930);
        if (qv::result_s32(ctx_) < kPushBlockJamSpan) return true;
        if (changed) {
            qv::call_guest(rdram_, ctx_, func_802CE3B8, heading());
        } else {
            qv::call_guest(rdram_, ctx_, func_802A6F6C);
        }
        qv::write_s16(rdram_, block_ + Block::kHeading, static_cast<int16_t>(result()));
        return false;
    }

    // On foot every block is solid; in a vehicle only a jammed one; a captured one never.
    void obstacle(bool jammed) {
        if ((!jammed && type_ != 0) || byte(Block::kCaptured) != 0) {
            qv::call_guest(rdram_, ctx_, func_802CE90C, index_);
            return;
        }
        qv::call_guest(rdram_, ctx_, func_802CE880, index_, word(Block::kX), word(Block::kY), word(Block::kZ), radius());
        set_speed(0);
    }

    // B: towards the target's centre, then the drop into the hole.
    void captured() {
        const uint8_t target_index = byte(Block::kTarget);
        const uint32_t t = Target::at(target_index);
        const int32_t tx = qv::read_s32(rdram_, t + Target::kX), tz = qv::read_s32(rdram_, t + Target::kZ);
        if (word(Block::kX) == tx && word(Block::kZ) == tz) {
            drop(t, target_index);
        } else {
            approach(tx, tz);
        }
    }

    // y(n) = base + n v - 4 n^2; an impact below 20 rests the block, a larger one bounces it.
    void drop(uint32_t t, uint8_t target_index) {
        if (word(Block::kDropBase) == word(Block::kY)) play(kPushBlockDropSound, 0);
        const int32_t n = word(Block::kDropFrame);
        const int32_t v = word(Block::kDropVelocity);
        const int32_t offset = qv::add32(qv::mul32(qv::mul32(-4, n), n), qv::mul32(n, v));
        set_word(Block::kY, qv::add32(word(Block::kDropBase), offset));
        const int32_t bottom = qv::read_s32(rdram_, t + Target::kBottom);
        if (word(Block::kY) >= bottom) {
            set_word(Block::kDropFrame, qv::add32(n, 1));
            return;
        }
        set_word(Block::kY, bottom);
        const int32_t m = qv::sub32(n, 1);
        const int32_t previous = qv::add32(qv::mul32(qv::mul32(-4, m), m), qv::mul32(m, v));
        const int32_t change = qv::sub32(offset, previous);
        const int32_t impact = change < 0 ? qv::sub32(0, change) : change;
        if (impact < kPushBlockRestImpact) {
            set_byte(Block::kCaptured, 0);
            set_byte(Block::kSettled, 1);
            qv::call_guest(rdram_, ctx_, func_802CEA68, qv::read_u32(rdram_, t + Target::kFirstStructure),
                           qv::read_u32(rdram_, t + Target::kStructureEnd));
            qv::call_guest(rdram_, ctx_, func_80291724, static_cast<uint32_t>(target_index));
            return;
        }
        set_word(Block::kDropVelocity, qv::shift_right_arith(impact, 1));
        set_word(Block::kDropFrame, 0);
        set_word(Block::kDropBase, bottom);
        play(kPushBlockBounceSound, 0);
    }

    // One step of the block's speed along each axis towards the centre; a step
    // that gets no closer snaps the block onto it.
    void approach(int32_t tx, int32_t tz) {
        qv::call_guest(rdram_, ctx_, func_8026A610, word(Block::kX), word(Block::kZ), tx, tz);
        const int32_t d = qv::result_s32(ctx_);
        set_word(Block::kX, qv::add32(word(Block::kX), approach_step(qv::sub32(tx, word(Block::kX)), d)));
        set_word(Block::kZ, qv::add32(word(Block::kZ), approach_step(qv::sub32(tz, word(Block::kZ)), d)));
        qv::call_guest(rdram_, ctx_, func_8026A610, word(Block::kX), word(Block::kZ), tx, tz);
        const int32_t d2 = qv::result_s32(ctx_);
        if (d2 < word(Block::kApproach)) {
            set_word(Block::kApproach, d2);
        } else {
            set_word(Block::kX, tx);
            set_word(Block::kZ, tz);
        }
    }

    int32_t approach_step(int32_t e, int32_t d) const {
        const int32_t magnitude = e < 0 ? qv::sub32(0, e) : e;
        const int32_t share = qv::div32(qv::shift_left(magnitude, 10), d, 0x802906C0).quotient;
        const int32_t step = qv::shift_right_arith(qv::mul32(share, speed()), 10);
        return e < 0 ? qv::sub32(0, step) : step;
    }

    // C: the slide sound starts once while a loose block moves and stops when it no longer does.
    void slide_sound() {
        const uint32_t handle = block_ + Block::kSlideSound;
        const bool loose = byte(Block::kCaptured) == 0 && byte(Block::kSettled) == 0;
        if (speed() != 0 && loose && qv::read_u32(rdram_, handle) == 0) play(kPushBlockSlideSound, handle);
        const uint32_t sound = qv::read_u32(rdram_, handle);
        if (sound != 0 && (speed() == 0 || !loose)) qv::call_guest(rdram_, ctx_, func_802608C8, sound);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint8_t type_;
    qv::GuestStackFrame frame_;  // the outgoing stack arguments of the world calls
    uint32_t index_ = 0;
    uint32_t block_ = 0;
    uint32_t kind_ = 0;
};

}  // namespace

// Update: a0 = the current vehicle type (its low byte).
QV_GUEST_FUNCTION(0x802906C0, func_802906C0) {
    PushBlockUpdate(rdram, ctx, static_cast<uint8_t>(ctx->u32(a0))).run();
}

// Marker fill: a0 = target index. The first marker of that target is filled.
QV_GUEST_FUNCTION(0x80291724, func_80291724) {
    const uint32_t target = ctx->u32(a0);
    for (uint32_t m = 0; m < gPushBlockMarkerCount.get(rdram); ++m) {
        if (qv::read_u8(rdram, Marker::at(m) + Marker::kTarget) != target) continue;
        qv::write_u8(rdram, Marker::at(m) + Marker::kDone, 1);
        return;
    }
}
