#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/ripple_surface_fixture.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace objects_ripple_surface_draw_test {

namespace {

using qv::test::GfxRows;

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;

uint32_t physical(uint32_t address) { return address & 0x1FFFFFFF; }

class RippleSurfaceDrawTest : public qv::test::RippleSurfaceTest {
protected:
    RippleSurfaceDrawTest() { qv::write_u32(rdram(), kCursorWord, kList); }

    uint32_t draw(uint32_t buffer, uint32_t pass) {
        qv::call_guest(rdram(), ctx(), func_8027F1F8, kCursorWord, buffer, pass);
        return qv::read_u32(rdram(), kCursorWord);
    }
    uint32_t word(const qv::GuestVar<uint32_t>& table, uint32_t i) { return qv::read_u32(rdram(), table.at(i)); }
    uint32_t grid(uint32_t buffer, uint32_t index) {
        return physical(ObjectVtx::at(word(gRippleVertexBuffers, buffer), index));
    }

    // A chunk of n top vertices from grid index top and n bottom ones from index bottom.
    GfxRows chunk(uint32_t buffer, uint32_t top, uint32_t bottom, uint32_t n) {
        GfxRows rows = {{0x04000000 | ((n - 1) * 16) << 16 | n * 16, grid(buffer, top)},
                        {0x04000000 | (((n - 1) * 16) | 8) << 16 | n * 16, grid(buffer, bottom)}};
        for (uint32_t k = 0; k + 1 < n; ++k) {
            rows.push_back({0xBF000000, (10 * k + 10) << 16 | (10 * k) << 8 | (10 * k + 80)});
            rows.push_back({0xBF000000, (10 * k + 80) << 16 | (10 * k + 90) << 8 | (10 * k + 10)});
        }
        return rows;
    }
    GfxRows box_load(uint32_t box) { return {{0x04700080, physical(box)}, {0xBE000000, 0x00000140}}; }

    std::vector<int16_t> corner(uint32_t box, uint32_t k) {
        const uint32_t v = ObjectVtx::at(box, k);
        return {qv::read_s16(rdram(), v), qv::read_s16(rdram(), v + 2), qv::read_s16(rdram(), v + 4)};
    }
    // A grid of nx x nz cells 10 units wide from x = 0, z = 20 .. z1, set up.
    void wide_grid(uint8_t nx, uint8_t nz, int16_t z1) {
        Row grid;
        grid.nx = nx;
        grid.nz = nz;
        grid.x0 = 0;
        grid.x1 = static_cast<int16_t>(10 * nx);
        grid.z1 = z1;
        seed_row(grid);
        setup();
    }
    std::vector<uint8_t> normal(uint32_t buffer, uint32_t i, uint32_t j) {
        return guest_bytes(vertex(buffer, i, j) + 12, 4);
    }
};

const GfxRows kClose = {{0xE7000000, 0}, {0xBA001001, 0x00010000}, {0xE7000000, 0}};

TEST_F(RippleSurfaceDrawTest, OnlyTheCallOfTheSurfacesPassDraws) {
    setup();
    EXPECT_EQ(draw(0, 0), kList);
    EXPECT_EQ(qv::read_u32(rdram(), kList), 0u);
    EXPECT_EQ(draw(0, 0x100), kList) << "only the pass's low byte counts";
    EXPECT_NE(draw(0, 1), kList);

    qv::call_guest(rdram(), ctx(), func_8027E344, 9u);  // a level without a surface
    qv::write_u32(rdram(), kCursorWord, kList + 0x800);
    EXPECT_EQ(draw(0, 1), kList + 0x800);
    EXPECT_EQ(draw(0, 0), kList + 0x800);
}

TEST_F(RippleSurfaceDrawTest, CrossFadeMaterialAndTheSubListOfATwoByOneGrid) {
    setup(40);
    update(0);
    gRippleFrame.set(rdram(), 2);  // texture 2 into TMEM 0, texture 0 into 0x100
    gRippleFade.set(rdram(), 75);
    const uint32_t end = draw(0, 1);
    const uint32_t sub = word(gRippleSubLists, 0), box = word(gRippleBoxBuffers, 0);
    const GfxRows material = {{0xE7000000, 0},
                              {0xBA001402, 0x00100000},
                              {0xB900031D, 0x00504A50},
                              {0xB6000000, 0xFFFFFFFF},
                              {0xB7000000, 0x00002205},
                              {0xBB000001, 0xFFFFFFFF},
                              {0xFC277FFF, 0x1FFCFE3B},
                              {0xBA001001, 0},
                              {0xFD100000, word(gRippleTextures, 2) + 0x80000000},
                              {0xF5100000, 0x07000000},
                              {0xE6000000, 0},
                              {0xF3000000, 0x073FF100},
                              {0xFD100000, word(gRippleTextures, 0) + 0x80000000},
                              {0xE8000000, 0},
                              {0xF5100100, 0x07000000},
                              {0xE6000000, 0},
                              {0xF3000000, 0x073FF100},
                              {0xF5101000, 0x00094250},
                              {0xF2002002, 0x0007E07E},
                              {0xF5101100, 0x01094250},
                              {0xF2002002, 0x0107E07E},
                              {0xFA00004B, 0x000000AA}};
    EXPECT_TRUE(same_f3d(kList, end, material + GfxRows{{0x06000000, physical(sub)}} + kClose));
    // One chunk of 3 + 3 vertices and four triangles; loaded 6, so the box closes after the walk.
    const GfxRows chunk_words = {{0x04200030, physical(word(gRippleVertexBuffers, 0))},
                                 {0x04280030, physical(word(gRippleVertexBuffers, 0) + 48)},
                                 {0xBF000000, 0x000A0050},
                                 {0xBF000000, 0x00505A0A},
                                 {0xBF000000, 0x00140A5A},
                                 {0xBF000000, 0x005A6414}};
    EXPECT_TRUE(same_f3d(sub, sub + 8 * 9, box_load(box) + chunk_words + GfxRows{{0xB8000000, 0}}));
    // The band's box: x -10..10, y over the six heights, z 20..30; corner k takes max x for
    // bit 1, max y for bit 0, max z for bit 2.
    int16_t low = 0x7FFF, high = -0x8000;
    for (uint32_t k = 0; k < 6; ++k) {
        const int16_t y = qv::read_s16(rdram(), vertex(0, k % 3, k / 3) + ObjectVtx::kY);
        low = std::min(low, y);
        high = std::max(high, y);
    }
    EXPECT_LT(low, high);
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(corner(box, k), (std::vector<int16_t>{static_cast<int16_t>((k & 2) ? 10 : -10), (k & 1) ? high : low,
                                                        static_cast<int16_t>((k & 4) ? 30 : 20)}))
            << k;
    }
    EXPECT_EQ(qv::read_u32(rdram(), box + 128), 0u) << "one box";
    EXPECT_EQ(normal(0, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0})) << "mode 0 writes no normal";
}

TEST_F(RippleSurfaceDrawTest, SevenColumnsCloseASubListEveryTwoRows) {
    wide_grid(7, 3, 50);
    const uint32_t end = draw(1, 1);
    const uint32_t sub = word(gRippleSubLists, 1), box = word(gRippleBoxBuffers, 1);
    const uint32_t first_list = 2 + 2 * 16 + 1;  // box load and cull, two chunks, end
    const GfxRows calls = {{0x06000000, physical(sub)}, {0x06000000, physical(sub + 8 * first_list)}};
    EXPECT_TRUE(same_f3d(kList + 8 * 22, end, calls + kClose));
    const GfxRows first = box_load(box) + chunk(1, 0, 8, 8) + chunk(1, 8, 16, 8) + GfxRows{{0xB8000000, 0}};
    const GfxRows second = box_load(box + 128) + chunk(1, 16, 24, 8) + GfxRows{{0xB8000000, 0}};
    EXPECT_TRUE(same_f3d(sub, sub + 8 * static_cast<uint32_t>(first.size() + second.size()), first + second));
    EXPECT_EQ(corner(box, 0), (std::vector<int16_t>{0, 0, 20})) << "rows 0..2";
    EXPECT_EQ(corner(box, 7), (std::vector<int16_t>{70, 0, 40}));
    EXPECT_EQ(corner(box + 128, 0), (std::vector<int16_t>{0, 0, 40})) << "rows 2..3";
    EXPECT_EQ(corner(box + 128, 7), (std::vector<int16_t>{70, 0, 50}));
}

TEST_F(RippleSurfaceDrawTest, TenColumnsGiveChunksSharingColumnSeven) {
    wide_grid(10, 1, 30);
    const uint32_t end = draw(0, 1);
    const uint32_t sub = word(gRippleSubLists, 0), box = word(gRippleBoxBuffers, 0);
    EXPECT_TRUE(same_f3d(kList + 8 * 22, end, GfxRows{{0x06000000, physical(sub)}} + kClose));
    // Columns 0..7, then 7..10 (its loads 04300040 and 04380040); 24 loaded: closed after the walk.
    const GfxRows list = box_load(box) + chunk(0, 0, 11, 8) + chunk(0, 7, 18, 4) + GfxRows{{0xB8000000, 0}};
    EXPECT_TRUE(same_f3d(sub, sub + 8 * static_cast<uint32_t>(list.size()), list));
    EXPECT_EQ(list[2 + 16].w0, 0x04300040u);
    EXPECT_EQ(list[2 + 16 + 1].w0, 0x04380040u);
}

TEST_F(RippleSurfaceDrawTest, AFlatReflectingGridEndsWithTheNormalsOfBothTriangleKinds) {
    Row flat;
    flat.mode = 1;
    flat.x_amplitude = 0;
    flat.z_amplitude = 0;
    seed_row(flat);
    setup();
    update(0);
    const uint32_t end = draw(0, 1);
    const uint32_t sub = word(gRippleSubLists, 0);
    const GfxRows material = {
        {0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x00504A50},
        {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00062205}, {0xBB000001, 0x07C007C0},
        {0xFCFFFFFF, 0xFFFCF67B}, {0xFA000000, 0x000000AA}, {0xFD100000, word(gRippleTextures, 0) + 0x80000000},
        {0xF5100000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x073FF100},
        {0xE7000000, 0},          {0xF5101000, 0x00080200}, {0xF2000000, 0x0007C07C}};
    EXPECT_TRUE(same_f3d(kList, end, material + GfxRows{{0x06000000, physical(sub)}} + kClose));
    const std::vector<uint8_t> up = {0, 120, 0, 0}, down = {0, 0x88, 0, 0};
    EXPECT_EQ(normal(0, 0, 0), up);
    EXPECT_EQ(normal(0, 1, 0), up);
    EXPECT_EQ(normal(0, 2, 0), down) << "the last column";
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(normal(0, i, 1), down) << "the last row, column " << i;
    EXPECT_EQ(normal(1, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0})) << "the other buffer keeps its bytes";
}

TEST_F(RippleSurfaceDrawTest, TheNormalOfASlopedTriangleHasLength120) {
    setup();
    const uint32_t v = word(gRippleVertexBuffers, 0);
    write_vertices(v, {{0, 0, 0, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 50, 0, 0, 0, 0}});
    qv::call_guest(rdram(), ctx(), func_802802D4, v, 0u, 1u, 3u);
    // (0, 0, 50) x (30, 40, 0) = (-2000, 1500, 0): length 2500, scaled by 120 / 2500.
    for (uint32_t k : {0u, 1u, 3u})
        EXPECT_EQ(guest_bytes(v + 16 * k + 12, 4), (std::vector<uint8_t>{0xA0, 72, 0, 0})) << k;
    EXPECT_EQ(guest_bytes(v + 32 + 12, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Degenerate: the length is taken as 1.
    write_vertices(v, {{5, 5, 5, 0, 0, 0, 0x11223344}, {5, 5, 5, 0, 0, 0, 0}, {5, 5, 5, 0, 0, 0, 0}});
    qv::call_guest(rdram(), ctx(), func_802802D4, v, 0u, 1u, 2u);
    EXPECT_EQ(guest_bytes(v + 12, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(RippleSurfaceDrawTest, ThirtySevenBandsFitTheBoxBlockAndAThirtyEighthEndsTheProgram) {
    Row tall;
    tall.nx = 7;
    tall.nz = 74;  // two rows per sub-list: 37
    seed_row(tall);
    setup();
    draw(0, 1);
    const uint32_t box = word(gRippleBoxBuffers, 0);
    EXPECT_NE(qv::read_u32(rdram(), box + 36 * 128 + 4), 0u) << "the 37th box is written";
    EXPECT_EQ(qv::read_u32(rdram(), box + 37 * 128), 0u);

    tall.nz = 75;
    seed_row(tall);
    setup();
    EXPECT_EXIT(draw(0, 1), testing::ExitedWithCode(71),
                qv::test::fatal_line("gRippleBoxBuffers", word(gRippleBoxBuffers, 0)));
}

}  // namespace

}  // namespace objects_ripple_surface_draw_test
