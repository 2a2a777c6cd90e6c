// Vehicle types 11, 17 and 18: one module over three instance blocks. They
// cannot steer; the throttle moves them along the heading they were placed
// with, and a touch undoes the frame's motion and rebounds them at half speed
// (once per lasting contact). They carry moving surfaces and faces of their
// own group; L or R plays a second sound.
//
// Every entry keeps gp and every general register it does not return.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr qv::GuestVar<float> gFloat_8030D980{0x8030D980};  // turn-rate divisor
constexpr uint32_t kIgnoreList = 0x80306410;

constexpr uint32_t kScale = 35000;
constexpr uint32_t kHeldSound = 113;
constexpr int32_t kLeastReboundSpeed = 80;

// clang-format off
constexpr int16_t kBands[15] = {-180, 0, 1,  0, 80, 1,  80, 140, 1,  140, 190, 1,  190, 250, 1};
// clang-format on

const qv::RegisterSet kKeepAll{};

struct Row {
    uint8_t type;
    uint32_t latch;  // the bounce latch byte
    GuestFunction* update;
    GuestFunction* draw;
};

// clang-format off
const Row kRows[] = {
    {11, ReboundInstance::kBounceLatch + 0, func_802C8C90, func_802C9624},
    {17, ReboundInstance::kBounceLatch + 1, func_802C8FA8, func_802C97C0},
    {18, ReboundInstance::kBounceLatch + 2, func_802C92C0, func_802C995C},
};
// clang-format on

// The row of a type; a type other than 11 or 17 is `fallback`'s.
const Row& row_of(uint32_t type, uint32_t fallback) {
    for (const Row& row : kRows) {
        if (row.type == type) return row;
    }
    for (const Row& row : kRows) {
        if (row.type == fallback) return row;
    }
    return kRows[0];
}

VehicleInstance::Layout layout_of(const Row& row) { return *VehicleInstance::of_type(row.type); }

// The update the init runs once does not look at the initialising byte: it
// is a full frame, the player copies and the record update included.
void init(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const ModuleFrame::InitConstants constants{layout_of(row), 0, {80, 80}, {90, 90}, kBands, kScale, 150, 45, 45,
                                               row.update};
    ModuleFrame::init(rdram, ctx, constants, [&] { qv::write_u8(rdram, row.latch, 0); });
}

// One frame: the throttle along the heading, the collision, and on a new
// contact the frame undone and the speed rebounded.
void update(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const VehicleInstance::Layout l = layout_of(row);
    const uint32_t motion = l.motion;
    ctx->set_u32(qv::reg::gp, motion);
    ctx->set_u32(qv::reg::v0, l.channels);
    ctx->set_u32(qv::reg::v1, l.x());
    ctx->set_u32(qv::reg::a0, l.y());
    ctx->set_u32(qv::reg::a1, l.z());
    func_802A75DC(rdram, ctx);

    ctx->set_u32(qv::reg::a1, kHeldSound);
    func_802C4724(rdram, ctx);
    func_802BC578(rdram, ctx);
    const int32_t speed = qv::read_s16(rdram, motion + VehicleMotion::kSpeed);
    ctx->set_s32(qv::reg::s5, (speed < 0 ? -speed : speed) >> 5);
    func_802C4584(rdram, ctx);

    ModuleFrame::drive(rdram, ctx, l, ModuleFrame::throttle_only_drive(row.type));
    ModuleFrame::animate(rdram, ctx, l, row.draw);
    ModuleFrame::collide(rdram, ctx, l, {kIgnoreList, 0, 0, 0, 0, 0, row.type});

    if (!ModuleFrame::query_contact(rdram)) {
        qv::write_u8(rdram, row.latch, 0);
    } else if (qv::read_u8(rdram, row.latch) == 0) {
        ctx->set_u32(qv::reg::gp, motion);
        ctx->set_u32(qv::reg::v0, l.channels);
        ctx->set_u32(qv::reg::v1, l.x());
        ctx->set_u32(qv::reg::a0, l.y());
        ctx->set_u32(qv::reg::a1, l.z());
        ctx->set_u32(qv::reg::a2, ModuleFrame::other_buffer(rdram, l));
        ctx->set_u32(qv::reg::a3, ModuleFrame::frame_buffer(rdram, l));
        ctx->set_u32(qv::reg::t0, l.buffer_size);
        func_802A768C(rdram, ctx);
        ctx->set_u32(qv::reg::gp, motion);
        func_802C95D8(rdram, ctx);
        qv::write_u8(rdram, row.latch, 1);
        row.draw(rdram, ctx);
        return;
    }
    ModuleFrame::publish(rdram, ctx, l, row.type);
}

void draw(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const VehicleInstance::Layout l = layout_of(row);
    ModuleFrame::draw(rdram, ctx, l, kScale, true);
    ModuleFrame::carried_faces(rdram, ctx, l, row.type);
}

}  // namespace

// Init: t3 = type (11, 17, any other 18), t7, s3, s0 = x, y, z, s1 =
// heading, s2 = model data address. Keeps t0..t5 too.
QV_GUEST_FUNCTION(0x802C80D0, func_802C80D0) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    switch (ctx->u32(qv::reg::t3)) {
        case 11: func_802C8150(rdram, ctx); break;
        case 17: func_802C8470(rdram, ctx); break;
        default: func_802C8790(rdram, ctx); break;
    }
}

QV_GUEST_FUNCTION(0x802C8150, func_802C8150) { init(rdram, ctx, row_of(11, 11)); }
QV_GUEST_FUNCTION(0x802C8470, func_802C8470) { init(rdram, ctx, row_of(17, 17)); }
QV_GUEST_FUNCTION(0x802C8790, func_802C8790) { init(rdram, ctx, row_of(18, 18)); }

// Enter, for all three: the camera and the engine.
QV_GUEST_FUNCTION(0x802C8AB0, func_802C8AB0) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::boarding_camera(rdram, ctx, 11);  // engine sound 114
}

// Exit: a0 = type (17, 18, any other 11). Both buffers hold the final pose
// and the sounds stop; the speed stays.
QV_GUEST_FUNCTION(0x802C8B0C, func_802C8B0C) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const VehicleInstance::Layout l = layout_of(row_of(ctx->u32(qv::reg::a0), 11));
    ctx->set_u32(qv::reg::gp, l.motion);
    ModuleFrame::exit(rdram, ctx, l);
}

// Driven update: a0 = type (11, 17, any other 18).
QV_GUEST_FUNCTION(0x802C8BB8, func_802C8BB8) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    row_of(ctx->u32(qv::reg::a0), 18).update(rdram, ctx);
}

QV_GUEST_FUNCTION(0x802C8C90, func_802C8C90) { update(rdram, ctx, row_of(11, 11)); }
QV_GUEST_FUNCTION(0x802C8FA8, func_802C8FA8) { update(rdram, ctx, row_of(17, 17)); }
QV_GUEST_FUNCTION(0x802C92C0, func_802C92C0) { update(rdram, ctx, row_of(18, 18)); }

// Rebound (gp = the motion record): the speed raised in size to at least 80,
// then negated and halved (arithmetic shift).
QV_GUEST_FUNCTION(0x802C95D8, func_802C95D8) {
    const uint32_t speed_word = ctx->u32(qv::reg::gp) + VehicleMotion::kSpeed;
    int32_t v = qv::read_s16(rdram, speed_word);
    if (v > 0 && v < kLeastReboundSpeed) v = kLeastReboundSpeed;
    if (v < 0 && v > -kLeastReboundSpeed) v = -kLeastReboundSpeed;
    qv::write_s16(rdram, speed_word, static_cast<int16_t>((-v) >> 1));
}

QV_GUEST_FUNCTION(0x802C9624, func_802C9624) { draw(rdram, ctx, row_of(11, 11)); }
QV_GUEST_FUNCTION(0x802C97C0, func_802C97C0) { draw(rdram, ctx, row_of(17, 17)); }
QV_GUEST_FUNCTION(0x802C995C, func_802C995C) { draw(rdram, ctx, row_of(18, 18)); }

// Turn rate (gp = the motion record): s3 = the speed over the divisor,
// rounded to nearest. Nothing calls it.
QV_GUEST_FUNCTION(0x802C9AF8, func_802C9AF8) {
    const int32_t speed = qv::read_s16(rdram, ctx->u32(qv::reg::gp) + VehicleMotion::kSpeed);
    ctx->set_s32(qv::reg::s3, qv::round_w(static_cast<float>(speed) / gFloat_8030D980.get(rdram)));
}
