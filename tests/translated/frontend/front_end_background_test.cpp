#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;

uint16_t texel(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint16_t>(r << 11 | g << 6 | b << 1); }

// The ROM loader faked: it "unpacks" the test's texels at a1 and writes back
// their byte count, which differs from the packed length handed to it.
class FrontEndBackgroundTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kHeap = 0x80100000;

    FrontEndBackgroundTest() {
        gHeapTop.set(rdram(), kHeap);
        calls.on("func_8028B4C4", 6).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            const uint32_t at = ctx->u32(qv::reg::a1);
            for (size_t i = 0; i < texels.size(); ++i) qv::write_u16(ram, at + 2 * static_cast<uint32_t>(i), texels[i]);
            qv::write_u32(ram, ctx->u32(qv::reg::a2), 2 * static_cast<uint32_t>(texels.size()));
        });
    }
    void load(uint32_t mode) { qv::call_guest(rdram(), ctx(), func_80200714, mode); }
    uint16_t texel_at(uint32_t i) { return qv::read_u16(rdram(), kHeap + 2 * i); }

    std::vector<uint16_t> texels;
    CallRecorder calls;
};

TEST_F(FrontEndBackgroundTest, TreatmentsRecolourEveryTexelAndSetItsAlphaBit) {
    struct Case {
        const char* what;
        uint32_t mode;
        uint16_t in, out;
    };
    const std::vector<Case> cases = {
        {"A, blue 31", 2, texel(0, 0, 31), static_cast<uint16_t>(texel(10, 2, 0) | 1)},
        {"A, red 31", 6, texel(31, 0, 0), static_cast<uint16_t>(texel(0, 0, 25) | 1)},
        {"A, green ignored", 8, texel(0, 31, 1), static_cast<uint16_t>(texel(0, 1, 0) | 1)},
        {"B, red 25", 3, texel(25, 0, 0), static_cast<uint16_t>(texel(31, 0, 0) | 1)},
        {"B, red 24", 7, texel(24, 0, 0), static_cast<uint16_t>(texel(30, 0, 0) | 1)},
        {"B, blue 31", 9, texel(0, 5, 31), static_cast<uint16_t>(texel(0, 3, 7) | 1)},
        {"none, mode 1", 1, texel(3, 4, 5), static_cast<uint16_t>(texel(3, 4, 5) | 1)},
        {"none, mode 4", 4, texel(31, 31, 31), 0xFFFF},
        {"none, mode 5", 5, texel(1, 2, 3), static_cast<uint16_t>(texel(1, 2, 3) | 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHeapTop.set(rdram(), kHeap);
        texels = {c.in, c.in, 0};
        load(c.mode);
        EXPECT_EQ(texel_at(0), c.out);
        EXPECT_EQ(texel_at(1), c.out);
        EXPECT_EQ(texel_at(2), 1);  // black stays black, with the alpha bit
        EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 6);  // the unpacked length, not the packed one
        EXPECT_EQ(gBackgroundImage.get(rdram()), kHeap);
        EXPECT_EQ(gBackgroundMode.get(rdram()), c.mode);
    }
}

TEST_F(FrontEndBackgroundTest, EachModeReadsItsRangeWithTheSecondDecoder) {
    const uint32_t ranges[][2] = {{0x6AD3F0, 0x6BF2F0}, {0x6BF2F0, 0x6D3D30}, {0x6D3D30, 0x6E8980}};
    const uint32_t picture_of_mode[] = {0, 0, 0, 0, 1, 2, 2, 1, 1, 2};
    texels = {0};
    for (uint32_t mode = 1; mode <= 9; ++mode) {
        SCOPED_TRACE(mode);
        calls.clear();
        gHeapTop.set(rdram(), kHeap);
        uint32_t packed = 0;
        calls.on("func_8028B4C4", 6).effect([&](uint8_t* ram, GuestCpuContext* ctx) {
            packed = qv::read_u32(ram, ctx->u32(qv::reg::a2));
            qv::write_u32(ram, ctx->u32(qv::reg::a2), 2);
        });
        load(0x300 + mode);  // the low byte is the mode
        const uint32_t* range = ranges[picture_of_mode[mode]];
        const uint32_t size_word = kStackTop - 0x28 + 0x20;  // in the loader's frame
        EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8028B4C4", {range[0], kHeap, size_word, 13, 0, 2})}));
        EXPECT_EQ(packed, range[1] - range[0]);
    }
}

TEST_F(FrontEndBackgroundTest, AModeOutsideOneToNineLoadsNothingButMovesThePicture) {
    for (const uint32_t mode : {0u, 10u, 255u}) {
        gBackgroundImage.set(rdram(), 0x80200000);
        gHeapTop.set(rdram(), kHeap + 0x40);
        load(mode);
        EXPECT_EQ(gBackgroundImage.get(rdram()), kHeap + 0x40);
        EXPECT_EQ(gBackgroundMode.get(rdram()), mode);
        EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x40);
    }
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(FrontEndBackgroundTest, TheIndirectEntriesReloadAndRepoint) {
    texels = {texel(0, 0, 31)};
    gBackgroundMode.set(rdram(), 2);
    qv::call_guest_indirect(rdram(), ctx(), 0x802006F0);
    EXPECT_EQ(texel_at(0), texel(10, 2, 0) | 1);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 2);
    qv::call_guest_indirect(rdram(), ctx(), 0x80200BD4, 0x80123400u);
    EXPECT_EQ(gBackgroundImage.get(rdram()), 0x80123400u);
}

TEST_F(FrontEndBackgroundTest, APictureThatWouldReachTheFrontEndSegmentEndsTheProgram) {
    gHeapTop.set(rdram(), 0x801E6FF0);
    texels.assign(16, 0);
    EXPECT_EXIT(load(1), testing::ExitedWithCode(71), qv::test::fatal_line("heap_bounds", 0x801E7010));
}

// The draw's commands: the set-up of copy mode or of the dimmed one-cycle
// mode, then 75 tiles of ten commands, then perspective back on.
class FrontEndBackgroundDrawTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kList = 0x80100000;
    static constexpr uint32_t kPicture = 0x80200000;
    static constexpr uint32_t kCounter = 0x80110000;

    GfxRows tiles(bool copy) {
        GfxRows rows;
        for (uint32_t x = 0; x < 320; x += 64) {
            for (uint32_t y = 0; y < 240; y += 16) {
                const uint32_t lr = copy ? 0 : 4;
                rows.insert(rows.end(),
                            {{0xFD10013F, kPicture},
                             {0xF5102000, 0x07080200},
                             {0xE6000000, 0},
                             {0xF4000000 | (4 * x) << 12 | 4 * y, 0x07000000 | (4 * (x + 63)) << 12 | 4 * (y + 15)},
                             {0xE7000000, 0},
                             {0xF5102000, 0x00080200},
                             {0xF2000000 | (4 * x) << 12 | 4 * y, (4 * (x + 63)) << 12 | 4 * (y + 15)},
                             {0xD4000000 | (4 * (x + 63) + lr) << 12 | (4 * (y + 15) + lr), (4 * x) << 12 | 4 * y},
                             {0xB3000000, (32 * x) << 16 | 32 * y},
                             {0xB2000000, copy ? 0x10000400u : 0x04000400u}});
            }
        }
        return rows;
    }
};

TEST_F(FrontEndBackgroundDrawTest, CopyModeAndTheTwoDimmedStates) {
    struct Case {
        uint32_t hi;
        GfxRows set_up;
    };
    const GfxRows start = {{0xE7000000, 0}, {0xBB000000, 0}, {0xBA001301, 0}};
    const std::vector<Case> cases = {
        {0, {{0xBA001402, 0x00200000}, {0xB900031D, 0}}},
        {0x40000, {{0xBA001402, 0}, {0xB900031D, 0x0F0A4000}, {0xFC157E2A, 0xFFFFFDFE}, {0xFA000000, 0x60}}},
        {0x80000, {{0xBA001402, 0}, {0xB900031D, 0x0F0A4000}, {0xFC157E2A, 0xFFFFFDFE}, {0xFA000000, 0x60}}},
        {0xC0000, {{0xBA001402, 0}, {0xB900031D, 0x0F0A4000}, {0xFC157E2A, 0xFFFFFDFE}, {0xFA000000, 0xFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hi);
        gGameStateHi.set(rdram(), c.hi);
        gBackgroundImage.set(rdram(), kPicture);
        qv::write_u32(rdram(), kCounter, 100);
        qv::call_guest(rdram(), ctx(), func_80200BE0, kList, 0x803156F8u, kCounter);
        const uint32_t end = qv::result_u32(ctx());
        const GfxRows expected = start + c.set_up + tiles(c.hi == 0) + GfxRows{{0xBA001301, 0x00080000}};
        EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, expected));
        EXPECT_EQ(qv::read_u32(rdram(), kCounter), 100 + expected.size());
    }
}

}  // namespace
