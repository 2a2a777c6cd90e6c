#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/os_records.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

class FrameSyncTest : public qv::test::GuestTest {
protected:
    FrameSyncTest() { func_80284DB0(rdram(), ctx()); }
};

TEST_F(FrameSyncTest, TheMicrocodeTablesGiveKindZeroItsOwnMicrocode) {
    EXPECT_EQ(guest_words(0x8036E660, 4), (std::vector<uint32_t>{0x80207090, 0x802E53F0, 0x802E53F0, 0x802E53F0}));
    EXPECT_EQ(guest_words(0x8036E678, 4), (std::vector<uint32_t>{0x80210690, 0x8030E390, 0x8030E390, 0x8030E390}));
}

TEST_F(FrameSyncTest, AFrameTaskOfKindThreeOnFrameOneFillsItsRecordAndIsSent) {
    gFrameIndex.set(rdram(), 1);
    gWord_8036E694.set(rdram(), 0x8004B400);
    CallRecorder calls;
    calls.on({{"guest_empty_function", 2}, {"osSendMesg", 3}});
    qv::call_guest(rdram(), ctx(), func_80284E54, 0x8033B440u, 0x123u, 3u, 0x101u, 0x104D2u, 0u);

    const uint32_t task = 0x80374D38;
    EXPECT_EQ(GfxTask::at(3, 1), task);
    EXPECT_TRUE(same_calls(
        calls.lines(), Lines{"guest_empty_function(0x80374D38, 0x60)", "guest_empty_function(0x8033B440, 0x918)",
                             "guest_empty_function(0x80336F90, 0x21498)", "osSendMesg(0x80315440, 0x80374D38, 1)"}));
    EXPECT_EQ(guest_words(task, 4), (std::vector<uint32_t>{0, 0, 0x43, 0x80025C00}));
    EXPECT_EQ(guest_words(task + GfxTask::kTask, 16),
              (std::vector<uint32_t>{1, 0, 0x802E6820, 0xD0, 0x802E53F0, 0x1000, 0x8030E390, 0x800, 0x80367750, 0x400,
                                     0x8004B400, 0x80055400, 0x8033B440, 0x918, 0x8036AFB0, 0x900}));
    EXPECT_EQ(guest_words(task + GfxTask::kClient, 3), (std::vector<uint32_t>{0x803156D8, 0x803153D8, 0x304D2}));
    EXPECT_EQ(qv::read_u8(rdram(), 0x8036E68C + 3), 1);
}

// Without swap the task needs both processors only; with the write-back
// skipped no cache call is made.
TEST_F(FrameSyncTest, KindZeroWithoutSwapOnFrameZero) {
    CallRecorder calls;
    calls.on({{"guest_empty_function", 2}, {"osSendMesg", 3}});
    qv::call_guest(rdram(), ctx(), func_80284E54, 0x80300000u, 4u, 0u, 0x100u, 0x61Fu, 0x301u);
    const uint32_t task = GfxTask::at(0, 0);
    EXPECT_EQ(task, 0x80374A98u);
    EXPECT_TRUE(same_calls(calls.lines(), Lines{"osSendMesg(0x80315440, 0x80374A98, 1)"}));
    EXPECT_EQ(qv::read_u32(rdram(), task + GfxTask::kFlags), 0x03u);
    EXPECT_EQ(qv::read_u32(rdram(), task + GfxTask::kFramebuffer), 0x80000400u);
    EXPECT_EQ(qv::read_u32(rdram(), task + GfxTask::kTask + qv::os_task::kUcode), 0x80207090u);
    EXPECT_EQ(qv::read_u32(rdram(), task + GfxTask::kDoneMessage), 0x61Fu);
}

// Each message clears its kind's pending byte; others than the one waited
// for are reported and the wait goes on.
TEST_F(FrameSyncTest, TheWaitReportsOtherMessagesAndKeepsWaiting) {
    for (uint32_t kind = 0; kind < 4; ++kind) qv::write_u8(rdram(), 0x8036E68C + kind, 1);
    const std::vector<uint32_t> messages = {0x20007, 0x304D2};
    size_t next = 0;
    CallRecorder calls;
    calls.on("osRecvMesg", 3).effect([&](uint8_t* r, GuestCpuContext* c) {
        qv::write_u32(r, c->u32(qv::reg::a1), messages.at(next++));
    });
    testing::internal::CaptureStderr();
    qv::call_guest(rdram(), ctx(), func_80285110, 1234u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"scheduler_diagnostic\",\"case\":\"unexpected_done_message\",\"value\":\"0x00020007\"}\n");
    const std::string receive = "osRecvMesg(0x803153D8, 0x807EFFF8, 1)";
    EXPECT_TRUE(same_calls(calls.lines(), Lines{receive, receive}));
    EXPECT_EQ(guest_bytes(0x8036E68C, 4), (std::vector<uint8_t>{1, 1, 0, 0}));
}

}  // namespace
