#include "renderer/hle/rdp.h"

#include <algorithm>

#include "renderer/hle/interpreter.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

std::array<float, 4> colorOf(uint32_t word) {
    return {static_cast<float>(word >> 24) / 255.0f, static_cast<float>((word >> 16) & 0xFF) / 255.0f,
            static_cast<float>((word >> 8) & 0xFF) / 255.0f, static_cast<float>(word & 0xFF) / 255.0f};
}

// One push or pop of a stack whose entries are copied whole.
template <typename Entry>
bool pushStack(std::array<Entry, kRDPStackDepth>& stack, int32_t& size) {
    if (size > static_cast<int32_t>(kRDPStackDepth) - 1) return false;
    stack[size] = stack[size - 1];
    size += 1;
    return true;
}

bool popStack(int32_t& size) {
    if (size < 2) return false;
    size -= 1;
    return true;
}

// The scissor or rectangle edge with its screen origin: width x origin / 256 pixels.
int32_t withOrigin(int32_t edge, uint16_t origin, uint16_t width) {
    if (origin >= kNoOrigin) return edge;
    return edge + static_cast<int32_t>(width) * static_cast<int32_t>(origin) * 4 / 1024;
}

}  // namespace

RDPCommandLengthTable makeRDPCommandLengthTable() {
    RDPCommandLengthTable table;
    table.fill(1);
    table[0x24] = 2;  // texture rectangles
    table[0x25] = 2;
    for (uint32_t id = 0x08; id <= 0x0F; ++id) {
        // Triangles: edge coefficients, then shade, texture and depth coefficients.
        uint32_t length = 4;
        if ((id & 4) != 0) length += 8;
        if ((id & 2) != 0) length += 8;
        if ((id & 1) != 0) length += 2;
        table[id] = static_cast<uint8_t>(length);
    }
    return table;
}

RDP::RDP(State* state) : commandLength(makeRDPCommandLengthTable()), state(state) {
    scissorStack.fill(FixedRect());
}

void RDP::reset() {
    combineStackSize = envStackSize = primStackSize = primDepthStackSize = 1;
    blendStackSize = fogStackSize = fillStackSize = scissorStackSize = 1;
    otherMode = {};
    combineStack[0] = {};
    envColorStack[0] = {};
    primColorStack[0] = {};
    primLODStack[0] = {};
    primDepthStack[0] = {};
    blendColorStack[0] = {};
    fogColorStack[0] = {};
    fillColorStack[0] = 0;
    keyCenter = {};
    keyScale = {};
    convertK = {};
    scissorStack[0] = FixedRect(0, 0, 8192, 8192);
    scissorModeStack[0] = 0;
    scissorLeftOriginStack[0] = kNoOrigin;
    scissorRightOriginStack[0] = kNoOrigin;
    rectExtensionMode = 0;
    extendedFlags = 0;
    rectAlignment = {};
    scissorAlignment = {};
}

void RDP::resetAlignment() {
    rectAlignment = {};
    scissorAlignment = {};
    scissorLeftOriginStack[0] = kNoOrigin;
    scissorRightOriginStack[0] = kNoOrigin;
    rectExtensionMode = 0;
    extendedFlags = 0;
}

void RDP::setRDPGBI() { rawGBI = &state->ext.interpreter->gbiManager.getGBIForRDP(); }

uint32_t RDP::plainAddress(uint32_t address) const {
    if (state->extendedRDRAM && (address & 0x80000000u) != 0) return address - 0x80000000u;
    return address & 0xFFFFFFu;
}

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    if (otherMode.H == high && otherMode.L == low) return;
    otherMode.H = high;
    otherMode.L = low;
    state->updateDrawStatusAttribute(DrawStateChange::OtherMode);
}

void RDP::setCombine(uint64_t word) {
    RDPCombine& top = combineStack[combineStackSize - 1];
    const RDPCombine value{static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32)};
    if (top.L == value.L && top.H == value.H) return;
    top = value;
    state->updateDrawStatusAttribute(DrawStateChange::Combine);
}

void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    const uint32_t plain = plainAddress(address);
    if (colorImage.fmt != fmt || colorImage.siz != siz || colorImage.width != width || colorImage.address != plain) {
        colorImage.changed = true;
    }
    colorImage.fmt = fmt;
    colorImage.siz = siz;
    colorImage.width = width;
    colorImage.address = plain;
}

void RDP::setDepthImage(uint32_t address) {
    const uint32_t plain = plainAddress(address);
    if (depthImage.address != plain) depthImage.changed = true;
    depthImage.address = plain;
}

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    textureImage = {plainAddress(address), fmt, siz, width};
    state->updateDrawStatusAttribute(DrawStateChange::Texture);
}

void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemAddress, uint8_t palette,
                  uint8_t cmt, uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts) {
    TileDescriptor& d = tiles[tile & 7];
    d.fmt = fmt;
    d.siz = siz;
    d.line = line;
    d.tmem = tmemAddress;
    d.palette = palette;
    d.cms = cms;
    d.cmt = cmt;
    d.masks = masks;
    d.maskt = maskt;
    d.shifts = shifts;
    d.shiftt = shiftt;
    state->updateDrawStatusAttribute(DrawStateChange::Texture);
}

TileDescriptor& RDP::storeTileCoordinates(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& d = tiles[tile & 7];
    d.uls = uls;
    d.ult = ult;
    d.lrs = lrs;
    d.lrt = lrt;
    return d;
}

void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    storeTileCoordinates(tile, uls, ult, lrs, lrt);
    state->updateDrawStatusAttribute(DrawStateChange::Texture);
}

void RDP::setTileHash(uint8_t tile, uint64_t hash) {
    forcedHashes[tile & 7] = hash;
    state->updateDrawStatusAttribute(DrawStateChange::Texture);
}

void RDP::clearTileHash(uint8_t tile) { setTileHash(tile, 0); }

void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    setScissorAligned(mode, ulx, uly, lrx, lry, scissorAlignment);
}

void RDP::setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                            const ExtendedAlignment& a) {
    const uint16_t width = colorImage.width;
    const int32_t left = std::clamp(withOrigin(ulx + a.leftOffset, a.leftOrigin, width), a.minX, a.maxX);
    const int32_t top = std::clamp(uly + a.topOffset, a.minY, a.maxY);
    const int32_t right = std::clamp(withOrigin(lrx + a.rightOffset, a.rightOrigin, width), a.minX, a.maxX);
    const int32_t bottom = std::clamp(lry + a.bottomOffset, a.minY, a.maxY);
    const int32_t level = scissorStackSize - 1;
    scissorStack[level] = FixedRect(left, top, right, bottom);
    scissorModeStack[level] = mode;
    scissorLeftOriginStack[level] = a.leftOrigin;
    scissorRightOriginStack[level] = a.rightOrigin;
    state->updateDrawStatusAttribute(DrawStateChange::Scissor);
}

void RDP::setFillColor(uint32_t word) {
    fillColorStack[fillStackSize - 1] = word;
    state->updateDrawStatusAttribute(DrawStateChange::FillColor);
}

void RDP::setFogColor(uint32_t word) {
    fogColorStack[fogStackSize - 1] = colorOf(word);
    state->updateDrawStatusAttribute(DrawStateChange::FogColor);
}

void RDP::setBlendColor(uint32_t word) {
    blendColorStack[blendStackSize - 1] = colorOf(word);
    state->updateDrawStatusAttribute(DrawStateChange::BlendColor);
}

void RDP::setEnvColor(uint32_t word) {
    envColorStack[envStackSize - 1] = colorOf(word);
    state->updateDrawStatusAttribute(DrawStateChange::EnvColor);
}

void RDP::setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t word) {
    primColorStack[primStackSize - 1] = colorOf(word);
    primLODStack[primStackSize - 1] = {static_cast<float>(lodFraction) / 256.0f, static_cast<float>(minLevel) / 32.0f};
    state->updateDrawStatusAttribute(DrawStateChange::PrimColor);
}

void RDP::setPrimDepth(uint16_t z, uint16_t dz) {
    // About z / 32767 and dz / 65535, in the console's fixed-point steps.
    const float zScale = 32769.0f / 1073741824.0f;
    const float dzScale = 65537.0f / 4294967296.0f;
    primDepthStack[primDepthStackSize - 1] = {static_cast<float>(z & 0x7FFF) * zScale, static_cast<float>(dz) * dzScale};
    state->updateDrawStatusAttribute(DrawStateChange::PrimDepth);
}

void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    convertK = {k0, k1, k2, k3, k4, k5};
    state->updateDrawStatusAttribute(DrawStateChange::Convert);
}

void RDP::setKeyR(uint32_t centre, uint32_t scale) {
    keyCenter[0] = static_cast<float>(centre) / 255.0f;
    keyScale[0] = static_cast<float>(scale) / 255.0f;
    state->updateDrawStatusAttribute(DrawStateChange::Key);
}

void RDP::setKeyGB(uint32_t centreG, uint32_t scaleG, uint32_t, uint32_t centreB, uint32_t scaleB) {
    keyCenter[1] = static_cast<float>(centreG) / 255.0f;
    keyScale[1] = static_cast<float>(scaleG) / 255.0f;
    keyCenter[2] = static_cast<float>(centreB) / 255.0f;
    keyScale[2] = static_cast<float>(scaleB) / 255.0f;
    state->updateDrawStatusAttribute(DrawStateChange::Key);
}

void RDP::setRectAlign(const ExtendedAlignment& alignment) { rectAlignment = alignment; }

void RDP::setScissorAlign(const ExtendedAlignment& alignment) { scissorAlignment = alignment; }

void RDP::setRectExtensionMode(uint8_t mode) { rectExtensionMode = mode & 3; }

void RDP::setForceUpscale2D(bool force) {
    extendedFlags = (extendedFlags & ~1u) | (force ? 1u : 0u);
    state->updateDrawStatusAttribute(DrawStateChange::RDPExtended);
}

void RDP::setForceTrueBilerp(uint8_t mode) {
    extendedFlags = (extendedFlags & ~6u) | ((uint32_t(mode) & 3) << 1);
    state->updateDrawStatusAttribute(DrawStateChange::RDPExtended);
}

void RDP::setForceScaleLOD(bool force) {
    extendedFlags = (extendedFlags & ~8u) | (force ? 8u : 0u);
    state->updateDrawStatusAttribute(DrawStateChange::RDPExtended);
}

void RDP::pushCombine() { pushStack(combineStack, combineStackSize); }

void RDP::popCombine() {
    if (popStack(combineStackSize)) state->updateDrawStatusAttribute(DrawStateChange::Combine);
}

void RDP::pushPrimColor() {
    int32_t lodSize = primStackSize;
    if (pushStack(primColorStack, primStackSize)) pushStack(primLODStack, lodSize);
}

void RDP::popPrimColor() {
    if (popStack(primStackSize)) state->updateDrawStatusAttribute(DrawStateChange::PrimColor);
}

void RDP::pushEnvColor() { pushStack(envColorStack, envStackSize); }

void RDP::popEnvColor() {
    if (popStack(envStackSize)) state->updateDrawStatusAttribute(DrawStateChange::EnvColor);
}

void RDP::pushFogColor() { pushStack(fogColorStack, fogStackSize); }

void RDP::popFogColor() {
    if (popStack(fogStackSize)) state->updateDrawStatusAttribute(DrawStateChange::FogColor);
}

void RDP::pushBlendColor() { pushStack(blendColorStack, blendStackSize); }

void RDP::popBlendColor() {
    if (popStack(blendStackSize)) state->updateDrawStatusAttribute(DrawStateChange::BlendColor);
}

void RDP::pushFillColor() { pushStack(fillColorStack, fillStackSize); }

void RDP::popFillColor() {
    if (popStack(fillStackSize)) state->updateDrawStatusAttribute(DrawStateChange::FillColor);
}

void RDP::pushScissor() {
    int32_t size = scissorStackSize;
    if (!pushStack(scissorStack, scissorStackSize)) return;
    int32_t modeSize = size;
    int32_t leftSize = size;
    pushStack(scissorModeStack, modeSize);
    pushStack(scissorLeftOriginStack, leftSize);
    pushStack(scissorRightOriginStack, size);
}

void RDP::popScissor() {
    if (popStack(scissorStackSize)) state->updateDrawStatusAttribute(DrawStateChange::Scissor);
}

}  // namespace Kiln
