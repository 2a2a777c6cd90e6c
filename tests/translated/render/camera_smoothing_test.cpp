#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated/render/camera_fixture.h"

namespace qv {
namespace {

using qv::test::CameraTest;
using namespace qv::test::camera_constants;

constexpr uint32_t kProbeHit = 0x803A7424;

// A fixed eye and a look point that follows the player: a cut puts both on
// their goals, so the matrices can be built from known points. The state
// (0x4000, 0) has no row of its own and no zoom-out.
class CameraSmoothingTest : public CameraTest {
protected:
    CameraSmoothingTest() {
        set_state(0x4000, 0);
        set_xyz(gPlayerPos, 3200, 1600, 6400);
        gCameraFixedMode.set(rdram(), 1);
        gModeFrames.set(rdram(), 0);  // cut
    }
    void eye_at(int32_t x, int32_t y, int32_t z) {
        set_xyz(gCameraFixedEye, static_cast<int32_t>(static_cast<uint32_t>(x) << 11),
                static_cast<int32_t>(static_cast<uint32_t>(y) << 11), static_cast<int32_t>(static_cast<uint32_t>(z) << 11));
    }
    // The look goal of the follow rules: the player, raised by the preset's look height, in look units.
    std::vector<float> look() {
        return {3200.0f / 32.0f, (1600.0f + kPresetLookHeight) / 32.0f, 6400.0f / 32.0f};
    }
    std::vector<uint32_t> words(uint32_t address, uint32_t count) { return guest_words(address, count); }
    // The matrices look-at builds for these points, at kExpected.
    void expected_reflect(float ex, float ey, float ez, const std::vector<float>& at) {
        call_guest(rdram(), ctx(), guLookAtReflect, kExpected, kExpected + 0x40, ex, ey, ez, at[0], at[1], at[2], 0.0f,
                   1.0f, 0.0f);
    }
    void expected_view(float ex, float ey, float ez, const std::vector<float>& at) {
        call_guest(rdram(), ctx(), guLookAt, kExpected + 0x80, ex, ey, ez, at[0], at[1], at[2], 0.0f, 1.0f, 0.0f);
    }
    void expect_matrices() {
        EXPECT_EQ(words(kReflectMatrix, 16), words(kExpected, 16));
        EXPECT_EQ(words(kLookAtRecord, 8), words(kExpected + 0x40, 8));
        EXPECT_EQ(words(kViewMatrix, 16), words(kExpected + 0x80, 16));
    }
};

// One whole run: the reflection matrix and its LookAt record from the eye
// and the look point, the plain view from the eye pulled in by the distance
// factor of type 0 (3.5, the distance being under the limit).
TEST_F(CameraSmoothingTest, OneRunBuildsBothMatricesFromTheEyeAndTheLook) {
    eye_at(3200 + 960, 1600 + 3200, 6400 + 1600);
    run_camera();
    const std::vector<float> at = look();
    EXPECT_EQ(f32s(gCameraLook), at);
    const float eye[3] = {4160.0f / 32.0f, 4800.0f / 32.0f, 8000.0f / 32.0f};
    expected_reflect(eye[0], eye[1], eye[2], at);
    float final_eye[3];
    for (int i = 0; i < 3; ++i) final_eye[i] = at[i] + (eye[i] - at[i]) * 3.5f;
    expected_view(final_eye[0], final_eye[1], final_eye[2], at);
    expect_matrices();
}

// With the eye straight above the look point both matrices are built from an
// eye moved by 2.0 in x and z.
TEST_F(CameraSmoothingTest, AnEyeStraightAboveTheLookPointMovesAsideForBothMatrices) {
    eye_at(3200, 1600 + 3200, 6400);
    run_camera();
    const std::vector<float> at = look();
    const float eye_y = 4800.0f / 32.0f;
    expected_reflect(at[0] + 2.0f, eye_y, at[2] + 2.0f, at);
    expected_view(at[0] + 2.0f, at[1] + (eye_y - at[1]) * 3.5f, at[2] + 2.0f, at);
    expect_matrices();
}

// The shake: offsets from the frame time while frames are left, and the
// amplitude decaying by a sixth plus one each frame. An amplitude of 0 is
// raised to 1 and shakes nothing.
TEST_F(CameraSmoothingTest, TheShakeAndItsDecay) {
    calls.on("__ull_rem", 4).real();
    calls.on("__ull_div", 4).real();
    set_state(0x4000, 0x2);  // a shaking state
    gCameraCollideEnabled.set(rdram(), 0);
    gFrameTime.set(rdram(), 12345);
    gCameraShakeFrames.set(rdram(), 10);
    gCameraShakeAmplitude.set(rdram(), 600);
    eye_at(3200 + 960, 1600 + 3200, 6400 + 1600);
    run_camera();
    EXPECT_TRUE(qv::test::same_calls(calls.lines(), {"func_802A56C4()", "__ull_rem(0, 0x3039, 0, 0x258)",
                                                     "__ull_div(0, 0x3039, 0, 0x64)", "__ull_rem(0, 0x7B, 0, 0x258)",
                                                     "__ull_div(0, 0x3039, 0, 0x2710)", "__ull_rem(0, 1, 0, 0x258)"}));
    // 12345 mod 600 - 300, 123 mod 600 - 300, 1 mod 600 - 300.
    const int32_t shake[3] = {45, -177, -299};
    std::vector<float> shaken = look();
    for (int i = 0; i < 3; ++i) shaken[i] = (static_cast<float>(shake[i]) + shaken[i] * 32.0f) / 32.0f;
    expected_reflect(4160.0f / 32.0f, 4800.0f / 32.0f, 8000.0f / 32.0f, shaken);
    EXPECT_EQ(words(kReflectMatrix, 16), words(kExpected, 16));
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 501);
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 9);
    run_camera();
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 419);
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 8);

    calls.clear();
    gCameraShakeAmplitude.set(rdram(), 0);
    run_camera();
    expected_reflect(4160.0f / 32.0f, 4800.0f / 32.0f, 8000.0f / 32.0f, look());
    EXPECT_EQ(words(kReflectMatrix, 16), words(kExpected, 16));
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 2);  // 1 - 1 / 6 + 1

    gCameraShakeFrames.set(rdram(), 0);
    gCameraShakeAmplitude.set(rdram(), 600);
    run_camera();
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 600) << "no frames left: no decay";
}

// The collision height: the probe looks 1600 higher until something blocks
// it; blocked, the height rises by its step up to the maximum, free it sinks
// to the minimum.
TEST_F(CameraSmoothingTest, TheProbeRaisesAndLowersTheEyeHeightBetweenItsBounds) {
    gCameraCollideEnabled.set(rdram(), 1);
    gCameraProbeHeight.set(rdram(), 400);
    gCameraHeightStep.set(rdram(), 100);
    gCameraHeightMin.set(rdram(), 3000);
    gCameraHeightMax.set(rdram(), 5000);
    gModeFrames.set(rdram(), 10);
    eye_at(1000, 2000, 3000);
    set_xyz(gCameraEye, 1000 << 11, 2000 << 11, 3000 << 11);
    set_xyz(gCameraEyeGoal, 1000 << 11, 2000 << 11, 3000 << 11);
    bool hit = false;
    calls.on("func_802CE5BC", 6).effect([&](uint8_t* r, GuestCpuContext*) { qv::write_u8(r, kProbeHit, hit ? 1 : 0); });
    struct Case {
        float yaw;
        uint8_t blocked;
        bool hit;
        int32_t height, height_after;
        uint8_t blocked_after;
        int32_t probe_height;  // 0: no probe
    };
    const Case cases[] = {
        {0.0f, 0, false, 4000, 3900, 0, 2000}, {0.0f, 0, false, 3050, 3000, 0, 2000},
        {0.0f, 0, true, 4000, 4000, 1, 2000},  {0.0f, 1, true, 4000, 4100, 1, 400},
        {0.0f, 1, true, 4950, 5000, 1, 400},   {0.0f, 1, false, 4000, 4000, 0, 400},
        {140.0f, 1, true, 4000, 4100, 1, 400}, {90.0f, 1, true, 4000, 3900, 1, 0},
        {90.0f, 0, false, 3000, 3000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.yaw) + " blocked " + std::to_string(c.blocked) + (c.hit ? " hit" : ""));
        calls.clear();
        hit = c.hit;
        gCameraYaw.set(rdram(), c.yaw);
        gCameraBlocked.set(rdram(), c.blocked);
        gCameraHeight.set(rdram(), c.height);
        run_camera();
        EXPECT_EQ(gCameraHeight.get(rdram()), c.height_after);
        EXPECT_EQ(gCameraBlocked.get(rdram()), c.blocked_after);
        const std::vector<int32_t> at = {read_s32(rdram(), gCameraEye.at(0)) >> 11,
                                         read_s32(rdram(), gCameraEye.at(1)) >> 11,
                                         read_s32(rdram(), gCameraEye.at(2)) >> 11};
        std::vector<std::string> golden = {"func_802A56C4()"};
        if (c.probe_height != 0) {
            golden.push_back(qv::test::call_line("func_802CE4F0", {static_cast<uint32_t>(at[0]),
                                                                   static_cast<uint32_t>(at[1]),
                                                                   static_cast<uint32_t>(at[2])}));
            golden.push_back(qv::test::call_line(
                "func_802CE5BC", {static_cast<uint32_t>(at[0]), static_cast<uint32_t>(at[1]),
                                  static_cast<uint32_t>(at[2]), static_cast<uint32_t>(c.probe_height), 190, 0}));
        }
        EXPECT_TRUE(qv::test::same_calls(calls.lines(), golden));
    }
    gCameraCollideEnabled.set(rdram(), 0);
    gCameraHeight.set(rdram(), 4500);
    run_camera();
    EXPECT_EQ(gCameraHeight.get(rdram()), 3000) << "without collision the height is the minimum";
}

// Close-in runs once the mode has passed its start frame, and its factor
// stops shrinking at the floor.
TEST_F(CameraSmoothingTest, CloseInStartsAfterItsFrameAndStopsAtTheFloor) {
    set_state(0x4000, 0x2);
    gByte_802E8BF0.set(rdram(), 1);
    gCameraCloseInStart.set(rdram(), 20);
    eye_at(3200 + 960, 1600 + 3200, 6400 + 1600);
    struct Case {
        uint32_t mode_frames;
        float factor, factor_after;
    };
    for (const Case& c : {Case{20, 1.0f, 1.0f}, Case{21, 1.0f, 0.875f}, Case{21, 0.55f, 0.425f}, Case{40, 0.5f, 0.5f},
                          Case{40, 0.425f, 0.425f}}) {
        SCOPED_TRACE(std::to_string(c.mode_frames) + " from " + std::to_string(c.factor));
        gModeFrames.set(rdram(), c.mode_frames);
        gCameraCut.set(rdram(), 1);
        gCameraCloseIn.set(rdram(), c.factor);
        run_camera();
        EXPECT_EQ(gCameraCloseIn.get(rdram()), c.factor_after);
    }
    // The factor held at 0.425 pulls the reflection eye toward the look point.
    gCameraCut.set(rdram(), 1);
    run_camera();
    const std::vector<float> at = look();
    const float eye[3] = {4160.0f / 32.0f, 4800.0f / 32.0f, 8000.0f / 32.0f};
    float closer[3];
    for (int i = 0; i < 3; ++i) closer[i] = (eye[i] - at[i]) * 0.425f + at[i];
    expected_reflect(closer[0], closer[1], closer[2], at);
    EXPECT_EQ(words(kReflectMatrix, 16), words(kExpected, 16));
}

// The four heading quadrants, each from the arcsine of its own side over the
// flat distance; eye on the look point gives the defined heading 0 and the
// pitch of the lookup's value for the conversion's indefinite integer.
TEST_F(CameraSmoothingTest, TheHeadingQuadrantsAndAnEyeOnTheLookPoint) {
    auto lookup = [&](double ratio) {
        call_guest(rdram(), ctx(), func_802AD7D4, qv::trunc_w(ratio));
        return result_s32(ctx());
    };
    struct Case {
        int32_t dx, dz;  // eye minus look, look units
        int32_t side;    // the side the quadrant measures
        int32_t base;
    };
    for (const Case& c : {Case{3, 4, 3, 0}, Case{3, -4, 4, 0x400}, Case{-3, -4, 3, 0x800}, Case{-3, 4, 4, 0xC00}}) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dz));
        eye_at(3200 + 32 * c.dx, 1600 + kPresetLookHeight + 32, 6400 + 32 * c.dz);
        run_camera();
        EXPECT_EQ(gCameraHeading.get(rdram()),
                  static_cast<int16_t>((lookup(static_cast<double>(c.side) * 65536.0 / 5.0) >> 4) + c.base));
    }

    eye_at(3200, 1600 + kPresetLookHeight, 6400);
    run_camera();
    EXPECT_EQ(gCameraHeading.get(rdram()), 0);
    const int32_t indefinite = lookup(std::nan(""));
    EXPECT_EQ(indefinite, qv::test::code_segment::arcsin_top_entry(0));
    EXPECT_EQ(gCameraPitch.get(rdram()), static_cast<int16_t>(indefinite >> 3));
}

TEST_F(CameraSmoothingTest, TheDistanceFactorByVehicleType) {
    struct Case {
        uint8_t type;
        float distance;
        float factor;
    };
    const Case cases[] = {
        {0, 100.0f, 3.5f},
        {4, 100.0f, 5.0f},
        {10, 100.0f, 5.0f},
        {1, 100.0f, type_factor(1)},
        {17, 100.0f, type_factor(11)},
        {16, 100.0f, type_factor(16)},
        {12, 100.0f, 1.0f},
        {19, 100.0f, 1.0f},
        // Past the limit the factor is cut so that factor x distance is the target.
        {0, 4000.0f, 3.5f - (3.5f * 4000.0f - kDistanceTarget) / 4000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.distance));
        gVehicleType.set(rdram(), c.type);
        call_guest(rdram(), ctx(), func_80254E54, 10.0f, 20.0f + c.distance, 30.0f, 10.0f, 20.0f, 30.0f);
        EXPECT_EQ(result_f32(ctx()), c.factor);
    }
}

}  // namespace
}  // namespace qv
