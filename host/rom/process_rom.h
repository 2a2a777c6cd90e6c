// The verified cartridge image that cartridge DMA reads, set once at start-up.
#pragma once

#include <cstdint>
#include <span>

#include "host/rom/rom_image.h"

namespace qv {

void set_process_rom(RomBytes rom);

// Empty until start-up has verified the image.
std::span<const uint8_t> process_rom();

}  // namespace qv
