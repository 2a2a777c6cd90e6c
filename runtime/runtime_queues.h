// The runtime's blocking queues.
#pragma once

#include <blockingconcurrentqueue.h>

#include <cstddef>

namespace guestos {

// Queue semaphores spin 100 times before they sleep.
struct QueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
    static const int MAX_SEMA_SPINS = 100;
};

template <class T>
using BlockingQueue = moodycamel::BlockingConcurrentQueue<T, QueueTraits>;

inline constexpr size_t kQueueCapacity = 192;

}  // namespace guestos
