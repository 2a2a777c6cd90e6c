// The runtime's two ways of reporting an error.
#pragma once

#include <string>

namespace guestos {

// Writes the message and a line break on stderr, then hands it to the port's error handler.
void report_error(const std::string& message);

// Writes "Exiting with exit status '%i'. Function %s, at file %s:%i\n" on stderr
// and ends the process at once with that status (no static destructors).
[[noreturn]] void error_exit(const char* source_path, int line, const char* function_name, int status);

}  // namespace guestos
