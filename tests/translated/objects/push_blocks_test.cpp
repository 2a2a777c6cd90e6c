#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Block = PushBlock;
namespace Target = PushBlockTarget;
namespace Marker = PushBlockMarker;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kHitFlag = 0x803A7424;
constexpr uint32_t kStructureEnd = 0x803FB8B0;
constexpr uint32_t kStructures = 0x803F9330;

class PushBlocksTest : public qv::test::LevelObjectsTest {
protected:
    PushBlocksTest() {
        // Kind 0: texture 0x31, 32 x 32, radius 96, hole depth 320; kind 1: texture 0x32, radius 64, depth 160.
        seed_kind(0, 0x31, 32, 32, 96, 10, 320);
        seed_kind(1, 0x32, 3, 8, 64, 5, 160);
        asset_size(0x31, 0x800);
        asset_size(0x32, 0x100);
        // The structure array as the world code keeps it: emptied, appended to in records of 96 bytes.
        calls_.on("func_802CE9A4").effect([](uint8_t* ram, GuestCpuContext*) { qv::write_u32(ram, kStructureEnd, kStructures); });
        calls_.on("func_802CE9C8", 3).effect([](uint8_t* ram, GuestCpuContext* ctx) {
            uint32_t end = qv::read_u32(ram, kStructureEnd);
            for (uint32_t i = 0; i < ctx->u32(qv::reg::a1); ++i, end += StructureRecord::kSize) {
                qv::write_u8(ram, end + StructureRecord::kActive, 1);
            }
            qv::write_u32(ram, kStructureEnd, end);
        });
        // The floor: 50 world units above the height given, owned by floor_owner_.
        calls_.on("func_802CE6F8", 3).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            ctx->set_u32(qv::reg::v0, static_cast<uint32_t>(ctx->s32(qv::reg::a2) + 50));
            qv::write_u8(ram, PointProbe::field(PointProbe::kFloorOwner), floor_owner_);
        });
        calls_.on("func_802AACD4", 5);
        // The surface to world conversion: x = 10 a, z = 10 b.
        calls_.on("func_802AAE1C", 5).effect([](uint8_t* ram, GuestCpuContext* ctx) {
            qv::write_s32(ram, ctx->u32(qv::reg::a3), 10 * ctx->s32(qv::reg::a1));
            qv::write_s32(ram, qv::read_u32(ram, ctx->u32(qv::reg::sp) + 16), 10 * ctx->s32(qv::reg::a2));
        });
    }

    void seed_kind(uint32_t kind, int16_t texture, uint8_t w, uint8_t h, int16_t radius, int16_t capture, int32_t depth) {
        const uint32_t at = PushBlockKind::at(kind);
        qv::write_s16(rdram(), at + PushBlockKind::kTextureId, texture);
        qv::write_u8(rdram(), at + PushBlockKind::kTextureWidth, w);
        qv::write_u8(rdram(), at + PushBlockKind::kTextureHeight, h);
        qv::write_s16(rdram(), at + PushBlockKind::kRadius, radius);
        qv::write_s16(rdram(), at + PushBlockKind::kCaptureDistance, capture);
        qv::write_s32(rdram(), at + PushBlockKind::kHoleDepth, depth);
    }
    // Loads the push block data given as halves; returns its start.
    uint32_t load(const std::vector<int16_t>& halves) {
        const uint32_t start = level_list(0x3C, {});
        for (size_t i = 0; i < halves.size(); ++i) qv::write_s16(rdram(), start + 2 * static_cast<uint32_t>(i), halves[i]);
        qv::call_guest(rdram(), ctx(), func_8028FDA0, start, start + 2 * static_cast<uint32_t>(halves.size()));
        return start;
    }
    // A target entry: centre, kind, c structure sources of 11 halves each, the marker flag.
    static std::vector<int16_t> target(int16_t x, int16_t y, int16_t z, uint8_t kind, uint8_t c, int16_t marker) {
        std::vector<int16_t> entry = {x, y, z, static_cast<int16_t>(kind << 8 | c), marker};
        for (uint32_t s = 0; s < 11u * c; ++s) entry.push_back(static_cast<int16_t>(0x100 + s));
        return entry;
    }
    static void append(std::vector<int16_t>& to, const std::vector<int16_t>& more) { to.insert(to.end(), more.begin(), more.end()); }
    // One block at a world position of kind 0, without the load.
    void place(uint32_t i, int32_t x, int32_t y, int32_t z, uint8_t kind = 0) {
        const uint32_t r = Block::at(i);
        qv::write_s32(rdram(), r + Block::kX, x);
        qv::write_s32(rdram(), r + Block::kY, y);
        qv::write_s32(rdram(), r + Block::kZ, z);
        qv::write_u8(rdram(), r + Block::kKind, kind);
        if (gPushBlockCount.get(rdram()) <= static_cast<int32_t>(i)) gPushBlockCount.set(rdram(), static_cast<int32_t>(i + 1));
    }
    uint8_t block_byte(uint32_t i, uint32_t field) { return qv::read_u8(rdram(), Block::at(i) + field); }

    uint8_t floor_owner_ = 0;
};

TEST_F(PushBlocksTest, EmptyDataClearsEveryCountThePreviousFrameAndTheStructureArray) {
    gPushBlockCount.set(rdram(), 3);
    gPushBlockTargetCount.set(rdram(), 2);
    gPushBlockMarkerCount.set(rdram(), 1);
    seed_words(gPushBlockPrevPlayerPos.address, {1, 2, 3});
    gPushBlockPrevVehicleType.set(rdram(), 4);
    seed_words(gPushBlockPrevObjectPos.address, {5, 6, 7});
    gSlowZone.set(rdram(), 1);
    qv::write_u32(rdram(), kStructureEnd, kStructures + 5 * 96);
    load({});
    EXPECT_EQ(gPushBlockCount.get(rdram()), 0);
    EXPECT_EQ(gPushBlockTargetCount.get(rdram()), 0);
    EXPECT_EQ(gPushBlockMarkerCount.get(rdram()), 0);
    EXPECT_EQ(guest_bytes(gPushBlockPrevPlayerPos.address, 28), std::vector<uint8_t>(28, 0));
    EXPECT_EQ(gSlowZone.get(rdram()), 0);
    EXPECT_EQ(qv::read_u32(rdram(), kStructureEnd), kStructures);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802CE9A4()"}));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
}

TEST_F(PushBlocksTest, BlocksWithoutTargetsAreFlooredAndTakeTheirKindsTexture) {
    for (uint32_t b = 0; b < 2 * Block::kSize; ++b) qv::write_u8(rdram(), Block::at(0) + b, 0xEE);
    floor_owner_ = 6;
    load({2, 10, 3, -20, 0x0301, -5, 0, 7, 0x0200, 0});  // each kind is the low byte of its half
    EXPECT_EQ(gPushBlockCount.get(rdram()), 2);
    EXPECT_EQ(gPushBlockTargetCount.get(rdram()), 0);
    const Lines golden = {"func_802CE9A4()",
                          "func_802CE6F8(0x140, 0xFFFFFD80, 0x60)", "func_802A0CC8(0x32, 0)",
                          "func_802CE6F8(0xFFFFFF60, 0xE0, 0)", "func_802A0CC8(0x31, 0)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    struct Field {
        uint32_t block, offset, size;
        uint32_t value;
    };
    const Field fields[] = {
        {0, Block::kX, 4, 0x140}, {0, Block::kY, 4, 0x60 + 50}, {0, Block::kZ, 4, 0xFFFFFD80}, {0, Block::kSpeed, 2, 0},
        {0, Block::kHeading, 2, 0}, {0, Block::kKind, 1, 1}, {0, Block::kSettled, 1, 0}, {0, Block::kCaptured, 1, 0},
        {0, Block::kTarget, 1, 0xEE}, {0, Block::kDropVelocity, 4, 0}, {0, Block::kDropFrame, 4, 0},
        {0, Block::kDropBase, 4, 0xEEEEEEEE}, {0, Block::kReserved, 1, 0}, {0, Block::kApproach, 4, 0xEEEEEEEE},
        {0, Block::kSurfaceOwner, 1, 6}, {0, Block::kRiding, 1, 0}, {0, Block::kSurfaceA, 2, 0xEEEE},
        {0, Block::kTexture, 4, 0x00400000}, {0, Block::kSlideSound, 4, 0xEEEEEEEE},
        {1, Block::kX, 4, 0xFFFFFF60}, {1, Block::kY, 4, 50}, {1, Block::kKind, 1, 0},
        {1, Block::kTexture, 4, 0x00400100},  // the loader's physical address of the next asset
    };
    for (const Field& f : fields) {
        const uint32_t at = Block::at(f.block) + f.offset;
        const uint32_t got = f.size == 4 ? qv::read_u32(rdram(), at) : f.size == 2 ? qv::read_u16(rdram(), at) : qv::read_u8(rdram(), at);
        EXPECT_EQ(got, f.value) << "block " << f.block << " +0x" << std::hex << f.offset;
    }
}

TEST_F(PushBlocksTest, TwoBlocksAndThreeTargetsNumberTheMarkersOverTheTargetsThatAskForOne) {
    std::vector<int16_t> data = {2, 1, 0, 1, 0, 2, 0, 2, 1};
    data.push_back(3);
    append(data, target(100, 10, -200, 0, 2, 1));
    append(data, target(50, 0, 50, 1, 0, 0));
    append(data, target(-64, 4, 96, 1, 1, -1));
    load(data);
    EXPECT_EQ(gPushBlockCount.get(rdram()), 2);
    EXPECT_EQ(gPushBlockTargetCount.get(rdram()), 3);
    EXPECT_EQ(gPushBlockMarkerCount.get(rdram()), 2);
    // Each target's structure sources follow its 10-byte head; the data start at 0x80701000.
    EXPECT_EQ(lines_with("func_802CE9C8"),
              (Lines{"func_802CE9C8(0x8070101E, 2, 0)", "func_802CE9C8(0x80701054, 0, 1)", "func_802CE9C8(0x8070105E, 1, 1)"}));

    struct Expected {
        int32_t x, y, z, bottom;
        uint8_t kind;
        uint32_t first, end;
    };
    const Expected targets[] = {{3200, 320, -6400, 0, 0, kStructures, kStructures + 2 * 96},
                                {1600, 0, 1600, -160, 1, kStructures + 2 * 96, kStructures + 2 * 96},
                                {-2048, 128, 3072, -32, 1, kStructures + 2 * 96, kStructures + 3 * 96}};
    for (uint32_t j = 0; j < 3; ++j) {
        const uint32_t t = Target::at(j);
        EXPECT_EQ((std::vector<int32_t>{qv::read_s32(rdram(), t + Target::kX), qv::read_s32(rdram(), t + Target::kY),
                                        qv::read_s32(rdram(), t + Target::kZ), qv::read_s32(rdram(), t + Target::kBottom)}),
                  (std::vector<int32_t>{targets[j].x, targets[j].y, targets[j].z, targets[j].bottom}))
            << "target " << j;
        EXPECT_EQ(qv::read_u8(rdram(), t + Target::kKind), targets[j].kind) << j;
        EXPECT_EQ(qv::read_u8(rdram(), t + Target::kOccupied), 0) << j;
        EXPECT_EQ(qv::read_u32(rdram(), t + Target::kFirstStructure), targets[j].first) << j;
        EXPECT_EQ(qv::read_u32(rdram(), t + Target::kStructureEnd), targets[j].end) << j;
    }
    // Markers 0 and 1 stand for targets 0 and 2, their quads 40 level units around the centre.
    struct ExpectedMarker {
        uint8_t target;
        int32_t x, y, z;
        int16_t corners[12];
    };
    const ExpectedMarker markers[] = {
        {0, 3200, 320, -6400, {60, 10, -240, 140, 10, -240, 60, 10, -160, 140, 10, -160}},
        {2, -2048, 128, 3072, {-104, 4, 56, -24, 4, 56, -104, 4, 136, -24, 4, 136}},
    };
    for (uint32_t m = 0; m < 2; ++m) {
        const uint32_t at = Marker::at(m);
        EXPECT_EQ(qv::read_u8(rdram(), at + Marker::kTarget), markers[m].target) << m;
        EXPECT_EQ(qv::read_u8(rdram(), at + Marker::kDone), 0) << m;
        EXPECT_EQ((std::vector<int32_t>{qv::read_s32(rdram(), at + Marker::kX), qv::read_s32(rdram(), at + Marker::kY),
                                        qv::read_s32(rdram(), at + Marker::kZ)}),
                  (std::vector<int32_t>{markers[m].x, markers[m].y, markers[m].z}))
            << m;
        std::vector<int16_t> corners;
        for (uint32_t h = 0; h < 12; ++h) corners.push_back(qv::read_s16(rdram(), at + Marker::kData + 2 * h));
        EXPECT_EQ(corners, std::vector<int16_t>(markers[m].corners, markers[m].corners + 12)) << m;
    }
}

TEST_F(PushBlocksTest, TargetsWithoutBlocksFollowTheZeroBlockCount) {
    std::vector<int16_t> data = {0, 1};
    append(data, target(1, 2, 3, 1, 0, 0));
    load(data);
    EXPECT_EQ(gPushBlockCount.get(rdram()), 0);
    EXPECT_EQ(gPushBlockTargetCount.get(rdram()), 1);
    EXPECT_EQ(gPushBlockMarkerCount.get(rdram()), 0);
    EXPECT_EQ(qv::read_s32(rdram(), Target::at(0) + Target::kZ), 96);
    EXPECT_TRUE(lines_with("func_802A0CC8").empty());
}

TEST_F(PushBlocksTest, ANinthBlockOrTargetEndsTheLoadBeforeItsCountIsWritten) {
    std::vector<int16_t> blocks = {9};
    for (int i = 0; i < 9; ++i) append(blocks, {static_cast<int16_t>(i), 0, 0, 0});
    blocks.push_back(0);
    EXPECT_EXIT(load(blocks), testing::ExitedWithCode(71), qv::test::fatal_line("gPushBlocks", 0x8039C550));

    std::vector<int16_t> targets = {0, 9};
    for (int i = 0; i < 9; ++i) append(targets, target(static_cast<int16_t>(i), 0, 0, 0, 0, 1));
    EXPECT_EXIT(load(targets), testing::ExitedWithCode(71), qv::test::fatal_line("gPushBlockTargets", 0x8039C718));

    // Eight of each fit.
    blocks[0] = 8;
    blocks.erase(blocks.end() - 5, blocks.end() - 1);
    load(blocks);
    EXPECT_EQ(gPushBlockCount.get(rdram()), 8);
    targets[1] = 8;
    targets.resize(targets.size() - 5);
    load(targets);
    EXPECT_EQ(gPushBlockTargetCount.get(rdram()), 8);
    EXPECT_EQ(gPushBlockMarkerCount.get(rdram()), 8);
    EXPECT_EQ(qv::read_u8(rdram(), Marker::at(7) + Marker::kTarget), 7);
}

TEST_F(PushBlocksTest, BoardingConvertsBlocksByOwnerRidingFollowsTheCurrentTypeAndLeavingClearsIt) {
    place(0, 320, 0, 640);
    place(1, 100, 0, 200);
    place(2, 5, 0, 6);
    const uint8_t owners[] = {6, 0, 6};
    for (uint32_t i = 0; i < 3; ++i) {
        qv::write_u8(rdram(), Block::at(i) + Block::kSurfaceOwner, owners[i]);
        qv::write_s16(rdram(), Block::at(i) + Block::kSpeed, 9);
    }
    qv::write_u8(rdram(), Block::at(2) + Block::kSettled, 1);  // not excluded
    qv::call_guest(rdram(), ctx(), func_80291ED8, 0x106u);    // the low byte: type 6
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802AACD4(6, 0x140, 0x280, 0x8039C57A, 0x8039C57C)",
                                            "func_802AACD4(6, 5, 6, 0x8039C5EA, 0x8039C5EC)"}));
    const uint8_t riding[] = {1, 0, 1};
    const int16_t speed[] = {0, 9, 0};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(block_byte(i, Block::kRiding), riding[i]) << i;
        EXPECT_EQ(qv::read_s16(rdram(), Block::at(i) + Block::kSpeed), speed[i]) << i;
    }

    calls_.clear();
    qv::write_s16(rdram(), Block::at(0) + Block::kSurfaceA, 7);
    qv::write_s16(rdram(), Block::at(0) + Block::kSurfaceB, -3);
    qv::call_guest(rdram(), ctx(), func_80291FAC, 2u);  // another type is current now
    EXPECT_EQ(lines_with("func_802AAE1C"), (Lines{"func_802AAE1C(2, 7, 0xFFFFFFFD, 0x8039C550, 0x8039C558)",
                                                  "func_802AAE1C(2, 0, 0, 0x8039C5C0, 0x8039C5C8)"}));
    EXPECT_EQ(qv::read_s32(rdram(), Block::at(0) + Block::kX), 70);
    EXPECT_EQ(qv::read_s32(rdram(), Block::at(0) + Block::kZ), -30);
    EXPECT_EQ(qv::read_s32(rdram(), Block::at(0) + Block::kY), 50);  // the floor under the new place
    EXPECT_EQ(qv::read_s32(rdram(), Block::at(1) + Block::kX), 100);

    qv::write_u8(rdram(), Block::at(3) + Block::kRiding, 1);  // past the count
    qv::call_guest(rdram(), ctx(), func_80292084);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(block_byte(i, Block::kRiding), 0) << i;
    EXPECT_EQ(block_byte(3, Block::kRiding), 1);
}

TEST_F(PushBlocksTest, TheSphereTestHitsAtTheRadiusSumSkippingSettledAndRidingBlocks) {
    struct Case {
        const char* name;
        uint8_t settled, riding, captured;
        int32_t x;  // the centre, along x from the block at 0
        uint8_t hit;
    };
    // Kind radius 96 >> 5 = 3; a sphere of radius 70 adds 70 >> 5 = 2.
    const Case cases[] = {
        {"at the radius sum", 0, 0, 0, 5 * 32, 1},
        {"one unit beyond", 0, 0, 0, 6 * 32, 0},
        {"the grain of 32", 0, 0, 0, 6 * 32 - 1, 1},
        {"settled", 1, 0, 0, 0, 0},
        {"riding", 0, 1, 0, 0, 0},
        {"captured", 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        gPushBlockCount.set(rdram(), 0);
        place(0, 0, 0, 0);
        qv::write_u8(rdram(), Block::at(0) + Block::kSettled, c.settled);
        qv::write_u8(rdram(), Block::at(0) + Block::kRiding, c.riding);
        qv::write_u8(rdram(), Block::at(0) + Block::kCaptured, c.captured);
        qv::write_u8(rdram(), kHitFlag, 0);
        qv::call_guest(rdram(), ctx(), func_802920DC, c.x, 0, 0, 70);
        EXPECT_EQ(qv::read_u8(rdram(), kHitFlag), c.hit) << c.name;
    }
    // A miss leaves a set flag as it was.
    qv::write_u8(rdram(), Block::at(0) + Block::kCaptured, 0);
    qv::write_u8(rdram(), kHitFlag, 1);
    qv::call_guest(rdram(), ctx(), func_802920DC, 6400, 0, 0, 70);
    EXPECT_EQ(qv::read_u8(rdram(), kHitFlag), 1);
}

}  // namespace
