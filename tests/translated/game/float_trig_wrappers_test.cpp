#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;

class FloatTrigWrappersTest : public qv::test::GuestTest {};

// Each wrapper hands f12 to the library routine and returns its f0.
TEST_F(FloatTrigWrappersTest, TheWrappersPassTheArgumentAndTheResultThrough) {
    CallRecorder calls;
    calls.on("sinf", 0, true).effect([](uint8_t*, GuestCpuContext* c) { c->set_f32(0, c->f32(12) + 0.25f); });
    calls.on("cosf", 0, true).effect([](uint8_t*, GuestCpuContext* c) { c->set_f32(0, c->f32(12) - 0.5f); });
    ctx()->set_f32(12, 1.5f);
    func_802574F0(rdram(), ctx());
    EXPECT_EQ(ctx()->f32(0), 1.75f);
    ctx()->set_f32(12, -2.0f);
    func_80257514(rdram(), ctx());
    EXPECT_EQ(ctx()->f32(0), -2.5f);
    EXPECT_TRUE(same_calls(calls.lines(), {"sinf(f12=1.5)", "cosf(f12=-2.0)"}));
    EXPECT_EQ(ctx()->u32(qv::reg::sp), kStackTop);
}

}  // namespace
