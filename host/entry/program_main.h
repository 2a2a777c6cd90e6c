// The program's entry: start-up, the main loop and shutdown.
#pragma once

namespace qv {

int program_main(int argc, char** argv);

}  // namespace qv
