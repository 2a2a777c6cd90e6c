#include "translated/frontend/frontend_heap.h"

#include <gtest/gtest.h>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

class FrontEndHeapTest : public qv::test::GuestTest {};

TEST_F(FrontEndHeapTest, TakesBytesAtTheTopUpToTheSegmentLimit) {
    gHeapTop.set(rdram(), 0x801E0000);
    EXPECT_EQ(frontend_heap::take(rdram(), 0x6000, "level pictures", frontend_heap::kFrontEndSegment), 0x801E0000u);
    EXPECT_EQ(frontend_heap::take(rdram(), 0x1000, "level pictures", frontend_heap::kFrontEndSegment), 0x801E6000u);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x801E7000u);  // exactly at the segment is still below it
    EXPECT_EQ(frontend_heap::take(rdram(), 0x10000, "globe block", kCodeSegment), 0x801E7000u);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x801F7000u);
}

TEST_F(FrontEndHeapTest, ATopPastTheSegmentEndsTheProgramNamingTheAllocation) {
    gHeapTop.set(rdram(), 0x801E6000);
    EXPECT_EXIT(frontend_heap::take(rdram(), 0x1004, "globe block", frontend_heap::kFrontEndSegment),
                testing::ExitedWithCode(71),
                qv::test::exact_line("{\"event\":\"heap_allocation\",\"allocation\":\"globe block\","
                                     "\"heap_top\":\"0x801E6000\",\"bytes\":4100,\"limit\":\"0x801E7000\"}"));
    EXPECT_EXIT(frontend_heap::take(rdram(), 0x1004, "globe block", frontend_heap::kFrontEndSegment),
                testing::ExitedWithCode(71), qv::test::fatal_line("heap_bounds", 0x801E7004));
    gHeapTop.set(rdram(), 0x80244000);
    EXPECT_EXIT(frontend_heap::take(rdram(), 0x800, "award pack", kCodeSegment), testing::ExitedWithCode(71),
                qv::test::fatal_line("heap_bounds", 0x80244800));
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80244000u);  // the parent's heap is untouched
}

}  // namespace
