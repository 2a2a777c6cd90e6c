#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// A deterministic random source: the nth draw (from 0) answers
// low + (n mod (high - low)), and the matrix routines are recorded only.
class QuadFieldTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kHeap = 0x80100000;
    static constexpr uint32_t kField = 0x80180000;  // the field's three pictures
    static constexpr uint32_t kTable0 = 0x80316CB8, kTable1 = 0x80338150;
    static constexpr uint32_t kListCommands = 347;

    QuadFieldTest() {
        gHeapTop.set(rdram(), kHeap);
        gLevelSelectFieldTexture.set(rdram(), kField);
        qv::write_f32(rdram(), 0x8020F080, 30000.0f);
        calls.on("guPerspective", 7).effect([](uint8_t* ram, GuestCpuContext* c) {
            qv::write_u16(ram, c->u32(qv::reg::a1), 0x1234);
        });
        calls.on("guLookAt", 10);
        calls.on("guest_empty_function", 2);
        calls.on("func_801FDCA4", 3).real();
        calls.on("func_8026A828", 2).effect([this](uint8_t*, GuestCpuContext* c) {
            const int32_t low = c->s32(qv::reg::a0), high = c->s32(qv::reg::a1);
            c->set_s32(qv::reg::v0, low + static_cast<int32_t>(draws_++ % static_cast<uint32_t>(high - low)));
        });
    }
    uint32_t build() {
        qv::call_guest(rdram(), ctx(), func_801F2E20);
        return qv::result_u32(ctx());
    }
    int16_t half(uint32_t table, uint32_t quad, uint32_t vertex, uint32_t offset) {
        return qv::read_s16(rdram(), table + 64 * quad + 16 * vertex + offset);
    }

    CallRecorder calls;
    uint32_t draws_ = 0;
};

TEST_F(QuadFieldTest, MatricesThenEveryQuadSeededDepthFirstThenSpeedXAndY) {
    const uint32_t list = build();
    EXPECT_EQ(list, kHeap + 128);
    Lines golden = {
        call_line("guPerspective", {kHeap, 0x80217288, bits(45.0f), 0x3FAAAAAB, bits(100.0f), bits(30000.0f), bits(1.0f)}),
        call_line("guLookAt", {kHeap + 64, 0, 0, 0, 0, 0, bits(1.0f), 0, bits(1.0f), 0}),
    };
    uint32_t n = 0;
    for (uint32_t q = 0; q < 128; ++q) {
        const uint32_t z = n++ % 25000;
        golden.push_back(call_line("func_8026A828", {0, 25000}));
        golden.push_back(call_line("func_801FDCA4", {kTable0, q, z}));
        golden.push_back(call_line("func_8026A828", {80, 200}));
        golden.push_back(call_line("func_8026A828", {static_cast<uint32_t>(-4000), 4000}));
        golden.push_back(call_line("func_8026A828", {static_cast<uint32_t>(-4000), 4000}));
        n += 3;
    }
    golden.push_back(call_line("guest_empty_function", {kTable0, 8192}));
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 128 + 8 * kListCommands);
    EXPECT_EQ(qv::read_u32(rdram(), list + 8 * (kListCommands - 1)), 0xB8000000u);
}

TEST_F(QuadFieldTest, SquaresAre110UnitsWideAroundTheirRandomCentres) {
    build();
    for (uint32_t q = 0; q < 128; ++q) {
        const uint32_t n = 4 * q;  // draws: depth n, speed n + 1, x n + 2, y n + 3
        const auto z = static_cast<int16_t>(n % 25000);
        const int32_t x = -4000 + static_cast<int32_t>((n + 2) % 8000), y = -4000 + static_cast<int32_t>((n + 3) % 8000);
        EXPECT_EQ(qv::read_u8(rdram(), gQuadFieldSpeeds.at(q)), 80 + (n + 1) % 120) << q;
        const int32_t corners[4][2] = {{x - 55, y - 55}, {x - 55, y + 54}, {x + 54, y + 54}, {x + 54, y - 55}};
        const int16_t texture[4][2] = {{0, 0}, {0, 960}, {960, 960}, {960, 0}};
        for (uint32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(half(kTable0, q, v, 0), corners[v][0]) << q << " " << v;
            EXPECT_EQ(half(kTable0, q, v, 2), corners[v][1]) << q << " " << v;
            EXPECT_EQ(half(kTable0, q, v, 4), z) << q << " " << v;
            EXPECT_EQ(half(kTable0, q, v, 8), texture[v][0]);
            EXPECT_EQ(half(kTable0, q, v, 10), texture[v][1]);
        }
    }
    EXPECT_EQ(guest_bytes(kTable0, 8192), guest_bytes(kTable1, 8192));  // both buffers hold the same field
}

TEST_F(QuadFieldTest, TheListLoadsThePicturesAtQuads0_43And86) {
    const uint32_t list = build();
    const qv::test::GfxRows rows = qv::test::guest_list(rdram(), list, kListCommands);
    EXPECT_EQ(rows[0].w0, 0xB4000000u);
    EXPECT_EQ(rows[0].w1, 0x1234u);  // the normalisation guPerspective gave
    EXPECT_EQ(rows[1].w0, 0x01030040u);
    EXPECT_EQ(rows[1].w1, kHeap);
    EXPECT_EQ(rows[2].w0, 0x01020040u);
    EXPECT_EQ(rows[2].w1, kHeap + 64);
    EXPECT_EQ(rows[3].w0, 0xBB000001u);
    EXPECT_EQ(rows[3].w1, 0x80008000u);
    // Walk the list: which quad each picture load comes before.
    std::vector<uint32_t> loaded_before;
    uint32_t quads = 0, vertex_loads = 0;
    for (size_t i = 4; i < rows.size(); ++i) {
        const uint32_t op = rows[i].w0 >> 24;
        if (op == 0x04) {
            EXPECT_EQ(rows[i].w0, 0x04F00100u);
            EXPECT_EQ(rows[i].w1, 0x02000000u + 0x15C0 + 256 * vertex_loads++);
        } else if (op == 0xFD) {
            EXPECT_EQ(rows[i].w0, 0xFD100000u);
            EXPECT_EQ(rows[i].w1, kField + 512 * loaded_before.size());
            loaded_before.push_back(quads);
            const qv::test::GfxRows load(rows.begin() + static_cast<long>(i) + 1, rows.begin() + static_cast<long>(i) + 7);
            const qv::test::GfxRows expected = {{0xF5100000, 0x07080200}, {0xE6000000, 0},
                                                {0xF3000000, 0x070FF200}, {0xE7000000, 0},
                                                {0xF5100800, 0x00080200}, {0xF2000000, 0x0003C03C}};
            for (size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(load[k].w0, expected[k].w0) << k;
                EXPECT_EQ(load[k].w1, expected[k].w1) << k;
            }
        } else if (op == 0xBF) {
            const uint32_t k = quads % 4;
            const uint32_t first = (rows[i].w1 >> 16 & 0xFF) / 10;
            EXPECT_EQ(first, 4 * k);
            ++i;  // the quad's second triangle
            EXPECT_EQ(rows[i].w1, (40 * k << 16) | ((40 * k + 20) << 8) | (40 * k + 30));
            ++quads;
        }
    }
    EXPECT_EQ(quads, 128u);
    EXPECT_EQ(vertex_loads, 32u);
    EXPECT_EQ(loaded_before, (std::vector<uint32_t>{0, 43, 86}));
    EXPECT_EQ(rows[kListCommands - 2].w0, 0xE7000000u);
}

TEST_F(QuadFieldTest, TheDrawSetsTheFieldsRenderStateAndCallsItsList) {
    constexpr uint32_t kList = 0x80200000;
    gLevelSelectFieldList.set(rdram(), 0x80140000);
    qv::call_guest(rdram(), ctx(), func_801FE5D0, kList);
    EXPECT_EQ(qv::result_u32(ctx()), kList + 72);
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, qv::result_u32(ctx()),
                                    {{0xE7000000, 0},
                                     {0xBA001402, 0},
                                     {0xB6000000, 0xFFFFFFFF},
                                     {0xB7000000, 0x00000204},
                                     {0xB900031D, 0x0F0A7008},
                                     {0xFCFFFFFF, 0xFFFCF279},
                                     {0xBA000C02, 0x00002000},
                                     {0x06000000, 0x80140000},
                                     {0xE7000000, 0}}));
}

// One frame of the field's flight into buffer 1 from buffer 0: zoom 10,
// speed divisor 100, so a quad of speed s moves s / 10 toward the viewer.
class QuadFieldFlightTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kPrevious = 0x80316CB8, kThis = 0x80338150;
    static constexpr int16_t kFar = 20000;

    QuadFieldFlightTest() {
        gFrameIndex.set(rdram(), 1);
        gLevelSelectZoom.set(rdram(), 10.0f);
        gLevelSelectRegion.set(rdram(), 5);
        qv::write_f64(rdram(), 0x80210538, 100.0);
        for (uint32_t j = 0; j < 128; ++j) {
            quad(j, {1000, 1000, 1100, 1100}, {-500, -400, -400, -500}, {kFar, kFar, kFar, kFar}, 0);
        }
        calls.on("func_801FDCA4", 3);
    }
    void quad(uint32_t j, std::array<int16_t, 4> x, std::array<int16_t, 4> y, std::array<int16_t, 4> z, uint8_t speed) {
        for (uint32_t v = 0; v < 4; ++v) {
            const uint32_t vertex = kPrevious + 64 * j + 16 * v;
            qv::write_s16(rdram(), vertex, x[v]);
            qv::write_s16(rdram(), vertex + 2, y[v]);
            qv::write_s16(rdram(), vertex + 4, z[v]);
        }
        qv::write_u8(rdram(), gQuadFieldSpeeds.at(j), speed);
    }
    std::array<int16_t, 4> moved(uint32_t j, uint32_t field) {
        std::array<int16_t, 4> values{};
        for (uint32_t v = 0; v < 4; ++v) values[v] = qv::read_s16(rdram(), kThis + 64 * j + 16 * v + field);
        return values;
    }
    void fly() {
        const std::vector<uint8_t> previous = guest_bytes(kPrevious, 8192);
        qv::call_guest(rdram(), ctx(), func_801FD748);
        EXPECT_EQ(guest_bytes(kPrevious, 8192), previous);  // last frame's table stays as it was
    }
    std::string reseeded(uint32_t j) { return call_line("func_801FDCA4", {kThis, j, 25000}); }

    CallRecorder calls;
};

TEST_F(QuadFieldFlightTest, OutsideTheGlobeOnlyTheDepthMovesOnItSideways) {
    struct Case {
        int32_t region;
        std::array<int16_t, 4> x, y;
    };
    // Steps of -2.5 degrees (angle B) and 1.5 degrees (angle A): 100 units left, 60 units up.
    const Case cases[] = {{5, {1000, 1000, 1100, 1100}, {-500, -400, -400, -500}},
                          {3, {1100, 1100, 1200, 1200}, {-440, -340, -340, -440}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        gLevelSelectRegion.set(rdram(), c.region);
        seed_floats(gLevelSelectAngleStep.address, {-2.5f, 1.5f});
        quad(0, {1000, 1000, 1100, 1100}, {-500, -400, -400, -500}, {900, 950, 1000, 1050}, 120);
        calls.clear();
        fly();
        EXPECT_EQ(moved(0, 0), c.x);
        EXPECT_EQ(moved(0, 2), c.y);
        EXPECT_EQ(moved(0, 4), (std::array<int16_t, 4>{888, 938, 988, 1038}));
        EXPECT_EQ(moved(1, 4), (std::array<int16_t, 4>{kFar, kFar, kFar, kFar}));  // speed 0 keeps z
        EXPECT_TRUE(same_calls(calls.lines(), {}));
    }
}

TEST_F(QuadFieldFlightTest, QuadsBeyondAnEdgeWrapWholeOrAreReplaced) {
    // 0: all four beyond x 4000: wraps whole. 1: the same along y.
    quad(1, {100, 100, 200, 200}, {-4010, -4050, -4050, -4010}, {kFar, kFar, kFar, kFar}, 0);
    quad(0, {4010, 4010, 4050, 4050}, {100, 200, 200, 100}, {kFar, kFar, kFar, kFar}, 0);
    // 2: two vertices between 3890 and 4000 wrap with the two beyond the edge.
    quad(2, {3950, 3950, 4010, 4010}, {100, 200, 200, 100}, {kFar, kFar, kFar, kFar}, 0);
    // 3: two vertices inside 3890 keep their side: replaced.
    quad(3, {3800, 3800, 4010, 4010}, {100, 200, 200, 100}, {kFar, kFar, kFar, kFar}, 0);
    // 4: the last vertex passes z = 0; 5: the first three only.
    quad(4, {100, 100, 200, 200}, {100, 200, 200, 100}, {50, 50, 50, 5}, 100);
    quad(5, {100, 100, 200, 200}, {100, 200, 200, 100}, {5, 5, 5, 50}, 100);
    calls.clear();
    fly();
    EXPECT_EQ(moved(0, 0), (std::array<int16_t, 4>{-3770, -3770, -3730, -3730}));
    EXPECT_EQ(moved(1, 2), (std::array<int16_t, 4>{3770, 3730, 3730, 3770}));
    EXPECT_EQ(moved(1, 0), (std::array<int16_t, 4>{100, 100, 200, 200}));  // x has no overflow
    EXPECT_EQ(moved(2, 0), (std::array<int16_t, 4>{-3830, -3830, -3770, -3770}));
    EXPECT_EQ(moved(5, 4), (std::array<int16_t, 4>{-5, -5, -5, 40}));
    EXPECT_TRUE(same_calls(calls.lines(), {reseeded(3), reseeded(4)}));
}

TEST_F(QuadFieldFlightTest, AQuadInsideTheCentreWindowInBothAxesIsReplaced) {
    // The window over the zoom: 1000 / 10 in x, 500 / 10 in y.
    qv::write_f64(rdram(), 0x80210540, 1000.0);
    qv::write_f64(rdram(), 0x80210548, 500.0);
    for (uint32_t j = 0; j < 3; ++j) quad(j, {99, 99, 300, 300}, {49, 300, 300, 49}, {kFar, kFar, kFar, kFar}, 0);
    quad(1, {100, 100, 300, 300}, {49, 300, 300, 49}, {kFar, kFar, kFar, kFar}, 0);  // x at the window
    quad(2, {-99, -99, 300, 300}, {50, 300, 300, 50}, {kFar, kFar, kFar, kFar}, 0);  // y at the window
    calls.clear();
    fly();
    EXPECT_TRUE(same_calls(calls.lines(), {reseeded(0)}));
}

}  // namespace
