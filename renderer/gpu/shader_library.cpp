#include "renderer/gpu/shader_library.h"

namespace Kiln {

rhi::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool sampleLocationsSupported) {
    rhi::RenderMultisampling multisampling;
    if (!sampleLocationsSupported) return multisampling;
    multisampling.sampleCount = sampleCount;
    if (sampleCount <= 1) return multisampling;
    multisampling.sampleLocationsEnabled = true;
    static constexpr int8_t kTwo[][2] = {{2, 2}, {6, 6}};
    static constexpr int8_t kFour[][2] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static constexpr int8_t kEight[][2] = {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    auto copy = [&](const auto& positions) {
        size_t i = 0;
        for (const auto& position : positions) {
            multisampling.sampleLocations[i].x = position[0];
            multisampling.sampleLocations[i].y = position[1];
            ++i;
        }
    };
    if (sampleCount == 2) copy(kTwo);
    if (sampleCount == 4) copy(kFour);
    if (sampleCount == 8) copy(kEight);
    return multisampling;
}

ShaderLibrary::ShaderLibrary(bool usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

void ShaderLibrary::setupCommonPipelines(rhi::RenderInterface*, rhi::RenderDevice*) {}

void ShaderLibrary::setupMultisamplingPipelines(rhi::RenderInterface*, rhi::RenderDevice*,
                                                const rhi::RenderMultisampling&) {}

}  // namespace Kiln
