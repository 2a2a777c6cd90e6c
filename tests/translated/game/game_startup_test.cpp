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
using Lines = std::vector<std::string>;

constexpr uint32_t kGuard = 0x80310D80;
constexpr uint32_t kGuardEnd = 0x80311D80;

class GameStartupTest : public qv::test::GuestTest {
protected:
    // The start-up with the controller bit pattern, the boot probe's two bytes and the TV type.
    void start(uint32_t controllers, uint8_t start_held, uint8_t no_pak, uint32_t tv_type = 1) {
        qv::write_u32(rdram(), 0x80000300, tv_type);
        calls_.on({{"osCreateMesgQueue", 3},
                   {"func_80270D20", 5},
                   {"func_80270E50", 5},
                   {"func_80261588"},
                   {"func_8029A7E4", 1},
                   {"osViSetSpecialFeatures", 1},
                   {"func_80284DB0"}});
        calls_.on("func_8028A370").returns(controllers);
        calls_.on("func_8028FC10").effect([=](uint8_t* r, GuestCpuContext*) {
            qv::write_u8(r, 0x802FDBD0, start_held);
            qv::write_u8(r, 0x802FDBD4, no_pak);
        });
        func_80255AD0(rdram(), ctx());
    }

    CallRecorder calls_;
};

TEST_F(GameStartupTest, CreatesTheSchedulerAndItsClientThenProbesTheController) {
    start(1, 0, 0);
    EXPECT_TRUE(same_calls(
        calls_.lines(),
        Lines{"osCreateMesgQueue(0x803150A0, 0x803150B8, 0x32)", "osCreateMesgQueue(0x80315180, 0x80315198, 0x90)",
              "func_80270D20(0x80315440, 0x80314D80, 0xD, 2, 1)", "osCreateMesgQueue(0x803153D8, 0x803153F8, 0x10)",
              "func_80270E50(0x80315440, 0x803156D8, 0x803153D8, 1, 1)", "func_8028A370()", "func_80261588()",
              "func_8029A7E4(0x803082C4)", "osViSetSpecialFeatures(2)", "osViSetSpecialFeatures(0x40)",
              "func_80284DB0()", "func_8028FC10()"}));
    EXPECT_EQ(gGameState.get(rdram()), state_lo(0x20));
    EXPECT_EQ(guest_words(0x80358050, 3), (std::vector<uint32_t>{0x00000400, 0x00025C00, 0x0021ED00}));
}

TEST_F(GameStartupTest, APalConsoleGetsVideoModeSixteen) {
    start(1, 0, 0, 2);
    EXPECT_EQ(calls_.lines().at(2), "func_80270D20(0x80315440, 0x80314D80, 0xD, 0x10, 1)");
}

TEST_F(GameStartupTest, TheFirstPendingStateComesFromTheControllerAndPakProbes) {
    struct Case {
        uint32_t controllers;
        uint8_t start_held;
        uint8_t no_pak;
        GameState first;
    };
    const Case cases[] = {
        {0, 0, 0, state_hi(0x8000000)}, {0, 1, 0, state_hi(0x8000000)},
        {0, 0, 1, state_hi(0x8000000)}, {2, 1, 1, state_hi(0x8000000)},  // port 2 only
        {1, 1, 0, state_hi(0x800)},     {1, 0, 1, state_hi(0x400000)},
        {1, 1, 1, state_hi(0x800)},     {3, 0, 0, state_lo(0x10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controllers << int{c.start_held} << int{c.no_pak});
        calls_.clear();
        start(c.controllers, c.start_held, c.no_pak);
        EXPECT_EQ(gGameStatePending.get(rdram()), c.first);
    }
}

// The guard is painted once; the end-of-frame step reports the damaged entry
// nearest to the used stack, every frame, and paints nothing.
TEST_F(GameStartupTest, TheStackGuardReportsItsHighestDamagedEntryEveryFrame) {
    start(1, 0, 0);
    const std::vector<uint32_t> painted = guest_words(kGuard, (kGuardEnd - kGuard) / 4);
    for (uint32_t i = 0; i < painted.size(); i += 2) {
        ASSERT_EQ(painted[i], painted[0]);
        ASSERT_EQ(painted[i + 1], painted[1]);
    }
    EXPECT_EQ(qv::read_u32(rdram(), kGuardEnd), 0u);  // nothing above the guard

    CallRecorder calls;
    calls.on("func_8029A7E4", 2);
    func_80255D34(rdram(), ctx());
    EXPECT_TRUE(calls.lines().empty());

    qv::write_u32(rdram(), kGuard + 8 * 3 + 4, 0);     // entry 3, second word
    qv::write_u32(rdram(), kGuard + 8 * 200, 0x1234);  // entry 200, first word
    func_80255D34(rdram(), ctx());
    func_80255D34(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), Lines{"func_8029A7E4(0x803082D4, 0xC8)", "func_8029A7E4(0x803082D4, 0xC8)"}));
    EXPECT_EQ(qv::read_u32(rdram(), kGuard + 8 * 200), 0x1234u);
}

}  // namespace
