// ROM intake on the 8 MiB synthetic cartridge image: verification warm (in this
// process, buffers reused) and cold (in a fresh process), the whole resolution
// with the install write, and the program's own start up to "rom_loaded" in a
// fresh process, as a user runs it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/bench_child.h"
#include "bench/fresh_process.h"
#include "host/rom/rom_file.h"
#include "host/rom/rom_resolution.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace {

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> rom = qv::test::make_synthetic_rom();
    return rom;
}

// The inputs a user may hold, written once.
struct Inputs {
    qv::test::TempDir dir;
    std::filesystem::path z64 = dir / "game.z64";
    std::filesystem::path zip = dir / "game.zip";
    Inputs() {
        qv::test::write_test_file(z64, image());
        qv::test::write_test_file(zip, qv::test::make_zip({{"Game.z64", image(), true}}));
    }
};

const Inputs& inputs() {
    static const Inputs* const files = new Inputs;
    return *files;
}

std::filesystem::path input(int64_t form) { return form == 0 ? inputs().z64 : inputs().zip; }
const char* form_name(int64_t form) { return form == 0 ? "z64" : "zip"; }

// One fresh process per iteration: `run` starts it and returns its figures;
// `prepare` runs before each and, the time being the processes' own, is not
// counted. Reports the mean wall and CPU time of the processes.
template <class Run, class Prepare>
void time_fresh_processes(benchmark::State& state, Run run, Prepare prepare) {
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        prepare();
        const qv::bench::FreshProcessRun result = run();
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        state.SetIterationTime(result.wall_ms / 1e3);
        wall += result.wall_ms;
        cpu += result.cpu_ms;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wall / n;
    state.counters["cpu_ms"] = cpu / n;
}

template <class Run>
void time_fresh_processes(benchmark::State& state, Run run) {
    time_fresh_processes(state, run, [] {});
}

void BM_VerifyRomImageWarm(benchmark::State& state) {
    const std::filesystem::path path = input(state.range(0));
    state.SetLabel(form_name(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qv::verify_rom_image(path, qv::test::kFixtureRomSha1));
}
BENCHMARK(BM_VerifyRomImageWarm)->ArgName("zip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One verification in a fresh process of this program (see bench_child.h):
// the buffers come from new pages, as on a user's start.
void BM_VerifyRomImageFreshProcess(benchmark::State& state) {
    const std::filesystem::path path = input(state.range(0));
    state.SetLabel(form_name(state.range(0)));
    time_fresh_processes(state, [&] { return qv::bench::run_child("verify", {path.string()}); });
}
BENCHMARK(BM_VerifyRomImageFreshProcess)
    ->ArgName("zip")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole intake of `--rom FILE` in a fresh process: verification, the
// comparison with the installed copy, and the install write when the copy is
// missing (installed = 0) or already there (installed = 1).
void BM_ResolveRomFreshProcess(benchmark::State& state) {
    const std::filesystem::path path = input(state.range(0));
    const bool installed = state.range(1) != 0;
    state.SetLabel(std::string(form_name(state.range(0))) + (installed ? ", installed copy equal" : ", first install"));
    qv::test::TempDir data;
    time_fresh_processes(
        state,
        [&] {
            return qv::bench::run_child("resolve", {data.path().string(), path.string()});
        },
        [&] {
            std::filesystem::remove_all(data / "cache");
            if (installed) qv::resolve_rom(data.path(), path);
        });
}
BENCHMARK(BM_ResolveRomFreshProcess)
    ->ArgNames({"zip", "installed"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The program as a user starts it, from the spawn to its "rom_loaded" event:
// `--rom FILE` with the installed copy already there (rom = 0 for z64, 1 for
// ZIP), or no `--rom` at all with the installed copy found (rom = 2).
void BM_ProgramStartToRomLoaded(benchmark::State& state) {
    const int64_t form = state.range(0);
    qv::test::TempDir data;
    qv::resolve_rom(data.path(), inputs().z64);
    std::vector<std::string> arguments = {"--data-dir", data.path().string(), "--no-rom-dialog"};
    if (form < 2) {
        arguments.push_back("--rom");
        arguments.push_back(input(form).string());
    }
    state.SetLabel(form == 0 ? "--rom game.z64" : form == 1 ? "--rom game.zip" : "installed copy");
    time_fresh_processes(state, [&] {
        return qv::bench::run_until_line(qv::test::fixture_program_path(), arguments, "\"event\":\"rom_loaded\"");
    });
}
BENCHMARK(BM_ProgramStartToRomLoaded)
    ->ArgName("rom")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
