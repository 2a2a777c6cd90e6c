#include <gtest/gtest.h>

#include <vector>

#include "tests/support/guest_fixture.h"
#include "translated/objects/object_globals.h"

namespace {

using MeshDrawResetTest = qv::test::GuestTest;

// The mesh-draw module's state that must not outlive a level.
TEST_F(MeshDrawResetTest, ClearsTheListTheEntryAndTheCountOnly) {
    for (uint32_t a = 0x8036C790; a < 0x8036C7D0; a += 4) qv::write_u32(rdram(), a, 0xA5A5A5A5);
    qv::call_guest(rdram(), ctx(), func_80275430);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(qv::read_u32(rdram(), gPointedOutQuads.at(i)), 0u) << i;
    EXPECT_EQ(gMarkedTargetQuad.get(rdram()), 0u);
    EXPECT_EQ(gMarkerArrowsOnScreen.get(rdram()), 0);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8036C790), 0xA5A5A5A5u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8036C798), 0xA5A5A5A5u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8036C79C), 0xA5A5A5A5u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8036C7C8), 0xA5A5A5A5u);
    EXPECT_EQ(guest_bytes(0x8036C7CD, 3), (std::vector<uint8_t>{0xA5, 0xA5, 0xA5}));
}

}  // namespace
