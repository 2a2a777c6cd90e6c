#include "core/hooks/screen_setup_patch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/guest/display_list_writer.h"
#include "tests/support/guest_fixture.h"

namespace {

constexpr uint32_t kList = 0x803650B0;

using Commands = std::vector<std::pair<uint32_t, uint32_t>>;

// The frame-setup list as the game builds it, with its addresses filled in.
const Commands kGameList = {
    {0x03800010, 0x002E8C60}, {0xB6000000, 0xFFFFFFFF}, {0xBB000000, 0xFFFFFFFF}, {0xBC000006, 0x00000000},
    {0xBC001806, 0x00123450}, {0xBC001C06, 0x00133450}, {0xE7000000, 0x00000000}, {0xED000000, 0x000FC0FC},
    {0xFA000000, 0xFFFFFFFF}, {0xBA000602, 0x000000C0}, {0xBA001402, 0x00300000}, {0xFF48003F, 0x00200000},
    {0xF7000000, 0x00010001}, {0xF60FC0FC, 0x00000000}, {0xE7000000, 0x00000000}, {0xBA001402, 0x00000000},
    {0xB900031D, 0x0F0A0000}, {0xFCFFFFFF, 0xFFFDF6FB}, {0x01030040, 0x003651F0}, {0xB4000000, 0x0000ABCD},
    {0x01020040, 0x003652F0}, {0x01000040, 0x00365270}, {0x01000040, 0x003652B0}, {0x01000040, 0x00365230},
    {0x06000000, 0x00140000}, {0xB8000000, 0x00000000},
};

class ScreenSetupPatch : public qv::test::GuestTest {
protected:
    void seed(const Commands& commands) {
        qv::GfxCursor cursor(rdram(), kList);
        for (auto [w0, w1] : commands) cursor.push(w0, w1);
    }
    Commands read(uint32_t count) {
        Commands commands;
        const std::vector<uint32_t> words = guest_words(kList, 2 * count);
        for (uint32_t i = 0; i < count; ++i) commands.emplace_back(words[2 * i], words[2 * i + 1]);
        return commands;
    }
};

TEST_F(ScreenSetupPatch, TheFillGetsTheWholeImageAndTheDrawingKeepsTheGamesScissor) {
    seed(kGameList);
    EXPECT_EQ(qv::patch_screen_setup_display_list(rdram(), 0x800000, kList, 26), 27u);
    Commands expected = kGameList;
    expected[7].second = 0x00100100;
    expected.insert(expected.begin() + 15, {0xED000000, 0x000FC0FC});
    EXPECT_EQ(read(27), expected);
}

TEST_F(ScreenSetupPatch, AnyOtherListIsLeftAsItIs) {
    Commands masked = kGameList;
    masked[24].second = 0x1FFFFFF8;  // an address bit outside the compared top bits
    seed(masked);
    EXPECT_EQ(qv::patch_screen_setup_display_list(rdram(), 0x800000, kList, 26), 27u);

    struct Case {
        const char* what;
        uint32_t index;
        uint32_t w1;
        uint32_t memory;
        uint32_t address;
        uint32_t count;
    };
    const Case cases[] = {
        {"fill colour", 12, 0x00010002, 0x800000, kList, 26},
        {"masked top bit", 4, 0x20123450, 0x800000, kList, 26},
        {"memory too small", 0, 0x002E8C60, 0x3651E8, kList, 26},
        {"another address", 0, 0x002E8C60, 0x800000, kList + 8, 26},
        {"another count", 0, 0x002E8C60, 0x800000, kList, 25},
    };
    for (const Case& c : cases) {
        Commands list = kGameList;
        list[c.index].second = c.w1;
        seed(list);
        EXPECT_EQ(qv::patch_screen_setup_display_list(rdram(), c.memory, c.address, c.count), c.count) << c.what;
        EXPECT_EQ(read(26), list) << c.what;
    }
    EXPECT_EQ(qv::patch_screen_setup_display_list(nullptr, 0x800000, kList, 26), 26u);
}

}  // namespace
