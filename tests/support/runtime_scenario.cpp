#include "tests/support/runtime_scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/system/game_thread.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"

namespace guestos::test {
namespace {

// A death-test child forwards no events to listeners, so its failures are
// written to stderr, which the parent shows, before it exits.
void print_failures_of_current_test() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed()) {
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
        }
    }
}

}  // namespace

void in_own_process(const std::function<void()>& body) {
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(30));
                std::fputs("scenario timed out\n", stderr);
                _exit(3);
            }).detach();
            body();
            std::fflush(stdout);
            if (::testing::Test::HasFailure()) print_failures_of_current_test();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

std::vector<QueuedMessage> take_external_messages() {
    std::vector<QueuedMessage> messages;
    QueuedMessage message;
    while (runtime().external_messages.try_dequeue(message)) messages.push_back(message);
    return messages;
}

GuestScenario::GuestScenario()
    : ram_(qv::allocate_guest_ram()),
      bodies_(64),
      entry_("guest_empty_function", [this](uint8_t*, GuestCpuContext* ctx) { bodies_.at(ctx->u32(qv::reg::a0))(); }) {
    runtime().threads.run_thread_entry = qv::thread_callbacks().run_thread_entry;
}

void GuestScenario::park() {
    Semaphore never;
    for (;;) never.wait();
}

uint32_t GuestScenario::make_queue(int n, uint32_t capacity) {
    uint32_t queue = 0x80200000 + 0x100 * static_cast<uint32_t>(n);
    uint32_t slots = queue + 0x40;
    for (uint32_t offset = 0; offset < 0x40; offset += 4) qv::write_u32(rdram(), queue + offset, 0);
    qv::write_u32(rdram(), queue + os_mesg_queue::kMsgCount, capacity);
    qv::write_u32(rdram(), queue + os_mesg_queue::kMsg, slots);
    return queue;
}

void GuestScenario::create(int n, int32_t priority, std::function<void()> body) {
    create_at(thread(n), n, priority, std::move(body));
}

void GuestScenario::create_at(uint32_t record, int n, int32_t priority, std::function<void()> body) {
    bodies_.at(static_cast<size_t>(n)) = std::move(body);
    uint32_t stack = 0x80400000 + 0x10000 * static_cast<uint32_t>(n);
    create_thread(rdram(), record, static_cast<uint32_t>(n), kEntry, static_cast<uint32_t>(n), stack, priority);
}

void GuestScenario::log(const std::string& entry) {
    std::lock_guard lock(log_mutex_);
    log_.push_back(entry);
}

std::vector<std::string> GuestScenario::events() {
    std::lock_guard lock(log_mutex_);
    return log_;
}

}  // namespace guestos::test
