#include "host/input/input_binding.h"

#include <stdexcept>

namespace qv {

void validate_binding(const InputBinding& binding) {
    bool code_ok = false;
    switch (binding.kind) {
        case kInputKey:
            code_ok = binding.code >= 1 && binding.code < kScancodeLimit;
            break;
        case kInputButton:
            code_ok = binding.code >= 0 && binding.code < kButtonCount;
            break;
        case kInputAxis:
            code_ok = binding.code >= 0 && binding.code < kAxisCount;
            break;
        default:
            break;
    }
    bool direction_ok = binding.direction == 1 || (binding.kind == kInputAxis && binding.direction == -1);
    if (!code_ok || !direction_ok) throw std::invalid_argument("Invalid input binding");
}

}  // namespace qv
