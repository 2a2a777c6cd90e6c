#include "renderer/hle/state.h"

#include <cstdio>

#include "core/events/fatal_event.h"
#include "renderer/app/log.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/workload.h"

namespace Kiln {

State::State(uint8_t* rdram, Interpreter* interpreter)
    : rdram(rdram), interpreter(interpreter), rsp(std::make_unique<RSP>(this)), rdp(std::make_unique<RDP>(this)) {}

void State::pushReturnAddress(const CommandPointer& pointer) {
    if (displayListStack.size() >= displayListDepthLimit) {
        Kiln::logMessage("Display list 0x%X nests calls deeper than %u at 0x%X; the rest of the list is skipped.\n",
                         displayListAddress, displayListDepthLimit, pointer.offset());
        abandonWalk();
        return;
    }
    displayListStack.push_back(pointer);
}

void State::popReturnAddress(CommandPointer& pointer) {
    if (displayListStack.empty()) {
        pointer.clear();
        return;
    }
    pointer = displayListStack.back();
    displayListStack.pop_back();
}

void State::enableExtendedGBI(uint8_t commandId) { interpreter->extendedType = commandId; }

void State::disableExtendedGBI() { interpreter->extendedType = 0; }

Workload& State::currentWorkload() { return workloadQueue->workloads[workloadQueue->writeCursor]; }

bool State::checkDrawState() {
    if (!drawStateChanges.any()) return false;
    flush();
    return true;
}

void State::loadDrawState() { qv::not_built("Kiln::State::loadDrawState"); }

void State::flush() {
    if (drawCall.triangleCount == 0) return;
    Workload& workload = currentWorkload();
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    if (pair.projectionCount == 0) pair.addProjection(Projection::Unknown, 0);

    drawCall.cullBothMask = rsp->cullBothMask;
    drawCall.smoothShadingMask = rsp->shadingSmoothBit;
    drawCall.noN = rsp->noN;
    drawCall.drawStateChanges = drawStateChanges.bits;
    drawCall.callIndex = workload.drawCallCount++;
    pair.addDrawCall(drawCall);

    if (extendedMarker.marker != nullptr) {
        if (extendedMarker.drawCount == 0) {
            extendedMarker.framebufferPairIndex = static_cast<int32_t>(workload.framebufferPairCount) - 1;
            extendedMarker.projectionIndex = static_cast<int32_t>(pair.projectionCount) - 1;
            extendedMarker.drawCallIndex = static_cast<int32_t>(pair.lastProjection().drawCallCount) - 1;
        }
        extendedMarker.drawCount += 1;
    }

    // The light samples need the RSP's light slots.
    if (lightsUsed) qv::not_built("Kiln::State::flush light samples");

    if (drawCall.vertexTestMode == 1) {
        vertexTestActive = true;
    } else if (drawCall.vertexTestMode == 2) {
        vertexTestActive = false;
    } else if (vertexTestActive) {
        workload.vertexTestIndexCount += uint64_t(drawCall.triangleCount) * 3;
    }

    drawCall.triangleCount = 0;
    drawCall.minWorldTransformIndex = 0xFFFF;
    drawCall.maxWorldTransformIndex = 0;
    drawCall.dsdx = 0;
    drawCall.dtdy = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
}

void State::beginExtendedMarker(const void* marker) {
    if (marker == extendedMarker.marker) return;
    flush();
    extendedMarker.drawCount = 0;
    extendedMarker.marker = marker;
}

void State::endExtendedMarker() {
    if (extendedMarker.marker == nullptr) return;
    flush();
    if (extendedMarker.drawCount > 0) {
        currentWorkload().markers.push_back(extendedMarker);
    }
    extendedMarker.marker = nullptr;
}

void State::setTexcoordPeriod(int16_t s, int16_t t) {
    texcoordPeriod[0] = static_cast<float>(s) * 0.25f;
    texcoordPeriod[1] = static_cast<float>(t) * 0.25f;
    texcoordPeriod[2] = 0.0f;
    texcoordPeriod[3] = 0.0f;
}

void State::resetPerFrameValues() {
    texcoordPeriod[0] = 8092.0f;
    texcoordPeriod[1] = 8092.0f;
    texcoordPeriod[2] = 0.0f;
    texcoordPeriod[3] = 0.0f;
    refreshRateOverride = 0xFFFF;
    renderToRAMOverride = 0xFF;
    ditherNoiseStrength = 1.0f;
    extendedRDRAM = false;
    vertexTestActive = false;
}

void State::fullSync() { qv::not_built("Kiln::State::fullSync"); }

void State::updateScreen(const VI& vi, bool) { lastVI = vi; }

void State::preWalk() {
    if (ramSyncPending) qv::not_built("Kiln::State::preWalk framebuffer RAM sync");
}

}  // namespace Kiln
