#include "renderer/hle/rsp.h"

#include "core/events/fatal_event.h"
#include "renderer/hle/state.h"

namespace Kiln {

void RSP::setGBIFlags(const GBI& gbi) {
    noN = gbi.options[kGBIOptionNoN];
    cullBothMask = gbi.flagValue(GBIFlag::CULL_BOTH);
    cullFrontValue = gbi.flagValue(GBIFlag::CULL_FRONT);
    projectionMatrixBit = gbi.flagValue(GBIFlag::MTX_PROJECTION);
    loadMatrixBit = gbi.flagValue(GBIFlag::MTX_LOAD);
    pushMatrixBit = gbi.flagValue(GBIFlag::MTX_PUSH);
    shadingSmoothBit = gbi.flagValue(GBIFlag::SHADING_SMOOTH);
}

void RSP::reset() { qv::not_built("Kiln::RSP::reset"); }

uint32_t RSP::fromSegmented(uint32_t address) const {
    return translateSegmented(segments, state->extendedRDRAM, address);
}

}  // namespace Kiln
