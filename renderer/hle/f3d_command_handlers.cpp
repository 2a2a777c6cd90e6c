#include "renderer/hle/f3d_command_handlers.h"

#include <algorithm>

#include "renderer/hle/extended_gbi.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

// The low 24 bits of a no-operation that carries the extended control command.
constexpr uint32_t kF3DExtendedControlMarker = 0x525464;
// The F3D move-memory index of a full matrix: it is followed by three more
// move-memory commands of the same matrix, which it consumes.
constexpr uint32_t kF3DForceMatrixIndex = 0x9E;

RSP& rspOf(State* state) { return *state->rsp; }
DisplayList commandOf(const CommandPointer& pointer) { return pointer.command(); }
int16_t lowHalf(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
int16_t highHalf(uint32_t word) { return static_cast<int16_t>(static_cast<int32_t>(word) >> 16); }

void drawTri(State* state, uint32_t a, uint32_t b, uint32_t c) { rspOf(state).drawTri(a, b, c); }

void setImage(State* state, CommandPointer& pointer, void (RSP::*set)(uint8_t, uint8_t, uint16_t, uint32_t)) {
    const DisplayList c = commandOf(pointer);
    (rspOf(state).*set)(static_cast<uint8_t>(c.bits0(21, 3)), static_cast<uint8_t>(c.bits0(19, 2)),
                        static_cast<uint16_t>(c.bits0(0, 12) + 1), c.w1);
}

// A move-word that both encodings share: clip-ratio component and fog.
void moveWordClip(State* state, uint32_t offset, uint32_t value) {
    rspOf(state).setClipRatioComponent(((offset - 4) >> 3) & 0xFF, lowHalf(value));
}
void moveWordFog(State* state, uint32_t value) { rspOf(state).setFog(highHalf(value), lowHalf(value)); }

// F3D family handlers.

void popMatrixF3D(State* state, CommandPointer& pointer) {
    if (commandOf(pointer).w1 == 0) rspOf(state).popMatrix(1);
}

// Four indices times 10: triangles (a, b, c) and (a, c, d).
void fourIndexF3D(State* state, CommandPointer& pointer) {
    const uint32_t w1 = commandOf(pointer).w1;
    const uint32_t a = (w1 >> 24) / 10, b = ((w1 >> 16) & 0xFF) / 10, c = ((w1 >> 8) & 0xFF) / 10, d = (w1 & 0xFF) / 10;
    drawTri(state, a, b, c);
    drawTri(state, a, c, d);
}

// Up to four triangles of 4-bit indices: two from each byte of word 1 and the
// third from the next nibble of word 0, until word 1 has nothing left.
void fourTriangles(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    uint32_t a = c.w1;
    uint32_t b = c.w0;
    while (a != 0) {
        drawTri(state, a & 0xF, (a >> 4) & 0xF, b & 0xF);
        a >>= 8;
        b >>= 4;
    }
}

void packedVertex(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setVertexPD(c.w1, c.bits0(20, 4) + 1, c.bits0(16, 4));
}

void vertexColorBase(State* state, CommandPointer& pointer) { rspOf(state).setVertexColorBase(commandOf(pointer).w1); }

void vertexDiv5(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setVertex(c.w1, c.bits0(9, 7), c.bits0(16, 8) / 5);
}

void triangleDiv5(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    drawTri(state, c.bits1(16, 8) / 5, c.bits1(8, 8) / 5, c.bits1(0, 8) / 5);
}

void twoTrianglesDiv5(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    drawTri(state, c.bits0(16, 8) / 5, c.bits0(8, 8) / 5, c.bits0(0, 8) / 5);
    drawTri(state, c.bits1(16, 8) / 5, c.bits1(8, 8) / 5, c.bits1(0, 8) / 5);
}

void fourIndexDiv5(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    const uint32_t first = c.bits1(24, 8) / 5, second = c.bits1(16, 8) / 5;
    const uint32_t third = c.bits1(8, 8) / 5, fourth = c.bits1(0, 8) / 5;
    drawTri(state, first, second, third);
    drawTri(state, first, third, fourth);
}

// EX family handlers (indices times 2 in 7-bit fields).

void vertexEX(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setVertex(c.w1, c.bits0(10, 6), c.bits0(17, 7));
}

void triangleEX(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    drawTri(state, c.bits1(17, 7), c.bits1(9, 7), c.bits1(1, 7));
}

void twoTrianglesEX(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    drawTri(state, c.bits0(17, 7), c.bits0(9, 7), c.bits0(1, 7));
    drawTri(state, c.bits1(17, 7), c.bits1(9, 7), c.bits1(1, 7));
}

void fourIndexEX(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    const uint32_t first = c.bits1(25, 7), second = c.bits1(17, 7), third = c.bits1(9, 7), fourth = c.bits1(1, 7);
    drawTri(state, first, second, third);
    drawTri(state, first, third, fourth);
}

// F3DEX2 handlers.

void vertexEX2(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    const uint32_t count = c.bits0(12, 8);
    const uint32_t end = c.bits0(1, 7);
    // An end below the count gives a first index the RSP rejects.
    rspOf(state).setVertex(c.w1, count, end - count);
}

void triangleEX2(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    drawTri(state, c.bits0(17, 7), c.bits0(9, 7), c.bits0(1, 7));
}

void special1(State* state, CommandPointer& pointer) {
    const GBI* gbi = state->ext.interpreter != nullptr ? state->ext.interpreter->hleGBI : nullptr;
    if (gbi == nullptr || gbi->options[kGBIOptionSpecial1Matrix] == 0) return;
    if (commandOf(pointer).bits0(0, 8) == 1) rspOf(state).setMatrixDirty(true);
}

void textureEX2(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setTexture(static_cast<uint8_t>(c.bits0(8, 3)), static_cast<uint8_t>(c.bits0(11, 3)),
                            static_cast<uint8_t>(c.bits0(1, 7)), static_cast<uint16_t>(c.bits1(16, 16)),
                            static_cast<uint16_t>(c.bits1(0, 16)));
}

void popMatrixEX2(State* state, CommandPointer& pointer) { rspOf(state).popMatrix(commandOf(pointer).w1 >> 6); }

void geometryModeEX2(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).modifyGeometryMode(c.bits0(0, 24), c.w1);
}

// The parameter byte's push bit means "no push" in this encoding.
void matrixEX2(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    RSP& rsp = rspOf(state);
    rsp.loadMatrix(c.w1, static_cast<uint8_t>(c.bits0(0, 8) ^ rsp.pushMatrixBit));
}

void moveWordEX2(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    const uint32_t offset = c.bits0(0, 16);
    RSP& rsp = rspOf(state);
    switch (c.bits0(16, 8)) {
        case 0:
            rsp.modifyMatrixElements(static_cast<uint16_t>(offset), c.w1);
            break;
        case 2:
            rsp.setLightCount(c.w1 / 24);
            break;
        case 4:
            moveWordClip(state, offset, c.w1);
            break;
        case 6:
            rsp.setSegment(c.bits0(2, 4), c.w1);
            break;
        case 8:
            moveWordFog(state, c.w1);
            break;
        case 10:
            rsp.setLightColor(offset / 24, c.w1);
            break;
        case 12:
            rsp.setMatrixDirty(c.w1 == 0);
            break;
        default:
            break;
    }
}

void moveMemoryEX2(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    RSP& rsp = rspOf(state);
    switch (c.bits0(0, 8)) {
        case 8:
            rsp.setViewport(c.w1);
            break;
        case 10: {
            const uint32_t k = (c.bits0(8, 8) & 0x1F) / 3;
            if (k == 0) {
                rsp.setLookAt(0, c.w1);
            } else if (k == 1) {
                rsp.setLookAt(1, c.w1);
            } else {
                rsp.setLight(k - 2, c.w1);
            }
            break;
        }
        case 14:
            rsp.forceMatrix(c.w1);
            break;
        default:
            break;
    }
}

// Length bits0(0, 8) + 1 ending at bit 31 - bits0(8, 8).
void otherModeEX2(State* state, CommandPointer& pointer, bool high) {
    const DisplayList c = commandOf(pointer);
    const uint32_t length = c.bits0(0, 8) + 1;
    const int32_t shift =
        std::max<int32_t>(0, 31 - static_cast<int32_t>(c.bits0(0, 8)) - static_cast<int32_t>(c.bits0(8, 8)));
    if (high) {
        rspOf(state).setOtherModeH(length, static_cast<uint32_t>(shift), c.w1);
    } else {
        rspOf(state).setOtherModeL(length, static_cast<uint32_t>(shift), c.w1);
    }
}
void otherModeLEX2(State* state, CommandPointer& pointer) { otherModeEX2(state, pointer, false); }
void otherModeHEX2(State* state, CommandPointer& pointer) { otherModeEX2(state, pointer, true); }

void otherModeWhole(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setOtherMode(c.bits0(0, 24), c.w1);
}

// The clip-space branch of the Z variant.
void branchW(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    if (std::optional<uint32_t> target = rspOf(state).branchW(state->rdpHalf1, c.bits0(1, 7), c.w1)) {
        pointer.branchTo(*target);
    }
}

void emptyCommand(State*, CommandPointer&) {}

void installImages(GBI& gbi) {
    gbi.handlers[0xFD] = F3DCommands::textureImage;
    gbi.handlers[0xFE] = F3DCommands::depthImage;
    gbi.handlers[0xFF] = F3DCommands::colorImage;
}

}  // namespace

namespace F3DCommands {

void noOperation(State* state, CommandPointer& pointer) {
    if ((commandOf(pointer).w0 & 0xFFFFFF) == kF3DExtendedControlMarker) extendedGBIControl(state, pointer);
}

void matrix(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).loadMatrix(c.w1, static_cast<uint8_t>(c.bits0(16, 8)));
}

void call(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    if (c.bits0(16, 1) == 0) state->pushReturnAddress(pointer);
    pointer.branchTo(rspOf(state).fromSegmented(c.w1));
}

void end(State* state, CommandPointer& pointer) { state->popReturnAddress(pointer); }

void rdpHalf1(State* state, CommandPointer& pointer) { state->rdpHalf1 = commandOf(pointer).w1; }
void rdpHalf2(State* state, CommandPointer& pointer) { state->rdpHalf2 = commandOf(pointer).w1; }

void clearGeometryMode(State* state, CommandPointer& pointer) { rspOf(state).clearGeometryMode(commandOf(pointer).w1); }
void setGeometryMode(State* state, CommandPointer& pointer) { rspOf(state).setGeometryMode(commandOf(pointer).w1); }

void setOtherModeL(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setOtherModeL(c.bits0(0, 8), c.bits0(8, 8), c.w1);
}

void setOtherModeH(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setOtherModeH(c.bits0(0, 8), c.bits0(8, 8), c.w1);
}

void texture(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setTexture(static_cast<uint8_t>(c.bits0(8, 3)), static_cast<uint8_t>(c.bits0(11, 3)),
                            static_cast<uint8_t>(c.bits0(0, 8)), static_cast<uint16_t>(c.bits1(16, 16)),
                            static_cast<uint16_t>(c.bits1(0, 16)));
}

void moveWord(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    const uint32_t offset = c.bits0(8, 16);
    RSP& rsp = rspOf(state);
    switch (c.bits0(0, 8)) {
        case 2:
            rsp.setLightCount(((c.w1 >> 5) - 1) & 0xFF);
            break;
        case 4:
            moveWordClip(state, offset, c.w1);
            break;
        case 6:
            rsp.setSegment(c.bits0(10, 4), c.w1);
            break;
        case 8:
            moveWordFog(state, c.w1);
            break;
        case 10:
            rsp.setLightColor(offset >> 5, c.w1);
            break;
        case 12:
            rsp.modifyVertex(static_cast<uint16_t>(offset / 40), offset % 40, c.w1);
            break;
        default:
            break;
    }
}

void moveMemory(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    const uint32_t index = c.bits0(16, 8);
    RSP& rsp = rspOf(state);
    if (index == 0x80) {
        rsp.setViewport(c.w1);
    } else if (index == 0x82) {
        rsp.setLookAt(1, c.w1);
    } else if (index == 0x84) {
        rsp.setLookAt(0, c.w1);
    } else if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) {
        rsp.setLight((index - 0x86) / 2, c.w1);
    } else if (index == kF3DForceMatrixIndex) {
        rsp.forceMatrix(c.w1);
        pointer.advanceBytes(24);
    }
}

void vertex(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).setVertex(c.w1, c.bits0(20, 4) + 1, c.bits0(16, 4));
}

void triangle(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    drawTri(state, c.bits1(16, 8) / 10, c.bits1(8, 8) / 10, c.bits1(0, 8) / 10);
}

void colorImage(State* state, CommandPointer& pointer) { setImage(state, pointer, &RSP::setColorImage); }
void depthImage(State* state, CommandPointer& pointer) { rspOf(state).setDepthImage(commandOf(pointer).w1); }
void textureImage(State* state, CommandPointer& pointer) { setImage(state, pointer, &RSP::setTextureImage); }

void loadMicrocode(State* state, CommandPointer& pointer) {
    state->ext.interpreter->loadUCodeGBI(commandOf(pointer).w1, state->rdpHalf1, false);
}

void branchZ(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    if (std::optional<uint32_t> target = rspOf(state).branchZ(state->rdpHalf1, c.bits0(1, 11), c.w1)) {
        pointer.branchTo(*target);
    }
}

void modifyVertex(State* state, CommandPointer& pointer) {
    const DisplayList c = commandOf(pointer);
    rspOf(state).modifyVertex(static_cast<uint16_t>(c.bits0(1, 15)), c.bits0(16, 8), c.w1);
}

}  // namespace F3DCommands

void setF3DFlagValues(GBI& gbi) {
    gbi.flagValues = {{GBIFlag::MTX_MODELVIEW, 0},    {GBIFlag::MTX_PROJECTION, 0x1},   {GBIFlag::MTX_MUL, 0},
                      {GBIFlag::MTX_LOAD, 0x2},       {GBIFlag::MTX_NOPUSH, 0},         {GBIFlag::MTX_PUSH, 0x4},
                      {GBIFlag::TEXTURE_ENABLE, 0x2}, {GBIFlag::SHADING_SMOOTH, 0x200}, {GBIFlag::CULL_FRONT, 0x1000},
                      {GBIFlag::CULL_BACK, 0x2000},   {GBIFlag::CULL_BOTH, 0x3000}};
}

void setF3DEX2FlagValues(GBI& gbi) {
    gbi.flagValues = {{GBIFlag::MTX_MODELVIEW, 0},  {GBIFlag::MTX_PROJECTION, 0x4},
                      {GBIFlag::MTX_MUL, 0},        {GBIFlag::MTX_LOAD, 0x2},
                      {GBIFlag::MTX_NOPUSH, 0},     {GBIFlag::MTX_PUSH, 0x1},
                      {GBIFlag::TEXTURE_ENABLE, 0}, {GBIFlag::SHADING_SMOOTH, 0x200000},
                      {GBIFlag::CULL_FRONT, 0x200}, {GBIFlag::CULL_BACK, 0x400},
                      {GBIFlag::CULL_BOTH, 0x600}};
}

void resetF3D(State* state) {
    const float lookAtX[3] = {0.0f, 1.0f, 0.0f};
    const float lookAtY[3] = {1.0f, 0.0f, 0.0f};
    RSP& rsp = rspOf(state);
    rsp.setLookAtVectors(lookAtX, lookAtY);
    rsp.setFog(256, 0);
}

void resetF3DEX2(State* state) { rspOf(state).setClipRatio(2); }

void setupF3D(GBI& gbi) {
    using namespace F3DCommands;
    auto& h = gbi.handlers;
    h[0x00] = noOperation;
    h[0x01] = matrix;
    h[0x03] = moveMemory;
    h[0x04] = vertex;
    h[0x06] = call;
    h[0x09] = emptyCommand;
    h[0xB3] = rdpHalf2;
    h[0xB4] = rdpHalf1;
    h[0xB5] = fourIndexF3D;
    h[0xB6] = clearGeometryMode;
    h[0xB7] = setGeometryMode;
    h[0xB8] = end;
    h[0xB9] = setOtherModeL;
    h[0xBA] = setOtherModeH;
    h[0xBB] = texture;
    h[0xBC] = moveWord;
    h[0xBD] = popMatrixF3D;
    h[0xBE] = emptyCommand;
    h[0xBF] = triangle;
    h[0xC0] = emptyCommand;
    installImages(gbi);
    setF3DFlagValues(gbi);
    gbi.resetFromTask = resetF3D;
    gbi.resetFromLoad = nullptr;
}

void setupF3DTri4(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0xB1] = fourTriangles;
    gbi.handlers[0xBD] = F3DCommands::moveWord;
}

void setupF3DPackedVtx(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0x04] = packedVertex;
    gbi.handlers[0x07] = vertexColorBase;
    gbi.handlers[0xB1] = fourTriangles;
}

void setupF3DDiv5(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0xB4] = nullptr;
    gbi.handlers[0xB3] = F3DCommands::rdpHalf1;
    gbi.handlers[0xB2] = F3DCommands::rdpHalf2;
    gbi.handlers[0x04] = vertexDiv5;
    gbi.handlers[0xBF] = triangleDiv5;
    gbi.handlers[0xB1] = twoTrianglesDiv5;
    gbi.handlers[0xB5] = fourIndexDiv5;
}

void setupF3DEX(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0x04] = vertexEX;
    gbi.handlers[0xAF] = F3DCommands::loadMicrocode;
    gbi.handlers[0xB0] = F3DCommands::branchZ;
    gbi.handlers[0xB1] = twoTrianglesEX;
    gbi.handlers[0xB2] = F3DCommands::modifyVertex;
    gbi.handlers[0xB5] = fourIndexEX;
    gbi.handlers[0xBF] = triangleEX;
    gbi.resetFromTask = resetF3D;
    gbi.resetFromLoad = resetF3D;
}

void setupF3DEX2(GBI& gbi) {
    using namespace F3DCommands;
    auto& h = gbi.handlers;
    h[0x01] = vertexEX2;
    h[0x02] = modifyVertex;
    h[0x03] = emptyCommand;
    h[0x04] = branchZ;
    h[0x05] = triangleEX2;
    h[0x06] = twoTrianglesEX;
    h[0x07] = twoTrianglesEX;
    h[0x08] = emptyCommand;
    h[0xD5] = special1;
    h[0xD6] = emptyCommand;
    h[0xD7] = textureEX2;
    h[0xD8] = popMatrixEX2;
    h[0xD9] = geometryModeEX2;
    h[0xDA] = matrixEX2;
    h[0xDB] = moveWordEX2;
    h[0xDC] = moveMemoryEX2;
    h[0xDD] = loadMicrocode;
    h[0xDE] = call;
    h[0xDF] = end;
    h[0xE0] = noOperation;
    h[0xE1] = rdpHalf1;
    h[0xE2] = otherModeLEX2;
    h[0xE3] = otherModeHEX2;
    h[0xEF] = otherModeWhole;
    h[0xF1] = rdpHalf2;
    installImages(gbi);
    setF3DEX2FlagValues(gbi);
    gbi.resetFromTask = resetF3DEX2;
    gbi.resetFromLoad = resetF3DEX2;
}

void setupF3DZEX(GBI& gbi) {
    setupF3DEX2(gbi);
    gbi.handlers[0x04] = branchW;
}

void setupL3DEX2(GBI& gbi) { setupF3DEX2(gbi); }

}  // namespace Kiln
