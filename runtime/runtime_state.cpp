#include "runtime/runtime_state.h"

namespace guestos {

Runtime::Runtime() : start(Clock::now()) {}

Runtime& runtime() {
    // Never destroyed: detached runtime threads may still run at exit.
    static Runtime* const state = new Runtime;
    return *state;
}

namespace {
// Takes the start instant during static initialisation, before `main`.
[[maybe_unused]] const Runtime& created_before_main = runtime();
}  // namespace

}  // namespace guestos
