#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/window_hook_fakes.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace frontend_window_drawing_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::FrontEndData;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

// The window shown open (no animation), its commands read back from guest memory.
class WindowDrawingTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kBuffer = 0x803156F8;
    static constexpr uint32_t kList = kBuffer + 0x48B0;
    static constexpr uint32_t kWindow = 9;
    // The window routine's list slot: below the draw entry's 0x20-byte frame and its own 0x68.
    static constexpr uint32_t kListSlot = kStackTop - 0x20 - 0x68 + 0x60;

    WindowDrawingTest() : data(rdram()) {
        data.rom_constants();
        gSfxBank.set(rdram(), 0x80400000);
        auto pass_list = [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(qv::reg::v0, ctx->u32(qv::reg::a0)); };
        auto next_vertex = [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(qv::reg::v0, ctx->u32(qv::reg::a2) + 4); };
        calls.on("func_8029A7E4", 1);
        calls.on("func_80260650", 3);
        // The sine of the opacity curve as the library gives it (its tables are game data).
        calls.on("func_802574F0", 0, true).effect([](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_f32(0, std::sin(ctx->f32(12)));
        });
        calls.on("guOrtho", 8);
        calls.on("guTranslate", 4);
        calls.on("guScale", 4);
        calls.on("func_80259DC8", 18);
        calls.on("func_80259BD4", 2);
        calls.on("func_80275DA4", 2).effect(pass_list);
        calls.on("func_80276130", 23).effect(next_vertex);
        calls.on("func_80276080", 11).effect(next_vertex);
        gTickCount.set(rdram(), 1000);
        gWindowLastTick.set(rdram(), 1000);  // no pulse step: colour 18 stays (255, 255, 0) over (0, 0, 0)
        gDisplayListLength.set(rdram(), 100);
    }

    // Window 9 open at full size: 200 x 100 at (60, 70), options 20 and 21.
    void show(uint32_t flags) {
        data.window(kWindow, {.width = 200, .height = 100, .x = 60, .y = 70, .flags = flags, .first = 20, .count = 2,
                              .cursor = 20});
        gWindowCurrentId.set(rdram(), kWindow);
        gWindowState.set(rdram(), 2);
        gWindowProgress.set(rdram(), 1.0f);
        gWindowScale.set(rdram(), 1.0f);
        gWindowStateTime.set(rdram(), 1000);
    }
    uint32_t frame() {
        qv::call_guest(rdram(), ctx(), func_8026BBD0, kList, kBuffer, gDisplayListLength.address);
        return qv::result_u32(ctx());
    }
    std::vector<uint32_t> words(uint32_t end) { return guest_words(kList, (end - kList) / 4); }

    // The matrix calls and the commands of the frame, as the window routine writes them.
    Lines matrix_calls() {
        return {"func_802574F0(f12=1.5708)",
                call_line("guOrtho", {kBuffer + 0x1240, bits(-160.0f), bits(159.0f), bits(119.0f), bits(-120.0f),
                                      bits(-256.0f), bits(256.0f), bits(256.0f)}),
                call_line("guTranslate", {kBuffer + 0x12C0, 0, 0, 0}),
                call_line("guScale", {kBuffer + 0x1300, bits(0.1f), bits(0.05f), bits(1.0f)})};
    }
    std::vector<uint32_t> frame_words(bool mesh) {
        std::vector<uint32_t> w = {0x01030040, 0x00316938, 0x01020040, 0x003169B8, 0x01040040, 0x003169F8,
                                   0xBD000000, 0,          0x01040040, 0x003169F8, 0xE7000000, 0,
                                   0xB900031D, 0x00504340, 0xFCFFFFFF, 0xFFFE793C, 0xB6000000, 0xFFFFFFFF,
                                   0xB7000000, 0x00000204, 0xBB000000, 0xFFFFFFFF};
        if (mesh) w.insert(w.end(), {0x06000000, 0x802F98B0});
        w.insert(w.end(), {0xBD000000, 0});
        return w;
    }

    FrontEndData data;
    CallRecorder calls;
};

TEST_F(WindowDrawingTest, ATwoOptionWindowsWordsAndTexts) {
    // Option 20: a selectable text with a shadow, under the cursor. Option 21: a
    // selectable blinking row that fades toward the window's edges.
    const uint32_t text_a = data.text("YES"), text_b = data.text("NO");
    data.option(WindowOption::kMainTable, 20,
                {.flags = 0x0081, .x = 10, .y = 20, .text_width = 8, .row_height = 16, .text = text_a, .colour = 1,
                 .cursor_colour = 2});
    data.option(WindowOption::kMainTable, 21,
                {.flags = 0x1005, .x = 10, .y = 80, .text_width = 8, .row_height = 16, .text = text_b, .colour = 1,
                 .cursor_colour = 2});
    data.colour(1, {10, 20, 30, 255}, {40, 50, 60, 255}).colour(2, {200, 100, 50, 255}, {20, 30, 40, 128});
    const std::string shadow_a = call_line(
        "func_80259DC8", {kBuffer, text_a, 0, 0, 0, word(-93), word(-27), 8, 16, 1, 0, 0, 0, 127, 0, 0, 0, 127});
    const std::string text_line_a =
        call_line("func_80259DC8", {kBuffer, text_a, 0, 0, 0, word(-90), word(-30), 8, 16, 1, 200, 100, 50, 255, 20,
                                    30, 40, 128});
    // Row 21 at 30 below the centre: 512 - 30 x 512 / 33 = 47 at its top, below 0 at its bottom.
    const std::string text_line_b =
        call_line("func_80259DC8", {kBuffer, text_b, 0, 0, 0, word(-90), word(30), 8, 16, 1, 10, 20, 30, 47, 40, 50,
                                    60, 0});
    const std::string flush = call_line("func_80259BD4", {kListSlot, kBuffer});
    struct Case {
        uint32_t flags;
        uint32_t tick;
        Lines texts;
    };
    const std::vector<Case> cases = {
        {0x00, 1000, {shadow_a, text_line_a, text_line_b, flush}},  // 1000 mod 23 = 11: the blinking row shows
        {0x00, 1005, {shadow_a, text_line_a, flush}},               // 1005 mod 23 = 16: it blinks off
        {0x200, 1000, {shadow_a, text_line_a, text_line_b, flush}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SCOPED_TRACE(c.tick);
        show(c.flags);
        gTickCount.set(rdram(), c.tick);
        gWindowLastTick.set(rdram(), c.tick);
        gDisplayListLength.set(rdram(), 100);
        calls.clear();
        const uint32_t end = frame();
        std::vector<uint32_t> golden = frame_words((c.flags & 0x200) == 0);
        golden.insert(golden.end(), {0xE7000000, 0});  // the draw entry's pipe sync
        EXPECT_EQ(words(end), golden);
        EXPECT_EQ(gDisplayListLength.get(rdram()), 100 + golden.size() / 2);
        Lines expected = matrix_calls();
        expected.insert(expected.end(), c.texts.begin(), c.texts.end());
        EXPECT_TRUE(same_calls(calls.lines(), expected));
        EXPECT_EQ(gWindowAlpha.get(rdram()), 255);
    }
}

TEST_F(WindowDrawingTest, AnUnderCursorBlinkHidesTheTextButNotItsShadow) {
    const uint32_t text = data.text("GO");
    data.option(WindowOption::kMainTable, 20, {.flags = 0x00C5, .text = text, .cursor_colour = 2});
    data.option(WindowOption::kMainTable, 21, {.flags = 0x0800});  // hidden: no text
    data.colour(2, {1, 2, 3, 255}, {4, 5, 6, 255});
    show(0x200);
    for (uint32_t tick : {1005u /* mod 23 = 16, mod 15 = 0 */, 1001u /* mod 15 = 11 */, 1000u}) {
        SCOPED_TRACE(tick);
        gTickCount.set(rdram(), tick);
        gWindowLastTick.set(rdram(), tick);
        calls.clear();
        frame();
        size_t texts = 0;
        for (const std::string& line : calls.lines()) texts += line.rfind("func_80259DC8", 0) == 0;
        EXPECT_EQ(texts, tick == 1000 ? 2u : 1u);
    }
}

TEST_F(WindowDrawingTest, ScrollArrowsShowWhereOptionsPrecedeAndFollow) {
    data.option(WindowOption::kMainTable, 20, {.flags = 0x1});
    data.option(WindowOption::kMainTable, 21, {.flags = 0x1});
    data.option(WindowOption::kMainTable, 22, {.flags = 0x1});
    show(0x14200);
    data.window(kWindow, {.width = 200, .height = 100, .x = 60, .y = 70, .flags = 0x14200, .first = 20, .count = 3,
                          .cursor = 21});
    const uint32_t end = frame();
    // The bob moves from 0 to 1: the after arrow at 50 - 1 - 28, the before arrow at 1 + 28 - 50.
    Lines arrows = {
        call_line("func_80276130", {kBuffer, 0, 0, word(-100), 21, 16, 10, 255, 255, 0, 255, 0, 0, 0, 255, 255, 255, 0,
                                    255, 0, 0, 0, 255}),
        call_line("func_80276080", {kBuffer, 0, 4, word(-103), 24, 16, 10, 0, 0, 0, 127}),
        "",
        call_line("func_80276130", {kBuffer, 1, 8, word(-100), word(-21), 16, 10, 255, 255, 0, 255, 0, 0, 0, 255,
                                    255, 255, 0, 255, 0, 0, 0, 255}),
        call_line("func_80276080", {kBuffer, 1, 12, word(-103), word(-24), 16, 10, 0, 0, 0, 127}),
        "",
    };
    Lines recorded;
    for (const std::string& line : calls.lines())
        if (line.rfind("func_8027", 0) == 0) recorded.push_back(line);
    // The list pointers of the two preset calls are the arrows' places in the list.
    std::vector<uint32_t> golden = frame_words(false);
    const uint32_t first_arrow = kList + 4 * static_cast<uint32_t>(golden.size());
    Lines expected = arrows;
    expected[2] = call_line("func_80275DA4", {first_arrow, 1});
    expected[5] = call_line("func_80275DA4", {first_arrow + 40, 1});  // after the first arrow's five commands
    EXPECT_TRUE(same_calls(recorded, expected));
    for (uint32_t vertices : {0x003174F8u, 0x00317578u}) {
        golden.insert(golden.end(), {0x04700080, vertices, 0xBF000000, 0x0028323C, 0xBF000000, 0x00283C46, 0xBF000000,
                                     0x00000A14, 0xBF000000, 0x0000141E});
    }
    golden.insert(golden.end(), {0xE7000000, 0});
    EXPECT_EQ(words(end), golden);
    EXPECT_EQ(gWindowArrowBob.get(rdram()), 1);
}

TEST_F(WindowDrawingTest, TheRevealAddsACharacterEveryFiveTicksWithItsSounds) {
    const uint32_t first = data.text("AB!"), second = data.text("C");
    data.option(WindowOption::kMainTable, 20, {.flags = 0x0100, .text = first});
    data.option(WindowOption::kMainTable, 21, {.flags = 0x0100, .text = second});
    show(0x280);
    // The reveal set-up reads the options through gWindowOptions: choose the table first, as the routine does.
    qv::call_guest(rdram(), ctx(), func_8026FB50, WindowRecord::at(kWindow));
    qv::call_guest(rdram(), ctx(), func_8026EF70, WindowRecord::at(kWindow));
    ASSERT_EQ(gWindowRevealing.get(rdram()), 1);
    std::vector<std::string> drawn;
    calls.on("func_80259DC8", 18).effect([&](uint8_t* rdram, GuestCpuContext* ctx) {
        drawn.push_back(qv::read_guest_string(rdram, ctx->u32(qv::reg::a1)));
    });
    struct Step {
        uint32_t tick;
        std::vector<std::string> texts;  // options 20 and 21
    };
    const std::vector<Step> steps = {
        {1000, {"", ""}},   {1004, {"", ""}},   {1005, {"A", ""}},  {1006, {"A_", ""}},
        {1010, {"AB", ""}}, {1015, {"AB!", ""}}, {1016, {"AB!", "_"}}, {1020, {"AB!", "C"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tick);
        gTickCount.set(rdram(), step.tick);
        drawn.clear();
        frame();
        EXPECT_EQ(drawn, step.texts);
    }
    EXPECT_EQ(gWindowRevealing.get(rdram()), 0);
    Lines sounds;
    for (const std::string& line : calls.lines())
        if (line.rfind("func_80260650", 0) == 0) sounds.push_back(line);
    EXPECT_TRUE(same_calls(sounds, {"func_80260650(0x80400000, 0x22, 0)", "func_80260650(0x80400000, 0x91, 0)",
                                    "func_80260650(0x80400000, 0x23, 0)"}));
}

TEST_F(WindowDrawingTest, ExitHooksThatLowerV0DropTheWindowsCommands) {
    qv::test::WindowHookFakes hooks(calls);
    hooks.frontend_effect = [](uint8_t* rdram, GuestCpuContext* ctx, uint32_t) {
        ctx->set_u32(qv::reg::v0, qv::read_u32(rdram, ctx->u32(qv::reg::sp)));
    };
    show(0x200);
    const uint32_t end = frame();
    EXPECT_EQ(end, kList + 8);  // only the draw entry's pipe sync
    EXPECT_EQ(guest_words(kList, 2), (std::vector<uint32_t>{0xE7000000, 0}));
    EXPECT_EQ(gDisplayListLength.get(rdram()), 101u);
    const uint32_t window_end = kList + 4 * static_cast<uint32_t>(frame_words(false).size());
    Lines hook_lines;
    for (const std::string& line : calls.lines())
        if (line.find("hook") != std::string::npos || line.rfind("trace", 0) == 0) hook_lines.push_back(line);
    EXPECT_TRUE(same_calls(hook_lines, {"pc_menu_title_hook()", call_line("trace_guest_window", {kList, 1}),
                                        call_line("frontend_window_hook", {kBuffer, window_end}),
                                        call_line("pc_menu_window_hook", {kBuffer, kList})}));
}

}  // namespace

}  // namespace frontend_window_drawing_test
