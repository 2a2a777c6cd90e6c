#include "vi_thread.h"

#include "events/fatal_event.h"

namespace guestos {

void start_vi_thread() { qv::not_built("vi_thread"); }

}  // namespace guestos
