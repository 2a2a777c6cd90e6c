// The diagnostics of the game's scheduler and of the frame synchronisation
// on top of it: inconsistencies that the game reports and then goes on from.
// Each is one event line, {"event":"scheduler_diagnostic","case":...,"value":...}.
#pragma once

#include <cstdint>

void scheduler_diagnostic(const char* what, uint32_t value);
