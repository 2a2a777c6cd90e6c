// The camera's test ground: its code-segment constants seeded with
// placeholders (the game's own values are its data), the float sine and
// arcsine tables the real callees read, the callees not built yet faked with
// a call recorder, and a frame's matrix arguments.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace qv::test {

// Placeholder constants: eye factor rows, look factors, a quarter turn for
// every angle scale, 180 degrees to pi, the turn of 90 degrees and the
// 360-degree wraps, the lock band [134, 136], a limit of 10000 look units on
// the eye distance, and the settle bound 0.01.
namespace camera_constants {
inline constexpr float kEyeFailed[3] = {0.11f, 0.12f, 0.13f};
inline constexpr float kEyeWindow[3] = {0.21f, 0.22f, 0.23f};
inline constexpr float kEyeTitle[3] = {0.31f, 0.32f, 0.33f};
inline constexpr float kEyePlay[3] = {0.41f, 0.42f, 0.43f};
inline constexpr float kEyeYType9 = 0.6f;
inline constexpr float kEyeY = 0.7f;
inline constexpr double kQuarterTurn = 1.5707963267948966;
inline constexpr double kLagDecay[3] = {0.5, 0.6, 0.7};
inline constexpr double kCloseInFloor = 0.5;
inline constexpr double kCloseInStep = 0.125;
inline constexpr float kDistanceLimit = 10000.0f;
inline constexpr float kDistanceTarget = 8000.0f;
inline constexpr float type_factor(uint32_t type) { return 2.0f + static_cast<float>(type) / 8.0f; }
}  // namespace camera_constants

inline void seed_camera_constants(uint8_t* rdram) {
    using namespace camera_constants;
    for (uint32_t i = 0; i < 3; ++i) {
        write_f32(rdram, 0x803087F0 + 4 * i, kEyeFailed[i]);
        write_f32(rdram, 0x803087FC + 4 * i, kEyeWindow[i]);
        write_f32(rdram, 0x80308808 + 4 * i, kEyeTitle[i]);
        write_f32(rdram, 0x80308814 + 4 * i, kEyePlay[i]);
        write_f32(rdram, 0x80308828 + 4 * i, 0.8f);
    }
    write_f32(rdram, 0x80308820, kEyeYType9);
    write_f32(rdram, 0x80308824, kEyeY);
    // Lead wrap at 4096 and the lead's angle scale.
    write_f64(rdram, 0x80308880, 4096.0);
    write_f64(rdram, 0x80308888, 4096.0);
    write_f64(rdram, 0x80308890, 4096.0);
    write_f64(rdram, 0x80308898, kQuarterTurn);
    write_f64(rdram, 0x803088A0, kQuarterTurn);
    // Orbit sine and cosine scales.
    for (uint32_t address : {0x803088A8u, 0x803088B0u, 0x80308938u, 0x80308940u, 0x80308948u, 0x80308950u,
                             0x80308958u, 0x80308960u, 0x80308968u, 0x80308970u, 0x80308980u, 0x80308988u}) {
        write_f64(rdram, address, kQuarterTurn);
    }
    write_f64(rdram, 0x80308978, 44.0);  // raised yaw band from here up to 136
    // Level 16's zoom box: 100 < x < 200, 300 < z < 400; its eye factor.
    write_f32(rdram, 0x80308990, 100.0f);
    write_f32(rdram, 0x80308994, 200.0f);
    write_f32(rdram, 0x80308998, 300.0f);
    write_f32(rdram, 0x8030899C, 400.0f);
    write_f32(rdram, 0x803089A0, 0.9f);
    write_f64(rdram, 0x803089A8, 44.0);  // the probe runs below this yaw or above 136
    write_f64(rdram, 0x803089B0, 44.0);
    for (uint32_t i = 0; i < 3; ++i) write_f64(rdram, 0x803089B8 + 8 * i, kLagDecay[i]);
    for (uint32_t i = 0; i < 3; ++i) {
        write_f64(rdram, 0x803089D0 + 16 * i, 0.01);
        write_f64(rdram, 0x803089D8 + 16 * i, -0.01);
    }
    write_f64(rdram, 0x80308A00, kCloseInFloor);
    write_f64(rdram, 0x80308A08, kCloseInStep);
    // Heading and pitch ratios to the arcsine's 0.16 scale.
    for (uint32_t i = 0; i < 6; ++i) write_f64(rdram, 0x80308A10 + 8 * i, 65536.0);
    // The second pitch term: 16 x height / 1, capped at 65535 once height x 1 / 1 passes 4096.
    for (uint32_t base : {0x80308A40u, 0x80308A70u}) {
        write_f64(rdram, base, 4096.0);
        write_f64(rdram, base + 8, 1.0);
        write_f64(rdram, base + 16, 1.0);
        write_f64(rdram, base + 24, 65535.0);
        write_f64(rdram, base + 32, 16.0);
        write_f64(rdram, base + 40, 1.0);
    }
    // Distance factors of types 1..18 (the table's F slots), the limit and target.
    const uint32_t factor_slot[][2] = {{1, 0x80308AEC}, {2, 0x80308AF0},  {3, 0x80308AF4},  {6, 0x80308AF8},
                                       {7, 0x80308AFC}, {8, 0x80308B00},  {9, 0x80308B04},  {11, 0x80308B08},
                                       {13, 0x80308B0C}, {14, 0x80308B10}, {15, 0x80308B14}, {16, 0x80308B18}};
    for (const auto& slot : factor_slot) write_f32(rdram, slot[1], type_factor(slot[0]));
    write_f32(rdram, 0x80308B1C, kDistanceLimit);
    write_f32(rdram, 0x80308B20, kDistanceTarget);
    // The circle offset: degrees over 180 times pi; z negated for yaws in [90, 270).
    write_f64(rdram, 0x80308B28, 180.0);
    write_f64(rdram, 0x80308B30, 3.141592653589793);
    write_f64(rdram, 0x80308B38, 90.0);
    write_f64(rdram, 0x80308B40, 270.0);
    // Turning: 90 degrees a press, wraps at 360, the lock band and its far side.
    write_f64(rdram, 0x80308B48, 90.0);
    for (uint32_t address : {0x80308B50u, 0x80308B58u, 0x80308B60u, 0x80308B68u}) write_f64(rdram, address, 360.0);
    write_f64(rdram, 0x80308B70, 90.0);
    write_f64(rdram, 0x80308B78, 360.0);
    write_f64(rdram, 0x80308B80, 360.0);
    write_f64(rdram, 0x80308B88, 134.0);
    write_f64(rdram, 0x80308B90, 180.0);
}

class CameraTest : public GuestTest {
protected:
    static constexpr uint32_t kReflectMatrix = 0x80400000;
    static constexpr uint32_t kLookAtRecord = 0x80400040;
    static constexpr uint32_t kViewMatrix = 0x80400080;
    static constexpr uint32_t kExpected = 0x80410000;  // matrices built by the test
    static constexpr int32_t kPresetLookHeight = 500;
    static constexpr uint32_t kSoundBank = 0x80480000;

    CameraTest() {
        seed_trig_constants(rdram());
        code_segment::seed_arcsin_tables(rdram());
        seed_camera_constants(rdram());
        gSfxBank.set(rdram(), kSoundBank);
        gModeFrames.set(rdram(), 10);
        calls.on("func_802A56C4").returns(static_cast<uint32_t>(kPresetLookHeight));
        calls.on({{"func_802A45D4", 1}, {"func_802CE4F0", 3}, {"func_802CE5BC", 6}, {"func_80260650", 3}});
    }

    void run_camera() {
        ctx()->set_u32(reg::a0, kReflectMatrix);
        ctx()->set_u32(reg::a1, kLookAtRecord);
        ctx()->set_u32(reg::a2, kViewMatrix);
        func_802507C8(rdram(), ctx());
    }

    void set_state(uint32_t hi, uint32_t lo) { gGameState.set(rdram(), {hi, lo}); }
    void set_xyz(const GuestVar<int32_t>& var, int32_t x, int32_t y, int32_t z) {
        write_s32(rdram(), var.at(0), x);
        write_s32(rdram(), var.at(1), y);
        write_s32(rdram(), var.at(2), z);
    }
    void set_xyz(const GuestVar<float>& var, float x, float y, float z) {
        write_f32(rdram(), var.at(0), x);
        write_f32(rdram(), var.at(1), y);
        write_f32(rdram(), var.at(2), z);
    }
    std::vector<int32_t> s32s(const GuestVar<int32_t>& var) {
        return {read_s32(rdram(), var.at(0)), read_s32(rdram(), var.at(1)), read_s32(rdram(), var.at(2))};
    }
    std::vector<float> f32s(const GuestVar<float>& var) {
        return {read_f32(rdram(), var.at(0)), read_f32(rdram(), var.at(1)), read_f32(rdram(), var.at(2))};
    }
    // The look goal in world units (x 32).
    std::vector<float> look_goal_world() {
        std::vector<float> look = f32s(gCameraLookGoal);
        for (float& v : look) v *= 32.0f;
        return look;
    }
    // An eye goal in fixed eye units from world units.
    static std::vector<int32_t> fixed(int32_t x, int32_t y, int32_t z) {
        return {static_cast<int32_t>(static_cast<uint32_t>(x) << 11), static_cast<int32_t>(static_cast<uint32_t>(y) << 11),
                static_cast<int32_t>(static_cast<uint32_t>(z) << 11)};
    }
    // The game's own cosine and sine of a float, as the camera calls them.
    float game_cos(float x) {
        call_guest(rdram(), ctx(), func_80257514, x);
        return result_f32(ctx());
    }
    float game_sin(float x) {
        call_guest(rdram(), ctx(), func_802574F0, x);
        return result_f32(ctx());
    }
    void press(uint32_t flag_offset, bool now, bool before) {
        write_u8(rdram(), InputState::field(InputState::kButtonFlags + flag_offset), now ? 1 : 0);
        const uint32_t previous = flag_offset == 9 ? 0 : 3;  // C-left, C-right among the C flags
        write_u8(rdram(), InputState::field(InputState::kCFlagsPrev + previous), before ? 1 : 0);
    }
    static constexpr uint32_t kCLeft = 9;
    static constexpr uint32_t kCRight = 12;

    CallRecorder calls;
};

}  // namespace qv::test
