#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;

// The globe's ROM block decodes to kBlockSize bytes at the heap top; every
// face scale is 250, so a vertex lies on the sphere of radius 250.
class GlobeModelTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kHeap = 0x80100000;
    static constexpr uint32_t kBlockSize = 0x1E000;
    static constexpr uint32_t kEnd = kHeap + kBlockSize;
    static constexpr uint32_t kVertices = 0x80215A88;
    static constexpr uint32_t kListCommands = 7988;

    GlobeModelTest() {
        gHeapTop.set(rdram(), kHeap);
        for (uint32_t i = 0; i < 18; ++i) qv::write_f64(rdram(), 0x8020EFC0 + 8 * i, 250.0);
        calls.on("func_8028B4C4", 6).effect([](uint8_t* ram, GuestCpuContext* c) {
            qv::write_u32(ram, c->u32(qv::reg::a2), kBlockSize);
        });
    }
    uint32_t build() {
        qv::call_guest(rdram(), ctx(), func_801F1568);
        return qv::result_u32(ctx());
    }
    uint32_t command(uint32_t index, uint32_t word) { return qv::read_u32(rdram(), kEnd + 8 * index + 4 * word); }
    int16_t vertex_half(uint32_t index, uint32_t offset) { return qv::read_s16(rdram(), kVertices + 16 * index + offset); }

    CallRecorder calls;
};

TEST_F(GlobeModelTest, TheBlockIsLoadedAndTheListOf7988CommandsFollowsIt) {
    EXPECT_EQ(build(), kEnd);
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8028B4C4", {0x66C900, kHeap, 0x807EFFEC, 13, 0, 1})}));
    EXPECT_EQ(qv::read_u32(rdram(), 0x807EFFEC), kBlockSize);  // the size word the loader wrote back
    EXPECT_EQ(gHeapTop.get(rdram()), kEnd + 8 * kListCommands);
    EXPECT_EQ(8 * kListCommands, 63904u);
    EXPECT_EQ(command(kListCommands - 1, 0), 0xB8000000u);  // G_ENDDL last
    for (uint32_t n = 0; n < 6; ++n) EXPECT_EQ(qv::read_u32(rdram(), gLevelSelectMarkerTextures.at(n)), kEnd - 0x6000 + 0x1000 * n);
    EXPECT_EQ(gLevelSelectFieldTexture.get(rdram()), kEnd - 0x6600);
    // Every command is one the globe uses.
    for (uint32_t i = 0; i < kListCommands; ++i) {
        const uint32_t op = command(i, 0) >> 24;
        EXPECT_TRUE(op == 0xBB || op == 0x04 || op == 0xFD || op == 0xF5 || op == 0xF4 || op == 0xF2 || op == 0xBF ||
                    op == 0xB8)
            << i;
    }
}

TEST_F(GlobeModelTest, TheGridRunsFromMinus250ToExactly250) {
    build();
    const int32_t coordinates[8] = {-250, -178, -107, -35, 35, 107, 178, 250};
    for (uint32_t j = 0; j < 8; ++j) {
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t n = i + 8 * j;
            EXPECT_EQ(qv::read_s32(rdram(), gGlobeGridX.at(n)), coordinates[i]) << n;
            EXPECT_EQ(qv::read_s32(rdram(), gGlobeGridY.at(n)), coordinates[j]) << n;
            EXPECT_EQ(qv::read_s32(rdram(), gGlobeGridS.at(n)), int32_t(1024 * i)) << n;
            EXPECT_EQ(qv::read_s32(rdram(), gGlobeGridT.at(n)), int32_t(1024 * j)) << n;
        }
    }
}

TEST_F(GlobeModelTest, VerticesArePushedOutOntoTheSphereWithTheirNormals) {
    for (uint32_t v = 0; v < 384; ++v) qv::write_u16(rdram(), kVertices + 16 * v + 6, 0x5A5A);
    build();
    // Face 0's first point (-250, -250, +250) lies on the cube's corner:
    // 250 / sqrt(3) = 144.3 and 127 / sqrt(3) = 73.3, truncated.
    EXPECT_EQ(vertex_half(0, 0), -144);
    EXPECT_EQ(vertex_half(0, 2), -144);
    EXPECT_EQ(vertex_half(0, 4), 144);
    EXPECT_EQ(qv::read_s8(rdram(), kVertices + 12), -73);
    EXPECT_EQ(qv::read_s8(rdram(), kVertices + 14), 73);
    EXPECT_EQ(qv::read_u8(rdram(), kVertices + 15), 255);
    // Faces 2..5 put the cube coordinate on y, y, x, x; each point lies within
    // a unit of the sphere and the flag halves stay.
    const int16_t centre_axis[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t n = 0; n < 64; ++n) {
            const uint32_t v = 64 * f + n;
            const double x = vertex_half(v, 0), y = vertex_half(v, 2), z = vertex_half(v, 4);
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 250.0, 2.0) << v;
            EXPECT_EQ(qv::read_u16(rdram(), kVertices + 16 * v + 6), 0x5A5A);
            EXPECT_EQ(vertex_half(v, 8), int16_t(1024 * (n % 8)));
            EXPECT_EQ(vertex_half(v, 10), int16_t(1024 * (n / 8)));
        }
        // Point (3, 3) and (4, 4) lie near the face's centre, on its axis side.
        const uint32_t centre = 64 * f + 3 + 8 * 3;
        for (uint32_t a = 0; a < 3; ++a) {
            if (centre_axis[f][a] != 0) {
                EXPECT_GT(vertex_half(centre, 2 * a) * centre_axis[f][a], 200) << f;
            }
        }
    }
}

TEST_F(GlobeModelTest, EachCellLoadsItsFiveMipLevelsBeforeItsTwoTriangles) {
    build();
    const uint32_t h = kHeap;
    const GfxRows start = {
        {0xBB002001, 0x80008000},           // five levels, tile 0, on
        {0x04700080, kVertices},            // row 0 into slots 0..7
        {0x04780080, kVertices + 8 * 16},   // row 1 into slots 8..15
        // level 0: 17 x 17 texels, 5 words a line at TMEM 0
        {0xFD100010, h},
        {0xF5100A00, 0x07000000},
        {0xF4000000, 0x07044044},
        {0xF5100A00, 0x00000000},
        {0xF2000000, 0x00040040},
        // level 1: 9 x 9 at 0x248, 3 words a line at TMEM 85, shifts 1
        {0xFD100008, h + 0x248},
        {0xF5100655, 0x07000000},
        {0xF4000000, 0x07024024},
        {0xF5100655, 0x01000401},
        {0xF2000000, 0x01020020},
    };
    const GfxRows got = qv::test::guest_list(rdram(), kEnd, 13);
    for (size_t i = 0; i < start.size(); ++i) {
        EXPECT_EQ(got[i].w0, start[i].w0) << i;
        EXPECT_EQ(got[i].w1, start[i].w1) << i;
    }
    // TMEM of the five levels, the image offsets, and each level's tile size
    // over cell (0, 0, 0).
    const uint32_t tmem[5] = {0, 85, 112, 122, 125};
    const uint32_t offset[5] = {0, 0x248, 0x2F0, 0x328, 0x340};
    for (uint32_t l = 0; l < 5; ++l) {
        const uint32_t first = 3 + 5 * l;
        EXPECT_EQ(command(first, 1), h + offset[l]) << l;
        EXPECT_EQ(command(first + 1, 0) & 0x1FF, tmem[l]) << l;
        EXPECT_EQ(command(first + 3, 0) & 0x1FF, tmem[l]) << l;
        EXPECT_EQ(command(first + 3, 1) >> 24, l);
        const uint32_t k = 16 >> l;
        EXPECT_EQ(command(first + 4, 1), (l << 24) | (4 * k << 12) | 4 * k) << l;
    }
    // Face 0 winds first: (A, D, C), (A, B, D) with A = 0, B = 1, C = 8, D = 9.
    EXPECT_EQ(command(28, 1), (0u << 16) | (90u << 8) | 80u);
    EXPECT_EQ(command(29, 1), (0u << 16) | (10u << 8) | 90u);
}

TEST_F(GlobeModelTest, OddRowsTakeTheUpperRowFromSlots8To15AndFacesWindByTheirSide) {
    build();
    // Face f's list: 8 vertex loads and 49 cells of 27 commands after G_TEXTURE.
    auto face_start = [](uint32_t f) { return 1 + f * (8 + 49 * 27); };
    auto cell_triangles = [&](uint32_t f, uint32_t j, uint32_t i) {
        return face_start(f) + 1 + j * (1 + 7 * 27) + 1 + i * 27 + 25;
    };
    auto slots = [&](uint32_t index) {
        const uint32_t w1 = command(index, 1);
        return std::vector<uint32_t>{(w1 >> 16 & 0xFF) / 10, (w1 >> 8 & 0xFF) / 10, (w1 & 0xFF) / 10};
    };
    // Row 1 of face 0 is the upper row in slots 8..15; row 2's points went into 0..7.
    EXPECT_EQ(command(face_start(0) + 1 + 1 * (1 + 7 * 27), 0), 0x04700080u);
    EXPECT_EQ(command(face_start(0) + 1 + 1 * (1 + 7 * 27), 1), kVertices + 16 * 16);
    EXPECT_EQ(slots(cell_triangles(0, 1, 2)), (std::vector<uint32_t>{10, 3, 2}));  // A = 10, D = 3, C = 2
    EXPECT_EQ(slots(cell_triangles(0, 1, 2) + 1), (std::vector<uint32_t>{10, 11, 3}));
    // Face 1 winds second: (A, C, D), (A, D, B).
    EXPECT_EQ(slots(cell_triangles(1, 0, 0)), (std::vector<uint32_t>{0, 8, 9}));
    EXPECT_EQ(slots(cell_triangles(1, 0, 0) + 1), (std::vector<uint32_t>{0, 9, 1}));
    EXPECT_EQ(slots(cell_triangles(5, 6, 6)), (std::vector<uint32_t>{6, 14, 15}));  // even row 6: A = 6, C = 14, D = 15
    // Every triangle of an odd row uses at least one of slots 8..15 as A.
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t j = 1; j < 7; j += 2) {
            for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(slots(cell_triangles(f, j, i))[0], 8 + i);
        }
    }
    // The cell pictures of face 3, row 4, column 5.
    EXPECT_EQ(command(cell_triangles(3, 4, 5) - 25, 1), kHeap + 840 * (49 * 3 + 7 * 4 + 5));
}

TEST_F(GlobeModelTest, AHeapWithoutRoomForTheListEndsTheProgramBeforeTheListIsWritten) {
    constexpr uint32_t kTop = 0x801E7000 - kBlockSize - 0x100;  // the block fits, its list does not
    gHeapTop.set(rdram(), kTop);
    EXPECT_EXIT(build(), testing::ExitedWithCode(71),
                qv::test::exact_line("{\"event\":\"heap_allocation\",\"allocation\":\"globe list\","
                                     "\"heap_top\":\"0x801E6F00\",\"bytes\":63904,\"limit\":\"0x801E7000\"}"));
}

}  // namespace
