// Picking the draw calls under a right click on the game image, and the
// popup that lists them nearest first.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "renderer/debugger/debugger_inspector.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/gpu/workload.h"

namespace Kiln {

namespace {

constexpr const char* kCallIndexPopup = "##popupCallindices";

// The corner positions (x, y, z) of triangle t of a draw; false when a slot
// lies outside the workload's arrays.
bool triangleCorners(const Workload& workload, const Projection& projection, const DrawCall& call, uint32_t t,
                     float corners[3][3]) {
    for (uint32_t c = 0; c < 3; ++c) {
        const float* position = nullptr;
        if (projection.isPerspectiveOrOrthographic()) {
            const size_t slot = size_t(call.faceIndicesStart) + 3 * size_t(t) + c;
            if (slot >= workload.faceIndices.size()) return false;
            const size_t vertex = workload.faceIndices[slot];
            if (4 * vertex + 3 >= workload.screenPositions.size()) return false;
            position = &workload.screenPositions[4 * vertex];
        } else {
            const size_t corner = size_t(call.rawFaceIndicesStart) + 3 * size_t(t) + c;
            if (4 * corner + 3 >= workload.rdpPosFloats.size()) return false;
            position = &workload.rdpPosFloats[4 * corner];
        }
        for (int i = 0; i < 3; ++i) corners[c][i] = position[i];
    }
    return true;
}

// The depth of the draw's first triangle that covers the point at a depth
// in [0, 1]; false when none does.
bool pickTriangles(const Workload& workload, const Projection& projection, const DrawCall& call, float x, float y,
                   float& depth) {
    for (uint32_t t = 0; t < call.triangleCount; ++t) {
        float q[3][3];
        if (!triangleCorners(workload, projection, call, t, q)) continue;
        const Float2 uv =
            barycentricCoordinates({x, y}, {q[0][0], q[0][1]}, {q[1][0], q[1][1]}, {q[2][0], q[2][1]});
        // Non-finite coordinates (a zero-area triangle) fail every test.
        if (!(uv.x >= 0.0f && uv.y >= 0.0f && uv.x + uv.y <= 1.0f)) continue;
        const float z = q[0][2] + uv.x * (q[1][2] - q[0][2]) + uv.y * (q[2][2] - q[0][2]);
        if (z >= 0.0f && z <= 1.0f) {
            depth = z;
            return true;
        }
    }
    return false;
}

}  // namespace

void DebuggerInspector::pickDrawCallsAt(const Workload& workload, float cursorX, float cursorY) {
    const int32_t cx = static_cast<int32_t>(std::lround(cursorX * 4.0f));
    const int32_t cy = static_cast<int32_t>(std::lround(cursorY * 4.0f));
    const float total = static_cast<float>(workload.drawCallCount);
    std::vector<DrawCallHit> hits;
    uint32_t n = 0;
    for (uint32_t p = 0; p < workload.framebufferPairCount; ++p) {
        const WorkloadFramebufferPair& pair = workload.framebufferPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; ++j) {
            const Projection& projection = pair.projections[j];
            for (uint32_t k = 0; k < projection.drawCallCount; ++k, ++n) {
                const DrawCall& call = projection.drawCalls[k];
                float depth = 0.0f;
                if (projection.type == Projection::Rectangle) {
                    if (!call.rect.contains(cx, cy)) continue;
                    depth = 1.0f - static_cast<float>(n) / total;
                } else if (!pickTriangles(workload, projection, call, cursorX, cursorY, depth)) {
                    continue;
                }
                hits.push_back({p, j, k, depth});
            }
        }
    }
    if (hits.empty()) return;

    pickedCalls.clear();
    std::sort(hits.begin(), hits.end(), [](const DrawCallHit& a, const DrawCallHit& b) { return a.depth < b.depth; });
    for (const DrawCallHit& hit : hits) {
        const PickedDrawCall picked{hit.framebufferPairIndex, hit.projectionIndex, hit.drawCallIndex};
        if (std::find(pickedCalls.begin(), pickedCalls.end(), picked) == pickedCalls.end()) {
            pickedCalls.push_back(picked);
        }
    }
    ImGui::OpenPopup(kCallIndexPopup);
}

bool DebuggerInspector::callIndexPopup(Workload& workload) {
    hoveredFramebufferPair = 0;
    hoveredProjection = 0;
    hoveredCall = 0;
    if (!ImGui::BeginPopup(kCallIndexPopup,
                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                               ImGuiWindowFlags_NoSavedSettings)) {
        pickedCalls.clear();
        return selectionPending;
    }
    for (const PickedDrawCall& picked : pickedCalls) {
        if (picked.framebufferPairIndex >= workload.framebufferPairCount) continue;
        WorkloadFramebufferPair& pair = workload.framebufferPairs[picked.framebufferPairIndex];
        if (picked.projectionIndex >= pair.projectionCount) continue;
        Projection& projection = pair.projections[picked.projectionIndex];
        if (picked.drawCallIndex >= projection.drawCallCount) continue;
        const std::string label = framebufferPairName(picked.framebufferPairIndex) + " - " +
                                  projectionName(workload, picked.framebufferPairIndex, picked.projectionIndex) +
                                  " - Call #" + std::to_string(picked.drawCallIndex);
        const bool clicked = ImGui::Selectable(label.c_str());
        if (ImGui::IsItemHovered()) {
            projection.drawCalls[picked.drawCallIndex].highlightColor = packColor(hoverHighlightColor);
            hoveredFramebufferPair = picked.framebufferPairIndex;
            hoveredProjection = picked.projectionIndex;
            hoveredCall = picked.drawCallIndex;
        }
        if (clicked) {
            selectedFramebufferPair = picked.framebufferPairIndex;
            selectedProjection = picked.projectionIndex;
            selectedCall = picked.drawCallIndex;
            selectedLoadOperation = -1;
            selectedTile = -1;
            selectionPending = true;
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
            return true;
        }
    }
    ImGui::EndPopup();
    return selectionPending;
}

}  // namespace Kiln
