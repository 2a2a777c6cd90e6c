// The game core's dispatchers over the vehicle type modules: boarding and its
// switch, leaving with its exit check, the parked pass over the level's
// vehicle list, the driven-vehicle step, the rider pass and a lookup by type.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/modules/module_table.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// Globals only the dispatchers use.
constexpr qv::GuestVar<uint32_t> gBoardRefusedSound{0x803156F0};  // handle of the refused-boarding sound
constexpr qv::GuestVar<uint32_t> gLeaveRefusedSound{0x803156EC};  // handle of the refused-exit sound

// The word the driver's get-out entry takes for the type being left, one per
// type from type 1 (the word before type 1 belongs to the save device choice).
constexpr uint32_t kGetOutWords = 0x802E8BFC;
constexpr uint32_t get_out_word(uint32_t type) { return kGetOutWords + 4 * (type - 1); }
static_assert(get_out_word(19) == 0x802E8C44, "the time-slot table follows the eighteen words");

constexpr uint32_t kRefusedSound = 43;
constexpr uint32_t kOnFoot = 0;

using ModuleTable::VehicleModule;

// The type's module entries; null for type 12 and types above 18.
const VehicleModule* type_module(uint32_t type) { return ModuleTable::of_type(type); }

template <class... Args>
void call(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* function, Args... args) {
    qv::call_guest(rdram, ctx, function, args...);
}

// An entry that module 13 runs for one of its three types takes the type.
void run_entry(uint8_t* rdram, GuestCpuContext* ctx, const VehicleModule& module, const ModuleTable::Entry& entry,
               uint32_t type) {
    if (module.takes_type) {
        call(rdram, ctx, entry.function, type);
    } else {
        call(rdram, ctx, entry.function);
    }
}

// The refusal sound, not restarted while the one its handle holds still plays.
void refusal_sound(uint8_t* rdram, GuestCpuContext* ctx, qv::GuestVar<uint32_t> handle) {
    call(rdram, ctx, func_80260634, handle.get(rdram));
    if (qv::result_u32(ctx) == 0) start_sound(rdram, ctx, kRefusedSound, handle.address);
}

// Puts the control mode of the type (0 on foot) into the input recording, in
// the states that record the input.
void record_control_mode(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type) {
    if (!gGameState.get(rdram).lo_has(0x104)) return;
    const uint32_t marker = SaveSlotRecord::uses_control_mode_1(rdram, type) ? 128 : 64;
    call(rdram, ctx, func_8025BBE8, marker, 0u, 0u);
}

void run_exit(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type) {
    const VehicleModule* module = type_module(type);
    if (module != nullptr && module->exit) run_entry(rdram, ctx, *module, module->exit, type);
}

}  // namespace

// The boarding switch: the enter entry of the type; 1 when the type was boarded.
QV_GUEST_FUNCTION(0x8024AFA8, func_8024AFA8) {
    const uint32_t type = ctx->u32(qv::reg::a0);
    const VehicleModule* module = type == kOnFoot ? nullptr : type_module(type);
    if (module == nullptr || !module->enter) {
        qv::return_u32(ctx, 0);
        return;
    }
    call(rdram, ctx, module->enter.function);
    record_control_mode(rdram, ctx, type);
    qv::return_u32(ctx, 1);
}

// The boarding step: acts on the driver's request of the last frame.
QV_GUEST_FUNCTION(0x8024AE2C, func_8024AE2C) {
    const uint32_t type = gBoardRequest.get(rdram);
    if (type == 0 || type == 255) return;
    call(rdram, ctx, func_802AB878, type);  // the support check
    if (qv::result_u32(ctx) != 0) {
        refusal_sound(rdram, ctx, gBoardRefusedSound);
        return;
    }
    call(rdram, ctx, func_802AB478, type);  // the vehicles resting on it
    call(rdram, ctx, func_8028F6B4, type);  // the structure lists' boarding passes
    call(rdram, ctx, func_80291ED8, type);
    call(rdram, ctx, func_8028B720);
    call(rdram, ctx, func_802794E4);
    call(rdram, ctx, func_8024AFA8, type);
    if (qv::result_u32(ctx) == 1) {
        gVehicleType.set(rdram, static_cast<uint8_t>(type));
        call(rdram, ctx, func_802AE860);  // the driver gets in
        if (gPaused.get(rdram) == 0 && gModeFrames.get(rdram) >= 11 &&
            (type == 8 || type == 13 || type == 14 || type == 15)) {
            call(rdram, ctx, func_8026AD30, 74u);
        }
    }
    // The slot remembers the type boarded; a refused boarding marks the driver on foot.
    const uint32_t boarded = SaveSlotRecord::current(rdram) + SaveSlotRecord::kVehiclesBoarded;
    qv::write_u32(rdram, boarded, qv::read_u32(rdram, boarded) | 1u << (gVehicleType.get(rdram) & 31));
    gDriverAboard.set(rdram, 1);
    gByte_803649EC.set(rdram, 1);
    gBoardedNow.set(rdram, 1);
}

// The exit-check switch: 1 = the driver may get out, 2 = not now, silently,
// anything else = not now.
QV_GUEST_FUNCTION(0x8024B4B8, func_8024B4B8) {
    const uint32_t type = gVehicleType.get(rdram);
    const VehicleModule* module = type == kOnFoot ? nullptr : type_module(type);
    if (module == nullptr || !module->exit_check) {
        qv::return_u32(ctx, 0);
        return;
    }
    call(rdram, ctx, module->exit_check.function);
}

// The leave-vehicle step.
QV_GUEST_FUNCTION(0x8024B188, func_8024B188) {
    call(rdram, ctx, func_8024B4B8);
    const uint32_t answer = qv::result_u32(ctx);
    bool placed = false;
    if (answer == 1) {
        call(rdram, ctx, func_802AE888, qv::read_u32(rdram, get_out_word(gVehicleType.get(rdram))));
        placed = qv::result_u32(ctx) != 0;
    }
    if (placed) {
        gDriverAboard.set(rdram, 0);
        call(rdram, ctx, func_802794E4);
        call(rdram, ctx, func_8028F93C);  // the structure lists' leaving passes
        call(rdram, ctx, func_80292084);
        call(rdram, ctx, func_8028B720);
        const uint32_t type = gVehicleType.get(rdram);
        run_exit(rdram, ctx, type);
        if (type == 6) {
            // Type 6 carries vehicles of types 4 and 13 where the level has them.
            call(rdram, ctx, func_8024B418, 4u);
            if (qv::result_u32(ctx) != 0) run_exit(rdram, ctx, 4);
            call(rdram, ctx, func_8024B418, 13u);
            if (qv::result_u32(ctx) != 0) run_exit(rdram, ctx, 13);
        }
        gVehicleType.set(rdram, 0);
        record_control_mode(rdram, ctx, kOnFoot);
    } else if (answer != 2) {
        refusal_sound(rdram, ctx, gLeaveRefusedSound);
    }
}

// 1 when some vehicle of the level has the type (low 8 bits of the argument).
QV_GUEST_FUNCTION(0x8024B418, func_8024B418) {
    const uint32_t type = ctx->u32(qv::reg::a0) & 0xFF;
    const uint32_t end = VehicleRecord::list_end(rdram);
    for (uint32_t record = VehicleRecord::kFirst; record < end; record += VehicleRecord::kSize) {
        if (qv::read_u32(rdram, record + VehicleRecord::kType) == type) {
            qv::return_u32(ctx, 1);
            return;
        }
    }
    qv::return_u32(ctx, 0);
}

// The rider pass: the vehicles resting on the driven one.
QV_GUEST_FUNCTION(0x8024B5E8, func_8024B5E8) {
    gRiderUpdate.set(rdram, 1);
    call(rdram, ctx, func_802AB670, uint32_t{gVehicleType.get(rdram)});
}

// The parked pass: every active vehicle but the driven one, in list order.
QV_GUEST_FUNCTION(0x8024B618, func_8024B618) {
    const uint32_t end = VehicleRecord::list_end(rdram);
    for (uint32_t record = VehicleRecord::kFirst; record < end; record += VehicleRecord::kSize) {
        const uint32_t type = qv::read_u32(rdram, record + VehicleRecord::kType);
        if (qv::read_u32(rdram, record + VehicleRecord::kActive) == 0 || type == gVehicleType.get(rdram)) continue;
        if (type == kOnFoot || type == 254 || type == 255) continue;
        // Types without a parked entry are not updated.
        const VehicleModule* module = type_module(type);
        if (module != nullptr && module->parked) call(rdram, ctx, module->parked.function);
    }
}

// The driven-vehicle step: the on-foot driver or the driven type's update.
QV_GUEST_FUNCTION(0x8024B7AC, func_8024B7AC) {
    gRiderUpdate.set(rdram, 0);
    const uint32_t type = gVehicleType.get(rdram);
    if (type == kOnFoot) gBoardRequest.set(rdram, 0);  // a request lives until the next boarding step
    const VehicleModule* module = type_module(type);
    if (module != nullptr && module->driven) run_entry(rdram, ctx, *module, module->driven, type);
}
