// The sounds every drivable vehicle shares: the engine loop started when the
// driver boards, its pitch following an engine level, a second sound held
// while a shoulder trigger is, and the stop when the driver leaves.
//
// The sound player clears a handle word itself when it releases the instance
// the word holds; these routines read the handles to tell whether a sound
// runs. Each keeps every general register: it saves r1..r31 as doublewords in
// a 248-byte frame and loads them back before it returns.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/sound_effects.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// Pitch ratio added per unit of engine level: type 1, and every other type.
constexpr qv::GuestVar<float> gFloat_8030D940{0x8030D940};
constexpr qv::GuestVar<float> gFloat_8030D944{0x8030D944};

constexpr uint32_t kPitchEvent = 16;
constexpr uint8_t kPitchScaleType = 1;
constexpr float kBasePitch = 0.5f;

// r1..r31 as 64-bit words, r1 at the frame's bottom.
class SavedRegisters {
public:
    SavedRegisters(uint8_t* rdram, GuestCpuContext* ctx) : frame_(rdram, ctx, kSize) {
        for (int r = 1; r < 32; ++r) frame_.save_register(r, slot(r));
    }
    ~SavedRegisters() {
        for (int r = 1; r < 32; ++r) frame_.restore_register(r, slot(r));
    }
    SavedRegisters(const SavedRegisters&) = delete;
    SavedRegisters& operator=(const SavedRegisters&) = delete;

private:
    static constexpr uint32_t kSize = 248;  // one doubleword for each of r1..r31
    static constexpr uint32_t slot(int r) { return 8 * static_cast<uint32_t>(r - 1); }
    qv::GuestStackFrame frame_;
};

}  // namespace

// Engine start: a1 = sound id. Starts the engine loop into gEngineSoundHandle
// and sends its first pitch, always exactly 0.5.
QV_GUEST_FUNCTION(0x802C4310, func_802C4310) {
    SavedRegisters saved(rdram, ctx);
    const uint32_t id = ctx->u32(qv::reg::a1);
    gEngineSoundLevel.set(rdram, -1);
    qv::write_u16(rdram, gHeldSoundButtons.address, 0);  // the latch and the byte beside it
    start_sound(rdram, ctx, id, gEngineSoundHandle.address);
    ctx->set_u32(qv::reg::s5, 0);
    qv::call_guest(rdram, ctx, func_802C4584);
}

// Engine pitch: s5 = engine level (s32). Sends the pitch when the level's
// magnitude changed or gEnginePitchForce asks for it.
QV_GUEST_FUNCTION(0x802C4584, func_802C4584) {
    SavedRegisters saved(rdram, ctx);
    const int32_t previous = gEngineSoundLevel.get(rdram);
    const uint32_t force = gEnginePitchForce.get(rdram);
    const int32_t level = static_cast<int32_t>(ctx->u32(qv::reg::s5));
    // The magnitude of -2^31 wraps to itself.
    const int32_t magnitude = level < 0 ? qv::neg32(level) : level;
    gEngineSoundLevel.set(rdram, static_cast<int16_t>(magnitude));
    if (force != 0) {
        gEnginePitchForce.set(rdram, 0);
    } else if (previous == magnitude) {
        return;
    }
    const float scale = gVehicleType.get(rdram) == kPitchScaleType ? gFloat_8030D944.get(rdram)
                                                                    : gFloat_8030D940.get(rdram);
    const float product = static_cast<float>(magnitude) * scale;
    const float ratio = product + kBasePitch;
    qv::call_guest(rdram, ctx, func_80260AB8, gEngineSoundHandle.get(rdram), kPitchEvent, std::bit_cast<uint32_t>(ratio));
}

// Held-trigger sound: a1 = sound id. On a change of the L-or-R state, starts
// the sound into gHeldSoundHandle (press) or stops and forgets it (release).
QV_GUEST_FUNCTION(0x802C4724, func_802C4724) {
    SavedRegisters saved(rdram, ctx);
    const uint32_t id = ctx->u32(qv::reg::a1);
    const uint8_t state = qv::read_u8(rdram, InputState::field(DrivingInput::kL)) |
                          qv::read_u8(rdram, InputState::field(DrivingInput::kR));
    const uint32_t handle = gHeldSoundHandle.get(rdram);
    if (state == gHeldSoundButtons.get(rdram)) return;
    gHeldSoundButtons.set(rdram, state);
    if (state == 1) {
        if (handle == 0) start_sound(rdram, ctx, id, gHeldSoundHandle.address);
    } else if (state == 0 && handle != 0) {
        qv::call_guest(rdram, ctx, func_802608C8, handle);
        gHeldSoundHandle.set(rdram, 0);
    }
}

// Vehicle sounds stop: stops the engine and held-trigger sounds that run. The
// handles are left for the sound player to clear on release.
QV_GUEST_FUNCTION(0x802C444C, func_802C444C) {
    SavedRegisters saved(rdram, ctx);
    if (const uint32_t engine = gEngineSoundHandle.get(rdram); engine != 0) {
        qv::call_guest(rdram, ctx, func_802608C8, engine);
    }
    if (const uint32_t held = gHeldSoundHandle.get(rdram); held != 0) qv::call_guest(rdram, ctx, func_802608C8, held);
}
