#include "renderer/frame/draw_call.h"

#include <bit>

#include "renderer/frame/draw_state_helpers.h"

namespace Kiln {

namespace {

uint32_t word(float value) { return std::bit_cast<uint32_t>(value); }

}  // namespace

DrawMaterial DrawCall::defaultMaterial(const DrawCall& call) {
    DrawMaterial material;
    const float defaults[27] = {0,    0, 0, 1.0f, 0, 1.0f, 0, 0, 0, 0.5f, 0.5f, 0.5f, 5.0f, 1.0f,
                                1.0f, 0, 0, 1.0f, 0, 0,    0, 0, 0, 0,    0,    0,    0};
    for (int i = 0; i < 27; ++i) material.values[i] = word(defaults[i]);
    material.values[21] = 0xFFFFFFFFu;
    const uint32_t omL = call.omL();
    if (((omL >> 10) & 3) == 3) {  // decal
        material.values[15] = word(0.02f);
        material.values[16] = word(0.02f);
    }
    if ((omL & 0x30) == 0) {  // neither Z compare nor Z update
        material.values[18] = word(1.0f);
        material.values[19] = word(1.0f);
        material.values[20] = word(1.0f);
        material.values[21] = 0;
    }
    return material;
}

bool DrawCall::isUnscaledTexRect(const DrawCall& call) {
    return Kiln::isUnscaledTexRect(static_cast<uint16_t>(call.dsdx), static_cast<uint16_t>(call.dtdy));
}

}  // namespace Kiln
