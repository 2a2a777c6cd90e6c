// The PC settings page as the overlay rebuilds it for every presented frame:
// a full CONTROLS page (fourteen bound action rows, half with stick arrows,
// four buttons, status and prompts) beside pushing as many plain quads with
// push_menu_quad, each into a fresh batch, alternately in one loop.
// page_to_quads is the page's time over the quads' (target: at most 3), in
// wall and in CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/fresh_process.h"
#include "host/menus/menu_pages.h"
#include "tests/support/menu_assets.h"

namespace {

// Sizes and labels come from here at run time, so the compiler cannot fold the pages.
volatile int32_t target_width = 1280;
volatile int32_t target_height = 720;
volatile int label_seed = 7;

qv::PcSettingsSnapshot controls_page() {
    qv::PcSettingsSnapshot snapshot = qv::test::controls_snapshot();
    for (size_t i = 0; i < snapshot.rows.size(); ++i) {
        snapshot.rows[i].label += ' ';
        snapshot.rows[i].label += std::to_string(i + label_seed);
    }
    snapshot.focus = 3;
    return snapshot;
}

void BM_PcSettingsPageRatioToQuads(benchmark::State& state) {
    const qv::PcSettingsAssets assets = qv::test::make_menu_assets();
    const qv::PcSettingsSnapshot snapshot = controls_page();
    const size_t quads = qv::build_pc_settings_page(snapshot, assets, target_width, target_height).vertices.size() / 6;
    const qv::MenuColor color = qv::menu_color(assets, qv::kMenuColorNormal);
    int64_t page_wall = 0, quads_wall = 0, page_cpu = 0, quads_cpu = 0;
    bool page_first = true;
    auto time_page = [&] {
        const int64_t wall = qv::bench::steady_ns(), cpu = qv::bench::process_cpu_ns();
        benchmark::DoNotOptimize(qv::build_pc_settings_page(snapshot, assets, target_width, target_height));
        page_wall += qv::bench::steady_ns() - wall;
        page_cpu += qv::bench::process_cpu_ns() - cpu;
    };
    auto time_quads = [&] {
        const int64_t wall = qv::bench::steady_ns(), cpu = qv::bench::process_cpu_ns();
        qv::MenuBatch batch;
        const float width = static_cast<float>(target_width);
        for (size_t i = 0; i < quads; ++i) {
            const float x = static_cast<float>(i % 64) * width / 64.0f;
            qv::push_menu_quad(batch, {x, static_cast<float>(i / 64), 12.0f, 12.0f}, qv::menu_font_cell(i % 51),
                               qv::kMenuCellSize, color);
        }
        benchmark::DoNotOptimize(batch);
        quads_wall += qv::bench::steady_ns() - wall;
        quads_cpu += qv::bench::process_cpu_ns() - cpu;
    };
    for (auto _ : state) {
        if (page_first) {
            time_page();
            time_quads();
        } else {
            time_quads();
            time_page();
        }
        page_first = !page_first;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["quads"] = static_cast<double>(quads);
    state.counters["page_us"] = static_cast<double>(page_wall) / 1e3 / n;
    state.counters["quads_us"] = static_cast<double>(quads_wall) / 1e3 / n;
    state.counters["page_to_quads"] = quads_wall > 0 ? static_cast<double>(page_wall) / quads_wall : 0.0;
    state.counters["page_to_quads_cpu"] = quads_cpu > 0 ? static_cast<double>(page_cpu) / quads_cpu : 0.0;
}
BENCHMARK(BM_PcSettingsPageRatioToQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
