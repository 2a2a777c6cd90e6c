#include "renderer/tools/free_camera_controller.h"

#include <imgui.h>

#include <cmath>

namespace Kiln {

namespace {

using Matrix = std::array<float, 16>;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
            out[row * 4 + column] = sum;
        }
    }
    return out;
}

// The general inverse by cofactors; a singular matrix keeps its old inverse.
bool invert(const Matrix& m, Matrix& out) {
    Matrix inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0.0f || !std::isfinite(determinant)) return false;
    for (float& value : inv) value /= determinant;
    out = inv;
    return true;
}

// The scene moves by (x, y, z) in camera space.
void translate(DebuggerCamera& camera, float x, float y, float z) {
    Matrix t = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    camera.view = multiply(camera.view, t);
    invert(camera.view, camera.inverseView);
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
    invert(camera.inverseView, camera.view);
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
