// The pickup set: the level load with its culling boxes and animation set-up,
// the per-frame take test, the pick-up effects, the draw and the save-slot
// bits.
#include <cmath>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/modules/module_frame.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::s2;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t3;
using qv::reg::t4;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::v0;
using qv::reg::v1;

constexpr uint32_t kPickupSection = 150;
constexpr uint32_t kPickupListStart = 0x28, kPickupListEnd = 0x2C;  // level data block offsets
constexpr int32_t kPickupRadius = 640;
constexpr int32_t kPickupTakeDistance = 76;  // level units
constexpr int16_t kPickupBoxHalf = 10, kPickupBoxHeight = 20, kPickupBoxDepth = 20;
constexpr uint32_t kPickupEffects = 24;
constexpr uint32_t kPickupEffectKind = 21;
constexpr uint32_t kPickupSound = 94;

uint32_t pickup_physical(uint32_t address) { return address - 0x80000000u; }

uint32_t pickup_model_list(const uint8_t* rdram, uint32_t model, uint32_t field) {
    return model + qv::read_u32(rdram, model + field);
}

// The state's table set-up and first pose: channel 0 plays once forward.
void pickup_channels(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t buffer0, uint32_t buffer1) {
    ctx->set_u32(t0, table);
    ctx->set_u32(t1, gPickupModel.get(rdram));
    ctx->set_u32(v1, buffer0);
    ctx->set_u32(a0, buffer1);
    func_8029F85C(rdram, ctx);
    ModuleFrame::channel_modes(rdram, ctx, table, 0, 100, 0, 0);
    ModuleFrame::channel_sub_part(rdram, ctx, table, 0, 0, 0.0f);
    ModuleFrame::channel_start(rdram, ctx, table, 0, 1);
    auto pass = [&](uint32_t first, uint32_t second) {
        ctx->set_u32(v0, first);
        ctx->set_u32(v1, second);
        ctx->set_u32(t0, table);
        func_8029E558(rdram, ctx);
    };
    pass(buffer0, buffer1);
    ModuleFrame::channel_rewind(rdram, ctx, table, 0);
    ModuleFrame::channel_start(rdram, ctx, table, 0, 1);
    pass(buffer1, buffer0);
}

uint32_t pickup_part_buffer(const uint8_t* rdram, uint32_t index) { return qv::read_u32(rdram, gPickupPartBuffers.at(index)); }

}  // namespace

// Level load: t0 = the level data block.
QV_GUEST_FUNCTION(0x802CEAA0, func_802CEAA0) {
    const uint32_t block = ctx->u32(t0);
    gPickupCount.set(rdram, 0);
    uint32_t entry = block + qv::read_u32(rdram, block + kPickupListStart);
    const uint32_t end = block + qv::read_u32(rdram, block + kPickupListEnd);
    if (entry != end) {
        ctx->set_u32(t3, kPickupSection);
        func_802A396C(rdram, ctx);
        gPickupModel.set(rdram, ctx->u32(s2));
        for (; entry != end; entry += PickupEntry::kSize) {
            const uint8_t i = gPickupCount.get(rdram);
            // A third entry's culling box would land on the records and its record on gPickupModel.
            if (i >= kPickupRoom) qv::fatal_event("gPickups", entry);
            const uint32_t r = PickupRecord::at(i);
            const int16_t x = qv::read_s16(rdram, entry + PickupEntry::kX);
            const int16_t y = qv::read_s16(rdram, entry + PickupEntry::kY);
            const int16_t z = qv::read_s16(rdram, entry + PickupEntry::kZ);
            qv::write_s32(rdram, r + PickupRecord::kX, qv::shift_left(x, 5));
            qv::write_s32(rdram, r + PickupRecord::kY, qv::shift_left(y, 5));
            qv::write_s32(rdram, r + PickupRecord::kZ, qv::shift_left(z, 5));
            ctx->set_s32(t4, x);
            ctx->set_s32(t5, y);
            ctx->set_s32(t6, z);
            func_802CEE14(rdram, ctx);
            qv::write_s32(rdram, r + PickupRecord::kRadius, kPickupRadius);
            qv::write_u16(rdram, r + PickupRecord::kCollected, 0);
            qv::write_u16(rdram, r + PickupRecord::kTag, qv::read_u16(rdram, entry + PickupEntry::kTag));
            gPickupCount.set(rdram, static_cast<uint8_t>(i + 1));
        }
    }
    if (gPickupCount.get(rdram) == 0) return;

    const uint32_t heap = gHeapTop.get(rdram);
    for (uint32_t b = 0; b < 4; ++b) qv::write_u32(rdram, gPickupPartBuffers.at(b), heap + b * kPickupPartBufferSize);
    gHeapTop.set(rdram, heap + 4 * kPickupPartBufferSize);

    const uint32_t collected = gPickupAnimCollected.address;
    pickup_channels(rdram, ctx, collected, pickup_part_buffer(rdram, 0), pickup_part_buffer(rdram, 1));
    for (uint32_t channel = 1; channel <= 2; ++channel) {
        ModuleFrame::channel_modes(rdram, ctx, collected, channel, 2, 0, 0);
        ModuleFrame::channel_start(rdram, ctx, collected, channel, 0xFFFFFFFF);
    }
    pickup_channels(rdram, ctx, gPickupAnimIdle.address, pickup_part_buffer(rdram, 2), pickup_part_buffer(rdram, 3));
}

// The culling box of pickup gPickupCount around t4, t5, t6 (level units);
// registers are preserved.
QV_GUEST_FUNCTION(0x802CEE14, func_802CEE14) {
    const int32_t x = ctx->s32(t4), y = ctx->s32(t5), z = ctx->s32(t6);
    const uint32_t box = PickupCullBox::at(gPickupCount.get(rdram));
    for (uint32_t k = 0; k < PickupCullBox::kCorners; ++k) {
        const uint32_t vertex = ObjectVtx::at(box, k);
        const bool high_x = k == 2 || k == 3 || k == 6 || k == 7;
        qv::write_s16(rdram, vertex + ObjectVtx::kX, static_cast<int16_t>(high_x ? x + kPickupBoxHalf : x - kPickupBoxHalf));
        qv::write_s16(rdram, vertex + ObjectVtx::kY, static_cast<int16_t>((k & 1) != 0 ? y + kPickupBoxHeight : y));
        qv::write_s16(rdram, vertex + ObjectVtx::kZ, static_cast<int16_t>(k < 4 ? z - kPickupBoxHalf : z + kPickupBoxDepth));
    }
}

// Draw: a0 = the display-list pointer, a1 = the draw buffer, a2 = the
// sub-list area, a3 = the matrix area; v0 = the advanced pointer.
QV_GUEST_FUNCTION(0x802CEEFC, func_802CEEFC) {
    const uint32_t main = ctx->u32(a0);
    const uint32_t buffer = ctx->u32(a1);
    uint32_t sub_list = ctx->u32(a2);
    uint32_t matrix = ctx->u32(a3);
    const uint8_t count = gPickupCount.get(rdram);
    if (count == 0) {
        qv::return_u32(ctx, main);
        return;
    }
    const uint32_t model = gPickupModel.get(rdram);
    qv::GfxCursor list(rdram, main);
    f3d::segment(list, 6, pickup_physical(pickup_model_list(rdram, model, ObjectModelSection::kSegment6)));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t r = PickupRecord::at(i);
        const bool taken = qv::read_u16(rdram, r + PickupRecord::kCollected) != 0;
        const uint32_t parts = pickup_part_buffer(rdram, (taken ? 0 : 2) + (buffer == 0 ? 0 : 1));
        f3d::segment(list, 7, pickup_physical(parts));
        f3d::call_list(list, pickup_physical(sub_list));

        qv::GfxCursor sub(rdram, sub_list);
        f3d::vertices(sub, PickupCullBox::kCorners, 0, PickupCullBox::at(i));
        f3d::cull_list(sub, 0, PickupCullBox::kCorners);
        f3d::matrix(sub, f3d::kMtxPush, pickup_physical(matrix));
        f3d::call_list(sub, pickup_physical(pickup_model_list(rdram, model, ObjectModelSection::kFirstList)));
        f3d::call_list(sub, pickup_physical(pickup_model_list(rdram, model, ObjectModelSection::kSecondList)));
        f3d::pop_matrix(sub);
        f3d::end_list(sub);

        ctx->set_s32(t0, qv::shift_left(qv::read_s32(rdram, r + PickupRecord::kX), 11));
        ctx->set_s32(t1, qv::shift_left(qv::read_s32(rdram, r + PickupRecord::kY), 11));
        ctx->set_s32(t2, qv::shift_left(qv::read_s32(rdram, r + PickupRecord::kZ), 11));
        ctx->set_u32(t3, matrix);
        func_802ACA60(rdram, ctx);
        ctx->set_u32(s2, matrix);
        func_802AC8CC(rdram, ctx);
        matrix += 64;
        sub_list += FrameRecord::kPickupListSize;
    }
    ctx->set_u32(t0, gPickupAnimCollected.address);
    ctx->set_u32(v0, pickup_part_buffer(rdram, buffer == 0 ? 0 : 1));
    ctx->set_u32(v1, pickup_part_buffer(rdram, buffer == 0 ? 1 : 0));
    func_8029E558(rdram, ctx);
    qv::return_u32(ctx, list.address());
}

// Frame step: takes every standing pickup within 76 level units of the player.
QV_GUEST_FUNCTION(0x802CF1A4, func_802CF1A4) {
    const int32_t px = gPlayerPos.get(rdram) >> 5;
    const int32_t py = qv::read_s32(rdram, gPlayerPos.at(1)) >> 5;
    const int32_t pz = qv::read_s32(rdram, gPlayerPos.at(2)) >> 5;
    for (uint32_t i = 0; i < gPickupCount.get(rdram); ++i) {
        const uint32_t r = PickupRecord::at(i);
        if (qv::read_u16(rdram, r + PickupRecord::kCollected) != 0) continue;
        const int32_t dx = qv::sub32(qv::read_s32(rdram, r + PickupRecord::kX) >> 5, px);
        const int32_t dy = qv::sub32(qv::read_s32(rdram, r + PickupRecord::kY) >> 5, py);
        const int32_t dz = qv::sub32(qv::read_s32(rdram, r + PickupRecord::kZ) >> 5, pz);
        const int32_t d2 = qv::add32(qv::add32(qv::mul32(dx, dx), qv::mul32(dy, dy)), qv::mul32(dz, dz));
        const int32_t d = qv::round_w(std::sqrt(static_cast<float>(d2)));
        if (d >= kPickupTakeDistance) continue;
        qv::write_u16(rdram, r + PickupRecord::kCollected, 1);
        ModuleFrame::channel_key(rdram, ctx, gPickupAnimCollected.address, 2, 0, 0.0f);
        ModuleFrame::channel_key(rdram, ctx, gPickupAnimCollected.address, 1, 0, 0.0f);
        qv::call_guest(rdram, ctx, func_80285B68);
        qv::call_guest(rdram, ctx, func_80285CA0);
        ctx->set_u32(t1, r);
        func_802CF3E0(rdram, ctx);
    }
}

// Pick-up effects for the PickupRecord in t1: a rising column of 24 effects
// and sound 94. Registers are preserved, as for every routine that takes its
// input in a register of its own.
QV_GUEST_FUNCTION(0x802CF3E0, func_802CF3E0) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t r = ctx->u32(t1);
    func_802A5E60(rdram, ctx);
    func_802C049C(rdram, ctx);
    const int32_t x = qv::shift_left(qv::read_s32(rdram, r + PickupRecord::kX), 11);
    const int32_t y = qv::shift_left(qv::read_s32(rdram, r + PickupRecord::kY), 11);
    const int32_t z = qv::shift_left(qv::read_s32(rdram, r + PickupRecord::kZ), 11);
    const uint32_t e = EffectTemplate::kScratch;
    for (uint32_t k = 0; k < kPickupEffects; ++k) {
        qv::write_s32(rdram, e + EffectTemplate::kX, x);
        qv::write_s32(rdram, e + EffectTemplate::kY, qv::add32(y, qv::mul32(static_cast<int32_t>(k), 0xA0000)));
        qv::write_s32(rdram, e + EffectTemplate::kZ, z);
        qv::write_s32(rdram, e + EffectTemplate::kSizeA, 50000 + 14000 * static_cast<int32_t>(k));
        for (uint32_t w = 0; w < 6; ++w) qv::write_u32(rdram, e + EffectTemplate::kRandomWords + 4 * w, 0);
        qv::write_u32(rdram, e + EffectTemplate::kSizeB, 0xFC180000);  // -1000.0 in 16.16
        qv::write_u16(rdram, e + EffectTemplate::kStartDelay, static_cast<uint16_t>(k));
        qv::write_u8(rdram, e + EffectTemplate::kByte2E, 0);
        qv::write_u8(rdram, e + EffectTemplate::kByte30, 0);
        qv::write_u8(rdram, e + EffectTemplate::kCue, kPickupEffectKind);
        qv::write_u8(rdram, e + EffectTemplate::kFired, 0);
        qv::write_u8(rdram, e + EffectTemplate::kByte35, 0);
        ctx->set_u32(v1, e);
        func_802C04F0(rdram, ctx);
    }
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), kPickupSound, 0u);
}

// Save: records every taken pickup's bit in the save slot.
QV_GUEST_FUNCTION(0x802CF5B0, func_802CF5B0) {
    const uint8_t n = gPickupCount.get(rdram);
    for (uint32_t i = 0; i < n; ++i) {
        if (qv::read_u16(rdram, PickupRecord::at(i) + PickupRecord::kCollected) == 0) continue;
        qv::call_guest(rdram, ctx, func_80285AB0, n - i);
    }
}

// Restore: each pickup's collected half from its save-slot bit.
QV_GUEST_FUNCTION(0x802CF628, func_802CF628) {
    const uint8_t n = gPickupCount.get(rdram);
    for (uint32_t i = 0; i < n; ++i) {
        qv::call_guest(rdram, ctx, func_80285B10, n - i);
        qv::write_u16(rdram, PickupRecord::at(i) + PickupRecord::kCollected, static_cast<uint16_t>(qv::result_u32(ctx)));
    }
}
