#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/sync_message_fakes.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using qv::test::SyncMessageFakes;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kArea0 = 0x803156F8, kArea1 = kArea0 + 0x21498;
constexpr uint32_t kFrameCount = 0x802159C0;

class SaveFrameTest : public qv::test::GuestTest {
protected:
    SaveFrameTest() {
        gFrameIndex.set(rdram(), 0);
        gDisplayListLength.set(rdram(), 40);
        seed_words(gColorImages.address, {0x00380000, 0x003A5800});
        gStaticListBlock.set(rdram(), 0x80290000);
        gWindowCurrentId.set(rdram(), -1);
        calls.on({{"func_802A5720"}, {"func_8025B2B8"}, {"func_80260A10"}, {"func_80259450"}, {"func_80284E54", 6},
                  {"osViBlack", 1}, {"func_802A57AC"}, {"func_80285110", 1}});
        // The window request shows the window at once.
        calls.on("func_8026AF6C", 1).effect([](uint8_t* ram, GuestCpuContext* c) {
            gWindowCurrentId.set(ram, static_cast<int16_t>(c->u32(reg::a0) & 0xFF));
        });
        calls.on("osVirtualToPhysical", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, c->u32(reg::a0) & 0x1FFFFFFF);
        });
        // The window layer leaves one marker command and counts it.
        calls.on("func_8026BBD0", 3).effect([](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t at = c->u32(reg::a0);
            qv::write_gfx_command(ram, at, 0xAB000000, 0);
            qv::write_u32(ram, c->u32(reg::a2), qv::read_u32(ram, c->u32(reg::a2)) + 1);
            c->set_u32(reg::v0, at + 8);
        });
    }

    void frame(uint32_t window) { qv::call_guest(rdram(), ctx(), func_801EE398, window); }

    CallRecorder calls;
    SyncMessageFakes queues{&calls};
};

// The first call asks for the window (open at once) and stops the looping
// sounds; the window is asked for once per id; the picture comes on at the
// third call after the window changed.
TEST_F(SaveFrameTest, TheWindowIsRequestedOncePerIdAndThePictureComesOnAtTheThirdCall) {
    frame(91);
    Lines golden = {"func_802A5720()",
                    "func_8025B2B8()",
                    "func_8026AF6C(0xA05B)",
                    "func_80260A10()",
                    "func_80259450()",
                    "func_80284E54(0x80319FA8, 0x28, 1, 1, 0x4D2, 0)",
                    "osVirtualToPhysical(0x80336B90)",
                    "osVirtualToPhysical(0x80290000)",
                    "func_8026BBD0(0x8033B498, 0x80336B90, 0x80358078)",
                    "func_80285110(0x4D2)"};
    EXPECT_TRUE(same_calls(calls.lines(), golden));

    calls.clear();
    frame(91);
    frame(91);
    const Lines lines = calls.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_8026AF6C(0xA05B)"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "osViBlack(0)"), 1);
    EXPECT_EQ(lines[2], "func_80259450()");  // the second call: no request, the picture still off
    EXPECT_EQ(qv::read_s32(rdram(), kFrameCount), 3);

    // Another window restarts the count.
    calls.clear();
    frame(92);
    EXPECT_EQ(calls.lines()[2], "func_8026AF6C(0xA05C)");
    EXPECT_EQ(qv::read_s32(rdram(), kFrameCount), 1);
}

// The list: segments, start-up lists, a black fill, the window layer, the end;
// its length is kept for the next call, which submits it from the other area.
TEST_F(SaveFrameTest, TheListClearsToBlackAndDrawsTheWindowLayer) {
    frame(91);
    EXPECT_EQ(gFrameIndex.get(rdram()), 1);
    const uint32_t list = kArea1 + FrameRecord::kMainDisplayList;
    EXPECT_EQ(guest_words(list, 30), (std::vector<uint32_t>{
                                         0xBC000006, 0,           0xBC000806, 0x00336B90, 0xBC000406, 0x00290000,
                                         0x06000000, 0x01000038,  0x06000000, 0x01000010, 0xBA001402, 0x00300000,
                                         0xFF10013F, 0x003A5800,  0xE7000000, 0,          0xF7000000, 0x00010001,
                                         0xF64FC3BC, 0,           0xBA001402, 0,          0xAB000000, 0,
                                         0xE9000000, 0,           0xB8000000, 0,          0,          0}));
    EXPECT_EQ(gDisplayListLength.get(rdram()), 14u);

    calls.clear();
    frame(91);
    EXPECT_EQ(calls.lines()[3], "func_80284E54(0x8033B440, 0xE, 1, 1, 0x4D2, 0)");
    EXPECT_EQ(gFrameIndex.get(rdram()), 0);
}

// Each ROM transfer started during the build is waited for and each not yet
// decoded is decoded; with none, nothing is received.
TEST_F(SaveFrameTest, TheFramesRomTransfersAreDrained) {
    frame(91);
    for (const std::string& line : calls.lines()) EXPECT_EQ(line.find("osRecvMesg"), std::string::npos) << line;

    calls.on("func_8026BBD0", 3).effect([](uint8_t* ram, GuestCpuContext* c) {
        gPendingLoads.set(ram, 3);
        gPendingRawLoads.set(ram, 1);
        c->set_u32(reg::v0, c->u32(reg::a0));
    });
    for (int i = 0; i < 3; ++i) queues.push(GameQueues::kRomStream, 0);
    calls.clear();
    frame(91);
    const Lines lines = calls.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "osRecvMesg(0x80315180, 0, 1)"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_802A57AC()"), 2);
    EXPECT_EQ(lines.back(), "func_80285110(0x4D2)");
}

}  // namespace
