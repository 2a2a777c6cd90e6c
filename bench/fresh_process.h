// Timing work in a fresh process: nothing of it is in this process's heap, page
// tables or caches, as on a user's start of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::bench {

struct FreshProcessRun {
    double wall_ms = 0;  // from the spawn to the awaited line
    double cpu_ms = 0;   // user + system time of the child until it was ended
    std::string error;   // why the awaited line never came; empty when it came
    std::string line;    // the awaited line
};

// Starts the program with the arguments (and this process's environment),
// reads its stderr (or stdout) until a line containing `marker`, then ends
// the child at once and collects its CPU time.
FreshProcessRun run_until_line(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& marker, bool from_stdout = false);

// The path of the running executable.
std::string own_executable();

// User + system CPU time of this process so far, in nanoseconds.
int64_t process_cpu_ns();

// Steady-clock time in nanoseconds.
int64_t steady_ns();

}  // namespace qv::bench
