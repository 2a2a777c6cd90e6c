// The vehicle-selection screen's set-up and its selection: the vehicle types
// the level and the save slot offer, one loaded and animated model each on a
// horizontal row, the entry selected first, and the move of the selection
// (start type, sound cue, camera target).
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// A slot mask may carry type 12, which has no model section: it is never offered.
constexpr uint32_t kVehicleTypeWithoutModel = 12;
constexpr uint32_t kVehicleMatrixBytes = 64;

// Per vehicle type t (game data of the front-end segment).
constexpr uint32_t kVehicleIdleMode18 = 0x8020804C;   // byte + t
constexpr uint32_t kVehicleIdleFlag = 0x80208060;     // 8 bytes per type: byte +0, f32 rate at +4
constexpr uint32_t kVehicleIdleChannel = 0x802080F8;  // byte + t
constexpr uint32_t kVehicleIdleMode20 = 0x8020810C;   // byte + t
constexpr uint32_t kVehicleCameraDistance = 0x80208120;  // f32 + 4t
constexpr uint32_t kVehicleModelY = 0x8020816C;          // s16 + 2t
constexpr uint32_t kVehicleCue = 0x80208194;             // byte + t
constexpr uint32_t kVehicleModelScale = 0x802FDAC0;      // f32 + 4t (code-segment data)
constexpr uint32_t kVehicleSpacing = 0x8020E4A8;         // f64
// The debug texts of an unexpected state, and of the entries chosen.
constexpr uint32_t kVehicleStateFormat = 0x8020E450, kVehicleStateCondition = 0x8020E47C;
constexpr uint32_t kVehicleStateFile = 0x8020E484, kVehicleStateLine = 139;
constexpr uint32_t kVehicleChoiceFormat = 0x8020E494;

constexpr uint32_t kVehicleSetUpFrame = 0x28;  // outgoing argument words up to sp + 0x18
constexpr int32_t kVehicleNotListed = -1;

bool vehicle_offered(const uint8_t* rdram, uint32_t type, uint32_t level_mask) {
    if (type == kVehicleTypeWithoutModel) return false;
    const uint32_t slot = gPlaySlot.get(rdram);
    const uint32_t bit = 1u << type;
    if ((qv::read_u32(rdram, SaveSlotRecord::at(slot) + SaveSlotRecord::kVehiclesBoarded) & bit) == 0) return false;
    if ((level_mask & bit) == 0) return false;
    if (gSaveSlot.get(rdram) == slot) return true;
    const uint32_t score = LevelTimes::at(slot) + 2u * qv::read_u8(rdram, gTimeSlotTable.at(type));
    return qv::read_u16(rdram, score) != 0;
}

class VehicleSelectionSetUp {
public:
    VehicleSelectionSetUp(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kVehicleSetUpFrame) {}

    uint32_t run() {
        gVehicleSelCursor.set(rdram_, 0);
        gVehicleSelCount.set(rdram_, 0);
        gVehicleSelSavedType.set(rdram_, gSelectedVehicleType.get(rdram_));
        const uint32_t level = LevelInfoRecord::at(gCurrentLevel.get(rdram_));
        qv::call_guest(rdram_, ctx_, func_8029DEA0);
        const uint32_t level_mask = qv::read_u32(rdram_, level + LevelInfoRecord::kVehicleMask);
        for (uint32_t t = 0; t < kVehicleTypeCount; ++t) {
            entry_of_type_[t] = kVehicleNotListed;
            if (vehicle_offered(rdram_, t, level_mask)) list(t);
        }
        qv::call_guest(rdram_, ctx_, guRotate, gVehicleSelTilt.address, 20.0f, 1.0f, 0.0f, 0.0f);
        choose();
        gVehicleSelCamX.set(rdram_, gVehicleSelCamXTarget.get(rdram_));
        gVehicleSelCamDist.set(rdram_, static_cast<float>(double{gVehicleSelCamDistTarget.get(rdram_)} * 4.0));
        qv::write_u32(rdram_, gVehicleSelLeftHold.address, 0);  // both move accumulators
        return gVehicleSelCount.get(rdram_) > 1 ? 1 : 0;
    }

private:
    void list(uint32_t t) {
        const auto n = static_cast<uint32_t>(gVehicleSelCount.get(rdram_));
        const uint32_t model_word = gVehicleSelModels.at(n);
        const uint32_t buffers = gVehicleSelVertexBuffers.at(2 * n);
        const uint32_t channels = gVehicleSelChannels.address + n * AnimChannel::kBlockSize;
        qv::call_guest(rdram_, ctx_, func_80202100, t, model_word, buffers, gVehicleSelLists.at(4 * n));

        const float x = static_cast<float>(running_x_);
        qv::write_f32(rdram_, gVehicleSelPosX.at(t), x);
        running_x_ = qv::trunc_w(double(running_x_) + qv::read_f64(rdram_, kVehicleSpacing));
        const auto y = static_cast<float>(qv::read_s16(rdram_, kVehicleModelY + 2 * t));
        qv::call_guest(rdram_, ctx_, guTranslate, gVehicleSelTranslate.address + n * kVehicleMatrixBytes, x, y, 0.0f);
        const float scale = qv::read_f32(rdram_, kVehicleModelScale + 4 * t);
        qv::call_guest(rdram_, ctx_, guScale, gVehicleSelScale.address + n * kVehicleMatrixBytes, scale, scale, scale);

        qv::call_guest(rdram_, ctx_, func_80202270, qv::read_u32(rdram_, model_word), buffers, channels);
        qv::call_guest(rdram_, ctx_, func_802022EC, channels, uint32_t{qv::read_u8(rdram_, kVehicleIdleChannel + t)},
                       uint32_t{qv::read_u8(rdram_, kVehicleIdleMode18 + t)},
                       uint32_t{qv::read_u8(rdram_, kVehicleIdleFlag + 8 * t)},
                       qv::read_f32(rdram_, kVehicleIdleFlag + 8 * t + 4),
                       uint32_t{qv::read_u8(rdram_, kVehicleIdleMode20 + t)}, 0u);
        qv::call_guest(rdram_, ctx_, func_80202380, t);

        qv::write_u8(rdram_, gVehicleSelTypes.at(n), static_cast<uint8_t>(t));
        entry_of_type_[t] = static_cast<int32_t>(n);
        gVehicleSelCount.set(rdram_, static_cast<int16_t>(n + 1));
    }

    // The entry of a vehicle type; types outside the table are not listed.
    int32_t entry_of(uint32_t type) const { return type < kVehicleTypeCount ? entry_of_type_[type] : kVehicleNotListed; }

    void choose() {
        const int32_t middle = (gVehicleSelCount.get(rdram_) - 1) / 2;
        const GameState left = gGameState.get(rdram_);
        int32_t preferred = kVehicleNotListed;
        if (left == state_lo(0x4) || left == state_lo(0x100) || left == state_lo(0x8000000)) {
            preferred = entry_of(gSelectedVehicleType.get(rdram_));
        } else if (left == state_lo(0x80)) {
            const uint32_t record = SaveSlotRecord::at(gSaveSlot.get(rdram_));
            const auto level = static_cast<uint32_t>(gCurrentLevel.get(rdram_));
            preferred = entry_of(qv::read_u8(rdram_, record + SaveSlotRecord::kRecordVehicle + level));
        } else if (left != state_lo(0x4000)) {
            debug_check(rdram_, ctx_, kVehicleStateFormat, kVehicleStateCondition, kVehicleStateFile,
                        kVehicleStateLine);
        }
        qv::call_guest(rdram_, ctx_, func_8029A7E4, kVehicleChoiceFormat, static_cast<uint32_t>(middle),
                       static_cast<uint32_t>(preferred));
        qv::call_guest(rdram_, ctx_, func_801E74E8,
                       static_cast<uint32_t>(preferred == kVehicleNotListed ? middle : preferred));
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    int32_t entry_of_type_[kVehicleTypeCount] = {};
    int32_t running_x_ = 0;
};

}  // namespace

// Vehicle-selection set-up: v0 = 1 when more than one entry was listed.
QV_GUEST_FUNCTION(0x801E7000, func_801E7000) { qv::return_u32(ctx, VehicleSelectionSetUp(rdram, ctx).run()); }

// Selects entry a0 (its low byte): the level's start type, its cue and the camera's targets.
QV_GUEST_FUNCTION(0x801E74E8, func_801E74E8) {
    const uint32_t entry = ctx->u32(qv::reg::a0) & 0xFF;
    gVehicleSelCursor.set(rdram, static_cast<int16_t>(entry));
    const uint8_t type = qv::read_u8(rdram, gVehicleSelTypes.at(entry));
    gSelectedVehicleType.set(rdram, type);
    qv::call_guest(rdram, ctx, func_80260A10);
    start_sound(rdram, ctx, qv::read_u8(rdram, kVehicleCue + type));
    gVehicleSelCamXTarget.set(rdram, qv::read_f32(rdram, gVehicleSelPosX.at(type)));
    gVehicleSelCamDistTarget.set(rdram, qv::read_f32(rdram, kVehicleCameraDistance + 4u * type));
}
