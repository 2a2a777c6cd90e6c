#include <gtest/gtest.h>

#include "tests/support/building_type_builder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv {
namespace {

using test::GfxRows;

constexpr uint32_t kCursorWord = 0x80410000;
constexpr uint32_t kList = 0x80420000;
constexpr uint32_t kImage = 0x80500000;

const GfxRows kSetUp = {{0xE7000000, 0},          {0xBA001402, 0},          {0xB6000000, 0xFFFFFFFF},
                        {0xB7000000, 0x00000204}, {0xBB000001, 0xFFFFFFFF}, {0xFC119623, 0xFF2FFFFF},
                        {0xFA000000, 0xC8C8C8C8}};
const GfxRows kImageLoad = {{0xFD700000, kImage - 0x80000000}, {0xF5700000, 0x07080000}, {0xE6000000, 0},
                            {0xF3000000, 0x077FF100},          {0xE7000000, 0},          {0xF5681000, 0x00080200},
                            {0xF2000000, 0x000FC0FC}};
const GfxRows kSync = {{0xE7000000, 0}};

GfxRows square(uint32_t index, bool depth = false) {
    return GfxRows{{0xE7000000, 0}} +
           (depth ? GfxRows{{0xB7000000, 1}, {0xB900031D, 0x00504B50}} : GfxRows{{0xB6000000, 1}, {0xB900031D, 0x00504340}}) +
           GfxRows{{0x04300040, 0x02003900 + 64 * index}, {0xBF000000, 0x00000A1E}, {0xBF000000, 0x000A141E}};
}

class GroundShadowSquaresTest : public test::GuestTest {
protected:
    GroundShadowSquaresTest() {
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        gWord_80365330.set(rdram(), kImage);
        write_u32(rdram(), kCursorWord, kList);
    }
    uint32_t floater(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t ground) {
        const uint32_t b = test::add_building_record(rdram(), 0x80600000, 0, x, y, z);
        write_s32(rdram(), b + BuildingRecord::kKind, kind);
        write_s32(rdram(), b + BuildingRecord::kFloorHeight, ground);
        return b;
    }
    void run() {
        write_u32(rdram(), kCursorWord, kList);
        ctx()->set_u32(reg::a0, kCursorWord);
        ctx()->set_u32(reg::a1, block);
        func_80258B78(rdram(), ctx());
    }
    uint32_t end() { return read_u32(rdram(), kCursorWord); }
    // x, y, z, s, t of vertex n.
    std::array<int16_t, 5> vertex(uint32_t n) {
        const uint32_t v = block + 0x3900 + 16 * n;
        return {read_s16(rdram(), v), read_s16(rdram(), v + 2), read_s16(rdram(), v + 4), read_s16(rdram(), v + 8),
                read_s16(rdram(), v + 10)};
    }
    uint32_t block = FrameRecord::at(1);
};

TEST_F(GroundShadowSquaresTest, NoFloatingObjectGivesTheSetUpAndOneSync) {
    floater(187, 0, 0, 0, 0);
    write_u8(rdram(), BuildingRecord::kFirst + BuildingRecord::kDestroyed, 1);  // destroyed: no square
    floater(185, 0, 0, 0, 0);
    run();
    EXPECT_TRUE(test::same_list(rdram(), kList, end(), kSetUp + kSync));
}

TEST_F(GroundShadowSquaresTest, RadiusShrinksWithHeightTruncatingTowardZero) {
    struct Case {
        int32_t height;
        int16_t radius;
    };
    const Case cases[] = {{0, 60}, {799, 60}, {800, 59}, {-799, 60}, {-800, 61}, {48000, 0}, {96000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height);
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        floater(186, 32 * 100, 3200 + c.height, 32 * 200, 3200);
        run();
        EXPECT_TRUE(test::same_list(rdram(), kList, end(), kSetUp + kImageLoad + square(0) + kSync));
        const int16_t r = c.radius;
        EXPECT_EQ(vertex(0), (std::array<int16_t, 5>{static_cast<int16_t>(100 - r), 100, static_cast<int16_t>(200 - r), 0, 0}));
        EXPECT_EQ(vertex(1), (std::array<int16_t, 5>{static_cast<int16_t>(100 + r), 100, static_cast<int16_t>(200 - r), 2016, 0}));
        EXPECT_EQ(vertex(2), (std::array<int16_t, 5>{static_cast<int16_t>(100 + r), 100, static_cast<int16_t>(200 + r), 2016, 2016}));
        EXPECT_EQ(vertex(3), (std::array<int16_t, 5>{static_cast<int16_t>(100 - r), 100, static_cast<int16_t>(200 + r), 0, 2016}));
    }
}

TEST_F(GroundShadowSquaresTest, TwoObjectsShareOneImageLoadAndTheSecondUsesTheNextVertices) {
    floater(186, 0, 0, 0, 0);
    floater(188, 32 * 6583, 0, 32 * 3993, 0);
    for (int32_t level : {15, 16}) {
        gCurrentLevel.set(rdram(), level);
        write_u32(rdram(), kCursorWord, kList);
        run();
        EXPECT_TRUE(test::same_list(rdram(), kList, end(), kSetUp + kImageLoad + square(0) + square(1, level == 16) + kSync));
    }
}

TEST_F(GroundShadowSquaresTest, AThirteenthSquareIsFatal) {
    for (int k = 0; k < 12; ++k) floater(187, 0, 0, 0, 0);
    run();
    EXPECT_EQ(vertex(47)[3], 0);
    const uint32_t thirteenth = floater(187, 0, 0, 0, 0);
    write_u32(rdram(), kCursorWord, kList);
    EXPECT_EXIT(run(), testing::ExitedWithCode(71), test::fatal_line("shadow_squares_full", thirteenth));
}

}  // namespace
}  // namespace qv
