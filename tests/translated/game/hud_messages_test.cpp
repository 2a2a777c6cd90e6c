#include <gtest/gtest.h>

#include <vector>

#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kRequest = 0x80364A40;
constexpr uint32_t kOutWord = 0x80364A44;
constexpr uint32_t kOutAlpha = 0x80364A48;
constexpr uint32_t kOutX = 0x80364A4A;
constexpr uint32_t kOutY = 0x80364A4C;
constexpr uint32_t kOutFlag = 0x80364A4E;
constexpr uint32_t kViewAngle = 0x8036443E;

class HudMessagesTest : public qv::test::GuestTest {
protected:
    void step(uint32_t request = 0) {
        qv::write_u32(rdram(), kRequest, request);
        func_8024A348(rdram(), ctx());
    }
    uint8_t read_index() { return qv::read_u8(rdram(), HudMessage::kReadIndex); }
    uint8_t write_index() { return qv::read_u8(rdram(), HudMessage::kWriteIndex); }
};

TEST_F(HudMessagesTest, AMessageFadesInHoldsAndFadesOutThenTheNextShows) {
    step(0xB001);
    step(0xB002);
    struct Frame {
        uint8_t timer;  // before the step
        uint8_t alpha;
    };
    const Frame frames[] = {{28, 34}, {23, 119}, {16, 238}, {15, 255}, {14, 238}, {7, 119}, {1, 17}, {0, 0}};
    // The first step showed it at timer 30 (alpha 0) and the second at 29.
    uint8_t timer = 28;
    for (const Frame& f : frames) {
        while (timer > f.timer) {
            step();
            --timer;
        }
        SCOPED_TRACE(int{f.timer});
        EXPECT_EQ(read_index(), 0);
        step();
        --timer;
        EXPECT_EQ(qv::read_u32(rdram(), kOutWord), 0xB001u);
        EXPECT_EQ(qv::read_u8(rdram(), kOutAlpha), f.alpha);
    }
    EXPECT_EQ(read_index(), 1);  // advanced on the frame whose timer was 0
    EXPECT_EQ(qv::read_u8(rdram(), HudMessage::at(0) + HudMessage::kTimer), 255);
    step();
    EXPECT_EQ(qv::read_u32(rdram(), kOutWord), 0xB002u);
    EXPECT_EQ(qv::read_u8(rdram(), kOutAlpha), 0);
    EXPECT_EQ(qv::read_u8(rdram(), HudMessage::at(1) + HudMessage::kTimer), 29);
}

TEST_F(HudMessagesTest, EmptyQueueShowsNothing) {
    qv::write_u32(rdram(), kOutWord, 0x1234);
    step();
    EXPECT_EQ(qv::read_u32(rdram(), kOutWord), 0u);
    EXPECT_EQ(write_index(), 0);
}

// The ring holds four messages; a fifth is dropped and its request cleared.
TEST_F(HudMessagesTest, AFifthMessageIsDropped) {
    struct Case {
        uint8_t read, write;
        bool full;
    };
    for (const Case& c : {Case{0, 4, true}, Case{2, 1, true}, Case{4, 3, true}, Case{1, 4, false}, Case{0, 3, false},
                          Case{3, 3, false}}) {
        SCOPED_TRACE(int{c.write});
        std::vector<uint8_t> ring(60, 0x5A);
        seed_bytes(HudMessage::kFirst, ring);
        for (uint32_t i = 0; i < HudMessage::kCount; ++i) {
            qv::write_u8(rdram(), HudMessage::at(i) + HudMessage::kTimer, 20);
        }
        seed_bytes(HudMessage::kReadIndex, {c.read, c.write});
        step(0xC0DE);
        EXPECT_EQ(qv::read_u32(rdram(), kRequest), 0u);
        const uint32_t entry = HudMessage::at(c.write);
        EXPECT_EQ(qv::read_u32(rdram(), entry + HudMessage::kWord), c.full ? 0x5A5A5A5Au : 0xC0DEu);
        EXPECT_EQ(write_index(), c.full ? c.write : (c.write + 1) % 5);
    }
}

TEST_F(HudMessagesTest, ThePlaceFollowsTheViewAngle) {
    struct Case {
        int16_t angle;
        uint32_t kind;
        int16_t x, y;
        uint8_t flag;
    };
    const Case cases[] = {
        {0, 1, 30, 30, 1},      {511, 8, 30, 60, 1},   {4095, 1, 30, 30, 1},  {3584, 8, 30, 60, 1},
        {-1, 1, 30, 30, 1},     {512, 8, 30, 160, 1},  {1535, 1, 30, 160, 1}, {1536, 1, 250, 160, 0},
        {2559, 8, 250, 160, 0}, {2560, 1, 250, 37, 0}, {3583, 8, 250, 37, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        seed_bytes(HudMessage::kReadIndex, {0, 0});
        qv::write_s16(rdram(), kViewAngle, c.angle);
        gLevelKind.set(rdram(), c.kind);
        step(0x77);
        const uint32_t entry = HudMessage::at(0);
        EXPECT_EQ(qv::read_s16(rdram(), entry + HudMessage::kX), c.x);
        EXPECT_EQ(qv::read_s16(rdram(), entry + HudMessage::kY), c.y);
        EXPECT_EQ(qv::read_u8(rdram(), entry + HudMessage::kFlag), c.flag);
        EXPECT_EQ(qv::read_s16(rdram(), kOutX), c.x);
        EXPECT_EQ(qv::read_s16(rdram(), kOutY), c.y);
        EXPECT_EQ(qv::read_u8(rdram(), kOutFlag), c.flag);
    }
}

}  // namespace
