// The runtime's record of one guest thread's host thread.
#pragma once

#include <thread>

#include "runtime/semaphore.h"

namespace guestos {

struct GuestThreadContext {
    std::thread host;
    Semaphore running;      // waited on whenever the thread is not the running guest thread
    Semaphore initialised;  // signalled once the new host thread has named itself
};

}  // namespace guestos
