#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/screen_setup_patch_fake.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/render/render_globals.h"

namespace qv::render_shadow_picture_test {
namespace {

using test::GfxRows;

constexpr uint32_t kPicture = 0x803580C0;
constexpr uint32_t kScratch = 0x80411000, kScratchNorm = 0x80411100;

class ShadowPictureTest : public test::GuestTest {
protected:
    ShadowPictureTest() {
        test::seed_trig_constants(rdram());
        write_f64(rdram(), 0x8030D9F0, M_PI / 180.0);
        write_f32(rdram(), 0x8030DA00, static_cast<float>(M_PI / 180.0));
        test::code_segment::seed_picture_viewports(rdram());
        calls.on("func_80284E54", 6);
    }
    void run(int32_t x, int32_t y, int32_t z, float distance) {
        call_guest(rdram(), ctx(), func_80258544, kPicture, x, y, z, std::bit_cast<uint32_t>(distance), 0x80500000u,
                   0x80600000u, 0x80700000u);
    }
    std::vector<uint32_t> words(uint32_t address) { return guest_words(address, 16); }
    test::CallRecorder calls;
};

TEST_F(ShadowPictureTest, TheListIsPatchedAndSubmittedWithTwentySevenCommands) {
    call_guest(rdram(), ctx(), guPerspective, kScratch, kScratchNorm, 45.0f, 1.0f, 1.0f, 1000.0f, 1.0f);
    const uint32_t norm = read_u16(rdram(), kScratchNorm);
    run(32, 64, 96, 150.0f);
    // The 26 commands as built, with the port's patch: the scissor widened to the
    // whole image and a second scissor before the one-cycle mode.
    const GfxRows expected = {{0x03800010, 0x002E8C60}, {0xB6000000, 0xFFFFFFFF}, {0xBB000000, 0xFFFFFFFF},
                              {0xBC000006, 0},          {0xBC001806, 0x00600000}, {0xBC001C06, 0x00700000},
                              {0xE7000000, 0},          {0xED000000, 0x00100100}, {0xFA000000, 0xFFFFFFFF},
                              {0xBA000602, 0x000000C0}, {0xBA001402, 0x00300000}, {0xFF48003F, 0x003580C0},
                              {0xF7000000, 0x00010001}, {0xF60FC0FC, 0},          {0xE7000000, 0},
                              {0xED000000, 0x000FC0FC}, {0xBA001402, 0},          {0xB900031D, 0x0F0A0000},
                              {0xFCFFFFFF, 0xFFFDF6FB}, {0x01030040, 0x003651F0}, {0xB4000000, norm},
                              {0x01020040, 0x003652F0}, {0x01000040, 0x00365270}, {0x01000040, 0x003652B0},
                              {0x01000040, 0x00365230}, {0x06000000, 0x00500000}, {0xB8000000, 0}};
    EXPECT_TRUE(test::same_list(rdram(), 0x803650B0, 0x803650B0 + 27 * 8, expected));
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80284E54(0x803650B0, 0x1B, 1, 0, 0x61F, 0)"}));
    EXPECT_EQ(words(0x803651F0), words(kScratch));
}

TEST_F(ShadowPictureTest, AListThePatchDoesNotRecogniseGoesOutWithTwentySixCommands) {
    test::ScreenSetupPatchRefusal refusal;
    run(32, 64, 96, 150.0f);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80284E54(0x803650B0, 0x1A, 1, 0, 0x61F, 0)"}));
    EXPECT_EQ(read_u32(rdram(), 0x803650B0 + 8 * 7 + 4), 0x000FC0FCu);  // the scissor as built
    EXPECT_EQ(read_u32(rdram(), 0x803650B0 + 8 * 25), 0xB8000000u);
}

TEST_F(ShadowPictureTest, MatricesLookDownAtThePointFromTheDistance) {
    run(32, 64, 96, 150.0f);
    struct Case {
        uint32_t matrix;
        void (*build)(uint8_t*, GuestCpuContext*, uint32_t);
    };
    const Case cases[] = {
        {0x80365230, [](uint8_t* r, GuestCpuContext* c, uint32_t m) { call_guest(r, c, guTranslate, m, -1.0f, -2.0f, -3.0f); }},
        {0x80365270, [](uint8_t* r, GuestCpuContext* c, uint32_t m) { call_guest(r, c, guRotate, m, -90.0f, 1.0f, 0.0f, 0.0f); }},
        {0x803652B0, [](uint8_t* r, GuestCpuContext* c, uint32_t m) { call_guest(r, c, guRotate, m, 180.0f, 0.0f, 1.0f, 0.0f); }},
        {0x803652F0, [](uint8_t* r, GuestCpuContext* c, uint32_t m) { call_guest(r, c, guTranslate, m, 0.0f, 0.0f, -150.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.matrix);
        c.build(rdram(), ctx(), kScratch);
        EXPECT_EQ(words(c.matrix), words(kScratch));
    }
    // The subject translation by (-1, -2, -3): row 3's integer halves, no fraction.
    EXPECT_EQ(read_u32(rdram(), 0x80365230 + 24), 0xFFFFFFFEu);
    EXPECT_EQ(read_u32(rdram(), 0x80365230 + 28), 0xFFFD0001u);
    EXPECT_EQ(read_u32(rdram(), 0x80365230 + 56), 0u);
}

}  // namespace
}  // namespace qv::render_shadow_picture_test