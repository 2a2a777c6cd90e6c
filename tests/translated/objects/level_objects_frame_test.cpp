// The level objects of one synthetic level end to end: the loads in the level
// start sequence's order, the ghost's inits, then two frames (draw buffers 0
// and 1), each with the updates in the frame step's order and the draws in
// the frame draw's order and arguments. The frame records start as a pattern:
// the draws change bytes only inside the areas of the record being built, the
// areas do not overlap, and the list they write decodes to known commands
// whose addresses lie in guest RAM. Callees outside the level objects are the
// fixture's fakes; the commit of a best run is faked from its documented steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kStructureEnd = 0x803FB8B0;
constexpr uint32_t kStructures = 0x803F9330;
constexpr uint32_t kRecordOn = 0x8039CA62;
constexpr uint32_t kVblankCount = 0x803156C0;
constexpr uint8_t kPattern = 0xA5;

struct Area {
    uint32_t offset, size;
};

class LevelObjectsFrameTest : public test::LevelObjectsTest {
protected:
    LevelObjectsFrameTest() {
        // Explosive box kind 0, push block kind 0, refill box kind 0 and their assets.
        const int16_t box_kind[] = {10, -10, 0, 20, -30, 30, 0x11, 0x12, 0x13, 0x14, 96, 128};
        for (uint32_t k = 0; k < 12; ++k) write_s16(rdram(), ExplosiveBoxKind::at(0) + 2 * k, box_kind[k]);
        const uint32_t block = PushBlockKind::at(0);
        write_s16(rdram(), block + PushBlockKind::kTextureId, 0x31);
        write_u8(rdram(), block + PushBlockKind::kTextureWidth, 32);
        write_u8(rdram(), block + PushBlockKind::kTextureHeight, 32);
        write_s16(rdram(), block + PushBlockKind::kRadius, 96);
        write_s16(rdram(), block + PushBlockKind::kCaptureDistance, 10);
        write_s32(rdram(), block + PushBlockKind::kHoleDepth, 320);
        const int16_t refill_kind[] = {-40, 40, 0, 80, -40, 40, 0x41, 0x42, 40, 3};
        for (uint32_t k = 0; k < 10; ++k) write_s16(rdram(), RefillBoxKind::at(0) + 2 * k, refill_kind[k]);
        write_u8(rdram(), RefillBoxKind::at(0) + RefillBoxKind::kVehicleType, 10);
        for (uint32_t id : {0x11u, 0x12u, 0x13u, 0x14u}) asset_size(id, 0x200);
        asset_size(0x31, 0x800);
        asset_size(0x41, 0x100);
        asset_size(0x42, 0x100);
        for (uint32_t type = 0; type < 20; ++type) {
            write_s16(rdram(), gExplosiveBoxPushCap.at(type), 100);
            write_s16(rdram(), gPushBlockSpeedCap.at(type), 100);
        }
        for (uint32_t type = 0; type < 19; ++type) write_s32(rdram(), gRduPickupRadius.at(type), 10);
        set_grid(1024, 1024, 10);
        set_frame_cells({0, 1, 2, 0xFFFF});

        // The world code's side: structures, floors, surfaces and probes that find nothing.
        calls_.on("func_802CE9A4").effect([](uint8_t* ram, GuestCpuContext*) { write_u32(ram, kStructureEnd, kStructures); });
        calls_.on("func_802CE9C8", 3);
        calls_.on("func_802CE6F8", 3).effect([](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_u32(reg::v0, static_cast<uint32_t>(ctx->s32(reg::a2)));
        });
        calls_.on({{"func_802AACD4", 5}, {"func_802AAE1C", 5}, {"func_802CE65C", 4}, {"func_802CE4F0", 3},
                   {"func_802CDF94", 1}, {"func_802CE5BC", 6}, {"func_8029B930"}, {"func_802CE3B8", 1},
                   {"func_802A6F6C"}, {"func_802CDB70", 2}, {"func_802CEA68", 2}, {"func_802CDAE8", 2},
                   {"func_802CDA10", 3}});
        calls_.on("func_802AA6D0", 8);
    }

    // Lists of the level data block, each in a room of its own: {start, end}.
    std::pair<uint32_t, uint32_t> list(uint32_t offset, std::initializer_list<int16_t> halves) {
        const uint32_t start = level_list(offset, halves);
        return {start, start + 2u * static_cast<uint32_t>(halves.size())};
    }

    void run_frame(uint32_t buffer) {
        gFrameIndex.set(rdram(), static_cast<uint8_t>(buffer));
        const uint32_t record = FrameRecord::at(buffer);
        const uint32_t vehicle_type = gVehicleType.get(rdram());
        // The frame step's updates.
        write_s32(rdram(), kVblankCount, read_s32(rdram(), kVblankCount) + 2);
        if (read_u8(rdram(), kRecordOn) != 0) call_guest(rdram(), ctx(), func_80294F00);
        call_guest(rdram(), ctx(), func_8028F794, vehicle_type);
        call_guest(rdram(), ctx(), func_80291FAC, vehicle_type);
        call_guest(rdram(), ctx(), func_8026FEC4);
        call_guest(rdram(), ctx(), func_8028DF14, vehicle_type);
        call_guest(rdram(), ctx(), func_802906C0, vehicle_type);
        call_guest(rdram(), ctx(), func_8028C874, vehicle_type);
        call_guest(rdram(), ctx(), func_802CF1A4);
        // The frame draw's level object draws, into the record's main list.
        const uint32_t list_start = record + FrameRecord::kMainDisplayList;
        call_guest(rdram(), ctx(), func_802CEEFC, list_start, buffer, record + FrameRecord::kPickupLists,
                   record + FrameRecord::kPickupMatrices);
        write_u32(rdram(), kCursorWord, result_u32(ctx()));
        call_guest(rdram(), ctx(), func_802701A8, kCursorWord);
        call_guest(rdram(), ctx(), func_8028E9E4, kCursorWord, record);
        call_guest(rdram(), ctx(), func_802917B0, kCursorWord, record);
        call_guest(rdram(), ctx(), func_8028CB30, kCursorWord, record);
        call_guest(rdram(), ctx(), func_80295120, kCursorWord, record);
        list_end_ = read_u32(rdram(), kCursorWord);
    }

    // The offsets of a record that differ from the pattern, outside the areas given.
    std::vector<uint32_t> changed_outside(uint32_t buffer, const std::vector<Area>& areas) {
        std::vector<uint32_t> outside;
        const std::vector<uint8_t> bytes = guest_bytes(FrameRecord::at(buffer), FrameRecord::kSize);
        for (uint32_t offset = 0; offset < FrameRecord::kSize; ++offset) {
            if (bytes[offset] == kPattern) continue;
            const bool inside = std::any_of(areas.begin(), areas.end(), [offset](const Area& a) {
                return offset >= a.offset && offset < a.offset + a.size;
            });
            if (!inside) outside.push_back(offset);
        }
        return outside;
    }

    uint32_t list_end_ = 0;
};

TEST_F(LevelObjectsFrameTest, TheLoadsInitsUpdatesAndDrawsOfOneLevelMeetAsTheFrameOrdersThem) {
    // Loads in the level start sequence's order; each takes its blocks from the heap in turn.
    std::vector<uint32_t> heap = {gHeapTop.get(rdram())};
    const auto blocks = list(0x3C, {1, 200, 0, 200, 0, 0});
    call_guest(rdram(), ctx(), func_8028FDA0, blocks.first, blocks.second);
    heap.push_back(gHeapTop.get(rdram()));
    list(0x28, {});
    ctx()->set_u32(reg::t0, kLevelBlock);
    func_802CEAA0(rdram(), ctx());
    heap.push_back(gHeapTop.get(rdram()));
    const auto beacons = list(0x34, {300, 0, 300});
    call_guest(rdram(), ctx(), func_8026FBB0, beacons.first, beacons.second);
    heap.push_back(gHeapTop.get(rdram()));
    const auto boxes = list(0x38, {400, 0, 400, 0x0003, 64, 10});
    call_guest(rdram(), ctx(), func_8028D4C0, boxes.first, boxes.second);
    heap.push_back(gHeapTop.get(rdram()));
    const auto refills = list(0x20, {500, 0, 500, 0});
    call_guest(rdram(), ctx(), func_8028C190, refills.first, refills.second);
    heap.push_back(gHeapTop.get(rdram()));

    EXPECT_EQ(gPushBlockCount.get(rdram()), 1);
    EXPECT_EQ(gPickupCount.get(rdram()), 0);
    EXPECT_EQ(gExplosiveBoxCount.get(rdram()), 1);
    EXPECT_EQ(gRefillBoxCount.get(rdram()), 1);
    EXPECT_EQ(heap[1] - heap[0], 0x800u);  // the push block texture
    EXPECT_EQ(heap[2], heap[1]);           // no pickups
    EXPECT_GT(heap[3], heap[2]);           // the beacon table
    EXPECT_GE(gRduBeacons.get(rdram()), heap[2]);
    EXPECT_LT(gRduBeacons.get(rdram()), heap[3]);
    EXPECT_GE(heap[4] - heap[3], 4 * 0x200u);  // the box textures, then its vertex block
    EXPECT_EQ(heap[5] - heap[4], 0x100u + 0x100u + 0x80u);
    EXPECT_EQ(read_u32(rdram(), RefillBoxRecord::at(0) + RefillBoxRecord::kVertices), heap[5] - 0x80);

    // The ghost's inits on a kind-2 level started in (0, 0x2000), a best run
    // committed before, and the model the level start sequence loads for it.
    func_80294E30(rdram(), ctx());
    func_80294E88(rdram(), ctx());
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t s = GhostSample::kReplayBuffer + GhostSample::kSize * i;
        write_s32(rdram(), s + GhostSample::kX, 3200 * static_cast<int32_t>(i + 1));
        write_s16(rdram(), s + GhostSample::kTime, static_cast<int16_t>(10 * i));
    }
    gGhostReplayCount.set(rdram(), 2);
    gGhostAvailable.set(rdram(), 1);
    func_80294EB8(rdram(), ctx());
    gWord_803BDB00.set(rdram(), 0x80450000);
    gWord_803BDB04.set(rdram(), 0x80450100);
    gWord_803BDB08.set(rdram(), 0x80450200);
    EXPECT_EQ(gHeapTop.get(rdram()), heap[5]);  // the ghost's buffers are its own

    // Two frames of play on foot, far from every object.
    set_player(-20000, 0, -20000, 0);
    gGameStateHi.set(rdram(), 0);
    gGameStateLo.set(rdram(), 0x4);
    fill_guest(rdram(), FrameRecord::at(0), kPattern, FrameRecord::kSize * FrameRecord::kCount);

    const std::vector<Area> areas = {
        {FrameRecord::kExplosiveBoxMatrices, 64 * FrameRecord::kExplosiveBoxMatrixRoom},
        {FrameRecord::kPushBlockMatrices, 64 * FrameRecord::kPushBlockMatrixRoom},
        {FrameRecord::kPickupMatrices, 64 * FrameRecord::kPickupMatrixRoom},
        {FrameRecord::kGhostMatrix, 64},
        {FrameRecord::kPickupLists, FrameRecord::kPickupListSize * FrameRecord::kPickupListRoom},
        {FrameRecord::kMainDisplayList, FrameRecord::kMainDisplayListEnd - FrameRecord::kMainDisplayList},
    };
    for (size_t a = 0; a < areas.size(); ++a) {
        for (size_t b = a + 1; b < areas.size(); ++b) {
            EXPECT_TRUE(areas[a].offset + areas[a].size <= areas[b].offset ||
                        areas[b].offset + areas[b].size <= areas[a].offset)
                << a << " and " << b;
        }
    }

    for (uint32_t buffer = 0; buffer < 2; ++buffer) {
        SCOPED_TRACE(buffer);
        const std::vector<uint8_t> other = guest_bytes(FrameRecord::at(1 - buffer), FrameRecord::kSize);
        run_frame(buffer);
        EXPECT_EQ(guest_bytes(FrameRecord::at(1 - buffer), FrameRecord::kSize), other);
        EXPECT_EQ(changed_outside(buffer, areas), std::vector<uint32_t>{});

        // The list: every command known, every address in guest RAM.
        const uint32_t start = FrameRecord::at(buffer) + FrameRecord::kMainDisplayList;
        ASSERT_GT(list_end_, start);
        ASSERT_LE(list_end_, FrameRecord::at(buffer) + FrameRecord::kMainDisplayListEnd);
        for (uint32_t at = start; at < list_end_; at += 8) {
            const uint32_t w0 = read_u32(rdram(), at), w1 = read_u32(rdram(), at + 4);
            const std::string command = decode_f3d(w0, w1);
            EXPECT_NE(command.rfind("command ", 0), 0u) << command;
            const uint32_t op = w0 >> 24;
            const bool carries_address = op == 0x01 || op == 0x04 || op == 0x06 || op == 0xFD ||
                                         (op == 0xBC && (w0 & 0xFF) == 0x06);
            if (!carries_address) continue;
            const uint32_t segment = w1 >> 24;
            EXPECT_TRUE(segment == 0 || segment == 2 || segment == 0x80) << command;
            EXPECT_LT(w1 & 0x00FFFFFF, 0x00800000u) << command;
        }
    }
    // On foot the modules' keys are 0..7, 0x100 + i or 0x10000 + i.
    for (const std::string& line : key_table()) {
        const uint32_t key = static_cast<uint32_t>(std::stoul(line.substr(4), nullptr, 0));
        EXPECT_TRUE(key < 8 || (key >= 0x100 && key < 0x200) || (key >= 0x10000 && key < 0x10100)) << line;
    }
    // One sample a frame, and the ghost drawn in both.
    EXPECT_EQ(gGhostRecordCount.get(rdram()), 2);
    EXPECT_EQ(lines_with("func_802AA6D0(").size(), 2u);
}

}  // namespace
}  // namespace qv
