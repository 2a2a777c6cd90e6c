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

void RDP::reset() {
    combineStackSize = envStackSize = primStackSize = primDepthStackSize = 1;
    blendStackSize = fogStackSize = fillStackSize = scissorStackSize = 1;
    otherMode = {};
    combineStack[0] = {};
    envColorStack[0] = {};
    primColorStack[0] = {};
    primLODStack[0] = {};
    primDepthStack[0] = {};
    blendColorStack[0] = {};
    fogColorStack[0] = {};
    fillColorStack[0] = 0;
    keyCenter = {};
    keyScale = {};
    convertK = {};
    scissorStack[0] = FixedRect(0, 0, 8192, 8192);
    scissorModeStack[0] = 0;
    scissorLeftOriginStack[0] = kNoOrigin;
    scissorRightOriginStack[0] = kNoOrigin;
    rectExtensionMode = 0;
    extendedFlags = 0;
    rectAlignment = {};
    scissorAlignment = {};
}

void RDP::resetAlignment() {
    rectAlignment = {};
    scissorAlignment = {};
    scissorLeftOriginStack[0] = kNoOrigin;
    scissorRightOriginStack[0] = kNoOrigin;
    rectExtensionMode = 0;
    extendedFlags = 0;
}

// Until the display processor's setters and draw checks are built, these
// bodies are weak so that the geometry processor's tests can stand in for them.
[[gnu::weak]] void RDP::setColorImage(uint8_t, uint8_t, uint16_t, uint32_t) {
    qv::not_built("Kiln::RDP::setColorImage");
}

[[gnu::weak]] void RDP::setOtherMode(uint32_t, uint32_t) { qv::not_built("Kiln::RDP::setOtherMode"); }

[[gnu::weak]] void RDP::setDepthImage(uint32_t) { qv::not_built("Kiln::RDP::setDepthImage"); }

[[gnu::weak]] void RDP::setTextureImage(uint8_t, uint8_t, uint16_t, uint32_t) {
    qv::not_built("Kiln::RDP::setTextureImage");
}

[[gnu::weak]] void RDP::checkFramebufferPair() { qv::not_built("Kiln::RDP::checkFramebufferPair"); }

[[gnu::weak]] void RDP::extendTileBounds(float, float) { qv::not_built("Kiln::RDP::extendTileBounds"); }

void RDP::drawFillRect(const FixedRect&) { qv::not_built("Kiln::RDP::drawFillRect"); }

void RDP::loadTileTMEM(const TileDescriptor&, const TextureImage&, bool) { qv::not_built("Kiln::RDP::loadTileTMEM"); }

void RDP::loadBlockTMEM(const TileDescriptor&, const TextureImage&, bool) {
    qv::not_built("Kiln::RDP::loadBlockTMEM");
}

void RDP::loadTLUTTMEM(const TileDescriptor&, const TextureImage&, bool) { qv::not_built("Kiln::RDP::loadTLUTTMEM"); }

}  // namespace Kiln
