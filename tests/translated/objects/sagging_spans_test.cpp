#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"

namespace {

using qv::test::call_line;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kSpanData = 0x80460000;  // corners of record n at + 0x100 n
constexpr uint32_t kCorners = 0x80470000;   // X[4], then Z[4]
constexpr uint32_t kProfileAngle = 0x8030C758;
constexpr uint32_t kRippleAngle = 0x8030C750;
constexpr int32_t kAmplitude = 0x00320000;  // 3276800.0 as a float

// The weight table: type and the address of its f32.
const std::pair<uint32_t, uint32_t> kWeights[] = {
    {0, 0x8030C7A4},  {1, 0x8030C7A8},  {2, 0x8030C7B4},  {3, 0x8030C7BC},  {4, 0x8030C7B0},
    {5, 0x8030C7AC},  {8, 0x8030C7C0},  {10, 0x8030C7C4}, {13, 0x8030C7C8}, {14, 0x8030C7CC},
    {15, 0x8030C7D0}, {16, 0x8030C7B8}, {255, 0x8030C7D4}};

class SaggingSpansTest : public qv::test::LevelObjectsTest {
protected:
    SaggingSpansTest() {
        qv::test::seed_trig_constants(rdram());
        // Weight of type k: 1 + k / 4 (type 255: 0.5).
        for (const auto& [type, address] : kWeights) {
            qv::write_f32(rdram(), address, type == 255 ? 0.5f : 1.0f + static_cast<float>(type) / 4.0f);
        }
        qv::write_f64(rdram(), kProfileAngle, 3.14159265358979);
        qv::write_f64(rdram(), kRippleAngle, 6.28318530717959);
        calls_.on("func_802C1EE0", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, kSpanData + 0x100 * c->u32(qv::reg::a0));
        });
        calls_.on("func_802C1F30", 5);
        calls_.on("func_8029A7E4", 1);
        // A square span 100 x 50 level units from the origin, measured along x.
        span(1, {0, 0, 100, 0, 100, 50, 0, 50});
        span(2, {200, 0, 300, 0, 300, 50, 200, 50});
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(0));
    }

    void span(uint32_t record, std::initializer_list<int16_t> corners) {
        uint32_t at = kSpanData + 0x100 * record;
        for (int16_t v : corners) {
            qv::write_s16(rdram(), at, v);
            at += 2;
        }
    }
    void vehicle(int32_t type, int32_t x, int32_t z, int32_t active = 1) {
        const uint32_t n = (gVehicleRecordsEnd.get(rdram()) - VehicleRecord::kFirst) / VehicleRecord::kSize;
        const uint32_t r = VehicleRecord::at(n);
        qv::write_s32(rdram(), r + VehicleRecord::kType, type);
        qv::write_s32(rdram(), r + VehicleRecord::kX, x);
        qv::write_s32(rdram(), r + VehicleRecord::kZ, z);
        qv::write_s32(rdram(), r + VehicleRecord::kActive, active);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(n + 1));
    }
    // The span of record 1 in world units in the frame of the load.
    void corners(std::initializer_list<int32_t> xs, std::initializer_list<int32_t> zs) {
        uint32_t at = kCorners;
        for (int32_t v : xs) qv::write_s32(rdram(), (at += 4) - 4, v);
        for (int32_t v : zs) qv::write_s32(rdram(), (at += 4) - 4, v);
    }
    float load(int32_t amplitude = kAmplitude) {
        qv::call_guest(rdram(), ctx(), func_8027DB5C, kCorners, kCorners + 16, amplitude);
        return qv::result_f32(ctx());
    }
    float fraction(int32_t x, int32_t z) {
        qv::call_guest(rdram(), ctx(), func_8027DD88, x, z, kCorners, kCorners + 16);
        return qv::result_f32(ctx());
    }
    float guest_sine(float angle) {
        qv::call_guest(rdram(), ctx(), sinf, angle);
        return qv::result_f32(ctx());
    }
    // The node moves of span `record` for a sag, as the profile sets them.
    Lines node_moves(uint32_t record, float sag) {
        const auto step = static_cast<float>(3.14159265358979 / 8.0);
        Lines lines;
        for (uint32_t k = 1; k <= 7; ++k) {
            const int32_t y = qv::trunc_w(-guest_sine(static_cast<float>(k) * step) * sag);
            lines.push_back(call_line("func_802C1F30", {record, k, 0, static_cast<uint32_t>(y), 0}));
        }
        return lines;
    }
};

TEST_F(SaggingSpansTest, LevelsWithoutSpansTouchNothing) {
    vehicle(1, 1600, 800);
    for (int32_t level : {1, 3, 5, 14, 17, 19, 21, 40, -1, -16}) {
        qv::call_guest(rdram(), ctx(), func_8027D810, level);
        EXPECT_TRUE(calls_.lines().empty()) << level;
    }
}

TEST_F(SaggingSpansTest, EachSpanLevelSagsItsRecordsWithItsAmplitude) {
    calls_.on("func_8027DA10", 3);
    const std::map<int32_t, Lines> golden = {{0, {"func_8027DA10(1, 7, 0x320000)"}},
                                             {4, {"func_8027DA10(1, 7, 0xA00000)"}},
                                             {15, {"func_8027DA10(1, 7, 0x410000)", "func_8027DA10(2, 7, 0x410000)"}},
                                             {16, {"func_8027DA10(1, 7, 0x3C0000)", "func_8027DA10(2, 7, 0x3C0000)"}},
                                             {20, {"func_8027DA10(1, 7, 0x820000)", "func_8027DA10(2, 7, 0x820000)"}}};
    for (const auto& [level, lines] : golden) {
        calls_.clear();
        qv::call_guest(rdram(), ctx(), func_8027D810, level);
        EXPECT_TRUE(same_calls(calls_.lines(), lines)) << level;
    }
}

TEST_F(SaggingSpansTest, TheHeaviestWeightedLoadSetsTheSag) {
    corners({0, 3200, 3200, 0}, {0, 0, 1600, 1600});
    struct Vehicle {
        int32_t type, x, z, active;
        float t;
    };
    struct Case {
        const char* name;
        std::vector<Vehicle> vehicles;
        uint32_t driver_aboard;
        float load;  // in units of the amplitude
        Lines prints;
    };
    const Case cases[] = {
        {"a type 1 in the middle gives its whole weight", {{1, 1600, 800, 1, 0.5f}}, 0, 1.25f, {}},
        {"at corner 0 nothing", {{1, 0, 800, 1, 0.0f}}, 0, 0.0f, {}},
        {"at corner 1 nothing", {{1, 3200, 800, 1, 1.0f}}, 0, 0.0f, {}},
        {"a quarter of the way half", {{4, 800, 800, 1, 0.25f}}, 0, 1.0f, {}},
        {"the larger of two loads, not their sum", {{1, 1600, 800, 1, 0.5f}, {8, 800, 800, 1, 0.25f}}, 0, 1.5f, {}},
        {"type 9 weighs nothing", {{9, 1600, 800, 1, 0.5f}}, 0, 0.0f, {}},
        {"type 254 is never counted", {{254, 1600, 800, 1, 0.5f}}, 0, 0.0f, {}},
        {"the driver on foot counts while not aboard", {{0, 1600, 800, 1, 0.5f}}, 0, 1.0f, {}},
        {"the driver on foot is ignored while aboard",
         {{0, 1600, 800, 1, 0.5f}, {2, 800, 800, 1, 0.25f}},
         1,
         0.75f,
         {}},
        {"an inactive record inside gives none", {{1, 1600, 800, 0, 0.5f}}, 0, 0.0f, {}},
        {"outside both triangles gives none", {{1, 1600, 1601, 1, 0.5f}, {1, 3201, 800, 1, 0.5f}}, 0, 0.0f, {}},
        {"the boundary counts", {{1, 3200, 1600, 1, 0.5f}, {2, 1600, 0, 1, 0.5f}}, 0, 1.5f, {}},
        {"type 255 has its own weight", {{255, 1600, 800, 1, 0.5f}}, 0, 0.5f, {}},
        {"only the type's low byte selects the weight", {{0x10001, 1600, 800, 1, 0.5f}}, 0, 1.25f, {}},
        // A type without a weight weighs its own fraction t (what f0 holds for the console).
        {"type 6 weighs its fraction", {{6, 2400, 800, 1, 0.75f}}, 0, 0.375f, {"func_8029A7E4(0x8030C6E0)"}},
        {"type 17 too", {{17, 800, 800, 1, 0.25f}}, 0, 0.125f, {"func_8029A7E4(0x8030C6E0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(0));
        std::map<int32_t, float> t_of;
        for (const Vehicle& v : c.vehicles) {
            vehicle(v.type, v.x, v.z, v.active);
            t_of[v.x] = v.t;
        }
        gDriverAboard.set(rdram(), c.driver_aboard);
        calls_.on("func_8027DD88", 4).effect([&t_of](uint8_t*, GuestCpuContext* x) {
            x->set_f32(0, t_of.at(x->s32(qv::reg::a0)));
        });
        calls_.clear();
        EXPECT_EQ(load(), c.load * 3276800.0f);
        EXPECT_EQ(lines_with("func_8029A7E4"), c.prints);
    }
}

TEST_F(SaggingSpansTest, TheFractionIsTakenAlongTheMeasuringEdgeParallelToTheSide) {
    struct Case {
        std::vector<int32_t> xs, zs;
        int32_t x, z;
        float t;
    };
    // The quotient is moved half a unit away from zero before the fraction is taken.
    for (const Case& c : {Case{{0, 3200, 3200, 0}, {0, 0, 1600, 1600}, 1600, 800, 0.5001562237739563f},
                          Case{{0, 3200, 3200, 0}, {0, 0, 1600, 1600}, 0, 800, 0.00015624999650754035f},
                          Case{{0, 3200, 4800, 1600}, {0, 0, 1600, 1600}, 2400, 800, 0.5001562237739563f},
                          Case{{0, 3200, 4800, 1600}, {0, 0, 1600, 1600}, 4000, 800, 1.000156283378601f},
                          Case{{0, 0, 1600, 1600}, {0, 3200, 3200, 0}, 800, 1600, 0.5001562237739563f},
                          Case{{3200, 0, 0, 3200}, {0, 0, 1600, 1600}, 800, 800, 0.7498437762260437f}}) {
        for (uint32_t i = 0; i < 4; ++i) {
            qv::write_s32(rdram(), kCorners + 4 * i, c.xs[i]);
            qv::write_s32(rdram(), kCorners + 16 + 4 * i, c.zs[i]);
        }
        EXPECT_EQ(fraction(c.x, c.z), c.t) << c.x << ", " << c.z;
    }
}

TEST_F(SaggingSpansTest, EveryTypesWeightComesFromItsOwnWord) {
    for (const auto& [type, address] : kWeights) {
        qv::write_f32(rdram(), address, 100.0f + static_cast<float>(type));
        qv::call_guest(rdram(), ctx(), func_8027E228, type);
        EXPECT_EQ(qv::result_f32(ctx()), 100.0f + static_cast<float>(type)) << type;
    }
    ctx()->set_f32(0, 7.0f);
    qv::call_guest(rdram(), ctx(), func_8027E228, 9u);
    EXPECT_EQ(qv::result_f32(ctx()), 0.0f);
    for (uint32_t type : {6u, 7u, 11u, 12u, 17u, 254u}) {
        ctx()->set_f32(0, 7.0f);
        qv::call_guest(rdram(), ctx(), func_8027E228, type);
        EXPECT_EQ(qv::result_f32(ctx()), 7.0f) << type;
    }
    EXPECT_EQ(lines_with("func_8029A7E4").size(), 6u);
}

TEST_F(SaggingSpansTest, AFrameWritesAllSevenNodesOfEachSpanFromItsOwnLoad) {
    calls_.on("func_8027DD88", 4).effect([](uint8_t*, GuestCpuContext* x) { x->set_f32(0, 0.5f); });
    vehicle(1, 1600, 800);  // on span 1 only
    qv::call_guest(rdram(), ctx(), func_8027D810, 15);
    Lines golden = node_moves(1, 1.25f * 4259840.0f);  // 0x410000
    const Lines empty = node_moves(2, 0.0f);
    golden.insert(golden.end(), empty.begin(), empty.end());
    EXPECT_TRUE(same_calls(lines_with("func_802C1F30"), golden));
    // The middle node sinks by the whole sag (the seeded sine series gives 1.0000036 at pi / 2).
    EXPECT_EQ(golden[3], "func_802C1F30(1, 4, 0, 0xFFAEBFED, 0)");
    EXPECT_EQ(golden[7], "func_802C1F30(2, 1, 0, 0, 0)") << "an empty span rests";
    EXPECT_TRUE(same_calls(lines_with("func_802C1EE0"), {"func_802C1EE0(1)", "func_802C1EE0(2)"}));
}

TEST_F(SaggingSpansTest, TheTravellingRippleStartsOneTwentiethOfARadianFurtherEachCall) {
    gSpanRippleCounter.set(rdram(), 20);
    qv::call_guest(rdram(), ctx(), func_8027D8F4, 3u, 2, 1000);
    const auto step = static_cast<float>(6.28318530717959 / 3.0);
    const float first = 1.0f, second = first + step;
    EXPECT_TRUE(same_calls(
        lines_with("func_802C1F30"),
        {call_line("func_802C1F30", {3, 1, 0, static_cast<uint32_t>(qv::trunc_w(-guest_sine(first) * 1000.0f)), 0}),
         call_line("func_802C1F30", {3, 2, 0, static_cast<uint32_t>(qv::trunc_w(-guest_sine(second) * 1000.0f)), 0})}));
    EXPECT_EQ(gSpanRippleCounter.get(rdram()), 21);
    calls_.clear();
    qv::call_guest(rdram(), ctx(), func_8027D8F4, 3u, 0, 1000);
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_EQ(gSpanRippleCounter.get(rdram()), 22) << "counted with no node too";
    EXPECT_NE(qv::lookup_guest_function(0x8027D8F4), nullptr);
}

}  // namespace
