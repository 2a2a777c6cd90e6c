#include "program_main.h"

#include "events/fatal_event.h"

namespace qv {

int program_main(int, char**) {
    // Start-up is built step by step; until its first steps exist the program
    // says so rather than pretending to run.
    not_built("program_main");
}

}  // namespace qv
