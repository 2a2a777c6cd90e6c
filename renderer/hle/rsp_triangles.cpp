// Triangles as face indices of the current draw call, the drawn-area bounds
// of the framebuffer pair, edits of loaded vertices, and the depth-dependent
// branches and vertex depth test. Nothing is clipped or rasterised here.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "renderer/base/application_configuration.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

constexpr uint32_t kOtherModeDepthUpdate = 0x20;

// Screen coordinates in quarter pixels, saturated to the 32-bit range:
// trunc(4x) and 4 ceil(x) of a finite x.
constexpr float kFarOff = 1e10f;

int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t truncQuarter(float x) {
    const float v = 4.0f * x;
    if (!(v > -kFarOff)) return std::numeric_limits<int32_t>::min();
    if (v > kFarOff) return std::numeric_limits<int32_t>::max();
    return saturate(static_cast<int64_t>(v));
}

int32_t ceilQuarter(float x) {
    if (!(x > -kFarOff)) return std::numeric_limits<int32_t>::min();
    if (x > kFarOff) return std::numeric_limits<int32_t>::max();
    int64_t whole = static_cast<int64_t>(x);
    if (static_cast<float>(whole) < x) whole += 1;
    return saturate(4 * whole);
}

// Every texel coordinate in [-2^31, 2^31): there trunc_w and ceil_w are
// defined and keep order, so the extremes of the corners convert once per
// axis. Otherwise (NaN, infinities, far values) each corner adds its own.
TexelSpan cornerTexelSpan(const float* texcoords, const uint32_t corners[3]) {
    const float* a = texcoords + 2 * size_t(corners[0]);
    const float* b = texcoords + 2 * size_t(corners[1]);
    const float* c = texcoords + 2 * size_t(corners[2]);
    const float minS = std::min({a[0], b[0], c[0]}), maxS = std::max({a[0], b[0], c[0]});
    const float minT = std::min({a[1], b[1], c[1]}), maxT = std::max({a[1], b[1], c[1]});
    // Without a NaN the extremes tell the range of all six (a NaN makes the
    // sum NaN; so does inf - inf, which takes the per-corner way as well).
    const bool noNaN = !std::isnan(a[0] + a[1] + b[0] + b[1] + c[0] + c[1]);
    const auto inRange = [](float low, float high) { return low >= -2147483648.0f && high < 2147483648.0f; };
    TexelSpan span;
    if (noNaN && inRange(minS, maxS) && inRange(minT, maxT)) {
        span.minS = qv::trunc_w(minS);
        span.maxS = qv::ceil_w(maxS);
        span.minT = qv::trunc_w(minT);
        span.maxT = qv::ceil_w(maxT);
        return span;
    }
    for (const float* p : {a, b, c}) span.add(p[0], p[1]);
    return span;
}

}  // namespace

void RSP::drawIndexedTri(uint32_t a, uint32_t b, uint32_t c, bool raw) {
    const uint32_t g = geometryMode();
    if (cullBothMask != 0 && (g & cullBothMask) == cullBothMask) return;
    if (!raw && (a >= kRSPVertexCount || b >= kRSPVertexCount || c >= kRSPVertexCount)) return;
    // The workload stays the current one for the whole triangle.
    Workload& workload = state->currentWorkload();
    {
        // A corner never loaded this frame has no per-vertex records: the triangle is dropped.
        const uint64_t loaded = workload.worldIndices.size();
        const auto missing = [&](uint32_t i) { return (raw ? i : globalVertexIndices[i]) >= loaded; };
        if (missing(a) || missing(b) || missing(c)) return;
    }

    RDP& rdp = *state->rdp;
    rdp.checkFramebufferPair();

    const uint32_t type = projectionType();
    if (!workload.framebufferPairs[workload.currentFramebufferPairIndex()].lastProjectionIs(viewProjectionIndex, type)) {
        state->flush();
        addCurrentProjection();
    }

    DrawCall& call = state->drawCall;
    if (call.textureOn != texture.on || call.textureTile != texture.tile || call.textureLevels != texture.levels) {
        // The draw that closes keeps the texture state it was drawn with.
        state->flush();
        call.textureOn = texture.on;
        call.textureTile = texture.tile;
        call.textureLevels = texture.levels;
        state->updateDrawStatusAttribute(DrawStateChange::Texture);
    }
    if (state->checkDrawState()) state->loadDrawState();

    if (cullFrontValue != 0 && (g & cullBothMask) == cullFrontValue) std::swap(a, c);

    uint32_t corners[3] = {a, b, c};
    if (!raw) {
        for (uint32_t& corner : corners) {
            usedVertices[corner] = true;
            corner = globalVertexIndices[corner];
        }
    }
    // The tiles are widened once for the three corners.
    rdp.extendTileBounds(cornerTexelSpan(workload.texcoords.data(), corners));
    workload.faceIndices.insert(workload.faceIndices.end(), std::begin(corners), std::end(corners));
    const uint16_t* worlds = workload.worldIndices.data();
    const uint16_t w0 = worlds[corners[0]], w1 = worlds[corners[1]], w2 = worlds[corners[2]];
    call.minWorldTransformIndex = std::min({call.minWorldTransformIndex, w0, w1, w2});
    call.maxWorldTransformIndex = std::max({call.maxWorldTransformIndex, w0, w1, w2});

    widenBounds(workload, corners[0], corners[1], corners[2], g);
    call.triangleCount += 1;
}

void RSP::widenBounds(Workload& workload, uint32_t a, uint32_t b, uint32_t c, uint32_t g) {
    const float* A = &workload.screenPositions[4 * size_t(a)];
    const float* B = &workload.screenPositions[4 * size_t(b)];
    const float* C = &workload.screenPositions[4 * size_t(c)];
    if ((g & cullBothMask) != 0) {
        const float cross = (B[1] - A[1]) * (C[0] - A[0]) - (C[1] - A[1]) * (B[0] - A[0]);
        if (!(cross >= 0.0f)) return;
    }
    // A corner at w = 0 (or beyond any range) has no place on the screen.
    for (const float* p : {A, B, C}) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return;
    }
    const FixedRect& scissor = state->rdp->scissor();
    if (scissor.isEmpty()) return;
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    pair.scissorRect.merge(scissor);
    // trunc and ceil keep order: the extremes of the corners give the rectangle.
    const FixedRect triangle(truncQuarter(std::min({A[0], B[0], C[0]})), truncQuarter(std::min({A[1], B[1], C[1]})),
                             ceilQuarter(std::max({A[0], B[0], C[0]})), ceilQuarter(std::max({A[1], B[1], C[1]})));
    const FixedRect drawn = triangle.intersection(scissor).intersection(viewportBounds());
    if (drawn.isEmpty()) return;
    pair.drawColorRect.merge(drawn);
    if ((otherMode().L & kOtherModeDepthUpdate) != 0) pair.drawDepthRect.merge(drawn);
}

const FixedRect& RSP::viewportBounds() {
    if (viewportBoundsValid) return viewportBoundsRect;
    viewportBoundsRect = viewportClipRect(viewport(), clipRatios.data());
    viewportBoundsValid = true;
    return viewportBoundsRect;
}

void RSP::duplicateVertex(uint32_t index) {
    Workload& w = state->currentWorkload();
    const size_t e = globalVertexIndices[index];
    const auto again = [e](auto& list, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            const auto value = list[width * e + i];
            list.push_back(value);
        }
    };
    again(w.positions, 3);
    again(w.positionVelocities, 3);
    again(w.colors, 4);
    again(w.texcoords, 2);
    again(w.texcoordVelocities, 2);
    again(w.viewProjIndices, 1);
    again(w.worldIndices, 1);
    again(w.fogIndices, 1);
    again(w.lightIndices, 1);
    again(w.lightCounts, 1);
    again(w.lookAtIndices, 1);
    again(w.clipPositions, 4);
    again(w.screenPositions, 4);
    globalVertexIndices[index] = static_cast<uint32_t>(w.worldIndices.size() - 1);
    usedVertices.reset(index);
}

void RSP::modifyVertex(uint16_t index, uint32_t where, uint32_t value) {
    if (index >= kRSPVertexCount) return;
    Workload& w = state->currentWorkload();
    if (globalVertexIndices[index] >= w.worldIndices.size()) return;  // never loaded this frame
    if (usedVertices.test(index)) duplicateVertex(index);
    const size_t e = globalVertexIndices[index];
    switch (where) {
        case 16:
            for (uint32_t c = 0; c < 4; ++c) w.colors[4 * e + c] = static_cast<uint8_t>(value >> (24 - 8 * c));
            w.fogIndices[e] = 0;
            w.lightIndices[e] = 0;
            w.lightCounts[e] = 0;
            break;
        case 20:
            w.texcoords[2 * e] = static_cast<int16_t>(value >> 16) / 32.0f;
            w.texcoords[2 * e + 1] = static_cast<int16_t>(value & 0xFFFF) / 32.0f;
            w.lookAtIndices[e] = 0;
            break;
        case 24:
            w.vertexModifications.insert(w.vertexModifications.end(), {static_cast<uint32_t>(2 * e), value});
            w.screenPositions[4 * e] = static_cast<float>(static_cast<int32_t>(value) >> 16) / 4.0f;
            w.screenPositions[4 * e + 1] = static_cast<float>(static_cast<int16_t>(value & 0xFFFF)) / 4.0f;
            break;
        case 28:
            w.vertexModifications.insert(w.vertexModifications.end(), {static_cast<uint32_t>(2 * e + 1), value});
            w.screenPositions[4 * e + 2] = static_cast<float>(static_cast<int32_t>(value)) / 65536.0f;
            break;
        default:
            break;
    }
}

bool RSP::depthBranchForced() const {
    return alwaysBranch != 0 || (state->ext.enhancementConfig != nullptr && state->ext.enhancementConfig->forceBranch);
}

std::optional<uint32_t> RSP::branchW(uint32_t target, uint32_t index, uint32_t threshold) {
    if (index >= kRSPVertexCount) return std::nullopt;
    const Workload& w = state->currentWorkload();
    const size_t e = globalVertexIndices[index];
    const bool loaded = e < w.worldIndices.size();
    const bool taken = depthBranchForced() || (loaded && static_cast<float>(threshold) > w.clipPositions[4 * e + 3]);
    if (!taken) return std::nullopt;
    return fromSegmented(target);
}

std::optional<uint32_t> RSP::branchZ(uint32_t target, uint32_t index, uint32_t threshold) {
    if (index >= kRSPVertexCount) return std::nullopt;
    const Workload& w = state->currentWorkload();
    const size_t e = globalVertexIndices[index];
    const bool loaded = e < w.worldIndices.size();
    const bool taken = depthBranchForced() ||
                       (loaded && static_cast<float>(threshold) / 65536.0f > w.screenPositions[4 * e + 2] * 1024.0f);
    if (!taken) return std::nullopt;
    return fromSegmented(target);
}

void RSP::vertexTestZ(uint32_t index) {
    index &= 0xFF;
    vertexTestMode = 1;
    vertexTestIndex = globalVertexIndices[index];
    state->updateDrawStatusAttribute(DrawStateChange::Extended);
    drawIndexedTri(index, index, index, false);
    vertexTestMode = 0;
    state->updateDrawStatusAttribute(DrawStateChange::Extended);
}

void RSP::endVertexTestZ() {
    vertexTestMode = 2;
    state->updateDrawStatusAttribute(DrawStateChange::Extended);
    drawIndexedTri(vertexTestIndex, vertexTestIndex, vertexTestIndex, true);
    vertexTestMode = 0;
    state->updateDrawStatusAttribute(DrawStateChange::Extended);
}

}  // namespace Kiln
