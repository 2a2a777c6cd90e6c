#include "host/render/display_list_hooks.h"

#include "core/events/fatal_event.h"

namespace qv {

void apply_l3d_adapter(Kiln::Interpreter&, uint32_t, uint32_t) { not_built("apply_l3d_adapter"); }

void apply_display_list_hooks(Kiln::Interpreter&, uint32_t) { not_built("apply_display_list_hooks"); }

}  // namespace qv
