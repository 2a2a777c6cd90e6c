#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"

namespace objects_flee_item_test {

namespace {

using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kItem = 0x8036E380;
constexpr int32_t kLevel = 12;
constexpr int16_t kItemX = 100, kItemY = 20, kItemZ = -50;

GfxRows flee_header() {
    return {{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000205}, {0xE7000000, 0},          {0xBA001402, 0},
            {0xB900031D, 0x00504A50}, {0xFC121824, 0xFF33FFFF}, {0xBB000001, 0xFFFFFFFF}, {0xFD100000, 0x00400000},
            {0xF5100000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x073FF100}, {0xE7000000, 0},
            {0xF5101000, 0x00080200}, {0xF2000000, 0x0007C07C}};
}
const GfxRows kFleeQuad = {{0x04300040, 0x8036E388}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E}};
const GfxRows kFleeClose = {{0xE7000000, 0}};

class FleeItemTest : public qv::test::LevelObjectsTest {
protected:
    FleeItemTest() {
        seed_bytes(0x802FC520, {static_cast<uint8_t>(kLevel), 0x99});
        seed_halves(0x802FC522, {static_cast<uint16_t>(kItemX), static_cast<uint16_t>(kItemY),
                                 static_cast<uint16_t>(kItemZ)});
        write_vertices(gFleeItemQuad.address, {{-8, 0, -8, 0, 0, 0, 0xFFFFFFFF},
                                               {8, 0, -8, 0, 0x3E0, 0, 0xFFFFFFFF},
                                               {8, 16, 8, 0, 0x3E0, 0x3E0, 0xFFFFFFFF},
                                               {-8, 16, 8, 0, 0, 0x3E0, 0xFFFFFFFF}});
        asset_size(1350, 2048);
        calls_.on("func_8026A5CC", 3).real();
    }

    void init(int32_t level) { qv::call_guest(rdram(), ctx(), func_80281A70, level); }
    void update() { qv::call_guest(rdram(), ctx(), func_80281CE4); }
    uint32_t draw() {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_80281E44, kCursorWord);
        return qv::read_u32(rdram(), kCursorWord);
    }
    // The player at the item plus an offset in level units; world units inside the unit are dropped.
    void player_at(int32_t dx, int32_t dy, int32_t dz) {
        set_player((kItemX + dx) * 32 + 31, (kItemY + dy) * 32 + 31, (kItemZ + dz) * 32 + 31);
    }
    Lines sound_ids() {
        Lines ids;
        for (const std::string& e : sounds_->events()) ids.push_back(e.substr(0, e.find(" = ")));
        return ids;
    }
};

TEST_F(FleeItemTest, TheItemsLevelBuildsTheTranslatedQuadAndLoadsItsTexture) {
    gFleeTimer.set(rdram(), 7);
    gFleeStart.set(rdram(), 1);
    gFleeSoundHandle.set(rdram(), 0x80500000);
    init(kLevel);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_8026A5CC(0x8036E388, 0x802FC528, 0x40)", "func_802A0CC8(0x546, 0)"}));
    EXPECT_EQ(gFleeItemCount.get(rdram()), 1);
    EXPECT_EQ(gFleeItemTexture.get(rdram()), kHeap & 0x1FFFFFFF);  // the loader's physical address
    EXPECT_EQ(qv::read_s16(rdram(), kItem + 0), kItemX);
    EXPECT_EQ(qv::read_s16(rdram(), kItem + 2), kItemY);
    EXPECT_EQ(qv::read_s16(rdram(), kItem + 4), kItemZ);
    EXPECT_EQ(qv::read_u8(rdram(), kItem + 0x48), 1);
    const Vertex third = read_vertex(kItem + 8 + 2 * 16);
    EXPECT_EQ(third.x, kItemX + 8);
    EXPECT_EQ(third.y, kItemY + 16);
    EXPECT_EQ(third.z, kItemZ + 8);
    EXPECT_EQ(third.s, 0x3E0);  // the rest of the vertex is copied as it is
    EXPECT_EQ(third.rgba, 0xFFFFFFFFu);
    EXPECT_EQ(gFleeTimer.get(rdram()), 0);
    EXPECT_EQ(gFleeStart.get(rdram()), 0);
    EXPECT_EQ(gFleeSoundHandle.get(rdram()), 0x80500000u);  // the audio code releases it
}

TEST_F(FleeItemTest, OnAnotherLevelNothingIsBuiltDrawnOrTaken) {
    gFleeItemTexture.set(rdram(), 0x1234);
    init(kLevel + 256);  // the whole level word is compared with the byte
    init(kLevel + 1);
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_EQ(gFleeItemCount.get(rdram()), 0);
    EXPECT_EQ(gFleeItemTexture.get(rdram()), 0x1234u);
    EXPECT_EQ(draw(), kList);
    player_at(0, 0, 0);
    gFleeStart.set(rdram(), 1);
    update();
    EXPECT_EQ(gFleeStart.get(rdram()), 0);
    EXPECT_EQ(gFleeTimer.get(rdram()), 0);
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_TRUE(sounds_->events().empty());
}

TEST_F(FleeItemTest, ThePlayerTakesTheItemOnlyWhenStrictlyCloserThan40LevelUnits) {
    struct Case {
        int32_t dx, dy, dz;
        bool taken;
    };
    const Case cases[] = {{39, 0, 0, true},  {40, 0, 0, false},  {0, 40, 0, false}, {0, 0, -40, false},
                          {0, 39, 0, true},  {23, 23, 23, true}, {24, 23, 23, false}, {-39, 0, 0, true}};
    for (const Case& c : cases) {
        sounds_->clear();
        init(kLevel);
        player_at(c.dx, c.dy, c.dz);
        update();
        EXPECT_EQ(qv::read_u8(rdram(), kItem + 0x48), c.taken ? 0 : 1) << c.dx << ", " << c.dy << ", " << c.dz;
        EXPECT_EQ(gFleeTimer.get(rdram()), c.taken ? 400 : 0) << c.dx;
        EXPECT_EQ(gFleeStart.get(rdram()), c.taken ? 1 : 0) << c.dx;
        EXPECT_EQ(sounds_->events().empty(), !c.taken) << c.dx;
        gFleeSoundHandle.set(rdram(), 0);
    }
}

TEST_F(FleeItemTest, TakingPlaysCue176AndTheFleeSoundOnlyWithoutAHeldOne) {
    init(kLevel);
    player_at(0, 0, 0);
    update();
    EXPECT_EQ(sound_ids(), (Lines{"play(176)", "play(207)"}));
    const uint32_t flee_sound = gFleeSoundHandle.get(rdram());
    ASSERT_NE(flee_sound, 0u);
    EXPECT_EQ(qv::read_u32(rdram(), flee_sound + qv::test::FakeSoundPlayer::kHandleWord), 0x8036DCD8u);
    EXPECT_EQ(qv::read_u32(rdram(), qv::test::FakeSoundPlayer::kPool + qv::test::FakeSoundPlayer::kHandleWord), 0u);

    sounds_->clear();
    init(kLevel);  // the held sound goes on
    update();
    EXPECT_EQ(sound_ids(), (Lines{"play(176)"}));
    EXPECT_EQ(gFleeSoundHandle.get(rdram()), flee_sound);
    EXPECT_EQ(gFleeTimer.get(rdram()), 400);
}

TEST_F(FleeItemTest, TheFleePhaseLasts400UpdatesAndItsStartOnlyOne) {
    init(kLevel);
    player_at(0, 0, 0);
    update();
    ASSERT_EQ(gFleeTimer.get(rdram()), 400);
    ASSERT_EQ(gFleeStart.get(rdram()), 1);
    for (int n = 1; n <= 400; ++n) {
        update();
        ASSERT_EQ(gFleeTimer.get(rdram()), 400 - n) << n;
        ASSERT_EQ(gFleeStart.get(rdram()), 0) << n;
    }
    update();
    EXPECT_EQ(gFleeTimer.get(rdram()), 0);
    EXPECT_EQ(sounds_->events().size(), 2u);  // a taken item stays taken
}

TEST_F(FleeItemTest, TheDrawSetsUpTheTextureWhileTheLevelHasTheItemAndTheQuadWhileItCanBeTaken) {
    init(kLevel);
    EXPECT_TRUE(same_f3d(kList, draw(), flee_header() + kFleeQuad + kFleeClose));
    player_at(0, 0, 0);
    update();
    EXPECT_TRUE(same_f3d(kList, draw(), flee_header() + kFleeClose));
}

}  // namespace

}  // namespace objects_flee_item_test
