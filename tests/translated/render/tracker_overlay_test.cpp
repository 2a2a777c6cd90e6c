#include <gtest/gtest.h>

#include <set>

#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::GfxRows;

constexpr uint32_t kCursorWord = 0x80410000;
constexpr uint32_t kList = 0x80420000;
constexpr uint32_t kTemplate = 0x802E9FB0;
constexpr uint32_t kMarker = 0x802E9FF0;
constexpr uint32_t kBillboard = 0x802EA4F0;
constexpr uint32_t kSideC = 0x802EC2F0, kSideA = 0x802EEAF0, kSideB = 0x802F12F0;

const GfxRows kSetUp = {{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000205}, {0xE7000000, 0}, {0xBA001402, 0},
                        {0xB900031D, 0x00504A50}, {0xFC121824, 0xFF33FFFF}, {0xBB000001, 0xFFFFFFFF}};
const GfxRows kSync = {{0xE7000000, 0}};

GfxRows texture_load(uint32_t texture, bool marker = false) {
    return {{0xE7000000, 0},          {0xFD100000, texture & 0x1FFFFFFF}, {0xF5100000, marker ? 0x07080000u : 0x07080200u},
            {0xE6000000, 0},          {0xF3000000, 0x0727F19A},           {0xE7000000, 0},
            {0xF5100A00, 0x00080200}, {0xF2000000, 0x0004C07C}};
}

GfxRows quad(uint32_t index) {
    return {{0x04300040, 0x02001900 + 64 * index}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E}};
}

GfxRows sprite(uint32_t texture, uint32_t index) { return texture_load(texture) + quad(index); }

GfxRows marker(uint32_t index) {
    return texture_load(kMarker, true) + GfxRows{{0x01040040, 0x02000200}} + quad(index) + GfxRows{{0xBD000000, 0}};
}

class TrackerOverlayTest : public test::GuestTest {
protected:
    TrackerOverlayTest()
        : cells_("func_80267614",
                 [this](uint8_t*, GuestCpuContext* c) {
                     cell_tests.push_back(c->u32(reg::a0));
                     c->set_u32(reg::v0, hidden.count(c->u32(reg::a0)) != 0 ? 0 : 1);
                 }),
          physical_("osVirtualToPhysical",
                    [](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a0) & 0x1FFFFFFF); }),
          // The turn by the camera yaw: a yaw of 0 less K0 = 0 turns by nothing.
          rotation_("guRotateF",
                    [this](uint8_t* r, GuestCpuContext* c) {
                        turns.push_back(c->u32(reg::a1));
                        for (uint32_t k = 0; k < 16; ++k) write_f32(r, c->u32(reg::a0) + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
                    }) {
        // Corners (-10, 0, 0), (10, 0, 0), (10, 32, 0), (-10, 32, 0); s and t 0x11..0x18.
        const int16_t corners[4][3] = {{-10, 0, 0}, {10, 0, 0}, {10, 32, 0}, {-10, 32, 0}};
        for (uint32_t j = 0; j < 4; ++j) {
            for (uint32_t k = 0; k < 3; ++k) write_s16(rdram(), kTemplate + 16 * j + 2 * k, corners[j][k]);
            write_s16(rdram(), kTemplate + 16 * j + 8, static_cast<int16_t>(0x11 + 2 * j));
            write_s16(rdram(), kTemplate + 16 * j + 10, static_cast<int16_t>(0x12 + 2 * j));
        }
        // A yaw of 0 and K0 = K1 = K3 = 0, K2 = 1: no turn, the relative heading is the slot's.
        write_f64(rdram(), 0x80309670, 1.0);
        write_u32(rdram(), kCursorWord, kList);
    }

    uint32_t slot(uint32_t i, uint8_t state, int16_t x = 0, int16_t y = 0, int16_t z = 0, uint8_t step = 0,
                  int16_t heading = 0) {
        const uint32_t s = TrackerSlot::at(i);
        write_s16(rdram(), s + TrackerSlot::kX, x);
        write_s16(rdram(), s + TrackerSlot::kY, y);
        write_s16(rdram(), s + TrackerSlot::kZ, z);
        write_u8(rdram(), s + TrackerSlot::kState, state);
        write_u8(rdram(), s + TrackerSlot::kAnimStep, step);
        write_s16(rdram(), s + TrackerSlot::kHeading, heading);
        return s;
    }
    void run() {
        write_u32(rdram(), kCursorWord, kList);
        cell_tests.clear();
        ctx()->set_u32(reg::a0, kCursorWord);
        ctx()->set_u32(reg::a1, block);
        func_80266248(rdram(), ctx());
    }
    ::testing::AssertionResult list_is(const GfxRows& rows) {
        return test::same_list(rdram(), kList, read_u32(rdram(), kCursorWord), rows);
    }
    int16_t vertex_half(uint32_t n, uint32_t offset) { return read_s16(rdram(), block + 0x1900 + 16 * n + offset); }

    uint32_t block = FrameRecord::at(0);
    std::set<uint32_t> hidden;
    std::vector<uint32_t> cell_tests;
    std::vector<uint32_t> turns;  // the angle argument of each rotation, as bits

private:
    GuestFake cells_, physical_, rotation_;
};

TEST_F(TrackerOverlayTest, NoDrawableSlotGivesTheSetUpAndOneSync) {
    slot(0, 6);
    slot(1, 3);
    write_u8(rdram(), CatcherBlock::kCatchDone, 1);  // the marker is switched off
    run();
    EXPECT_TRUE(list_is(kSetUp + kSync));
    EXPECT_EQ(cell_tests.size(), 20u) << "the billboard pass tests every slot's cell";
    EXPECT_EQ(turns, std::vector<uint32_t>{0}) << "one turn, by the yaw less K0";
}

TEST_F(TrackerOverlayTest, StateFourIsDrawnOnceByItsStep) {
    write_u8(rdram(), CatcherBlock::kCatchDone, 1);
    const uint32_t still = slot(2, 4, 100, 50, -20, 0);
    const uint32_t moving = slot(5, 4, 0, 0, 0, 3);
    run();
    EXPECT_TRUE(list_is(kSetUp + sprite(kBillboard, 0) + sprite(kSideB, 1) + kSync));
    // The billboard at its anchor plus the corners; the template's s, t copied.
    EXPECT_EQ(vertex_half(0, 0), 90);
    EXPECT_EQ(vertex_half(0, 2), 50);
    EXPECT_EQ(vertex_half(0, 4), -20);
    EXPECT_EQ(vertex_half(2, 0), 110);
    EXPECT_EQ(vertex_half(2, 2), 82);
    EXPECT_EQ(vertex_half(3, 8), 0x17);
    EXPECT_EQ(read_u8(rdram(), still + TrackerSlot::kAnimTimer), 1);
    // Step 3: 3, 6, 9, then 12 moves the frame on and starts again.
    const uint8_t timers[] = {6, 9, 0, 3};
    const uint8_t frames[] = {0, 0, 1, 1};
    EXPECT_EQ(read_u8(rdram(), moving + TrackerSlot::kAnimTimer), 3);
    for (int k = 0; k < 4; ++k) {
        run();
        EXPECT_EQ(read_u8(rdram(), moving + TrackerSlot::kAnimTimer), timers[k]);
        EXPECT_EQ(read_u8(rdram(), moving + TrackerSlot::kAnimFrame), frames[k]);
    }
    EXPECT_TRUE(list_is(kSetUp + sprite(kBillboard, 0) + sprite(kSideB + 0x500, 1) + kSync));
}

TEST_F(TrackerOverlayTest, SlotInAHiddenCellNeitherDrawsNorAnimates) {
    const uint32_t s = slot(0, 1);
    const uint32_t side = slot(1, 5);
    hidden = {s, side};
    write_u8(rdram(), CatcherBlock::kCatchDone, 1);
    run();
    EXPECT_TRUE(list_is(kSetUp + kSync));
    EXPECT_EQ(read_u8(rdram(), s + TrackerSlot::kAnimTimer), 0);
    EXPECT_EQ(read_u8(rdram(), side + TrackerSlot::kAnimTimer), 0);
}

TEST_F(TrackerOverlayTest, RelativeHeadingPicksTheSideAndNegativeOnesWrapBy4095) {
    struct Case {
        int16_t heading;
        uint32_t set;
        bool mirrored;
    };
    const Case cases[] = {{-1, kSideA, false}, {-1024, kSideB, true}, {0x400, kSideC, false},
                          {0x3FF, kSideB, false}, {0x800, kSideB, true}, {0xC00, kSideA, false}};
    write_u8(rdram(), CatcherBlock::kCatchDone, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading);
        slot(0, 5, 0, 0, 0, 1, c.heading);
        write_u8(rdram(), TrackerSlot::at(0) + TrackerSlot::kAnimFrame, 0);
        write_u8(rdram(), TrackerSlot::at(0) + TrackerSlot::kAnimTimer, 0);
        run();
        EXPECT_TRUE(list_is(kSetUp + sprite(c.set, 0) + kSync));
        EXPECT_EQ(vertex_half(0, 8), c.mirrored ? 0x260 : 0x11);
        EXPECT_EQ(vertex_half(1, 8), c.mirrored ? 0 : 0x13);
        EXPECT_EQ(vertex_half(2, 8), c.mirrored ? 0 : 0x15);
        EXPECT_EQ(vertex_half(3, 8), c.mirrored ? 0x260 : 0x17);
    }
}

TEST_F(TrackerOverlayTest, TheLowerOfTwoStateThreeSlotsGetsTheMarkerAtTheObject) {
    slot(3, 3);
    slot(9, 3);
    hidden = {TrackerSlot::at(3)};  // no cell test for the marker
    write_s32(rdram(), CatcherBlock::kHook, 3200);
    write_s32(rdram(), CatcherBlock::kHook + 4, 640);
    write_s32(rdram(), CatcherBlock::kHook + 8, -320);
    run();
    EXPECT_TRUE(list_is(kSetUp + marker(0) + kSync));
    // The corners themselves; the model-view translates them to the object.
    EXPECT_EQ(vertex_half(1, 0), 10);
    EXPECT_EQ(vertex_half(2, 2), 32);
    const uint32_t matrix = block + 0x200;
    EXPECT_EQ(read_s16(rdram(), matrix + 2 * 12), 100);
    EXPECT_EQ(read_s16(rdram(), matrix + 2 * 13), 20);
    EXPECT_EQ(read_s16(rdram(), matrix + 2 * 14), -10);
}

// One sprite per slot at most: a slot in state 3 has the marker and neither
// of the other passes, so the fullest overlay, with every slot drawn or one of
// them as the marker, fills the tracker's vertices up to the sprite vertices
// and writes nothing else of the block.
TEST_F(TrackerOverlayTest, TheFullestOverlayFillsItsVerticesAndNothingElse) {
    constexpr uint8_t kPattern = 0x5A;
    for (const int marker_slot : {-1, 7}) {
        SCOPED_TRACE(marker_slot);
        for (uint32_t i = 0; i < TrackerSlot::kCount; ++i) {
            const auto state = static_cast<uint8_t>(static_cast<int>(i) == marker_slot ? 3 : (i % 2 == 0 ? 1 : 5));
            slot(i, state, static_cast<int16_t>(10 * i), 0, 0, 1);
        }
        fill_guest(rdram(), block, kPattern, FrameRecord::kSize);
        run();
        const uint32_t end = read_u32(rdram(), kCursorWord);
        // The last sprite's quad, then the closing sync (and, for the marker, its pop).
        const uint32_t last_vertices = 0x02000000 + FrameRecord::kSpriteVertices - 64;
        EXPECT_EQ(read_u32(rdram(), end - 8 * (marker_slot < 0 ? 4 : 5) + 4), last_vertices);
        uint32_t sprites = 0;
        for (uint32_t at = kList; at < end; at += 8) sprites += read_u32(rdram(), at) == 0x04300040 ? 1 : 0;
        EXPECT_EQ(sprites, TrackerSlot::kCount);
        const std::vector<uint8_t> after = guest_bytes(block, FrameRecord::kSize);
        uint32_t changed = 0;
        for (uint32_t offset = 0; offset < FrameRecord::kSize; ++offset) {
            const bool vertices = offset >= FrameRecord::kTrackerVertices && offset < FrameRecord::kSpriteVertices;
            const bool matrix =
                marker_slot >= 0 && offset >= FrameRecord::kTrackerMatrix && offset < FrameRecord::kTrackerMatrix + 64;
            if (!vertices && !matrix && after[offset] != kPattern) ++changed;
        }
        EXPECT_EQ(changed, 0u);
        EXPECT_NE(after[FrameRecord::kSpriteVertices - 1], kPattern);
    }
}

}  // namespace
}  // namespace qv
