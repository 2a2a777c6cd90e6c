#include "renderer/hle/rsp.h"

#include <cmath>
#include <cstring>

#include "renderer/gpu/frame_interpolation.h"
#include "renderer/hle/fixed_matrix.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

constexpr Matrix4 kZeroMatrix{};
constexpr RSPOtherModeEntry kDefaultOtherMode{0, 0x00080CFF};
constexpr uint32_t kDefaultGeometryMode = 0x00800000;

FloatMatrix& elements(Matrix4& m) { return *reinterpret_cast<FloatMatrix*>(m.data()); }

// The guest's 16.16 matrix at a RAM offset.
Matrix4 readFixedMatrix(const GuestMemoryView& memory, uint32_t offset) {
    std::array<uint8_t, 64> raw;
    memory.copyRaw(offset, raw);
    Matrix4 m;
    fixedMatrixToFloat(raw.data(), elements(m));
    return m;
}

// Sixteen host-order floats at a RAM offset, row by row.
Matrix4 readFloatMatrix(const GuestMemoryView& memory, uint32_t offset) {
    std::array<uint8_t, 64> raw;
    memory.copyRaw(offset, raw);
    Matrix4 m;
    std::memcpy(m.data(), raw.data(), sizeof m);
    return m;
}

RSPLightSlot readLightSlot(const GuestMemoryView& memory, uint32_t offset) {
    RSPLightSlot slot;
    memory.copyRaw(offset, slot.bytes);
    return slot;
}

}  // namespace

RSP::RSP(State* state) : state(state), cameraEstimator(&estimateViewAndProjection) { reset(); }

void RSP::setGBIFlags(const GBI& gbi) {
    noN = gbi.options[kGBIOptionNoN];
    cullBothMask = gbi.flagValue(GBIFlag::CULL_BOTH);
    cullFrontValue = gbi.flagValue(GBIFlag::CULL_FRONT);
    projectionMatrixBit = gbi.flagValue(GBIFlag::MTX_PROJECTION);
    loadMatrixBit = gbi.flagValue(GBIFlag::MTX_LOAD);
    pushMatrixBit = gbi.flagValue(GBIFlag::MTX_PUSH);
    shadingSmoothBit = gbi.flagValue(GBIFlag::SHADING_SMOOTH);
}

void RSP::reset() {
    viewportBoundsValid = false;
    modelviewStackSize = projectionStackSize = viewportStackSize = 1;
    geometryModeStackSize = otherModeStackSize = 1;
    modelviewStack.fill(kZeroMatrix);
    projectionStack[0] = {};
    mvp = kZeroMatrix;
    modelviewSegmentedAddresses.fill(0);
    modelviewPhysicalAddresses.fill(0);
    projectionSegmentedAddresses.fill(0);
    projectionPhysicalAddresses.fill(0);

    vertices.fill({});
    globalVertexIndices.fill(0);
    usedVertices.reset();
    lights.fill({});
    segments.fill(0);
    viewportStack[0] = {};
    clipRatios = {1, 1, -1, -1};

    currentProjectionIndex = -1;
    viewProjectionIndex = worldTransformIndex = fogValue = lightIndexValue = lookAtValue = 0;
    lightCountValue = 0;
    projectionChanged = inverseViewProjectionValid = viewportChanged = 0;
    mvpDirty = mvpForced = 0;

    lightCount = fogIndex = firstLightIndex = lightRecordCount = lookAtIndex = vertexColorBase = 0;
    fogMultiplier = fogOffset = 0.0f;
    fogChanged = 1;
    lightsChanged = 0;
    lookAtChanged = 1;
    for (float& value : lookAtX) value = 0.0f;
    for (float& value : lookAtY) value = 0.0f;

    otherModeStack[0] = kDefaultOtherMode;
    geometryModeStack[0] = kDefaultGeometryMode;
    texture = {};
    resetExtended();
}

void RSP::resetExtended() {
    vertexTestMode = 0;
    viewportOrigin = kRSPNoOrigin;
    viewportOffsetX = viewportOffsetY = 0;
    viewportOrigins[0] = kRSPNoOrigin;
    for (RSPTransformGroupStack* stack : {&modelviewGroups, &projectionGroups}) {
        stack->depth = 1;
        stack->records[0] = TransformGroup{};
        stack->changed = 0;
        stack->index = 0;
    }
    extendedMatrixA = extendedMatrixB = extendedMatrixAB = kIdentityMatrix;
    inverseExtendedMatrixA = inverseExtendedMatrixB = inverseExtendedMatrixAB = kIdentityMatrix;
    vertexOverrides = {};
    alwaysBranch = 0;
}

uint32_t RSP::fromSegmented(uint32_t address) const {
    return translateSegmented(segments, state->extendedRDRAM, address);
}

// Matrices.

void RSP::loadMatrix(uint32_t address, uint8_t params) {
    applyMatrix(readFixedMatrix(state->memory(), fromSegmented(address)), params, address);
}

void RSP::loadFloatMatrix(uint32_t address, uint8_t params) {
    applyMatrix(readFloatMatrix(state->memory(), fromSegmented(address)), params, address);
}

void RSP::applyMatrix(const Matrix4& m, uint8_t params, uint32_t address) {
    const uint32_t physical = fromSegmented(address);
    if ((params & projectionMatrixBit) != 0) {
        RSPProjectionLevel& level = projection();
        if ((params & loadMatrixBit) != 0) {
            level.viewProjection = m;
            if (hasFractionalW(m)) {
                cameraEstimator(m, level.view, level.projection);
            } else {
                level.projection = m;
                level.view = kIdentityMatrix;
            }
        } else {
            level.viewProjection = multiplyMatrices(m, level.viewProjection);
            if (!isAffineMatrix(m) || isIdentityMatrix(m)) {
                level.projection = multiplyMatrices(m, level.projection);
            } else {
                level.view = multiplyMatrices(m, level.view);
            }
        }
        projectionSegmentedAddresses[projectionStackSize - 1] = address;
        projectionPhysicalAddresses[projectionStackSize - 1] = physical;
        projectionChanged = 1;
        inverseViewProjectionValid = 0;
        // The combined matrix follows the new view-projection.
        mvpDirty = 1;
        return;
    }
    if ((params & pushMatrixBit) != 0 && modelviewStackSize < kRSPModelviewDepth) {
        const int32_t previous = modelviewStackSize - 1;
        modelviewStackSize += 1;
        modelviewStack[previous + 1] = modelviewStack[previous];
        modelviewSegmentedAddresses[previous + 1] = modelviewSegmentedAddresses[previous];
        modelviewPhysicalAddresses[previous + 1] = modelviewPhysicalAddresses[previous];
    }
    Matrix4& top = modelview();
    top = (params & loadMatrixBit) != 0 ? m : multiplyMatrices(m, top);
    modelviewSegmentedAddresses[modelviewStackSize - 1] = address;
    modelviewPhysicalAddresses[modelviewStackSize - 1] = physical;
    mvpDirty = 1;
}

void RSP::popMatrix(uint32_t count) {
    for (uint32_t i = 0; i < count && modelviewStackSize > 1; ++i) {
        modelviewStackSize -= 1;
        mvpDirty = 1;
    }
}

void RSP::pushProjection() {
    if (projectionStackSize >= static_cast<int32_t>(kRSPStackDepth)) return;
    const int32_t previous = projectionStackSize - 1;
    projectionStackSize += 1;
    projectionStack[previous + 1] = projectionStack[previous];
    projectionSegmentedAddresses[previous + 1] = projectionSegmentedAddresses[previous];
    projectionPhysicalAddresses[previous + 1] = projectionPhysicalAddresses[previous];
}

void RSP::popProjection() {
    if (projectionStackSize <= 1) return;
    projectionStackSize -= 1;
    mvpDirty = 1;
    projectionChanged = 1;
}

void RSP::forceMatrix(uint32_t address) {
    mvp = readFixedMatrix(state->memory(), fromSegmented(address));
    mvpForced = 1;
    mvpDirty = 0;
}

void RSP::modifyMatrixElements(uint16_t offset, uint32_t value) {
    uint32_t c = (static_cast<uint32_t>(offset) + 0x80) & 0xFFFF;
    Matrix4* target;
    if (c >= 0xC0) return;
    if (c >= 0x80) {
        target = &mvp;
        mvpForced = 1;
        c -= 0x80;
    } else if (c >= 0x40) {
        target = &projection().viewProjection;
        projectionChanged = 1;
        c -= 0x40;
    } else {
        target = &modelview();
    }
    const bool integerParts = c < 0x20;
    const uint32_t element = integerParts ? c : c - 0x20;
    const int row = static_cast<int>(element >> 3);
    const int column = static_cast<int>((element >> 1) & 3);
    const int32_t first = static_cast<int16_t>(value >> 16);
    const int32_t second = static_cast<int16_t>(value & 0xFFFF);
    FloatMatrix& m = elements(*target);
    if (integerParts) {
        setMatrixElementInteger(m, row, column, first);
        setMatrixElementInteger(m, row, column + 1, second);
    } else {
        setMatrixElementFraction(m, row, column, first);
        setMatrixElementFraction(m, row, column + 1, second);
    }
}

void RSP::setExtendedMatrixA(uint32_t address) {
    extendedMatrixA = readFloatMatrix(state->memory(), fromSegmented(address));
    inverseExtendedMatrixA = invertMatrix(extendedMatrixA);
    extendedMatricesChanged();
}

void RSP::setExtendedMatrixB(uint32_t address) {
    extendedMatrixB = readFloatMatrix(state->memory(), fromSegmented(address));
    inverseExtendedMatrixB = invertMatrix(extendedMatrixB);
    extendedMatricesChanged();
}

void RSP::extendedMatricesChanged() {
    extendedMatrixAB = multiplyMatrices(extendedMatrixA, extendedMatrixB);
    inverseExtendedMatrixAB = invertMatrix(extendedMatrixAB);
    projectionChanged = 1;
    mvpDirty = 1;
    lightsChanged = 1;
    lookAtChanged = 1;
}

void RSP::rotateByExtended(float x, float y, float z, float out[3]) const {
    const Matrix4& r = extendedMatrixAB;
    for (int c = 0; c < 3; ++c) out[c] = x * r[c] + y * r[4 + c] + z * r[8 + c];
}

void RSP::addCurrentProjection() {
    Workload& workload = state->currentWorkload();
    if (projectionGroups.changed) {
        projectionGroups.index = static_cast<uint32_t>(workload.transformGroups.size());
        workload.transformGroups.push_back(projectionGroups.top());
        projectionGroups.changed = 0;
    }
    if (projectionChanged || viewportChanged) {
        const RSPProjectionLevel& level = projection();
        std::vector<uint32_t>& groups = workload.transformGroupIndices[ProjectionGroups];
        viewProjectionIndex = static_cast<uint16_t>(workload.viewProjTransforms.size());
        workload.transformAddresses.emplace(projectionPhysicalAddresses[projectionStackSize - 1],
                                            static_cast<uint32_t>(groups.size()));
        workload.viewEstimates.push_back(multiplyMatrices(inverseExtendedMatrixA, level.view));
        workload.projEstimates.push_back(multiplyMatrices(inverseExtendedMatrixB, level.projection));
        workload.viewProjTransforms.push_back(multiplyMatrices(inverseExtendedMatrixAB, level.viewProjection));
        groups.push_back(projectionGroups.index);
        workload.rspViewports.push_back(viewport());
        workload.viewportOrigins.push_back(static_cast<uint16_t>(viewportOrigins[viewportStackSize - 1]));
        workload.clipRatios.insert(workload.clipRatios.end(), clipRatios.begin(), clipRatios.end());
        projectionChanged = 0;
        viewportChanged = 0;
    }
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    currentProjectionIndex = static_cast<int32_t>(pair.addProjection(projectionType(), viewProjectionIndex));
}

// Viewports and clipping.

void RSP::setViewport(uint32_t address) { storeViewport(address, viewportOrigin, viewportOffsetX, viewportOffsetY); }

void RSP::setViewportAligned(uint32_t address, int16_t origin, int16_t offsetX, int16_t offsetY) {
    storeViewport(address, origin, offsetX, offsetY);
}

void RSP::setViewportAlign(int16_t origin, int16_t offsetX, int16_t offsetY) {
    viewportOrigin = origin;
    viewportOffsetX = offsetX;
    viewportOffsetY = offsetY;
}

void RSP::storeViewport(uint32_t address, int16_t origin, int16_t offsetX, int16_t offsetY) {
    viewportBoundsValid = false;
    const GuestMemoryView memory = state->memory();
    const uint32_t at = fromSegmented(address);
    int16_t v[8];
    for (uint32_t i = 0; i < 8; ++i) v[i] = static_cast<int16_t>(memory.half(at + 2 * i));
    int32_t translateX = v[4];
    if (origin < kRSPNoOrigin) translateX += int32_t(state->rdp->colorImage.width) * origin * 4 / 1024;
    RSPViewport& top = viewportStack[viewportStackSize - 1];
    top.scale[0] = v[0] / 4.0f;
    top.scale[1] = v[1] / 4.0f;
    top.scale[2] = v[2] / 1024.0f;
    top.translate[0] = static_cast<float>(translateX + offsetX) / 4.0f;
    top.translate[1] = static_cast<float>(v[5] + offsetY) / 4.0f;
    top.translate[2] = v[6] / 1024.0f;
    viewportOrigins[viewportStackSize - 1] = origin;
    viewportChanged = 1;
}

void RSP::pushViewport() {
    if (viewportStackSize >= static_cast<int32_t>(kRSPStackDepth)) return;
    viewportStack[viewportStackSize] = viewportStack[viewportStackSize - 1];
    viewportOrigins[viewportStackSize] = viewportOrigins[viewportStackSize - 1];
    viewportStackSize += 1;
}

void RSP::popViewport() {
    viewportBoundsValid = false;
    if (viewportStackSize <= 1) return;
    viewportStackSize -= 1;
    viewportChanged = 1;
}

void RSP::setClipRatio(int16_t ratio) {
    viewportBoundsValid = false;
    const int16_t negative = static_cast<int16_t>(-ratio);
    clipRatios = {ratio, ratio, negative, negative};
    viewportChanged = 1;
}

void RSP::setClipRatioComponent(uint32_t index, int16_t value) {
    viewportBoundsValid = false;
    clipRatios[index & 3] = value;
    viewportChanged = 1;
}

// Lights, look-at and fog.

void RSP::setLight(uint32_t slot, uint32_t address) {
    lights[slot & 7] = readLightSlot(state->memory(), fromSegmented(address));
    lightsChanged = 1;
}

void RSP::setLightColor(uint32_t slot, uint32_t color) {
    RSPLightSlot& light = lights[slot & 7];
    std::memcpy(&light.bytes[0], &color, 4);
    std::memcpy(&light.bytes[4], &color, 4);
    lightsChanged = 1;
}

void RSP::setLightCount(uint32_t count) {
    lightCount = count & 0xFF;
    lightsChanged = 1;
}

void RSP::setLookAt(uint32_t axis, uint32_t address) {
    const RSPLightSlot record = readLightSlot(state->memory(), fromSegmented(address));
    float direction[3];
    for (uint32_t c = 0; c < 3; ++c) direction[c] = record.directionByte(c);
    if (direction[0] != 0.0f || direction[1] != 0.0f || direction[2] != 0.0f) {
        const float length =
            std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
        for (float& value : direction) value /= length;
    }
    float* out = axis == 0 ? lookAtX : lookAtY;
    for (uint32_t c = 0; c < 3; ++c) out[c] = direction[c];
    lookAtChanged = 1;
}

void RSP::setLookAtVectors(const float x[3], const float y[3]) {
    for (uint32_t c = 0; c < 3; ++c) {
        lookAtX[c] = x[c];
        lookAtY[c] = y[c];
    }
    lookAtChanged = 1;
}

void RSP::setFog(int16_t multiplier, int16_t offset) {
    fogMultiplier = multiplier;
    fogOffset = offset;
    fogChanged = 1;
}

// Geometry and other modes.

void RSP::setGeometryMode(uint32_t mask) { modifyGeometryMode(~0u, mask); }

void RSP::clearGeometryMode(uint32_t mask) { modifyGeometryMode(~mask, 0); }

void RSP::modifyGeometryMode(uint32_t clearMask, uint32_t setMask) {
    uint32_t& top = geometryModeStack[geometryModeStackSize - 1];
    top = (top & clearMask) | setMask;
    state->updateDrawStatusAttribute(DrawStateChange::GeometryMode);
}

void RSP::pushGeometryMode() {
    if (geometryModeStackSize >= static_cast<int32_t>(kRSPStackDepth)) return;
    geometryModeStack[geometryModeStackSize] = geometryModeStack[geometryModeStackSize - 1];
    geometryModeStackSize += 1;
}

void RSP::popGeometryMode() {
    if (geometryModeStackSize <= 1) return;
    geometryModeStackSize -= 1;
    state->updateDrawStatusAttribute(DrawStateChange::GeometryMode);
}

void RSP::setOtherMode(uint32_t high, uint32_t low) {
    otherModeStack[otherModeStackSize - 1] = {low, high};
    state->rdp->setOtherMode(high, low);
}

namespace {
uint32_t replaceBits(uint32_t word, uint32_t length, uint32_t shift, uint32_t data) {
    const uint64_t field = ((uint64_t(1) << (length & 63)) - 1) << (shift & 63);
    return (word & ~static_cast<uint32_t>(field)) | data;
}
}  // namespace

void RSP::setOtherModeH(uint32_t length, uint32_t shift, uint32_t data) {
    RSPOtherModeEntry& top = otherModeStack[otherModeStackSize - 1];
    top.H = replaceBits(top.H, length, shift, data);
    state->rdp->setOtherMode(top.H, top.L);
}

void RSP::setOtherModeL(uint32_t length, uint32_t shift, uint32_t data) {
    RSPOtherModeEntry& top = otherModeStack[otherModeStackSize - 1];
    top.L = replaceBits(top.L, length, shift, data);
    state->rdp->setOtherMode(top.H, top.L);
}

void RSP::pushOtherMode() {
    if (otherModeStackSize >= static_cast<int32_t>(kRSPStackDepth)) return;
    otherModeStack[otherModeStackSize] = otherModeStack[otherModeStackSize - 1];
    otherModeStackSize += 1;
}

void RSP::popOtherMode() {
    if (otherModeStackSize <= 1) return;
    otherModeStackSize -= 1;
    state->rdp->setOtherMode(otherMode().H, otherMode().L);
}

// Texture and images.

void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT) {
    texture.tile = tile;
    texture.levels = static_cast<uint8_t>(level + 1);
    texture.on = on;
    texture.scaleS = scaleS;
    texture.scaleT = scaleT;
}

void RSP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    state->rdp->setColorImage(fmt, siz, width, translateSegmentedImage(segments, state->extendedRDRAM, address));
}

void RSP::setDepthImage(uint32_t address) {
    state->rdp->setDepthImage(translateSegmentedImage(segments, state->extendedRDRAM, address));
}

void RSP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    state->rdp->setTextureImage(fmt, siz, width, translateSegmentedImage(segments, state->extendedRDRAM, address));
}

// Extended commands.

void RSP::setExtendedValue(uint32_t value) {
    extendedValue = value;
    state->updateDrawStatusAttribute(DrawStateChange::RSPExtended);
}

void RSP::setGBIOption(uint8_t value) {
    if (value == noN) return;
    state->flush();
    noN = value;
}

void RSP::setVertexOverride(bool enabled, uint32_t slot, uint32_t source, uint32_t base) {
    RSPVertexOverride& entry = vertexOverrides[slot & 1];
    entry.enabled = enabled ? 1 : 0;
    entry.source = source;
    entry.base = base;
}

void RSP::pushTransformGroup(const TransformGroup& group, bool push, bool projectionStack) {
    RSPTransformGroupStack& stack = projectionStack ? projectionGroups : modelviewGroups;
    if (push && stack.depth < kRSPTransformGroupDepth) stack.depth += 1;
    stack.top() = group;
    stack.changed = 1;
}

void RSP::popTransformGroup(uint32_t count, bool projectionStack) {
    RSPTransformGroupStack& stack = projectionStack ? projectionGroups : modelviewGroups;
    for (uint32_t i = 0; i < count && stack.depth > 1; ++i) {
        stack.depth -= 1;
        stack.changed = 1;
    }
}

void RSP::editTransformGroup(uint32_t address, bool projectionStack, const TransformGroup& settings) {
    Workload& workload = state->currentWorkload();
    const std::vector<uint32_t>& projectionList = workload.transformGroupIndices[ProjectionGroups];
    const std::vector<uint32_t>& worldList = workload.transformGroupIndices[WorldGroups];
    const auto [begin, end] = workload.transformAddresses.equal_range(fromSegmented(address));
    for (auto entry = begin; entry != end; ++entry) {
        const uint32_t position = entry->second;
        uint32_t group;
        if (projectionStack && position < projectionList.size()) {
            group = projectionList[position];
        } else if (position < worldList.size()) {
            group = worldList[position];
        } else {
            continue;
        }
        if (group >= workload.transformGroups.size()) continue;
        TransformGroup& record = workload.transformGroups[group];
        if (record.editable != 1) continue;
        const uint32_t id = record.id;
        record = settings;
        record.id = id;
    }
}

}  // namespace Kiln
