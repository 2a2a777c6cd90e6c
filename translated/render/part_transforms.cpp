// The part-transform module: the part matrices of every animated model,
// computed from the part animations its 32 channels play.
//
// Each object keeps two matrix buffers, one per frame parity. A pass writes
// the parts of its running channels into the buffer of the current parity;
// when a channel stops, its final pose is queued for a copy into the other
// buffer one frame later, and a channel that goes on cancels any copy still
// queued into the matrix it rewrites. The copy queue's level-start reset
// belongs to the level start.
#include <cstring>

#include "core/guest/guest_toolkit.h"
#include "core/hooks/vehicle_part_pivots.h"
#include "translated/game/game_globals.h"
#include "translated/render/anim_channel_advance.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/fixed_point_matrices.h"

namespace {

using qv::freg::f30;
using qv::reg::a0;
using qv::reg::fp;
using qv::reg::s0;
using qv::reg::s1;
using qv::reg::s2;
using qv::reg::s3;
using qv::reg::s4;
using qv::reg::s5;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::v0;
using qv::reg::v1;

constexpr uint32_t kPartMatrixSize = 64;
constexpr uint32_t kEvaluationAddress = 0x8029E5AC;  // the trap of an interpolation other than 0 or 1

// The registers the pass leaves changed: the evaluation keeps its state in
// s0-s5 and the temporaries, and its callees use the floating registers
// below f20. fp and f20-f31, which the evaluation uses too, come back as they were.
constexpr qv::RegisterSet kPassChanges =
    qv::RegisterSet::gprs({qv::reg::at, v0,          qv::reg::v1, a0, qv::reg::a1, qv::reg::a2, qv::reg::a3, t0, t1, t2,
                           qv::reg::t3, qv::reg::t4, t5,          t6, qv::reg::t7, qv::reg::t8, qv::reg::t9, s0, s1, s2,
                           s3,          s4,          s5}) |
    qv::RegisterSet::fpr_range(0, 19);

// Doubleword by doubleword, from the first; inside guest RAM, where the words
// keep their order, one move of the 64 bytes (the product that follows reads
// them so), which is the same copy unless the destination starts inside the
// source.
void copy_matrix(uint8_t* rdram, uint32_t destination, uint32_t source) {
    constexpr uint32_t kLast = qv::kRdramSize - kPartMatrixSize;
    const bool forward_overlap = destination > source && destination - source < kPartMatrixSize;
    if (destination - qv::kGuestBase <= kLast && source - qv::kGuestBase <= kLast && !forward_overlap) {
        std::memmove(rdram + (destination - qv::kGuestBase), rdram + (source - qv::kGuestBase), kPartMatrixSize);
        return;
    }
    for (uint32_t offset = 0; offset < kPartMatrixSize; offset += 8) {
        qv::write_u64(rdram, destination + offset, qv::read_u64(rdram, source + offset));
    }
}

// An identity matrix in the display-list layout: integer halves 1 on the
// diagonal, every other half 0.
void write_layout_identity(uint8_t* rdram, uint32_t matrix) {
    for (uint32_t k = 0; k < 32; ++k) qv::write_u16(rdram, matrix + 2 * k, k < 16 && k % 5 == 0 ? 1 : 0);
}

// One channel's evaluation over the object's buffer.
class PartEvaluation {
public:
    PartEvaluation(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          channel_(ctx->u32(t0)),
          buffer_(ctx->u32(v0)),
          descriptor_(qv::read_u32(rdram, channel_ + AnimChannel::kDescriptor)),
          keys_(qv::read_u8(rdram, descriptor_ + PartAnimDescriptor::kKeyCount)) {}

    void run() {
        advance();
        const uint8_t interpolation = qv::read_u8(rdram_, channel_ + AnimChannel::kInterpolation);
        if (interpolation > 1) qv::mips_break(kEvaluationAddress);
        if (interpolation != 0) set_up_spline(interpolation);
        const uint32_t parts = qv::read_u8(rdram_, PartAnimDescriptor::part_count(descriptor_, keys_));
        uint32_t record = PartAnimDescriptor::first_record(descriptor_, keys_);
        for (uint32_t part = 0; part < parts; ++part, record += PartAnimRecord::size(keys_)) {
            transform_part(record, interpolation);
        }
    }

private:
    // The rate at the current phase over 300, then the advance of the channel.
    void advance() {
        const uint32_t k = qv::read_u8(rdram_, channel_ + AnimChannel::kKeyPosition);
        const float phase = qv::read_f32(rdram_, channel_ + AnimChannel::kPhase);
        const int32_t rate = qv::read_u8(rdram_, PartAnimDescriptor::rate(descriptor_, k));
        const int32_t next_rate = qv::read_u8(rdram_, PartAnimDescriptor::rate(descriptor_, k + 1));
        advance_anim_channel(rdram_, ctx_, channel_, keys_, k, phase, rate, next_rate);
        key_ = ctx_->u32(t2);
    }

    void set_up_spline(uint8_t interpolation) {
        ctx_->set_u32(fp, interpolation);
        ctx_->set_u32(t0, channel_);
        func_8029F110(rdram_, ctx_);
        ctx_->set_u32(t6, keys_);
        ctx_->set_u32(t2, key_);
        func_8029F060(rdram_, ctx_);
    }

    void transform_part(uint32_t record, uint8_t interpolation) {
        const uint32_t destination_offset = qv::read_u32(rdram_, record + PartAnimRecord::kDestination);
        const uint32_t destination = buffer_ + destination_offset;
        const uint32_t base = buffer_ + qv::read_u32(rdram_, record + PartAnimRecord::kBase);
        copy_matrix(rdram_, destination, base);

        ctx_->set_u32(s2, destination);
        if (interpolation == 1) {
            ctx_->set_u32(s1, record);
            func_8029E730(rdram_, ctx_);
        } else {
            ctx_->set_u32(s3, PartAnimRecord::key(record, key_));
            func_8029EF80(rdram_, ctx_);
        }
        ctx_->set_u32(a0, base + kPartMatrixSize);
        if (QV_RUNS_OWN_BODY(func_802ACCCC)) {
            qv::vehicles::multiply_with_registers(rdram_, ctx_);
        } else {
            func_802ACCCC(rdram_, ctx_);
        }
        func_802AC8CC(rdram_, ctx_);

        if (qv::read_u8(rdram_, channel_ + AnimChannel::kRunning) == 1) {
            func_8029DD54(rdram_, ctx_);
        } else {
            ctx_->set_u32(t5, gPartOtherBuffer.get(rdram_) + destination_offset);
            func_8029DCD4(rdram_, ctx_);
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t channel_;
    uint32_t buffer_;
    uint32_t descriptor_;
    uint32_t keys_;
    uint32_t key_ = 0;
};

}  // namespace

// Set-up: t1 = the model's animation header, t0 = the 32-channel block, v1
// and a0 = the two matrix buffers. Points each channel at its descriptor with
// a cleared play state (the tension is kept), copies the matrix image into
// both buffers and fills the rest of each with identity matrices. Leaves s0 =
// the descriptor list, s1 = the image record, f0 = 0.0, t0 past the block
// and v1, a0 past the buffers.
QV_GUEST_FUNCTION(0x8029F85C, func_8029F85C) {
    const uint32_t header = ctx->u32(t1);
    const uint32_t block = ctx->u32(t0);
    const uint32_t first = ctx->u32(v1);
    const uint32_t second = ctx->u32(a0);

    const uint32_t list = header + qv::read_u32(rdram, header + PartAnimHeader::kDescriptorList);
    for (uint32_t i = 0; i < AnimChannel::kBlockCount; ++i) {
        const uint32_t channel = AnimChannel::in_block(block, i);
        qv::write_u32(rdram, channel + AnimChannel::kDescriptor, list + qv::read_u16(rdram, list + 2 * i));
        qv::write_f32(rdram, channel + AnimChannel::kPhase, 0.0f);
        qv::write_u16(rdram, channel + AnimChannel::kPassCount, 0);
        qv::write_u16(rdram, channel + AnimChannel::kPassLimit, 0);
        for (uint32_t field = AnimChannel::kRunning; field <= AnimChannel::kInterpolation; ++field) {
            qv::write_u8(rdram, channel + field, 0);
        }
    }

    const uint32_t image = header + qv::read_u32(rdram, header + PartAnimHeader::kMatrixImage);
    const uint32_t total = qv::read_u32(rdram, image + PartAnimHeader::kImageBufferBytes);
    const uint32_t bytes = qv::read_u32(rdram, image + PartAnimHeader::kImageBytes);
    for (uint32_t offset = 0; offset < bytes; offset += 4) {
        const uint32_t word = qv::read_u32(rdram, image + PartAnimHeader::kImage + offset);
        qv::write_u32(rdram, first + offset, word);
        qv::write_u32(rdram, second + offset, word);
    }
    for (uint32_t offset = bytes; offset + kPartMatrixSize <= total; offset += kPartMatrixSize) {
        write_layout_identity(rdram, first + offset);
        write_layout_identity(rdram, second + offset);
    }

    ctx->set_u32(s0, list);
    ctx->set_u32(s1, image);
    ctx->set_f32(qv::freg::f0, 0.0f);
    ctx->set_u32(t0, block + AnimChannel::kBlockSize);
    ctx->set_u32(v1, first + total);
    ctx->set_u32(a0, second + total);
}

// Part-animation pass: v0 = the buffer of the current parity, v1 = the other
// buffer, t0 = the channel block. Reports the object to the part-pivot
// registry and evaluates every running channel.
QV_GUEST_FUNCTION(0x8029E558, func_8029E558) {
    qv::KeepRegisters keep(ctx, kPassChanges);
    const uint32_t buffer = ctx->u32(v0);
    const uint32_t other = ctx->u32(v1);
    const uint32_t block = ctx->u32(t0);
    qv::register_vehicle_part_pivots(rdram, buffer, other, block);
    gPartOtherBuffer.set(rdram, other);
    for (uint32_t i = 0; i < AnimChannel::kBlockCount; ++i) {
        const uint32_t channel = AnimChannel::in_block(block, i);
        if (qv::read_u8(rdram, channel + AnimChannel::kRunning) == 0) continue;
        ctx->set_u32(t0, channel);
        ctx->set_u32(v0, buffer);
        func_8029E5AC(rdram, ctx);
    }
}

// Evaluation of one running channel: t0 = the channel, v0 = the buffer.
QV_GUEST_FUNCTION(0x8029E5AC, func_8029E5AC) { PartEvaluation(rdram, ctx).run(); }

// Queues a copy of the matrix at s2 into t5, due at the other parity; with
// every slot taken the copy is dropped.
QV_GUEST_FUNCTION(0x8029DCD4, func_8029DCD4) {
    for (uint32_t slot = MatrixCopySlot::kFirst; slot < MatrixCopySlot::at(MatrixCopySlot::kCount);
         slot += MatrixCopySlot::kSize) {
        if (qv::read_u32(rdram, slot + MatrixCopySlot::kSource) != 0) continue;
        qv::write_u32(rdram, slot + MatrixCopySlot::kSource, ctx->u32(s2));
        qv::write_u32(rdram, slot + MatrixCopySlot::kDestination, ctx->u32(t5));
        qv::write_u32(rdram, slot + MatrixCopySlot::kParity, gFrameIndex.get(rdram) ^ 1u);
        if (gMatrixCopyMark.get(rdram) < slot) gMatrixCopyMark.set(rdram, slot);
        return;
    }
}

// Cancels every queued copy into the matrix at s2.
QV_GUEST_FUNCTION(0x8029DD54, func_8029DD54) {
    const uint32_t destination = ctx->u32(s2);
    for (uint32_t slot = MatrixCopySlot::kFirst;
         slot <= gMatrixCopyMark.get(rdram) && slot < MatrixCopySlot::at(MatrixCopySlot::kCount);
         slot += MatrixCopySlot::kSize) {
        if (qv::read_u32(rdram, slot + MatrixCopySlot::kDestination) != destination) continue;
        qv::write_u32(rdram, slot + MatrixCopySlot::kSource, 0);
        qv::write_u32(rdram, slot + MatrixCopySlot::kDestination, 0);
        if (slot == gMatrixCopyMark.get(rdram)) gMatrixCopyMark.set(rdram, slot - MatrixCopySlot::kSize);
    }
}

// The per-frame step: performs the copies due at this parity and lowers the
// mark to the last slot still pending (the first slot when none is).
QV_GUEST_FUNCTION(0x8029DDC8, func_8029DDC8) {
    const uint32_t parity = gFrameIndex.get(rdram);
    uint32_t last = MatrixCopySlot::kFirst;
    for (uint32_t slot = MatrixCopySlot::kFirst;
         slot <= gMatrixCopyMark.get(rdram) && slot < MatrixCopySlot::at(MatrixCopySlot::kCount);
         slot += MatrixCopySlot::kSize) {
        const uint32_t source = qv::read_u32(rdram, slot + MatrixCopySlot::kSource);
        if (source == 0) continue;
        if (qv::read_u32(rdram, slot + MatrixCopySlot::kParity) == parity) {
            copy_matrix(rdram, qv::read_u32(rdram, slot + MatrixCopySlot::kDestination), source);
            qv::write_u32(rdram, slot + MatrixCopySlot::kSource, 0);
            qv::write_u32(rdram, slot + MatrixCopySlot::kDestination, 0);
        } else {
            last = slot;
        }
    }
    gMatrixCopyMark.set(rdram, last);
}

// Copies the 64-byte matrix at s2 to t5 in 8-byte steps.
QV_GUEST_FUNCTION(0x8029DE50, func_8029DE50) { copy_matrix(rdram, ctx->u32(t5), ctx->u32(s2)); }
