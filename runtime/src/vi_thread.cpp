#include "vi_thread.h"

#include "events/fatal_event.h"

namespace guestos {

// The VI Thread is not written yet: a renderer that came up ends start-up here, loudly.
void start_vi_thread() { qv::not_built("vi_thread"); }

}  // namespace guestos
