// The shared vehicle sounds against a faithful fake of the sound player: what
// reaches the player and when, the handle words and the latch, and every
// general register kept whatever the player's routines do to them.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::FakeSoundPlayer;

constexpr uint32_t kFirst = FakeSoundPlayer::kPool;
constexpr uint32_t kSecond = FakeSoundPlayer::kPool + FakeSoundPlayer::kInstanceSize;
constexpr float kScaleOthers = 0.25f;   // the f32 at 0x8030D940
constexpr float kScaleType1 = 0.125f;  // the f32 at 0x8030D944

std::string pitch_event(uint32_t instance, float ratio) {
    return test::call_line("control", {instance, 16, std::bit_cast<uint32_t>(ratio)});
}

class VehicleSoundsTest : public test::GuestTest {
protected:
    VehicleSoundsTest() : player_(rdram()) {
        seed_floats(0x8030D940, {kScaleOthers, kScaleType1});
        gSfxBank.set(rdram(), 0x80380000);
    }

    void engine_start(uint32_t id) {
        ctx()->set_u32(reg::a1, id);
        func_802C4310(rdram(), ctx());
    }
    void engine_pitch(int32_t level) {
        ctx()->set_u32(reg::s5, static_cast<uint32_t>(level));
        func_802C4584(rdram(), ctx());
    }
    void triggers(bool l, bool r) {
        write_u8(rdram(), InputState::field(DrivingInput::kL), l ? 1 : 0);
        write_u8(rdram(), InputState::field(DrivingInput::kR), r ? 1 : 0);
    }
    void held_sound(uint32_t id) {
        ctx()->set_u32(reg::a1, id);
        func_802C4724(rdram(), ctx());
    }
    void stop() { func_802C444C(rdram(), ctx()); }
    const std::vector<std::string>& events() { return player_.events(); }

    FakeSoundPlayer player_;
};

TEST_F(VehicleSoundsTest, BoardingPlaysTheEngineOnceAndSendsPitchOneHalf) {
    write_u16(rdram(), gHeldSoundButtons.address, 0x0101);
    engine_start(54);
    EXPECT_EQ(events(), (std::vector<std::string>{"play(54) = 0x80500000", pitch_event(kFirst, 0.5f)}));
    EXPECT_EQ(gEngineSoundHandle.get(rdram()), kFirst);
    EXPECT_EQ(gEngineSoundLevel.get(rdram()), 0);
    EXPECT_EQ(read_u16(rdram(), gHeldSoundButtons.address), 0);
}

TEST_F(VehicleSoundsTest, AStartWithoutAFreeInstanceSendsItsPitchToNoInstance) {
    FakeSoundPlayer full(rdram(), 0);
    engine_start(54);
    EXPECT_EQ(full.events(), (std::vector<std::string>{"play(54) = 0", "debug(control 0)"}));
    EXPECT_EQ(gEngineSoundHandle.get(rdram()), 0u);
}

// Each row: the levels passed in turn, and how many pitch events follow the start's own.
struct PitchCase {
    const char* name;
    std::vector<int32_t> levels;
    std::vector<float> ratios;  // sent after the start's 0.5, with the scale of type 0
};

class EnginePitchCases : public VehicleSoundsTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(EnginePitchCases, SendOnlyWhenTheMagnitudeChanges) {
    engine_start(11);
    player_.clear();
    for (int32_t level : GetParam().levels) engine_pitch(level);
    std::vector<std::string> expected;
    for (float ratio : GetParam().ratios) expected.push_back(pitch_event(kFirst, ratio));
    EXPECT_EQ(events(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, EnginePitchCases,
    ::testing::Values(PitchCase{"SameLevelTwice", {40, 40}, {40 * kScaleOthers + 0.5f}},
                      PitchCase{"OppositeSigns", {40, -40}, {40 * kScaleOthers + 0.5f}},
                      PitchCase{"ZeroAfterTheStart", {0}, {}},
                      PitchCase{"EachChange", {3, 4, 4, -3}, {3 * kScaleOthers + 0.5f, 4 * kScaleOthers + 0.5f,
                                                              3 * kScaleOthers + 0.5f}},
                      // Above 32767 the stored half-word never equals the magnitude again.
                      PitchCase{"AboveTheHalfWord", {40000, 40000},
                                {40000 * kScaleOthers + 0.5f, 40000 * kScaleOthers + 0.5f}}),
    [](const ::testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

TEST_F(VehicleSoundsTest, TheForceWordSendsAnUnchangedLevelOnceAndIsCleared) {
    engine_start(11);
    engine_pitch(40);
    player_.clear();
    gEnginePitchForce.set(rdram(), 1);
    engine_pitch(40);
    engine_pitch(40);
    EXPECT_EQ(events(), (std::vector<std::string>{pitch_event(kFirst, 40 * kScaleOthers + 0.5f)}));
    EXPECT_EQ(gEnginePitchForce.get(rdram()), 0u);
}

TEST_F(VehicleSoundsTest, TypeOneScalesByItsOwnFactorAndEveryOtherTypeByTheFirst) {
    gEngineSoundHandle.set(rdram(), kFirst);
    for (uint8_t type : {0, 1, 2, 11, 17, 18}) {
        player_.clear();
        gVehicleType.set(rdram(), type);
        gEnginePitchForce.set(rdram(), 1);
        engine_pitch(-100);
        const float scale = type == 1 ? kScaleType1 : kScaleOthers;
        EXPECT_EQ(events(), (std::vector<std::string>{pitch_event(kFirst, 100 * scale + 0.5f)})) << int{type};
    }
}

TEST_F(VehicleSoundsTest, TheMostNegativeLevelIsItsOwnMagnitude) {
    engine_pitch(INT32_MIN);
    EXPECT_EQ(gEngineSoundLevel.get(rdram()), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"debug(control 0)"}));
    gEngineSoundHandle.set(rdram(), kFirst);
    gEnginePitchForce.set(rdram(), 1);
    player_.clear();
    engine_pitch(INT32_MIN);
    EXPECT_EQ(events(), (std::vector<std::string>{pitch_event(kFirst, -2147483648.0f * kScaleOthers + 0.5f)}));
}

TEST_F(VehicleSoundsTest, EitherTriggerHoldsOneSoundUntilBothAreReleased) {
    triggers(true, false);
    held_sound(143);
    triggers(true, true);
    held_sound(143);
    triggers(false, true);
    held_sound(143);
    EXPECT_EQ(events(), (std::vector<std::string>{"play(143) = 0x80500000"}));
    EXPECT_EQ(gHeldSoundHandle.get(rdram()), kFirst);
    triggers(false, false);
    held_sound(143);
    EXPECT_EQ(events(), (std::vector<std::string>{"play(143) = 0x80500000", "stop(0x80500000)"}));
    EXPECT_EQ(gHeldSoundHandle.get(rdram()), 0u);
    EXPECT_EQ(gHeldSoundButtons.get(rdram()), 0);
}

TEST_F(VehicleSoundsTest, ASoundThatEndsWhileHeldStartsAgainOnlyAfterARelease) {
    triggers(true, false);
    held_sound(33);
    player_.release(kFirst);
    EXPECT_EQ(gHeldSoundHandle.get(rdram()), 0u);
    held_sound(33);
    triggers(false, false);
    held_sound(33);  // nothing to stop
    triggers(false, true);
    held_sound(33);
    EXPECT_EQ(events(), (std::vector<std::string>{"play(33) = 0x80500000", "play(33) = 0x80500000"}));
}

TEST_F(VehicleSoundsTest, StopPostsOnlyForRunningSoundsAndLeavesTheHandlesToThePlayer) {
    stop();
    EXPECT_TRUE(events().empty());

    engine_start(54);
    triggers(true, false);
    held_sound(143);
    player_.clear();
    stop();
    EXPECT_EQ(events(), (std::vector<std::string>{"stop(0x80500000)", "stop(0x80500040)"}));
    EXPECT_EQ(gEngineSoundHandle.get(rdram()), kFirst);
    EXPECT_EQ(gHeldSoundHandle.get(rdram()), kSecond);
    EXPECT_EQ(gHeldSoundButtons.get(rdram()), 1);  // until the next engine start

    player_.handle_events();
    EXPECT_EQ(gEngineSoundHandle.get(rdram()), 0u);
    EXPECT_EQ(gHeldSoundHandle.get(rdram()), 0u);
    player_.clear();
    stop();
    EXPECT_TRUE(events().empty());
}

TEST_F(VehicleSoundsTest, AReleaseClearsAHandleOnlyWhileItHoldsThatInstance) {
    engine_start(54);
    gEngineSoundHandle.set(rdram(), 0x12345678);
    player_.release(kFirst);
    EXPECT_EQ(gEngineSoundHandle.get(rdram()), 0x12345678u);
}

// The sound player's routines may change any register; every routine here
// comes back with all general registers as they were.
TEST_F(VehicleSoundsTest, EveryRoutineKeepsEveryGeneralRegister) {
    auto scramble = [](uint8_t*, GuestCpuContext* ctx) {
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx->gpr[r] = 0xDEAD0000DEAD0000ull + static_cast<uint64_t>(r);
        }
    };
    GuestFake play("func_80260650", [&](uint8_t* rdram, GuestCpuContext* ctx) {
        write_u32(rdram, ctx->u32(reg::a2), kFirst);
        scramble(rdram, ctx);
    });
    GuestFake stop_sound("func_802608C8", scramble);
    GuestFake control("func_80260AB8", scramble);
    gEnginePitchForce.set(rdram(), 1);
    triggers(true, false);

    struct Step {
        const char* name;
        GuestFunction* routine;
    };
    for (const Step& step : {Step{"start", func_802C4310}, Step{"pitch", func_802C4584}, Step{"held", func_802C4724},
                             Step{"stop", func_802C444C}}) {
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->gpr[r] = 0x0123456700000000ull + static_cast<uint64_t>(r) * 0x1111;
        }
        ctx()->set_u32(reg::a1, 54);
        ctx()->set_u32(reg::s5, 77);
        const GuestCpuContext before = *ctx();
        step.routine(rdram(), ctx());
        for (int r = 1; r < 32; ++r) EXPECT_EQ(ctx()->gpr[r], before.gpr[r]) << step.name << " r" << r;
    }
    EXPECT_EQ(gHeldSoundHandle.get(rdram()), kFirst);
}

}  // namespace
}  // namespace qv
