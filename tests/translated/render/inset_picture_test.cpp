#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/render/render_globals.h"

namespace render_inset_picture_test {

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;
using Lines = std::vector<std::string>;

constexpr uint32_t kCursorWord = 0x80100000;
constexpr uint32_t kList = 0x80110000;
constexpr uint32_t kFrameTable = 0x80200000;
constexpr uint32_t kBuffers[2] = {0x80300000, 0x80301000};

class InsetPictureTest : public qv::test::GuestTest {
protected:
    InsetPictureTest() {
        calls.on({{"func_802A1040", 3}, {"func_80260650", 3}});
        calls.on("func_8026A828", 2).returns(7);
        gSfxBank.set(rdram(), 0x80330000);
        for (uint32_t i = 0; i < 40; ++i) qv::write_u16(rdram(), kFrameTable + 2 * i, static_cast<uint16_t>(100 + i));
        gMessageSequence.set(rdram(), kFrameTable);
        qv::write_u32(rdram(), gMessageImageBuffers.at(0), kBuffers[0]);
        qv::write_u32(rdram(), gMessageImageBuffers.at(1), kBuffers[1]);
    }
    // An animation as the action routine starts it.
    void start(uint8_t mode, uint8_t cycles, uint8_t frames, uint8_t ticks_per_frame) {
        gMessageBusy.set(rdram(), 1);
        gMessagePasses.set(rdram(), cycles);
        gMessagePassesDone.set(rdram(), 0);
        gMessageDirection.set(rdram(), 0);
        gMessageMode.set(rdram(), mode);
        gMessageImage.set(rdram(), 0);
        gMessageImageFrames.set(rdram(), 0);
        gMessageFramesPerImage.set(rdram(), ticks_per_frame);
        gMessageImageCount.set(rdram(), frames);
    }
    uint32_t step(uint32_t parity = 0) {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_80278324, kCursorWord, 0u, parity);
        return qv::read_u32(rdram(), kCursorWord);
    }
    CallRecorder calls;
};

TEST_F(InsetPictureTest, AnInactivePictureLeavesTheCursorAsItWas) {
    qv::write_u32(rdram(), kList, 0x12345678);
    EXPECT_EQ(step(), kList);
    EXPECT_EQ(qv::read_u32(rdram(), kList), 0x12345678u);
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(InsetPictureTest, ACycleLimitOfZeroDrawsOnce) {
    start(0, 0, 13, 2);
    const uint32_t end = step(1);
    EXPECT_EQ(end, kList + 34 * 8);
    EXPECT_EQ(gMessageBusy.get(rdram()), 0);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A1040(0x64, 0x80301000, 0)", "func_80260650(0x80330000, 0x69, 0)"}));
    calls.clear();
    EXPECT_EQ(step(), kList);
    EXPECT_TRUE(calls.lines().empty());
}

// Frames 0..12 forward, then 11..0 back; a cycle is counted at each turn.
TEST_F(InsetPictureTest, PingPongOverThirteenFramesRunsForwardThenBack) {
    start(1, 2, 13, 1);
    std::vector<int> frames{gMessageImage.get(rdram())};
    std::vector<int> cycles;
    while (gMessageBusy.get(rdram()) != 0 && frames.size() < 100) {
        step();
        frames.push_back(gMessageImage.get(rdram()));
        cycles.push_back(gMessagePassesDone.get(rdram()));
    }
    std::vector<int> expected;
    for (int f = 0; f <= 12; ++f) expected.push_back(f);
    for (int f = 11; f >= 0; --f) expected.push_back(f);
    EXPECT_EQ(frames, expected);
    ASSERT_EQ(cycles.size(), 24u);
    EXPECT_EQ(cycles[10], 0);
    EXPECT_EQ(cycles[11], 1);  // turned at frame 12
    EXPECT_EQ(cycles[22], 1);
    EXPECT_EQ(cycles[23], 2);  // back at frame 0: the limit ends the picture
    // Each call streams the frame it found.
    Lines streamed;
    for (const std::string& line : calls.lines()) {
        if (line.rfind("func_802A1040", 0) == 0) streamed.push_back(line);
    }
    ASSERT_EQ(streamed.size(), 24u);
    EXPECT_EQ(streamed[12], "func_802A1040(0x70, 0x80300000, 0)");  // frame 12
    EXPECT_EQ(streamed[23], "func_802A1040(0x65, 0x80300000, 0)");  // frame 1
}

TEST_F(InsetPictureTest, TheFirstCycleShowsFullNoiseAndABurstDiesDownByFifteen) {
    start(0, 9, 13, 2);
    std::vector<int> strengths;
    for (int i = 0; i < 9; ++i) {  // frames 0, 0, 1, 1, ... 4 at two ticks each
        step();
        strengths.push_back(gByte_8036CB51.get(rdram()));
    }
    EXPECT_EQ(strengths, std::vector<int>(9, 80));
    int sounds = 0;
    for (const std::string& line : calls.lines()) sounds += line == "func_80260650(0x80330000, 0x69, 0)";
    EXPECT_EQ(sounds, 1);  // only the call that ended on frame 0

    calls.clear();
    gMessagePassesDone.set(rdram(), 1);
    gMessageDrawTimer.set(rdram(), 0);
    calls.on("func_8026A828").returns({0, 7});
    strengths.clear();
    for (int i = 0; i < 7; ++i) {
        const uint32_t end = step();
        strengths.push_back(gByte_8036CB51.get(rdram()));
        EXPECT_EQ(qv::read_u32(rdram(), kList + 9 * 8 + 4), static_cast<uint32_t>(strengths.back()));
        EXPECT_EQ(end, kList + 34 * 8);
    }
    EXPECT_EQ(strengths, (std::vector<int>{80, 65, 50, 35, 20, 5, 0}));
    int draws = 0;
    sounds = 0;
    for (const std::string& line : calls.lines()) {
        draws += line == "func_8026A828(0, 0x14)";
        sounds += line == "func_80260650(0x80330000, 0x69, 0)";
    }
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(sounds, 1);
}

TEST_F(InsetPictureTest, ThePictureAndItsFrameAreDrawnUnderTheOrthographicView) {
    start(2, 5, 13, 1);  // a play mode that holds the frame
    gMessageImage.set(rdram(), 7);
    gMessagePassesDone.set(rdram(), 1);
    gMessageDrawTimer.set(rdram(), 3);
    gByte_8036CB51.set(rdram(), 50);
    const uint32_t end = step(1);
    const GfxRows expected = {
        {0x01030040, 0x020000C0}, {0x01020040, 0x020001C0}, {0xE7000000, 0},          {0xBA001402, 0x00100000},
        {0xB900031D, 0x0F0A4000}, {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xBB000001, 0xFFFFFFFF},
        {0xFC757E44, 0xFFFFF83C}, {0xFA000000, 35},         {0xFD100000, 0x00301000}, {0xF5100000, 0x070C0300},
        {0xE6000000, 0},          {0xF3000000, 0x0763F0CD}, {0xE7000000, 0},          {0xF5101400, 0x000C0300},
        {0xF2000000, 0x0009C09C}, {0x04700080, 0x002FBD50}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E},
        {0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x00504240}, {0xFC121824, 0xFF33FFFF},
        {0xFD180000, 0x002FAD50}, {0xF5180000, 0x070C0300}, {0xE6000000, 0},          {0xF3000000, 0x073FF080},
        {0xE7000000, 0},          {0xF5181000, 0x000C0300}, {0xF2000000, 0x0007C07C}, {0xBF000000, 0x0028323C},
        {0xBF000000, 0x00283C46}, {0xE7000000, 0}};
    EXPECT_TRUE(same_list(rdram(), kList, end, expected));
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A1040(0x6B, 0x80301000, 0)"}));
    EXPECT_EQ(gMessageImage.get(rdram()), 7);
    EXPECT_EQ(gMessageDrawTimer.get(rdram()), 2);
}

}  // namespace

}  // namespace render_inset_picture_test
