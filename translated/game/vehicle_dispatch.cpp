// The game core's dispatchers over the vehicle type modules: boarding and its
// switch, leaving with its exit check, the parked pass over the level's
// vehicle list, the driven-vehicle step, the rider pass and a lookup by type.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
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
constexpr uint32_t kLastType = 18;

// One vehicle type's entries in its type module; null where it has none.
struct VehicleTypeModule {
    GuestFunction* enter;
    GuestFunction* exit_check;
    GuestFunction* exit;
    GuestFunction* parked;
    GuestFunction* driven;
    bool takes_type;  // exit and driven take the vehicle type (the module serves several)
};

// clang-format off
constexpr VehicleTypeModule kTypeModules[kLastType + 1] = {
    /*  0 */ {nullptr,       nullptr,       nullptr,       nullptr,       func_802AEEC8, false},
    /*  1 */ {func_802AFFD4, func_802B01DC, func_802B0254, func_802B02A0, func_802B03F4, false},
    /*  2 */ {func_802B1228, func_802B1150, func_802B11B8, nullptr,       func_802B152C, false},
    /*  3 */ {func_802B2D7C, func_802B2EF8, func_802B2F54, func_802B2FA0, func_802B327C, false},
    /*  4 */ {func_802B448C, func_802B45FC, func_802B4658, func_802B46C4, func_802B49AC, false},
    /*  5 */ {func_802B5CD8, func_802B5F04, func_802B5F60, func_802B5FAC, func_802B6294, false},
    /*  6 */ {func_802BB054, func_802BB170, func_802BB1A0, nullptr,       func_802BB274, false},
    /*  7 */ {func_802BBDC8, func_802BBE10, func_802BBE2C, nullptr,       func_802BBEB8, false},
    /*  8 */ {func_802B76AC, func_802B76F8, func_802B7754, func_802B77A0, func_802B7A88, false},
    /*  9 */ {func_802C5714, func_802C5508, func_802C5688, func_802C5860, func_802C5AFC, false},
    /* 10 */ {func_802C9F54, func_802CA140, func_802CA1AC, nullptr,       func_802CA4E0, false},
    /* 11 */ {func_802C8AB0, func_802C8AF0, func_802C8B0C, nullptr,       func_802C8BB8, true},
    /* 12 */ {nullptr,       nullptr,       nullptr,       nullptr,       nullptr,       false},
    /* 13 */ {func_802CBA94, func_802CBB60, func_802CBBBC, func_802CBC08, func_802CBEF0, false},
    /* 14 */ {func_802CCC8C, func_802CCCD8, func_802CCD34, func_802CCD80, func_802CD068, false},
    /* 15 */ {func_802CFA0C, func_802CFA58, func_802CFAB4, func_802CFB00, func_802CFDE8, false},
    /* 16 */ {func_802D0C68, func_802D0B90, func_802D0BF8, nullptr,       func_802D0F98, false},
    /* 17 */ {func_802C8AB0, func_802C8AF0, func_802C8B0C, nullptr,       func_802C8BB8, true},
    /* 18 */ {func_802C8AB0, func_802C8AF0, func_802C8B0C, nullptr,       func_802C8BB8, true},
};
// clang-format on

// The type's module entries; null for types outside 0..18.
const VehicleTypeModule* type_module(uint32_t type) { return type <= kLastType ? &kTypeModules[type] : nullptr; }

template <class... Args>
void call(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* function, Args... args) {
    qv::call_guest(rdram, ctx, function, args...);
}

// An entry that module 13 runs for one of its three types takes the type.
void run_entry(uint8_t* rdram, GuestCpuContext* ctx, const VehicleTypeModule& module, GuestFunction* entry,
               uint32_t type) {
    if (module.takes_type) {
        call(rdram, ctx, entry, type);
    } else {
        call(rdram, ctx, entry);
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
    const VehicleTypeModule* module = type_module(type);
    if (module != nullptr && module->exit != nullptr) run_entry(rdram, ctx, *module, module->exit, type);
}

}  // namespace

// The boarding switch: the enter entry of the type; 1 when the type was boarded.
QV_GUEST_FUNCTION(0x8024AFA8, func_8024AFA8) {
    const uint32_t type = ctx->u32(qv::reg::a0);
    const VehicleTypeModule* module = type == kOnFoot ? nullptr : type_module(type);
    if (module == nullptr || module->enter == nullptr) {
        qv::return_u32(ctx, 0);
        return;
    }
    call(rdram, ctx, module->enter);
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
    const VehicleTypeModule* module = type == kOnFoot ? nullptr : type_module(type);
    if (module == nullptr || module->exit_check == nullptr) {
        qv::return_u32(ctx, 0);
        return;
    }
    call(rdram, ctx, module->exit_check);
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
        const VehicleTypeModule* module = type_module(type);
        if (module != nullptr && module->parked != nullptr) call(rdram, ctx, module->parked);
    }
}

// The driven-vehicle step: the on-foot driver or the driven type's update.
QV_GUEST_FUNCTION(0x8024B7AC, func_8024B7AC) {
    gRiderUpdate.set(rdram, 0);
    const uint32_t type = gVehicleType.get(rdram);
    if (type == kOnFoot) gBoardRequest.set(rdram, 0);  // a request lives until the next boarding step
    const VehicleTypeModule* module = type_module(type);
    if (module != nullptr && module->driven != nullptr) run_entry(rdram, ctx, *module, module->driven, type);
}
