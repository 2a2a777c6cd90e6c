#include "tests/support/rdp_fakes.h"

#include <cstdio>

#include "renderer/hle/rdp.h"

namespace qv::test {

RDPFakeLog& rdp_fake_log() {
    static RDPFakeLog log;
    return log;
}

namespace {
void record(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    rdp_fake_log().calls.emplace_back(text);
}
}  // namespace

}  // namespace qv::test

namespace Kiln {

void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    colorImage.width = width;
    qv::test::record("setColorImage %X %X %u 0x%X", fmt, siz, width, address);
}

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    otherMode = {low, high};
    qv::test::record("setOtherMode 0x%X 0x%X", high, low);
}

void RDP::setDepthImage(uint32_t address) { qv::test::record("setDepthImage 0x%X", address); }

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    qv::test::record("setTextureImage %X %X %u 0x%X", fmt, siz, width, address);
}

void RDP::checkFramebufferPair() { qv::test::rdp_fake_log().framebufferChecks += 1; }

void RDP::extendTileBounds(float s, float t) { qv::test::rdp_fake_log().tileBounds.emplace_back(s, t); }

}  // namespace Kiln
