// The collision boxes of the vehicle types and boxed level objects: their
// registration at init (disabled, sized by the type's scale), their refresh
// at every draw (the main box at the drawn position, each extra box through
// the object matrix and its model parts), and the lookup of the type-6 tool
// box with the hook that hands it to the structure lists.
//
// A level keeps at most 11 main and 99 extra boxes, with one end record
// behind the last; a registration beyond that room is refused with one
// "collision_box_table_full" event and leaves the end records intact.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace CB = CollisionBox;
namespace Source = CollisionBoxSource;
constexpr uint32_t kToolType = 6;
constexpr int32_t kToolRadius = 957;  // the type-6 tool box is known by its radius

// A radius in units of 32 at a 16.16 scale, in unsigned 32-bit arithmetic.
uint32_t scaled_radius(uint32_t radius, uint32_t scale) { return (radius * 32u * scale) >> 16; }

// The first record the test accepts, below the room that keeps one end record behind it.
uint32_t first_free(const uint8_t* rdram, uint32_t room, uint32_t (*at)(uint32_t), uint32_t end_byte) {
    for (uint32_t i = 0; i < room; ++i) {
        if (qv::read_s8(rdram, at(i) + end_byte) == CB::kEnd) return at(i);
    }
    return 0;
}

void table_full(uint32_t type, const char* table) {
    qv::write_event_line(
        qv::format_text("{\"event\":\"collision_box_table_full\",\"type\":%u,\"table\":\"%s\"}\n", type, table));
}

struct ToolBox {
    bool found;
    uint32_t record;
};

ToolBox find_tool_box(const uint8_t* rdram) {
    for (uint32_t i = 0; i < CB::kExtraCount; ++i) {
        const uint32_t record = CB::extra_at(i);
        if (qv::read_s8(rdram, record + CB::kActive) == CB::kEnd) break;
        if (qv::read_u8(rdram, record + CB::kOwner) == kToolType && qv::read_s32(rdram, record + CB::kRadius) == kToolRadius)
            return {true, record};
    }
    return {false, 0};
}

constexpr uint32_t table_record(uint32_t i) { return CB::table_at(i); }
constexpr uint32_t extra_record(uint32_t i) { return CB::extra_at(i); }

}  // namespace

// Register a type's boxes: t0 = type, t1/t2 = its CollisionBoxSource, t3 =
// scale (16.16). The main record is registered disabled, the extra records
// inactive, in the order of the items. t1 ends past the last item, t4 at the
// last record written and t5 with its radius.
QV_GUEST_FUNCTION(0x8029C354, func_8029C354) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t1, qv::reg::t4, qv::reg::t5}));
    const uint32_t type = ctx->u32(qv::reg::t0) & 0xFF;
    const uint32_t source = ctx->u32(qv::reg::t1), end = ctx->u32(qv::reg::t2), scale = ctx->u32(qv::reg::t3);
    const uint32_t main_radius = scaled_radius(qv::read_u16(rdram, source + Source::kMainRadius), scale);
    const uint32_t main = first_free(rdram, CB::kTableRoom, table_record, CB::kEnabled);
    ctx->set_u32(qv::reg::t1, source + Source::kItems);
    ctx->set_u32(qv::reg::t4, main);
    ctx->set_u32(qv::reg::t5, main_radius);
    if (main == 0) {
        table_full(type, "main");
        return;
    }
    qv::write_u32(rdram, main + CB::kRadius, main_radius);
    qv::write_u8(rdram, main + CB::kType, static_cast<uint8_t>(type));
    qv::write_s8(rdram, main + CB::kEnabled, 0);

    uint32_t record = first_free(rdram, CB::kExtraRoom, extra_record, CB::kActive);
    for (uint32_t item = source + Source::kItems; item < end;) {
        if (record == 0 || record >= CB::extra_at(CB::kExtraRoom)) {
            table_full(type, "extra");
            return;
        }
        const uint32_t radius = (qv::read_u16(rdram, item + Source::kRadius) * 32u * scale) / 65536u;
        qv::write_u8(rdram, record + CB::kOwner, static_cast<uint8_t>(type));
        qv::write_s8(rdram, record + CB::kActive, 0);
        qv::write_u16(rdram, record + CB::kDamage, qv::read_u16(rdram, item + Source::kId));
        qv::write_u32(rdram, record + CB::kRadius, radius);
        ctx->set_u32(qv::reg::t4, record);
        ctx->set_u32(qv::reg::t5, radius);
        item += Source::item_size(qv::read_u16(rdram, item + Source::kPartCount));
        ctx->set_u32(qv::reg::t1, item);
        record += CB::kSize;
    }
}

// Refresh a type's boxes at its draw: v0, v1, a0 = main box centre, t0 =
// type, t1/t2 = its CollisionBoxSource, s4 = the base the part words are
// added to. The main box is enabled at the centre; each extra box moves to
// its item's offset through the object matrix and is made active. t1 ends
// past the last item.
QV_GUEST_FUNCTION(0x8029C454, func_8029C454) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t1}));
    const uint32_t type = ctx->u32(qv::reg::t0) & 0xFF;
    const uint32_t source = ctx->u32(qv::reg::t1), end = ctx->u32(qv::reg::t2), base = ctx->u32(qv::reg::s4);
    ctx->set_u32(qv::reg::t1, source + Source::kItems);
    const uint32_t main = qv::vehicles::main_box_of(rdram, type);
    if (main == 0) return;  // never registered
    qv::write_s32(rdram, main + CB::kCentre, ctx->s32(qv::reg::v0));
    qv::write_s32(rdram, main + CB::kCentre + 4, ctx->s32(qv::reg::v1));
    qv::write_s32(rdram, main + CB::kCentre + 8, ctx->s32(qv::reg::a0));
    qv::write_s8(rdram, main + CB::kEnabled, 1);
    if (source + Source::kItems == end) return;
    uint32_t record = qv::vehicles::first_extra_box_of(rdram, type);
    for (uint32_t item = source + Source::kItems; item < end && record != 0 && record < CB::extra_at(CB::kExtraCount);) {
        const uint32_t parts = qv::read_u16(rdram, item + Source::kPartCount);
        {
            qv::KeepRegisters transform(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::v1, qv::reg::a0}));
            ctx->set_s32(qv::reg::v0, qv::read_s16(rdram, item + Source::kX));
            ctx->set_s32(qv::reg::v1, qv::read_s16(rdram, item + Source::kY));
            ctx->set_s32(qv::reg::a0, qv::read_s16(rdram, item + Source::kZ));
            ctx->set_u32(qv::reg::a1, parts);
            ctx->set_u32(qv::reg::a2, item + Source::kParts);
            ctx->set_u32(qv::reg::s4, base);
            func_802AA890(rdram, ctx);
            qv::write_s32(rdram, record + CB::kCentre, ctx->s32(qv::reg::v0));
            qv::write_s32(rdram, record + CB::kCentre + 4, ctx->s32(qv::reg::v1));
            qv::write_s32(rdram, record + CB::kCentre + 8, ctx->s32(qv::reg::a0));
        }
        qv::write_s8(rdram, record + CB::kActive, 1);
        item += Source::item_size(parts);
        ctx->set_u32(qv::reg::t1, item);
        record += CB::kSize;
    }
}

// Find the type-6 tool box: s4 = 1 with s0, s1, s2 = its centre and s3 =
// 957, else s4 = 0. t3..t7 hold the last record looked at.
QV_GUEST_FUNCTION(0x8029C6E4, func_8029C6E4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s0, qv::reg::s1, qv::reg::s2, qv::reg::s3, qv::reg::s4,
                                                       qv::reg::t3, qv::reg::t4, qv::reg::t5, qv::reg::t6,
                                                       qv::reg::t7}));
    const ToolBox box = find_tool_box(rdram);
    const uint32_t record = box.found ? box.record : CB::kExtraList;
    ctx->set_u32(qv::reg::t3, record);
    ctx->set_u32(qv::reg::t4, qv::read_u8(rdram, record + CB::kOwner));
    ctx->set_s32(qv::reg::t5, qv::read_s32(rdram, record + CB::kRadius));
    ctx->set_s32(qv::reg::t6, qv::read_s8(rdram, record + CB::kActive));
    ctx->set_u32(qv::reg::t7, (record - CB::kExtraList) / CB::kSize);
    ctx->set_u32(qv::reg::s4, box.found ? 1 : 0);
    if (!box.found) return;
    ctx->set_s32(qv::reg::s0, qv::read_s32(rdram, record + CB::kCentre));
    ctx->set_s32(qv::reg::s1, qv::read_s32(rdram, record + CB::kCentre + 4));
    ctx->set_s32(qv::reg::s2, qv::read_s32(rdram, record + CB::kCentre + 8));
    ctx->set_s32(qv::reg::s3, kToolRadius);
}

// The type-6 tool hook: the tool box's centre and radius go to the two
// structure-list hooks.
QV_GUEST_FUNCTION(0x8029C5EC, func_8029C5EC) {
    qv::KeepRegisters keep(ctx, {});
    func_8029C6E4(rdram, ctx);
    if (ctx->u32(qv::reg::s4) != 1) return;
    const int32_t x = ctx->s32(qv::reg::s0), y = ctx->s32(qv::reg::s1), z = ctx->s32(qv::reg::s2);
    qv::call_guest(rdram, ctx, func_8028FAC0, x, y, z, kToolRadius);
    qv::call_guest(rdram, ctx, func_802920DC, x, y, z, kToolRadius);
}
