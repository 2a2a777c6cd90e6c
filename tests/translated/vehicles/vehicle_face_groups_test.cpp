// Vehicle face groups: the areas that switch faces off, their two kinds of
// condition, the vehicle's own faces rebuilt in place (and the run's room),
// the face heading rule and the queries, on shared faces and shaped records
// seeded in guest memory.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace SR = StructureRecord;
using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kTable = 0x80450000;     // the vehicle's channel table
constexpr uint32_t kFaces = 0x80451000;     // its face table
constexpr uint32_t kPose = 0x80460000;  // the part-matrix base: the pose matrix at offset 0

// The display-list identity at `at`: integer halves 1 on the diagonal, no fractions.
void write_pose_identity(uint8_t* rdram, uint32_t at) {
    for (uint32_t k = 0; k < 32; ++k) write_u16(rdram, at + 2 * k, k % 5 == 0 && k < 16 ? 1 : 0);
}
// A face table of `count` faces through the one pose matrix.
uint32_t face_table_header(uint8_t* rdram, uint32_t count) {
    write_u16(rdram, kFaces + GroupFaceTable::kTriangleCount, static_cast<uint16_t>(count));
    write_u16(rdram, kFaces + GroupFaceTable::kMatrixCount, 1);
    write_u32(rdram, kFaces + GroupFaceTable::kMatrixOffsets, 0);
    return GroupFaceTable::triangles(kFaces, 1);
}

// The arcsine of the 0.16 ratio in v1 as fp, in 1/65536 turn, rounded down.
void fake_arcsine(uint8_t*, GuestCpuContext* c) {
    const double turn = std::asin(c->u32(reg::v1) / 65536.0) / (2.0 * M_PI);
    c->set_u32(reg::fp, static_cast<uint32_t>(std::floor(turn * 65536.0)));
}

class FaceGroupsTest : public test::GuestTest {
protected:
    FaceGroupsTest() {
        gSharedStructuresEnd.set(rdram(), SR::kFirst);
        gShapedRecordsEnd.set(rdram(), ShapedRecord::kFirst);
        // The pose: identity, so a model point comes out x 32.
        write_pose_identity(rdram(), kPose);
        write_u16(rdram(), kFaces + GroupFaceTable::kTriangleCount, 0);
    }

    uint32_t add_face(uint8_t group, uint8_t id, uint8_t active) {
        const uint32_t face = gSharedStructuresEnd.get(rdram());
        write_u8(rdram(), face + SR::kGroup, group);
        write_u8(rdram(), face + SR::kFaceId, id);
        write_u8(rdram(), face + SR::kActive, active);
        gSharedStructuresEnd.set(rdram(), face + SR::kSize);
        return face;
    }
    // An area of channel pairs, listing shared and own faces.
    uint32_t add_channel_area(uint8_t group, std::vector<std::pair<uint8_t, uint8_t>> pairs,
                              std::vector<uint8_t> shared, std::vector<uint8_t> own) {
        const uint32_t area = gShapedRecordsEnd.get(rdram());
        write_u8(rdram(), area + ShapedRecord::kGroup, group);
        write_u8(rdram(), area + ShapedRecord::kKind, 1);
        write_u8(rdram(), area + ShapedRecord::kShapeCount, static_cast<uint8_t>(pairs.size()));
        for (uint32_t i = 0; i < pairs.size(); ++i) {
            write_u8(rdram(), area + 2 * i, pairs[i].first);
            write_u8(rdram(), area + 2 * i + 1, pairs[i].second);
        }
        list(area + ShapedRecord::kFaceCount, shared);
        list(area + ShapedRecord::kOwnFaceCount, own);
        gShapedRecordsEnd.set(rdram(), area + ShapedRecord::kSize);
        return area;
    }
    void list(uint32_t count, const std::vector<uint8_t>& ids) {
        write_u8(rdram(), count, static_cast<uint8_t>(ids.size()));
        for (uint32_t i = 0; i < ids.size(); ++i) write_u8(rdram(), count + 1 + i, ids[i]);
    }
    void set_key(uint32_t channel, uint8_t key) {
        write_u8(rdram(), kTable + AnimChannel::kSize * channel + AnimChannel::kKeyPosition, key);
    }
    uint8_t active(uint32_t face) { return read_u8(rdram(), face + SR::kActive); }

    void update(uint32_t group) {
        ctx()->set_u32(reg::t0, 100);
        ctx()->set_u32(reg::t1, 100);
        ctx()->set_u32(reg::t2, group);
        ctx()->set_u32(reg::t6, kFaces);
        ctx()->set_u32(reg::a1, 0);
        ctx()->set_u32(reg::a2, kTable);
        ctx()->set_u32(reg::s4, kPose);
        func_8029D040(rdram(), ctx());
    }
    // The face table: `count` faces, vertex v of face k at (k + v, 2k, 3v) model units.
    void face_table(uint32_t count) {
        const uint32_t first = face_table_header(rdram(), count);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t triangle = first + GroupFaceTable::kTriangleSize * k;
            for (uint32_t v = 0; v < 3; ++v) {
                write_s16(rdram(), triangle + 6 * v, static_cast<int16_t>(k + 1 + v));
                write_s16(rdram(), triangle + 6 * v + 2, static_cast<int16_t>(2 * (k + 1)));
                write_s16(rdram(), triangle + 6 * v + 4, static_cast<int16_t>(3 * v));
            }
        }
    }
    uint32_t ground_area(uint8_t group, std::vector<std::array<int32_t, 6>> triangles, uint16_t lo, uint16_t hi) {
        const uint32_t area = gShapedRecordsEnd.get(rdram());
        write_u8(rdram(), area + ShapedRecord::kGroup, group);
        write_u8(rdram(), area + ShapedRecord::kKind, 0);
        write_u8(rdram(), area + ShapedRecord::kShapeCount, static_cast<uint8_t>(triangles.size()));
        for (uint32_t t = 0; t < triangles.size(); ++t) {
            for (uint32_t i = 0; i < 6; ++i) write_s32(rdram(), area + 24 * t + 4 * i, triangles[t][i]);
        }
        write_u16(rdram(), area + 24 * triangles.size(), lo);
        write_u16(rdram(), area + 24 * triangles.size() + 2, hi);
        gShapedRecordsEnd.set(rdram(), area + ShapedRecord::kSize);
        return area;
    }
    uint32_t ground_test(uint32_t area, int32_t x, int32_t z, uint32_t heading) {
        ctx()->set_u32(reg::s4, area);
        ctx()->set_u32(reg::t5, read_u8(rdram(), area + ShapedRecord::kShapeCount));
        ctx()->set_s32(reg::t0, x);
        ctx()->set_s32(reg::t1, z);
        ctx()->set_u32(reg::a1, heading);
        func_8029DA90(rdram(), ctx());
        return ctx()->u32(reg::t4);
    }
};

TEST_F(FaceGroupsTest, AFaceTwoAreasListIsOffWhileEitherHolds) {
    const uint32_t shared = add_face(0, 1, 0);
    const uint32_t other_group = add_face(0, 2, 0);  // listed only by an area of another group
    const uint32_t unlisted = add_face(0, 3, 1);
    const uint32_t own = add_face(6, 4, 0);
    add_channel_area(6, {{3, 2}}, {1}, {4});
    add_channel_area(6, {{4, 5}}, {1}, {});
    add_channel_area(9, {{3, 2}}, {2}, {});
    struct Case {
        uint8_t key3, key4;
        uint8_t shared, own;
    };
    for (const Case& c : {Case{0, 0, 1, 1}, Case{2, 0, 0, 0}, Case{0, 5, 0, 1}, Case{2, 5, 0, 0}, Case{0, 0, 1, 1}}) {
        set_key(3, c.key3);
        set_key(4, c.key4);
        update(6);
        EXPECT_EQ(active(shared), c.shared) << int{c.key3} << " " << int{c.key4};
        EXPECT_EQ(active(own), c.own) << int{c.key3} << " " << int{c.key4};
        EXPECT_EQ(active(other_group), 0);
        EXPECT_EQ(active(unlisted), 1);
    }
}

TEST_F(FaceGroupsTest, GroundAreasHoldInsideATriangleWithTheHeadingInRange) {
    const std::array<int32_t, 6> triangle{0, 0, 1000, 0, 0, 1000};
    struct Case {
        uint16_t lo, hi;
        uint32_t heading;
        uint32_t t4;  // 0: holds
    };
    for (const Case& c : {Case{100, 200, 100, 0}, Case{100, 200, 200, 0}, Case{100, 200, 99, 1}, Case{100, 200, 201, 1},
                          Case{4000, 100, 4095, 0}, Case{4000, 100, 0, 0}, Case{4000, 100, 100, 0},
                          Case{4000, 100, 3999, 1}, Case{4000, 100, 101, 1}, Case{300, 300, 300, 0},
                          Case{300, 300, 299, 1}, Case{300, 300, 301, 1}}) {
        gShapedRecordsEnd.set(rdram(), ShapedRecord::kFirst);
        const uint32_t area = ground_area(6, {triangle}, c.lo, c.hi);
        EXPECT_EQ(ground_test(area, 100, 100, c.heading), c.t4) << c.lo << ".." << c.hi << " at " << c.heading;
    }
    // Outside every triangle, or with no triangle, the area does not hold.
    gShapedRecordsEnd.set(rdram(), ShapedRecord::kFirst);
    const uint32_t two = ground_area(6, {{5000, 5000, 6000, 5000, 5000, 6000}, triangle}, 0, 4095);
    EXPECT_EQ(ground_test(two, 100, 100, 7), 0u);  // the second triangle holds it
    EXPECT_EQ(ground_test(two, 900, 900, 7), 1u);  // inside the bounds, outside the triangle
    const uint32_t none = ground_area(6, {}, 0, 4095);
    EXPECT_EQ(ground_test(none, 100, 100, 7), 1u);
}

TEST_F(FaceGroupsTest, ChannelPairsCompareTheKeyAsASignedByte) {
    struct Case {
        uint8_t key;
        uint8_t value;
        uint32_t t4;
    };
    for (const Case& c : {Case{5, 5, 0}, Case{5, 6, 1}, Case{0x80, 0x80, 1}, Case{0xFF, 0xFF, 1}, Case{127, 127, 0}}) {
        gShapedRecordsEnd.set(rdram(), ShapedRecord::kFirst);
        const uint32_t area = add_channel_area(6, {{1, 0}, {2, c.value}}, {}, {});
        set_key(1, 9);
        set_key(2, c.key);
        ctx()->set_u32(reg::s4, area);
        ctx()->set_u32(reg::t5, 2);
        ctx()->set_u32(reg::a2, kTable);
        func_8029DB7C(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t4), c.t4) << int{c.key} << " " << int{c.value};
    }
    ctx()->set_u32(reg::t5, 0);
    func_8029DB7C(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::t4), 1u);
}

TEST_F(FaceGroupsTest, QueriesAnswerForGroupsAndIds) {
    ctx()->set_u32(reg::v0, 6);
    func_8029DC14(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v1), 1u);  // no face at all
    add_face(6, 1, 1);
    const uint32_t off = add_face(6, 2, 0);
    add_face(7, 2, 1);
    ctx()->set_u32(reg::a0, 6);
    func_8029DBF0(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
    ctx()->set_u32(reg::a0, 7);
    func_8029DBF0(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 1u);

    // The first face with the id, of any group; an id no face carries answers 0.
    for (auto [id, answer] : {std::pair<uint32_t, uint32_t>{1, 1}, {2, 0}, {9, 0}}) {
        ctx()->set_u32(reg::t5, 77);
        ctx()->set_u32(reg::t4, id);
        func_8029D210(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t5), answer) << id;
    }
    // Deactivation by group and id; an unknown pair changes nothing.
    write_u8(rdram(), off + SR::kActive, 1);
    const std::vector<uint8_t> before = guest_bytes(SR::kFirst, 3 * SR::kSize);
    ctx()->set_u32(reg::t7, 6);
    ctx()->set_u32(reg::t6, 9);
    func_8029D1D4(rdram(), ctx());
    EXPECT_EQ(guest_bytes(SR::kFirst, 3 * SR::kSize), before);
    ctx()->set_u32(reg::t7, 7);
    ctx()->set_u32(reg::t6, 2);
    func_8029D1D4(rdram(), ctx());
    EXPECT_EQ(active(off), 1);
    EXPECT_EQ(active(SR::kFirst + 2 * SR::kSize), 0);
}

TEST_F(FaceGroupsTest, TheVehiclesFacesAreBuiltOnceAndRebuiltInPlace) {
    add_face(0, 1, 1);
    face_table(2);
    update(6);
    update(6);  // the same frame again: nothing appended
    EXPECT_EQ(gSharedStructuresEnd.get(rdram()), SR::kFirst + 3 * SR::kSize);
    const uint32_t face1 = SR::kFirst + SR::kSize, face2 = face1 + SR::kSize;
    EXPECT_EQ(read_u8(rdram(), face1 + SR::kGroup), 6);
    EXPECT_EQ(read_u8(rdram(), face1 + SR::kFaceId), 1);
    EXPECT_EQ(read_u8(rdram(), face2 + SR::kFaceId), 2);
    EXPECT_EQ(read_u8(rdram(), face2 + SR::kTwoSided), 1);
    EXPECT_EQ(active(face2), 1);
    // Model (2 + v, 4, 3v) x 32 / 4.
    EXPECT_EQ(guest_words(face2 + SR::kVertices, 9),
              (std::vector<uint32_t>{16, 32, 0, 24, 32, 24, 32, 32, 48}));
    // The plane of those: (P0 - P1) x (P0 - P2) = (-8, 0, -24) x (-16, 0, -48) = 0; the
    // first face's is the same shape: both degenerate in y, so the normal is 0.
    EXPECT_EQ(read_s64(rdram(), face2 + SR::kPlaneA), 0);

    // A changed pose moves the faces it already has; group 7's are not marked.
    write_u16(rdram(), kPose + 2 * 12, 1);  // a translation
    update(7);
    EXPECT_EQ(gSharedStructuresEnd.get(rdram()), SR::kFirst + 5 * SR::kSize);
    EXPECT_EQ(read_u8(rdram(), SR::kFirst + 3 * SR::kSize + SR::kTwoSided), 0);
    update(6);
    EXPECT_EQ(gSharedStructuresEnd.get(rdram()), SR::kFirst + 5 * SR::kSize);
}

TEST_F(FaceGroupsTest, PlaneAndProjectionOfARebuiltFace) {
    const uint32_t triangle = face_table_header(rdram(), 1);
    // A wall in x = 1: (1, 0, 0), (1, 1, 0), (1, 0, 1) in model units, x 8 stored.
    const int16_t v[9] = {1, 0, 0, 1, 1, 0, 1, 0, 1};
    for (uint32_t i = 0; i < 9; ++i) write_s16(rdram(), triangle + 2 * i, v[i]);
    update(6);
    const uint32_t face = SR::kFirst;
    // d1 = P0 - P1 = (0, -8, 0), d2 = P0 - P2 = (0, 0, -8): n = (64, 0, 0), d = -(8 * 64).
    EXPECT_EQ(read_s64(rdram(), face + SR::kPlaneA), 64);
    EXPECT_EQ(read_s64(rdram(), face + SR::kPlaneB), 0);
    EXPECT_EQ(read_s64(rdram(), face + SR::kPlaneC), 0);
    EXPECT_EQ(read_s64(rdram(), face + SR::kPlaneD), -512);
    EXPECT_EQ(read_f32(rdram(), face + SR::kNormalLengthSquared), 4096.0f);
    EXPECT_EQ(read_f32(rdram(), face + SR::kNormalLength), 64.0f);
    EXPECT_EQ(read_u8(rdram(), face + SR::kDominantAxis), 2);  // x dominates: projected on y/z
}

TEST_F(FaceGroupsTest, TheRunStopsWhereTheAreasBeginWithOneEvent) {
    gSharedStructuresEnd.set(rdram(), SharedStructures::kEnd - SR::kSize);
    face_table(3);
    testing::internal::CaptureStderr();
    update(6);
    const std::string events = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gSharedStructuresEnd.get(rdram()), SharedStructures::kEnd);
    EXPECT_EQ(SharedStructures::kEnd, ShapedRecord::kFirst);
    EXPECT_EQ(events, "{\"event\":\"group_faces_full\",\"group\":6,\"dropped\":2}\n");
    EXPECT_EQ(read_u8(rdram(), SharedStructures::kEnd - SR::kSize + SR::kFaceId), 1);
}

TEST_F(FaceGroupsTest, FaceHeadingByQuadrantAndSide) {
    GuestFake arcsine("func_802AD7FC", fake_arcsine);
    struct Case {
        int32_t p[3][3];  // after the shift right by 3
        uint16_t heading;
        uint8_t turned;
    };
    // Walls from (1000, 0, 1000) up 100 and across by (dx, dz): m = 100 x (-dz, 0, dx).
    const Case cases[] = {
        {{{1000, 0, 1000}, {1000, 100, 1000}, {1100, 0, 900}}, 2559, 1},   // m (+, +): 512, turned
        {{{1000, 0, 1000}, {1000, 100, 1000}, {1100, 0, 1100}}, 1535, 1},  // (-, +): 3583, on the plane of 0
        {{{1000, 0, 1000}, {1000, 100, 1000}, {900, 0, 1100}}, 2560, 0},   // (-, -): 512 + 0x800, kept
        {{{1000, 0, 1000}, {1000, 100, 1000}, {900, 0, 900}}, 3583, 1},    // (+, -): 0x800 - 512, turned
        {{{1000, 0, 1000}, {1000, 100, 1000}, {1000, 0, 1100}}, 3071, 0},  // (-, 0): 0xFFF - 1024, kept
        {{{1000, 0, 1000}, {1000, 100, 1000}, {1000, 0, 900}}, 3071, 1},   // (+, 0): 1024 turned by half a turn
        {{{1000, 0, 1000}, {1000, 100, 1000}, {1300, 0, 900}}, 2256, 1},   // (1, 3): asin(1/sqrt 10)
        {{{1000, 0, 1000}, {1000, 0, 1100}, {1100, 0, 1000}}, 0, 0},       // a floor: no horizontal part
        {{{1000, 0, 1000}, {1000, 0, 1000}, {1000, 0, 1000}}, 0, 0},       // a point
    };
    const uint32_t face = SR::kFirst;
    for (const Case& c : cases) {
        for (uint32_t v = 0; v < 3; ++v) {
            for (uint32_t i = 0; i < 3; ++i) write_s32(rdram(), SR::vertex(face, v) + 4 * i, 8 * c.p[v][i] + 7);
        }
        write_u16(rdram(), face + SR::kFacingAngle, 0xABC);
        write_u8(rdram(), face + SR::kDeflectSide, 9);
        ctx()->set_u32(reg::s0, face);
        func_8029D56C(rdram(), ctx());
        EXPECT_EQ(read_u16(rdram(), face + SR::kFacingAngle), c.heading) << c.p[2][0] << ", " << c.p[2][2];
        EXPECT_EQ(read_u8(rdram(), face + SR::kDeflectSide), c.turned) << c.p[2][0] << ", " << c.p[2][2];
    }
}

void group_world(uint8_t* rdram, GuestCpuContext* ctx) {
    gSharedStructuresEnd.set(rdram, SR::kFirst);
    gShapedRecordsEnd.set(rdram, ShapedRecord::kFirst + ShapedRecord::kSize);
    write_pose_identity(rdram, kPose);
    const uint32_t triangle = face_table_header(rdram, 1);
    const int16_t v[9] = {1, 0, 0, 1, 1, 0, 1, 0, 1};
    for (uint32_t i = 0; i < 9; ++i) write_s16(rdram, triangle + 2 * i, v[i]);
    // One ground area of group 6 holding at (100, 100) for any heading, listing face 1 of its own.
    const uint32_t area = ShapedRecord::kFirst;
    write_u8(rdram, area + ShapedRecord::kGroup, 6);
    write_u8(rdram, area + ShapedRecord::kShapeCount, 1);
    const int32_t ground[6] = {0, 0, 1000, 0, 0, 1000};
    for (uint32_t i = 0; i < 6; ++i) write_s32(rdram, area + 4 * i, ground[i]);
    write_u16(rdram, area + 26, 4095);
    write_u8(rdram, area + ShapedRecord::kOwnFaceCount, 1);
    write_u8(rdram, area + ShapedRecord::kOwnFaceIds, 1);
    ctx->set_u32(reg::t0, 100);
    ctx->set_u32(reg::t1, 100);
    ctx->set_u32(reg::t2, 6);
    ctx->set_u32(reg::t6, kFaces);
    ctx->set_u32(reg::a1, 7);
    ctx->set_u32(reg::a2, kTable);
    ctx->set_u32(reg::s0, SR::kFirst);
    ctx->set_u32(reg::s4, area);
    ctx->set_u32(reg::t5, 1);
    ctx->set_u32(reg::v0, 6);
    ctx->set_u32(reg::a0, 6);
    ctx->set_u32(reg::t4, 1);
    ctx->set_u32(reg::t7, 6);
}

void group_world_with_face(uint8_t* rdram, GuestCpuContext* ctx) {
    group_world(rdram, ctx);
    ctx->set_u32(reg::s4, kPose);
    func_8029D24C(rdram, ctx);
    ctx->set_u32(reg::s4, ShapedRecord::kFirst);
    ctx->set_u32(reg::t6, 1);
}

const RegisterContract kFaceGroupContracts[] = {
    {"func_8029D040", 0x8029D040, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         group_world(rdram, ctx);
         ctx->set_u32(reg::s4, kPose);
     }},
    {"func_8029D24C", 0x8029D24C, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         group_world(rdram, ctx);
         ctx->set_u32(reg::s4, kPose);
     }},
    {"func_8029D120", 0x8029D120, {}, group_world_with_face},
    {"func_8029D1D4", 0x8029D1D4, {}, group_world_with_face},
    {"func_8029D210", 0x8029D210, Rs::gprs({reg::t5}), group_world_with_face},
    {"func_8029D534", 0x8029D534, {}, group_world_with_face},
    {"func_8029D56C", 0x8029D56C, {}, group_world_with_face},
    {"func_8029D90C", 0x8029D90C, Rs::gprs({reg::a1, reg::a2, reg::a3, reg::t0}), group_world_with_face},
    {"func_8029DA90", 0x8029DA90, Rs::gprs({reg::t4}), group_world_with_face},
    {"func_8029DB7C", 0x8029DB7C, Rs::gprs({reg::t4}), group_world_with_face},
    {"func_8029DC14", 0x8029DC14, Rs::gprs({reg::v1}), group_world_with_face},
    {"func_8029DBF0", 0x8029DBF0, Rs::gprs({reg::v0, reg::v1}), group_world_with_face},
};

class FaceGroupRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {};

TEST_P(FaceGroupRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(FaceGroups, FaceGroupRegisterContract, ::testing::ValuesIn(kFaceGroupContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
