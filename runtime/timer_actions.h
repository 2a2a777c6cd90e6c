// What the Timer Thread is told to do.
#pragma once

#include <cstdint>
#include <variant>

namespace guestos {

struct AddTimerAction {
    uint32_t timer = 0;     // guest address of the OSTimer
    uint64_t next = 0;      // guest count at which it fires
    uint64_t interval = 0;  // ticks; 0 = one-shot
    uint32_t queue = 0;
    uint32_t message = 0;
};

struct RemoveTimerAction {
    uint32_t timer = 0;
};

using TimerAction = std::variant<AddTimerAction, RemoveTimerAction>;

}  // namespace guestos
