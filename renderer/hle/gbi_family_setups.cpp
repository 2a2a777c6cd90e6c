#include "renderer/hle/gbi_family_setups.h"

#include "core/events/fatal_event.h"
#include "renderer/hle/rdp_command_handlers.h"
#include "renderer/hle/s2dex_command_handlers.h"

namespace Kiln {

namespace {

void setupHLERDPCommands(GBI& gbi) { setupRDPCommands(gbi, true); }
void setupRawRDP(GBI& gbi) { setupRDPCommands(gbi, false); }

// The command handlers of these families are not written yet: selecting one
// must stop the program rather than walk lists with an empty table.
void setupF3D(GBI&) { qv::not_built("Kiln::F3D setup"); }
void setupF3DTri4(GBI&) { qv::not_built("Kiln::F3DTri4 setup"); }
void setupF3DPackedVtx(GBI&) { qv::not_built("Kiln::F3DPackedVtx setup"); }
void setupF3DDiv5(GBI&) { qv::not_built("Kiln::F3DDiv5 setup"); }
void setupF3DEX(GBI&) { qv::not_built("Kiln::F3DEX setup"); }
void setupF3DEX2(GBI&) { qv::not_built("Kiln::F3DEX2 setup"); }
void setupF3DZEX(GBI&) { qv::not_built("Kiln::F3DZEX setup"); }
void setupL3DEX2(GBI&) { qv::not_built("Kiln::L3DEX2 setup"); }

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
