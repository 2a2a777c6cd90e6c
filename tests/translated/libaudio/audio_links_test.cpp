#include <gtest/gtest.h>

#include <vector>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

using AudioLinksTest = test::GuestTest;

TEST_F(AudioLinksTest, LinksInsertAfterAndUnlinkLeavesTheLinksOwnFields) {
    constexpr uint32_t head = 0x80200000, a = 0x80200010, b = 0x80200020;
    call_guest(rdram(), ctx(), alLink, a, head);
    call_guest(rdram(), ctx(), alLink, b, head);  // head, b, a
    EXPECT_EQ(guest_words(head, 2), (std::vector<uint32_t>{b, 0}));
    EXPECT_EQ(guest_words(b, 2), (std::vector<uint32_t>{a, head}));
    EXPECT_EQ(guest_words(a, 2), (std::vector<uint32_t>{0, b}));

    call_guest(rdram(), ctx(), alUnlink, b);
    EXPECT_EQ(guest_words(head, 2), (std::vector<uint32_t>{a, 0}));
    EXPECT_EQ(guest_words(a, 2), (std::vector<uint32_t>{0, head}));
    EXPECT_EQ(guest_words(b, 2), (std::vector<uint32_t>{a, head}));

    call_guest(rdram(), ctx(), alUnlink, a);  // the last element: no next to fix
    EXPECT_EQ(guest_words(head, 2), (std::vector<uint32_t>{0, 0}));
}

}  // namespace
}  // namespace qv
