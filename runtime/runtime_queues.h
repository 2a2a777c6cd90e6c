// The runtime's blocking queues and semaphores.
#pragma once

#include <blockingconcurrentqueue.h>
#include <lightweightsemaphore.h>

#include <cstddef>

namespace guestos {

// Queue semaphores spin 100 times before they sleep.
struct QueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
    static const int MAX_SEMA_SPINS = 100;
};

template <class T>
using BlockingQueue = moodycamel::BlockingConcurrentQueue<T, QueueTraits>;

inline constexpr size_t kQueueCapacity = 192;

// Every other semaphore of the runtime (handover, start-up) spins 10000 times.
inline constexpr int kSemaphoreSpins = 10000;

class Semaphore : public moodycamel::LightweightSemaphore {
public:
    Semaphore() : moodycamel::LightweightSemaphore(0, kSemaphoreSpins) {}
};

}  // namespace guestos
