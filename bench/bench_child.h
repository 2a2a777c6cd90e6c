// Work timed in a fresh process of the benchmark program itself: the parent
// starts `ostrivel_bench --child TASK ARGS...`, the child runs the task once and
// prints how long it took, in wall and CPU time.
#pragma once

#include <string>
#include <vector>

#include "bench/fresh_process.h"

namespace qv::bench {

// Runs the task in a fresh process and returns what the child measured of
// the task itself (not of its own start).
FreshProcessRun run_child(const std::string& task, const std::vector<std::string>& arguments);

// In the child: runs the task named by the arguments after "--child" and
// prints its figures. Returns the exit code.
int child_main(int argc, char** argv);

}  // namespace qv::bench
