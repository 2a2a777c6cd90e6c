#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input/input_menu_hooks.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace game_pause_step_test {

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kSelection = 0x8036BB16;
constexpr uint32_t kSlot = 2;
constexpr uint32_t kRow7Flags = 0x802F58C8;
constexpr uint32_t kRow7Text = 0x802F58E0;

// What the installed PC menu hook does: note its call, maybe rewrite the selection, answer.
CallRecorder* hook_calls = nullptr;
bool hook_answer = false;
int hook_writes = -1;  // -1: leaves the selection alone

bool pc_menu_hook(uint8_t* rdram, GuestCpuContext* ctx) {
    hook_calls->note("pc_menu_open_hook(" + std::to_string(ctx->u32(qv::reg::a0) == kSelection) + ")");
    if (hook_writes >= 0) qv::write_u16(rdram, ctx->u32(qv::reg::a0), static_cast<uint16_t>(hook_writes));
    return hook_answer;
}

class PauseStepTest : public qv::test::GuestTest {
protected:
    PauseStepTest() {
        calls.on({{"func_8026AF6C", 1},
                  {"func_802A45D4", 1},
                  {"func_8025BBE8", 3},
                  {"func_80285EF4", 1},
                  {"func_80275270", 3},
                  {"func_8028B240"},
                  {"func_80260DF0"},
                  {"func_80260D7C", 0, true}});
        hook_calls = &calls;
        hook_answer = false;
        hook_writes = -1;
        qv::InputMenuHooks hooks;
        hooks.pc_menu_open_hook = pc_menu_hook;
        qv::set_input_menu_hooks(hooks);
        gSaveSlot.set(rdram(), kSlot);
        gCurrentLevel.set(rdram(), 5);
        gLevelStartTick.set(rdram(), 0x321);
        qv::write_f32(rdram(), 0x80308794, 0.25f);
    }
    ~PauseStepTest() override { qv::set_input_menu_hooks({}); }

    void step(GameState state, uint16_t item) {
        calls.clear();
        gGameState.set(rdram(), state);
        gGameStatePending.set(rdram(), {});
        qv::write_u16(rdram(), kSelection, item);
        qv::call_guest(rdram(), ctx(), func_8024BDA4, kSelection);
    }
    uint32_t control_modes() {
        return qv::read_u32(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kControlModes);
    }
    void level_recorded(bool recorded) {
        qv::write_u8(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kLevelGrade + 5, recorded ? 3 : 0);
    }

    CallRecorder calls;
};

const std::string kHook = "pc_menu_open_hook(1)";

TEST_F(PauseStepTest, TheHookTakesTheSelectionFirstAndATrueAnswerEndsTheStep) {
    hook_answer = true;
    step(state_lo(0x4), 1);
    EXPECT_TRUE(same_calls(calls.lines(), {kHook}));
    EXPECT_EQ(qv::read_u16(rdram(), kSelection), 1);  // as the hook left it
    EXPECT_TRUE(gGameStatePending.get(rdram()).none());
}

// The guest acts on the selection the hook leaves: a menu closed with its
// "game options" result becomes item 1, the game's own options.
TEST_F(PauseStepTest, ItemOneAfterTheHookOpensTheOptionsWindow) {
    struct Case {
        uint8_t type;
        uint16_t flags;  // row 7 after the step
        uint8_t text;
    };
    for (const Case& c : {Case{3, 0x8001, 7}, Case{6, 0x8000, 8}, Case{11, 0x8000, 8}, Case{18, 0x8000, 8}}) {
        SCOPED_TRACE(int{c.type});
        gVehicleType.set(rdram(), c.type);
        qv::write_u16(rdram(), kRow7Flags, 0x8000);
        hook_writes = 1;
        step(state_lo(0x100), 5);
        EXPECT_TRUE(same_calls(calls.lines(), {kHook, "func_8026AF6C(0x8001)"}));
        EXPECT_EQ(qv::read_u16(rdram(), kRow7Flags), c.flags);
        EXPECT_EQ(qv::read_u8(rdram(), kRow7Text), c.text);
        EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4));
        EXPECT_EQ(qv::read_u16(rdram(), kSelection), 0);
    }
}

TEST_F(PauseStepTest, PauseMenuItemsInPlay) {
    struct Case {
        uint16_t item;
        Lines golden;
        GameState pending;
    };
    calls.on("func_80260DF0").effect([](uint8_t*, GuestCpuContext* c) { c->set_f32(0, 1.0f); });
    qv::write_u8(rdram(), LevelMission::at(5), 0x80);  // the level's kind has a bit of 0x81
    const Case cases[] = {
        {2, {"func_80285EF4(0x321)"}, {}},
        {3, {"func_80275270(0, 0x2000, 0x3F000000)"}, {}},
        {4, {"func_80275270(0, 0x4000, 0x3F000000)"}, {}},
        {7, {"func_8028B240()"}, {}},
        {8, {"func_8026AF6C(0x805E)"}, state_hi(0x20000000)},
        {9, {"func_80260DF0()", "func_8026AF6C(0x800D)"}, {}},
        {17, {}, {}},
        {39, {"func_80260D7C(f12=0.25)"}, {}},
        {40, {"func_80260D7C(f12=1.0)"}, {}},
        {5, {}, {}},
        {38, {}, {}},
        {41, {}, {}},
        {422, {}, {}},
        {425, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        step(state_lo(0x4), c.item);
        Lines golden{kHook};
        golden.insert(golden.end(), c.golden.begin(), c.golden.end());
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gGameStatePending.get(rdram()), c.pending);
        EXPECT_EQ(qv::read_u16(rdram(), kSelection), 0);
    }
    EXPECT_EQ(qv::read_u8(rdram(), 0x80364412), 1);  // item 8 left for the front end
    EXPECT_EQ(qv::read_u16(rdram(), WindowRecord::at(13) + WindowRecord::kCursor), 40);  // the music is on
    EXPECT_EQ(qv::read_u32(rdram(), WindowRecord::at(6) + WindowRecord::kFlags), 0x80u);
    qv::write_u8(rdram(), LevelMission::at(5), 0x02);
    step(state_lo(0x4), 3);
    EXPECT_TRUE(same_calls(calls.lines(), {kHook, "func_80275270(0, 0x20000000, 0x3F000000)"}));
    calls.on("func_80260DF0").effect([](uint8_t*, GuestCpuContext* c) { c->set_f32(0, 0.25f); });
    step(state_lo(0x4), 9);
    EXPECT_EQ(qv::read_u16(rdram(), WindowRecord::at(13) + WindowRecord::kCursor), 39);
}

// Items 423 and 424 of the control-mode line set opposite bits; for the types
// 0, 2, 9 and 16 the two items mean the other mode. Choosing one again keeps the bit.
TEST_F(PauseStepTest, TheControlModeLineSetsTheDrivenTypesBit) {
    struct Case {
        uint8_t type;
        bool set_by_424;
    };
    for (const Case& c :
         {Case{0, false}, Case{1, true}, Case{2, false}, Case{9, false}, Case{16, false}, Case{17, true}}) {
        SCOPED_TRACE(int{c.type});
        gVehicleType.set(rdram(), c.type);
        const uint32_t bit = 1u << c.type;
        const uint32_t others = 0x80000000u;
        qv::write_u32(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kControlModes, others);
        for (int repeat = 0; repeat < 2; ++repeat) {
            step(state_lo(0x4), 424);
            EXPECT_EQ(control_modes(), c.set_by_424 ? others | bit : others);
            EXPECT_TRUE(same_calls(calls.lines(),
                                   {kHook, c.set_by_424 ? "func_8025BBE8(0x80, 0, 0)" : "func_8025BBE8(0x40, 0, 0)"}));
        }
        for (int repeat = 0; repeat < 2; ++repeat) {
            step(state_lo(0x100), 423);
            EXPECT_EQ(control_modes(), c.set_by_424 ? others : others | bit);
        }
    }
}

TEST_F(PauseStepTest, CancellingAWindowOfPlayByWindow) {
    struct Case {
        int16_t window;
        uint8_t map_objects;
        Lines golden;
        GameState pending;
    };
    const Case cases[] = {
        {1, 0, {"func_8026AF6C(0x8000)"}, {}},
        {6, 1, {"func_8026AF6C(0x8000)", "func_802A45D4(0xA)"}, state_lo(0x100)},
        {13, 1, {"func_8026AF6C(0x8001)"}, {}},
        {88, 0, {"func_8026AF6C(0x8001)"}, {}},
        {2, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        gWindowCurrentId.set(rdram(), c.window);
        gFocusPointMode.set(rdram(), c.map_objects);
        step(state_lo(0x4), 0xFFFF);
        Lines golden{kHook};
        golden.insert(golden.end(), c.golden.begin(), c.golden.end());
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gGameStatePending.get(rdram()), c.pending);
    }
}

// On the end screens every selection leads on; 24, 34 and a cancel lead back.
TEST_F(PauseStepTest, EveryItemOnTheEndScreensRequestsAState) {
    struct Case {
        bool recorded;
        uint16_t item;
        GameState pending;
    };
    const Case cases[] = {
        {true, 24, state_lo(0x8000000)}, {true, 34, state_lo(0x8000000)},   {true, 0xFFFF, state_lo(0x8000000)},
        {false, 24, state_lo(0x4000)},   {false, 0xFFFF, state_lo(0x4000)}, {true, 1, state_lo(0x2000)},
        {false, 23, state_lo(0x2000)},   {false, 424, state_lo(0x2000)},    {true, 0x7FFF, state_lo(0x2000)},
    };
    for (GameState state : {state_lo(0x40), state_lo(0x400)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.item);
            level_recorded(c.recorded);
            step(state, c.item);
            EXPECT_TRUE(same_calls(calls.lines(), {}));  // the menu hook is for the pause screens only
            EXPECT_EQ(gGameStatePending.get(rdram()), c.pending);
            EXPECT_EQ(qv::read_u16(rdram(), kSelection), 0);
        }
    }
}

TEST_F(PauseStepTest, OtherStates) {
    step(state_hi(0x10), 7);
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4));
    step(state_hi(0x20000000), 0xFFFF);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AF6C(0x8001)"}));
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4));
    step(state_hi(0x20000000), 3);
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4));
    step(state_lo(0x2), 7);  // only dropped
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    EXPECT_TRUE(gGameStatePending.get(rdram()).none());
    EXPECT_EQ(qv::read_u16(rdram(), kSelection), 0);
}

TEST_F(PauseStepTest, TheEmptyDrawPassClearsTheWordAndKeepsThePointer) {
    qv::write_u32(rdram(), 0x80358078, 0x55);
    qv::call_guest(rdram(), ctx(), func_8024C404, 0x80100008u, 0x803156F8u, 0x80358078u);
    EXPECT_EQ(qv::result_u32(ctx()), 0x80100008u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x80358078), 0u);
}

}  // namespace

}  // namespace game_pause_step_test
