#include "runtime/error_report.h"

#include <cstdio>
#include <cstdlib>

#include "core/events/event_text.h"
#include "runtime/runtime_state.h"

namespace guestos {

void report_error(const std::string& message) {
    qv::write_event_line(message + "\n", true);
    if (runtime().error.error_handler != nullptr) runtime().error.error_handler(message.c_str());
}

void error_exit(const char* source_path, int line, const char* function_name, int status) {
    qv::write_event_line(qv::format_text("Exiting with exit status '%i'. Function %s, at file %s:%i\n", status,
                                         function_name, source_path, line),
                         true);
    std::quick_exit(status);
}

}  // namespace guestos
