// The debugger's free camera: when enabled, the renderer draws perspective
// projections from this view instead of the game's. Matrices are four rows of
// four floats and transform row vectors.
#pragma once

#include <array>
#include <cstdint>

namespace Kiln {

struct DebuggerCamera {
    bool enabled = false;
    uint32_t projectionIndex = 0;
    std::array<float, 16> view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> inverseView = {};
    std::array<float, 16> projection = {};
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fieldOfView = 0.75f;  // vertical, radians

    // Enabled, looking through an estimated view and projection: the
    // inverse view and the planes and field of view follow from them.
    void lookThrough(const std::array<float, 16>& estimatedView, const std::array<float, 16>& estimatedProjection);
};

}  // namespace Kiln
