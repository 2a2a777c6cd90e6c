// An immediate-mode context for 3D debugging primitives. During a frame it
// collects points, lines and triangles (1, 2 and 3 vertices) and text per
// layer; at the end of the frame it turns them into draw lists, with the
// "sorted" group of each layer ordered back to front by distance from the
// application's reference point. The renderer has one context, `current`;
// the inspector brackets each of its frames with newFrame and endFrame.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace Kiln {

// A list whose storage grows to max(8, n + n / 2) elements when full and is
// only released when the list is destroyed; clear keeps it.
template <class T>
class DebugDrawArray {
public:
    void push(const T& value) {
        if (items_.size() == items_.capacity()) {
            const size_t n = items_.size();
            items_.reserve(n + n / 2 > 8 ? n + n / 2 : 8);
        }
        items_.push_back(value);
    }
    void pop() { items_.pop_back(); }
    void clear() { items_.clear(); }
    void resize(size_t size) {
        while (items_.size() < size) push(T{});
        items_.resize(size);
    }
    size_t size() const { return items_.size(); }
    size_t capacity() const { return items_.capacity(); }
    bool empty() const { return items_.empty(); }
    T& operator[](size_t index) { return items_[index]; }
    const T& operator[](size_t index) const { return items_[index]; }
    T& back() { return items_.back(); }
    const T& back() const { return items_.back(); }
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }

private:
    std::vector<T> items_;
};

class DebugDraw3D {
public:
    enum PrimitiveType : uint32_t { Points = 0, Lines = 1, Triangles = 2 };

    struct Vertex {
        float position[3];
        uint32_t color;  // 0xAABBGGRR
        float size;
    };
    static_assert(sizeof(Vertex) == 20);

    struct TextRecord {
        float position[3];
        uint32_t color;
        uint32_t textOffset;  // into the shared text data
        uint32_t textLength;
    };

    struct DrawListEntry {
        uint32_t layerId;
        uint32_t primitiveType;
        const Vertex* vertices;
        uint32_t vertexCount;
    };

    struct TextDrawListEntry {
        uint32_t layerId;
        const TextRecord* records;
        uint32_t recordCount;
        const char* textData;
    };

    // Written by the application before a frame.
    struct AppInput {
        bool keyDown[5] = {};
        float referencePoint[3] = {};
        float direction[3] = {};
        bool orthographic = false;  // the first plane is then not culled against
        float planes[6][4];
        AppInput();
    };

    struct Gizmo {
        bool enabled = false;
        uint32_t mode = 0;  // 0, 1 or 2
        uint32_t hotId = 0;
        uint32_t activeId = 0;
        uint64_t activeKey = 0;
        float distance = std::numeric_limits<float>::max();
        float sizePixels = 64.0f;
        float snap = 5.0f;
    };

    DebugDraw3D();
    DebugDraw3D(const DebugDraw3D&) = delete;
    DebugDraw3D& operator=(const DebugDraw3D&) = delete;

    void newFrame();
    void endFrame();
    void pushLayerId(uint32_t layerId);
    void popLayerId();

    // Primitive submission: begin, the primitive's vertices (in the current
    // colour and size), end. An incomplete primitive at end is dropped.
    void begin(PrimitiveType type, bool sorted);
    void vertex(float x, float y, float z);
    void end();
    void text(float x, float y, float z, std::string_view text);

    void pushColor(uint32_t color) { colorStack.push(color); }
    void popColor() { popKeepingFirst(colorStack); }
    void pushSize(float size) { sizeStack.push(size); }
    void popSize() { popKeepingFirst(sizeStack); }

    // The one context, made before the program's main work.
    static DebugDraw3D* current;

    AppInput appInput;
    // The key flags of this frame and of the previous one.
    bool keyDown[5] = {};
    bool keyDownPrevious[5] = {};
    Gizmo gizmo;

    DebugDrawArray<uint32_t> colorStack;
    DebugDrawArray<float> sizeStack;
    DebugDrawArray<float> alphaStack;
    DebugDrawArray<bool> magnifiedStack;
    DebugDrawArray<std::array<float, 16>> matrixStack;
    DebugDrawArray<uint32_t> idStack;
    DebugDrawArray<uint32_t> layerIdStack;

    DebugDrawArray<uint32_t> layerIds;  // in order of first use
    uint32_t currentLayer = 0;
    // Per layer k, the lists of points, lines and triangles at 3k, 3k+1, 3k+2.
    DebugDrawArray<DebugDrawArray<Vertex>> unsortedLists;
    DebugDrawArray<DebugDrawArray<Vertex>> sortedLists;
    DebugDrawArray<DebugDrawArray<TextRecord>> textLists;
    DebugDrawArray<char> textData;

    DebugDrawArray<DrawListEntry> drawList;
    DebugDrawArray<TextDrawListEntry> textDrawList;

    float cullingPlanes[6][4] = {};
    uint32_t cullingPlaneCount = 0;
    bool sortDone = false;
    bool endOfFrame = false;

private:
    template <class T>
    static void popKeepingFirst(DebugDrawArray<T>& stack) {
        if (stack.size() > 1) stack.pop();
    }
    void sort();
    void resetGizmoSelection();

    bool inPrimitive_ = false;
    PrimitiveType primitiveType_ = Points;
    bool primitiveSorted_ = false;
    uint32_t primitiveStart_ = 0;
    // Depth keys of one layer's sorted primitives, one array per type, kept for
    // the program's life; and the scratch vertices of the reordering.
    DebugDrawArray<float> keys_[3];
    DebugDrawArray<uint32_t> order_;
    DebugDrawArray<float> orderedKeys_;
    DebugDrawArray<Vertex> scratch_;
};

}  // namespace Kiln
