#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class SequencePlayerStateTest : public test::GuestTest {};

TEST_F(SequencePlayerStateTest, StateWordOfThePlayer) {
    write_u32(rdram(), 0x80200000 + 0x2C, 1);
    call_guest(rdram(), ctx(), alCSPGetState, 0x80200000u);
    EXPECT_EQ(result_u32(ctx()), 1u);
}

}  // namespace
}  // namespace qv
