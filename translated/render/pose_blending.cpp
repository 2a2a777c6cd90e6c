// Pose blending: a two-key part animation built from the current poses of
// two channels of an object's block, so that a switch between animations
// does not make the parts jump. The blend goes from channel A's pose to
// channel B's for the parts both animate and plays in channel 31; the merge
// holds A's parts and B's parts still and plays in channel 30. There is one
// committed descriptor of each kind, so the last one built wins.
#include "core/guest/guest_toolkit.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace {

using qv::freg::f30;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::fp;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t4;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::v0;
using qv::reg::v1;

constexpr uint32_t kBlendAddress = 0x8029F9D4;  // the trap of an interpolation other than 0 or 1
constexpr uint32_t kMergeAddress = 0x8029FC74;

// What a capture changes besides t1: the floating registers of the cubic
// and angle routines.
constexpr qv::RegisterSet kCaptureChanges = qv::RegisterSet::gprs({t1}) | qv::RegisterSet::fpr_range(0, 19);
// What the builders change: the temporaries and the floating registers below f20.
constexpr qv::RegisterSet kPoseBuilderChanges = qv::RegisterSet::gprs({qv::reg::at, v0, v1, t0, t1, t2, qv::reg::t3, t4,
                                                                       t5, t6, qv::reg::t7, qv::reg::t8, qv::reg::t9}) |
                                                qv::RegisterSet::fpr_range(0, 19);

// One channel of the block as the builders read it.
struct PoseChannel {
    uint32_t channel;
    uint32_t descriptor;
    uint32_t keys;
    uint32_t parts;
    uint32_t first_record;
    uint8_t interpolation;

    uint32_t record(uint32_t part) const { return first_record + part * PartAnimRecord::size(keys); }
};

PoseChannel pose_channel(const uint8_t* rdram, uint32_t block, uint32_t index) {
    PoseChannel c{};
    c.channel = AnimChannel::in_block(block, index);
    c.descriptor = qv::read_u32(rdram, c.channel + AnimChannel::kDescriptor);
    c.keys = qv::read_u8(rdram, c.descriptor + PartAnimDescriptor::kKeyCount);
    c.parts = qv::read_u8(rdram, PartAnimDescriptor::part_count(c.descriptor, c.keys));
    c.first_record = PartAnimDescriptor::first_record(c.descriptor, c.keys);
    c.interpolation = qv::read_u8(rdram, c.channel + AnimChannel::kInterpolation);
    return c;
}

// Writes the channel's current pose of `record` as a key at t1 and advances t1.
void capture(uint8_t* rdram, GuestCpuContext* ctx, const PoseChannel& c, uint32_t record, uint32_t trap_address) {
    switch (c.interpolation) {
        case 0: {
            const uint32_t k = qv::read_u8(rdram, c.channel + AnimChannel::kKeyPosition);
            ctx->set_u32(t5, PartAnimRecord::key(record, k));
            ctx->set_f32(f30, qv::read_f32(rdram, c.channel + AnimChannel::kPhase));
            func_802A0118(rdram, ctx);
            return;
        }
        case 1:
            ctx->set_u32(t4, c.channel);
            ctx->set_u32(t5, record);
            func_8029FFA0(rdram, ctx);
            return;
        default:
            qv::mips_break(trap_address);
    }
}

void write_record_offsets(uint8_t* rdram, uint32_t at, uint32_t record) {
    qv::write_u32(rdram, at + PartAnimRecord::kDestination, qv::read_u32(rdram, record + PartAnimRecord::kDestination));
    qv::write_u32(rdram, at + PartAnimRecord::kBase, qv::read_u32(rdram, record + PartAnimRecord::kBase));
}

// The first of B's records that moves the matrix at A's record's destination, or 0.
uint32_t matching_record(const uint8_t* rdram, const PoseChannel& b, uint32_t record) {
    const uint32_t destination = qv::read_u32(rdram, record + PartAnimRecord::kDestination);
    for (uint32_t part = 0; part < b.parts; ++part) {
        if (qv::read_u32(rdram, b.record(part) + PartAnimRecord::kDestination) == destination) return b.record(part);
    }
    return 0;
}

// A descriptor of more records than the area holds would run over the key
// indices and the copy queue behind the scratch area: the game cannot go on.
void check_room(uint32_t records) {
    if (records > PoseDescriptor::kRoom) qv::fatal_event("pose_blend_overflow", records);
}

void begin_descriptor(uint8_t* rdram) {
    qv::write_u8(rdram, gPoseScratch.address + PartAnimDescriptor::kKeyCount, 2);
    qv::write_u8(rdram, PartAnimDescriptor::rate(gPoseScratch.address, 0), 1);
    qv::write_u8(rdram, PartAnimDescriptor::rate(gPoseScratch.address, 1), 1);
}

// Points the channel at the committed descriptor, stopped at its start, and
// commits the scratch area there.
void commit_descriptor(uint8_t* rdram, uint32_t block, uint32_t index, uint32_t committed, uint32_t count) {
    qv::write_u8(rdram, gPoseScratch.address + PoseDescriptor::kPartCount, static_cast<uint8_t>(count));
    const uint32_t channel = AnimChannel::in_block(block, index);
    qv::write_u8(rdram, channel + AnimChannel::kRunning, 0);
    qv::write_u8(rdram, channel + AnimChannel::kDirection, 0);
    qv::write_u8(rdram, channel + AnimChannel::kEndMode, 0);
    qv::write_u8(rdram, channel + AnimChannel::kInterpolation, 0);
    qv::write_u8(rdram, channel + AnimChannel::kKeyPosition, 0);
    qv::write_u32(rdram, channel + AnimChannel::kDescriptor, committed);
    qv::write_f32(rdram, channel + AnimChannel::kPhase, 0.0f);
    qv::copy_guest_bytes(rdram, committed, gPoseScratch.address, PoseDescriptor::kArea);
}

}  // namespace

// Blend: a0 = the block, v0 = channel A, v1 = channel B. Channel 31 gets a
// descriptor from A's pose to B's for every part both animate.
QV_GUEST_FUNCTION(0x8029F9D4, func_8029F9D4) {
    qv::KeepRegisters keep(ctx, kPoseBuilderChanges);
    const uint32_t block = ctx->u32(a0);
    const PoseChannel a = pose_channel(rdram, block, ctx->u32(v0));
    const PoseChannel b = pose_channel(rdram, block, ctx->u32(v1));
    uint32_t common = 0;
    for (uint32_t part = 0; part < a.parts; ++part) common += matching_record(rdram, b, a.record(part)) != 0;
    check_room(common);

    begin_descriptor(rdram);
    uint32_t write = gPoseScratch.address + PoseDescriptor::kRecords;
    uint32_t count = 0;
    for (uint32_t part = 0; part < a.parts; ++part) {
        const uint32_t record = a.record(part);
        const uint32_t other = matching_record(rdram, b, record);
        if (other == 0) continue;
        write_record_offsets(rdram, write, record);
        ctx->set_u32(t1, PartAnimRecord::key(write, 0));
        capture(rdram, ctx, a, record, kBlendAddress);
        capture(rdram, ctx, b, other, kBlendAddress);
        write += PoseDescriptor::kRecordSize;
        ++count;
    }
    commit_descriptor(rdram, block, PoseDescriptor::kBlendChannel, gPoseBlend.address, count);
}

// Merge: a0 = the block, v0 = channel A, v1 = channel B. Channel 30 gets a
// still descriptor of A's parts in A's pose, then B's parts in B's pose.
QV_GUEST_FUNCTION(0x8029FC74, func_8029FC74) {
    qv::KeepRegisters keep(ctx, kPoseBuilderChanges);
    const uint32_t block = ctx->u32(a0);
    const PoseChannel a = pose_channel(rdram, block, ctx->u32(v0));
    const PoseChannel b = pose_channel(rdram, block, ctx->u32(v1));
    check_room(a.parts + b.parts);

    begin_descriptor(rdram);
    uint32_t write = gPoseScratch.address + PoseDescriptor::kRecords;
    for (const PoseChannel* c : {&a, &b}) {
        for (uint32_t part = 0; part < c->parts; ++part) {
            const uint32_t record = c->record(part);
            write_record_offsets(rdram, write, record);
            ctx->set_u32(t1, PartAnimRecord::key(write, 0));
            capture(rdram, ctx, *c, record, kMergeAddress);
            func_8029FF2C(rdram, ctx);
            write += PoseDescriptor::kRecordSize;
        }
    }
    commit_descriptor(rdram, block, PoseDescriptor::kMergeChannel, gPoseMerge.address, a.parts + b.parts);
}

// Spline capture: t4 = the channel, t5 = the part's record, t1 = where the
// key goes. Sets up the channel's basis and key indices, writes the nine
// halves of its pose and advances t1 by 20.
QV_GUEST_FUNCTION(0x8029FFA0, func_8029FFA0) {
    qv::KeepRegisters keep(ctx, kCaptureChanges);
    const uint32_t channel = ctx->u32(t4);
    const uint32_t record = ctx->u32(t5);
    const uint32_t out = ctx->u32(t1);
    const uint32_t descriptor = qv::read_u32(rdram, channel + AnimChannel::kDescriptor);
    const float phase = qv::read_f32(rdram, channel + AnimChannel::kPhase);
    ctx->set_u32(t0, channel);
    ctx->set_u32(fp, 1);
    func_8029F110(rdram, ctx);
    ctx->set_f32(f30, phase);
    ctx->set_u32(t2, qv::read_u8(rdram, channel + AnimChannel::kKeyPosition));
    ctx->set_u32(t6, qv::read_u8(rdram, descriptor + PartAnimDescriptor::kKeyCount));
    func_8029F060(rdram, ctx);
    uint32_t keys[4];
    for (uint32_t i = 0; i < 4; ++i) keys[i] = PartAnimRecord::key(record, qv::read_u8(rdram, gSplineKeyIndex.at(i)));
    for (uint32_t half = 0; half < PartKey::kHalves; ++half) {
        const int registers[4] = {qv::freg::f0, qv::freg::f2, qv::freg::f4, qv::freg::f6};
        for (uint32_t i = 0; i < 4; ++i) {
            ctx->set_f32(registers[i], static_cast<float>(qv::read_s16(rdram, keys[i] + 2 * half)));
        }
        func_8029E878(rdram, ctx);
        qv::write_s16(rdram, out + 2 * half, static_cast<int16_t>(qv::cvt_w(ctx->f32(qv::freg::f10))));
    }
    ctx->set_u32(t1, out + PartKey::kSize);
}

// Linear capture: t5 = the part's key k (k + 1 follows), f30 = the phase, t1
// = where the key goes. Scales and translations are interpolated, angles the
// short way round; advances t1 by 20.
QV_GUEST_FUNCTION(0x802A0118, func_802A0118) {
    qv::KeepRegisters keep(ctx, kCaptureChanges);
    const uint32_t key = ctx->u32(t5);
    const uint32_t next = key + PartKey::kSize;
    const uint32_t out = ctx->u32(t1);
    const float phase = ctx->f32(f30);
    for (uint32_t half = 0; half < PartKey::kHalves; ++half) {
        const uint32_t field = 2 * half;
        const int32_t a = qv::read_s16(rdram, key + field);
        const int32_t b = qv::read_s16(rdram, next + field);
        int32_t value;
        if (field >= PartKey::kRotationX && field < PartKey::kTranslation) {
            ctx->set_s32(a0, a);
            ctx->set_s32(a1, b);
            func_8029F6B0(rdram, ctx);
            value = ctx->s32(t4);
        } else {
            value = qv::add32(a, qv::cvt_w(static_cast<float>(qv::sub32(b, a)) * phase));
        }
        qv::write_s16(rdram, out + field, static_cast<int16_t>(value));
    }
    ctx->set_u32(t1, out + PartKey::kSize);
}

// Repeats the key just written: the nine halves at t1 - 20 to t1; t1 += 20.
QV_GUEST_FUNCTION(0x8029FF2C, func_8029FF2C) {
    const uint32_t out = ctx->u32(t1);
    for (uint32_t half = 0; half < PartKey::kHalves; ++half) {
        qv::write_u16(rdram, out + 2 * half, qv::read_u16(rdram, out - PartKey::kSize + 2 * half));
    }
    ctx->set_u32(t1, out + PartKey::kSize);
}
