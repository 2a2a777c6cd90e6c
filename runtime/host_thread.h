// Descriptions and priority classes of the runtime's host threads.
#pragma once

#include <string>
#include <string_view>

namespace guestos {

// Names the calling host thread; Linux keeps the first 15 bytes.
void describe_host_thread(std::string_view description);

// The calling thread's name as the system holds it.
std::string host_thread_description();

// Classes 0 to 4 are accepted and recorded for the calling thread, leaving its
// scheduling priority unchanged; any other class throws "Invalid thread priority!".
void request_priority_class(int priority_class);

// The class last requested on the calling thread; -1 when none was.
int requested_priority_class();

}  // namespace guestos
