#include "renderer/debugger/free_camera_controller.h"

#include <imgui.h>

#include <cmath>

#include "renderer/base/matrix4.h"

namespace Kiln {

namespace {

// The scene moves by (x, y, z) in camera space.
void translate(DebuggerCamera& camera, float x, float y, float z) {
    const Matrix4 t = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    camera.view = multiplyMatrices(camera.view, t);
    // A singular view keeps its old inverse.
    invertRegularMatrix(camera.view, camera.inverseView);
}

// Pitch about the camera's own x axis, yaw about the world's y axis; the
// camera keeps its position.
void turn(DebuggerCamera& camera, float yaw, float pitch) {
    float r[9];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) r[row * 3 + column] = camera.inverseView[row * 4 + column];
    }
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const float rx[9] = {1, 0, 0, 0, cp, -sp, 0, sp, cp};
    const auto multiply3 = [](const float* a, const float* b, float* out) {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                float sum = 0.0f;
                for (int k = 0; k < 3; ++k) sum += a[row * 3 + k] * b[k * 3 + column];
                out[row * 3 + column] = sum;
            }
        }
    };
    float rotated[9], turned[9];
    multiply3(rx, r, rotated);
    multiply3(rotated, ry, turned);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) camera.inverseView[row * 4 + column] = turned[row * 3 + column];
    }
    invertRegularMatrix(camera.inverseView, camera.view);
}

}  // namespace

void FreeCameraController::update(DebuggerCamera& camera, int32_t cursorX, int32_t cursorY, int32_t displayWidth,
                                  int32_t displayHeight) {
    const bool middleDown = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    const ImGuiIO& io = ImGui::GetIO();
    if (camera.enabled && !io.WantCaptureMouse && displayWidth > 0 && displayHeight > 0) {
        const float speed = (camera.farPlane - camera.nearPlane) / 5.0f;
        // This ImGui has no separate left-hand modifier keys: either Ctrl or Alt counts.
        const bool ctrlDown = io.KeyCtrl;
        const bool altDown = io.KeyAlt;
        const float dx = static_cast<float>(int64_t{cursorX} - previousX) / static_cast<float>(displayWidth);
        const float dy = static_cast<float>(int64_t{cursorY} - previousY) / static_cast<float>(displayHeight);
        if (middleDown) {
            if (ctrlDown) {
                translate(camera, 0.0f, 0.0f, speed * (dx + dy));
            } else if (altDown) {
                turn(camera, 5.0f * dx, 5.0f * dy);
            } else {
                translate(camera, speed * dx, -speed * dy, 0.0f);
            }
        }
    }
    previousX = cursorX;
    previousY = cursorY;
}

}  // namespace Kiln
