#include "host/rsp/rsp_task_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/events/event_counters.h"
#include "host/rsp/rsp_dmem.h"
#include "host/rsp/rsp_reciprocal_tables.h"
#include "host/rsp/sp_task_status.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

constexpr uint32_t kTask = 0x80300000;
constexpr uint32_t kUcode = 0x80123450;
constexpr uint32_t kUcodeData = 0x80200000;

// What the fake microcode saw.
uint32_t seen_ucode = 0;
std::vector<uint8_t> seen_dmem;
uint32_t fake_exit = kRspExitFinished;

uint32_t fake_microcode(uint8_t*, uint32_t ucode) {
    seen_ucode = ucode;
    seen_dmem.assign(rsp_dmem, rsp_dmem + kRspDmemSize);
    return fake_exit;
}
RspMicrocode fake_lookup(const uint8_t* task) {
    return rsp_task_word(task, 0) == kRspTaskTypeAudio ? fake_microcode : nullptr;
}

class RspTaskRunnerTest : public test::GuestTest {
protected:
    void SetUp() override {
        set_rsp_microcode_lookup(fake_lookup);
        audio_task_count = 0;
        set_sp_status_word(0);
        seen_ucode = 0;
        seen_dmem.clear();
        fake_exit = kRspExitFinished;
    }
    // A task record of `type` whose data segment pointer is `data`.
    void seed_task(uint32_t type, uint32_t data) {
        seed_words(kTask, {type, 0, 0, 0, kUcode, 0, data, 0, 0, 0, 0, 0, 0x80250000, 0x140, 0, 0});
    }
    const uint8_t* task() { return rdram() + (kTask - kGuestBase); }
    bool run() { return rsp_callbacks_run_task(rdram(), task()); }
};

TEST_F(RspTaskRunnerTest, LoadsDmemRunsTheMicrocodeAndCompletesTheTask) {
    std::vector<uint8_t> data(0x1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 5);
    seed_bytes(kUcodeData, data);
    for (uint32_t a = 0; a < kRspDmemSize; ++a) rsp::dmem_byte(a) = 0xEE;  // left by an earlier task
    seed_task(kRspTaskTypeAudio, (kUcodeData & 0x1FFFFFFF) | 5);           // rounded down to 8 bytes

    testing::internal::CaptureStderr();
    EXPECT_TRUE(run());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio rsp ucode=80123450 type=2\n");

    EXPECT_EQ(seen_ucode, kUcode);
    ASSERT_EQ(seen_dmem.size(), kRspDmemSize);
    std::memcpy(rsp_dmem, seen_dmem.data(), kRspDmemSize);
    for (uint32_t a = 0; a < 0xF80; ++a) ASSERT_EQ(rsp::dmem_byte(a), data[a]) << "DMEM " << a;
    for (uint32_t a = 0xF80; a < 0xFC0; ++a) ASSERT_EQ(rsp::dmem_byte(a), 0xEE) << "DMEM " << a;
    EXPECT_EQ(rsp::lw(0xFC0, 0), kRspTaskTypeAudio);
    EXPECT_EQ(rsp::lw(0xFD0, 0), kUcode);
    EXPECT_EQ(rsp::lw(0xFF0, 0), 0x80250000u);  // the command list and its length, for the microcode
    EXPECT_EQ(rsp::lw(0xFF4, 0), 0x140u);
    EXPECT_EQ(sp_status_word(), kSpStatusTaskDone);
    EXPECT_EQ(audio_task_count.load(), 1u);
}

TEST_F(RspTaskRunnerTest, OnlyTheFirstThreeTasksAreTraced) {
    seed_task(kRspTaskTypeAudio, kUcodeData);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(run());
    const std::string line = "audio rsp ucode=80123450 type=2\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line + line);
    EXPECT_EQ(audio_task_count.load(), 5u);
}

TEST_F(RspTaskRunnerTest, FailuresReportAndStillCompleteTheTask) {
    struct Case {
        uint32_t type;
        uint32_t exit;
        const char* message;
    };
    const Case cases[] = {
        {1, 1, "No registered RSP ucode for 1 (returned `nullptr`)\n"},
        {7, 1, "No registered RSP ucode for 7 (returned `nullptr`)\n"},
        {2, 3, "RSP ucode 2 exited unexpectedly. exit_reason: 3\n"},
        {2, 0, "RSP ucode 2 exited unexpectedly. exit_reason: 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        audio_task_count = 10;  // past the traced tasks
        set_sp_status_word(0);
        fake_exit = c.exit;
        seed_task(c.type, kUcodeData);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(run());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(sp_status_word(), kSpStatusTaskDone);
    }
}

TEST_F(RspTaskRunnerTest, ReciprocalTableEdges) {
    rsp_callbacks_init();
    EXPECT_EQ(rsp_reciprocal_table[0], 0xFFFF);
    EXPECT_EQ(rsp_reciprocal_table[1], 0xFF00);
    EXPECT_EQ(rsp_reciprocal_table[2], 0xFE01);
    EXPECT_EQ(rsp_reciprocal_table[256], 0x5555);
    EXPECT_EQ(rsp_reciprocal_table[511], 0x0040);
    // The square-root table from its counting definition, at the edges and the parity switch.
    for (uint32_t i : {0u, 1u, 2u, 3u, 255u, 256u, 510u, 511u}) {
        const uint64_t a = (512 + i) >> (i & 1);
        uint64_t b = uint64_t{1} << 17;
        while (a * (b + 1) * (b + 1) < (uint64_t{1} << 44)) ++b;
        EXPECT_EQ(rsp_reciprocal_sqrt_table[i], static_cast<uint16_t>(b >> 1)) << i;
    }
    EXPECT_EQ(rsp_reciprocal_sqrt_table[0], 0x6A09);
    EXPECT_EQ(rsp_reciprocal_sqrt_table[1], 0xFFFF);
    EXPECT_EQ(rsp_reciprocal_sqrt_table[511], 0x6A64);
}

TEST_F(RspTaskRunnerTest, TheAudioTaskReachesTheAudioMicrocode) {
    rsp_callbacks_init();
    seed_task(kRspTaskTypeAudio, kUcodeData);
    EXPECT_NE(lookup_rsp_microcode(task()), nullptr);
    seed_task(1, kUcodeData);
    EXPECT_EQ(lookup_rsp_microcode(task()), nullptr);
}

using RspTaskRunnerDeathTest = RspTaskRunnerTest;

TEST_F(RspTaskRunnerDeathTest, ADataSegmentPastGuestMemoryIsFatal) {
    // A data segment that would run past the guest memory block.
    EXPECT_EXIT(
        {
            seed_task(kRspTaskTypeAudio, 0x8FF800);
            audio_task_count = 10;
            run();
        },
        testing::ExitedWithCode(71),
        test::exact_line(
            R"({"event":"fatal","symbol":"guest_bounds","address":"0x808FF800","vi":0,"gfx":0,"audio":11})"));
}

}  // namespace
}  // namespace qv
