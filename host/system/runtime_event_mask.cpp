#include "host/system/runtime_event_mask.h"

#include "runtime/message_queues.h"

namespace qv {

void set_runtime_event_mask() {
    guestos::set_external_event_mask(/*timer*/ true, /*sp*/ true, /*si*/ true, /*ai*/ false, /*vi*/ false,
                                     /*pi*/ false, /*dp*/ true);
}

}  // namespace qv
