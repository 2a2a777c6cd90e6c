// Work timed in a fresh process of the benchmark program itself: the parent
// starts `ostrivel_bench --child TASK ARGS...`, the child runs the task once and
// prints how long it took, in wall and CPU time.
#pragma once

#include <string>
#include <vector>

namespace qv::bench {

struct ChildResult {
    double wall_ms = 0;
    double cpu_ms = 0;
    std::string error;  // empty when the child reported a result
};

// Runs the task in a fresh process and returns what it measured.
ChildResult run_child(const std::string& task, const std::vector<std::string>& arguments);

// In the child: runs the task named by the arguments after "--child" and
// prints its figures. Returns the exit code.
int child_main(int argc, char** argv);

}  // namespace qv::bench
