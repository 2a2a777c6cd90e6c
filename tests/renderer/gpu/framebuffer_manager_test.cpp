#include "renderer/gpu/framebuffer_manager.h"

#include <gtest/gtest.h>

namespace Kiln {
namespace {

TEST(FramebufferManagerTest, TheNewestWriterOfARangeIsFound) {
    FramebufferManager manager;
    Framebuffer& older = manager.get(0x100000, 2, 320, 240);  // 0x100000..0x125800
    Framebuffer& newer = manager.get(0x120000, 2, 320, 240);
    older.writeTimestamp = manager.nextWriteTimestamp();
    newer.writeTimestamp = manager.nextWriteTimestamp();
    EXPECT_EQ(manager.findMostRecentInRange(0x100000, 0x100010), &older);
    EXPECT_EQ(manager.findMostRecentInRange(0x121000, 0x121010), &newer);  // both hold it
    EXPECT_EQ(manager.findMostRecentInRange(0x0F0000, 0x100000), nullptr);  // ends where the first starts
    older.writeTimestamp = manager.nextWriteTimestamp();
    EXPECT_EQ(manager.findMostRecentInRange(0x121000, 0x121010), &older);
}

TEST(FramebufferManagerTest, DiscardingWithoutRegionsChangesNothing) {
    FramebufferManager manager;
    manager.discardTMEMRegions(400, 300, 511);
    EXPECT_TRUE(manager.tmemRegions.empty());
}

}  // namespace
}  // namespace Kiln
