// Cost of interpolating 512 matched world transforms through their
// decompositions (spherical rotation blend, recomposition) against a plain
// element-wise blend of the same 512 matrix pairs in the same run. The target:
// the decomposed interpolation costs at most 6 times the plain blend, in wall
// and in CPU time ("decomposed_over_lerp" and "decomposed_over_lerp_cpu").
//
// The matrices come from a generator seeded at run time, so the compiler
// cannot fold either side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "renderer/gpu/frame_matching.h"
#include "renderer/gpu/matrix_decomposition.h"

namespace {

constexpr size_t kInterpolationBenchTransforms = 512;

Kiln::Matrix4 benchTransform(std::mt19937& random) {
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-100.0f, 100.0f), scale(0.5f, 2.0f);
    const float a = angle(random), s = scale(random);
    const float c = std::cos(a), n = std::sin(a);
    return {s * c, s * n, 0, 0, -s * n, s * c, 0, 0, 0, 0, s, 0, offset(random), offset(random), offset(random), 1};
}

struct InterpolationBenchScene {
    InterpolationBenchScene() {
        std::mt19937 random(std::random_device{}());
        for (size_t i = 0; i < kInterpolationBenchTransforms; ++i) {
            previous.push_back(benchTransform(random));
            current.push_back(benchTransform(random));
            Kiln::TransformMatch match;
            match.decompositions[0] = Kiln::decomposeMatrix(previous.back());
            match.decompositions[1] = Kiln::decomposeMatrix(current.back());
            match.currentSlot = 1;
            match.interpolatePosition = match.interpolateRotation = match.interpolateScale = true;
            matches.push_back(match);
        }
        output.resize(kInterpolationBenchTransforms);
        weight = std::uniform_real_distribution<float>(0.1f, 0.9f)(random);
    }

    std::vector<Kiln::Matrix4> previous, current, output;
    std::vector<Kiln::TransformMatch> matches;
    float weight = 0.5f;
};

void BM_DecomposedWorldInterpolation(benchmark::State& state) {
    InterpolationBenchScene scene;
    qv::bench::report_same_run_ratio(
        state, "decomposed_over_lerp", [] {},
        [&] {
            for (size_t i = 0; i < kInterpolationBenchTransforms; ++i) {
                scene.output[i] = scene.matches[i].interpolate(scene.weight, scene.previous[i], scene.current[i], true);
            }
            benchmark::DoNotOptimize(scene.output.data());
        },
        [&] {
            for (size_t i = 0; i < kInterpolationBenchTransforms; ++i) {
                scene.output[i] = Kiln::lerpMatrix(scene.previous[i], scene.current[i], scene.weight);
            }
            benchmark::DoNotOptimize(scene.output.data());
        });
}
BENCHMARK(BM_DecomposedWorldInterpolation);

}  // namespace
