#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer0 = 0x803156F8, kBuffer1 = kBuffer0 + 0x21498;

// A row of entries k = 0.. of types 3 + k at x = 100 k; the camera on entry 1.
class VehicleSelectionFrameTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kModel = 0x80100000, kWork = 0x80130000, kLists = 0x80160000;
    static constexpr uint32_t kTitle = 0x80170000, kTitleWide = 0x80170100;
    static constexpr uint8_t kMoveCue = 40, kEndCue = 41;

    VehicleSelectionFrameTest() {
        gSfxBank.set(rdram(), 0x80400000);
        gModeFrames.set(rdram(), 20);
        gDepthImage.set(rdram(), 0x80300000);
        seed_words(gColorImages.address, {0x00380000, 0x003A5800});
        gStaticListBlock.set(rdram(), 0x80290000);
        gDisplayListLength.set(rdram(), 77);
        seed_words(0x80208040, {kTitle, kTitleWide});
        seed_bytes(0x802081A8, {kMoveCue, kEndCue});
        qv::write_f64(rdram(), 0x8020E4B0, 0.25);
        qv::write_f64(rdram(), 0x8020E4B8, 0.5);
        qv::write_f64(rdram(), 0x8020E4C0, 150.0);
        qv::write_f64(rdram(), 0x8020E4C8, 10.0);
        gVehicleSelArrowStep.set(rdram(), 1);
        gVehicleSelArrowBob.set(rdram(), 4);
        gVehicleSelTitlePulseStep.set(rdram(), 1);
        seed_bytes(WindowColour::at(19), {1, 2, 3, 4, 5, 6, 7, 8});
        gVehicleSelCamX.set(rdram(), 100.0f);
        gVehicleSelCamXTarget.set(rdram(), 100.0f);
        gVehicleSelCamDist.set(rdram(), 400.0f);
        gVehicleSelCamDistTarget.set(rdram(), 400.0f);
        row(3, 1);

        calls.on({{"func_8028A3E4"}, {"func_802A5720"}, {"func_8029E0AC"}, {"func_8028A470"}, {"func_80275390", 2},
                  {"func_80260A10"}, {"func_80260650", 3}, {"func_80284E54", 6}, {"func_80259450"},
                  {"func_80259CCC", 14}, {"func_80259DC8", 18}, {"guPerspective", 7}, {"guLookAtReflect", 11},
                  {"func_802021FC", 3}, {"guRotate", 5}, {"func_802025D0", 2}, {"osRecvMesg", 3}, {"func_802A57AC"}});
        calls.on("func_802753C0").returns(0);
        calls.on("func_801E74E8", 1).real();
        calls.on("osVirtualToPhysical", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, c->u32(reg::a0) & 0x1FFFFFFF);
        });
        // List writers leave a marker command and count what they wrote.
        auto marker = [](uint32_t w0, int list_reg, uint32_t counted) {
            return [=](uint8_t* ram, GuestCpuContext* c) {
                const uint32_t at = c->u32(list_reg);
                qv::write_gfx_command(ram, at, w0, 0);
                if (counted != 0) qv::write_u32(ram, c->u32(reg::a2), qv::read_u32(ram, c->u32(reg::a2)) + counted);
                c->set_u32(reg::v0, at + 8);
            };
        };
        calls.on("func_80200BE0", 3).effect(marker(0xAA000000, reg::a0, 1));
        calls.on("func_8026BBD0", 3).effect(marker(0xAB000000, reg::a0, 5));
        calls.on("func_80274BF0", 2).effect(marker(0xAC000000, reg::a1, 0));
        calls.on("func_80259C24", 2).effect([](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t slot = c->u32(reg::a0);
            qv::write_u32(ram, slot, qv::write_gfx_command(ram, qv::read_u32(ram, slot), 0xAD000000, 0));
        });
        calls.on("func_80275DA4", 2).effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a0)); });
        auto four_vertices = [](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a2) + 4); };
        calls.on("func_80276130", 23).effect(four_vertices);
        calls.on("func_80276080", 11).effect(four_vertices);
    }

    void row(uint32_t count, int16_t cursor) {
        gVehicleSelCount.set(rdram(), static_cast<int16_t>(count));
        gVehicleSelCursor.set(rdram(), cursor);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t model = kModel + 0x1000 * k;
            seed_words(model + 0x14, {0x200, 0x300});
            seed_words(model + 0x304, {0x40});
            qv::write_u8(rdram(), gVehicleSelTypes.at(k), static_cast<uint8_t>(3 + k));
            qv::write_f32(rdram(), gVehicleSelPosX.at(3 + k), 100.0f * float(k));
            qv::write_u32(rdram(), gVehicleSelModels.at(k), model);
            seed_words(gVehicleSelVertexBuffers.at(2 * k), {kWork + 0x4000 * k, kWork + 0x4000 * k + 0x2000});
            for (uint32_t i = 0; i < 4; ++i) qv::write_u32(rdram(), gVehicleSelLists.at(4 * k + i), kLists + 0x100 * k + 0x10 * i);
        }
    }
    void pad(uint16_t buttons, uint16_t prev, int8_t stick = 0, int8_t stick_prev = 0) {
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtons), buttons);
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtonsPrev), prev);
        qv::write_u8(rdram(), InputState::field(InputState::kProcessedX), static_cast<uint8_t>(stick));
        qv::write_u8(rdram(), InputState::field(InputState::kProcessedXPrev), static_cast<uint8_t>(stick_prev));
    }
    void frame(uint8_t index) {
        gFrameIndex.set(rdram(), index);
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801E7598);
    }

    CallRecorder calls;
};

TEST_F(VehicleSelectionFrameTest, GoldenWordsOfAFrameWithThreeModels) {
    frame(1);  // builds in buffer 0, submits buffer 1's list
    const uint32_t B = kBuffer0;
    std::vector<uint32_t> golden = {
        0xBC000006, 0, 0xBC000806, B & 0x1FFFFFFF, 0xBC000406, 0x00290000, 0x06000000, 0x01000038,
        0x06000000, 0x01000010, 0xBA001402, 0x00300000, 0xFE000000, 0x80300000, 0xFF10013F, 0x80300000,
        0xF7000000, 0xFFFCFFFC, 0xF64FC3BC, 0, 0xFF10013F, 0x00380000,
        0xAA000000, 0, 0xE7000000, 0, 0xBA001402, 0,  // background
        0xAD000000, 0,                                // the queued text
        0xB4000000, 0, 0x03840010, B + 0x3C00, 0x03820010, B + 0x3C10, 0x01030040, B + 0x1240,
        0x01010040, B + 0x140, 0xFB000000, 0xFF,
    };
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t model = kModel + 0x1000 * k;
        golden.insert(golden.end(), {0xBC001806, model + 0x200, 0xBC001C06, kWork + 0x4000 * k});
        for (uint32_t list : {0u, 2u}) {
            golden.insert(golden.end(), {0x01020040, 0x80211A28, 0x01000040, 0x802110A8 + 64 * k, 0x01000040,
                                         0x80211568 + 64 * k, 0x06000000, kLists + 0x100 * k + 0x10 * list});
        }
    }
    const uint32_t triangles[] = {0xBF000000, 0x0028323C, 0xBF000000, 0x00283C46,
                                  0xBF000000, 0x00000A14, 0xBF000000, 0x0000141E};
    golden.insert(golden.end(), {0x04700080, B + 0x1E00});
    golden.insert(golden.end(), std::begin(triangles), std::end(triangles));
    golden.insert(golden.end(), {0x04700080, B + 0x1D80 + 16 * 16});
    golden.insert(golden.end(), std::begin(triangles), std::end(triangles));
    golden.insert(golden.end(), {0xAB000000, 0, 0xAC000000, 0, 0xE9000000, 0, 0xB8000000, 0});
    EXPECT_EQ(guest_words(B + 0x48B0, static_cast<uint32_t>(golden.size())), golden);
    // The list's own length, not what the counting callees added.
    EXPECT_EQ(gDisplayListLength.get(rdram()), golden.size() / 2);
    EXPECT_EQ(gFrameIndex.get(rdram()), 0);

    const uint32_t bob = 5, a = 1;  // the bob moved on by its step
    const Lines golden_calls = {
        "func_8028A3E4()", "func_802A5720()", "func_8029E0AC()", "func_8028A470()", "func_802753C0()",
        call_line("func_80284E54", {kBuffer1 + 0x48B0, 77, 1, 1, 1234, 0}),
        call_line("osVirtualToPhysical", {B}), call_line("osVirtualToPhysical", {0x80290000}),
        "func_80259450()", call_line("func_80200BE0", {B + 0x48B0 + 88, B, 0x80358078}),
        call_line("func_80259CCC", {B, kTitle, kTitleWide, 0, 160, 80, 24, 21, 21, 1, 0, 0, 0, 160}),
        call_line("func_80259DC8", {B, kTitle, kTitleWide, 0, 160, 84, 21, 21, 21, 1, 255, 225, 0, 255, 255, 30, 0, 255}),
        call_line("func_80259C24", {kStackTop - 0x68 + 0x60, B}),
        call_line("guLookAtReflect", {B + 0x140, B + 0x3C00, bits(100.0f), bits(1.0f), bits(400.0f), bits(100.0f), 0,
                                      0, 0, bits(1.0f), 0}),
        call_line("func_802021FC", {0x80211AC0 + 768, kWork + 0x4000, kWork + 0x6000}),
        call_line("guRotate", {kWork + 0x4000 + 0x40, bits(4.0f), 0, bits(1.0f), 0}),
        call_line("func_802025D0", {4, 1840}),
        call_line("func_80276130", {B, 2, 0, bob + 264, 32, a + 12, 16, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}),
        call_line("func_80276080", {B, 2, 4, bob + 268, 35, a + 12, 16, 0, 0, 0, 160}),
        call_line("func_80275DA4", {B + 0x48B0 + 8 * 51, 0}),
        call_line("func_80276130", {B, 3, 8, 52 - bob, 32, a + 12, 16, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}),
        call_line("func_80276080", {B, 3, 12, 48 - bob, 35, a + 12, 16, 0, 0, 0, 160}),
        call_line("func_80275DA4", {B + 0x48B0 + 8 * 56, 0}),
        call_line("func_8026BBD0", {B + 0x48B0 + 8 * 61, B, 0x80358078}),
        call_line("func_80274BF0", {B, B + 0x48B0 + 8 * 62}),
    };
    EXPECT_TRUE(same_calls(calls.lines(), golden_calls));
}

TEST_F(VehicleSelectionFrameTest, ConfirmAndBack) {
    struct Case {
        uint16_t buttons, prev;
        uint32_t frames;
        uint32_t fading;
        GameState previous;
        Lines golden;
        GameState pending;
    };
    const Lines confirm = {call_line("func_80275390", {0, 0x2000}), call_line("func_80260650", {0x80400000, 30, 0})};
    const Lines back = {call_line("func_80260650", {0x80400000, 222, 0})};
    const Case cases[] = {
        {0x8000, 0, 11, 0, {}, confirm, {}},                                   // A
        {0x1000, 0, 30, 0, {}, confirm, {}},                                   // START
        {0x9000, 0x1000, 30, 0, {}, {}, {}},                                   // A while START is held
        {0xC000, 0, 30, 0, {}, confirm, {}},                                   // A first, B not tested
        {0x8000, 0, 10, 0, {}, {}, {}},                                        // too early
        {0x8000, 0, 30, 1, {}, {}, {}},                                        // during a fade
        {0x4000, 0, 30, 0, state_lo(0x80), back, state_lo(0x80)},              // B back to the message
        {0x4000, 0, 30, 0, state_lo(0x8000000), back, state_lo(0x8000000)},
        {0x4000, 0, 30, 0, state_lo(0x100), back, state_lo(0x4000)},           // else the level select
        {0x4000, 0x4000, 30, 0, state_lo(0x80), {}, {}},                       // B held
        {0x4000, 0, 10, 0, state_lo(0x80), {}, {}},
    };
    for (const Case& c : cases) {
        pad(c.buttons, c.prev);
        gModeFrames.set(rdram(), c.frames);
        calls.on("func_802753C0").returns(c.fading);
        gGameStatePrev.set(rdram(), c.previous);
        gGameStatePending.set(rdram(), {});
        gVehicleSelSavedType.set(rdram(), 0x107);
        gSelectedVehicleType.set(rdram(), 4);
        frame(1);
        Lines acted = calls.lines_of("func_80275390");
        const Lines sounds = calls.lines_of("func_80260650");
        acted.insert(acted.end(), sounds.begin(), sounds.end());
        EXPECT_TRUE(same_calls(acted, c.golden)) << c.buttons << " " << c.frames;
        EXPECT_EQ(gGameStatePending.get(rdram()), c.pending) << c.buttons;
        EXPECT_EQ(gSelectedVehicleType.get(rdram()), c.golden == back ? 7 : 4) << c.buttons;
    }
}

TEST_F(VehicleSelectionFrameTest, PushesMoveAtOnceAndAHeldStickRepeats) {
    struct Case {
        int16_t cursor;
        uint8_t frame_index;
        uint16_t buttons, prev;
        int8_t stick, stick_prev;
        uint16_t left, right;  // accumulators before
        int16_t cursor_after;
        std::vector<uint32_t> cues;
        uint16_t left_after, right_after;
    };
    // Moving to entry k plays the move cue, then the new type's own cue (50 + type, here unset: 0).
    const Case cases[] = {
        {1, 0, 0x0200, 0, 0, 0, 0, 0, 0, {kMoveCue, 0}, 0, 0},             // D-pad left
        {1, 0, 0x0100, 0, 0, 0, 0, 0, 2, {kMoveCue, 0}, 0, 0},             // D-pad right
        {0, 0, 0x0200, 0, 0, 0, 0, 0, 0, {kEndCue}, 0, 0},                 // left end
        {2, 0, 0x0100, 0, 0, 0, 0, 0, 2, {kEndCue}, 0, 0},                 // right end
        {1, 1, 0x0200, 0, 0, 0, 0, 0, 1, {}, 750, 0},                      // odd call: applied later
        {1, 0, 0, 0, -11, 0, 0, 0, 0, {kMoveCue, 0}, 0, 0},                // a fresh push
        {1, 0, 0, 0, 11, 0, 0, 0, 2, {kMoveCue, 0}, 0, 0},
        {1, 0, 0, 0, -10, 0, 0, 0, 1, {}, 0, 0},                           // -10 is no push
        {1, 0, 0, 0, 10, 0, 0, 0, 1, {}, 0, 0},
        {1, 0, 0, 0, -100, -100, 600, 0, 1, {}, 700, 0},                   // held: adds up
        {1, 0, 0, 0, -100, -100, 700, 0, 0, {kMoveCue, 0}, 50, 0},         // and repeats at 750
        {1, 0, 0, 0, 100, 100, 0, 700, 2, {kMoveCue, 0}, 0, 50},
        {0, 0, 0, 0, -100, -100, 700, 0, 0, {}, 700, 0},                   // held at the end: no growth
        {2, 0, 0, 0, 100, 100, 0, 700, 2, {}, 0, 700},
        {1, 1, 0, 0, -100, -100, 700, 0, 1, {}, 800, 0},                   // odd call: grows, no move
    };
    for (const Case& c : cases) {
        row(3, c.cursor);
        pad(c.buttons, c.prev, c.stick, c.stick_prev);
        gVehicleSelLeftHold.set(rdram(), c.left);
        gVehicleSelRightHold.set(rdram(), c.right);
        frame(c.frame_index);
        std::vector<uint32_t> cues;
        for (const std::string& line : calls.lines_of("func_80260650"))
            cues.push_back(std::stoul(line.substr(line.find(", ") + 2), nullptr, 0));
        EXPECT_EQ(gVehicleSelCursor.get(rdram()), c.cursor_after) << c.cursor << " " << int(c.stick);
        EXPECT_EQ(cues, c.cues) << c.cursor << " " << int(c.stick) << " " << c.buttons;
        EXPECT_EQ(gVehicleSelLeftHold.get(rdram()), c.left_after) << int(c.stick);
        EXPECT_EQ(gVehicleSelRightHold.get(rdram()), c.right_after) << int(c.stick);
    }
}

TEST_F(VehicleSelectionFrameTest, NoInputActsDuringAFade) {
    calls.on("func_802753C0").returns(1);
    pad(0x0200, 0, -100, 0);
    frame(0);
    EXPECT_EQ(gVehicleSelLeftHold.get(rdram()), 0);
    EXPECT_EQ(gVehicleSelCursor.get(rdram()), 1);
}

TEST_F(VehicleSelectionFrameTest, ArrowsByCursorAndModelsOutsideTheBand) {
    struct Case {
        uint32_t count;
        int16_t cursor;
        std::vector<uint32_t> arrows;  // texture of each arrow drawn
    };
    const Case cases[] = {{1, 0, {}}, {3, 0, {2}}, {3, 1, {2, 3}}, {3, 2, {3}}};
    for (const Case& c : cases) {
        row(c.count, c.cursor);
        frame(0);
        std::vector<uint32_t> arrows;
        for (const std::string& line : calls.lines_of("func_80276130"))
            arrows.push_back(std::stoul(line.substr(line.find(", ") + 2), nullptr, 0));
        EXPECT_EQ(arrows, c.arrows) << c.count << " " << c.cursor;
    }
    // A band of 50 around x = 100: only entry 1 (the cursor) is drawn.
    qv::write_f64(rdram(), 0x8020E4C0, 50.0);
    row(3, 1);
    frame(1);
    uint32_t segments = 0;
    const std::vector<uint32_t> words = guest_words(kBuffer0 + 0x48B0, 2 * gDisplayListLength.get(rdram()));
    for (size_t i = 0; i < words.size(); i += 2) {
        if (words[i] == 0xBC001806) {
            ++segments;
            EXPECT_EQ(words[i + 1], kModel + 0x1000 + 0x200);
        }
    }
    EXPECT_EQ(segments, 1u);
    // The selected entry out of the band: no spin and no part animation either.
    row(3, 0);
    gVehicleSelCamX.set(rdram(), 100.0f);
    qv::write_u32(rdram(), gVehicleSelSpin.at(0), 8);
    frame(1);
    EXPECT_TRUE(calls.lines_of("func_802021FC").empty());
    EXPECT_EQ(qv::read_u32(rdram(), gVehicleSelSpin.at(0)), 8u);
}

TEST_F(VehicleSelectionFrameTest, TheFramesTransfersAreWaitedForAndDecoded) {
    calls.on("func_8028A470").effect([](uint8_t* ram, GuestCpuContext*) {
        gPendingLoads.set(ram, 3);
        gPendingRawLoads.set(ram, 1);
    });
    frame(0);
    EXPECT_EQ(calls.lines_of("osRecvMesg"), Lines(3, call_line("osRecvMesg", {0x80315180, 0, 1})));
    EXPECT_EQ(calls.lines_of("func_802A57AC").size(), 2u);
}

}  // namespace
