#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Shot = Projectile;
namespace Kind = ProjectileKind;
namespace Query = CollisionQuery;
using qv::test::call_line;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr int32_t kCell = 1000;  // 16 x 16 cells: the level spans 0 .. 15999 on x and z
constexpr int32_t kLevelEdge = 16000;
constexpr uint32_t kAngleOfRatio = 0x1230;  // what the fake angle routine adds to its ratio
constexpr uint8_t kImpactEffect = 7, kTrailEffect = 9;
constexpr int32_t kImpactArgument = 0x55, kTrailArgument = 0x66;

class ProjectilesTest : public qv::test::LevelObjectsTest {
protected:
    ProjectilesTest() {
        set_grid(kCell, kCell, 16, 16);
        qv::write_s16(rdram(), Kind::at(0) + Kind::kRadius, 48);
        qv::write_s32(rdram(), Kind::at(0) + Kind::kImpactArgument, kImpactArgument);
        qv::write_u8(rdram(), Kind::at(0) + Kind::kImpactEffect, kImpactEffect);
        qv::write_s32(rdram(), Kind::at(0) + Kind::kTrailArgument, kTrailArgument);
        qv::write_u8(rdram(), Kind::at(0) + Kind::kTrailEffect, kTrailEffect);
        // One scale per quadrant, each a different power of two.
        for (uint32_t q = 0; q < 4; ++q) qv::write_f64(rdram(), gProjectileAngleScale.at(q), 65536.0 / (1 << q));
        set_angles(Query::kNoContactA, Query::kNoContactB);

        calls_.on("guNormalize", 3).real();
        calls_.on("sqrtf", 0, true).real();
        calls_.on("func_802AD7D4", 1).effect([](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_u32(qv::reg::v0, ctx->u32(qv::reg::a0) + kAngleOfRatio);
        });
        calls_.on({{"func_802CE4F0", 3}, {"func_802CDB70", 2}, {"func_802AC61C", 5}});
        calls_.on("func_802CDF94", 1).effect([this](uint8_t* ram, GuestCpuContext*) {
            qv::write_u8(ram, PointProbe::field(PointProbe::kTouchedObject), object_b_);
        });
        calls_.on("func_802CE5BC", 6).effect([this](uint8_t*, GuestCpuContext*) {
            if (contact_b_ != Query::kNoContactB) set_angles(100, contact_b_);
        });
        calls_.on("func_802CE6F8", 3).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            ctx->set_s32(qv::reg::v0, ctx->s32(qv::reg::a2) + floor_above_);
            gCameraShakeFrames.set(ram, 3);  // an end that follows sets the shake again
        });
        qv::call_guest(rdram(), ctx(), func_80292240);
    }

    void set_angles(uint16_t a, uint16_t b) {
        qv::write_u16(rdram(), Query::field(Query::kContactAngleA), a);
        qv::write_u16(rdram(), Query::field(Query::kContactAngleB), b);
    }
    uint32_t launch(uint32_t speed, const int32_t (&origin)[3], const int32_t (&start)[3], uint32_t kind = 0,
                    uint32_t strength = 420) {
        qv::set_guest_args(rdram(), ctx(), speed, origin[0], origin[1], origin[2], start[0], start[1], start[2], kind,
                           strength);
        qv::lookup_guest_function(0x80292288)(rdram(), ctx());
        return qv::result_u32(ctx());
    }
    // A slot in flight at (x, y, z) moving by (vx, vz), on the arc from y with no upward speed.
    void fly(uint32_t i, int32_t x, int32_t y, int32_t z, int16_t vx = 0, int16_t vz = 0) {
        const uint32_t r = Shot::at(i);
        for (uint32_t b = 0; b < Shot::kSize; ++b) qv::write_u8(rdram(), r + b, 0);
        qv::write_s32(rdram(), r + Shot::kX, x);
        qv::write_s32(rdram(), r + Shot::kY, y);
        qv::write_s32(rdram(), r + Shot::kZ, z);
        qv::write_s32(rdram(), r + Shot::kPrevY, y);
        qv::write_s32(rdram(), r + Shot::kLaunchHeight, y);
        qv::write_s16(rdram(), r + Shot::kVx, vx);
        qv::write_s16(rdram(), r + Shot::kVz, vz);
        qv::write_s16(rdram(), r + Shot::kStrength, 420);
        qv::write_u8(rdram(), r + Shot::kInUse, 1);
        qv::write_u8(rdram(), r + Shot::kFlicker, 255);
    }
    void update() { qv::call_guest_indirect(rdram(), ctx(), 0x80292830); }
    int32_t word(uint32_t i, uint32_t field) { return qv::read_s32(rdram(), Shot::at(i) + field); }
    int16_t half(uint32_t i, uint32_t field) { return qv::read_s16(rdram(), Shot::at(i) + field); }
    uint8_t byte(uint32_t i, uint32_t field) { return qv::read_u8(rdram(), Shot::at(i) + field); }
    // The calls of one update of a slot at `at` ("x, y, z") that stays in the level.
    static Lines tests_at(const std::string& at, const std::string& x_z_y) {
        return {"func_802CE4F0(" + at + ")", "func_802CDF94(0x30)", "func_802CE5BC(" + at + ", 0x30, 0xCA, 0)",
                "func_802CDB70(0x30, 0x1A4)", "func_802CE6F8(" + x_z_y + ")"};
    }
    // The ids of the sounds played, whatever instance each took.
    std::vector<int> sounds() const {
        std::vector<int> ids;
        for (const std::string& e : sounds_->events()) ids.push_back(std::stoi(e.substr(e.find('(') + 1)));
        return ids;
    }

    uint8_t object_b_ = 0;
    uint16_t contact_b_ = Query::kNoContactB;
    int32_t floor_above_ = -1;  // the floor this far above the projectile
};

TEST_F(ProjectilesTest, ALaunchTakesTheLowestFreeSlotAndTheFifthIsRefused) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(launch(640, {0, 0, 0}, {100, 50, 200 + static_cast<int32_t>(i)}), 1u);
    qv::write_u8(rdram(), Shot::at(1) + Shot::kInUse, 0);
    EXPECT_EQ(launch(0x00010280, {10, 20, 30}, {110, 70, 30}, 0x105, 0x100001A4), 1u);
    const uint32_t r = Shot::at(1);
    EXPECT_EQ(byte(1, Shot::kInUse), 1);
    EXPECT_EQ(byte(1, Shot::kKind), 5);        // the low byte of sp+28
    EXPECT_EQ(half(1, Shot::kStrength), 420);  // the low half of sp+32
    EXPECT_EQ(guest_words(r + Shot::kX, 3), (std::vector<uint32_t>{110, 70, 30}));
    EXPECT_EQ(word(1, Shot::kLaunchHeight), 70);
    EXPECT_EQ(word(1, Shot::kFrames), 0);
    EXPECT_EQ(byte(1, Shot::kFlicker), 255);

    calls_.clear();
    const std::vector<uint8_t> before = guest_bytes(gProjectiles.address, 4 * Shot::kSize);
    EXPECT_EQ(launch(640, {0, 0, 0}, {5, 5, 5}), 0u);
    EXPECT_EQ(guest_bytes(gProjectiles.address, 4 * Shot::kSize), before);
    EXPECT_TRUE(calls_.lines().empty());
    // The level init frees all four and nothing else.
    qv::call_guest_indirect(rdram(), ctx(), 0x80292240);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(byte(i, Shot::kInUse), 0) << i;
    EXPECT_EQ(word(1, Shot::kX), 110);
}

TEST_F(ProjectilesTest, TheSpeedIsTheSignedLowHalfAlongTheUnitDirection) {
    struct Case {
        uint32_t a0;
        int32_t delta[3];
        int16_t vx;
        int32_t vy;
        int16_t vz;
    };
    const Case cases[] = {
        {0x00000280, {0, 50, 0}, 0, 640, 0},    // straight up
        {0x0001FF38, {0, 0, 100}, 0, 0, -200},  // 0xFF38: -200
        {0xFFFF0064, {-70, 0, 0}, -100, 0, 0},  // 0x0064: 100
        {0x00008000, {0, -9, 0}, 0, 32768, 0},  // -32768 downward: vy keeps 32 bits
    };
    for (const Case& c : cases) {
        qv::call_guest(rdram(), ctx(), func_80292240);
        ASSERT_EQ(launch(c.a0, {1000, 500, 2000}, {1000 + c.delta[0], 500 + c.delta[1], 2000 + c.delta[2]}), 1u);
        EXPECT_EQ(half(0, Shot::kVx), c.vx) << std::hex << c.a0;
        EXPECT_EQ(word(0, Shot::kVy), c.vy) << std::hex << c.a0;
        EXPECT_EQ(half(0, Shot::kVz), c.vz) << std::hex << c.a0;
    }
}

TEST_F(ProjectilesTest, StraightUpTheDistanceIsOneAndTheHeadingTheAngleOfZero) {
    ASSERT_EQ(launch(640, {300, 0, -40}, {300, 90, -40}), 1u);
    // The normalisation takes its own square root (of 90 x 90), then the horizontal distance's.
    const Lines golden = {"guNormalize(0x807EFFF0, 0x807EFFF4, 0x807EFFF8)", "sqrtf(f12=8100.0)", "sqrtf(f12=0.0)",
                          "func_802AD7D4(0)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    EXPECT_EQ(half(0, Shot::kHeading), static_cast<int16_t>(kAngleOfRatio >> 4));
    EXPECT_EQ(half(0, Shot::kVx), 0);
    EXPECT_EQ(half(0, Shot::kVz), 0);
}

TEST_F(ProjectilesTest, EachQuadrantTakesItsDeltaItsScaleAndItsQuarterTurn) {
    struct Case {
        int32_t ex, ez;
        int32_t ratio;    // trunc(e x scale[q] / 500)
        int16_t heading;  // (ratio + 0x1230) >> 4, plus q x 0x400
    };
    const Case cases[] = {
        {300, 400, 39321, (39321 + 0x1230) >> 4},             // q0: ex, 65536
        {300, -400, 26214, ((26214 + 0x1230) >> 4) + 0x400},  // q1: -ez, 32768
        {-300, -400, 9830, ((9830 + 0x1230) >> 4) + 0x800},   // q2: -ex, 16384
        {-300, 400, 6553, ((6553 + 0x1230) >> 4) + 0xC00},    // q3: ez, 8192
        {0, -500, 32768, ((32768 + 0x1230) >> 4) + 0x400},    // ex = 0 belongs to q1 when ez < 0
        {-500, 0, 0, (0x1230 >> 4) + 0xC00},                  // ez = 0 belongs to q3 when ex < 0: e = ez = 0
    };
    for (const Case& c : cases) {
        qv::call_guest(rdram(), ctx(), func_80292240);
        calls_.clear();
        ASSERT_EQ(launch(640, {-1000, 0, 7000}, {-1000 + c.ex, 0, 7000 + c.ez}), 1u);
        EXPECT_EQ(lines_with("func_802AD7D4"), Lines{call_line("func_802AD7D4", {static_cast<uint32_t>(c.ratio)})})
            << c.ex << ", " << c.ez;
        EXPECT_EQ(half(0, Shot::kHeading), c.heading) << c.ex << ", " << c.ez;
    }
}

TEST_F(ProjectilesTest, TheFlightFollowsTheArcAndThePitchIsTheDropClamped) {
    // Launched at height 1000 with vy 100: y(n) = 1000 + 100 n - 12 n n.
    fly(0, 5000, 1000, 6000, 30, -20);
    qv::write_s32(rdram(), Shot::at(0) + Shot::kVy, 100);
    qv::write_s32(rdram(), Shot::at(0) + Shot::kPrevY, 0);
    const int32_t heights[] = {1000, 1088, 1152, 1192, 1208, 1200};
    int32_t previous = 0;
    for (int32_t n = 0; n < 6; ++n) {
        calls_.clear();
        update();
        const int32_t x = 5000 + 30 * (n + 1), z = 6000 - 20 * (n + 1);
        EXPECT_EQ(word(0, Shot::kX), x);
        EXPECT_EQ(word(0, Shot::kZ), z);
        EXPECT_EQ(word(0, Shot::kY), heights[n]) << n;
        EXPECT_EQ(half(0, Shot::kPitch), previous - heights[n]) << n;
        EXPECT_EQ(word(0, Shot::kPrevY), heights[n]);
        EXPECT_EQ(word(0, Shot::kFrames), n + 1);
        const std::string at =
            call_line("", {static_cast<uint32_t>(x), static_cast<uint32_t>(heights[n]), static_cast<uint32_t>(z)});
        const std::string args = at.substr(1, at.size() - 2);
        const std::string x_z_y =
            call_line("", {static_cast<uint32_t>(x), static_cast<uint32_t>(z), static_cast<uint32_t>(heights[n])});
        EXPECT_TRUE(same_calls(calls_.lines(), tests_at(args, x_z_y.substr(1, x_z_y.size() - 2)))) << n;
        previous = heights[n];
    }
    // The first update dropped 1000 from a previous height of 0; a bigger drop or rise is clamped.
    for (const int32_t prev_y : {9000, -9000}) {
        fly(1, 100, 2000, 100);
        qv::write_s32(rdram(), Shot::at(1) + Shot::kPrevY, prev_y);
        update();
        EXPECT_EQ(half(1, Shot::kPitch), prev_y > 0 ? 1023 : -1023);
    }
}

TEST_F(ProjectilesTest, LeavingTheLevelEndsAtOnceWithThatFramesPitch) {
    struct Case {
        const char* name;
        int32_t x, y, z;  // after the move
        bool ends;
    };
    const Case cases[] = {
        {"x = xmax", kLevelEdge, 500, 100, true},
        {"x = -1", -1, 500, 100, true},
        {"z = zmax", 100, 500, kLevelEdge, true},
        {"z = -1", 100, 500, -1, true},
        {"y < 0", 100, -1, 100, true},
        {"the last inside", kLevelEdge - 1, 0, kLevelEdge - 1, false},
    };
    for (const Case& c : cases) {
        calls_.clear();
        sounds_->clear();
        gCameraShakeFrames.set(rdram(), 0);
        gCameraShakeAmplitude.set(rdram(), 0);
        // Moved by (5, 0, -5) onto the case's point; previous y 600.
        fly(2, c.x - 5, c.y, c.z + 5, 5, -5);
        qv::write_s32(rdram(), Shot::at(2) + Shot::kPrevY, 600);
        qv::write_u8(rdram(), Shot::at(2) + Shot::kFlicker, 205);
        update();
        EXPECT_EQ(half(2, Shot::kPitch), 600 - c.y) << c.name;
        EXPECT_EQ(byte(2, Shot::kInUse), c.ends ? 0 : 1) << c.name;
        if (!c.ends) continue;
        const std::string at = call_line(
            "func_802AC61C", {static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y), static_cast<uint32_t>(c.z),
                              kImpactEffect, static_cast<uint32_t>(kImpactArgument)});
        EXPECT_TRUE(same_calls(calls_.lines(), {at})) << c.name;
        EXPECT_EQ(sounds(), std::vector<int>{16}) << c.name;
        EXPECT_EQ(gCameraShakeFrames.get(rdram()), 10) << c.name;
        EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 400) << c.name;
        // Nothing after the end: the previous height, the flicker and the frame count stay.
        EXPECT_EQ(word(2, Shot::kPrevY), 600) << c.name;
        EXPECT_EQ(byte(2, Shot::kFlicker), 205) << c.name;
        EXPECT_EQ(word(2, Shot::kFrames), 0) << c.name;
    }
}

TEST_F(ProjectilesTest, ObjectBsBoxFailsTheLevelAndTheProjectileFliesOn) {
    fly(0, 4000, 300, 4000);
    object_b_ = 1;
    update();
    EXPECT_EQ(gFailRequest.get(rdram()), 1);
    EXPECT_EQ(byte(0, Shot::kInUse), 1);
    EXPECT_EQ(word(0, Shot::kFrames), 1);
    EXPECT_TRUE(sounds().empty());
    // Without the touch the request is left alone.
    gFailRequest.set(rdram(), 0);
    object_b_ = 0;
    update();
    EXPECT_EQ(gFailRequest.get(rdram()), 0);
}

TEST_F(ProjectilesTest, AContactOrTheFloorEndsItAndTheLastStepsRunOnTheFreedSlot) {
    struct Case {
        const char* name;
        uint16_t contact_b;
        int32_t floor_above;
        int ends;  // impact effects and sounds
    };
    const Case cases[] = {
        {"a changed contact", 2000, -1, 1},
        {"below the floor", Query::kNoContactB, 1, 1},
        {"on the floor", Query::kNoContactB, 0, 0},
        {"both in one update", 2000, 1, 2},
    };
    for (const Case& c : cases) {
        calls_.clear();
        sounds_->clear();
        set_angles(Query::kNoContactA, Query::kNoContactB);
        contact_b_ = c.contact_b;
        floor_above_ = c.floor_above;
        fly(0, 4000, 300, 5000);
        qv::write_u8(rdram(), Kind::at(0) + Kind::kTrail, 1);
        update();
        Lines golden = tests_at("0xFA0, 0x12C, 0x1388", "0xFA0, 0x1388, 0x12C");
        const std::string impact = "func_802AC61C(0xFA0, 0x12C, 0x1388, 7, 0x55)";
        if (c.contact_b != Query::kNoContactB) golden.insert(golden.begin() + 4, impact);
        if (c.floor_above > 0) golden.push_back(impact);
        golden.push_back("func_802AC61C(0xFA0, 0x12C, 0x1388, 9, 0x66)");  // the trail, ended or not
        EXPECT_TRUE(same_calls(calls_.lines(), golden)) << c.name;
        EXPECT_EQ(sounds().size(), static_cast<size_t>(c.ends)) << c.name;
        EXPECT_EQ(byte(0, Shot::kInUse), c.ends == 0 ? 1 : 0) << c.name;
        // The shake the floor fake lowered is set again only by an end after it.
        EXPECT_EQ(gCameraShakeFrames.get(rdram()), c.floor_above > 0 ? 10 : 3) << c.name;
        EXPECT_EQ(word(0, Shot::kPrevY), 300) << c.name;
        EXPECT_EQ(byte(0, Shot::kFlicker), 230) << c.name;
        EXPECT_EQ(word(0, Shot::kFrames), 1) << c.name;
    }
}

TEST_F(ProjectilesTest, TheFlickerCyclesFrom255DownTo105AndNeverHoldsLessThan100) {
    fly(3, 8000, 100000, 8000);
    std::vector<int> levels;
    for (int n = 0; n < 14; ++n) {
        update();
        levels.push_back(byte(3, Shot::kFlicker));
    }
    EXPECT_EQ(levels, (std::vector<int>{230, 205, 180, 155, 130, 105, 255, 230, 205, 180, 155, 130, 105, 255}));
    // Wrapping below 0 lands high and stays; 100 itself is kept.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{125, 100}, {124, 255}, {10, 241}}) {
        qv::write_u8(rdram(), Shot::at(3) + Shot::kFlicker, static_cast<uint8_t>(from));
        update();
        EXPECT_EQ(byte(3, Shot::kFlicker), to) << from;
    }
}

TEST_F(ProjectilesTest, OnlySlotsInUseFlyAndTheTrailOnlyForAKindWithOne) {
    fly(1, 2000, 400, 3000);
    update();
    EXPECT_TRUE(same_calls(calls_.lines(), tests_at("0x7D0, 0x190, 0xBB8", "0x7D0, 0xBB8, 0x190")));
    EXPECT_EQ(word(0, Shot::kFrames), 0);
    calls_.clear();
    qv::write_u8(rdram(), Kind::at(0) + Kind::kTrail, 2);
    update();  // the arc's second frame: 400 - 12
    EXPECT_EQ(lines_with("func_802AC61C"), Lines{"func_802AC61C(0x7D0, 0x184, 0xBB8, 9, 0x66)"});
}

TEST_F(ProjectilesTest, TheEndFreesTheSlotWithTheImpactTheShakeAndSound16) {
    fly(2, 700, 80, 900);
    qv::call_guest_indirect(rdram(), ctx(), 0x80292DDC, 2u);
    EXPECT_EQ(byte(2, Shot::kInUse), 0);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802AC61C(0x2BC, 0x50, 0x384, 7, 0x55)"}));
    EXPECT_EQ(sounds(), std::vector<int>{16});
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 10);
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 400);
}

}  // namespace
