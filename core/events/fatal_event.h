// The fatal event: one JSON line on stderr, then the process ends with exit code 71.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr int kFatalExitCode = 71;

// Prints {"event":"fatal","symbol":...,"address":"0x%08X","vi":..,"gfx":..,"audio":..}
// and ends the process at once, without destructors or exit handlers.
[[noreturn]] void fatal_event(std::string_view symbol, uint32_t address);

// Fuzz targets and in-process tests may observe fatal events instead of ending
// the process: a handler set here is called first, with the event's symbol and
// address, and leaves by throwing (the line is then not written). A handler
// that returns is followed by the usual line and exit. nullptr restores that.
using FatalEventHandler = void (*)(std::string_view symbol, uint32_t address);
void set_fatal_event_handler(FatalEventHandler handler);

// A piece of the program that is not written yet was reached: "not_built:" + name.
[[noreturn]] void not_built(std::string_view name, uint32_t address = 0);

}  // namespace qv
