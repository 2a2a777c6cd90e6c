// The hand-over of a ring of four records between one producer and one
// consumer thread, shared by the workload and present queues: the producer
// never advances onto the barrier slot, and waits for increasing ids end
// when either side stops running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Kiln {

// Advances the write cursor once the next slot is not the barrier's; a
// stopped ring returns without advancing onto it.
inline void advanceRingWriteCursor(std::mutex& mutex, std::condition_variable& condition, uint32_t& writeCursor,
                                   const uint32_t& barrierCursor, const std::atomic<bool>& running) {
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return ((writeCursor + 1) & 3) != barrierCursor || !running; });
    if (((writeCursor + 1) & 3) == barrierCursor) return;
    writeCursor = (writeCursor + 1) & 3;
    lock.unlock();
    condition.notify_all();
}

// Points the read cursor back at `slot`, so that its record is taken again.
inline void rewindRingReadCursor(std::mutex& mutex, std::condition_variable& condition, uint32_t& readCursor,
                                 uint32_t slot) {
    {
        std::lock_guard lock(mutex);
        readCursor = slot;
    }
    condition.notify_all();
}

// Until `doneId` reaches `id` or either flag is cleared.
inline void waitForRingId(std::mutex& mutex, std::condition_variable& condition, const uint64_t& doneId, uint64_t id,
                          const std::atomic<bool>& running, const std::atomic<bool>& callerRunning) {
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return doneId >= id || !running || !callerRunning; });
}

}  // namespace Kiln
