// Walks the game's display lists in guest RAM and hands every command to the
// handler the current microcode's table holds for its id: the high-level walk
// over lists built for the geometry processor, and the raw walk over lists of
// RDP commands, whose commands may be cut across two lists.
#pragma once

#include <cstdint>
#include <optional>

#include "renderer/hle/gbi.h"
#include "renderer/hle/gbi_manager.h"

namespace Kiln {

class State;

// Commands one walk may run before it is ended (a list that branches to itself
// would otherwise never end).
inline constexpr uint64_t kDefaultWalkCommandBudget = 1ull << 22;

class Interpreter {
public:
    Interpreter();

    // Selects the table for the microcode at these guest RAM offsets; `fromTask`
    // is true at the start of a graphics task, false when a list loads a microcode.
    void loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool fromTask);
    // Walks the display list at this guest RAM offset with the current table.
    void runHLE(uint32_t address);
    // Walks the raw RDP commands from `first` up to `last` (guest RAM offsets);
    // nothing runs without an end.
    void runRDP(uint32_t address, uint32_t first, std::optional<uint32_t> last);

    State* state = nullptr;
    GBIManager gbiManager;
    GBI* hleGBI = nullptr;
    uint8_t extendedType = 0;
    GBIFunction extendedFunction = nullptr;
    uint32_t lastTextAddress = 0;
    uint32_t lastDataAddress = 0;
    uint64_t commandBudget = kDefaultWalkCommandBudget;
    uint64_t walkCommands = 0;  // the commands the last high-level walk ran, the lists it called included

private:
    // Starts the display-list timer and notes the list; the walk stops the timer.
    void beginWalk(uint32_t address);
    void walkHLE(uint32_t address);
    void walkRDP(uint32_t first, std::optional<uint32_t> last);
    // Counts one command; false (after a warning) once the budget is spent or
    // the pointer has left guest memory.
    bool withinBudget(uint64_t& commands, const CommandPointer& pointer);
    void endAbandonedWalk();
};

}  // namespace Kiln
