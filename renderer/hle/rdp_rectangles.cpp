// The RDP's own primitives: texture and fill rectangles and the raw
// triangles decoded from edge coefficients. Each ends in the State's draw
// calls and in the current framebuffer pair's bounds.
#include <algorithm>
#include <cmath>

#include "core/guest/guest_numerics.h"
#include "renderer/base/application_configuration.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

constexpr uint32_t kDepthUpdateBit = 1u << 5;  // other mode L

uint32_t cycleTypeOf(const RDPOtherMode& otherMode) { return (otherMode.H >> 20) & 3; }
bool fillOrCopy(const RDPOtherMode& otherMode) {
    const uint32_t cycle = cycleTypeOf(otherMode);
    return cycle == CycleType::Fill || cycle == CycleType::Copy;
}

// Every rectangle is two triangles in rectangle space; the draw call carries the rectangle itself.
constexpr float kRectPositions[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};

// A screen coordinate in quarter pixels; NaN and values outside the 32-bit
// range count as INT_MIN.
int32_t quarterFloor(float v) { return qv::trunc_w(4.0 * double(v)); }
int32_t quarterCeil(float v) { return qv::s32_from_integral_double(4.0 * std::ceil(double(v))); }

// The texture coordinate `distance` pixels along an edge, in texels.
float texelAt(int32_t base, int32_t distance, int16_t step) {
    return static_cast<float>((128 * base + 4 * distance * step) >> 7) / 32.0f;
}

}  // namespace

void RDP::mergeDrawBounds(const FixedRect& drawn) {
    Workload& workload = state->currentWorkload();
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    const FixedRect& scissorRect = scissor();
    if (scissorRect.isEmpty()) return;
    pair.scissorRect.merge(scissorRect);
    const FixedRect visible = scissorRect.intersection(drawn);
    if (visible.isEmpty()) return;
    pair.drawColorRect.merge(visible);
    if ((otherMode.L & kDepthUpdateBit) != 0) pair.drawDepthRect.merge(visible);
}

void RDP::drawTexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                      int16_t dsdx, int16_t dtdy, bool flip) {
    drawTexRectAligned(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlignment);
}

void RDP::drawTexRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                             int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& alignment) {
    DrawCall& call = state->drawCall;
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != 1) {
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = 1;
        state->updateDrawStatusAttribute(DrawStateChange::Texture);
    }
    if (cycleTypeOf(otherMode) == CycleType::Copy) {
        // The rectangle includes its last pixel, and copies step four texels per step unit.
        lrx |= 3;
        lry |= 3;
        dsdx = static_cast<int16_t>(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, alignment);
}

void RDP::drawFillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    drawFillRectAligned(ulx, uly, lrx, lry, rectAlignment);
}

void RDP::drawFillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& alignment) {
    if (lrx < ulx || lry < uly) return;
    if (fillOrCopy(otherMode)) {
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, alignment);
}

void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx,
                   int16_t dtdy, bool flip, const ExtendedAlignment& alignment) {
    if (fillOrCopy(otherMode)) {
        ulx &= ~3;
        uly &= ~3;
    }
    ulx += alignment.leftOffset;
    uly += alignment.topOffset;
    lrx += alignment.rightOffset;
    lry += alignment.bottomOffset;

    const FixedRect& scissorRect = scissor();
    const EnhancementConfiguration* enhancement = state->ext.enhancementConfig;
    if (enhancement != nullptr && enhancement->fixRectLR && !scissorRect.isEmpty()) {
        // A lower-right edge a pixel short of the scissor is taken to mean the scissor's edge.
        if (std::abs(scissorRect.lrx - lrx) <= 4 && ulx < scissorRect.lrx) lrx = scissorRect.lrx;
        if (std::abs(scissorRect.lry - lry) <= 4 && uly < scissorRect.lry) lry = scissorRect.lry;
    }

    const int32_t width = colorImage.width;
    if (alignment.leftOrigin < kNoOrigin) ulx += width * alignment.leftOrigin * 4 / 1024;
    if (alignment.rightOrigin < kNoOrigin) lrx += width * alignment.rightOrigin * 4 / 1024;

    const FixedRect rect(ulx, uly, lrx, lry);
    if (rect.isEmpty()) return;

    checkFramebufferPair();
    state->flush();
    Workload& workload = state->currentWorkload();
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    if (!pair.lastProjectionIs(0, Projection::Rectangle)) pair.addProjection(Projection::Rectangle, 0);
    mergeDrawBounds(rect);

    const bool changed = state->checkDrawState();
    DrawCall& call = state->drawCall;
    call.minWorldTransformIndex = 0;
    call.maxWorldTransformIndex = 0;
    call.rect = rect;
    call.dsdx = dsdx;
    call.dtdy = dtdy;
    call.rectLeftOrigin = alignment.leftOrigin;
    call.rectRightOrigin = alignment.rightOrigin;
    call.rectExtensionMode = rectExtensionMode;
    if (changed) state->loadDrawState();

    for (const auto& position : kRectPositions) {
        workload.rdpPosFloats.insert(workload.rdpPosFloats.end(), {position[0], position[1], 0.0f, 1.0f});
        workload.rdpColFloats.insert(workload.rdpColFloats.end(), {0.0f, 0.0f, 0.0f, 0.0f});
    }

    const int32_t widthPixels = rect.right(true) - rect.left(true);
    const int32_t heightPixels = rect.bottom(true) - rect.top(true);
    // A top edge inside a pixel starts sampling half a step further.
    const float d = (uly & 3) != 0 ? static_cast<float>(dtdy >> 5) / 32.0f : 0.0f;
    const float s0 = static_cast<float>(s) / 32.0f;
    const float t0 = static_cast<float>(t) / 32.0f + d;
    const float s1 = texelAt(s, flip ? heightPixels : widthPixels, dsdx);
    const float t1 = texelAt(t, flip ? widthPixels : heightPixels, dtdy) + d;
    const float second[2] = {flip ? s0 : s1, flip ? t1 : t0};
    const float third[2] = {flip ? s1 : s0, flip ? t0 : t1};
    workload.rdpTcFloats.insert(workload.rdpTcFloats.end(), {s0, t0, second[0], second[1], third[0], third[1], s1, t1,
                                                             second[0], second[1], third[0], third[1]});
    call.triangleCount += 2;

    if (scissorRect.isEmpty() || scissorRect.fullyContains(rect)) {
        extendTileBounds(s0, t0);
        extendTileBounds(s1, t1);
        return;
    }
    const FixedRect visible = rect.intersection(scissorRect);
    if (visible.isEmpty()) return;
    const int32_t dl = visible.left(true) - rect.left(true);
    const int32_t dt = visible.top(true) - rect.top(true);
    const int32_t dr = visible.right(true) - rect.left(true);
    const int32_t db = visible.bottom(true) - rect.top(true);
    extendTileBounds(texelAt(s, flip ? dt : dl, dsdx), texelAt(t, flip ? dl : dt, dtdy) + d);
    extendTileBounds(texelAt(s, flip ? db : dr, dsdx), texelAt(t, flip ? dr : db, dtdy) + d);
}

void RDP::drawTris(uint32_t count, const float* positions, const float* texcoords, const float* colors, uint8_t tile,
                   uint8_t levels) {
    DrawCall& call = state->drawCall;
    const uint8_t tileCount = static_cast<uint8_t>(levels + 1);
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != tileCount) {
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = tileCount;
        state->updateDrawStatusAttribute(DrawStateChange::Texture);
    }
    checkFramebufferPair();
    Workload& workload = state->currentWorkload();
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    if (!pair.lastProjectionIs(0, Projection::Triangle)) {
        state->flush();
        pair.addProjection(Projection::Triangle, 0);
    }
    if (state->checkDrawState()) state->loadDrawState();
    call.minWorldTransformIndex = 0;
    call.maxWorldTransformIndex = 0;

    const uint32_t vertices = 3 * count;
    workload.rdpPosFloats.insert(workload.rdpPosFloats.end(), positions, positions + 4 * vertices);
    workload.rdpTcFloats.insert(workload.rdpTcFloats.end(), texcoords, texcoords + 2 * vertices);
    workload.rdpColFloats.insert(workload.rdpColFloats.end(), colors, colors + 4 * vertices);
    call.triangleCount += count;

    if (scissor().isEmpty()) return;
    FixedRect bounds;
    for (uint32_t v = 0; v < vertices; ++v) {
        const float x = positions[4 * v];
        const float y = positions[4 * v + 1];
        bounds.ulx = std::min(bounds.ulx, quarterFloor(x));
        bounds.uly = std::min(bounds.uly, quarterFloor(y));
        bounds.lrx = std::max(bounds.lrx, quarterCeil(x));
        bounds.lry = std::max(bounds.lry, quarterCeil(y));
    }
    mergeDrawBounds(bounds);
}

void RDP::extendTileBounds(float s, float t) {
    TexelSpan span;
    span.add(s, t);
    extendTileBounds(span);
}

void RDP::applyTileBounds() {
    const TexelSpan span = pendingTileSpan;
    pendingTileSpan = TexelSpan();
    const DrawCall& call = state->drawCall;
    if (call.tileCount == 0) return;
    Workload& workload = state->currentWorkload();
    for (uint32_t i = 0; i < call.tileCount; ++i) {
        if (call.tileIndex + i >= workload.callTiles.size()) break;
        DrawCallTile& tile = workload.callTiles[call.tileIndex + i];
        tile.minS = std::min(tile.minS, span.minS);
        tile.maxS = std::max(tile.maxS, span.maxS);
        tile.minT = std::min(tile.minT, span.minT);
        tile.maxT = std::max(tile.maxT, span.maxT);
    }
}

}  // namespace Kiln
