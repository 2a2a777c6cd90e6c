#include "host/entry/program_state.h"

namespace qv {

ProgramState& program_state() {
    static ProgramState state;
    return state;
}

}  // namespace qv
