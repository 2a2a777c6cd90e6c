#include "runtime/semaphore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace guestos {
namespace {

// The scheduler state letter of one of this process's threads ('R' running, 'S' asleep).
char thread_state(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t end_of_name = text.rfind(')');
    return end_of_name == std::string::npos || end_of_name + 2 >= text.size() ? '?' : text[end_of_name + 2];
}

TEST(Semaphore, SignalsAreCountedAndAWaiterSleepsUntilSignalled) {
    Semaphore semaphore;
    semaphore.signal();
    semaphore.signal();
    semaphore.wait();  // both counts are there: neither wait blocks
    semaphore.wait();

    std::atomic<pid_t> waiter_tid{0};
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        waiter_tid = gettid();
        semaphore.wait();
        woken = true;
    });
    // The waiter spins only briefly: it is soon asleep in the system, not
    // running. (The limit only keeps a broken semaphore from hanging the test.)
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool asleep = false;
    while (!asleep && std::chrono::steady_clock::now() < limit) {
        asleep = waiter_tid != 0 && thread_state(waiter_tid) == 'S';
        if (!asleep) std::this_thread::yield();
    }
    EXPECT_TRUE(asleep);
    EXPECT_FALSE(woken);
    semaphore.signal();
    waiter.join();
    EXPECT_TRUE(woken);
}

}  // namespace
}  // namespace guestos
