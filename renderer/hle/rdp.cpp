#include "renderer/hle/rdp.h"

#include "core/events/fatal_event.h"

namespace Kiln {

uint32_t RDP::rawCommandLength(uint8_t id) {
    id &= 0x3F;
    if (id == 0x24 || id == 0x25) return 2;  // texture rectangles
    if (id >= 0x08 && id <= 0x0F) {
        // Triangles: edge coefficients, then shade, texture and depth coefficients.
        uint32_t length = 4;
        if ((id & 4) != 0) length += 8;
        if ((id & 2) != 0) length += 8;
        if ((id & 1) != 0) length += 2;
        return length;
    }
    return 1;
}

}  // namespace Kiln

namespace Kiln {

void RDP::setColorImage(uint8_t, uint8_t, uint16_t, uint32_t) { qv::not_built("Kiln::RDP::setColorImage"); }

void RDP::setOtherMode(uint32_t, uint32_t) { qv::not_built("Kiln::RDP::setOtherMode"); }

void RDP::drawFillRect(const FixedRect&) { qv::not_built("Kiln::RDP::drawFillRect"); }

}  // namespace Kiln
