// The routines with which the vehicle type modules create their
// VehicleRecord at set-up and refresh it every frame, the render-mode call of
// the creation, and the wide-view adjustment of a module's speed bands.
//
// Each keeps every register but those it names. The record table has room for
// twelve records and an update names a type that has a record: a thirteenth
// creation or an update of a type without one ends the program.
#include <initializer_list>

#include "core/guest/guest_toolkit.h"
#include "core/hooks/vehicle_part_pivots.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::RegisterSet;
namespace reg = qv::reg;

constexpr uint32_t kLevelKindNoRenderMode = 1;
constexpr uint32_t kCopyStep = 8;
constexpr uint32_t kActiveByte = 0x9B;  // the module's active byte in its instance block

}  // namespace

// Create: v0, v1 = the two per-vehicle buffers, a0 = vehicle type, a1 =
// render-mode flag, s2 = model block. Appends a record.
QV_GUEST_FUNCTION(0x802A1388, func_802A1388) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::at}));
    const uint32_t first_buffer = ctx->u32(reg::v0);
    const uint32_t second_buffer = ctx->u32(reg::v1);
    const uint32_t type = ctx->u32(reg::a0);
    const uint32_t render_mode_flag = ctx->u32(reg::a1);
    const uint32_t model = ctx->u32(reg::s2);

    qv::register_vehicle_part_pivots(rdram, 0, first_buffer, 0);
    qv::register_vehicle_part_pivots(rdram, 0, second_buffer, 0);

    const uint32_t record = gVehicleRecordsEnd.get(rdram);
    if (record < VehicleRecord::kFirst || record >= VehicleRecord::at(VehicleRecord::kRoom))
        qv::fatal_event("vehicle_records_overflow", record);
    gVehicleRecordsEnd.set(rdram, record + VehicleRecord::kSize);

    qv::write_u32(rdram, record + VehicleRecord::kActive, 0);
    qv::write_u32(rdram, record + VehicleRecord::kBufferOdd, first_buffer);
    qv::write_u32(rdram, record + VehicleRecord::kBufferEven, second_buffer);
    qv::write_u32(rdram, record + VehicleRecord::kType, type);
    qv::write_u32(rdram, record + VehicleRecord::kModelSegment,
                  ModelSection::section(rdram, model, ModelSection::kModel));
    for (uint32_t k = 0; k < VehicleRecord::kTableCount; ++k) {
        qv::write_u32(rdram, record + VehicleRecord::kModelTables + 4 * k,
                      ModelSection::section(rdram, model, ModelSection::kTables + 4 * k));
    }
    qv::write_u32(rdram, record + VehicleRecord::kWord54, ModelSection::section(rdram, model, ModelSection::kTable48));

    // The record's own copy of the model's lists, 8 bytes at a time. The copy
    // starts at offset(0x1C) but is related to the record's +0x0C, offset(0x24):
    // the model blocks keep both offsets equal.
    const uint32_t copy = gHeapTop.get(rdram);
    uint32_t destination = copy;
    for (uint32_t source = ModelSection::section(rdram, model, ModelSection::kDisplayList),
                  end = ModelSection::section(rdram, model, ModelSection::kDisplayListEnd);
         source < end; source += kCopyStep, destination += kCopyStep) {
        qv::write_u64(rdram, destination, qv::read_u64(rdram, source));
    }
    gHeapTop.set(rdram, destination);
    const uint32_t delta = copy - qv::read_u32(rdram, record + VehicleRecord::kModelTables);
    for (uint32_t k = 0; k < VehicleRecord::kTableCount; ++k) {
        qv::write_u32(rdram, record + VehicleRecord::kCopyTables + 4 * k,
                      qv::read_u32(rdram, record + VehicleRecord::kModelTables + 4 * k) + delta);
    }

    if (gLevelKind.get(rdram) == kLevelKindNoRenderMode && render_mode_flag == 0) return;
    ctx->set_u32(reg::t2, qv::read_u32(rdram, record + VehicleRecord::kModelTables));
    ctx->set_u32(reg::t3, qv::read_u32(rdram, record + VehicleRecord::kModelTables + 4 * 3));
    ctx->set_u32(reg::t4, record + VehicleRecord::kWord58);
    func_802A1558(rdram, ctx);
}

// Update: v0, v1, a0 = position x, y, z, a1 = vehicle type, gp = the module's
// instance block. Refreshes the record of that type.
QV_GUEST_FUNCTION(0x802A133C, func_802A133C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t type = ctx->u32(reg::a1);
    const uint32_t end = VehicleRecord::list_end(rdram);
    uint32_t record = VehicleRecord::kFirst;
    while (record < end && qv::read_u32(rdram, record + VehicleRecord::kType) != type) record += VehicleRecord::kSize;
    if (record >= end) qv::fatal_event("vehicle_record_missing", type);
    qv::write_u32(rdram, record + VehicleRecord::kX, ctx->u32(reg::v0));
    qv::write_u32(rdram, record + VehicleRecord::kY, ctx->u32(reg::v1));
    qv::write_u32(rdram, record + VehicleRecord::kZ, ctx->u32(reg::a0));
    qv::write_u32(rdram, record + VehicleRecord::kActive, qv::read_u8(rdram, ctx->u32(reg::gp) + kActiveByte));
}

// The render-mode call: func_80278BF0 with a0, a1, a2 = t2, t3, t4; every register kept.
QV_GUEST_FUNCTION(0x802A1558, func_802A1558) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    qv::call_guest(rdram, ctx, func_80278BF0, ctx->u32(reg::t2), ctx->u32(reg::t3), ctx->u32(reg::t4));
}

// Wide view (gp = instance block): the low and high bounds of the five speed
// bands doubled; their steps stay.
QV_GUEST_FUNCTION(0x802A6F00, func_802A6F00) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    if (gWideView.get(rdram) == 0) return;
    const uint32_t block = ctx->u32(reg::gp);
    for (uint32_t row = 0; row < VehicleMotion::kBandRows; ++row) {
        for (uint32_t bound : {VehicleMotion::kBandLow, VehicleMotion::kBandHigh}) {
            const uint32_t half = block + VehicleMotion::band(row) + bound;
            qv::write_u16(rdram, half, static_cast<uint16_t>(2 * qv::read_u16(rdram, half)));
        }
    }
}
