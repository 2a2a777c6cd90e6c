#include "renderer/hle/interpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "renderer/base/log.h"
#include "renderer/hle/state.h"

namespace Kiln {

Interpreter::Interpreter() : extendedFunction(gbiManager.getExtendedGBIHandler()) {}

void Interpreter::loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool fromTask) {
    if (!fromTask) state->flush();
    textAddress &= kGeometryAddressMask;
    dataAddress &= kGeometryAddressMask;
    if (textAddress != lastTextAddress || dataAddress != lastDataAddress) {
        hleGBI = gbiManager.getGBIForUCode(state->rdram, textAddress, dataAddress);
        if (hleGBI != nullptr) state->rsp->setGBIFlags(*hleGBI);
        // Remembered after a failure too, so a failing pair is identified only once.
        lastTextAddress = textAddress;
        lastDataAddress = dataAddress;
    }
    if (hleGBI == nullptr) return;
    GBIResetFunction reset = fromTask ? hleGBI->resetFromTask : hleGBI->resetFromLoad;
    if (reset != nullptr) reset(state);
}

void Interpreter::beginWalk(uint32_t address) {
    state->beginDisplayListTimer();
    state->displayListAddress = address;
    state->displayListCounter += 1;
    state->walkAbandoned = false;
    state->dpInterruptRaised = false;
    state->preWalk();
}

bool Interpreter::withinBudget(uint64_t& commands, const CommandPointer& pointer) {
    if (!pointer.memory().contains(pointer.offset(), 8)) {
        // Nothing the game built lies there; walking zeros would only run the budget out.
        Kiln::logMessage("Display list 0x%X reached 0x%X, outside guest memory; the rest of the list is skipped.\n",
                         state->displayListAddress, pointer.offset());
        return false;
    }
    if (++commands <= commandBudget) return true;
    Kiln::logMessage("Display list 0x%X ran %llu commands without ending at 0x%X; the rest of the list is skipped.\n",
                     state->displayListAddress, static_cast<unsigned long long>(commandBudget), pointer.offset());
    return false;
}

void Interpreter::endAbandonedWalk() {
    // What the stack held belongs to the abandoned walk.
    state->displayListStack.clear();
    state->walkAbandoned = false;
    // The game waits for the interrupt of the list's full sync, which the
    // skipped rest may have held: without it the game would wait for ever.
    if (!state->dpInterruptRaised) state->dpInterrupt();
}

void Interpreter::runHLE(uint32_t address) {
    if (hleGBI == nullptr) {
        Kiln::logMessage("Display list 0x%X has no microcode table to walk with; it is skipped.\n", address);
        return;
    }
    beginWalk(address);
    walkHLE(address);
    state->endDisplayListTimer();
}

void Interpreter::walkHLE(uint32_t address) {
    CommandPointer pointer(state->memory(), address);
    uint64_t commands = 0;
    while (pointer) {
        if (!withinBudget(commands, pointer)) {
            endAbandonedWalk();
            break;
        }
        const uint8_t id = pointer.command().id();
        if (extendedType != 0 && extendedType == id) {
            extendedFunction(state, pointer);
        } else if (GBIFunction handler = hleGBI->handlers[id]; handler != nullptr) {
            handler(state, pointer);
        }
        if (state->walkAbandoned) {
            endAbandonedWalk();
            break;
        }
        if (!pointer) break;
        if (hleGBI == nullptr) {
            // The list loaded a microcode the database does not know: no table can walk the rest.
            Kiln::logMessage(
                "Display list 0x%X loaded a microcode without a table at 0x%X; the rest of the list is "
                "skipped.\n",
                state->displayListAddress, pointer.offset());
            endAbandonedWalk();
            break;
        }
        pointer.advance(1);
    }
    walkCommands = commands;
}

void Interpreter::runRDP(uint32_t address, uint32_t first, std::optional<uint32_t> last) {
    beginWalk(address);
    walkRDP(first, last);
    state->endDisplayListTimer();
}

void Interpreter::walkRDP(uint32_t first, std::optional<uint32_t> last) {
    if (!last || first >= *last) return;
    RDP& rdp = *state->rdp;
    if (rdp.rawGBI == nullptr) rdp.setRDPGBI();
    const GuestMemoryView memory = state->memory();

    // Complete the command cut at the end of the previous list.
    if (rdp.missingBytes != 0) {
        const uint32_t count = std::min(*last - first, rdp.missingBytes);
        memory.copyRaw(first, std::span<uint8_t>(rdp.pendingCommand.data() + rdp.pendingBytes, count));
        first += count;
        if (count < rdp.missingBytes) {
            rdp.pendingBytes += count;
            rdp.missingBytes -= count;
            return;
        }
        const GuestMemoryView buffer(rdp.pendingCommand.data(), kMaxRawCommandBytes);
        CommandPointer buffered(buffer, 0);
        const uint8_t id = static_cast<uint8_t>(rdp.pendingCommand[3] & 0x3F);
        rdp.pendingBytes = 0;
        rdp.missingBytes = 0;
        if (GBIFunction handler = rdp.rawGBI->handlers[id]; handler != nullptr) handler(state, buffered);
    }

    CommandPointer pointer(memory, first);
    uint64_t commands = 0;
    while (pointer && pointer.offset() < *last) {
        if (!withinBudget(commands, pointer)) {
            endAbandonedWalk();
            break;
        }
        const uint8_t id = static_cast<uint8_t>(pointer.command().id() & 0x3F);
        uint32_t length = 1;
        if (extendedType != 0 && extendedType == id) {
            extendedFunction(state, pointer);
        } else {
            length = rdp.commandLength[id];
            const uint32_t bytes = 8 * length;
            if (bytes > *last - pointer.offset()) {
                const uint32_t available = *last - pointer.offset();
                memory.copyRaw(pointer.offset(), std::span<uint8_t>(rdp.pendingCommand.data(), available));
                rdp.pendingBytes = available;
                rdp.missingBytes = bytes - available;
                break;
            }
            if (GBIFunction handler = rdp.rawGBI->handlers[id]; handler != nullptr) {
                CommandPointer copy = pointer;
                handler(state, copy);
            }
        }
        if (state->walkAbandoned) {
            endAbandonedWalk();
            break;
        }
        if (!pointer) break;
        pointer.advance(length);
    }
}

}  // namespace Kiln
