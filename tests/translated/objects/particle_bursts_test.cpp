#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Kind = BurstKind;
namespace Particle = BurstParticle;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kKindData = 0x80410000;  // BurstKind k at + 0x100 k, its animations from + 0x80
constexpr uint32_t kAppearAnim = 0x80410080, kLoopAnim = 0x80410090, kVanishAnim = 0x804100A0;

class ParticleBurstsTest : public qv::test::LevelObjectsTest {
protected:
    ParticleBurstsTest() {
        for (uint32_t k = 0; k < Kind::kKindCount; ++k) qv::write_u32(rdram(), gBurstKinds.at(k), kind(k));
        // Kind 0: half size 20, speed 64 +- 8, lifetime 30 +- 4, a 16 x 8 texture of 16-bit texels,
        // gravity -2, 3 particles per frame for 2 frames, tilt up to 40 degrees, bounce divisor 3.
        seed_kind(0, kind0());
        seed_halves(kAppearAnim, {2, 11, 12});
        seed_halves(kLoopAnim, {3, 21, 22, 23});
        seed_halves(kVanishAnim, {1, 31});
        // The quad's z and flag come with the code segment and stay.
        write_vertices(gBurstQuad.address,
                       {{0, 0, 7, 1, 0, 0, 0}, {0, 0, 7, 1, 0, 0, 0}, {0, 0, 7, 1, 0, 0, 0}, {0, 0, 7, 1, 0, 0, 0}});
        for (const char* name : {"guRotateF", "guMtxXFMF"})
            calls_.on(name, std::string(name) == "guRotateF" ? 5 : 7).real();
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), 0x8030DA00, static_cast<float>(3.141592653589793 / 180.0));  // degrees to radians
        calls_.on("func_8026A828", 2);  // every draw 0 unless a test scripts them
        qv::call_guest(rdram(), ctx(), func_80288220);
    }

    struct KindSpec {
        int32_t half = 0;
        int16_t speed = 0, spread = 0;
        uint8_t life = 0, life_spread = 0, w = 0, h = 0;
        int8_t gravity = 0;
        uint8_t per_frame = 0, frames = 0, tilt = 0, divisor = 0, size = 0;
        uint32_t rgba = 0x11223344;
        uint8_t format = 0;
    };
    static uint32_t kind(uint32_t k) { return kKindData + 0x100 * k; }
    static KindSpec kind0() {
        return {.half = 20,
                .speed = 64,
                .spread = 8,
                .life = 30,
                .life_spread = 4,
                .w = 16,
                .h = 8,
                .gravity = -2,
                .per_frame = 3,
                .frames = 2,
                .tilt = 40,
                .divisor = 3,
                .size = 2};
    }
    void seed_kind(uint32_t k, const KindSpec& s) {
        const uint32_t d = kind(k);
        seed_words(d, {kAppearAnim, kLoopAnim, kVanishAnim, static_cast<uint32_t>(s.half)});
        qv::write_s16(rdram(), d + Kind::kSpeed, s.speed);
        qv::write_s16(rdram(), d + Kind::kSpeedSpread, s.spread);
        seed_bytes(d + Kind::kLifetime, {s.life, s.life_spread, s.w, s.h, static_cast<uint8_t>(s.gravity), s.per_frame,
                                         s.frames, s.tilt, s.divisor});
        seed_bytes(d + Kind::kColor, {static_cast<uint8_t>(s.rgba >> 24), static_cast<uint8_t>(s.rgba >> 16),
                                      static_cast<uint8_t>(s.rgba >> 8), static_cast<uint8_t>(s.rgba)});
        qv::write_u8(rdram(), d + Kind::kFormat, s.format);
        qv::write_u8(rdram(), d + Kind::kTexelSize, s.size);
    }
    uint32_t start(uint32_t number, int32_t x = 100, int32_t y = 200, int32_t z = 300, int32_t floor = 0) {
        qv::set_guest_args(rdram(), ctx(), number, x, y, z, floor);
        qv::lookup_guest_function(0x80288284)(rdram(), ctx());
        return qv::result_u32(ctx());
    }
    void update() { qv::call_guest_indirect(rdram(), ctx(), 0x802886A0); }
    uint8_t byte(uint32_t k, uint32_t field) { return qv::read_u8(rdram(), Particle::at(k) + field); }
    int16_t half(uint32_t k, uint32_t field) { return qv::read_s16(rdram(), Particle::at(k) + field); }
    int32_t word(uint32_t k, uint32_t field) { return qv::read_s32(rdram(), Particle::at(k) + field); }
    // A live particle of the running burst, placed by hand.
    void live(uint32_t k, int32_t y, int16_t y_speed, int16_t flight, uint8_t phase = 1, int16_t frame = 1,
              uint8_t lifetime = 200, int16_t age = 5) {
        qv::write_u8(rdram(), Particle::at(k) + Particle::kActive, 1);
        seed_words(Particle::at(k) + Particle::kX, {0, static_cast<uint32_t>(y), 0});
        qv::write_s16(rdram(), Particle::at(k) + Particle::kSpeedY, y_speed);
        qv::write_s16(rdram(), Particle::at(k) + Particle::kFlight, flight);
        qv::write_u8(rdram(), Particle::at(k) + Particle::kPhase, phase);
        qv::write_s16(rdram(), Particle::at(k) + Particle::kAnimFrame, frame);
        qv::write_u8(rdram(), Particle::at(k) + Particle::kLifetime, lifetime);
        qv::write_s16(rdram(), Particle::at(k) + Particle::kAge, age);
    }
    // A burst of kind 0 whose emission is over, with nothing live yet.
    void emitted_burst() {
        ASSERT_EQ(start(0), 1u);
        gBurstFramesDone.set(rdram(), 2);
    }
    int active_count() {
        int n = 0;
        for (uint32_t k = 0; k < Particle::kRoom; ++k) n += byte(k, Particle::kActive);
        return n;
    }
};

TEST_F(ParticleBurstsTest, TheLevelInitEmptiesTheSlotsAndTakesTheTextureBlock) {
    qv::write_u8(rdram(), Particle::at(17) + Particle::kActive, 1);
    gBurstActive.set(rdram(), 1);
    gBurstCooldown.set(rdram(), 2);
    const uint32_t heap = gHeapTop.get(rdram());
    qv::call_guest_indirect(rdram(), ctx(), 0x80288220);
    EXPECT_EQ(active_count(), 0);
    EXPECT_EQ(gBurstActive.get(rdram()), 0);
    EXPECT_EQ(gBurstCooldown.get(rdram()), 0);
    EXPECT_EQ(gBurstTexBase.get(rdram()), heap);
    EXPECT_EQ(gHeapTop.get(rdram()), heap + 0x1400);
}

TEST_F(ParticleBurstsTest, AStartSetsTheBurstUpAndWritesTheQuadFromTheKind) {
    ASSERT_EQ(start(0x300, -5, 60, 70, -8), 1u);  // kind number: the low byte
    EXPECT_EQ(gBurstKind.get(rdram()), kind(0));
    EXPECT_EQ(gBurstOriginX.get(rdram()), -5);
    EXPECT_EQ(gBurstOriginY.get(rdram()), 60);
    EXPECT_EQ(gBurstOriginZ.get(rdram()), 70);
    EXPECT_EQ(gBurstFloorY.get(rdram()), -8);
    EXPECT_EQ(gBurstFramesDone.get(rdram()), 0);
    EXPECT_EQ(gBurstActive.get(rdram()), 1);
    EXPECT_EQ(gBurstTexSize.get(rdram()), 16 * 8 * 2);
    EXPECT_EQ(gBurstTexCount.get(rdram()), 0);
    // Corners (-S, S), (S, S), (S, -S), (-S, -S); the 16 x 8 texture over them; the kind's colour.
    const Vertex v[4] = {{-20, 20, 7, 1, 0, 0, 0x11223344},
                         {20, 20, 7, 1, 512, 0, 0x11223344},
                         {20, -20, 7, 1, 512, 256, 0x11223344},
                         {-20, -20, 7, 1, 0, 256, 0x11223344}};
    for (uint32_t i = 0; i < 4; ++i) {
        const Vertex got = read_vertex(ObjectVtx::at(gBurstQuad.address, i));
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.z, got.flag, got.s, got.t}),
                  std::vector<int>({v[i].x, v[i].y, v[i].z, v[i].flag, v[i].s, v[i].t}))
            << i;
        EXPECT_EQ(got.rgba, v[i].rgba) << i;
    }
}

TEST_F(ParticleBurstsTest, TheTextureSizeFollowsTheTexelSizeAndAnUnknownSizeIsRefused) {
    struct Case {
        uint8_t size, w, h;
        int32_t bytes;
    };
    for (const Case& c : {Case{0, 15, 3, 22}, Case{1, 16, 16, 256}, Case{2, 32, 32, 2048}, Case{3, 8, 4, 128},
                          Case{3, 255, 255, 260100}}) {
        seed_kind(1, {.w = c.w, .h = c.h, .size = c.size});
        qv::call_guest(rdram(), ctx(), func_80288220);
        ASSERT_EQ(start(1), 1u) << int(c.size);
        EXPECT_EQ(gBurstTexSize.get(rdram()), c.bytes) << int(c.size);  // 4 bits x 45 texels: 22.5 down to 22
    }
    // A texel size code the draw cannot load: refused before anything is written.
    qv::call_guest(rdram(), ctx(), func_80288220);
    seed_kind(2, {.half = 99, .w = 8, .h = 8, .size = 4});
    gBurstTexCount.set(rdram(), 5);
    const std::vector<uint8_t> quad = guest_bytes(gBurstQuad.address, 64);
    const std::vector<uint8_t> globals =
        guest_bytes(gBurstOriginX.address, gBurstTexSize.address + 4 - gBurstOriginX.address);
    const uint32_t current = gBurstKind.get(rdram());
    EXPECT_EQ(start(2, 1, 2, 3, 4), 0u);
    EXPECT_EQ(guest_bytes(gBurstQuad.address, 64), quad);
    EXPECT_EQ(guest_bytes(gBurstOriginX.address, gBurstTexSize.address + 4 - gBurstOriginX.address), globals);
    EXPECT_EQ(gBurstKind.get(rdram()), current);
    EXPECT_EQ(start(0), 1u);
}

TEST_F(ParticleBurstsTest, StartsAreRefusedWhileABurstRunsAndThroughTheThreeCooldownFrames) {
    ASSERT_EQ(start(0), 1u);
    EXPECT_EQ(start(1), 0u);
    EXPECT_EQ(gBurstKind.get(rdram()), kind(0));
    update();  // the first burst frame: three particles
    EXPECT_EQ(active_count(), 3);
    EXPECT_EQ(start(0), 0u);
    // End the burst: the first update without a live particle starts the cool-down.
    for (uint32_t k = 0; k < Particle::kRoom; ++k) qv::write_u8(rdram(), Particle::at(k) + Particle::kActive, 0);
    gBurstFramesDone.set(rdram(), 2);
    update();
    EXPECT_EQ(gBurstActive.get(rdram()), 0);
    EXPECT_EQ(gBurstCooldown.get(rdram()), 3);
    for (int left = 2; left >= 0; --left) {
        EXPECT_EQ(start(0), 0u) << left;
        update();
        EXPECT_EQ(gBurstCooldown.get(rdram()), left);
    }
    EXPECT_EQ(start(0), 1u);
    // Idle, the update changes nothing.
    qv::call_guest(rdram(), ctx(), func_80288220);
    update();
    EXPECT_EQ(gBurstCooldown.get(rdram()), 0);
    EXPECT_TRUE(lines_with("func_8026A828").size() == 3 * 4);
}

TEST_F(ParticleBurstsTest, AKindWithNoParticlesOrNoBurstFramesEndsAtOnce) {
    for (const auto& [per_frame, frames] : {std::pair<uint8_t, uint8_t>{0, 4}, {4, 0}}) {
        seed_kind(3, {.w = 8, .h = 8, .per_frame = per_frame, .frames = frames, .size = 1});
        qv::call_guest(rdram(), ctx(), func_80288220);
        ASSERT_EQ(start(3), 1u);
        update();
        EXPECT_EQ(active_count(), 0);
        EXPECT_EQ(gBurstActive.get(rdram()), 0);
        EXPECT_EQ(gBurstCooldown.get(rdram()), 3);
        EXPECT_EQ(gBurstFramesDone.get(rdram()), frames == 0 ? 0 : 1);
    }
}

TEST_F(ParticleBurstsTest, EmissionFillsTheLowestFreeSlotsAndDropsWhatDoesNotFit) {
    struct Case {
        const char* name;
        std::vector<uint32_t> free_below_48;
        std::vector<uint32_t> filled;
    };
    const Case cases[] = {{"48 in use: 48 and 49, three dropped", {}, {48, 49}},
                          {"slot 20 free too: 20 first, two dropped", {20}, {20, 48, 49}}};
    for (const Case& c : cases) {
        calls_.clear();
        seed_kind(0, {.w = 8, .h = 8, .per_frame = 5, .frames = 3, .size = 1});
        qv::call_guest(rdram(), ctx(), func_80288220);
        ASSERT_EQ(start(0), 1u);
        for (uint32_t k = 0; k < 48; ++k) live(k, 500, 0, 0);
        for (uint32_t k : c.free_below_48) qv::write_u8(rdram(), Particle::at(k) + Particle::kActive, 0);
        update();
        EXPECT_EQ(active_count(), 50) << c.name;
        EXPECT_EQ(gBurstFramesDone.get(rdram()), 1) << c.name;  // the frame counts as emitted
        for (uint32_t k : c.filled) {
            EXPECT_EQ(word(k, Particle::kX), 100) << c.name << " " << k;
            EXPECT_EQ(half(k, Particle::kAge), 1) << c.name << " " << k;  // launched, then aged by the motion
        }
        EXPECT_EQ(lines_with("func_8026A828").size(), 4 * c.filled.size()) << c.name;
        update();
        EXPECT_EQ(gBurstFramesDone.get(rdram()), 2) << c.name;  // a frame with no free slot counts too
        EXPECT_EQ(lines_with("func_8026A828").size(), 4 * c.filled.size()) << c.name;
    }
}

TEST_F(ParticleBurstsTest, TheRandomDrawsComeInTheGamesOrderAndShapeTheLaunch) {
    // Scripted draws per particle: tilt, speed spread, heading, lifetime spread.
    calls_.on("func_8026A828", 2).returns({0, 0, 0, 3, 90, 0xFFFFFFF8, 0, 0xFFFFFFFC});
    KindSpec two_at_once = kind0();
    two_at_once.per_frame = 2;
    two_at_once.frames = 1;
    seed_kind(0, two_at_once);
    ASSERT_EQ(start(0, 100, 200, 300, 0), 1u);
    update();
    const Lines golden = {"func_8026A828(0, 0x28)",  "func_8026A828(0xFFFFFFF8, 8)",
                          "func_8026A828(0, 0x167)", "func_8026A828(0xFFFFFFFC, 4)",
                          "func_8026A828(0, 0x28)",  "func_8026A828(0xFFFFFFF8, 8)",
                          "func_8026A828(0, 0x167)", "func_8026A828(0xFFFFFFFC, 4)"};
    EXPECT_TRUE(same_calls(lines_with("func_8026A828"), golden));
    // Particle 0: no tilt, speed 64 / 32 straight up; lifetime 33. Particle 1: tilted 90
    // degrees about z, speed 56 / 32 along -x; lifetime 26.
    EXPECT_EQ(half(0, Particle::kSpeedX), 0);
    EXPECT_EQ(half(0, Particle::kSpeedY), 64);
    EXPECT_EQ(half(0, Particle::kSpeedZ), 0);
    EXPECT_EQ(byte(0, Particle::kLifetime), 33);
    EXPECT_EQ(half(1, Particle::kSpeedX), -56);
    EXPECT_EQ(half(1, Particle::kSpeedY), 0);
    EXPECT_EQ(half(1, Particle::kSpeedZ), 0);
    EXPECT_EQ(byte(1, Particle::kLifetime), 26);
    for (uint32_t k : {0u, 1u}) {
        EXPECT_EQ(byte(k, Particle::kPhase), 0);
        EXPECT_EQ(half(k, Particle::kAnimFrame), 1);
        EXPECT_EQ(half(k, Particle::kFlight), 1);
    }
    // The first motion moved them by their speeds: gravity over 0 frames adds nothing.
    EXPECT_EQ(word(0, Particle::kY), 264);
    EXPECT_EQ(word(1, Particle::kX), 44);
}

TEST_F(ParticleBurstsTest, ParticlesStepThroughAppearLoopAndVanish) {
    emitted_burst();
    live(0, 500, 0, 0, 0, 0, 200, 0);
    std::vector<std::pair<int, int>> seen;  // phase and animation frame after each update
    for (int n = 0; n < 8; ++n) {
        update();
        seen.emplace_back(byte(0, Particle::kPhase), half(0, Particle::kAnimFrame));
    }
    // Appear shows frames 1, 2; the loop 1, 2, 3, 1, ...
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 3}, {1, 1}, {1, 2}, {1, 3}}));
    // The lifetime sends it to vanish, whose single frame ends it; the burst stays active that frame.
    qv::write_u8(rdram(), Particle::at(0) + Particle::kLifetime, static_cast<uint8_t>(half(0, Particle::kAge)));
    update();
    EXPECT_EQ(byte(0, Particle::kPhase), 3);
    EXPECT_EQ(half(0, Particle::kAnimFrame), 1);
    update();
    EXPECT_EQ(byte(0, Particle::kActive), 0);
    EXPECT_EQ(gBurstActive.get(rdram()), 1);
    EXPECT_EQ(gBurstCooldown.get(rdram()), 0);
    update();
    EXPECT_EQ(gBurstCooldown.get(rdram()), 3);
}

TEST_F(ParticleBurstsTest, ALifetimeReachedWhileAppearingGoesStraightToVanish) {
    emitted_burst();
    live(4, 500, 0, 0, 0, 1, 7, 7);  // appear frame 1 of 2, age 7 = lifetime
    update();
    EXPECT_EQ(byte(4, Particle::kPhase), 3);
    EXPECT_EQ(half(4, Particle::kAnimFrame), 1);
    EXPECT_EQ(byte(4, Particle::kActive), 1);
}

TEST_F(ParticleBurstsTest, GravityBuildsUpAndABounceThrowsBackSixteenOverTheDivisor) {
    struct Case {
        const char* name;
        uint8_t divisor;
        int32_t y;
        int16_t y_speed, flight;
        int32_t y_after;
        int16_t y_speed_after, flight_after;
    };
    // Gravity -2; the floor at 0. v = y speed - 2 x flight.
    const Case cases[] = {
        {"falling, above the floor", 3, 100, 10, 20, 70, 10, 21},
        {"landing exactly on the floor", 3, 30, 10, 20, 0, 10, 21},
        {"through the floor", 3, 5, -20, 0, 0, 106, 1},           // -(-320 / 3) = 106, gravity again from 1
        {"through with another divisor", 5, 5, -7, 0, 0, 22, 1},  // -(-112 / 5) = 22
        {"a divisor above the speed", 200, 5, -7, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        seed_kind(0, {.w = 8, .h = 8, .gravity = -2, .frames = 0, .divisor = c.divisor, .size = 1});
        qv::call_guest(rdram(), ctx(), func_80288220);
        ASSERT_EQ(start(0, 0, 0, 0, 0), 1u);
        live(9, c.y, c.y_speed, c.flight);
        qv::write_s16(rdram(), Particle::at(9) + Particle::kSpeedX, 3);
        qv::write_s16(rdram(), Particle::at(9) + Particle::kSpeedZ, -4);
        update();
        EXPECT_EQ(word(9, Particle::kY), c.y_after) << c.name;
        EXPECT_EQ(half(9, Particle::kSpeedY), c.y_speed_after) << c.name;
        EXPECT_EQ(half(9, Particle::kFlight), c.flight_after) << c.name;
        EXPECT_EQ(word(9, Particle::kX), 3) << c.name;
        EXPECT_EQ(word(9, Particle::kZ), -4) << c.name;
        EXPECT_EQ(half(9, Particle::kAge), 6) << c.name;
    }
}

TEST_F(ParticleBurstsTest, ABounceOnADivisorOfZeroEndsInTheDivisionTrap) {
    seed_kind(0, {.w = 8, .h = 8, .frames = 0, .divisor = 0, .size = 1});
    ASSERT_EQ(start(0, 0, 0, 0, 0), 1u);
    live(0, 5, -20, 0);
    EXPECT_EXIT(update(), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x802886A0));
}

}  // namespace
