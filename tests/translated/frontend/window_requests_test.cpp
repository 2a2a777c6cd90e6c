#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

class WindowRequestsTest : public qv::test::GuestTest {
protected:
    WindowRequestsTest() {
        // The debug print takes as many words as its format needs.
        calls.on("func_8029A7E4", 4).arguments([](const uint8_t*, const GuestCpuContext* ctx) {
            const uint32_t format = ctx->u32(qv::reg::a0);
            if (format == 0x8030BC2C) return 1;
            return format == 0x8030BB94 || format == 0x8030BC7C ? 3 : 4;
        });
        gWindowNextId.set(rdram(), -1);
    }
    void request(uint32_t word) { qv::call_guest(rdram(), ctx(), func_8026AF6C, word); }

    CallRecorder calls;
};

// The debug prints of each rule, as the routine makes them.
Lines kReplacing(uint32_t request, uint32_t pending) {
    return {"func_8029A7E4(0x8030BB50, 0x8030BB7C, 0x8030BB8C, 0x520)",
            qv::test::call_line("func_8029A7E4", {0x8030BB94, request, pending}),
            "func_8029A7E4(0x8030BC38, 0x8030BC64, 0x8030BC74, 0x533)",
            qv::test::call_line("func_8029A7E4", {0x8030BC7C, request, pending})};
}
Lines kRefused(uint32_t request, uint32_t pending) {
    return {"func_8029A7E4(0x8030BB50, 0x8030BB7C, 0x8030BB8C, 0x520)",
            qv::test::call_line("func_8029A7E4", {0x8030BB94, request, pending}),
            "func_8029A7E4(0x8030BBF0, 0x8030BC1C, 0x8030BC24, 0x52C)", "func_8029A7E4(0x8030BC2C)"};
}
const Lines kCloseWarning = {"func_8029A7E4(0x8030BBA4, 0x8030BBD0, 0x8030BBE8, 0x525)"};

TEST_F(WindowRequestsTest, SequencesOfRequestsLeaveThePendingAndQueuedWindows) {
    struct Case {
        const char* what;
        int16_t queued;
        std::vector<uint32_t> requests;
        uint16_t pending;
        int16_t next;
        Lines prints;
    };
    const std::vector<Case> cases = {
        {"one open request", 7, {0x8003}, 0x8003, 7, {}},
        {"two in a frame: the second wins", 7, {0x8003, 0x8004}, 0x8004, 7, kReplacing(0x8004, 0x8003)},
        {"only the low 16 bits", -1, {0x12348005}, 0x8005, -1, {}},
        {"a protected request clears the queue", 7, {0x801E}, 0x801E, -1, {}},
        {"a pending protected one refuses the next", 7, {0x8005, 0x8003}, 0x8005, -1, kRefused(0x8003, 0x8005)},
        {"0x800E clears the queue even when refused", 7, {0x8023, 0x800E}, 0x8023, -1, kRefused(0x800E, 0x8023)},
        {"0xC00A is stored with its warning", 7, {0xC00A}, 0xC00A, 7, kCloseWarning},
        {"a close request alone has no warning", 7, {0x4000}, 0x4000, 7, {}},
        {"a close request replaces an open one", -1, {0x8003, 0x4000}, 0x4000, -1, kReplacing(0x4000, 0x8003)},
        {"0xA00E after an open request", 7, {0x8003, 0xA00E}, 0xA00E, -1, kReplacing(0xA00E, 0x8003)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gWindowPendingId.set(rdram(), 0);
        gWindowNextId.set(rdram(), c.queued);
        calls.clear();
        for (uint32_t word : c.requests) request(word);
        EXPECT_EQ(gWindowPendingId.get(rdram()), c.pending);
        EXPECT_EQ(gWindowNextId.get(rdram()), c.next);
        EXPECT_TRUE(same_calls(calls.lines(), c.prints));
    }
}

TEST_F(WindowRequestsTest, ARequestLeavesV0AndThePendingWordIsPolled) {
    ctx()->set_u32(qv::reg::v0, 0x1234);
    request(0x8011);
    EXPECT_EQ(ctx()->u32(qv::reg::v0), 0x1234u);
    qv::call_guest(rdram(), ctx(), func_8026B10C);
    EXPECT_EQ(qv::result_u32(ctx()), 0x8011u);
    gWindowPendingId.set(rdram(), 0);  // taken by the window routine
    qv::call_guest(rdram(), ctx(), func_8026B10C);
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
    EXPECT_TRUE(same_calls(calls.lines(), {}));
}

}  // namespace
