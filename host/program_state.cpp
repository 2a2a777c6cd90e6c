#include "program_state.h"

namespace qv {

std::atomic<int32_t> output_volume{100};
std::atomic<bool> output_mute{false};

ProgramState& program_state() {
    static ProgramState state;
    return state;
}

}  // namespace qv
