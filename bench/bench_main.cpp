// The benchmark program; with "--child" it is a fresh process timing one task
// for its parent (bench_child.h).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_child.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return qv::bench::child_main(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
