#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_data_builder.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace level_structure_faces_test {

namespace {

using qv::RegisterSet;
using qv::test::fatal_line;
using qv::test::LevelBytes;
namespace reg = qv::reg;

constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kSource = 0x80210000;  // where a section's bytes go
constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kFace = 0x80180000;

const RegisterSet kFaceBuilderChanges =
    RegisterSet::gprs({reg::t4, reg::a0, reg::a1, reg::a2, reg::a3, reg::at, reg::s1, reg::s2, reg::s3, reg::s4,
                       reg::s5, reg::s6, reg::s7, reg::t8}) |
    RegisterSet::fprs({0, 2});

class StructureFacesTest : public qv::test::GuestTest {
protected:
    StructureFacesTest() {
        gHeapTop.set(rdram(), kHeap);
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
        ctx()->set_u32(reg::t0, kBlock);
    }

    // Runs a routine and requires that it changes no register outside `allowed`.
    void run(GuestFunction* routine, RegisterSet allowed = {}) {
        const GuestCpuContext before = *ctx();
        routine(rdram(), ctx());
        const RegisterSet changed = qv::changed_registers(before, *ctx());
        EXPECT_EQ(changed.gpr_mask() & ~allowed.gpr_mask(), 0u) << std::hex << changed.gpr_mask();
        EXPECT_EQ(changed.fpr_mask() & ~allowed.fpr_mask(), 0u) << std::hex << changed.fpr_mask();
    }
    // Section `field` holds `bytes` at kSource; the next field's offset is its end.
    void section(uint32_t field, const LevelBytes& bytes) {
        seed_words(kBlock + field, {kSource - kBlock, kSource - kBlock + bytes.size()});
        seed_bytes(kSource, bytes.bytes());
    }
    void grid_c(int16_t width, int16_t height) {
        qv::write_s16(rdram(), kBlock + 0x10, width);
        qv::write_s16(rdram(), kBlock + 0x12, height);
    }
    // Builds one face of `points` at kFace with the caller bytes t9, v0, t2, gp, t7, t6, s1.
    void build(const std::vector<int32_t>& points, uint32_t word = 0) {
        seed_bytes(kSource, LevelBytes{}.face(points, word).bytes());
        ctx()->set_u32(reg::t5, kSource);
        ctx()->set_u32(reg::t4, kFace);
        run(func_802A41B0, kFaceBuilderChanges);
    }
    int64_t s64(uint32_t offset) { return qv::read_s64(rdram(), kFace + offset); }
    float f32(uint32_t offset) { return qv::read_f32(rdram(), kFace + offset); }
    uint8_t byte(uint32_t address) { return qv::read_u8(rdram(), address); }
    uint32_t word(uint32_t address) { return qv::read_u32(rdram(), address); }
};

TEST_F(StructureFacesTest, AKnownTriangleGetsItsPlaneLengthsAndAxis) {
    build({1, 2, 3, 4, 6, 8, -2, 7, 1}, 0x0ABC);
    // P = source x 8; n = (P0 - P1) x (P0 - P2) = (-24, -32, -40) x (24, -40, 16).
    EXPECT_EQ(s64(0x00), -2112);
    EXPECT_EQ(s64(0x08), -576);
    EXPECT_EQ(s64(0x10), 1728);
    EXPECT_EQ(s64(0x18), -15360);  // -(P1 . n) with P1 = (32, 48, 64)
    EXPECT_FLOAT_EQ(f32(0x24), 7778304.0f);
    EXPECT_FLOAT_EQ(f32(0x20), std::sqrt(7778304.0f));
    EXPECT_EQ(guest_words(kFace + 0x28, 9),
              (std::vector<uint32_t>{8, 16, 24, 32, 48, 64, static_cast<uint32_t>(-16), 56, 8}));
    EXPECT_EQ(qv::read_u16(rdram(), kFace + 0x4C), 0x0ABC);
    EXPECT_EQ(byte(kFace + 0x4E), 2);  // x dominates
    EXPECT_EQ(ctx()->u32(reg::t4), kFace + 96);
    EXPECT_FLOAT_EQ(ctx()->f32(0), std::sqrt(7778304.0f));

    // A level face far from the origin: the plane constant is 64-bit.
    build({4000, 4000, 0, 0, 4000, 0, 0, 4000, 4000});
    EXPECT_EQ(s64(0x08), 32000LL * 32000);
    EXPECT_EQ(s64(0x18), -(32000LL * 32000 * 32000));
    EXPECT_EQ(byte(kFace + 0x4E), 1);
}

TEST_F(StructureFacesTest, DominantAxisTiesPreferZThenY) {
    // With P0 at the origin the normal is P1 x P2.
    struct Case {
        std::vector<int32_t> points;
        uint8_t axis;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, -1, 0, 0, 1, -1}, 0},  // n = (1, 1, 1): z ties both
        {{0, 0, 0, 0, 1, 0, 1, 0, 1}, 0},    // n = (1, 0, -1): z ties x
        {{0, 0, 0, 0, 0, 1, 1, -1, 0}, 1},   // n = (1, 1, 0): y ties x
        {{0, 0, 0, 0, 1, 0, 0, 0, 1}, 2},    // n = (1, 0, 0)
        {{0, 0, 0, 1, 1, 1, 2, 2, 2}, 0},    // collinear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.points));
        build(c.points);
        EXPECT_EQ(byte(kFace + 0x4E), c.axis);
    }
    // The collinear face: no normal, no plane, lengths 0.
    EXPECT_EQ(s64(0x00), 0);
    EXPECT_EQ(s64(0x08), 0);
    EXPECT_EQ(s64(0x10), 0);
    EXPECT_EQ(s64(0x18), 0);
    EXPECT_EQ(f32(0x20), 0.0f);
    EXPECT_EQ(f32(0x24), 0.0f);
}

TEST_F(StructureFacesTest, TheCallerBytesGoToTheirFields) {
    qv::fill_guest(rdram(), kFace, 0xAA, 96);
    ctx()->set_u32(reg::t9, 0x104);
    ctx()->set_u32(reg::v0, 0x205);
    ctx()->set_u32(reg::t2, 0x12345);
    ctx()->set_u32(reg::gp, 0x801);
    ctx()->set_u32(reg::t7, 0x7);
    ctx()->set_u32(reg::t6, 0x6);
    ctx()->set_u32(reg::s1, 0x9);
    build({0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(guest_bytes(kFace + 0x4F, 11),
              (std::vector<uint8_t>{0x04, 0x05, 0xAA, 0x23, 0x45, 0x00, 0x01, 0x07, 0x06, 0x09, 0x00}));
}

TEST_F(StructureFacesTest, CellListsHaveOneRangePerCellAndAnEmptyCellHasAnEmptyRange) {
    grid_c(3, 1);
    // Cell 0: two faces; cell 1: none; cell 2: one.
    LevelBytes cells;
    cells.u32({4 + 44})
        .face({0, 0, 0, 1, 0, 0, 0, 0, 1})
        .u8({0x11, 0x21})
        .face({0, 0, 0, 0, 1, 0, 1, 0, 0})
        .u8({0x12, 0x22});
    cells.u32({cells.size() + 4});
    cells.u32({cells.size() + 4 + 22}).face({0, 0, 0, 1, 1, 0, 0, 0, 1}).u8({0x13, 0x23});
    section(0x6C, cells);
    run(func_802A3D54);
    EXPECT_EQ(guest_words(0x803BDCA8, 4),
              (std::vector<uint32_t>{kHeap, kHeap + 2 * 96, kHeap + 2 * 96, kHeap + 3 * 96}));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 3 * 96);
    EXPECT_EQ(byte(kHeap + 96 + 0x56), 0x12);
    EXPECT_EQ(byte(kHeap + 96 + 0x59), 0x22);
    EXPECT_EQ(byte(kHeap + 2 * 96 + 0x59), 0x23);
    EXPECT_EQ(byte(kHeap + 2 * 96 + 0x55), 0);
    EXPECT_EQ(qv::read_s64(rdram(), kHeap + 2 * 96 + 0x08), -64);

    // List B reads its own section into its own table, after list A's faces.
    section(0x70, LevelBytes{}.u32({4}).u32({8}).u32({12}));
    run(func_802A3DF8);
    EXPECT_EQ(guest_words(0x803BDE40, 4),
              (std::vector<uint32_t>{kHeap + 3 * 96, kHeap + 3 * 96, kHeap + 3 * 96, kHeap + 3 * 96}));
}

TEST_F(StructureFacesTest, GroupsKeepTheirLabelsAndFaceAddresses) {
    LevelBytes groups;
    groups.u8({9, 3, 'a', 'b', 'c', 2}).face({0, 0, 0, 1, 0, 0, 0, 0, 1}).face({0, 0, 0, 0, 1, 0, 0, 0, 1});
    groups.u8({4, 0, 1}).face({0, 0, 0, 1, 1, 1, 0, 0, 1});
    section(0x64, groups);
    run(func_802A3E9C);
    const uint32_t first = StructureGroup::at(0), second = StructureGroup::at(1);
    EXPECT_EQ(guest_bytes(first, 4), (std::vector<uint8_t>{3, 'a', 'b', 'c'}));
    EXPECT_EQ(guest_words(first + 8, 2), (std::vector<uint32_t>{kHeap, kHeap + 96}));
    EXPECT_EQ(byte(first + 0xF8), 2);
    EXPECT_EQ(byte(first + 0xF9), 9);
    EXPECT_EQ(byte(second), 0);
    EXPECT_EQ(word(second + 8), kHeap + 2 * 96);
    EXPECT_EQ(byte(second + 0xF8), 1);
    EXPECT_EQ(byte(second + 0xF9), 4);
    EXPECT_EQ(byte(kHeap + 96 + 0x55), 1);  // group faces are two-sided
    EXPECT_EQ(gGroupStructures.get(rdram()), kHeap);
    EXPECT_EQ(gGroupStructuresEnd.get(rdram()), kHeap + 3 * 96);
    EXPECT_EQ(gStructureGroupsEnd.get(rdram()), StructureGroup::at(2));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 3 * 96);
}

TEST_F(StructureFacesTest, ShapedRecordsSharingAFaceIdBuildItOnce) {
    LevelBytes records;
    // Kind 0: one box of six s16 (x 32) and a u32; faces 7 and 8; two data bytes.
    records.u8({2, 0, 1}).s16({1, -2, 3, 4, 5, 6}).u32({0xCAFEF00D});
    records.u8({2}).face({0, 0, 0, 1, 0, 0, 0, 0, 1}).u8({7}).face({0, 0, 0, 0, 1, 0, 0, 0, 1}).u8({8});
    records.u8({2, 0xD1, 0xD2});
    // Kind 3: two s16 values; face 7 again (listed, not built) and face 9.
    records.u8({5, 3, 2}).s16({-7, 300});
    records.u8({2}).face({0, 0, 0, 5, 5, 5, 1, 1, 0}).u8({7}).face({0, 0, 0, 1, 1, 1, 0, 0, 1}).u8({9});
    records.u8({0});
    section(0x68, records);
    run(func_802A3F80);

    const uint32_t first = ShapedRecord::at(0), second = ShapedRecord::at(1);
    EXPECT_EQ(guest_words(first, 7),
              (std::vector<uint32_t>{32, static_cast<uint32_t>(-64), 96, 128, 160, 192, 0xCAFEF00D}));
    EXPECT_EQ(guest_bytes(first + 0xC4, 6), (std::vector<uint8_t>{2, 0, 1, 2, 7, 8}));
    EXPECT_EQ(guest_bytes(first + 0xD0, 3), (std::vector<uint8_t>{2, 0xD1, 0xD2}));
    EXPECT_EQ(qv::read_s16(rdram(), second + 0), -7);
    EXPECT_EQ(qv::read_s16(rdram(), second + 2), 300);
    EXPECT_EQ(guest_bytes(second + 0xC4, 6), (std::vector<uint8_t>{5, 3, 2, 2, 7, 9}));
    EXPECT_EQ(byte(second + 0xD0), 0);

    const uint32_t shared = StructureRecord::kFirst;
    EXPECT_EQ(gSharedStructuresEnd.get(rdram()), shared + 3 * 96);
    EXPECT_EQ(gShapedRecordsEnd.get(rdram()), ShapedRecord::at(2));
    EXPECT_EQ((std::vector<uint8_t>{byte(shared + 0x50), byte(shared + 96 + 0x50), byte(shared + 192 + 0x50)}),
              (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(qv::read_s64(rdram(), shared + 0x08), -64);  // face 7 is the first record's
    EXPECT_EQ(byte(shared + 0x55), 1);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);  // shared faces live in their table

    // The lookup: t5 = 1 for an id among the shared faces below fp.
    ctx()->set_u32(reg::fp, shared + 2 * 96);
    for (const auto& [id, found] : {std::pair{7u, 1u}, std::pair{8u, 1u}, std::pair{9u, 0u}}) {
        ctx()->set_u32(reg::v0, id);
        run(func_802A4168, RegisterSet::gprs({reg::t5}));
        EXPECT_EQ(ctx()->u32(reg::t5), found) << id;
    }
}

TEST_F(StructureFacesTest, TriggerVolumesCopyTheirFieldsAndTypes) {
    LevelBytes volumes;
    volumes.u8({0x40});
    volumes.u16({0xFFFF, 10, 20, 30}).u8({3, 2, 4, 9, 0x55, 0x66});
    volumes.u16({1, 2, 3, 4}).u8({1, 0, 0x77, 0x88});
    section(0x60, volumes);
    run(func_802A2C54);
    EXPECT_EQ(byte(0x80364A6E), 0x40);
    const uint32_t first = TriggerVolume::at(0), second = TriggerVolume::at(1);
    EXPECT_EQ(guest_words(first, 4), (std::vector<uint32_t>{65535 * 32, 320, 640, 960}));
    EXPECT_EQ(guest_bytes(first + 0x10, 7), (std::vector<uint8_t>{3, 0x55, 1, 2, 0x66, 4, 9}));
    EXPECT_EQ(guest_words(second, 4), (std::vector<uint32_t>{32, 64, 96, 128}));
    EXPECT_EQ(guest_bytes(second + 0x10, 5), (std::vector<uint8_t>{1, 0x77, 1, 0, 0x88}));
    EXPECT_EQ(gTriggerVolumesEnd.get(rdram()), TriggerVolume::at(2));
}

TEST_F(StructureFacesTest, MatrixBanksAreIdentitiesAndPointRecordsFollowThem) {
    LevelBytes points;
    points.u32({128});
    const auto group = [&](int16_t id, uint32_t items) { points.s16({id}).zeros(38).u32({items}); };
    group(3, 1);
    points.s16({1, 2, 3, 4, 5, 6, 7, 8, -9}).u8({0x5A}).zeros(49);
    group(-1, 0);
    group(4, 1);  // after the last group: not read
    ASSERT_EQ(points.size(), 4u + 44 + 68 + 44 + 44);
    section(0x74, points);
    run(func_802A1A9C);

    EXPECT_EQ(guest_words(0x803F7820, 2), (std::vector<uint32_t>{kHeap, kHeap + 128}));
    for (uint32_t matrix = kHeap; matrix < kHeap + 256; matrix += 64) {
        std::vector<uint32_t> identity(16, 0);
        identity[0] = 0x00010000;
        identity[2] = 0x00000001;
        identity[5] = 0x00010000;
        identity[7] = 0x00000001;
        EXPECT_EQ(guest_words(matrix, 16), identity) << std::hex << matrix;
    }
    const uint32_t records = kHeap + 256;
    EXPECT_EQ(gPlacedTriangles.get(rdram()), records);
    EXPECT_EQ(gPlacedTrianglesEnd.get(rdram()), records + 40);
    EXPECT_EQ(guest_words(records, 9),
              (std::vector<uint32_t>{32, 64, 96, 128, 160, 192, 224, 256, static_cast<uint32_t>(-288)}));
    EXPECT_EQ(byte(records + 0x24), 0x5A);
    EXPECT_EQ(gHeapTop.get(rdram()), records + 40);

    // A bank size of 0: no matrices and no records, whatever follows.
    seed_words(kSource, {0});
    gHeapTop.set(rdram(), kHeap);
    run(func_802A1A9C);
    EXPECT_EQ(guest_words(0x803F7820, 2), (std::vector<uint32_t>{kHeap, kHeap}));
    EXPECT_EQ(gPlacedTriangles.get(rdram()), kHeap);
    EXPECT_EQ(gPlacedTrianglesEnd.get(rdram()), kHeap);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
}

TEST_F(StructureFacesTest, MarkerQuadsGetTheirCornersUpToTheTableEnd) {
    const uint32_t first = MarkerQuad::at(0), second = MarkerQuad::at(1), end = MarkerQuad::at(2);
    seed_words(first, {100 * 32, 50 * 32 + 31, static_cast<uint32_t>(-200 * 32)});
    seed_bytes(first + 0x14, {10, 3});
    seed_words(second, {static_cast<uint32_t>(-33), 0, 64});
    seed_bytes(second + 0x14, {0, 7});
    seed_bytes(end + 0x15, {0xFF});
    seed_halves(end + 0x16, {0x1234});
    run(func_802A1934);
    auto halves = [&](uint32_t marker) {
        std::vector<int16_t> values;
        for (uint32_t i = 0; i < 12; ++i) values.push_back(qv::read_s16(rdram(), marker + 0x16 + 2 * i));
        return values;
    };
    EXPECT_EQ(halves(first), (std::vector<int16_t>{90, 50, -210, 110, 50, -210, 90, 50, -190, 110, 50, -190}));
    EXPECT_EQ(halves(second), (std::vector<int16_t>{-2, 0, 2, -2, 0, 2, -2, 0, 2, -2, 0, 2}));
    EXPECT_EQ(qv::read_u16(rdram(), end + 0x16), 0x1234);
}

using StructureFacesDeathTest = StructureFacesTest;

TEST_F(StructureFacesDeathTest, CellListsAndGroupsKeepToTheirTables) {
    grid_c(101, 1);
    EXPECT_EXIT(run(func_802A3D54), testing::ExitedWithCode(71), fatal_line("cell_structures_a_overflow", 0x803BDCA8));
    grid_c(0, 5);
    EXPECT_EXIT(run(func_802A3DF8), testing::ExitedWithCode(71), fatal_line("cell_structures_b_overflow", 0x803BDE40));

    LevelBytes groups;
    for (int g = 0; g < 9; ++g) groups.u8({0, 0, 0});
    section(0x64, groups);
    EXPECT_EXIT(run(func_802A3E9C), testing::ExitedWithCode(71), fatal_line("structure_groups_overflow", 0x803BDAF0));
    section(0x64, LevelBytes{}.u8({0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EXIT(run(func_802A3E9C), testing::ExitedWithCode(71),
                fatal_line("structure_group_label_overflow", StructureGroup::at(0)));
    LevelBytes faces;
    faces.u8({0, 0, 61});
    for (int f = 0; f < 61; ++f) faces.face({0, 0, 0, 0, 0, 0, 0, 0, 0});
    section(0x64, faces);
    EXPECT_EXIT(run(func_802A3E9C), testing::ExitedWithCode(71),
                fatal_line("structure_group_faces_overflow", StructureGroup::at(0)));
}

TEST_F(StructureFacesDeathTest, ShapedRecordsAndSharedFacesKeepToTheirTables) {
    LevelBytes shaped;
    for (int r = 0; r < 21; ++r) shaped.u8({0, 1, 0, 0, 0});
    section(0x68, shaped);
    EXPECT_EXIT(run(func_802A3F80), testing::ExitedWithCode(71), fatal_line("shaped_records_overflow", 0x803BD300));
    // Fourteen records of eight new faces each: the 111th shared face has no room.
    LevelBytes many;
    for (uint32_t r = 0; r < 14; ++r) {
        many.u8({0, 1, 0, 8});
        for (uint32_t f = 0; f < 8; ++f) many.face({0, 0, 0, 0, 0, 0, 0, 0, 0}).u8({8 * r + f});
        many.u8({0});
    }
    section(0x68, many);
    EXPECT_EXIT(run(func_802A3F80), testing::ExitedWithCode(71), fatal_line("shared_structures_overflow", 0x803BC1D0));
    section(0x68, LevelBytes{}.u8({0, 1, 0, 9}));
    EXPECT_EXIT(run(func_802A3F80), testing::ExitedWithCode(71),
                fatal_line("shaped_record_faces_overflow", ShapedRecord::at(0)));
    section(0x68, LevelBytes{}.u8({0, 0, 9}));
    EXPECT_EXIT(run(func_802A3F80), testing::ExitedWithCode(71),
                fatal_line("shaped_record_shape_overflow", ShapedRecord::at(0)));
    section(0x68, LevelBytes{}.u8({0, 1, 0, 0, 12}));
    EXPECT_EXIT(run(func_802A3F80), testing::ExitedWithCode(71),
                fatal_line("shaped_record_data_overflow", ShapedRecord::at(0)));
}

TEST_F(StructureFacesDeathTest, TriggerVolumesKeepToTheirTable) {
    LevelBytes volumes;
    volumes.u8({0});
    for (int v = 0; v < 51; ++v) volumes.u16({0, 0, 0, 0}).u8({0, 0, 0, 0});
    section(0x60, volumes);
    EXPECT_EXIT(run(func_802A2C54), testing::ExitedWithCode(71), fatal_line("trigger_volumes_overflow", 0x803BE6E0));
    LevelBytes types;
    types.u8({0}).u16({0, 0, 0, 0}).u8({0, 16});
    for (int t = 0; t < 18; ++t) types.u8({1});
    section(0x60, types);
    EXPECT_EXIT(run(func_802A2C54), testing::ExitedWithCode(71),
                fatal_line("trigger_volume_types_overflow", TriggerVolume::at(0)));
}

TEST_F(StructureFacesDeathTest, WalksThatPassTheirEndEndTheProgram) {
    grid_c(1, 1);
    // The cell's end offset falls inside its second face.
    section(0x6C, LevelBytes{}
                      .u32({4 + 30})
                      .face({0, 0, 0, 0, 0, 0, 0, 0, 0})
                      .u8({0, 0})
                      .append(LevelBytes{}.face({0, 0, 0, 0, 0, 0, 0, 0, 0}).u8({0, 0})));
    EXPECT_EXIT(run(func_802A3D54), testing::ExitedWithCode(71), fatal_line("cell_faces_overrun", kSource + 26));
    // A volume that reaches past the section's end.
    section(0x60, LevelBytes{}.u8({0}).u16({0, 0, 0, 0}).u8({0, 3, 1}));
    EXPECT_EXIT(run(func_802A2C54), testing::ExitedWithCode(71), fatal_line("trigger_volumes_overrun", kSource + 1));
    // Point groups without the last group.
    section(0x74, LevelBytes{}.u32({64}).append(LevelBytes{}.u32({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EXIT(run(func_802A1A9C), testing::ExitedWithCode(71), fatal_line("point_groups_overrun", kSource + 48));
}

}  // namespace

}  // namespace level_structure_faces_test
