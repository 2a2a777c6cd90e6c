#include <gtest/gtest.h>

#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;

class BoxDisplayListTest : public qv::test::GuestTest {};

TEST_F(BoxDisplayListTest, TheListWordForWordHandedToTheBufferStep) {
    CallRecorder calls;
    calls.on("osVirtualToPhysical", 1).returns(0x00123440);
    calls.on("func_802A467C", 4);
    uint8_t* ram = rdram();
    const uint32_t sp = kStackTop - 648;
    const uint32_t vertices = sp + 112;
    const uint32_t list = sp + 248;
    qv::fill_guest(ram, vertices, 0xEE, 128);  // what the stack held
    qv::write_u32(ram, 0x8035806C, 0x80123440);
    gLevelData.set(ram, 0x80400000);
    qv::call_guest(ram, ctx(), func_8024B8F4, 0x80315778u, 0x80315878u);
    EXPECT_TRUE(same_calls(
        calls.lines(), {"osVirtualToPhysical(0x80123440)", "func_802A467C(0x80400000, 0x807EFE70, 0x807EFDE8, 0xA8)"}));
    const std::vector<uint32_t> golden = {
        0xBC000006, 0x00000000, 0xBC000406, 0x00123440, 0x06000000, 0x01000010, 0x01030040, 0x00315778, 0xB4000000,
        0x00000000, 0x01020040, 0x00315878, 0x04700080, 0x007EFDE8, 0xBF000000, 0x00000A28, 0xBF000000, 0x000A2832,
        0xBF000000, 0x00001E28, 0xBF000000, 0x001E2846, 0xBF000000, 0x00141E46, 0xBF000000, 0x00143C46, 0xBF000000,
        0x000A1432, 0xBF000000, 0x0014323C, 0xBF000000, 0x0028323C, 0xBF000000, 0x00283C46, 0xBF000000, 0x00000A14,
        0xBF000000, 0x0000141E, 0xE8000000, 0x00000000, 0xB8000000, 0x00000000};
    EXPECT_EQ(guest_words(list, 42), golden);
    // Each vertex keeps its position; flag, texture coordinates and colour are 0.
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(guest_words(vertices + 16 * i, 4), (std::vector<uint32_t>{0xEEEEEEEE, 0xEEEE0000, 0, 0}));
    }
    EXPECT_EQ(ctx()->u32(qv::reg::sp), kStackTop);
}

}  // namespace
