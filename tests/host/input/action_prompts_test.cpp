#include "host/input/action_prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hooks/game_hooks.h"
#include "host/input/glyph_command.h"
#include "host/input/glyph_sprites.h"
#include "tests/host/menus/menu_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

using test::axis_event;
using test::hold_key;
using test::key_event;
using test::mouse_event;

constexpr uint32_t kKey = 0x803156F8;  // frame record 0
constexpr uint32_t kCursorWord = 0x80300000;
constexpr uint32_t kTextCharSpacing = 0x802E8C84;  // the text printer's glyph advance
constexpr uint32_t kListStart = kKey + FrameRecord::kMainDisplayList;
constexpr uint32_t kListEnd = kKey + FrameRecord::kMainDisplayListEnd;
constexpr uint32_t kPagesRow = 11;  // "USE Z/R TO TURN PAGES", a screen prompt
constexpr uint32_t kThrustRow = 4;  // "USE A TO THRUST", a window prompt

// A print call of a prompt row as the game's prompt print routine receives it.
class ActionPromptsTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        clear_action_glyphs();
        for (const PromptRow& row : kPromptRows) seed_string(row.address, row.text);
        write_f32(rdram(), kTextCharSpacing, 0.6f);
        print_call(kPagesRow, 10.0f, 20);
    }
    void print_call(uint32_t row, float x, int32_t y, uint32_t rgb = 255) {
        const uint32_t sp = ctx()->u32(reg::sp);
        ctx()->set_u32(reg::a0, kKey);
        ctx()->set_u32(reg::a1, kPromptRows[row].address);
        ctx()->set_u32(reg::a2, 7);
        ctx()->set_u32(reg::a3, 0);
        write_u32(rdram(), sp + 0x10, 0);
        write_f32(rdram(), sp + 0x14, x);
        write_s32(rdram(), sp + 0x18, y);
        write_f32(rdram(), sp + 0x1C, 8.0f);
        write_s32(rdram(), sp + 0x20, 12);
        write_u32(rdram(), sp + 0x24, 1);
        for (uint32_t c = 0; c < 4; ++c) {
            for (uint32_t channel = 0; channel < 3; ++channel)
                write_u32(rdram(), sp + 0x28 + 16 * c + 4 * channel, rgb);
            write_u32(rdram(), sp + 0x34 + 16 * c, c == 2 ? 300 : 128);  // alpha, clamped to 255
        }
    }
    static void use_xbox_pad() {
        std::lock_guard lock(input_mutex());
        Controls& controls = input_state().controls;
        controls.active_device = kDeviceController;
        controls.detected_family = kFamilyXbox;
        controls.controller_attached = true;
    }
    // The glyph hook at the end of the string draw; returns the commands it wrote.
    std::vector<GlyphDraw> draw(uint32_t cursor = kListStart) {
        write_u32(rdram(), kCursorWord, cursor);
        draw_action_glyphs(rdram(), kCursorWord, kKey);
        std::vector<GlyphDraw> draws;
        for (uint32_t at = cursor; at < read_u32(rdram(), kCursorWord); at += 8) {
            const uint64_t command = (static_cast<uint64_t>(read_u32(rdram(), at + 4)) << 32) | read_u32(rdram(), at);
            std::optional<GlyphDraw> glyph = decode_glyph_command(command);
            EXPECT_TRUE(glyph);
            if (glyph) draws.push_back(*glyph);
        }
        return draws;
    }
    std::string printed() { return spare_text(ctx()->u32(reg::a1)); }
    float stack_f32(uint32_t offset) { return read_f32(rdram(), ctx()->u32(reg::sp) + offset); }
};

TEST_F(ActionPromptsTest, AnXboxPadTurnsPagesWithLtAndRbGlyphsLeftOfTheText) {
    use_xbox_pad();
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), 0x80803000u + 128 * kPagesRow);
    EXPECT_EQ(printed(), "USE LT/RB TO TURN PAGES");
    EXPECT_EQ(ctx()->u32(reg::a2), 0u);
    // The glyphs need 24 units left of x = 10; 8 of them fit, the text moves 16 right.
    EXPECT_FLOAT_EQ(stack_f32(0x14), 26.0f);
    const float squeezed = 8.0f * (20 * 0.6f + 1) / (22 * 0.6f + 1);
    const float f = 22 * 0.6f + 1;
    EXPECT_NEAR(stack_f32(0x1C), (f * squeezed - 16) / f, 1e-4);

    const std::vector<GlyphDraw> draws = draw();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(glyph_sprite_name(draws[0].sprite), "xbox_lt");
    EXPECT_EQ(glyph_sprite_name(draws[1].sprite), "xbox_rb");
    EXPECT_EQ(draws[0], (GlyphDraw{draws[0].sprite, 2, 21, 10, 255}));
    EXPECT_EQ(draws[1], (GlyphDraw{draws[1].sprite, 14, 21, 10, 255}));
    EXPECT_TRUE(draw().empty());  // each recording is drawn once
}

TEST_F(ActionPromptsTest, AnUnboundActionLeavesAGapWhereItsGlyphWouldBe) {
    use_xbox_pad();
    {
        std::lock_guard lock(input_mutex());
        replace_device_bindings(input_state().controls, kActionTrigger, kDeviceController, {});
    }
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(printed(), "USE UNBOUND/RB TO TURN PAGES");
    const std::vector<GlyphDraw> draws = draw();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(glyph_sprite_name(draws[0].sprite), "xbox_rb");
    EXPECT_EQ(draws[0].x, 14);
}

TEST_F(ActionPromptsTest, TheKeyboardNamesItsKeysAndAWindowPromptTakesTheTextsPlace) {
    gWindowState.set(rdram(), 2);
    gWindowCurrentId.set(rdram(), 3);
    seed_halves(WindowRecord::at(3), {100, 41});  // width, height
    seed_halves(WindowRecord::at(3) + WindowRecord::kX, {static_cast<uint16_t>(-20), 60});
    print_call(kThrustRow, 40.0f, -30);
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(printed(), "USE Z TO THRUST");
    EXPECT_FLOAT_EQ(stack_f32(0x14), 40.0f + 12);  // the text moves right by the glyph's room
    const std::vector<GlyphDraw> draws = draw();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(glyph_sprite_name(draws[0].sprite), "key_z");
    EXPECT_EQ(draws[0].x, 40 + -20 + 50);  // relative to the window's centre
    EXPECT_EQ(draws[0].y, -30 + 60 + 20 + 1);

    gWindowState.set(rdram(), 4);  // a window still opening gets no glyphs
    print_call(kThrustRow, 40.0f, -30);
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(printed(), "USE Z TO THRUST");
    EXPECT_TRUE(draw().empty());
}

TEST_F(ActionPromptsTest, AChangedGuestStringOrAnUnknownAddressIsLeftAlone) {
    seed_string(kPromptRows[kPagesRow].address, "USE Z/R TO TURN PAGE");
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), kPromptRows[kPagesRow].address);
    EXPECT_EQ(ctx()->u32(reg::a2), 7u);
    EXPECT_FLOAT_EQ(stack_f32(0x14), 10.0f);
    ctx()->set_u32(reg::a1, kPromptRows[kPagesRow].address + 4);
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), kPromptRows[kPagesRow].address + 4);
    EXPECT_TRUE(draw().empty());
}

TEST_F(ActionPromptsTest, WhileThePcMenuIsOpenPromptsPrintEmptyWithoutGlyphs) {
    replace_action_prompt(rdram(), ctx());  // recorded before the menu opened
    open_pc_menu(kPcMenuFromPause);
    print_call(kPagesRow, 10.0f, 20);
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), 0x80803000u + 128 * kPagesRow);
    EXPECT_EQ(printed(), "");
    EXPECT_FLOAT_EQ(stack_f32(0x14), 10.0f);
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(read_u32(rdram(), kCursorWord), kListStart);
}

TEST_F(ActionPromptsTest, ABlackShadowPassGetsNoGlyphsButTheColouredPassDoes) {
    print_call(kPagesRow, 10.0f, 20, 0);
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(printed(), "USE SHIFT/E TO TURN PAGES");
    EXPECT_TRUE(draw().empty());
    EXPECT_FLOAT_EQ(stack_f32(0x14), 10.0f);
    print_call(kPagesRow, 10.0f, 20);
    replace_action_prompt(rdram(), ctx());
    EXPECT_EQ(draw().size(), 2u);
}

TEST_F(ActionPromptsTest, AFullListGetsNoGlyphsButKeepsTheText) {
    struct Case {
        uint32_t cursor;
        size_t glyphs;
    };
    // Two commands need 16 bytes and the 256-byte reserve behind them.
    for (const Case& c : {Case{kListEnd - 272, 2}, Case{kListEnd - 264, 0}, Case{kListEnd, 0}, Case{kListEnd + 8, 0},
                          Case{kListStart - 8, 0}, Case{kListStart + 4, 0}}) {
        print_call(kPagesRow, 10.0f, 20);
        replace_action_prompt(rdram(), ctx());
        EXPECT_EQ(printed(), "USE SHIFT/E TO TURN PAGES");
        EXPECT_EQ(draw(c.cursor).size(), c.glyphs) << std::hex << c.cursor;
        EXPECT_EQ(read_u32(rdram(), kCursorWord), c.cursor + 8 * c.glyphs);
    }
}

TEST_F(ActionPromptsTest, TheTemplatesNameTheDefaultKeyboardBindings) {
    const Controls defaults = make_default_controls();
    EXPECT_EQ(build_prompt_text("PRESS START", defaults), "PRESS ENTER");
    EXPECT_EQ(build_prompt_text("USE A TO THRUST", defaults), "USE Z TO THRUST");
    EXPECT_EQ(build_prompt_text("THE Z BUTTON.", defaults), "THE SHIFT CONTROL.");
    EXPECT_EQ(build_prompt_text("WITH L/R TO LAUNCH", defaults), "WITH Q/E TO LAUNCH");
    EXPECT_EQ(build_prompt_text("PRESS  START", defaults), std::nullopt);
    EXPECT_EQ(find_prompt_template("USE Z/R TO MOVE MAP"), (std::vector<int>{kActionTrigger, kActionR}));
    EXPECT_TRUE(find_prompt_template("HELLO").empty());
}

TEST_F(ActionPromptsTest, TheTracesPrintEachNewPromptAndGlyphLineOnce) {
    setenv("QV_TRACE_INPUT", "1", 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        print_call(kPagesRow, 10.0f, 20);
        replace_action_prompt(rdram(), ctx());
        draw();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_INPUT");
    EXPECT_EQ(err,
              "{\"address\":2150662696,\"event\":\"game_action_prompt\",\"original\":\"USE Z/R TO TURN PAGES\","
              "\"text\":\"USE SHIFT/E TO TURN PAGES\"}\n"
              "{\"alpha\":255,\"commands\":2,\"event\":\"game_action_glyphs\",\"labels\":[\"SHIFT\",\"E\"],"
              "\"original\":\"USE Z/R TO TURN PAGES\",\"size\":10,\"sprites\":[\"key_shift\",\"key_e\"],\"x\":2,"
              "\"y\":21}\n");
}

}  // namespace
}  // namespace qv
