#include <gtest/gtest.h>

#include <string>

#include "tests/support/code_segment.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

using test::GfxRows;

constexpr uint32_t kSource = 0x80180100;
constexpr uint32_t kCopyWord = 0x803644B8;
constexpr uint32_t kHeap = 0x80200000;

class DisplayListCopyTest : public test::GuestTest {
protected:
    DisplayListCopyTest() {
        test::code_segment::seed_render_mode_pairs(rdram());
        gHeapTop.set(rdram(), kHeap);
    }
    // Writes the rows at kSource and copies them; returns the source's end.
    uint32_t copy(const GfxRows& source) {
        uint32_t at = kSource;
        for (const test::GfxRow& row : source) at = write_gfx_command(rdram(), at, row.w0, row.w1);
        call_guest(rdram(), ctx(), func_80278BF0, kSource, at, kCopyWord);
        return at;
    }
    // The copy of a single render-mode command between two others.
    void copy_mode(uint32_t mode) {
        copy({{0xE7000000, 0}, {0xB900031D, mode}, {0xB8000000, 0}, {0xB8000000, 0}, {0xB8000000, 0}});
    }
};

TEST_F(DisplayListCopyTest, ThreeListsBecomeOneWithTranslatedModes) {
    const GfxRows source = {{0x01020040, 0x06000100}, {0xB900031D, 0x00552078}, {0xB8000000, 0},
                            {0xB9000002, 0x00000001}, {0xB9000A01, 0x00000400}, {0xB8000000, 0},
                            {0xB900031D, 0x005049D8}, {0x06000000, 0x06000200}, {0xB8000000, 0}};
    // Through the registration's shim: t2 = start, t3 = end, t4 = the record's word +0x58.
    uint32_t at = kSource;
    for (const test::GfxRow& row : source) at = write_gfx_command(rdram(), at, row.w0, row.w1);
    ctx()->set_u32(reg::t2, kSource);
    ctx()->set_u32(reg::t3, at);
    ctx()->set_u32(reg::t4, kCopyWord);
    func_802A1558(rdram(), ctx());
    EXPECT_EQ(read_u32(rdram(), kCopyWord), kHeap);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 9 * 8 - 16);
    const GfxRows expected = {{0x01020040, 0x06000100}, {0xB900031D, 0x00552230}, {0xB9000002, 0x00000001},
                              {0xB9000A01, 0x00000400}, {0xB900031D, 0x00504A50}, {0x06000000, 0x06000200},
                              {0xB8000000, 0}};
    EXPECT_TRUE(test::same_list(rdram(), kHeap, kHeap + 7 * 8, expected));
    EXPECT_EQ(read_u32(rdram(), kHeap + 7 * 8), 0u);  // nothing past the block
}

TEST_F(DisplayListCopyTest, TwoCycleFormIsExtendedWithItsEvent) {
    testing::internal::CaptureStderr();
    copy_mode(0x0C192078);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"translucent_mode_extended\",\"from\":\"0C192078\",\"to\":\"0C192230\",\"level\":0}\n");
    EXPECT_TRUE(test::same_list(rdram(), kHeap, kHeap + 3 * 8, {{0xE7000000, 0}, {0xB900031D, 0x0C192230}, {0xB8000000, 0}}));
}

TEST_F(DisplayListCopyTest, TextureEdgeModeStaysSilently) {
    testing::internal::CaptureStderr();
    copy_mode(0x00553078);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(test::same_list(rdram(), kHeap, kHeap + 3 * 8, {{0xE7000000, 0}, {0xB900031D, 0x00553078}, {0xB8000000, 0}}));
}

TEST_F(DisplayListCopyTest, UnknownModeDiesOnTheExactLine) {
    EXPECT_EXIT(copy_mode(0x00442078), testing::ExitedWithCode(71),
                test::fatal_line("unsupported_translucent_mode", 0x00442078));
}

TEST_F(DisplayListCopyTest, FewerThanThreeEndListsReserveExactlyTheCopy) {
    struct Case {
        const char* what;
        GfxRows source;
        uint32_t room;
    };
    const Case cases[] = {
        // length - 16 would be 16 bytes for a 24-byte copy.
        {"one list", {{0xE7000000, 0}, {0xE7000000, 0}, {0xE7000000, 0}, {0xB8000000, 0}}, 32},
        {"no end list", {{0xE7000000, 0}, {0xE7000000, 0}}, 24},
        {"empty range", {}, 8},
        {"four lists keep length - 16",
         {{0xB8000000, 0}, {0xB8000000, 0}, {0xB8000000, 0}, {0xB8000000, 0}, {0xE7000000, 0}},
         5 * 8 - 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHeapTop.set(rdram(), kHeap);
        copy(c.source);
        EXPECT_EQ(gHeapTop.get(rdram()), kHeap + c.room);
    }
}

TEST_F(DisplayListCopyTest, ARangeEndingBeforeItsStartCopiesNothing) {
    write_gfx_command(rdram(), kSource, 0xE7000000, 0);
    call_guest(rdram(), ctx(), func_80278BF0, kSource, kSource - 8, kCopyWord);
    EXPECT_TRUE(test::same_list(rdram(), kHeap, kHeap + 8, {{0xB8000000, 0}}));
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 8);
}

}  // namespace
}  // namespace qv
