// The port's side of the runtime's callbacks: the small bodies that belong to
// no other part of the port, and the callback sets handed over at start-up.
#pragma once

namespace qv {

// The VI callback: one per retrace.
void count_vi_retrace();

// The error handler: prints "runtime: <message>" and ends the program with the
// fatal event "runtime_error".
[[noreturn]] void report_runtime_error(const char* message);

// Hands the runtime every callback set of the port (RSP, renderer, audio,
// input, graphics, events, error, threads), once, before it starts.
void register_runtime_callbacks();

}  // namespace qv
