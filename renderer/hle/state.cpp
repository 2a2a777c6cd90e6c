#include "renderer/hle/state.h"

#include <cstdio>

#include "core/events/fatal_event.h"
#include "renderer/app/log.h"
#include "renderer/hle/interpreter.h"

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

void State::flush() { qv::not_built("Kiln::State::flush"); }

void State::fullSync() { qv::not_built("Kiln::State::fullSync"); }

void State::updateScreen(const VI& vi, bool) { lastVI = vi; }

void State::preWalk() {
    if (ramSyncPending) qv::not_built("Kiln::State::preWalk framebuffer RAM sync");
}

}  // namespace Kiln
