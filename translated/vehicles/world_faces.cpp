// The two run-time stores of the world that level object modules keep: the
// structure array, to which a module appends the faces of its structures and
// whose runs it deactivates as structures go, and the key table of 25
// spheres that vehicles bump into, each under a key the module chooses.
//
// The structure array has room for 100 faces before its end pointer word and
// the key table; an append stops at the room with one
// "structure_array_full" event.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace SR = StructureRecord;
namespace Slot = KeyTableSlot;
constexpr uint32_t kSourceSize = 22;  // a StructureSource entry
constexpr uint32_t kSourceSideByte = 20;
constexpr uint32_t kArrayEnd = SR::kArray + SR::kArrayRoom * SR::kSize;

uint32_t key_of(const uint8_t* rdram, uint32_t slot) { return qv::read_u32(rdram, Slot::at(slot) + Slot::kKey); }

// The first slot holding the key, kCount when none does.
uint32_t find_key(const uint8_t* rdram, uint32_t key) {
    uint32_t slot = 0;
    while (slot < Slot::kCount && key_of(rdram, slot) != key) ++slot;
    return slot;
}

}  // namespace

// Empty the structure array.
QV_GUEST_FUNCTION(0x802CE9A4, func_802CE9A4) { gStructureArrayEnd.set(rdram, SR::kArray); }

// Append faces: a0 = first StructureSource, a1 = entries, a2 = their part id;
// t9, v0 and t6 become each face's group, builder byte and revealing part.
// Each face is built active and one-sided, its side choice from the entry's
// byte +20.
QV_GUEST_FUNCTION(0x802CE9C8, func_802CE9C8) {
    qv::KeepRegisters keep(ctx, {});
    uint32_t source = ctx->u32(qv::reg::a0);
    const uint32_t count = ctx->u32(qv::reg::a1);
    const uint32_t part = ctx->u32(qv::reg::a2);
    uint32_t end = gStructureArrayEnd.get(rdram);
    for (uint32_t i = 0; i < count; ++i) {
        if (end < SR::kArray || end + SR::kSize > kArrayEnd) {
            qv::write_event_line(qv::format_text(
                "{\"event\":\"structure_array_full\",\"part\":%u,\"dropped\":%u}\n", part, count - i));
            break;
        }
        ctx->set_u32(qv::reg::t4, end);
        ctx->set_u32(qv::reg::t5, source);
        ctx->set_u32(qv::reg::gp, 0);
        ctx->set_u32(qv::reg::t7, qv::read_u8(rdram, source + kSourceSideByte));
        ctx->set_u32(qv::reg::t2, part);
        func_802A41B0(rdram, ctx);
        qv::write_u8(rdram, end + SR::kActive, 1);
        end += SR::kSize;
        source += kSourceSize;
    }
    gStructureArrayEnd.set(rdram, end);
}

// Deactivate faces: every record from a0 up to a1.
QV_GUEST_FUNCTION(0x802CEA68, func_802CEA68) {
    const uint32_t end = ctx->u32(qv::reg::a1);
    for (uint32_t face = ctx->u32(qv::reg::a0); face < end; face += SR::kSize) qv::write_u8(rdram, face + SR::kActive, 0);
}

// Clear the key table.
QV_GUEST_FUNCTION(0x802CE840, func_802CE840) {
    for (uint32_t slot = 0; slot < Slot::kCount; ++slot) qv::write_u32(rdram, Slot::at(slot) + Slot::kKey, Slot::kFree);
}

// Put into the key table: a0 = key, a1, a2, a3 = x, y, z, stack +16 =
// radius. A present key is refreshed in place, else the first free slot
// takes it; a full table drops it. a0 ends holding the radius, t0 the slot
// and t1..t3 the position.
QV_GUEST_FUNCTION(0x802CE880, func_802CE880) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a0, qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t3}));
    const uint32_t key = ctx->u32(qv::reg::a0);
    const int32_t x = ctx->s32(qv::reg::a1), y = ctx->s32(qv::reg::a2), z = ctx->s32(qv::reg::a3);
    const int32_t radius = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4));
    uint32_t slot = find_key(rdram, key);
    if (slot == Slot::kCount) slot = find_key(rdram, Slot::kFree);
    ctx->set_s32(qv::reg::a0, radius);
    ctx->set_u32(qv::reg::t0, Slot::at(slot));
    ctx->set_s32(qv::reg::t1, x);
    ctx->set_s32(qv::reg::t2, y);
    ctx->set_s32(qv::reg::t3, z);
    if (slot == Slot::kCount) return;
    const uint32_t at = Slot::at(slot);
    qv::write_u32(rdram, at + Slot::kKey, key);
    qv::write_s32(rdram, at + Slot::kX, x);
    qv::write_s32(rdram, at + Slot::kY, y);
    qv::write_s32(rdram, at + Slot::kZ, z);
    qv::write_s32(rdram, at + Slot::kRadius, radius);
}

// Release a key: a0; the first slot holding it is freed.
QV_GUEST_FUNCTION(0x802CE90C, func_802CE90C) {
    const uint32_t slot = find_key(rdram, ctx->u32(qv::reg::a0));
    if (slot < Slot::kCount) qv::write_u32(rdram, Slot::at(slot) + Slot::kKey, Slot::kFree);
}

// Is a key present: a0; v0 = 1 when a slot holds it.
QV_GUEST_FUNCTION(0x802CE958, func_802CE958) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ctx->set_u32(qv::reg::v0, find_key(rdram, ctx->u32(qv::reg::a0)) < Slot::kCount ? 1 : 0);
}
