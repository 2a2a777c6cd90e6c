#include "renderer/hle/extended_gbi.h"

#include <cstring>
#include <mutex>

#include "renderer/base/log.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

constexpr uint32_t kExtendedControlMagic = 0x525464;
constexpr uint32_t kExtendedPopTransformGroup = 13;
constexpr uint32_t kExtendedPopProjectionBit = 1u << 8;

enum ExtendedControlOperation : uint32_t {
    ExtendedControlReport = 0,
    ExtendedControlEnable = 1,
    ExtendedControlDisable = 2,
    ExtendedControlCall = 3,
    ExtendedControlBranch = 4,
};

std::mutex extendedTableFillMutex;

// The signed halves of a command word.
int16_t extendedHigh(uint32_t word) { return static_cast<int16_t>(word >> 16); }
int16_t extendedLow(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

// The rectangle of the command after an extended one: upper-left in word 0,
// lower-right in word 1, each x in the high half and y in the low half.
struct ExtendedRect {
    int32_t ulx, uly, lrx, lry;
};
ExtendedRect extendedRectOf(const DisplayList& command) {
    return {extendedHigh(command.w0), extendedLow(command.w0), extendedHigh(command.w1), extendedLow(command.w1)};
}

// An alignment record with these origins and everything else fresh.
ExtendedAlignment extendedAlignmentWithOrigins(uint32_t leftOrigin, uint32_t rightOrigin) {
    ExtendedAlignment alignment;
    alignment.leftOrigin = static_cast<uint16_t>(leftOrigin);
    alignment.rightOrigin = static_cast<uint16_t>(rightOrigin);
    return alignment;
}

// Origins from bits 0-11 and 12-23 of word 1, offsets from the next command.
ExtendedAlignment extendedAlignmentWithOffsets(const DisplayList& command, const DisplayList& offsets) {
    ExtendedAlignment alignment = extendedAlignmentWithOrigins(command.bits1(0, 12), command.bits1(12, 12));
    alignment.leftOffset = extendedHigh(offsets.w0);
    alignment.topOffset = extendedLow(offsets.w0);
    alignment.rightOffset = extendedHigh(offsets.w1);
    alignment.bottomOffset = extendedLow(offsets.w1);
    return alignment;
}

// The thirteen transform-group settings packed in word 0 of the command
// after a transform-group command, in the record's field order.
TransformGroup extendedTransformGroupOf(uint32_t id, const DisplayList& packed) {
    TransformGroup group;
    group.id = id;
    const auto field = [&packed](uint32_t shift, uint32_t count) { return static_cast<uint8_t>(packed.bits0(shift, count)); };
    group.decompose = field(2, 1);
    group.position = field(3, 2);
    group.rotation = field(5, 2);
    group.scale = field(7, 2);
    group.skew = field(9, 2);
    group.perspective = field(11, 2);
    group.vertices = field(13, 2);
    group.texcoords = field(22, 2);
    group.tile = field(15, 2);
    group.lookAt = field(24, 2);
    group.ordering = field(17, 2);
    group.aspect = field(20, 2);
    group.editable = field(19, 1);
    return group;
}

void extendedNoOperation(State*, CommandPointer&) {}

void extendedTexRect(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    const ExtendedAlignment alignment = extendedAlignmentWithOrigins(command.bits1(3, 12), command.bits1(15, 12));
    pointer.advance(1);
    const ExtendedRect rect = extendedRectOf(pointer.command());
    pointer.advance(1);
    const DisplayList texture = pointer.command();
    state->rdp->drawTexRectAligned(rect.ulx, rect.uly, rect.lrx, rect.lry, static_cast<uint8_t>(command.bits1(0, 3)),
                                   extendedHigh(texture.w0), extendedLow(texture.w0), extendedHigh(texture.w1),
                                   extendedLow(texture.w1), command.bits1(7, 1) != 0, alignment);
}

void extendedFillRect(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    const ExtendedAlignment alignment = extendedAlignmentWithOrigins(command.bits1(0, 12), command.bits1(12, 12));
    pointer.advance(1);
    const ExtendedRect rect = extendedRectOf(pointer.command());
    state->rdp->drawFillRectAligned(rect.ulx, rect.uly, rect.lrx, rect.lry, alignment);
}

void extendedSetViewportAligned(State* state, CommandPointer& pointer) {
    const int16_t origin = static_cast<int16_t>(pointer.command().bits1(0, 12));
    pointer.advance(1);
    state->rsp->setViewportAligned(pointer.command().w1, origin, 0, 0);
}

void extendedSetScissorAligned(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    const ExtendedAlignment alignment = extendedAlignmentWithOrigins(command.bits1(2, 12), command.bits1(14, 12));
    pointer.advance(1);
    const ExtendedRect rect = extendedRectOf(pointer.command());
    state->rdp->setScissorAligned(static_cast<uint8_t>(command.bits1(0, 2)), rect.ulx, rect.uly, rect.lrx, rect.lry,
                                  alignment);
}

void extendedSetRectAlign(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    pointer.advance(1);
    state->rdp->setRectAlign(extendedAlignmentWithOffsets(command, pointer.command()));
}

void extendedSetViewportAlign(State* state, CommandPointer& pointer) {
    const int16_t origin = static_cast<int16_t>(pointer.command().bits1(0, 12));
    pointer.advance(1);
    const DisplayList offsets = pointer.command();
    state->rsp->setViewportAlign(origin, extendedHigh(offsets.w0), extendedLow(offsets.w0));
}

void extendedSetScissorAlign(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    pointer.advance(1);
    ExtendedAlignment alignment = extendedAlignmentWithOffsets(command, pointer.command());
    pointer.advance(1);
    const DisplayList bounds = pointer.command();
    alignment.minX = static_cast<int32_t>(bounds.w0 >> 16);
    alignment.minY = static_cast<int32_t>(bounds.w0 & 0xFFFF);
    alignment.maxX = static_cast<int32_t>(bounds.w1 >> 16);
    alignment.maxY = static_cast<int32_t>(bounds.w1 & 0xFFFF);
    state->rdp->setScissorAlign(alignment);
}

void extendedSetRefreshRate(State* state, CommandPointer& pointer) {
    state->setRefreshRate(static_cast<uint16_t>(pointer.command().bits1(0, 16)));
}

void extendedVertexTestZ(State* state, CommandPointer& pointer) { state->rsp->vertexTestZ(pointer.command().bits1(0, 8)); }

void extendedEndVertexTestZ(State* state, CommandPointer&) { state->rsp->endVertexTestZ(); }

void extendedPushTransformGroup(State* state, CommandPointer& pointer) {
    const uint32_t id = pointer.command().w1;
    pointer.advance(1);
    const DisplayList packed = pointer.command();
    state->rsp->pushTransformGroup(extendedTransformGroupOf(id, packed), packed.bits0(0, 1) != 0,
                                   packed.bits0(1, 1) != 0);
}

void extendedPopTransformGroup(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    state->rsp->popTransformGroup(command.bits1(0, 8), command.bits0(8, 1) != 0);
}

void extendedForceUpscale2D(State* state, CommandPointer& pointer) {
    state->rdp->setForceUpscale2D(pointer.command().bits1(0, 1) != 0);
}

void extendedForceTrueBilerp(State* state, CommandPointer& pointer) {
    state->rdp->setForceTrueBilerp(static_cast<uint8_t>(pointer.command().bits1(0, 2)));
}

void extendedForceScaleLOD(State* state, CommandPointer& pointer) {
    state->rdp->setForceScaleLOD(pointer.command().bits1(0, 1) != 0);
}

void extendedSetAlwaysBranch(State* state, CommandPointer& pointer) {
    state->rsp->setAlwaysBranch(pointer.command().bits1(0, 1) != 0);
}

void extendedSetRenderToRAM(State* state, CommandPointer& pointer) {
    state->setRenderToRAM(static_cast<uint8_t>(pointer.command().bits1(0, 1)));
}

void extendedEditTransformGroup(State* state, CommandPointer& pointer) {
    const uint32_t address = pointer.command().w1;
    pointer.advance(1);
    const DisplayList packed = pointer.command();
    state->rsp->editTransformGroup(address, packed.bits0(1, 1) != 0, extendedTransformGroupOf(0, packed));
}

void extendedSetVertexWithVelocity(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    pointer.advance(1);
    state->rsp->setVertexWithVelocity(pointer.command().w1, command.bits1(8, 8), command.bits1(0, 8));
}

template <void (RSP::*Operation)()>
void extendedRSPStack(State* state, CommandPointer&) {
    ((*state->rsp).*Operation)();
}

template <void (RDP::*Operation)()>
void extendedRDPStack(State* state, CommandPointer&) {
    ((*state->rdp).*Operation)();
}

void extendedSetDitherNoiseStrength(State* state, CommandPointer& pointer) {
    state->setDitherNoiseStrength(static_cast<uint16_t>(pointer.command().bits1(0, 16)));
}

void extendedSetExtendedRDRAM(State* state, CommandPointer& pointer) {
    state->setExtendedRDRAM(pointer.command().bits1(0, 1) != 0);
}

void extendedSetMatrixB(State* state, CommandPointer& pointer) { state->rsp->setExtendedMatrixB(pointer.command().w1); }

void extendedSetMatrixA(State* state, CommandPointer& pointer) { state->rsp->setExtendedMatrixA(pointer.command().w1); }

void extendedSetNearClipping(State* state, CommandPointer& pointer) {
    state->rsp->setGBIOption(pointer.command().bits1(0, 1) == 0 ? 1 : 0);
}

void extendedLoadFloatMatrix(State* state, CommandPointer& pointer) {
    const uint32_t parameter = pointer.command().bits1(0, 8);
    pointer.advance(1);
    RSP& rsp = *state->rsp;
    rsp.loadFloatMatrix(pointer.command().w1, static_cast<uint8_t>(parameter ^ rsp.pushMatrixBit));
}

void extendedSetVertexOverride(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    pointer.advance(1);
    const DisplayList addresses = pointer.command();
    // Only slots 0 (positions) and 1 (velocities) exist.
    const uint32_t slot = command.bits1(1, 4);
    if (slot > 1) return;
    state->rsp->setVertexOverride(command.bits1(0, 1) != 0, slot, addresses.w0, addresses.w1);
}

void extendedSetTexcoordPeriod(State* state, CommandPointer& pointer) {
    const uint32_t word = pointer.command().w1;
    state->setTexcoordPeriod(extendedHigh(word), extendedLow(word));
}

void extendedSetRectExtensionMode(State* state, CommandPointer& pointer) {
    state->rdp->setRectExtensionMode(static_cast<uint8_t>(pointer.command().bits1(0, 2)));
}

constexpr std::array<GBIFunction, kExtendedGBICommandCount> kExtendedHandlers = {
    extendedNoOperation,                             // 0
    extendedNoOperation,                             // 1
    extendedTexRect,                                 // 2
    extendedFillRect,                                // 3
    extendedSetViewportAligned,                      // 4
    extendedSetScissorAligned,                       // 5
    extendedSetRectAlign,                            // 6
    extendedSetViewportAlign,                        // 7
    extendedSetScissorAlign,                         // 8
    extendedSetRefreshRate,                          // 9
    extendedVertexTestZ,                             // 10
    extendedEndVertexTestZ,                          // 11
    extendedPushTransformGroup,                      // 12
    extendedPopTransformGroup,                       // 13
    extendedForceUpscale2D,                          // 14
    extendedForceTrueBilerp,                         // 15
    extendedForceScaleLOD,                           // 16
    extendedSetAlwaysBranch,                         // 17
    extendedSetRenderToRAM,                          // 18
    extendedEditTransformGroup,                      // 19
    extendedSetVertexWithVelocity,                   // 20
    extendedRSPStack<&RSP::pushViewport>,            // 21
    extendedRSPStack<&RSP::popViewport>,             // 22
    extendedRDPStack<&RDP::pushScissor>,             // 23
    extendedRDPStack<&RDP::popScissor>,              // 24
    extendedRSPStack<&RSP::pushOtherMode>,           // 25
    extendedRSPStack<&RSP::popOtherMode>,            // 26
    extendedRDPStack<&RDP::pushCombine>,             // 27
    extendedRDPStack<&RDP::popCombine>,              // 28
    extendedRSPStack<&RSP::pushProjection>,          // 29
    extendedRSPStack<&RSP::popProjection>,           // 30
    extendedRDPStack<&RDP::pushEnvColor>,            // 31
    extendedRDPStack<&RDP::popEnvColor>,             // 32
    extendedRDPStack<&RDP::pushBlendColor>,          // 33
    extendedRDPStack<&RDP::popBlendColor>,           // 34
    extendedRDPStack<&RDP::pushFogColor>,            // 35
    extendedRDPStack<&RDP::popFogColor>,             // 36
    extendedRDPStack<&RDP::pushFillColor>,           // 37
    extendedRDPStack<&RDP::popFillColor>,            // 38
    extendedRDPStack<&RDP::pushPrimColor>,           // 39
    extendedRDPStack<&RDP::popPrimColor>,            // 40
    extendedRSPStack<&RSP::pushGeometryMode>,        // 41
    extendedRSPStack<&RSP::popGeometryMode>,         // 42
    extendedSetDitherNoiseStrength,                  // 43
    extendedSetExtendedRDRAM,                        // 44
    extendedSetMatrixB,                              // 45
    extendedSetMatrixA,                              // 46
    extendedSetNearClipping,                         // 47
    extendedLoadFloatMatrix,                         // 48
    extendedSetVertexOverride,                       // 49
    extendedSetTexcoordPeriod,                       // 50
    extendedSetRectExtensionMode,                    // 51
};

// Control operation 0: the word 1 at a guest RAM offset; outside guest RAM
// the write is dropped with a warning.
void extendedReportToGame(State* state, uint32_t offset) {
    const GuestMemoryView memory = state->memory();
    if (!memory.contains(offset, 4)) {
        Kiln::logMessage("Extended GBI report address 0x%X lies outside guest memory; nothing is written.\n", offset);
        return;
    }
    const uint32_t one = 1;
    std::memcpy(state->rdram + offset, &one, sizeof(one));
}

}  // namespace

std::array<GBIFunction, kExtendedGBICommandCount>& extendedGBITable() {
    static std::array<GBIFunction, kExtendedGBICommandCount> table{};
    return table;
}

void fillExtendedGBITable() {
    std::lock_guard lock(extendedTableFillMutex);
    std::array<GBIFunction, kExtendedGBICommandCount>& table = extendedGBITable();
    for (uint32_t index = 0; index < kExtendedGBICommandCount; ++index) {
        if (table[index] == nullptr) table[index] = kExtendedHandlers[index];
    }
}

void extendedGBIControl(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    if (command.bits0(0, 24) != kExtendedControlMagic) return;
    const uint32_t argument = command.bits1(0, 28);
    switch (command.bits1(28, 4)) {
        case ExtendedControlReport:
            extendedReportToGame(state, state->rsp->fromSegmented(argument));
            break;
        case ExtendedControlEnable:
            state->enableExtendedGBI(static_cast<uint8_t>(argument & 0xFF));
            break;
        case ExtendedControlDisable:
            state->disableExtendedGBI();
            break;
        case ExtendedControlCall:
            state->pushReturnAddress(pointer);
            pointer.branchTo(state->rsp->fromSegmented(argument));
            break;
        case ExtendedControlBranch:
            pointer.branchTo(state->rsp->fromSegmented(argument));
            break;
        default:
            break;
    }
}

void dispatchExtendedGBI(State* state, CommandPointer& pointer) {
    uint32_t index = pointer.command().bits0(0, 24);
    // The transform-group pop carries its projection flag in bit 8 of its index.
    if (index == (kExtendedPopTransformGroup | kExtendedPopProjectionBit)) index = kExtendedPopTransformGroup;
    if (index >= kExtendedGBICommandCount) return;
    GBIFunction handler = extendedGBITable()[index];
    if (handler != nullptr) handler(state, pointer);
}

}  // namespace Kiln
