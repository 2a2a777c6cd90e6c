#include <gtest/gtest.h>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;

constexpr uint32_t kPad = 0x80370BD8;
constexpr uint32_t kX = kPad + 2;
constexpr uint32_t kY = kPad + 3;
constexpr uint16_t kA = 0x8000, kB = 0x4000, kLeft = 0x0200, kRight = 0x0100;

class StickMappingTest : public qv::test::GuestTest {
protected:
    void pad(uint16_t buttons, int8_t x, int8_t y) {
        qv::write_u16(rdram(), kPad, buttons);
        qv::write_s8(rdram(), kX, x);
        qv::write_s8(rdram(), kY, y);
    }
    void digital(uint32_t keep, uint32_t skip) {
        qv::call_guest(rdram(), ctx(), func_8028ADF0, keep, skip, kPad, kX, kY);
    }
    int8_t x() { return qv::read_s8(rdram(), kX); }
    int8_t y() { return qv::read_s8(rdram(), kY); }
    uint16_t buttons() { return qv::read_u16(rdram(), kPad); }
};

TEST_F(StickMappingTest, DeadZoneAndClamp) {
    struct Case {
        int8_t in, out;
    };
    for (const Case& c : {Case{9, 0}, Case{-9, 0}, Case{10, 10}, Case{-10, -10}, Case{80, 80}, Case{81, 80},
                          Case{100, 80}, Case{-100, -80}, Case{127, 80}, Case{-128, -80}, Case{0, 0}}) {
        pad(0, c.in, c.in);
        qv::call_guest(rdram(), ctx(), func_8028B190, kX, kY);
        EXPECT_EQ(x(), c.out) << int{c.in};
        EXPECT_EQ(y(), c.out) << int{c.in};
    }
}

TEST_F(StickMappingTest, DigitalMappingByCase) {
    struct Case {
        uint32_t keep, skip;
        uint8_t paused;
        uint16_t buttons;
        int8_t x, y;
        uint16_t buttons_after;
        int8_t x_after, y_after;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 51, 0, kRight, 51, 0},  // the stick also holds the d-pad
        {0, 0, 0, 0, 50, 0, 0, 50, 0},
        {0, 0, 0, 0, -51, 0, kLeft, -51, 0},
        {0, 0, 0, kLeft | kRight, 0, 0, kLeft | kRight, 80, 0},  // right wins over left
        {0, 0, 0, kA | kB, 0, 0, kA | kB, 0, 80},                // A wins over B
        {0, 0, 0, 0, 9, 70, 0, 0, 0},                            // no forward axis from the stick
        {1, 0, 0, 0, 9, 70, kA, 0, 70},                          // kept
        {0, 0, 1, 0, 0, -70, kB, 0, -70},                        // paused keeps it too
        {1, 1, 0, kLeft, 100, 100, kLeft, 80, 80},               // no mirroring either way
        {0, 0, 0, kB, 100, 0, kB | kRight, 80, -80},
    };
    CallRecorder calls;
    calls.on("func_8028AFA4", 3).real();
    calls.on("func_8028B190", 2).real();
    calls.on("func_8028B0E8", 3).real();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << " " << int{c.x} << " " << int{c.y});
        gPaused.set(rdram(), c.paused);
        pad(c.buttons, c.x, c.y);
        digital(c.keep, c.skip);
        EXPECT_EQ(buttons(), c.buttons_after);
        EXPECT_EQ(x(), c.x_after);
        EXPECT_EQ(y(), c.y_after);
    }
    calls.clear();
    gPaused.set(rdram(), 0);
    pad(kA, -60, 0);
    digital(0, 0);
    EXPECT_TRUE(same_calls(calls.lines(),
                           {"func_8028AFA4(0x8000, 0x80370BDA, 0x80370BDB)", "func_8028B190(0x80370BDA, 0x80370BDB)",
                            "func_8028B0E8(0x80370BD8, 0xFFFFFFC4, 0x50)"}));
    calls.clear();
    digital(1, 1);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028B190(0x80370BDA, 0x80370BDB)"}));
}

TEST_F(StickMappingTest, ThreeLevelStickForFiveTypes) {
    struct Case {
        int8_t in, out;
    };
    for (uint8_t type : {1, 3, 4, 5, 6}) {
        gVehicleType.set(rdram(), type);
        for (const Case& c : {Case{50, 0}, Case{-50, 0}, Case{51, 80}, Case{-51, -80}, Case{127, 80}, Case{0, 0}}) {
            pad(0, c.in, c.in);
            qv::call_guest(rdram(), ctx(), func_8028B000, kX, kY);
            EXPECT_EQ(x(), c.out) << int{type} << " " << int{c.in};
            EXPECT_EQ(y(), c.out);
        }
    }
    for (uint8_t type : {0, 2, 7, 9}) {
        gVehicleType.set(rdram(), type);
        pad(0, 51, -20);
        qv::call_guest(rdram(), ctx(), func_8028B000, kX, kY);
        EXPECT_EQ(x(), 51);
        EXPECT_EQ(y(), -20);
    }
}

}  // namespace
