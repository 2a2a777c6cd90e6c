#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "renderer/base/sample_timer.h"
#include "renderer/base/thread_utilities.h"
#include "renderer/base/utf8_conversion.h"
#include "renderer/rhi/command_worker.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

TEST(PreciseSleep, PastDeadlineReturnsAtOnce) {
    const int64_t before = Kiln::steadyNowNanoseconds();
    const int64_t returned = Kiln::preciseSleepUntil(before - 1'000'000);
    const int64_t after = Kiln::steadyNowNanoseconds();
    EXPECT_GE(returned, before);
    EXPECT_LT(after - before, 500'000);
}

TEST(PreciseSleep, FiveMillisecondsNeverEndEarly) {
    // A fresh thread, so the sleep statistics start from their defaults. How
    // late it wakes and how long it spins depend on the machine's load: those
    // are measured in bench/precise_sleep_bench.cpp, not asserted here.
    std::thread([] {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const int64_t deadline = Kiln::steadyNowNanoseconds() + 5'000'000;
            EXPECT_GE(Kiln::preciseSleepUntil(deadline), deadline) << "attempt " << attempt;
        }
    }).join();
}

TEST(PreciseSleep, ShortWaitOnAFreshThreadOnlySpins) {
    std::thread([] {
        const int64_t deadline = Kiln::steadyNowNanoseconds() + 50'000;
        EXPECT_GE(Kiln::preciseSleepUntil(deadline), deadline);
    }).join();
}

TEST(SampleTimer, RingOfSamplesAndAverages) {
    Kiln::SampleTimer timer(4);
    EXPECT_EQ(timer.size(), 4u);
    EXPECT_EQ(timer.getAverage(), 0.0);
    for (double sample : {1.0, 2.0, 3.0, 4.0, 10.0}) {
        timer.addSample(sample);
    }
    // The fifth sample overwrote the first.
    EXPECT_EQ(timer.getIndex(), 1u);
    EXPECT_DOUBLE_EQ(timer.getAverage(), (10.0 + 2.0 + 3.0 + 4.0) / 4.0);

    Kiln::SampleTimer fresh(120);
    fresh.logAndRestart();  // never started: logs a sample near 0
    EXPECT_LT(fresh.getSamples()[0], 5.0);
    EXPECT_EQ(fresh.getIndex(), 1u);

    Kiln::SampleTimer measured(2);
    measured.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    measured.end();
    EXPECT_GE(measured.getTotal(), 3.0);
    measured.log();
    EXPECT_GE(measured.getSamples()[0], 3.0);
    measured.clear();
    EXPECT_EQ(measured.getTotal(), 0.0);

    Kiln::ElapsedTimer elapsed;
    elapsed.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(elapsed.elapsedMicroseconds(), 2000);
}

TEST(Utf8Conversion, ConvertsAndRejectsInvalidSequences) {
    EXPECT_EQ(win32::Utf8ToUtf16(""), u"");
    EXPECT_EQ(win32::Utf8ToUtf16("kiln.json"), u"kiln.json");
    EXPECT_EQ(win32::Utf8ToUtf16("Gr\xC3\xBC\xC3\x9F"
                                 "e \xE2\x82\xAC"),
              u"Gr\u00FC\u00DFe \u20AC");
    EXPECT_EQ(win32::Utf8ToUtf16("\xF0\x9F\x8E\xAE"), u"\U0001F3AE");  // a surrogate pair
    for (const char* invalid :
         {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF", "\xE2\x82"}) {
        try {
            win32::Utf8ToUtf16(invalid);
            ADD_FAILURE() << "accepted an invalid sequence";
        } catch (const win32::Utf8ConversionException& error) {
            EXPECT_STREQ(error.what(), "Invalid UTF-8 sequence found in input string.");
            EXPECT_EQ(error.errorCode(), win32::kNoUnicodeTranslation);
        }
    }
}

TEST(ThreadUtilities, NamesAndPrioritisesTheCallingThread) {
    std::thread([] {
        Kiln::applyThreadName("Kiln Workload");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        EXPECT_STREQ(name, "Kiln Workload");
        Kiln::applyThreadName("Kiln Very Long Thread Name");  // cut to what the platform keeps
        pthread_getname_np(pthread_self(), name, sizeof(name));
        EXPECT_STREQ(name, "Kiln Very Long ");
        // Lowering needs no privilege.
        Kiln::applyThreadPriority(Kiln::ThreadPriority::BelowNormal);
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())),
                  Kiln::threadNiceValue(Kiln::ThreadPriority::BelowNormal));
    }).join();
    EXPECT_EQ(Kiln::threadNiceValue(Kiln::ThreadPriority::Normal), 0);
    EXPECT_GT(Kiln::threadNiceValue(Kiln::ThreadPriority::Idle), Kiln::threadNiceValue(Kiln::ThreadPriority::Lowest));
    EXPECT_LT(Kiln::threadNiceValue(Kiln::ThreadPriority::Highest),
              Kiln::threadNiceValue(Kiln::ThreadPriority::AboveNormal));
}

TEST_F(VulkanDeviceTest, CommandWorkersRunTheirRecordingToCompletion) {
    for (auto type : {rhi::RenderCommandListType::DIRECT, rhi::RenderCommandListType::COPY}) {
        Kiln::CommandWorker worker(device.get(), "Texture Copy", type);
        ASSERT_TRUE(worker.commandQueue && worker.commandList && worker.commandFence);
        EXPECT_EQ(worker.name, "Texture Copy");
        const std::vector<uint8_t> pattern = makePattern(64 * 1024, static_cast<uint32_t>(type));
        auto upload = uploadBuffer(pattern);
        auto readback = device->createBuffer({pattern.size(), rhi::RenderHeapType::READBACK, 0});
        ASSERT_TRUE(upload && readback);
        {
            Kiln::CommandWorkerExecution execution(&worker);
            execution->copyBuffer(readback.get(), upload.get());
        }
        EXPECT_EQ(readBuffer(readback.get(), pattern.size()), pattern);
        // execute and wait on their own, with an empty list.
        worker.commandList->begin();
        worker.commandList->end();
        worker.execute();
        worker.wait();
    }
}
