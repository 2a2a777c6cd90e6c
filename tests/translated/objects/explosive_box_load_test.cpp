#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Box = ExplosiveBoxRecord;
using qv::test::same_calls;

constexpr uint32_t kHitFlag = 0x803A7424;

class ExplosiveBoxLoadTest : public qv::test::LevelObjectsTest {
protected:
    ExplosiveBoxLoadTest() {
        // Kind 0: extents x B 10, x A -10, y A 0, y B 20, z A -30, z B 30; textures 0x11..0x14; radii 96 and 128.
        // Kind 1: textures 0x11 again (already loaded) and 0x21..0x23; hit radius 64.
        seed_kind(0, {10, -10, 0, 20, -30, 30, 0x11, 0x12, 0x13, 0x14, 96, 128});
        seed_kind(1, {1, -1, 0, 2, -3, 3, 0x11, 0x21, 0x22, 0x23, 64, 64});
        for (uint32_t id : {0x11u, 0x12u, 0x13u, 0x14u, 0x21u, 0x22u, 0x23u}) asset_size(id, 0x200);
        calls_.on("func_8028DA5C", 2).real();
        calls_.on("func_802AACD4", 5);
        // The floor: 50 world units above the level height, owned by the type in floor_owner_.
        calls_.on("func_802CE6F8", 3).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            ctx->set_u32(qv::reg::v0, static_cast<uint32_t>(ctx->s32(qv::reg::a2) + 50));
            qv::write_u8(ram, PointProbe::field(PointProbe::kFloorOwner), floor_owner_);
        });
    }

    void seed_kind(uint32_t kind, std::initializer_list<int16_t> halves) {
        uint32_t at = ExplosiveBoxKind::at(kind);
        for (int16_t half : halves) {
            qv::write_s16(rdram(), at, half);
            at += 2;
        }
    }
    // Loads boxes from level entries {x, y, z, kind << 8 | fuse seconds, burst radius, burst damage}.
    void load(std::initializer_list<int16_t> halves) {
        const uint32_t start = level_list(0x38, halves);
        qv::call_guest(rdram(), ctx(), func_8028D4C0, start, start + 2u * static_cast<uint32_t>(halves.size()));
    }
    // One active box at a world position, of kind 0, without the load.
    void place(uint32_t i, int32_t x, int32_t y, int32_t z, uint8_t active = 1, uint8_t riding = 0, uint8_t kind = 0) {
        const uint32_t box = Box::at(i);
        qv::write_s32(rdram(), box + Box::kX, x);
        qv::write_s32(rdram(), box + Box::kY, y);
        qv::write_s32(rdram(), box + Box::kZ, z);
        qv::write_u8(rdram(), box + Box::kKind, kind);
        qv::write_u8(rdram(), box + Box::kActive, active);
        qv::write_u8(rdram(), box + Box::kRiding, riding);
        gExplosiveBoxCount.set(rdram(), static_cast<int32_t>(i + 1));
    }
    uint8_t hit_flag() { return qv::read_u8(rdram(), kHitFlag); }

    uint8_t floor_owner_ = 0;
};

TEST_F(ExplosiveBoxLoadTest, AnEmptyListLoadsNothingAndClearsTheRememberedGlobals) {
    gExplosiveBoxCount.set(rdram(), 5);
    seed_words(gExplosiveBoxPrevPlayerPos.address, {1, 2, 3});
    gExplosiveBoxPrevVehicleType.set(rdram(), 7);
    load({});
    EXPECT_EQ(gExplosiveBoxCount.get(rdram()), 0);
    EXPECT_EQ(guest_bytes(gExplosiveBoxPrevPlayerPos.address, 13), std::vector<uint8_t>(13, 0));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
    EXPECT_TRUE(calls_.lines().empty());
}

TEST_F(ExplosiveBoxLoadTest, EachBoxIsFlooredTakesItsTexturesThenItsVertexBlock) {
    for (uint32_t b = 0; b < 2 * Box::kSize; ++b) qv::write_u8(rdram(), Box::at(0) + b, 0xEE);
    floor_owner_ = 6;
    load({10, 3, -20, 0x0002, 4, 200, -5, 0, 7, 0x0100, 0, 90});
    EXPECT_EQ(gExplosiveBoxCount.get(rdram()), 2);
    const std::vector<std::string> golden = {
        "func_802CE6F8(0x140, 0xFFFFFD80, 0x60)",
        "func_802A0CC8(0x11, 0)", "func_802A0CC8(0x12, 0)", "func_802A0CC8(0x13, 0)", "func_802A0CC8(0x14, 0)",
        "func_8028DA5C(0x80400800, 0)",
        "func_802CE6F8(0xFFFFFF60, 0xE0, 0)",
        "func_802A0CC8(0x11, 0)", "func_802A0CC8(0x21, 0)", "func_802A0CC8(0x22, 0)", "func_802A0CC8(0x23, 0)",
        "func_8028DA5C(0x80400E80, 1)",
    };
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80400F00u);  // 4 + 3 new textures of 0x200, two blocks of 0x80

    struct Field {
        uint32_t box, offset, size;
        uint32_t value;
    };
    const Field fields[] = {
        {0, Box::kX, 4, 0x140}, {0, Box::kY, 4, 0x60 + 50}, {0, Box::kZ, 4, 0xFFFFFD80}, {0, Box::kHeading, 2, 0},
        {0, Box::kKind, 1, 0}, {0, Box::kFuse, 2, 120}, {0, Box::kFuseLength, 2, 120}, {0, Box::kArmed, 4, 0},
        {0, Box::kActive, 1, 1}, {0, Box::kBurstCountdown, 1, 0}, {0, Box::kBurstRadius, 2, 4},
        {0, Box::kBurstDamage, 2, 200}, {0, Box::kPushSpeed, 2, 0}, {0, Box::kFlash, 2, 0},
        {0, Box::kFlashFalling, 1, 0}, {0, Box::kFloorOwner, 1, 6}, {0, Box::kRiding, 1, 0},
        {0, Box::kSurfaceA, 2, 0}, {0, Box::kSurfaceB, 2, 0}, {0, Box::kDrawYaw, 2, 0},
        {0, Box::kSideTexture0, 4, 0x00400000}, {0, Box::kSideTexture1, 4, 0x00400200},
        {0, Box::kTopTexture0, 4, 0x00400400}, {0, Box::kTopTexture1, 4, 0x00400600},
        {0, Box::kVertices, 4, 0x80400800}, {0, Box::kArmedSound, 4, 0xEEEEEEEE}, {0, Box::kSlideSound, 4, 0xEEEEEEEE},
        {1, Box::kY, 4, 50}, {1, Box::kKind, 1, 1}, {1, Box::kFuse, 2, 0}, {1, Box::kFuseLength, 2, 0},
        {1, Box::kBurstRadius, 2, 0}, {1, Box::kBurstDamage, 2, 90},
        {1, Box::kSideTexture0, 4, 0x00400000},  // the asset loaded for box 0
        {1, Box::kSideTexture1, 4, 0x00400880}, {1, Box::kVertices, 4, 0x80400E80},
    };
    for (const Field& f : fields) {
        const uint32_t at = Box::at(f.box) + f.offset;
        const uint32_t got = f.size == 4 ? qv::read_u32(rdram(), at) : f.size == 2 ? qv::read_u16(rdram(), at) : qv::read_u8(rdram(), at);
        EXPECT_EQ(got, f.size == 2 ? f.value & 0xFFFF : f.value) << "box " << f.box << " +0x" << std::hex << f.offset;
    }
}

TEST_F(ExplosiveBoxLoadTest, TheVertexBlockHoldsTheKindsCornersAndKeepsFlagsAndColours) {
    constexpr uint32_t kBlock = 0x80410000;
    for (uint32_t b = 0; b < 128; ++b) qv::write_u8(rdram(), kBlock + b, 0xA5);
    qv::call_guest(rdram(), ctx(), func_8028DA5C, kBlock, 0x100u);  // only the low byte of the kind
    using V = Vertex;
    const V expected[8] = {
        {-10, 0, -30, 0xA5A5, 0, 0, 0xA5A5A5A5},       {-10, 20, -30, 0xA5A5, 0, 0x3E0, 0xA5A5A5A5},
        {-10, 20, 30, 0xA5A5, 0x3E0, 0x3E0, 0xA5A5A5A5}, {-10, 0, 30, 0xA5A5, 0x3E0, 0, 0xA5A5A5A5},
        {10, 0, -30, 0xA5A5, 0x3E0, 0, 0xA5A5A5A5},     {10, 20, -30, 0xA5A5, 0x3E0, 0x3E0, 0xA5A5A5A5},
        {10, 20, 30, 0xA5A5, 0, 0x3E0, 0xA5A5A5A5},     {10, 0, 30, 0xA5A5, 0, 0, 0xA5A5A5A5},
    };
    for (uint32_t i = 0; i < 8; ++i) {
        const V got = read_vertex(kBlock + 16 * i);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.z, got.flag, got.s, got.t}),
                  (std::vector<int>{expected[i].x, expected[i].y, expected[i].z, expected[i].flag, expected[i].s,
                                    expected[i].t}))
            << "corner " << i;
        EXPECT_EQ(got.rgba, expected[i].rgba) << "corner " << i;
    }
}

TEST_F(ExplosiveBoxLoadTest, ATwentyFirstEntryEndsTheLoadBeforeItOverwritesTheCount) {
    std::vector<int16_t> entries;
    for (int i = 0; i < 21; ++i) entries.insert(entries.end(), {static_cast<int16_t>(i), 0, 0, 0, 0, 0});
    const uint32_t start = level_list(0x38, {});
    for (size_t i = 0; i < entries.size(); ++i) qv::write_s16(rdram(), start + 2 * static_cast<uint32_t>(i), entries[i]);
    const uint32_t end = start + 2 * static_cast<uint32_t>(entries.size());
    EXPECT_EXIT(qv::call_guest(rdram(), ctx(), func_8028D4C0, start, end), testing::ExitedWithCode(71),
                qv::test::fatal_line("gExplosiveBoxes", 0x8039B070));
    // Twenty load.
    qv::call_guest(rdram(), ctx(), func_8028D4C0, start, end - 12);
    EXPECT_EQ(gExplosiveBoxCount.get(rdram()), 20);
    EXPECT_EQ(qv::read_s32(rdram(), Box::at(19) + Box::kX), 19 * 32);
}

TEST_F(ExplosiveBoxLoadTest, BoardingConvertsOnlyActiveBoxesOnTheBoardedTypesSurface) {
    place(0, 320, 0, 640);
    place(1, 100, 0, 200);
    place(2, 5, 0, 6);
    place(3, 7, 0, 8, 0);  // exploded
    const uint8_t owners[] = {6, 0, 7, 6};
    for (uint32_t i = 0; i < 4; ++i) {
        qv::write_u8(rdram(), Box::at(i) + Box::kFloorOwner, owners[i]);
        qv::write_s16(rdram(), Box::at(i) + Box::kPushSpeed, 9);
    }
    qv::call_guest(rdram(), ctx(), func_8028F6B4, 0x106u);  // the low byte: type 6
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802AACD4(6, 0x140, 0x280, 0x8039B096, 0x8039B098)"}));
    const uint8_t riding[] = {1, 0, 0, 0};
    const int16_t speed[] = {0, 9, 9, 9};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(qv::read_u8(rdram(), Box::at(i) + Box::kRiding), riding[i]) << i;
        EXPECT_EQ(qv::read_s16(rdram(), Box::at(i) + Box::kPushSpeed), speed[i]) << i;
    }
}

TEST_F(ExplosiveBoxLoadTest, LeavingClearsRidingOnEveryBoxExplodedOnesToo) {
    place(0, 0, 0, 0, 1, 1);
    place(1, 0, 0, 0, 0, 1);
    qv::write_u8(rdram(), Box::at(2) + Box::kRiding, 1);  // past the count
    qv::call_guest(rdram(), ctx(), func_8028F93C);
    EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kRiding), 0);
    EXPECT_EQ(qv::read_u8(rdram(), Box::at(1) + Box::kRiding), 0);
    EXPECT_EQ(qv::read_u8(rdram(), Box::at(2) + Box::kRiding), 1);
}

TEST_F(ExplosiveBoxLoadTest, ThePointTestCountsRidingBoxesAndTheSphereTestSkipsThem) {
    struct Case {
        const char* name;
        uint8_t active, riding;
        int32_t x;  // the point or centre, along x from the box at 0
        bool sphere;
        uint8_t hit;
    };
    // Hit radius 96 >> 5 = 3; a sphere of radius 70 adds 70 >> 5 = 2.
    const Case cases[] = {
        {"point at the radius", 1, 0, 3 * 32, false, 1},
        {"point one unit beyond", 1, 0, 4 * 32, false, 0},
        {"point, the grain of 32", 1, 0, 4 * 32 - 1, false, 1},
        {"point, riding box", 1, 1, 0, false, 1},
        {"point, exploded box", 0, 0, 0, false, 0},
        {"sphere at the radius sum", 1, 0, 5 * 32, true, 1},
        {"sphere one unit beyond", 1, 0, 6 * 32, true, 0},
        {"sphere, riding box", 1, 1, 0, true, 0},
        {"sphere, exploded box", 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        place(0, 0, 0, 0, c.active, c.riding);
        qv::write_u8(rdram(), kHitFlag, 0);
        if (c.sphere) {
            qv::call_guest(rdram(), ctx(), func_8028FAC0, c.x, 0, 0, 70);
        } else {
            qv::call_guest(rdram(), ctx(), func_8028F994, c.x, 0, 0);
        }
        EXPECT_EQ(hit_flag(), c.hit) << c.name;
    }
}

TEST_F(ExplosiveBoxLoadTest, ThePositionTestsOnlyEverSetTheFlagAndTestEveryBox) {
    place(0, 10000, 0, 0);
    place(1, 0, 0, 0, 1, 0, 1);  // kind 1: hit radius 64 >> 5 = 2
    qv::write_u8(rdram(), kHitFlag, 1);
    qv::call_guest(rdram(), ctx(), func_8028F994, 100000, 0, 0);
    EXPECT_EQ(hit_flag(), 1);  // left set
    qv::write_u8(rdram(), kHitFlag, 0);
    qv::call_guest(rdram(), ctx(), func_8028F994, 0, -2 * 32, 0);
    EXPECT_EQ(hit_flag(), 1);
    EXPECT_EQ(lines_with("func_8026A6F0"),
              (std::vector<std::string>{"func_8026A6F0(0xC35, 0, 0, 0x138, 0, 0)", "func_8026A6F0(0xC35, 0, 0, 0, 0, 0)",
                                        "func_8026A6F0(0, 0xFFFFFFFE, 0, 0x138, 0, 0)",
                                        "func_8026A6F0(0, 0xFFFFFFFE, 0, 0, 0, 0)"}));
}

}  // namespace
