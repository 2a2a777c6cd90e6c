#include "runtime/host_thread.h"

#include <pthread.h>

#include <stdexcept>

namespace guestos {
namespace {

constexpr size_t kMaxNameBytes = 15;
thread_local int priority_class = -1;

}  // namespace

void describe_host_thread(std::string_view description) {
    std::string name(description.substr(0, kMaxNameBytes));
    pthread_setname_np(pthread_self(), name.c_str());
}

std::string host_thread_description() {
    char name[kMaxNameBytes + 1] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

void request_priority_class(int requested) {
    if (requested < 0 || requested > 4) throw std::runtime_error("Invalid thread priority!");
    priority_class = requested;
}

int requested_priority_class() { return priority_class; }

}  // namespace guestos
