// The renderer's model of the geometry processor: the segment table, the
// modelview and projection stacks, viewports, lights, look-at, fog, the
// texture state, the geometry-mode and other-mode stacks, the vertex buffer
// and the transform groups frame interpolation reads. Vertex loads and
// triangles turn this state into per-vertex and per-frame records of the
// State's current workload; the CPU applies matrices to vertices only to get
// their screen positions.
#pragma once

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <optional>

#include "renderer/base/fixed_rect.h"
#include "renderer/base/matrix4.h"
#include "renderer/hle/gbi.h"
#include "renderer/hle/segmented_address.h"
#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

class State;
struct Workload;

inline constexpr uint32_t kRSPStackDepth = 16;
inline constexpr int32_t kRSPModelviewDepth = 32;
inline constexpr int32_t kRSPTransformGroupDepth = 256;
inline constexpr uint32_t kRSPLightSlots = 8;
inline constexpr uint32_t kRSPVertexCount = 256;
inline constexpr int16_t kRSPNoOrigin = 2048;

// Geometry-mode bits the vertex processing reads.
inline constexpr uint32_t kGeometryFog = 0x00010000;
inline constexpr uint32_t kGeometryLighting = 0x00020000;
inline constexpr uint32_t kGeometryTexgen = 0x00040000;
inline constexpr uint32_t kGeometryTexgenLinear = 0x00080000;
inline constexpr uint32_t kGeometryPointLighting = 0x00400000;

// A guest light record, 16 bytes copied verbatim in guest RAM's host word
// order: colour (r g b pad), its copy, direction (x y z pad), where a
// positional light keeps its constant attenuation in the colour's pad byte.
struct RSPLightSlot {
    std::array<uint8_t, 16> bytes{};

    // A byte and a halfword of the record by guest position (guest byte n
    // lives at n ^ 3, a guest halfword at n ^ 2).
    uint8_t byte(uint32_t guestOffset) const { return bytes[(guestOffset ^ 3) & 15]; }
    int16_t half(uint32_t guestOffset) const {
        const uint32_t at = (guestOffset ^ 2) & 14;
        return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    uint8_t colorByte(uint32_t component) const { return byte(component); }
    int8_t directionByte(uint32_t component) const { return static_cast<int8_t>(byte(8 + component)); }
    uint8_t constantAttenuation() const { return byte(3); }
};

// A vertex-buffer entry: the guest's 16-byte vertex verbatim (host word order).
struct RSPVertex {
    std::array<uint8_t, 16> bytes{};

    int16_t half(uint32_t guestOffset) const {
        const uint32_t at = (guestOffset ^ 2) & 14;
        return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    void setHalf(uint32_t guestOffset, int16_t value) {
        const uint32_t at = (guestOffset ^ 2) & 14;
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    }
    uint8_t byte(uint32_t guestOffset) const { return bytes[(guestOffset ^ 3) & 15]; }
    void setByte(uint32_t guestOffset, uint8_t value) { bytes[(guestOffset ^ 3) & 15] = value; }
};

// What the RSP's texture command set: tile, tile count (level + 1), on and
// the 0.16 scales.
struct RSPTextureState {
    uint8_t tile = 0;
    uint8_t levels = 0;
    uint8_t on = 0;
    uint16_t scaleS = 0;
    uint16_t scaleT = 0;
};

struct RSPOtherModeEntry {
    uint32_t L = 0;
    uint32_t H = 0;
};

// One projection level: view, projection, their product and its inverse.
struct RSPProjectionLevel {
    Matrix4 view{};
    Matrix4 projection{};
    Matrix4 viewProjection{};
    Matrix4 inverseViewProjection{};
};

// A stack of transform-group records with its change flag and the index of
// its current record in the workload's transform-group array.
struct RSPTransformGroupStack {
    std::array<TransformGroup, kRSPTransformGroupDepth> records{};
    int32_t depth = 1;
    uint8_t changed = 0;
    uint32_t index = 0;

    TransformGroup& top() { return records[depth - 1]; }
};

// A vertex override: raw host-order floats that replace the positions (slot
// 0) or velocities (slot 1) of the next vertex loads.
struct RSPVertexOverride {
    uint32_t source = 0;
    uint32_t base = 0;
    uint8_t enabled = 0;
};

// The split of a loaded projection with a fractional w into a view and a projection.
using CameraEstimator = void (*)(const Matrix4& m, Matrix4& view, Matrix4& projection);

class RSP {
public:
    explicit RSP(State* state);

    // Back to the defaults, at the start of every graphics task.
    void reset();
    // The per-frame reset of the extended part, at every frame's end.
    void resetExtended();

    // Copies `noN` and the flag values the RSP uses from the active table.
    void setGBIFlags(const GBI& gbi);
    void setSegment(uint32_t segment, uint32_t base) { segments[segment & 0xF] = base; }
    // A geometry address (vertices, matrices, calls) as a guest RAM offset.
    uint32_t fromSegmented(uint32_t address) const;
    void setVertexColorBase(uint32_t address) { vertexColorBase = fromSegmented(address); }

    // Matrices.
    void loadMatrix(uint32_t address, uint8_t params);
    void loadFloatMatrix(uint32_t address, uint8_t params);
    void popMatrix(uint32_t count);
    void pushProjection();
    void popProjection();
    void forceMatrix(uint32_t address);
    void setMatrixDirty(bool dirty) { mvpDirty = dirty ? 1 : 0; }
    void modifyMatrixElements(uint16_t offset, uint32_t value);
    void setExtendedMatrixA(uint32_t address);
    void setExtendedMatrixB(uint32_t address);

    // Viewports and clipping.
    void setViewport(uint32_t address);
    void setViewportAligned(uint32_t address, int16_t origin, int16_t offsetX, int16_t offsetY);
    void setViewportAlign(int16_t origin, int16_t offsetX, int16_t offsetY);
    void pushViewport();
    void popViewport();
    void setClipRatio(int16_t ratio);
    void setClipRatioComponent(uint32_t index, int16_t value);

    // Lights, look-at and fog.
    void setLight(uint32_t slot, uint32_t address);
    void setLightColor(uint32_t slot, uint32_t color);
    void setLightCount(uint32_t count);
    void setLookAt(uint32_t axis, uint32_t address);
    void setLookAtVectors(const float x[3], const float y[3]);
    void setFog(int16_t multiplier, int16_t offset);

    // Geometry and other modes.
    void setGeometryMode(uint32_t mask);
    void clearGeometryMode(uint32_t mask);
    void modifyGeometryMode(uint32_t clearMask, uint32_t setMask);
    void pushGeometryMode();
    void popGeometryMode();
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeH(uint32_t length, uint32_t shift, uint32_t data);
    void setOtherModeL(uint32_t length, uint32_t shift, uint32_t data);
    void pushOtherMode();
    void popOtherMode();

    // Texture and images.
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT);
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);

    // Extended commands.
    void setExtendedValue(uint32_t value);
    void setGBIOption(uint8_t value);
    void setAlwaysBranch(bool enabled) { alwaysBranch = enabled ? 1 : 0; }
    void setVertexOverride(bool enabled, uint32_t slot, uint32_t source, uint32_t base);
    void pushTransformGroup(const TransformGroup& group, bool push, bool projection);
    void popTransformGroup(uint32_t count, bool projection);
    void editTransformGroup(uint32_t address, bool projection, const TransformGroup& settings);

    // Vertex loads: ignored when first > 255 or first + count > 256.
    void setVertex(uint32_t address, uint32_t count, uint32_t first);
    void setVertexPD(uint32_t address, uint32_t count, uint32_t first);
    void setVertexWithVelocity(uint32_t address, uint32_t count, uint32_t first);
    // Turns buffer entries [first, end) loaded from `address` into workload records.
    template <uint32_t Stride>
    void processVertices(uint32_t address, uint32_t first, uint32_t end);

    // Triangles and vertex edits.
    void drawIndexedTri(uint32_t a, uint32_t b, uint32_t c, bool raw);
    void drawTri(uint32_t a, uint32_t b, uint32_t c) { drawIndexedTri(a, b, c, false); }
    void modifyVertex(uint16_t index, uint32_t where, uint32_t value);
    // The translated target when the branch is taken (the handler's command
    // pointer branches to it), else nothing.
    std::optional<uint32_t> branchZ(uint32_t target, uint32_t index, uint32_t threshold);
    std::optional<uint32_t> branchW(uint32_t target, uint32_t index, uint32_t threshold);
    void vertexTestZ(uint32_t index);
    void endVertexTestZ();

    // Registers the current view-projection with the workload and a
    // projection of its type with the current framebuffer pair.
    void addCurrentProjection();
    // 1 (perspective) when the top projection's m33 is 0 and |m11| > 1e-6, else 2.
    uint32_t projectionType() const {
        const Matrix4& p = projection().projection;
        return (p[15] == 0.0f && std::fabs(p[5]) > 1e-6f) ? 1 : 2;
    }

    // The tops of the stacks.
    uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }
    Matrix4& modelview() { return modelviewStack[modelviewStackSize - 1]; }
    RSPProjectionLevel& projection() { return projectionStack[projectionStackSize - 1]; }
    const RSPProjectionLevel& projection() const { return projectionStack[projectionStackSize - 1]; }
    const RSPViewport& viewport() const { return viewportStack[viewportStackSize - 1]; }
    const RSPOtherModeEntry& otherMode() const { return otherModeStack[otherModeStackSize - 1]; }
    // Light slots the readers use: at most seven lights and the ambient one.
    uint32_t usedLightCount() const { return lightCount < kRSPLightSlots - 1 ? lightCount : kRSPLightSlots - 1; }

    State* state;

    std::array<Matrix4, kRSPModelviewDepth> modelviewStack{};
    std::array<uint32_t, kRSPModelviewDepth> modelviewSegmentedAddresses{};
    std::array<uint32_t, kRSPModelviewDepth> modelviewPhysicalAddresses{};
    int32_t modelviewStackSize = 1;

    std::array<RSPProjectionLevel, kRSPStackDepth> projectionStack{};
    std::array<uint32_t, kRSPStackDepth> projectionSegmentedAddresses{};
    std::array<uint32_t, kRSPStackDepth> projectionPhysicalAddresses{};
    int32_t projectionStackSize = 1;

    // The per-vertex values of the next vertex load.
    uint16_t viewProjectionIndex = 0;
    uint16_t worldTransformIndex = 0;
    uint16_t fogValue = 0;
    uint16_t lightIndexValue = 0;
    uint16_t lookAtValue = 0;
    uint8_t lightCountValue = 0;

    uint8_t projectionChanged = 0;
    uint8_t inverseViewProjectionValid = 0;
    uint8_t viewportChanged = 0;

    Matrix4 mvp{};
    uint8_t mvpDirty = 0;
    uint8_t mvpForced = 0;

    int32_t currentProjectionIndex = -1;

    std::array<RSPViewport, kRSPStackDepth> viewportStack{};
    int32_t viewportStackSize = 1;
    std::array<int16_t, 4> clipRatios{1, 1, -1, -1};  // -x, -y, +x, +y

    std::array<RSPVertex, kRSPVertexCount> vertices{};
    std::array<uint32_t, kRSPVertexCount> globalVertexIndices{};
    std::bitset<kRSPVertexCount> usedVertices;

    std::array<RSPLightSlot, kRSPLightSlots> lights{};
    uint32_t lightCount = 0;
    uint32_t fogIndex = 0;
    uint32_t firstLightIndex = 0;
    uint32_t lightRecordCount = 0;
    uint32_t lookAtIndex = 0;
    uint32_t vertexColorBase = 0;

    uint8_t fogChanged = 1;
    uint8_t lightsChanged = 0;
    uint8_t lookAtChanged = 1;

    float lookAtX[3] = {};
    float lookAtY[3] = {};

    std::array<RSPOtherModeEntry, kRSPStackDepth> otherModeStack{};
    int32_t otherModeStackSize = 1;
    std::array<uint32_t, kRSPStackDepth> geometryModeStack{};
    int32_t geometryModeStackSize = 1;

    RSPTextureState texture;
    // The 2D families' object render mode, copied into draws as the extended value.
    uint32_t extendedValue = 0;
    std::array<uint8_t, 256> objectTextureBuffer{};
    std::array<uint32_t, 4> objectStatus{};

    float fogMultiplier = 0.0f;
    float fogOffset = 0.0f;

    uint8_t noN = 0;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontValue = 0;
    uint32_t projectionMatrixBit = 0;
    uint32_t loadMatrixBit = 0;
    uint32_t pushMatrixBit = 0;
    uint32_t shadingSmoothBit = 0;
    SegmentTable segments{};

    int16_t viewportOrigin = kRSPNoOrigin;
    int16_t viewportOffsetX = 0;  // quarter pixels
    int16_t viewportOffsetY = 0;
    std::array<int16_t, kRSPStackDepth> viewportOrigins{};

    uint8_t vertexTestMode = 0;  // 0 none, 1 test, 2 end
    uint32_t vertexTestIndex = 0;

    RSPTransformGroupStack modelviewGroups;
    RSPTransformGroupStack projectionGroups;

    Matrix4 extendedMatrixA = kIdentityMatrix;
    Matrix4 extendedMatrixB = kIdentityMatrix;
    Matrix4 extendedMatrixAB = kIdentityMatrix;
    Matrix4 inverseExtendedMatrixA = kIdentityMatrix;
    Matrix4 inverseExtendedMatrixB = kIdentityMatrix;
    Matrix4 inverseExtendedMatrixAB = kIdentityMatrix;

    std::array<RSPVertexOverride, 2> vertexOverrides{};  // positions, velocities
    uint8_t alwaysBranch = 0;

    // How a fractional-w projection load is split (frame interpolation's estimate).
    CameraEstimator cameraEstimator;

private:
    // The top viewport's rectangle within its clip ratios, in quarter
    // pixels; kept until the viewport or the ratios change.
    const FixedRect& viewportBounds();

    FixedRect viewportBoundsRect;
    bool viewportBoundsValid = false;

    void applyMatrix(const Matrix4& m, uint8_t params, uint32_t address);
    void storeViewport(uint32_t address, int16_t origin, int16_t offsetX, int16_t offsetY);
    void extendedMatricesChanged();
    // x·R0 + y·R1 + z·R2 with the first three rows of A·B.
    void rotateByExtended(float x, float y, float z, float out[3]) const;
    RSPLight lightRecord(const RSPLightSlot& slot, bool positional) const;
    // Steps of the vertex processing before and after the per-vertex records.
    void prepareVertexRecords(Workload& workload);
    void applyVertexOverrides(Workload& workload, uint32_t address, uint32_t stride, uint32_t first, uint32_t end);
    void computeScreenPositions(Workload& workload, uint32_t start, uint32_t count);
    // The duplicate of a used vertex, so that edits leave earlier triangles alone.
    void duplicateVertex(uint32_t index);
    bool depthBranchForced() const;
    void widenBounds(Workload& workload, uint32_t a, uint32_t b, uint32_t c, uint32_t g);
};

}  // namespace Kiln
