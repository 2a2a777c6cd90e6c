#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;

constexpr uint32_t kValidCount = GameQueues::kController + 8;
constexpr uint32_t kPattern = 0x80500000;

// The controllers as the test sets them: the buttons of pad 0 and, per
// channel, the query's status and error bytes. The query's completion is in
// the queue as soon as the query starts.
class SaveDeviceProbeTest : public qv::test::GuestTest {
protected:
    SaveDeviceProbeTest() {
        calls.on({{"osContStartQuery", 1}, {"osContGetQuery", 1}, {"osRecvMesg", 3}, {"osContStartReadData", 1},
                  {"osContGetReadData", 1}});
        calls.on("osContStartQuery").effect([](uint8_t* r, GuestCpuContext*) { qv::write_u32(r, kValidCount, 1); });
        calls.on("osRecvMesg").effect([](uint8_t* r, GuestCpuContext*) { qv::write_u32(r, kValidCount, 0); });
        calls.on("osContGetQuery").effect([this](uint8_t* r, GuestCpuContext* c) {
            for (uint32_t ch = 0; ch < 4; ++ch) {
                qv::write_u8(r, c->u32(qv::reg::a0) + 4 * ch + 2, status[ch]);
                qv::write_u8(r, c->u32(qv::reg::a0) + 4 * ch + 3, error[ch]);
            }
        });
        calls.on("osContGetReadData").effect([this](uint8_t* r, GuestCpuContext* c) {
            qv::write_u16(r, c->u32(qv::reg::a0), buttons);
        });
    }

    uint8_t status[4] = {};
    uint8_t error[4] = {};
    uint16_t buttons = 0;
    CallRecorder calls;
};

// A channel counts when it holds a Pak and reported no error; the result is
// channel 0's error.
TEST_F(SaveDeviceProbeTest, PatternHasTheChannelsWithAPakAndNoError) {
    struct Case {
        uint8_t status[4];
        uint8_t error[4];
        uint8_t pattern;
        uint32_t result;
    };
    for (const Case& c : {Case{{1, 1, 0, 1}, {0, 0, 0, 0}, 0x0B, 0}, Case{{1, 1, 1, 1}, {4, 0, 8, 0}, 0x0A, 4},
                          Case{{0, 2, 3, 0}, {0, 0, 0, 0}, 0x04, 0}}) {
        std::copy(std::begin(c.status), std::end(c.status), status);
        std::copy(std::begin(c.error), std::end(c.error), error);
        qv::write_u8(rdram(), kPattern, 0xF0);
        calls.clear();
        ctx()->set_u32(qv::reg::a0, GameQueues::kController);
        ctx()->set_u32(qv::reg::a1, kPattern);
        func_8028FCD4(rdram(), ctx());
        EXPECT_EQ(qv::read_u8(rdram(), kPattern), c.pattern);
        EXPECT_EQ(qv::result_u32(ctx()), c.result);
        EXPECT_TRUE(same_calls(calls.lines(), {"osContStartQuery(0x80370BF8)", "osRecvMesg(0x80370BF8, 0, 0)",
                                               "osContGetQuery(0x807EFFF0)"}));
    }
}

// START at boot: with a Pak it is held, without one the no-Pak byte is set
// (the held byte keeps its value).
TEST_F(SaveDeviceProbeTest, StartAtBootWithAndWithoutAPak) {
    struct Case {
        uint16_t buttons;
        uint8_t pak_status;
        uint8_t held_before;
        uint8_t held;
        uint8_t no_pak;
    };
    for (const Case& c : {Case{0x1000, 1, 0, 1, 0}, Case{0x1000, 0, 0, 0, 1}, Case{0x9000, 0, 1, 1, 0},
                          Case{0x8000, 1, 1, 0, 0}}) {
        buttons = c.buttons;
        status[0] = c.pak_status;
        gBootStartHeld.set(rdram(), c.held_before);
        gBootStartNoPak.set(rdram(), 7);
        calls.clear();
        func_8028FC10(rdram(), ctx());
        EXPECT_EQ(gBootStartHeld.get(rdram()), c.held) << c.buttons;
        EXPECT_EQ(gBootStartNoPak.get(rdram()), c.no_pak) << c.buttons;
        EXPECT_EQ(calls.lines().front(), "osContStartReadData(0x80370BF8)");
        EXPECT_EQ(calls.lines().at(1), "osRecvMesg(0x80370BF8, 0, 1)");
    }
}

}  // namespace
