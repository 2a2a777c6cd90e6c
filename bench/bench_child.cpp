#include "bench/bench_child.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "bench/display_list_pass.h"
#include "host/rom/rom_file.h"
#include "host/rom/rom_resolution.h"
#include "renderer/base/thread_cost_clock.h"
#include "tests/support/synthetic_rom.h"

namespace qv::bench {
namespace {

constexpr char kResultMarker[] = "child_result ";

void print_result(int64_t wall_ns, int64_t cpu_ns) {
    std::printf("%s%lld %lld\n", kResultMarker, static_cast<long long>(wall_ns), static_cast<long long>(cpu_ns));
    std::fflush(stdout);
}

}  // namespace

FreshProcessRun run_child(const std::string& task, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"--child", task};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const FreshProcessRun run = run_until_line(own_executable(), args, kResultMarker, true);
    FreshProcessRun result;
    if (!run.error.empty()) {
        result.error = run.error;
        return result;
    }
    long long wall_ns = 0, cpu_ns = 0;
    const size_t at = run.line.find(kResultMarker);
    if (std::sscanf(run.line.c_str() + at + sizeof kResultMarker - 1, "%lld %lld", &wall_ns, &cpu_ns) != 2) {
        result.error = "unreadable child result: " + run.line;
        return result;
    }
    result.wall_ms = static_cast<double>(wall_ns) / 1e6;
    result.cpu_ms = static_cast<double>(cpu_ns) / 1e6;
    return result;
}

int child_main(int argc, char** argv) {
    const std::string_view task = argc > 2 ? argv[2] : "";
    try {
        if (task == "display_list_pass" && argc == 5) {
            // COMMANDS SEED: the words are written first, untimed; the first pass over them is timed.
            const std::vector<uint32_t> words =
                display_list_words(std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
            Kiln::ThreadCostClock clock;
            clock.start();
            uint64_t sum = display_list_pass(words);
            benchmark::DoNotOptimize(sum);
            const Kiln::ThreadCost cost = clock.elapsed();
            print_result(cost.wallNs, cost.cpuNs);
            return 0;
        }
        const int64_t wall_start = steady_ns();
        const int64_t cpu_start = process_cpu_ns();
        if (task == "verify" && argc == 4) {
            RomImage image = verify_rom_image(argv[3], test::kFixtureRomSha1);
        } else if (task == "resolve" && argc == 5) {
            RomImage image = resolve_rom(argv[3], argv[4]);
        } else {
            std::fprintf(stderr, "unknown child task\n");
            return 2;
        }
        print_result(steady_ns() - wall_start, process_cpu_ns() - cpu_start);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

}  // namespace qv::bench
