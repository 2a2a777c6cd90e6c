// The mesh-draw module's state that must not outlive a level, emptied at
// level start: its ten-entry list, its current entry and its draw count. Its
// other words are left as they are.
#include "core/guest/guest_toolkit.h"
#include "translated/objects/object_globals.h"

QV_GUEST_FUNCTION(0x80275430, func_80275430) {
    for (uint32_t i = 0; i < 10; ++i) qv::write_u32(rdram, gPointedOutQuads.at(i), 0);
    gMarkedTargetQuad.set(rdram, 0);
    gMarkerArrowsOnScreen.set(rdram, 0);
}
