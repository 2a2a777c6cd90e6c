// Texture animation: surfaces of vehicle models that step through a series
// of textures, optionally cross-fading from each to the next.
//
// Each animation is a TextureAnimDescriptor of the game's list, played by the
// channel of the keyed table whose key is the descriptor's address. Every
// frame the running channels advance; the textures of the current (and, for
// a cross-fade, the next) key are brought into the twelve texture slots, and
// the SETTIMG commands of the owning vehicle's display list that were bound
// to the animation are pointed at them.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/anim_channel_advance.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace {

using qv::freg::f30;
using qv::reg::s0;
using qv::reg::s1;
using qv::reg::s2;
using qv::reg::t0;
using qv::reg::t2;
using qv::reg::t3;
using qv::reg::t6;

constexpr uint32_t kTextureListEnd = 0xFFFFFFFF;
constexpr uint32_t kSetTextureImage = 0xFD;
constexpr uint32_t kSetPrimColor = 0xFA;
constexpr uint32_t kTextureCommandSize = 8;

// The registers the per-frame step and the animation may change: the
// floating registers below f20 (the advance's rate and its arithmetic).
constexpr qv::RegisterSet kTextureStepChanges = qv::RegisterSet::fpr_range(0, 19);

uint32_t physical(uint32_t address) { return address - 0x80000000u; }

uint8_t top_byte(uint32_t word) { return static_cast<uint8_t>(word >> 24); }

void for_each_slot_of(uint8_t* rdram, uint32_t descriptor, auto&& visit) {
    for (uint32_t slot = TextureSlot::kFirst; slot < TextureSlot::at(TextureSlot::kCount); slot += TextureSlot::kSize) {
        if (qv::read_u8(rdram, slot + TextureSlot::kInUse) == 0) continue;
        if (qv::read_u32(rdram, slot + TextureSlot::kOwner) != descriptor) continue;
        visit(slot);
    }
}

// The display list the vehicle of the descriptor's type draws at this
// parity; 0 when no vehicle of that type is in the list.
uint32_t owner_display_list(const uint8_t* rdram, uint32_t descriptor) {
    const uint32_t type = qv::read_u8(rdram, descriptor + TextureAnimDescriptor::kVehicleType);
    for (uint32_t record = VehicleRecord::kFirst; record < VehicleRecord::list_end(rdram);
         record += VehicleRecord::kSize) {
        if (qv::read_u32(rdram, record + VehicleRecord::kType) != type) continue;
        const uint32_t field = gFrameIndex.get(rdram) == 1 ? VehicleRecord::kModelTables : VehicleRecord::kCopyTables;
        return qv::read_u32(rdram, record + field);
    }
    return 0;
}

// The slot data of texture `texture` for the descriptor: found, else loaded.
uint32_t held_texture(uint8_t* rdram, GuestCpuContext* ctx, uint32_t descriptor, uint32_t texture) {
    ctx->set_u32(t3, descriptor);
    ctx->set_u32(t6, texture);
    func_8029E4E4(rdram, ctx);
    if (ctx->u32(s1) == 0) func_8029E47C(rdram, ctx);
    return ctx->u32(s1);
}

// One evaluation of a texture-animation channel.
class TextureAnimationStep {
public:
    TextureAnimationStep(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          channel_(ctx->u32(t0)),
          descriptor_(qv::read_u32(rdram, channel_ + AnimChannel::kDescriptor)),
          keys_(qv::read_u8(rdram, descriptor_ + TextureAnimDescriptor::kKeyCount)),
          per_key_(qv::read_u8(rdram, descriptor_ + TextureAnimDescriptor::kPerKey)),
          cross_fade_(qv::read_u8(rdram, descriptor_ + TextureAnimDescriptor::kCrossFade) != 0) {}

    void run() {
        for_each_slot_of(rdram_, descriptor_, [&](uint32_t slot) {
            qv::write_u8(rdram_, slot + TextureSlot::kAge, qv::read_u8(rdram_, slot + TextureSlot::kAge) + 1);
        });
        advance();
        const uint32_t list = TextureAnimDescriptor::textures(descriptor_, keys_, per_key_, key_);
        const uint32_t next = list + 2 * per_key_;
        for (uint32_t j = 0; j < per_key_; ++j) {
            const uint32_t current = held_texture(rdram_, ctx_, descriptor_, qv::read_u16(rdram_, list + 2 * j));
            const uint32_t following =
                cross_fade_ ? held_texture(rdram_, ctx_, descriptor_, qv::read_u16(rdram_, next + 2 * j)) : 0;
            patch(j, current, following);
        }
        for_each_slot_of(rdram_, descriptor_, [&](uint32_t slot) {
            if (qv::read_u8(rdram_, slot + TextureSlot::kAge) >= 2) qv::write_u8(rdram_, slot + TextureSlot::kInUse, 0);
        });
    }

private:
    void advance() {
        const uint32_t k = qv::read_u8(rdram_, channel_ + AnimChannel::kKeyPosition);
        const float phase = qv::read_f32(rdram_, channel_ + AnimChannel::kPhase);
        const int32_t rate = qv::read_u16(rdram_, TextureAnimDescriptor::rate(descriptor_, k));
        const int32_t next_rate = qv::read_u16(rdram_, TextureAnimDescriptor::rate(descriptor_, k + 1));
        advance_anim_channel(rdram_, ctx_, channel_, keys_, k, phase, rate, next_rate);
        key_ = ctx_->u32(t2);
        phase_ = ctx_->f32(f30);
    }

    // Points the bindings of index j at the held textures. A texture that
    // could not be held (no free slot) leaves its command as it was.
    void patch(uint32_t j, uint32_t current, uint32_t following) {
        const uint32_t base = owner_display_list(rdram_, descriptor_);
        if (base == 0) return;
        const uint32_t end = gTextureBindingEnd.get(rdram_);
        for (uint32_t binding = TextureBinding::kFirst; binding < end; binding += TextureBinding::kSize) {
            if (qv::read_u32(rdram_, binding + TextureBinding::kDescriptor) != descriptor_) continue;
            if (qv::read_u32(rdram_, binding + TextureBinding::kIndex) != j) continue;
            if (current != 0)
                qv::write_u32(rdram_, base + qv::read_u32(rdram_, binding + TextureBinding::kOffset), current);
            if (!cross_fade_) continue;
            binding += TextureBinding::kSize;
            const uint32_t second = base + qv::read_u32(rdram_, binding + TextureBinding::kOffset);
            if (following != 0) qv::write_u32(rdram_, second, following);
            set_fade(second - 4 + kTextureCommandSize);
        }
    }

    // The first SETPRIMCOLOR from `command` on gets the phase as its LOD fraction.
    void set_fade(uint32_t command) {
        while (top_byte(qv::read_u32(rdram_, command)) != kSetPrimColor) command += kTextureCommandSize;
        const uint32_t fraction = static_cast<uint32_t>(qv::cvt_w(phase_ * 255.0f)) & 0xFF;
        qv::write_u32(rdram_, command, kSetPrimColor << 24 | fraction);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t channel_;
    uint32_t descriptor_;
    uint32_t keys_;
    uint32_t per_key_;
    bool cross_fade_;
    uint32_t key_ = 0;
    float phase_ = 0.0f;
};

}  // namespace

// Level load: empties the texture slots and the bindings and builds the
// keyed channel table from the game's list, every channel stopped. Leaves
// f0 = 0.0.
QV_GUEST_FUNCTION(0x8029DEA0, func_8029DEA0) {
    for (uint32_t slot = 0; slot < TextureSlot::kCount; ++slot) {
        qv::write_u8(rdram, TextureSlot::at(slot) + TextureSlot::kInUse, 0);
    }
    gTextureBindingEnd.set(rdram, TextureBinding::kFirst);
    uint32_t channel = AnimChannel::kKeyedTable;
    for (uint32_t entry = TextureAnimDescriptor::kList;; entry += 4, channel += AnimChannel::kSize) {
        const uint32_t descriptor = qv::read_u32(rdram, entry);
        qv::write_u32(rdram, channel + AnimChannel::kDescriptor, descriptor);
        if (descriptor == kTextureListEnd) break;
        qv::write_f32(rdram, channel + AnimChannel::kPhase, 0.0f);
        qv::write_u16(rdram, channel + AnimChannel::kPassCount, 0);
        qv::write_u16(rdram, channel + AnimChannel::kPassLimit, 0);
        for (uint32_t field = AnimChannel::kRunning; field <= AnimChannel::kSpeed; ++field) {
            qv::write_u8(rdram, channel + field, 0);
        }
    }
    ctx->set_f32(qv::freg::f0, 0.0f);
}

// Binds one vehicle type's model: s0, s1 = start and end of its display
// list, s2 = the type. Every SETTIMG that loads the first texture of key 0 of
// one of the type's animations becomes a binding.
QV_GUEST_FUNCTION(0x8029DF78, func_8029DF78) {
    const uint32_t start = ctx->u32(s0);
    const uint32_t end = ctx->u32(s1);
    const uint32_t type = ctx->u32(s2);
    uint32_t binding = gTextureBindingEnd.get(rdram);
    for (uint32_t entry = TextureAnimDescriptor::kList;; entry += 4) {
        const uint32_t descriptor = qv::read_u32(rdram, entry);
        if (descriptor == kTextureListEnd) break;
        if (qv::read_u8(rdram, descriptor + TextureAnimDescriptor::kVehicleType) != type) continue;
        const uint32_t per_key = qv::read_u8(rdram, descriptor + TextureAnimDescriptor::kPerKey);
        if (per_key == 0) continue;
        const uint32_t keys = qv::read_u8(rdram, descriptor + TextureAnimDescriptor::kKeyCount);
        const uint32_t first = qv::read_u16(rdram, TextureAnimDescriptor::textures(descriptor, keys, per_key, 0));
        for (uint32_t command = start; command < end; command += kTextureCommandSize) {
            if (top_byte(qv::read_u32(rdram, command)) != kSetTextureImage) continue;
            if (qv::read_u32(rdram, command + 4) != first) continue;
            // A 21st binding would overwrite the end word and the keyed table.
            if (binding >= gTextureBindingEnd.address) qv::fatal_event("texture_bindings_full", descriptor);
            qv::write_u32(rdram, binding + TextureBinding::kDescriptor, descriptor);
            qv::write_u32(rdram, binding + TextureBinding::kOffset, command + 4 - start);
            qv::write_u32(rdram, binding + TextureBinding::kIndex, 0);
            binding += TextureBinding::kSize;
        }
    }
    gTextureBindingEnd.set(rdram, binding);
}

// The per-frame step: animates every running channel of the keyed table.
QV_GUEST_FUNCTION(0x8029E0AC, func_8029E0AC) {
    qv::KeepRegisters keep(ctx, kTextureStepChanges);
    for (uint32_t channel = AnimChannel::kKeyedTable;; channel += AnimChannel::kSize) {
        if (qv::read_u32(rdram, channel + AnimChannel::kDescriptor) == kTextureListEnd) break;
        if (qv::read_u8(rdram, channel + AnimChannel::kRunning) == 0) continue;
        ctx->set_u32(t0, channel);
        func_8029E21C(rdram, ctx);
    }
}

// Animates the channel at t0.
QV_GUEST_FUNCTION(0x8029E21C, func_8029E21C) {
    qv::KeepRegisters keep(ctx, kTextureStepChanges);
    TextureAnimationStep(rdram, ctx).run();
}

// Finds the slot holding texture t6 of descriptor t3: s1 = the physical
// address of its data (its age restarts), or 0.
QV_GUEST_FUNCTION(0x8029E4E4, func_8029E4E4) {
    const uint32_t descriptor = ctx->u32(t3);
    const uint32_t texture = ctx->u32(t6);
    for (uint32_t slot = TextureSlot::kFirst; slot < TextureSlot::at(TextureSlot::kCount); slot += TextureSlot::kSize) {
        if (qv::read_u8(rdram, slot + TextureSlot::kInUse) == 0) continue;
        if (qv::read_u16(rdram, slot + TextureSlot::kTexture) != static_cast<uint16_t>(texture)) continue;
        if (qv::read_u32(rdram, slot + TextureSlot::kOwner) != descriptor) continue;
        qv::write_u8(rdram, slot + TextureSlot::kAge, 0);
        ctx->set_u32(s1, physical(slot + TextureSlot::kData));
        return;
    }
    ctx->set_u32(s1, 0);
}

// Loads texture t6 of descriptor t3 into the first free slot: s1 = the
// physical address of its data. With every slot taken nothing is loaded and
// s1 = 0.
QV_GUEST_FUNCTION(0x8029E47C, func_8029E47C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({s1}));
    for (uint32_t slot = TextureSlot::kFirst; slot < TextureSlot::at(TextureSlot::kCount); slot += TextureSlot::kSize) {
        if (qv::read_u8(rdram, slot + TextureSlot::kInUse) != 0) continue;
        qv::write_u32(rdram, slot + TextureSlot::kOwner, ctx->u32(t3));
        qv::write_u16(rdram, slot + TextureSlot::kTexture, static_cast<uint16_t>(ctx->u32(t6)));
        qv::write_u8(rdram, slot + TextureSlot::kInUse, 1);
        qv::write_u8(rdram, slot + TextureSlot::kAge, 0);
        ctx->set_u32(s1, slot + TextureSlot::kData);
        func_802A1074(rdram, ctx);
        ctx->set_u32(s1, physical(slot + TextureSlot::kData));
        return;
    }
    ctx->set_u32(s1, 0);
}
