#include <gtest/gtest.h>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;

constexpr uint32_t kSlot = 2;
constexpr uint32_t kCursor = 0x802F9594;  // window 88's cursor

class ControlsHelpWindowTest : public qv::test::GuestTest {
protected:
    ControlsHelpWindowTest() {
        calls.on("func_8026AF6C", 1);
        // Three texts, then the masks: types 1 and 2, type 9, types 2 and 16 (the first mask wins).
        seed_words(0x802FDB18, {0x80301000, 0x80302000, 0x80303000, 0x6, 0x200, 0x10004});
        seed_words(0x802FDB30, {0xABCDEF});  // what follows the masks
        gSaveSlot.set(rdram(), kSlot);
    }
    void open(uint8_t type, uint32_t modes) {
        calls.clear();
        gVehicleType.set(rdram(), type);
        qv::write_u32(rdram(), SaveSlotRecord::at(kSlot) + SaveSlotRecord::kControlModes, modes);
        func_8028B240(rdram(), ctx());
    }
    CallRecorder calls;
};

TEST_F(ControlsHelpWindowTest, TheTypesTextAndTheCursorOnItsMode) {
    struct Case {
        uint8_t type;
        uint32_t modes;
        uint32_t text;
        uint16_t cursor;
    };
    const Case cases[] = {
        {1, 0, 0x80301000, 423},         {1, 1u << 1, 0x80301000, 424}, {2, 0, 0x80301000, 424},
        {2, 1u << 2, 0x80301000, 423},   {9, 0, 0x80302000, 424},       {16, 0, 0x80303000, 424},
        {16, 1u << 16, 0x80303000, 423}, {12, 0, 0x80301000, 423},  // in no mask: the first text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        open(c.type, c.modes);
        EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AF6C(0x8058)"}));
        EXPECT_EQ(qv::read_u32(rdram(), 0x802F8638), c.text);
        EXPECT_EQ(qv::read_u16(rdram(), kCursor), c.cursor);
        EXPECT_EQ(qv::read_u32(rdram(), 0x802F861C), 0x8030CC2Cu);
        EXPECT_EQ(qv::read_u32(rdram(), 0x802F8620), 0u);
        EXPECT_EQ(qv::read_u16(rdram(), 0x802F8632), 19);
    }
}

}  // namespace
