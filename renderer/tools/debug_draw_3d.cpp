#include "renderer/tools/debug_draw_3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kiln {

namespace {

DebugDraw3D theContext;

constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float squaredDistance(const float* a, const float* b) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

}  // namespace

DebugDraw3D* DebugDraw3D::current = &theContext;

DebugDraw3D::AppInput::AppInput() {
    for (auto& plane : planes) {
        for (float& value : plane) value = std::numeric_limits<float>::infinity();
    }
}

DebugDraw3D::DebugDraw3D() {
    colorStack.push(0xFFFFFFFFu);
    sizeStack.push(1.0f);
    alphaStack.push(1.0f);
    magnifiedStack.push(false);
    matrixStack.push(kIdentity);
    idStack.push(0x811C9DC5u);
    pushLayerId(0);
}

void DebugDraw3D::newFrame() {
    inPrimitive_ = false;
    for (size_t i = 0; i < unsortedLists.size(); ++i) unsortedLists[i].clear();
    for (size_t i = 0; i < sortedLists.size(); ++i) sortedLists[i].clear();
    for (size_t i = 0; i < textLists.size(); ++i) textLists[i].clear();
    drawList.clear();
    textDrawList.clear();
    textData.clear();
    sortDone = false;
    endOfFrame = false;

    // A zero direction stays zero rather than becoming NaN.
    float* direction = appInput.direction;
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                   direction[2] * direction[2]);
    if (length > 0.0f && std::isfinite(length)) {
        for (int i = 0; i < 3; ++i) direction[i] /= length;
    }

    bool pressed[5];
    for (int key = 0; key < 5; ++key) {
        keyDownPrevious[key] = keyDown[key];
        keyDown[key] = appInput.keyDown[key];
        pressed[key] = keyDown[key] && !keyDownPrevious[key];
    }

    cullingPlaneCount = 0;
    for (int plane = 0; plane < 6; ++plane) {
        if (plane == 0 && appInput.orthographic) continue;
        if (!std::isfinite(appInput.planes[plane][3])) continue;
        std::memcpy(cullingPlanes[cullingPlaneCount++], appInput.planes[plane], sizeof(cullingPlanes[0]));
    }

    uint32_t mode = gizmo.mode;
    if (pressed[4]) {
        mode = 0;
    } else if (pressed[2]) {
        mode = 1;
    } else if (pressed[3]) {
        mode = 2;
    }
    if (mode != gizmo.mode) {
        gizmo.mode = mode;
        resetGizmoSelection();
    }
    if (pressed[1]) {
        gizmo.enabled = !gizmo.enabled;
        resetGizmoSelection();
    }
}

void DebugDraw3D::resetGizmoSelection() {
    gizmo.hotId = 0;
    gizmo.activeId = 0;
    gizmo.activeKey = 0;
    gizmo.distance = std::numeric_limits<float>::max();
}

void DebugDraw3D::endFrame() {
    endOfFrame = true;
    inPrimitive_ = false;
    for (size_t list = 0; list < unsortedLists.size(); ++list) {
        const DebugDrawArray<Vertex>& vertices = unsortedLists[list];
        if (vertices.empty()) continue;
        drawList.push({layerIds[list / 3], static_cast<uint32_t>(list % 3), vertices.data(),
                       static_cast<uint32_t>(vertices.size())});
    }
    if (!sortDone) sort();
    for (size_t layer = 0; layer < textLists.size(); ++layer) {
        const DebugDrawArray<TextRecord>& records = textLists[layer];
        if (records.empty()) continue;
        textDrawList.push({layerIds[layer], records.data(), static_cast<uint32_t>(records.size()), textData.data()});
    }
}

void DebugDraw3D::sort() {
    const float* eye = appInput.referencePoint;
    for (size_t layer = 0; layer < layerIds.size(); ++layer) {
        size_t count[3];
        for (uint32_t type = 0; type < 3; ++type) {
            DebugDrawArray<Vertex>& list = sortedLists[layer * 3 + type];
            const uint32_t perPrimitive = type + 1;
            count[type] = list.size() / perPrimitive;
            DebugDrawArray<float>& keys = keys_[type];
            keys.resize(count[type]);
            order_.resize(count[type]);
            for (size_t i = 0; i < count[type]; ++i) {
                float sum = 0.0f;
                for (uint32_t v = 0; v < perPrimitive; ++v) {
                    sum += squaredDistance(list[i * perPrimitive + v].position, eye);
                }
                keys[i] = sum / static_cast<float>(perPrimitive);
                order_[i] = static_cast<uint32_t>(i);
            }
            std::stable_sort(order_.data(), order_.data() + count[type],
                             [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
            scratch_.resize(count[type] * perPrimitive);
            for (size_t i = 0; i < count[type]; ++i) {
                for (uint32_t v = 0; v < perPrimitive; ++v) {
                    scratch_[i * perPrimitive + v] = list[order_[i] * perPrimitive + v];
                }
            }
            for (size_t i = 0; i < count[type] * perPrimitive; ++i) list[i] = scratch_[i];
            orderedKeys_.resize(count[type]);
            for (size_t i = 0; i < count[type]; ++i) orderedKeys_[i] = keys[order_[i]];
            for (size_t i = 0; i < count[type]; ++i) keys[i] = orderedKeys_[i];
        }

        // Merge the three ordered lists, largest key first; ties go to the
        // previous pick's type, then to the types after it in the cycle.
        const size_t firstEntry = drawList.size();
        size_t next[3] = {0, 0, 0};
        uint32_t previous = Points;
        for (;;) {
            int chosen = -1;
            for (uint32_t step = 0; step < 3; ++step) {
                const uint32_t type = (previous + step) % 3;
                if (next[type] >= count[type]) continue;
                if (chosen < 0 || keys_[type][next[type]] > keys_[chosen][next[chosen]]) {
                    chosen = static_cast<int>(type);
                }
            }
            if (chosen < 0) break;
            const uint32_t type = static_cast<uint32_t>(chosen);
            const uint32_t perPrimitive = type + 1;
            const Vertex* first = &sortedLists[layer * 3 + type][next[type] * perPrimitive];
            if (drawList.size() > firstEntry && drawList.back().primitiveType == type) {
                drawList.back().vertexCount += perPrimitive;
            } else {
                drawList.push({layerIds[layer], type, first, perPrimitive});
            }
            ++next[type];
            previous = type;
        }
    }
    sortDone = true;
}

void DebugDraw3D::pushLayerId(uint32_t layerId) {
    for (size_t i = 0; i < layerIds.size(); ++i) {
        if (layerIds[i] == layerId) {
            layerIdStack.push(layerId);
            currentLayer = static_cast<uint32_t>(i);
            return;
        }
    }
    layerIds.push(layerId);
    for (int type = 0; type < 3; ++type) {
        unsortedLists.push({});
        sortedLists.push({});
    }
    textLists.push({});
    layerIdStack.push(layerId);
    currentLayer = static_cast<uint32_t>(layerIds.size() - 1);
}

void DebugDraw3D::popLayerId() {
    if (layerIdStack.size() <= 1) return;
    layerIdStack.pop();
    const uint32_t layerId = layerIdStack.back();
    for (size_t i = 0; i < layerIds.size(); ++i) {
        if (layerIds[i] == layerId) currentLayer = static_cast<uint32_t>(i);
    }
}

void DebugDraw3D::begin(PrimitiveType type, bool sorted) {
    DebugDrawArray<DebugDrawArray<Vertex>>& group = sorted ? sortedLists : unsortedLists;
    inPrimitive_ = true;
    primitiveType_ = type;
    primitiveSorted_ = sorted;
    primitiveStart_ = static_cast<uint32_t>(group[currentLayer * 3 + type].size());
}

void DebugDraw3D::vertex(float x, float y, float z) {
    if (!inPrimitive_) return;
    DebugDrawArray<DebugDrawArray<Vertex>>& group = primitiveSorted_ ? sortedLists : unsortedLists;
    const std::array<float, 16>& m = matrixStack.back();
    Vertex v;
    v.position[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    v.position[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    v.position[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
    v.color = colorStack.back();
    v.size = sizeStack.back();
    group[currentLayer * 3 + primitiveType_].push(v);
}

void DebugDraw3D::end() {
    if (!inPrimitive_) return;
    inPrimitive_ = false;
    DebugDrawArray<DebugDrawArray<Vertex>>& group = primitiveSorted_ ? sortedLists : unsortedLists;
    DebugDrawArray<Vertex>& list = group[currentLayer * 3 + primitiveType_];
    // Only whole primitives stay: the vertices past the last complete one go.
    const size_t added = list.size() - primitiveStart_;
    const size_t perPrimitive = primitiveType_ + 1u;
    list.resize(primitiveStart_ + added / perPrimitive * perPrimitive);
}

void DebugDraw3D::text(float x, float y, float z, std::string_view text) {
    TextRecord record;
    record.position[0] = x;
    record.position[1] = y;
    record.position[2] = z;
    record.color = colorStack.back();
    record.textOffset = static_cast<uint32_t>(textData.size());
    record.textLength = static_cast<uint32_t>(text.size());
    for (char c : text) textData.push(c);
    textData.push('\0');
    textLists[currentLayer].push(record);
}

}  // namespace Kiln
