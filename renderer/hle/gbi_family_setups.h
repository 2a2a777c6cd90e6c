// The set-up functions that fill a family's command table: the RDP commands
// every high-level table starts with, the raw RDP-list table and one setup per
// geometry family. The GBI manager runs them lazily, once per table.
#pragma once

#include <array>

#include "renderer/hle/gbi.h"

namespace Kiln {

struct GBISetups {
    using Setup = void (*)(GBI& gbi);

    Setup rdpCommands = nullptr;                      // RDP commands 0xE4-0xFF and the no-operation at 0x00, HLE ids
    Setup rawRDP = nullptr;                           // the raw RDP-list table
    std::array<Setup, kUcodeFamilyCount> families{};  // by family; none for families 0 and 1

    // The renderer's own setups.
    static GBISetups defaults();
};

}  // namespace Kiln
