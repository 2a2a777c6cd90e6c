// The compile queue of specialised raster shaders, without a device, and the
// spread of the uber pipelines over their threads.

#include "renderer/gpu/raster_shader_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kiln::RasterShaderCache;
using Kiln::ShaderDescription;

TEST(RasterShaderCacheQueue, QueuesEachHashOnceUntilCleared) {
    RasterShaderCache cache(0, 1);  // no compile threads: the queue only fills
    const ShaderDescription a{1, 2, 3, 4, 8};
    const ShaderDescription b{1, 2, 3, 4, 0};
    cache.submit(a);
    cache.submit(a);
    cache.submit(b);
    EXPECT_EQ(cache.pendingShaderCount(), 2u);
    cache.clear();
    cache.submit(a);
    EXPECT_EQ(cache.pendingShaderCount(), 3u);
    cache.submit(b);
    EXPECT_EQ(cache.pendingShaderCount(), 4u);
    cache.discardPendingAndWait();
    EXPECT_EQ(cache.pendingShaderCount(), 0u);
    EXPECT_EQ(cache.specializedShaderCount(), 0u);
    EXPECT_EQ(cache.getSpecialized(a), nullptr);
}

TEST(RasterShaderCacheQueue, AFailedBuildIsMarkedAndNotRetried) {
    // Without setup every build fails; the compile threads go on.
    RasterShaderCache cache(2, 1);
    const ShaderDescription a{5, 6, 7, 8, 0};
    const ShaderDescription b{5, 6, 7, 8, 1};
    cache.submit(a);
    cache.submit(b);
    cache.waitUntilIdle();
    EXPECT_TRUE(cache.failed(a));
    EXPECT_TRUE(cache.failed(b));
    EXPECT_EQ(cache.getSpecialized(a), nullptr);
    cache.submit(a);
    EXPECT_EQ(cache.pendingShaderCount(), 0u);
    // clear forgets the failure, and the description is tried again.
    cache.clear();
    EXPECT_FALSE(cache.failed(a));
    cache.submit(a);
    cache.waitUntilIdle();
    EXPECT_TRUE(cache.failed(a));
    cache.discardPendingAndWait();
}

TEST(RasterShaderUberThreads, PipelinesSpreadOverAtMostEightThreadsWithPipelineZeroFirst) {
    using Lists = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(1), (Lists{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(0), (Lists{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(3), (Lists{{0, 3, 6}, {1, 4, 7}, {2, 5}}));
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(14), (Lists{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}));
}

}  // namespace
