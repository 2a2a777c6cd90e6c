// The compile queue of specialised raster shaders, without a device, and the
// spread of the uber pipelines over their threads.

#include "renderer/gpu/raster_shader_cache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

// With draws that wait for their build, a draw's lookup returns once its
// description is built or no longer queued: never submitted (at once), its
// build failed (the uber shader then), or discarded from the queue.
TEST(RasterShaderCacheQueue, ADrawWaitsForItsQueuedDescriptionUntilItsBuildEndsOrItIsDiscarded) {
    using Kiln::SpecializedDraws;
    const ShaderDescription a{9, 10, 11, 12, 0};
    const ShaderDescription b{9, 10, 11, 12, 1};
    {
        // Without setup every build fails.
        RasterShaderCache cache(1, 1, SpecializedDraws::waitForBuild);
        EXPECT_EQ(cache.shaderForDraw(a), nullptr);  // never submitted
        cache.submit(a);
        EXPECT_EQ(cache.shaderForDraw(a), nullptr);
        EXPECT_TRUE(cache.failed(a)) << "the lookup returned before the build ended";
    }
    {
        // No compile thread: the description stays queued until it is discarded.
        RasterShaderCache cache(0, 1, SpecializedDraws::waitForBuild);
        cache.submit(b);
        std::atomic<bool> returned{false};
        std::thread draw([&] {
            EXPECT_EQ(cache.shaderForDraw(b), nullptr);
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(returned) << "the lookup did not wait for the queued description";
        cache.discardPendingAndWait();
        draw.join();
        EXPECT_TRUE(returned);
        EXPECT_FALSE(cache.failed(b));
    }
    {
        // Draws that take the uber shader until the build never wait.
        RasterShaderCache cache(0, 1);
        cache.submit(a);
        EXPECT_EQ(cache.shaderForDraw(a), nullptr);
        EXPECT_EQ(cache.pendingShaderCount(), 1u);
        cache.discardPendingAndWait();
    }
}

// The compile threads run at idle priority beside a GPU's frames, and at the
// normal priority where draws wait for them.
TEST(RasterShaderCacheQueue, CompileThreadsRunAtIdlePriorityUnlessDrawsWaitForThem) {
    // The "Kiln Shader" threads of the process (another test's may be alive
    // too) by thread id, with their nice values.
    const auto compileThreads = [] {
        std::map<std::string, int> threads;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name != "Kiln Shader") continue;
            std::ifstream stat(entry.path() / "stat");
            const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // After the name: the state (the 3rd field) up to nice (the 19th).
            std::istringstream fields(text.substr(text.rfind(')') + 2));
            std::string field;
            for (int i = 3; i <= 19 && fields >> field; ++i) {
            }
            threads[entry.path().filename().string()] = std::stoi(field);
        }
        return threads;
    };
    // The nice values of the threads a new cache started.
    const auto niceOfNewThreads = [&](Kiln::SpecializedDraws draws) {
        const std::map<std::string, int> before = compileThreads();
        RasterShaderCache cache(2, 1, draws);
        cache.waitUntilIdle();  // both threads named, their priority set, waiting for work
        std::vector<int> values;
        for (const auto& [thread, nice] : compileThreads()) {
            if (before.count(thread) == 0) values.push_back(nice);
        }
        return values;
    };
    EXPECT_EQ(niceOfNewThreads(Kiln::SpecializedDraws::uberUntilBuilt), (std::vector<int>{19, 19}));
    // Normal priority: nice 0, or this thread's own where it may not be raised.
    const int normal = std::max(getpriority(PRIO_PROCESS, 0), 0);
    ASSERT_LT(normal, 19);
    const std::vector<int> waited = niceOfNewThreads(Kiln::SpecializedDraws::waitForBuild);
    ASSERT_EQ(waited.size(), 2u);
    for (const int nice : waited) EXPECT_LE(nice, normal);
}

TEST(RasterShaderUberThreads, PipelinesSpreadOverAtMostEightThreadsWithPipelineZeroFirst) {
    using Lists = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(1), (Lists{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(0), (Lists{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(3), (Lists{{0, 3, 6}, {1, 4, 7}, {2, 5}}));
    EXPECT_EQ(Kiln::RasterShaderUber::jobLists(14), (Lists{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}));
}

}  // namespace
