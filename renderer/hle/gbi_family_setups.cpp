#include "renderer/hle/gbi_family_setups.h"

#include "core/events/fatal_event.h"
#include "renderer/hle/f3d_command_handlers.h"
#include "renderer/hle/rdp_command_handlers.h"

namespace Kiln {

namespace {

void setupHLERDPCommands(GBI& gbi) { setupRDPCommands(gbi, true); }
void setupRawRDP(GBI& gbi) { setupRDPCommands(gbi, false); }

// The command handlers of these families are not written yet: selecting one
// must stop the program rather than walk lists with an empty table.
void setupS2DEX(GBI&) { qv::not_built("Kiln::S2DEX setup"); }
void setupS2DEX2(GBI&) { qv::not_built("Kiln::S2DEX2 setup"); }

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
    family(UcodeFamily::S2DEX) = setupS2DEX;
    family(UcodeFamily::S2DEX2) = setupS2DEX2;
    family(UcodeFamily::L3DEX2) = setupL3DEX2;
    return setups;
}

}  // namespace Kiln
