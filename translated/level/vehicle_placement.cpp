// The level start's vehicle and level-object steps: the vehicles of the
// block's placement list with the one the driver starts in, level objects A,
// B and C, the rider module's section and the overlay module's model. Each
// creation loads the model section of its kind and calls the kind's init with
// the placement in registers.
//
// The steps take the level block in t0 and keep every register.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using qv::RegisterSet;
namespace reg = qv::reg;

// A vehicle placement of the block, 9 bytes: the type, then big-endian s16
// x, y, z (world units) and heading.
namespace VehiclePlacement {
inline constexpr uint32_t kSize = 9;
inline constexpr uint32_t kType = 0;  // 0: the driver on foot
inline constexpr uint32_t kX = 1;
inline constexpr uint32_t kY = 3;
inline constexpr uint32_t kZ = 5;
inline constexpr uint32_t kHeading = 7;
}  // namespace VehiclePlacement

// The level object record at block + offset(0x54): the flag F, then four big-endian s16.
namespace LevelObjectRecord {
inline constexpr uint32_t kFlag = 0;
inline constexpr uint32_t kValues = 1;
}  // namespace LevelObjectRecord

constexpr uint32_t kKeyOverlayModel = 152;
constexpr uint32_t kKeyObjectC = 253, kKeyObjectA = 254, kKeyObjectB = 255;
constexpr uint32_t kLevelKindSelected = 1, kLevelKindNoObjectA = 0x80;
constexpr GameState kNextStateIntro{0, 2};
constexpr uint64_t kIntroSingleType = 2;
constexpr uint32_t kOverlayVertexSize = 16;

uint32_t placement_list(const uint8_t* rdram, uint32_t block) {
    return LevelBlock::section(rdram, block, LevelBlock::kVehiclePlacements);
}
uint32_t placement_list_end(const uint8_t* rdram, uint32_t block) {
    return LevelBlock::section(rdram, block, LevelBlock::kLevelObjects);
}
int32_t coordinate(const uint8_t* rdram, uint32_t entry, uint32_t field) {
    return LevelData::read_s16(rdram, entry + field);
}
bool keeps_placed_types(const uint8_t* rdram) {
    const uint32_t kind = gLevelKind.get(rdram);
    return kind == kLevelKindSelected || kind == kLevelKindNoObjectA;
}
bool slow_type(uint32_t type) { return type == 6 || type == 7 || type == 11 || type == 17 || type == 18; }

// Loads model section t3 = key; s2 = its address.
uint32_t load_model_section(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key) {
    ctx->set_u32(reg::t3, key);
    func_802A396C(rdram, ctx);
    return ctx->u32(reg::s2);
}

// The init entry of a vehicle type's module; a type without one traps.
void call_vehicle_init(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type) {
    switch (type) {
        case 0:
            func_802AE370(rdram, ctx);
            break;
        case 1:
            func_802AFC60(rdram, ctx);
            break;
        case 2:
            func_802B0DA0(rdram, ctx);
            break;
        case 3:
            func_802B29C0(rdram, ctx);
            break;
        case 4:
            func_802B4100(rdram, ctx);
            break;
        case 5:
            func_802B5900(rdram, ctx);
            break;
        case 6:
            func_802BAD80(rdram, ctx);
            break;
        case 7:
            func_802BBA60(rdram, ctx);
            break;
        case 8:
            func_802B7340(rdram, ctx);
            break;
        case 9:
            func_802C5120(rdram, ctx);
            break;
        case 10:
            func_802C9B90(rdram, ctx);
            break;
        case 11:
        case 17:
        case 18:
            func_802C80D0(rdram, ctx);
            break;
        case 13:
            func_802CB720(rdram, ctx);
            break;
        case 14:
            func_802CC920(rdram, ctx);
            break;
        case 15:
            func_802CF6A0(rdram, ctx);
            break;
        case 16:
            func_802D07E0(rdram, ctx);
            break;
        default:
            qv::mips_syscall(rdram, ctx, 0x802A350C);
    }
}

}  // namespace

// The vehicles of the placement list (t0 = block).
QV_GUEST_FUNCTION(0x802A350C, func_802A350C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    func_802A3824(rdram, ctx);
    gRiderUpdate.set(rdram, 0);
    gSupportRefreshOn.set(rdram, 0);

    const bool single_type =
        gGameStatePending.get(rdram) == kNextStateIntro && gDword_8030D888.get(rdram) == kIntroSingleType;
    const uint32_t end = placement_list_end(rdram, block);
    for (uint32_t entry = placement_list(rdram, block); entry + VehiclePlacement::kSize <= end;
         entry += VehiclePlacement::kSize) {
        uint32_t type = qv::read_u8(rdram, entry + VehiclePlacement::kType);
        if (single_type && gByte_8036698C.get(rdram) != type) continue;
        if (type == 1 && !keeps_placed_types(rdram)) type = gSelectedVehicleType.get(rdram);
        if (slow_type(type)) gSupportRefreshOn.set(rdram, 1);

        const int32_t x = coordinate(rdram, entry, VehiclePlacement::kX);
        const int32_t y = coordinate(rdram, entry, VehiclePlacement::kY);
        const int32_t z = coordinate(rdram, entry, VehiclePlacement::kZ);
        const int32_t heading = coordinate(rdram, entry, VehiclePlacement::kHeading);
        const uint32_t section = load_model_section(rdram, ctx, type);
        ctx->set_u32(reg::t3, type);
        ctx->set_s32(reg::t7, 32 * x);
        ctx->set_s32(reg::s3, 32 * y);
        ctx->set_s32(reg::s0, 32 * z);
        ctx->set_s32(reg::s1, heading);
        ctx->set_u32(reg::s2, section);
        ctx->set_u32(reg::t0, block);
        ctx->set_u32(reg::t1, entry + VehiclePlacement::kSize);
        call_vehicle_init(rdram, ctx, type);
    }
}

// The vehicle the driver starts in (t0 = block): the last vehicle placed
// exactly at the driver's entry. The scan stays inside the placement list;
// a list without a driver entry leaves gStartVehicleType as it was.
QV_GUEST_FUNCTION(0x802A3824, func_802A3824) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    const uint32_t first = placement_list(rdram, block);
    const uint32_t end = placement_list_end(rdram, block);
    uint32_t driver = first;
    while (driver + VehiclePlacement::kSize <= end && qv::read_u8(rdram, driver + VehiclePlacement::kType) != 0) {
        driver += VehiclePlacement::kSize;
    }
    if (driver + VehiclePlacement::kSize > end) return;

    const int32_t x = coordinate(rdram, driver, VehiclePlacement::kX);
    const int32_t y = coordinate(rdram, driver, VehiclePlacement::kY);
    const int32_t z = coordinate(rdram, driver, VehiclePlacement::kZ);
    for (uint32_t entry = first; entry + VehiclePlacement::kSize <= end; entry += VehiclePlacement::kSize) {
        const uint8_t type = qv::read_u8(rdram, entry + VehiclePlacement::kType);
        if (type == 0 || coordinate(rdram, entry, VehiclePlacement::kX) != x ||
            coordinate(rdram, entry, VehiclePlacement::kY) != y ||
            coordinate(rdram, entry, VehiclePlacement::kZ) != z) {
            continue;
        }
        gStartVehicleType.set(rdram, keeps_placed_types(rdram) ? type : gSelectedVehicleType.get(rdram));
    }
}

// Level object B (t0 = block), when the level object flag is set.
QV_GUEST_FUNCTION(0x802A303C, func_802A303C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t record = LevelBlock::section(rdram, ctx->u32(reg::t0), LevelBlock::kLevelObjects);
    const uint8_t flag = qv::read_u8(rdram, record + LevelObjectRecord::kFlag);
    if (flag == 0) return;
    const auto value = [&](uint32_t i) { return coordinate(rdram, record, LevelObjectRecord::kValues + 2 * i); };
    ctx->set_u32(reg::s1, flag);
    ctx->set_s32(reg::t4, 32 * value(0));
    ctx->set_s32(reg::t5, 32 * value(1));
    ctx->set_s32(reg::t6, value(2));
    ctx->set_s32(reg::t7, 32 * value(3));
    load_model_section(rdram, ctx, kKeyObjectB);
    func_802B9C50(rdram, ctx);
    gTrackedObjectMode.set(rdram, 1);
}

// Level object C (t0 = block), when the level has an objective route.
QV_GUEST_FUNCTION(0x802A30DC, func_802A30DC) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    {
        qv::GuestStackFrame frame(rdram, ctx, 32);
        qv::call_guest(rdram, ctx, func_80268EE8, static_cast<uint32_t>(gCurrentLevel.get(rdram)));
    }
    if (qv::result_u32(ctx) == 0) return;
    gFocusPointMode.set(rdram, 1);
    ctx->set_u32(reg::t0, block);
    load_model_section(rdram, ctx, kKeyObjectC);
    func_802D2570(rdram, ctx);
}

// Level object A (t0 = block), when the level object flag is set, except in
// the level kind 0x80.
QV_GUEST_FUNCTION(0x802A3134, func_802A3134) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t record = LevelBlock::section(rdram, ctx->u32(reg::t0), LevelBlock::kLevelObjects);
    if (qv::read_u8(rdram, record + LevelObjectRecord::kFlag) == 0 || gLevelKind.get(rdram) == kLevelKindNoObjectA)
        return;
    load_model_section(rdram, ctx, kKeyObjectA);
    func_802B8480(rdram, ctx);
    gHasLevelObjectA.set(rdram, 1);
}

// The rider module's section (t0 = block): its words copied to the heap top
// and the rest of its matrix buffer filled with identity matrices.
QV_GUEST_FUNCTION(0x802A3198, func_802A3198) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    if (gByte_8039CA61.get(rdram) == 0) return;
    ctx->set_u32(reg::t3, gByte_8039CA7E.get(rdram));
    func_802A32CC(rdram, ctx);
    const uint32_t section = ctx->u32(reg::s2);
    const uint32_t buffer = gHeapTop.get(rdram);
    gWord_803BDAFC.set(rdram, section);
    gWord_803BDB04.set(rdram, ModelSection::section(rdram, section, ModelSection::kModel));
    gWord_803BDB08.set(rdram, ModelSection::section(rdram, section, ModelSection::kTables));
    gWord_803BDB00.set(rdram, buffer);

    const uint32_t source = ModelSection::section(rdram, section, ModelSection::kModelEnd);
    const uint32_t total = qv::read_u32(rdram, source);
    const uint32_t words = qv::read_u32(rdram, source + 4);
    qv::copy_guest_bytes(rdram, buffer, source + 8, words);
    FixedMatrix::fill_identity(rdram, buffer + words, buffer + total);
    gHeapTop.set(rdram, buffer + (total > words ? total : words));

    qv::GuestStackFrame frame(rdram, ctx, 64);
    qv::call_guest(rdram, ctx, func_80295AE0, ModelSection::section(rdram, section, ModelSection::kTables),
                   ModelSection::section(rdram, section, ModelSection::kTable28));
}

// The overlay module's model (t0 = block): section 152 with its vertices moved
// by the module's offsets.
QV_GUEST_FUNCTION(0x802A19F4, func_802A19F4) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    if (gByte_8039CAB7.get(rdram) == 0) return;
    const uint32_t section = load_model_section(rdram, ctx, kKeyOverlayModel);
    const uint32_t vertices = ModelSection::section(rdram, section, ModelSection::kModel);
    gWord_8039CAC0.set(rdram, vertices);
    const uint32_t end = ModelSection::section(rdram, section, ModelSection::kModelEnd);
    for (uint32_t vertex = vertices; vertex < end; vertex += kOverlayVertexSize) {
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t half = vertex + 2 * i;
            qv::write_u16(rdram, half,
                          static_cast<uint16_t>(qv::read_u16(rdram, half) + qv::read_u16(rdram, gHalf_8039CAB0.at(i))));
        }
    }
    gWord_8039CABC.set(rdram, ModelSection::section(rdram, section, ModelSection::kTables));
}
