#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer0 = 0x803156F8, kBuffer1 = kBuffer0 + 0x21498;
constexpr uint32_t kList = kBuffer0 + 0x48B0;  // every frame below builds in buffer 0
constexpr uint32_t kSpinMatrices = 0x802182D0;
constexpr uint32_t kLogo = 0x80120000, kMark = 0x80121000;
constexpr uint32_t kPackList = 0x80110100, kPackTable = 0x80110040;
constexpr uint32_t kBank = 0x80400000;

// The frame set-up and fill of a frame built in buffer 0 with fill value `fill`.
std::vector<uint32_t> frame_start(uint32_t fill) {
    const uint32_t B = kBuffer0;
    return {0xBC000006, 0, 0xBC000806, B & 0x1FFFFFFF, 0xBC000406, 0x00290000, 0x06000000, 0x01000038,
            0x06000000, 0x01000010, 0xBA001402, 0x00300000, 0xFE000000, 0x80300000, 0xFF10013F, 0x80300000,
            0xF7000000, 0xFFFCFFFC, 0xF64FC3BC, 0,          0xFF10013F, 0x00380000, 0xE7000000, 0,
            0xF7000000, fill,       0xF64FC3BC, 0,          0xBA001402, 0};
}

// The pack model's ten commands for buffer 0 and spin matrix 0.
std::vector<uint32_t> pack_model() {
    const uint32_t B = kBuffer0;
    return {0xBC001806, kPackTable, 0xBC001C06, kSpinMatrices, 0xB4000000, 0x1234,     0x03840010, B + 0x3C00,
            0x03820010, B + 0x3C10, 0x01030040, B + 0x1240,    0x01010040, B + 0x140, 0x01020040, B + 0x12C0,
            0x01000040, B + 0x1280, 0x01000040, B + 0x1300,    0x06000000, kPackList};
}

void append(std::vector<uint32_t>& to, const std::vector<uint32_t>& words) { to.insert(to.end(), words.begin(), words.end()); }

class IntroScreensTest : public qv::test::GuestTest {
protected:
    IntroScreensTest() {
        gSfxBank.set(rdram(), kBank);
        gDepthImage.set(rdram(), 0x80300000);
        seed_words(gColorImages.address, {0x00380000, 0x003A5800});
        gStaticListBlock.set(rdram(), 0x80290000);
        gDisplayListLength.set(rdram(), 77);
        gPerspNorm.set(rdram(), 0x1234);
        gPackDisplayList.set(rdram(), kPackList);
        gPackTable.set(rdram(), kPackTable);
        gIntroLogoImage.set(rdram(), kLogo);
        gIntroMarkImage.set(rdram(), kMark);
        gIntroSpinSpeed.set(rdram(), 3.0f);
        qv::write_f64(rdram(), 0x8020EFB0, 600.0);
        calls.on({{"func_8028A470"}, {"func_8028A3E4"}, {"func_80284E54", 6}, {"func_80260650", 3}});
        calls.on("osVirtualToPhysical", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, c->u32(reg::a0) & 0x1FFFFFFF);
        });
        calls.on("guPerspective", 7).real();
        calls.on("guTranslate", 4).real();
        calls.on("guRotate", 5).real();
        calls.on("guLookAtReflect", 11).real();
        calls.on("guScale", 4).real();
    }

    // Frame `count` of pack `pack`, built in buffer 0.
    void frame(uint16_t pack, uint32_t count, GameState state = state_lo(0x10)) {
        gIntroPack.set(rdram(), pack);
        gModeFrames.set(rdram(), count);
        gGameState.set(rdram(), state);
        gFrameIndex.set(rdram(), 1);
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801EF4AC);
    }
    std::vector<uint32_t> list() { return guest_words(kList, 2 * gDisplayListLength.get(rdram())); }
    // The second words of the list's set-environment-colour commands.
    std::vector<uint32_t> env_colours() {
        std::vector<uint32_t> found;
        const std::vector<uint32_t> words = list();
        for (size_t i = 0; i < words.size(); i += 2)
            if (words[i] == 0xFA000000) found.push_back(words[i + 1]);
        return found;
    }

    CallRecorder calls;
};

TEST_F(IntroScreensTest, TheFirstFramesDrawOnlyTheBackgroundFill) {
    struct Case {
        uint16_t pack;
        uint32_t count, fill;
    };
    const Case cases[] = {
        {1, 0, 0x00010001},  {1, 10, 0x5AD75AD7}, {1, 19, 0xAD6BAD6B}, {1, 20, 0xBDEFBDEF},
        {1, 30, 0xBDEFBDEF}, {2, 0, 0x00010001},  {2, 10, 0x00010001}, {2, 20, 0x00010001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pack " << c.pack << " frame " << c.count);
        frame(c.pack, c.count);
        const std::vector<uint32_t> words = list();
        ASSERT_GE(words.size(), 30u);
        EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 30), frame_start(c.fill));
        if (c.count < 20) {
            std::vector<uint32_t> golden = frame_start(c.fill);
            append(golden, {0xE9000000, 0, 0xB8000000, 0});
            EXPECT_EQ(words, golden);
        }
    }
}

TEST_F(IntroScreensTest, GoldenCallsOfTheFirstModelFrame) {
    frame(1, 20);
    const uint32_t B = kBuffer0;
    EXPECT_TRUE(same_calls(calls.lines(),
                           {"func_8028A470()", call_line("func_80284E54", {kBuffer1 + 0x48B0, 77, 1, 1, 1234, 0}),
                            call_line("osVirtualToPhysical", {B}), call_line("osVirtualToPhysical", {0x80290000}),
                            "func_8028A3E4()", call_line("func_80260650", {kBank, 186, 0}),
                            call_line("guLookAtReflect", {B + 0x140, B + 0x3C00, bits(1.0f), 0, bits(1000.0f), 0, 0, 0,
                                                          0, bits(1.0f), 0}),
                            call_line("guRotate", {kSpinMatrices, bits(3.0f), 0, bits(1.0f), 0}),
                            call_line("guScale", {B + 0x1300, bits(1.5f), bits(1.5f), bits(1.5f)})}));
    std::vector<uint32_t> golden = frame_start(0xBDEFBDEF);
    append(golden, {0xB900031D, 0x00442478});
    append(golden, pack_model());
    append(golden, {0xE9000000, 0, 0xB8000000, 0});
    EXPECT_EQ(list(), golden);
    EXPECT_EQ(gDisplayListLength.get(rdram()), golden.size() / 2);
    EXPECT_EQ(gFrameIndex.get(rdram()), 0);
    EXPECT_EQ(gIntroSpin.get(rdram()), 3);
}

TEST_F(IntroScreensTest, CuesZoomAndSpin) {
    struct Case {
        uint16_t pack;
        uint32_t count;
        uint16_t spin_before;
        Lines cues;
        float zoom;
        uint16_t spin;
        float angle;
    };
    const Case cases[] = {
        {1, 20, 0, {call_line("func_80260650", {kBank, 186, 0})}, 1000.0f, 3, 3.0f},
        {2, 20, 90, {call_line("func_80260650", {kBank, 189, 0})}, 1000.0f, 93, 93.0f},
        {1, 75, 10, {call_line("func_80260650", {kBank, 187, 0})}, 450.0f, 13, 13.0f},
        {2, 75, 10, {call_line("func_80260650", {kBank, 184, 0})}, 450.0f, 13, 13.0f},
        {1, 79, 359, {}, 410.0f, 362, 2.0f},  // the angle wraps, the spin does not
        {1, 80, 0, {}, 410.0f, 3, 3.0f},      // from frame 80 the zoom keeps its last value
        {1, 200, 0, {}, 410.0f, 3, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pack " << c.pack << " frame " << c.count);
        gIntroSpin.set(rdram(), c.spin_before);
        gIntroZoom.set(rdram(), 410.0f);
        frame(c.pack, c.count);
        EXPECT_EQ(calls.lines_of("func_80260650"), c.cues);
        EXPECT_EQ(gIntroZoom.get(rdram()), c.zoom);
        EXPECT_EQ(gIntroSpin.get(rdram()), c.spin);
        const std::string rotate = call_line("guRotate", {kSpinMatrices, bits(c.angle), 0, bits(1.0f), 0});
        EXPECT_TRUE(contains(calls.lines(), rotate));
    }
}

TEST_F(IntroScreensTest, GoldenWordsOfTheFirstImageFrame) {
    frame(1, 81);
    std::vector<uint32_t> golden = frame_start(0xBDEFBDEF);
    append(golden, {0xB900031D, 0x00442478});
    append(golden, pack_model());
    append(golden, {0xE7000000, 0, 0xBB000000, 0, 0xBA001301, 0, 0xB900031D, 0x00504240, 0xFC119623, 0xFF2FFFFF,
                    0xFA000000, 0x2800FF06});
    for (uint32_t s = 0; s < 256; s += 32) {
        append(golden, {0xFD6800FF, kLogo, 0xF5680800, 0x07080200, 0xE6000000, 0,
                        0xF4000000 | (4 * s) << 12, 0x07000000 | (4 * (s + 31)) << 12 | 0x7C, 0xE7000000, 0,
                        0xF5680800, 0x00080200, 0xF2000000 | (4 * s) << 12, (4 * (s + 31)) << 12 | 0x7C,
                        0xE4000000 | (4 * (58 + s)) << 12 | 0x128, (4 * (26 + s)) << 12 | 0xA8, 0xB3000000,
                        (32 * s) << 16, 0xB2000000, 0x04000400});
    }
    append(golden, {0xE7000000, 0, 0xFA000000, 0xFF002804, 0xFD700000, kMark, 0xF5700000, 0x07080200, 0xE6000000, 0,
                    0xF3000000, 0x071DF19A, 0xE7000000, 0, 0xF5680A00, 0x00080200, 0xF2000000, 0x0009C05C,
                    0xE44A00B0, 0x00400050, 0xB3000000, 0, 0xB2000000, 0x04000400, 0xBA001301, 0x00080000});
    append(golden, {0xE9000000, 0, 0xB8000000, 0});
    EXPECT_EQ(list(), golden);
    // The third piece's load and rectangle, written out.
    EXPECT_EQ(golden[30 + 2 + 22 + 12 + 2 * 10 * 2 + 6], 0xF4100000u);
    EXPECT_EQ(golden[30 + 2 + 22 + 12 + 2 * 10 * 2 + 7], 0x0717C07Cu);
    EXPECT_EQ(golden[30 + 2 + 22 + 12 + 2 * 10 * 2 + 14], 0xE41E8128u);
    EXPECT_EQ(golden[30 + 2 + 22 + 12 + 2 * 10 * 2 + 15], 0x001680A8u);
}

TEST_F(IntroScreensTest, ImageAndFadeAlphas) {
    struct Case {
        uint16_t pack;
        uint32_t count;
        std::vector<uint32_t> colours;  // logo, mark, then the fade's
    };
    const Case cases[] = {
        {1, 80, {}},
        {1, 81, {0x2800FF06, 0xFF002804}},
        {1, 122, {0x2800FFFC, 0xFF0028A8}},
        {1, 123, {0x2800FFFF, 0xFF0028AC}},
        {1, 143, {0x2800FFFF, 0xFF0028FC}},
        {1, 144, {0x2800FFFF, 0xFF0028FF}},
        {2, 144, {}},  // pack 2 shows no images
        {2, 220, {}},
        {2, 221, {8}},
        {2, 230, {85}},
        {1, 250, {0x2800FFFF, 0xFF0028FF, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pack " << c.pack << " frame " << c.count);
        frame(c.pack, c.count);
        EXPECT_EQ(env_colours(), c.colours);
    }
    // The fade's commands close the list.
    frame(2, 230);
    const std::vector<uint32_t> words = list();
    const std::vector<uint32_t> fade = {0xE7000000, 0, 0xBA001402, 0, 0xB900031D, 0x00504240, 0xFCFFFFFF, 0xFFFDF6FB,
                                        0xFA000000, 85, 0xF64FC3BC, 0, 0xE9000000, 0, 0xB8000000, 0};
    EXPECT_EQ(std::vector<uint32_t>(words.end() - 16, words.end()), fade);
}

TEST_F(IntroScreensTest, FrameTwoHundredFiftyEndsTheScreen) {
    struct Case {
        uint32_t count;
        GameState state;
        uint32_t boot_flag;
        GameState pending;
        Lines cue;
    };
    const Lines end_cue = {call_line("func_80260650", {kBank, 104, 0})};
    const Case cases[] = {
        {250, state_lo(0x10), 1, state_lo(0x20), {}},
        {250, state_lo(0x20), 0, state_hi(0x4000000), {}},
        {250, state_lo(0x20), 1, state_hi(0x4000000), end_cue},
        {250, state_lo(0x30), 0, state_hi(0x4000000), {}},  // further bits: not the first screen
        {250, GameState{1, 0x10}, 0, state_hi(0x4000000), {}},
        {249, state_lo(0x10), 1, {}, {}},
        {251, state_lo(0x20), 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " in (" << c.state.hi << ", " << c.state.lo << ")");
        gGameStatePending.set(rdram(), {});
        gDebugKeys.set(rdram(), c.boot_flag);
        frame(2, c.count, c.state);
        EXPECT_EQ(gGameStatePending.get(rdram()), c.pending);
        EXPECT_EQ(calls.lines_of("func_80260650"), c.cue);
    }
}

// The camera matrices are written only while gModeFrames < 2, once into each buffer.
TEST_F(IntroScreensTest, CameraMatricesOnlyInTheFirstTwoFrames) {
    for (uint32_t count : {0u, 1u}) {
        for (uint16_t pack : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "pack " << pack << " frame " << count);
            gPerspNorm.set(rdram(), 0);
            frame(pack, count);
            const uint32_t B = kBuffer0;
            const Lines lines = calls.lines();
            EXPECT_TRUE(same_calls(
                Lines(lines.begin() + 5, lines.end()),
                {call_line("guPerspective", {B + 0x1240, 0x8035807C, bits(45.0f), 0x3FAAAAAB, bits(40.0f), bits(8000.0f),
                                             bits(0.25f)}),
                 call_line("guTranslate", {B + 0x1280, 0, bits(pack == 1 ? -130.0f : 0.0f), 0}),
                 call_line("guRotate", {B + 0x12C0, bits(pack == 1 ? 35.0f : -10.0f), bits(0.1f), 0, 0})}));
            EXPECT_NE(gPerspNorm.get(rdram()), 0);
            // The translation's y, integer half of element [3][1].
            EXPECT_EQ(qv::read_u16(rdram(), B + 0x1280 + 2 * 13), pack == 1 ? 0xFF7E : 0);
        }
    }
    frame(1, 2);
    EXPECT_TRUE(calls.lines_of("guPerspective").empty());
    EXPECT_TRUE(calls.lines_of("guTranslate").empty());
}

TEST_F(IntroScreensTest, PackModelDrawAppendsTenCommandsForTheCurrentFrameIndex) {
    gFrameIndex.set(rdram(), 1);
    const uint32_t B = kBuffer1, at = 0x80200000;
    qv::call_guest(rdram(), ctx(), func_801F4FBC, B, at);
    EXPECT_EQ(qv::result_u32(ctx()), at + 11 * 8);
    EXPECT_EQ(guest_words(at, 22),
              (std::vector<uint32_t>{0xBC001806, kPackTable, 0xBC001C06, kSpinMatrices + 64, 0xB4000000, 0x1234,
                                     0x03840010, B + 0x3C00, 0x03820010, B + 0x3C10, 0x01030040, B + 0x1240,
                                     0x01010040, B + 0x140, 0x01020040, B + 0x12C0, 0x01000040, B + 0x1280,
                                     0x01000040, B + 0x1300, 0x06000000, kPackList}));
}

}  // namespace
