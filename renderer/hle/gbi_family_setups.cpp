#include "renderer/hle/gbi_family_setups.h"

#include "renderer/hle/f3d_command_handlers.h"
#include "renderer/hle/rdp_command_handlers.h"
#include "renderer/hle/s2dex_command_handlers.h"

namespace Kiln {

namespace {

void setupHLERDPCommands(GBI& gbi) { setupRDPCommands(gbi, true); }
void setupRawRDP(GBI& gbi) { setupRDPCommands(gbi, false); }

// The 2D families share their calls, ends, move words, other modes, half
// words, microcode loads and images with a 3D family's table.
void setupS2DEXFamily(GBI& gbi) {
    GBI shared;
    GBISetups::defaults().families[static_cast<uint32_t>(UcodeFamily::F3DEX)](shared);
    setupS2DEX(gbi, shared);
}
void setupS2DEX2Family(GBI& gbi) {
    GBI shared;
    GBISetups::defaults().families[static_cast<uint32_t>(UcodeFamily::F3DEX2)](shared);
    setupS2DEX2(gbi, shared);
}

}  // namespace

GBISetups GBISetups::defaults() {
    GBISetups setups;
    setups.rdpCommands = setupHLERDPCommands;
    setups.rawRDP = setupRawRDP;
    auto family = [&setups](UcodeFamily id) -> Setup& { return setups.families[static_cast<uint32_t>(id)]; };
    family(UcodeFamily::F3D) = setupF3D;
    family(UcodeFamily::F3DTri4) = setupF3DTri4;
    family(UcodeFamily::F3DPackedVtx) = setupF3DPackedVtx;
    family(UcodeFamily::F3DDiv5) = setupF3DDiv5;
    family(UcodeFamily::F3DEX) = setupF3DEX;
    family(UcodeFamily::F3DEX2) = setupF3DEX2;
    family(UcodeFamily::F3DZEX) = setupF3DZEX;
    family(UcodeFamily::S2DEX) = setupS2DEXFamily;
    family(UcodeFamily::S2DEX2) = setupS2DEX2Family;
    family(UcodeFamily::L3DEX2) = setupL3DEX2;
    return setups;
}

}  // namespace Kiln
