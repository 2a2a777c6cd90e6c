// The cost of one gameplay frame of the synthetic image's demo level in the
// real program's threads: the Release fixture game program, in a fresh
// process, on a private X server, the software Vulkan device without the
// validation layer, its frame cost trace on (QV_TRACE_FRAME_COST). Its
// game thread runs the translated code on the image from power-on: the intro
// screens, then the attract demo (0, 0x2), which plays the demo level's data
// through the same frame step and frame draw as play does. The frames measured
// are the demo's, on its first visit; cold is the first frame after that
// level's start, warm the mean of the frames from the tenth on (the last one,
// which leaves the state, left out).
//
// Each row is one piece of the frame's work, cold or warm, its wall and its
// thread's CPU time, each beside the reference measured in the same run, one
// plain pass over as many display-list words as the frame's walk ran
// (bench/display_list_pass.h): warm, the mean of repeated passes in this
// process; cold, the median of first passes in fresh processes. Under the
// software device most of a renderer thread's wall time is waiting (for the
// GPU, the present and the next workload slot), so its CPU time is the figure
// of its own work. (The table's CPU column is this process's, not the
// program's: the program's times are the counters.) The pieces:
//   frame_step        the game thread's frame step func_802475D8 (the draw included)
//   frame_draw        the game thread's frame draw func_8024C414
//   gfx_display_list  the Gfx thread's tasks: the walks of the frame's lists, the
//                     command handlers and the State's full sync
//   gfx_interpretation  the same without the full sync
//   gfx_state         the State's full sync: frame assembly, uploads, hand-over
//   workload          the workload thread's processing of the frame's workload
// A frame's Gfx work is what went into the workload of the list its frame
// step built: the first walk of that list after the step (the next step
// hands it over), with the walks of other lists since the last full sync
// (the frame's small lists, whose draws go into the same workload); its
// workload has the id the full sync gave it.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/display_list_pass.h"
#include "renderer/base/thread_cost_clock.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_game_run.h"
#include "tests/support/x_server.h"

namespace {

constexpr uint32_t kDemoStateLo = 0x2;
constexpr size_t kWarmFrom = 9;         // the tenth frame of the demo
constexpr int kReferencePasses = 2000;  // warm reference passes, their mean taken
constexpr int kColdReferenceRuns = 7;   // fresh processes of the cold reference, their median taken

// One "frame_cost" event.
struct CostEvent {
    std::string section;
    uint64_t id = 0;  // the frame, or the workload
    uint32_t state_hi = 0, state_lo = 0;
    uint64_t commands = 0;
    uint32_t list = 0;  // the display list walked, or built
    int64_t start_ns = 0, wall_ns = 0, cpu_ns = 0;
};

// The number after `key` in the line; nullopt when the key is absent.
std::optional<long long> field(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return std::nullopt;
    return std::strtoll(line.c_str() + at + key.size() + 3, nullptr, 10);
}

std::vector<CostEvent> cost_events(const std::string& err) {
    std::vector<CostEvent> events;
    const std::string marker = "{\"event\":\"frame_cost\",\"section\":\"";
    for (size_t at = err.find(marker); at != std::string::npos; at = err.find(marker, at + 1)) {
        const size_t end = err.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = err.substr(at, end - at);
        CostEvent event;
        event.section = line.substr(marker.size(), line.find('"', marker.size()) - marker.size());
        event.id = static_cast<uint64_t>(field(line, "frame").value_or(field(line, "workload").value_or(0)));
        event.state_hi = static_cast<uint32_t>(field(line, "state_hi").value_or(0));
        event.state_lo = static_cast<uint32_t>(field(line, "state_lo").value_or(0));
        event.commands = static_cast<uint64_t>(field(line, "commands").value_or(0));
        event.list = static_cast<uint32_t>(field(line, "list").value_or(0));
        event.start_ns = field(line, "start_ns").value_or(0);
        event.wall_ns = field(line, "wall_ns").value_or(0);
        event.cpu_ns = field(line, "cpu_ns").value_or(0);
        events.push_back(event);
    }
    return events;
}

// Where the text shows the demo's first visit over: the first "guest_state"
// event of another state after one of the demo's; npos while it goes on.
size_t demo_end(const std::string& err) {
    const std::string marker = "{\"event\":\"guest_state\",";
    bool seen = false;
    for (size_t at = err.find(marker); at != std::string::npos; at = err.find(marker, at + 1)) {
        const size_t end = err.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = err.substr(at, end - at);
        const bool demo =
            field(line, "state_hi").value_or(-1) == 0 && field(line, "state_lo").value_or(-1) == kDemoStateLo;
        if (seen && !demo) return at;
        seen = seen || demo;
    }
    return std::string::npos;
}

// The demo's frames in order (of its first visit, in events cut at its end).
std::vector<CostEvent> demo_steps(const std::vector<CostEvent>& events) {
    std::vector<CostEvent> steps;
    for (const CostEvent& event : events) {
        if (event.section == "frame_step" && event.state_hi == 0 && event.state_lo == kDemoStateLo) {
            steps.push_back(event);
        }
    }
    return steps;
}

// What each piece of one frame cost.
struct FrameCost {
    std::map<std::string, CostEvent> pieces;
    uint64_t commands = 0;
};

// A frame's Gfx work: the walks whose draws went into its workload, the last
// one ending in the full sync that handed the workload over.
struct GfxWork {
    CostEvent walks;    // summed
    uint32_t list = 0;  // what the last walk walked
};

// Each workload's Gfx work, by its id: a walk that ends without a full sync
// leaves the id as it was, and its draws go into the next workload.
std::map<uint64_t, GfxWork> gfx_work(const std::vector<CostEvent>& events) {
    std::map<uint64_t, GfxWork> work;
    CostEvent pending;
    uint64_t last_id = 0;
    for (const CostEvent& event : events) {
        if (event.section != "display_list") continue;
        pending.wall_ns += event.wall_ns;
        pending.cpu_ns += event.cpu_ns;
        pending.commands += event.commands;
        if (event.id == last_id) continue;
        last_id = event.id;
        pending.section = event.section;
        pending.id = event.id;
        pending.start_ns = event.start_ns;
        work[event.id] = {pending, event.list};
        pending = {};
    }
    return work;
}

// Collects the pieces of each demo frame whose Gfx work and workload were
// traced: the frame's list is the first walk of the list the step built that
// starts after the step.
std::vector<FrameCost> demo_frames(const std::vector<CostEvent>& events) {
    std::vector<FrameCost> frames;
    std::map<uint64_t, CostEvent> draws, states, workloads;
    std::vector<CostEvent> walks;
    for (const CostEvent& event : events) {
        if (event.section == "frame_draw") draws[event.id] = event;
        if (event.section == "state") states[event.id] = event;
        if (event.section == "workload") workloads.emplace(event.id, event);  // a repeat keeps the first
        if (event.section == "display_list") walks.push_back(event);
    }
    const std::map<uint64_t, GfxWork> gfx = gfx_work(events);
    for (const CostEvent& step : demo_steps(events)) {
        const int64_t step_end = step.start_ns + step.wall_ns;
        const auto walk = std::find_if(walks.begin(), walks.end(), [&](const CostEvent& w) {
            return w.list == step.list && w.start_ns >= step_end;
        });
        if (walk == walks.end() || !draws.count(step.id) || !gfx.count(walk->id) || !states.count(walk->id) ||
            !workloads.count(walk->id) || gfx.at(walk->id).list != step.list) {
            continue;
        }
        FrameCost frame;
        const CostEvent& task = gfx.at(walk->id).walks;
        const CostEvent& state = states[walk->id];
        frame.commands = task.commands;
        frame.pieces["frame_step"] = step;
        frame.pieces["frame_draw"] = draws[step.id];
        frame.pieces["gfx_display_list"] = task;
        frame.pieces["gfx_state"] = state;
        CostEvent interpretation = task;
        interpretation.wall_ns -= state.wall_ns;
        interpretation.cpu_ns -= state.cpu_ns;
        frame.pieces["gfx_interpretation"] = interpretation;
        frame.pieces["workload"] = workloads[walk->id];
        frames.push_back(frame);
    }
    return frames;
}

struct Figures {
    double wall_ms = 0, cpu_ms = 0;
};

struct Reference {
    Figures cold, warm;
};

// The reference for a frame of this many commands: warm, the mean of passes
// in this process; cold, the median of first passes in fresh processes.
Reference reference_for(uint64_t cold_commands, uint64_t warm_commands, std::string& error) {
    Reference reference;
    const uint64_t seed = std::random_device{}();
    std::vector<Figures> cold;
    for (int run = 0; run < kColdReferenceRuns; ++run) {
        const qv::bench::FreshProcessRun child =
            qv::bench::run_child("display_list_pass", {std::to_string(cold_commands), std::to_string(seed + run)});
        if (!child.error.empty()) error = child.error;
        cold.push_back({child.wall_ms, child.cpu_ms});
    }
    const auto median = [&](double Figures::*figure) {
        std::vector<double> values;
        for (const Figures& f : cold) values.push_back(f.*figure);
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    reference.cold = {median(&Figures::wall_ms), median(&Figures::cpu_ms)};
    const std::vector<uint32_t> words = qv::bench::display_list_words(warm_commands, seed);
    uint64_t sink = qv::bench::display_list_pass(words);
    Kiln::ThreadCostClock clock;
    clock.start();
    for (int pass = 0; pass < kReferencePasses; ++pass) {
        sink += qv::bench::display_list_pass(words);
        benchmark::DoNotOptimize(sink);
    }
    const Kiln::ThreadCost passes = clock.elapsed();
    reference.warm = {static_cast<double>(passes.wallNs) / 1e6 / kReferencePasses,
                      static_cast<double>(passes.cpuNs) / 1e6 / kReferencePasses};
    return reference;
}

struct DemoRun {
    std::vector<FrameCost> frames;
    Reference reference;
    std::string error;  // why there are no figures
};

// Runs the program until the demo's first visit has ended.
DemoRun run_demo() {
    DemoRun run;
    qv::test::TempDir inputs, data, user;
    const std::filesystem::path image = inputs / "game.z64";
    qv::test::write_test_file(image, qv::test::make_synthetic_rom());
    std::optional<qv::test::XServer> server;
    try {
        server.emplace();
    } catch (const std::exception& error) {
        run.error = std::string("no X server: ") + error.what();
        return run;
    }
    qv::test::RunningProgram program(
        qv::test::fixture_game_program_path(),
        {"--rom", image.string(), "--original-aspect", "--scale", "1", "--refresh", "0", "--seconds", "900"},
        {{"DISPLAY", server->display()},
         {"QUARVAK_DATA_DIR", data.path().string()},
         {"XDG_DATA_HOME", user.path().string()},
         {"SDL_AUDIODRIVER", "dummy"},
         {"VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"},
         {"QV_TRACE_FRAME_COST", "1"},
         {"QV_TRACE_GAMEPLAY", "1"}},
        {"VK_INSTANCE_LAYERS"});
    // The demo's first visit is over once the game reports another state after it.
    const bool ended = qv::test::wait_until(
        program, [](const std::string& err) { return demo_end(err) != std::string::npos; }, std::chrono::minutes(15));
    if (program.running()) kill(program.pid(), SIGTERM);
    const qv::test::ProgramResult result = program.finish();
    if (!ended) {
        const size_t tail = result.err.size() > 2000 ? result.err.size() - 2000 : 0;
        run.error = "the demo did not end; the program's last words: " + result.err.substr(tail);
        return run;
    }
    const std::vector<CostEvent> events = cost_events(result.err.substr(0, demo_end(result.err)));
    run.frames = demo_frames(events);
    const std::vector<CostEvent> steps = demo_steps(events);
    if (run.frames.empty() || run.frames.front().pieces.at("frame_step").id != steps.front().id) {
        run.error = "the pieces of the demo's first frame were not all traced";
        return run;
    }
    if (run.frames.size() <= kWarmFrom + 1) {
        run.error = "too few demo frames traced: " + std::to_string(run.frames.size());
        return run;
    }
    double warm_commands = 0;
    for (size_t i = kWarmFrom; i + 1 < run.frames.size(); ++i) warm_commands += run.frames[i].commands;
    warm_commands /= static_cast<double>(run.frames.size() - 1 - kWarmFrom);
    run.reference = reference_for(run.frames.front().commands, static_cast<uint64_t>(warm_commands), run.error);
    return run;
}

const DemoRun& demo_run() {
    static const DemoRun run = run_demo();
    return run;
}

void BM_GameplayFrame(benchmark::State& state, const char* piece, bool cold) {
    const DemoRun& run = demo_run();
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    Figures figures;
    double commands = 0;
    const size_t first = cold ? 0 : kWarmFrom;
    const size_t last = cold ? 1 : run.frames.size() - 1;
    for (size_t i = first; i < last; ++i) {
        const CostEvent& event = run.frames[i].pieces.at(piece);
        figures.wall_ms += static_cast<double>(event.wall_ns) / 1e6;
        figures.cpu_ms += static_cast<double>(event.cpu_ns) / 1e6;
        commands += static_cast<double>(run.frames[i].commands);
    }
    const double frames = static_cast<double>(last - first);
    figures.wall_ms /= frames;
    figures.cpu_ms /= frames;
    const Figures& reference = cold ? run.reference.cold : run.reference.warm;
    for (auto _ : state) state.SetIterationTime(figures.wall_ms / 1000.0);
    state.SetLabel(std::string("attract demo (0, 0x2) of the demo level, ") + (cold ? "its first frame" : "warm"));
    state.counters["wall_ms"] = figures.wall_ms;
    state.counters["cpu_ms"] = figures.cpu_ms;
    state.counters["reference_wall_ms"] = reference.wall_ms;
    state.counters["reference_cpu_ms"] = reference.cpu_ms;
    state.counters["wall_over_reference"] = reference.wall_ms > 0 ? figures.wall_ms / reference.wall_ms : 0;
    state.counters["cpu_over_reference"] = reference.cpu_ms > 0 ? figures.cpu_ms / reference.cpu_ms : 0;
    state.counters["commands"] = commands / frames;
    state.counters["frames"] = frames;
}

#define QV_GAMEPLAY_FRAME_ROWS(piece)                                \
    BENCHMARK_CAPTURE(BM_GameplayFrame, piece##_cold, #piece, true)  \
        ->Iterations(1)                                              \
        ->UseManualTime()                                            \
        ->Unit(benchmark::kMillisecond);                             \
    BENCHMARK_CAPTURE(BM_GameplayFrame, piece##_warm, #piece, false) \
        ->Iterations(1)                                              \
        ->UseManualTime()                                            \
        ->Unit(benchmark::kMillisecond)

QV_GAMEPLAY_FRAME_ROWS(frame_step);
QV_GAMEPLAY_FRAME_ROWS(frame_draw);
QV_GAMEPLAY_FRAME_ROWS(gfx_display_list);
QV_GAMEPLAY_FRAME_ROWS(gfx_interpretation);
QV_GAMEPLAY_FRAME_ROWS(gfx_state);
QV_GAMEPLAY_FRAME_ROWS(workload);

}  // namespace
