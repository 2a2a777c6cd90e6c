#include <gtest/gtest.h>

#include <algorithm>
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
using Lines = std::vector<std::string>;

// The title frame with the window open, a scripted random source and the
// sound and window calls recorded; picture 2 plays sound 77 when fully shown.
class TitlePictureTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kList = 0x80100000;
    static constexpr uint32_t kBank = 0x80400000;

    TitlePictureTest() {
        gSfxBank.set(rdram(), kBank);
        seed_halves(0x8020E3E0, {70, 71, 77, 73});
        gTitlePicture.set(rdram(), 2);
        gTitlePictures.set(rdram(), 0);
        qv::write_u32(rdram(), gTitlePictures.at(2), 0x80200000);
        gWindowState.set(rdram(), 2);
        gTickerLength.set(rdram(), 50);
        calls.on("func_80260650", 3).effect([](uint8_t* ram, GuestCpuContext* ctx) {
            if (ctx->u32(qv::reg::a2) != 0) qv::write_u32(ram, ctx->u32(qv::reg::a2), 0x1234);
        });
        calls.on("func_8026AF6C", 1);
    }
    void script_random(std::initializer_list<uint32_t> results) { calls.on("func_8026A828", 2).returns(results); }
    uint32_t frame() {
        qv::call_guest(rdram(), ctx(), func_80201364, 0x803156F8u, kList);
        return qv::result_u32(ctx());
    }
    uint8_t noise() { return gTitleNoise.get(rdram()); }
    uint8_t brightness() { return gTitleBrightness.get(rdram()); }
    uint32_t phase() { return gTitleNoisePhase.get(rdram()); }
    std::string sound(uint32_t id, uint32_t handle) { return call_line("func_80260650", {kBank, id, handle}); }

    CallRecorder calls;
};

TEST_F(TitlePictureTest, TheFadeInTakes85FramesUnderATriangleOfNoise) {
    std::vector<uint8_t> noises;
    int frames = 0;
    while (phase() == 0 && frames < 100) {
        frame();
        noises.push_back(noise());
        ++frames;
        if (noise() == 126) {
            EXPECT_TRUE(brightness() == 126 || brightness() == 129) << int{brightness()};
        }
    }
    EXPECT_EQ(frames, 85);
    EXPECT_EQ(*std::max_element(noises.begin(), noises.end()), 126);
    EXPECT_EQ(std::count(noises.begin(), noises.end(), 126), 2);
    EXPECT_EQ(noises.back(), 0);
    EXPECT_EQ(brightness(), 255);
    // The noise sound at the first noise of 61 or more (63, frame 21), once;
    // the picture's own sound when it is fully shown.
    EXPECT_EQ(noises[20], 63);
    EXPECT_TRUE(same_calls(calls.lines(), {sound(105, gTitleNoiseSound.address), sound(77, 0)}));
}

TEST_F(TitlePictureTest, TheNoiseSoundStartsOnceAndIsNeverStopped) {
    gTitleNoisePhase.set(rdram(), 2);
    gTitleNoise.set(rdram(), 40);
    script_random({1});
    frame();  // 64
    frame();  // 88
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026A828(0, 0x1E)", sound(105, gTitleNoiseSound.address),
                                           "func_8026A828(0, 0x1E)"}));
    EXPECT_EQ(gTitleNoiseSound.get(rdram()), 0x1234u);
}

TEST_F(TitlePictureTest, ThePhasesMoveByChanceAndByTheNoise) {
    struct Case {
        const char* what;
        uint32_t phase;
        uint8_t noise;
        uint32_t random;
        int frames;
        uint32_t phase_after;
        uint8_t noise_after;
    };
    const std::vector<Case> cases = {
        {"clear stays", 1, 0, {5}, 1, 1, 0},
        {"clear to rising", 1, 0, {0}, 1, 2, 0},
        {"rising by chance", 2, 100, {0}, 1, 3, 124},
        {"rising to full", 2, 240, {7}, 1, 2, 255},
        {"one frame after full noise", 2, 240, {7}, 2, 3, 255},
        {"falling to clear", 3, 32, {9}, 1, 1, 0},
        {"falling back to rising", 3, 100, {0}, 1, 2, 68},
        {"falling", 3, 100, {9}, 1, 3, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        gTitleNoisePhase.set(rdram(), c.phase);
        gTitleNoise.set(rdram(), c.noise);
        gTitleBrightness.set(rdram(), static_cast<uint8_t>(255 - c.noise));
        gTitleNoiseSound.set(rdram(), 1);
        script_random({c.random});
        for (int i = 0; i < c.frames; ++i) frame();
        EXPECT_EQ(phase(), c.phase_after);
        EXPECT_EQ(noise(), c.noise_after);
        EXPECT_EQ(brightness(), 255 - c.noise_after);
    }
}

TEST_F(TitlePictureTest, TheWindowStateResetsFadesOutOrClosesTheWindow) {
    gTitleNoiseSound.set(rdram(), 1);
    gWindowState.set(rdram(), 4);
    gTitleNoisePhase.set(rdram(), 3);
    gTitleBrightness.set(rdram(), 90);
    frame();
    EXPECT_EQ(phase(), 0u);
    EXPECT_EQ(brightness(), 90);
    gWindowState.set(rdram(), 8);
    gTitleBrightness.set(rdram(), 200);
    frame();
    EXPECT_EQ(brightness(), 194);
    EXPECT_EQ(noise(), 61);
    gTitleBrightness.set(rdram(), 4);
    frame();
    EXPECT_EQ(brightness(), 0);
    EXPECT_TRUE(calls.lines().empty());
    // Open: the window closes when the ticker is eight characters before its end.
    gWindowState.set(rdram(), 2);
    gTitleNoisePhase.set(rdram(), 1);
    script_random({5});
    for (const int32_t read : {41, 42, 43}) {
        gTickerReadIndex.set(rdram(), read);
        qv::call_guest(rdram(), ctx(), func_801E96F8);
        EXPECT_EQ(qv::result_u32(ctx()), read == 42 ? 1u : 0u);
        calls.clear();
        frame();
        Lines golden = {"func_8026A828(0, 0x28)"};
        if (read == 42) qv::test::append_lines(golden, {"func_8026AF6C(0x4000)"});
        EXPECT_TRUE(same_calls(calls.lines(), golden));
    }
}

TEST_F(TitlePictureTest, TheFrameDrawsThePictureTilesAndItsFrame) {
    gWindowState.set(rdram(), 1);
    gTitleNoise.set(rdram(), 0x30);
    gTitleBrightness.set(rdram(), 0xCF);
    const uint32_t end = frame();
    GfxRows rows = {{0xE7000000, 0}, {0xBB000000, 0}, {0xBA001301, 0}, {0xBA001402, 0x00100000},
                    {0xFC757E4C, 0xFFFFFA3D}, {0xFA000000, 0x30}, {0xFB000000, 0xCF}, {0xB900031D, 0x0F0A4000}};
    for (uint32_t x = 0; x < 160; x += 32) {
        for (uint32_t y = 0; y < 120; y += 8) {
            rows.insert(rows.end(),
                        {{0xFD10009F, 0x80200000},
                         {0xF5101000, 0x07080200},
                         {0xE6000000, 0},
                         {0xF4000000 | (4 * x) << 12 | 4 * y, 0x07000000 | (4 * (x + 31)) << 12 | 4 * (y + 7)},
                         {0xE7000000, 0},
                         {0xF5101000, 0x00080200},
                         {0xF2000000 | (4 * x) << 12 | 4 * y, (4 * (x + 31)) << 12 | 4 * (y + 7)},
                         {0xE4000000 | (4 * (112 + x)) << 12 | 4 * (40 + y), (4 * (80 + x)) << 12 | 4 * (32 + y)},
                         {0xB3000000, (32 * x) << 16 | 32 * y},
                         {0xB2000000, 0x04000400}});
        }
    }
    rows.insert(rows.end(), {{0xE7000000, 0},
                             {0xBA001402, 0},
                             {0xB900031D, 0x00504240},
                             {0xFA000000, 0xC8C8C8FF},
                             {0xFC11B223, 0xFF67FFFF},
                             {0xFD180000, 0x002FAD50},
                             {0xF5180000, 0x07054300},
                             {0xE6000000, 0},
                             {0xF3000000, 0x073FF080},
                             {0xE7000000, 0},
                             {0xF5181000, 0x00054300},
                             {0xF2000000, 0x0007C07C},
                             {0xE44202C0, 0x00100020},
                             {0xB3000000, 0x00000400},
                             {0xB2000000, 0x00A300C3},
                             {0xE7000000, 0},
                             {0xBA001301, 0x00080000}});
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, rows));
}

TEST_F(TitlePictureTest, TheLoaderSplitsThePicturesAndNamesTheCaption) {
    gHeapTop.set(rdram(), 0x80100000);
    qv::write_u32(rdram(), 0x8020E430 + 4 * 3, 0x80345678);
    calls.on("func_8028B4C4", 6).effect([](uint8_t* ram, GuestCpuContext* ctx) {
        qv::write_u32(ram, ctx->u32(qv::reg::a2), 4 * 38400);
    });
    gTitleNoise.set(rdram(), 9);
    gTitleBrightness.set(rdram(), 9);
    qv::call_guest(rdram(), ctx(), func_80201240, 3u);
    const uint32_t size_word = kStackTop - 0x28 + 0x20;
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8028B4C4", {0x68B550, 0x80100000, size_word, 13, 0, 1})}));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(qv::read_u32(rdram(), gTitlePictures.at(i)), 0x80100000 + 38400 * i);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80100000u + 4 * 38400);
    EXPECT_EQ(gTitlePicture.get(rdram()), 3);
    EXPECT_EQ(noise(), 0);
    EXPECT_EQ(brightness(), 0);
    const uint32_t option = WindowOption::at(WindowOption::kFrontEndTable, 175);
    EXPECT_EQ(option + WindowOption::kText, 0x8020D3A0u);
    EXPECT_EQ(qv::read_u32(rdram(), option + WindowOption::kText), 0x8020E3E8u + 18 * 3);
    EXPECT_EQ(qv::read_u32(rdram(), option + WindowOption::kWideText), 0x80345678u);
}

}  // namespace
