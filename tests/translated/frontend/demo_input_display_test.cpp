// The demo input display: the image load, the golden words of the display
// with no button, with every lit button and with the shoulders and Z, the
// controller picture's tiles clipped at the screen's left and top edges, and
// the stick dot's offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;

constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kList = 0x80300000;
constexpr uint32_t kPicture = 0x80200000, kDot = 0x80203200, kShoulder = 0x802032F0, kTrigger = 0x80203470;
constexpr uint32_t kButtons = InputState::kInstance + InputState::kRecordedButtons;
constexpr uint32_t kStickX = InputState::kInstance + InputState::kRecordedX;
constexpr uint32_t kStickY = InputState::kInstance + InputState::kRecordedY;

constexpr uint32_t kPipeSync = 0xE7000000;

// A texture rectangle on the screen, not clipped: corners in pixels, the
// texture from texel (s, t) at one texel per pixel.
GfxRows rectangle(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t s = 0, uint32_t t = 0) {
    return {{0xE4000000 | (4 * lrx) << 12 | 4 * lry, (4 * ulx) << 12 | 4 * uly},
            {0xB3000000, (32 * s) << 16 | 32 * t},
            {0xB2000000, 0x04000400}};
}

// The controller picture at (x, y) on the screen, in its nine tiles.
GfxRows picture(uint32_t x, uint32_t y) {
    GfxRows rows;
    for (uint32_t fx : {0u, 31u, 62u}) {
        for (uint32_t fy : {0u, 31u, 62u}) {
            const uint32_t lx = fx == 62 ? 79 : fx + 31, ly = fy == 62 ? 79 : fy + 31;
            const uint32_t line = ((lx - fx) * 2 + 9) >> 3;
            const uint32_t corners0 = (4 * fx) << 12 | 4 * fy, corners1 = (4 * lx) << 12 | 4 * ly;
            rows = rows +
                   GfxRows{{0xFD10004F, kPicture},
                           {0xF5100000 | line << 9, 0x07080200},
                           {0xE6000000, 0},
                           {0xF4000000 | corners0, 0x07000000 | corners1},
                           {kPipeSync, 0},
                           {0xF5100000 | line << 9, 0x00080200},
                           {0xF2000000 | corners0, corners1}} +
                   rectangle(x + fx, y + fy, x + lx, y + ly, fx, fy);
        }
    }
    return rows;
}

GfxRows opening(uint32_t x, uint32_t y, uint32_t opacity) {
    return GfxRows{{kPipeSync, 0},           {0xBB000000, 0},          {0xBA001301, 0},          {0xBA001402, 0},
                   {0xB900031D, 0x00404240}, {0xFCFF97FF, 0xFF2DFEFF}, {0xFA000000, opacity / 2}} +
           picture(x - 4, y + 4) + GfxRows{{kPipeSync, 0}, {0xFCFF97FF, 0xFF2CFE7F}, {0xFA000000, opacity}} +
           picture(x, y);
}

GfxRows dot_load() {
    return {{kPipeSync, 0},           {0xFC119623, 0xFF2FFFFF}, {0xFD700000, kDot},
            {0xF5700000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x070772AB},
            {kPipeSync, 0},           {0xF5700600, 0x00080200}, {0xF2000000, 0x0002C024}};
}

GfxRows dot(uint32_t x, uint32_t y, uint32_t rgb, uint32_t opacity) {
    return GfxRows{{0xFA000000, rgb << 8 | opacity}} + rectangle(x, y, x + 11, y + 9);
}

GfxRows closing(uint32_t x, uint32_t y, uint32_t opacity) {
    return GfxRows{{kPipeSync, 0}} + dot(x + 35, y + 40, 0xDCDCDC, opacity) +
           GfxRows{{kPipeSync, 0}, {0xBA001301, 0x00080000}};
}

class DemoInputDisplayTest : public qv::test::GuestTest {
protected:
    DemoInputDisplayTest() {
        gInputDisplayImage.set(rdram(), kPicture);
        gInputDisplayDot.set(rdram(), kDot);
        gInputDisplayShoulder.set(rdram(), kShoulder);
        gInputDisplayTrigger.set(rdram(), kTrigger);
    }
    // The frame step's call at this opacity, as it places the display.
    uint32_t display(int32_t opacity, int32_t y = 85) {
        qv::call_guest(rdram(), ctx(), func_80295EFC, 0x80170000u, kList, opacity / 2 - 103, y, opacity);
        return qv::result_u32(ctx());
    }
    uint32_t controller(int32_t x, int32_t y) {
        qv::call_guest(rdram(), ctx(), func_8029700C, kList, x, y);
        return qv::result_u32(ctx());
    }
    // The list holds these rows from its command `index` on.
    testing::AssertionResult rows_at(uint32_t index, const GfxRows& rows) {
        const uint32_t at = kList + 8 * index;
        return same_list(rdram(), at, at + 8 * static_cast<uint32_t>(rows.size()), rows);
    }
};

TEST_F(DemoInputDisplayTest, TheLoadPlacesTheFourImagesAndGrowsTheHeapByTheInflatedBlock) {
    CallRecorder calls;
    uint32_t stored = 0, length_word = 0;
    calls.on("func_8028B4C4", 6).effect([&](uint8_t* ram, GuestCpuContext* c) {
        length_word = c->u32(qv::reg::a2);
        stored = qv::read_u32(ram, length_word);
        qv::write_u32(ram, c->u32(qv::reg::a2), 0x38F0);
    });
    gHeapTop.set(rdram(), kHeap);
    gHalf_8039CAA0.set(rdram(), 200);
    qv::call_guest(rdram(), ctx(), func_80295E50);
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8028B4C4", {0x006A8DA0, kHeap, length_word, 10, 0, 1})}));
    EXPECT_EQ(stored, 0x1170u);
    EXPECT_TRUE(length_word < kStackTop && length_word >= kStackTop - 0x40)
        << std::hex << length_word;  // its own frame
    EXPECT_EQ(gInputDisplayImage.get(rdram()), kHeap);
    EXPECT_EQ(gInputDisplayDot.get(rdram()), kHeap + 0x3200);
    EXPECT_EQ(gInputDisplayShoulder.get(rdram()), kHeap + 0x32F0);
    EXPECT_EQ(gInputDisplayTrigger.get(rdram()), kHeap + 0x3470);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x38F0);
    EXPECT_EQ(gHalf_8039CAA0.get(rdram()), 0);
    EXPECT_EQ(gByte_8039CAA2.get(rdram()), 1);
}

TEST_F(DemoInputDisplayTest, WithNoButtonOnlyThePicturesTheStickDotAndTheClosingCommands) {
    const uint32_t end = display(255);
    EXPECT_TRUE(same_list(rdram(), kList, end, opening(24, 85, 255) + dot_load() + closing(24, 85, 255)));
}

TEST_F(DemoInputDisplayTest, EveryTableButtonLightsItsDotAndOtherButtonsGetOnlyAPipeSync) {
    qv::write_u16(rdram(), kButtons, 0x8000 | 0x4000 | 0x1000 | 0x0200 | 0x0100 | 0x0008);
    const uint32_t end = display(255);
    const GfxRows lit = GfxRows{{kPipeSync, 0}} +                                         // C up
                        GfxRows{{kPipeSync, 0}} + dot(24 + 16, 85 + 22, 0x505050, 255) +  // D-pad right
                        GfxRows{{kPipeSync, 0}} + dot(24 + 4, 85 + 22, 0x505050, 255) +   // D-pad left
                        GfxRows{{kPipeSync, 0}} + dot(24 + 35, 85 + 27, 0xFF0000, 255) +  // START
                        GfxRows{{kPipeSync, 0}} + dot(24 + 52, 85 + 25, 0x00FF00, 255) +  // B
                        GfxRows{{kPipeSync, 0}} + dot(24 + 57, 85 + 30, 0x0000FF, 255);   // A
    EXPECT_TRUE(same_list(rdram(), kList, end, opening(24, 85, 255) + dot_load() + lit + closing(24, 85, 255)));
}

TEST_F(DemoInputDisplayTest, TheShouldersAndZLoadTheirImages) {
    const GfxRows shoulder_load = {{0xFD100000, kShoulder},  {0xF5100000, 0x07080150}, {0xE6000000, 0},
                                   {0xF3000000, 0x070BF100}, {kPipeSync, 0},           {0xF5101000, 0x00080150},
                                   {0xF2000000, 0x0007C014}};
    const GfxRows r = rectangle(24 + 48, 85 + 8, 24 + 79, 85 + 13);
    const GfxRows l = rectangle(24, 85 + 8, 24 + 31, 85 + 13, 32);
    const GfxRows z =
        GfxRows{{0xFD100000, kTrigger}, {0xF5100000, 0x07080200}, {0xE6000000, 0},         {0xF3000000, 0x0723F156},
                {kPipeSync, 0},         {0xF5100C00, 0x00080200}, {0xF2000000, 0x0005C05C}} +
        rectangle(24 + 9, 85 + 51, 24 + 32, 85 + 74);
    const GfxRows sync = {{kPipeSync, 0}};
    struct Case {
        uint16_t buttons;
        GfxRows images, syncs;
    };
    for (const Case& c : {Case{0x0010, shoulder_load + r, sync}, Case{0x0020, shoulder_load + l, sync},
                          Case{0x2030, shoulder_load + r + l + z, sync + sync + sync}, Case{0x2000, z, sync}}) {
        SCOPED_TRACE(c.buttons);
        qv::write_u16(rdram(), kButtons, c.buttons);
        const uint32_t end = display(255);
        EXPECT_TRUE(same_list(rdram(), kList, end,
                              opening(24, 85, 255) + c.images + dot_load() + c.syncs + closing(24, 85, 255)));
    }
}

TEST_F(DemoInputDisplayTest, ClippedTilesStartFurtherIntoThePictureAndNothingIsLeftOfTheEdge) {
    // Opacity 20: the picture at x = -93, wholly left of the screen: every
    // tile is cut to the edge with its texture start at column 93.
    EXPECT_EQ(display(20, 53) - kList, 8u * (7 + 90 + 3 + 90 + 9 + 7));
    for (uint32_t tile = 0; tile < 9; ++tile) {
        SCOPED_TRACE(tile);
        const uint32_t first_y = 31 * (tile % 3), last_y = tile % 3 == 2 ? 79 : first_y + 31;
        const uint32_t rect = 7 + 90 + 3 + 10 * tile + 7;  // the picture's own tiles, after the shadow
        EXPECT_TRUE(rows_at(rect, GfxRows{{0xE4000000 | 4 * (53 + last_y), 4 * (53 + first_y)},
                                          {0xB3000000, (32 * 93) << 16 | 32 * first_y}}));
    }
    // Part of a tile on the screen, at the left and at the top edge.
    struct Case {
        int32_t x, y;
        uint32_t tile;
        GfxRows rows;
    };
    for (const Case& c :
         {Case{-53, 10, 3, rectangle(0, 10, 9, 41, 53, 0)}, Case{-53, 10, 6, rectangle(9, 10, 26, 41, 62, 0)},
          Case{-53, 10, 0, rectangle(0, 10, 0, 41, 53, 0)}, Case{10, -40, 1, rectangle(10, 0, 41, 22, 0, 40)},
          Case{10, -40, 0, rectangle(10, 0, 41, 0, 0, 40)}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " tile " << c.tile);
        const uint32_t end = controller(c.x, c.y);
        EXPECT_EQ(end, kList + 8 * 90);
        EXPECT_TRUE(rows_at(10 * c.tile + 7, c.rows));
    }
}

TEST_F(DemoInputDisplayTest, TheStickMovesTheDotByOnePixelPer18) {
    struct Case {
        int8_t stick;
        int32_t offset;
    };
    for (const Case& c : {Case{80, 4}, Case{-80, -4}, Case{17, 0}, Case{-17, 0}, Case{0, 0}, Case{18, 1}, Case{-36, -2},
                          Case{127, 7}, Case{-128, -7}}) {
        SCOPED_TRACE(int{c.stick});
        for (bool along_x : {true, false}) {
            qv::write_s8(rdram(), kStickX, along_x ? c.stick : 0);
            qv::write_s8(rdram(), kStickY, along_x ? 0 : c.stick);
            const uint32_t end = display(255);
            const uint32_t x = static_cast<uint32_t>(24 + 35 + (along_x ? c.offset : 0));
            const uint32_t y = static_cast<uint32_t>(85 + 40 - (along_x ? 0 : c.offset));
            EXPECT_TRUE(same_list(rdram(), end - 8 * 6, end - 8 * 2,
                                  GfxRows{{0xFA000000, 0xDCDCDCFF}} + rectangle(x, y, x + 11, y + 9)));
        }
    }
}

}  // namespace
